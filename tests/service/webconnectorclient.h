// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The QuickBooks Web Connector's side of its SOAP protocol, for testing the service without it:
// the calls, their parameters and their order as the Web Connector's programmer's guide gives
// them. A session signs in, opens "QuickBooks" (a sandbox company), passes QuickBooks' host answer
// on the first sendRequestXML, runs each request it gets in the company, returns each answer with
// receiveResponseXML until the service says 100 (or a negative number, after which it asks
// getLastError), and closes the connection.

#include "processor/sandbox/sandboxprocessor.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <functional>
#include <optional>

namespace testsupport {

struct SoapAnswer
{
    int httpStatus = 0;
    bool fault = false;
    QString faultString;
    QStringList values; // the result's text, or its <string> elements
    QString text() const { return values.value(0); }
};

// What a whole session did.
struct WebConnectorSession
{
    QString serverVersion;
    QStringList authenticate;
    QStringList requests;   // every qbXML request the service handed over
    QList<int> percentages; // every receiveResponseXML answer
    QString lastError;      // getLastError's answer, when it was asked
    QString closeMessage;
    QStringList calls; // the methods called, in order
};

class WebConnectorClient
{
public:
    explicit WebConnectorClient(QUrl url, std::optional<QSslCertificate> authority = {})
        : m_url(std::move(url))
        , m_authority(std::move(authority))
    {}

    // A SOAP call's body. Parameters are written in the given order in the Web Connector's
    // namespace.
    static QByteArray envelope(const QString &method,
                               const QList<std::pair<QString, QString>> &parameters)
    {
        QByteArray body;
        QXmlStreamWriter writer(&body);
        writer.writeStartDocument();
        writer.writeNamespace(QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/"),
                              QStringLiteral("soap"));
        writer.writeStartElement(QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/"),
                                 QStringLiteral("Envelope"));
        writer.writeStartElement(QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/"),
                                 QStringLiteral("Body"));
        writer.writeStartElement(method);
        writer.writeDefaultNamespace(QStringLiteral("http://developer.intuit.com/"));
        for (const auto &[name, value] : parameters)
            writer.writeTextElement(name, value);
        writer.writeEndDocument();
        return body;
    }

    // One SOAP call.
    SoapAnswer call(const QString &method, const QList<std::pair<QString, QString>> &parameters)
    {
        return post(envelope(method, parameters),
                    QStringLiteral("http://developer.intuit.com/") + method);
    }

