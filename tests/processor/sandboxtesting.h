// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Helpers shared by the sandbox tests: a program folder of their own, request documents, an
// exchange with the sandbox, response reading (with Qt's DOM, not the sandbox's own reader) and
// the schema check with xmllint.

#include "processor/sandbox/sandboxprocessor.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace sandboxtesting {

// Each test runs with CORVIX_HOME on a folder of its own.
struct ProgramFolder
{
    QTemporaryDir folder;
    ProgramFolder() { qputenv("CORVIX_HOME", folder.path().toUtf8()); }
    ~ProgramFolder() { qunsetenv("CORVIX_HOME"); }
    QString path(const QString &name) const { return folder.filePath(name); }
};

// A request document as the importer writes it: declaration, CR LF, version, message set.
inline QString document(const QString &requests,
                        const QString &onError = QStringLiteral("stopOnError"),
                        const QString &version = QStringLiteral("13.0"))
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<?qbxml version=\"%1\"?>"
               "\r\n<QBXML><QBXMLMsgsRq onError=\"%2\">%3</QBXMLMsgsRq></QBXML>\r\n")
        .arg(version, onError, requests);
}

inline QString accountAdd(const QString &name,
                          const QString &extra = QString(),
                          const QString &type = QStringLiteral("Expense"))
{
    return QStringLiteral("<AccountAddRq><AccountAdd><Name>%1</Name>%2<AccountType>%3</AccountType>"
                          "</AccountAdd></AccountAddRq>")
        .arg(name, extra, type);
}

inline QString customerAdd(const QString &name, const QString &extra = QString())
{
    return QStringLiteral("<CustomerAddRq><CustomerAdd><Name>%1</Name>%2</CustomerAdd>"
                          "</CustomerAddRq>")
        .arg(name, extra);
}

inline QString vendorAdd(const QString &name, const QString &extra = QString())
{
    return QStringLiteral("<VendorAddRq><VendorAdd><Name>%1</Name>%2</VendorAdd></VendorAddRq>")
        .arg(name, extra);
}

inline QString parentRef(const QString &fullName)
{
    return QStringLiteral("<ParentRef><FullName>%1</FullName></ParentRef>").arg(fullName);
}

// Runs xmllint with qbXML 16.0's schema over the text. Returns false when xmllint is missing;
// valid receives its verdict.
inline bool schemaCheck(const QString &xml, bool &valid, QString *messages = nullptr)
{
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (xmllint.isEmpty())
        return false;
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("document.xml")));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Requests declare ISO-8859-1 (other characters come as references); responses declare no
    // encoding and so are UTF-8.
    const bool latin1 = xml.left(100).contains(QLatin1String("ISO-8859-1"));
    file.write(latin1 ? xml.toLatin1() : xml.toUtf8());
    file.close();
    QProcess process;
    process.start(xmllint,
                  {QStringLiteral("--noout"),
                   QStringLiteral("--nonet"),
                   QStringLiteral("--schema"),
                   QStringLiteral(CORVIX_SCHEMA_DIR "/qbxmlops160.xsd"),
                   file.fileName()});
    if (!process.waitForFinished(60000))
        return false;
    valid = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (messages)
        *messages = QString::fromUtf8(process.readAllStandardError());
    return true;
}

// One response element (*Rs) of a response document.
struct Response
{
    QString name;
    QDomElement element;
    int statusCode() const { return element.attribute(QStringLiteral("statusCode")).toInt(); }
    QString severity() const { return element.attribute(QStringLiteral("statusSeverity")); }
    QString message() const { return element.attribute(QStringLiteral("statusMessage")); }
    QDomElement ret() const { return element.firstChildElement(); }
    QString retText(const QString &path) const
    {
        QDomElement node = ret();
        for (const QString &part : path.split(QLatin1Char('/')))
            node = node.firstChildElement(part);
        return node.text();
    }
};

inline QList<Response> responses(const QString &responseText)
{
    QDomDocument dom;
    const auto parsed = dom.setContent(responseText);
    if (!parsed)
        qWarning("response is not well-formed: %s", qPrintable(responseText.left(300)));
    QList<Response> result;
    const QDomElement set = dom.documentElement().firstChildElement(QStringLiteral("QBXMLMsgsRs"));
    for (QDomElement rs = set.firstChildElement(); !rs.isNull(); rs = rs.nextSiblingElement())
        result.append({rs.tagName(), rs});
    return result;
}

// A connection and a session as the import opens them ("330", "Corvix"), on the given company
// (empty: the sandbox's open company).
class Exchange
{
public:
    explicit Exchange(const QString &companyFile = QString())
    {
        m_processor.openConnection(QStringLiteral("330"), QStringLiteral("Corvix"));
        m_ticket = m_processor.beginSession(companyFile, processor::FileMode::DoNotCare);
    }
    ~Exchange()
    {
        try {
            m_processor.endSession(m_ticket);
            m_processor.closeConnection();
        } catch (const processor::ProcessorError &) {
        }
    }

    // Sends the text; every response must pass the schema check.
    QString sendText(const QString &request)
    {
        const QString response = m_processor.processRequest(m_ticket, request);
        bool valid = false;
        QString messages;
        if (schemaCheck(response, valid, &messages) && !valid)
            qWarning("response breaks the schema: %s\n%s",
                     qPrintable(messages),
                     qPrintable(response));
        m_lastResponseValid
            = valid || QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty();
        return response;
    }
    // Sends a document that is expected to be accepted; a refusal is reported and answers with
    // no responses at all.
    QList<Response> send(const QString &request)
    {
        try {
            return responses(sendText(request));
        } catch (const processor::ProcessorError &error) {
            qWarning("document refused: %s (%s)",
                     qPrintable(error.description()),
                     qPrintable(m_processor.lastErrorDetail()));
            return {};
        }
    }
    bool lastResponseValid() const { return m_lastResponseValid; }

    processor::sandbox::SandboxProcessor &processor() { return m_processor; }

private:
    processor::sandbox::SandboxProcessor m_processor;
    QString m_ticket;
    bool m_lastResponseValid = false;
};

} // namespace sandboxtesting
