// SPDX-License-Identifier: GPL-3.0-or-later
#include "versionnegotiation.h"

#include "common/numbers.h"
#include "common/userinterface.h"
#include "processor/requestprocessor.h"
#include "responseparser.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNodeList>

#include <cmath>

namespace qbxml {

namespace {

// Builds the version question as a compact document that always carries the qbXML 1.0 DOCTYPE,
// because it is sent before any version has been chosen.
QString hostQueryText()
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("QBXML"));
    document.appendChild(root);
    QDomElement messages = document.createElement(QStringLiteral("QBXMLMsgsRq"));
    messages.setAttribute(QStringLiteral("onError"), QStringLiteral("stopOnError"));
    root.appendChild(messages);
    // The version question carries no requestID, so it leaves the request counter alone.
    messages.appendChild(document.createElement(QStringLiteral("HostQueryRq")));
    // toString(-1) writes the elements without line breaks or indentation, so nothing but the
    // declaration, the DOCTYPE and the elements reaches QuickBooks.
    return QStringLiteral("<?xml version=\"1.0\" ?>") + qbxml1Doctype(QStringLiteral("1.0"))
        + document.toString(-1);
}

} // namespace

QString qbxml1Doctype(const QString &version)
{
    return QStringLiteral("<!DOCTYPE QBXML PUBLIC '-//INTUIT//DTD QBXML QBD ") + version
        + QStringLiteral("//EN' 'http://developer.intuit.com'>");
}

QString queryHostVersion(processor::RequestProcessor &processor, const QString &ticket)
{
    const QString response = processor.processRequest(ticket, hostQueryText());

    QDomDocument document;
    // A response that does not load gives an empty version rather than an error; only a version
    // that is not a number throws.
    if (!loadResponse(response, document))
        return QString();

    // Starting at 0 means no version of 0 or less is ever chosen, so a list without any larger one
    // returns the empty text.
    double best = 0;
    QString chosen;
    const QDomNodeList versions
        = document.elementsByTagName(QStringLiteral("SupportedQBXMLVersion"));
    for (int index = 0; index < versions.size(); ++index) {
        const QString text = versions.at(index).toElement().text().trimmed();
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (!ok || !std::isfinite(value)) {
            throw processor::ProcessorError(
                QStringLiteral("QuickBooks reported a supported qbXML version that is not a "
                               "number: \"%1\"")
                    .arg(text));
        }
        // Strictly greater keeps the first of equal values: for "13.0", "2.0", "13" the result is
        // "13.0", and chosen keeps the text exactly as written.
        if (value > best) {
            best = value;
            chosen = text;
        }
    }
    return chosen;
}

QString buildRequestText(const QString &version, const QString &body, common::UserInterface &ui)
{
    return joinRequestText(requestTextHead(version, ui), body);
}

QString joinRequestText(const QString &head, const QString &body)
{
    // Sized exactly: appended to a text of the head's size, a large job's body would be copied
    // into a block half as large again.
    QString text;
    text.reserve(head.size() + body.size());
    text += head;
    text += body;
    return text;
}

QString requestTextHead(const QString &version, common::UserInterface &ui)
{
    QString header;
    // For example, "1.1" gets the DOCTYPE silently, "1.0" gets the warning and then the DOCTYPE,
    // and "13.0" gets <?qbxml version="13.0"?>.
    if (common::numericValue(version) < 2.0) {
        if (version != QLatin1String("1.1")) {
            ui.showMessage(QStringLiteral(
                               "You are apparently running QuickBooks 2002 Release 1, we "
                               "strongly recommend that you use QuickBooks' online "
                               "update feature to obtain the latest fixes and "
                               "enhancements"),
                           common::MessageIcon::Exclamation);
        }
        header = qbxml1Doctype(version);
    } else {
        header = QStringLiteral("<?qbxml version=\"") + version + QStringLiteral("\"?>");
    }
    return QStringLiteral("<?xml version=\"1.0\"?>\r\n") + header;
}

} // namespace qbxml