    // Posts raw bytes as a SOAP request.
    SoapAnswer post(const QByteArray &body, const QString &soapAction = QString())
    {
        QNetworkRequest request(m_url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, "text/xml; charset=utf-8");
        request.setRawHeader("SOAPAction", '"' + soapAction.toUtf8() + '"');
        if (m_authority) {
            QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
            configuration.setCaCertificates({*m_authority});
            request.setSslConfiguration(configuration);
        }
        request.setTransferTimeout(120 * 1000);
        QNetworkReply *reply = m_network.post(request, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        SoapAnswer answer;
        answer.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray text = reply->readAll();
        if (answer.httpStatus == 0)
            answer.faultString = reply->errorString();
        reply->deleteLater();
        readAnswer(text, answer);
        return answer;
    }

    // A whole session as the Web Connector runs it, QuickBooks being the sandbox company at
    // companyPath. beforeAnswer, when set, is called with each request before it is run (a test
    // may stop the service there); errorFor, when set, may turn a request into a QuickBooks error
    // (hresult and message) instead of running it.
    WebConnectorSession runSession(
        const QString &userName,
        const QString &password,
        const QString &companyPath,
        const std::function<bool(const QString &request)> &beforeAnswer = {},
        const std::function<std::optional<std::pair<QString, QString>>(const QString &)> &errorFor
        = {},
        std::optional<std::pair<QString, QString>> connectionFailure = {})
    {
        WebConnectorSession session;
        auto record = [&session](const QString &method) {
            session.calls.append(method);
        };
        record(QStringLiteral("serverVersion"));
        session.serverVersion = call(QStringLiteral("serverVersion"), {}).text();
        record(QStringLiteral("clientVersion"));
        call(QStringLiteral("clientVersion"),
             {{QStringLiteral("strVersion"), QStringLiteral("2.3.0.215")}});
        record(QStringLiteral("authenticate"));
        const SoapAnswer signIn = call(QStringLiteral("authenticate"),
                                       {{QStringLiteral("strUserName"), userName},
                                        {QStringLiteral("strPassword"), password}});
        session.authenticate = signIn.values;
        if (signIn.fault || signIn.values.size() < 2)
            return session;
        const QString ticket = signIn.values.at(0);
        const QString status = signIn.values.at(1);
        if (status == QLatin1String("none") || status == QLatin1String("nvu")
            || status == QLatin1String("busy"))
            return session;

        if (connectionFailure) {
            record(QStringLiteral("connectionError"));
            call(QStringLiteral("connectionError"),
                 {{QStringLiteral("ticket"), ticket},
                  {QStringLiteral("hresult"), connectionFailure->first},
                  {QStringLiteral("message"), connectionFailure->second}});
            record(QStringLiteral("closeConnection"));
            session.closeMessage
                = call(QStringLiteral("closeConnection"), {{QStringLiteral("ticket"), ticket}})
                      .text();
            return session;
        }

        // "QuickBooks": a connection and a session on the company, as the Web Connector opens
        // them before its first sendRequestXML.
        processor::sandbox::SandboxProcessor quickBooks;
        quickBooks.openConnection(QString(), QStringLiteral("Corvix"));
        const QString qbTicket
            = quickBooks.beginSession(companyPath, processor::FileMode::DoNotCare);
        // The host answer; the Web Connector also asks for the company and its preferences, which
        // the sandbox does not answer, and the service reads only the host's versions.
        const QString hostAnswer = quickBooks.processRequest(
            qbTicket,
            QStringLiteral("<?xml version=\"1.0\"?><?qbxml version=\"1.0\"?><QBXML><QBXMLMsgsRq "
                           "onError=\"continueOnError\"><HostQueryRq requestID=\"1\"/>"
                           "</QBXMLMsgsRq></QBXML>"));

        bool first = true;
        while (true) {
            record(QStringLiteral("sendRequestXML"));
            const SoapAnswer request
                = call(QStringLiteral("sendRequestXML"),
                       {{QStringLiteral("ticket"), ticket},
                        {QStringLiteral("strHCPResponse"), first ? hostAnswer : QString()},
                        {QStringLiteral("strCompanyFileName"), companyPath},
                        {QStringLiteral("qbXMLCountry"), QStringLiteral("US")},
                        {QStringLiteral("qbXMLMajorVers"), QStringLiteral("16")},
                        {QStringLiteral("qbXMLMinorVers"), QStringLiteral("0")}});
            first = false;
            if (request.fault)
                return session;
            if (request.text().isEmpty()) {
                record(QStringLiteral("getLastError"));
                session.lastError
                    = call(QStringLiteral("getLastError"), {{QStringLiteral("ticket"), ticket}})
                          .text();
                break;
            }
            session.requests.append(request.text());
            if (beforeAnswer && !beforeAnswer(request.text()))
                return session;
            QString response;
            QString hresult;
            QString message;
            if (const auto error = errorFor ? errorFor(request.text()) : std::nullopt) {
                hresult = error->first;
                message = error->second;
            } else {
                try {
                    response = quickBooks.processRequest(qbTicket, request.text());
                } catch (const processor::ProcessorError &failure) {
                    hresult = QStringLiteral("0x%1").arg(failure.code(), 8, 16, QLatin1Char('0'));
                    message = failure.description();
                }
            }
            if (answerFilter && hresult.isEmpty())
                response = answerFilter(request.text(), response);
            record(QStringLiteral("receiveResponseXML"));
            const SoapAnswer progress = call(QStringLiteral("receiveResponseXML"),
                                             {{QStringLiteral("ticket"), ticket},
                                              {QStringLiteral("response"), response},
                                              {QStringLiteral("hresult"), hresult},
                                              {QStringLiteral("message"), message}});
            if (progress.fault)
                return session;
            const int percentage = progress.text().toInt();
            session.percentages.append(percentage);
            if (percentage < 0) {
                record(QStringLiteral("getLastError"));
                session.lastError
                    = call(QStringLiteral("getLastError"), {{QStringLiteral("ticket"), ticket}})
                          .text();
                break;
            }
            if (percentage >= 100)
                break;
        }
        quickBooks.endSession(qbTicket);
        quickBooks.closeConnection();
        record(QStringLiteral("closeConnection"));
        session.closeMessage
            = call(QStringLiteral("closeConnection"), {{QStringLiteral("ticket"), ticket}}).text();
        return session;
    }

    // When set, QuickBooks' answer to each request passes through it before it goes back (a
    // test may pad it, or put a broken answer in its place).
    std::function<QString(const QString &request, const QString &answer)> answerFilter;

private:
    static void readAnswer(const QByteArray &text, SoapAnswer &answer)
    {
        QXmlStreamReader reader(text);
        while (!reader.atEnd()) {
            reader.readNext();
            if (!reader.isStartElement())
                continue;
            const QString name = reader.name().toString();
            if (name == QLatin1String("Fault")) {
                answer.fault = true;
            } else if (name == QLatin1String("faultstring")) {
                answer.faultString = reader.readElementText();
            } else if (name.endsWith(QLatin1String("Result"))) {
                // A plain result is its text; an array is its <string> elements.
                QString plain;
                QStringList items;
                while (!reader.atEnd()) {
                    reader.readNext();
                    if (reader.isEndElement() && reader.name() == name)
                        break;
                    if (reader.isCharacters())
                        plain += reader.text();
                    else if (reader.isStartElement() && reader.name() == QLatin1String("string"))
                        items.append(reader.readElementText());
                }
                answer.values = items.isEmpty() ? QStringList{plain} : items;
            }
        }
    }

    QUrl m_url;
    std::optional<QSslCertificate> m_authority;
    QNetworkAccessManager m_network;
};

} // namespace testsupport
