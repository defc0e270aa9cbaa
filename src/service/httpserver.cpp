// SPDX-License-Identifier: GPL-3.0-or-later
#include "httpserver.h"

#include "soapmessage.h"
#include "webconnectorservice.h"

#include <QPointer>
#include <QSslSocket>
#include <QTimer>

namespace service {

namespace {

QByteArray statusText(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Error";
    }
}

const QByteArray supportPage
    = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Corvix</title></head><body>"
      "<h1>Corvix Web Connector service</h1><p>This service sends the jobs queued with "
      "<code>corvix-cli queue</code> to QuickBooks through the QuickBooks Web Connector. See the "
      "section on the Web Connector in Corvix's README for how it is set up.</p></body></html>\n";

// One client connection: reads requests one at a time, hands SOAP calls to the service and
// writes its answer when it comes (perhaps much later: a sendRequestXML waits for the import).
class HttpConnection : public QObject
{
public:
    HttpConnection(QTcpSocket *socket,
                   WebConnectorService &service,
                   const HttpServer::Log &log,
                   const HttpLimits &limits,
                   QObject *parent)
        : QObject(parent)
        , m_socket(socket)
        , m_service(service)
        , m_log(log)
        , m_limits(limits)
    {
        m_socket->setParent(this);
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { timedOut(); });
        connect(m_socket, &QTcpSocket::readyRead, this, [this] { readAvailable(); });
        connect(m_socket, &QTcpSocket::disconnected, this, [this] { deleteLater(); });
        connect(m_socket, &QAbstractSocket::errorOccurred, this, [this] {
            if (m_socket->state() != QAbstractSocket::ConnectedState)
                deleteLater();
        });
        if (auto *tls = qobject_cast<QSslSocket *>(m_socket)) {
            connect(tls, &QSslSocket::sslErrors, this, [this](const QList<QSslError> &errors) {
                m_log(QStringLiteral("TLS error with %1: %2")
                          .arg(m_socket->peerAddress().toString(),
                               errors.isEmpty() ? QString() : errors.first().errorString()));
            });
        }
        // The first request (and the TLS handshake before it) must come in time.
        m_timer.start(m_limits.requestTimeoutMilliseconds);
    }

private:
    void readAvailable()
    {
        m_buffer.append(m_socket->readAll());
        if (m_busy) {
            // A client that keeps sending while its call is answered gets nothing more read.
            if (m_buffer.size() > m_limits.maxHeaderBytes + m_limits.maxRequestBytes)
                m_socket->abort();
            return;
        }
        if (!m_buffer.isEmpty() && !m_timer.isActive())
            m_timer.start(m_limits.requestTimeoutMilliseconds);
        process();
    }

    void process()
    {
        while (!m_busy && !m_closing) {
            if (m_bodyLength < 0 && !readHeaders())
                return;
            if (m_bodyLength < 0 || m_buffer.size() < m_bodyLength)
                return;
            const QByteArray body = m_buffer.left(m_bodyLength);
            m_buffer.remove(0, m_bodyLength);
            m_bodyLength = -1;
            m_busy = true;
            m_timer.stop();
            QPointer<HttpConnection> self(this);
            m_service.handle(body,
                             m_socket->peerAddress(),
                             [self](const QByteArray &answer, bool fault) {
                                 if (self)
                                     self->respond(fault ? 500 : 200,
                                                   "text/xml; charset=utf-8",
                                                   answer);
                             });
        }
    }

    // Reads one request's head. False when more bytes are needed or the connection is closing.
    bool readHeaders()
    {
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_buffer.size() > m_limits.maxHeaderBytes)
                fail(431, QStringLiteral("The request's headers are too large"));
            return false;
        }
        if (end > m_limits.maxHeaderBytes) {
            fail(431, QStringLiteral("The request's headers are too large"));
            return false;
        }
        const QList<QByteArray> lines = m_buffer.left(end).split('\n');
        m_buffer.remove(0, end + 4);
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        if (requestLine.size() != 3 || !requestLine.at(2).startsWith("HTTP/1.")) {
            fail(requestLine.size() == 3 ? 505 : 400, QStringLiteral("Not an HTTP/1.1 request"));
            return false;
        }
        const QByteArray method = requestLine.at(0);
        const QByteArray path = requestLine.at(1).split('?').first();
        m_keepAlive = requestLine.at(2) == "HTTP/1.1";
        qint64 length = -1;
        bool expectContinue = false;
        bool chunked = false;
        for (qsizetype index = 1; index < lines.size(); ++index) {
            const QByteArray &line = lines.at(index);
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length") {
                bool read = false;
                length = value.toLongLong(&read);
                if (!read || length < 0) {
                    fail(400, QStringLiteral("The request's length does not read"));
                    return false;
                }
            } else if (name == "connection") {
                const QByteArray option = value.toLower();
                if (option == "close")
                    m_keepAlive = false;
                else if (option == "keep-alive")
                    m_keepAlive = true;
            } else if (name == "expect") {
                expectContinue = value.toLower() == "100-continue";
            } else if (name == "transfer-encoding") {
                chunked = true;
            }
        }

        if (method == "GET" && path == "/support") {
            respond(200, "text/html; charset=utf-8", supportPage);
            return false;
        }
        if (path != "/qbwc") {
            fail(404, QStringLiteral("Nothing is served at %1").arg(QString::fromLatin1(path)));
            return false;
        }
        if (method != "POST") {
            fail(405, QStringLiteral("The Web Connector service takes POST requests"));
            return false;
        }
        if (chunked) {
            fail(501, QStringLiteral("Requests must give their length"));
            return false;
        }
        if (length < 0) {
            fail(411, QStringLiteral("Requests must give their length"));
            return false;
        }
        if (length > m_limits.maxRequestBytes) {
            fail(413,
                 QStringLiteral("The request is larger than %1 MB")
                     .arg(m_limits.maxRequestBytes / (1024 * 1024)));
            return false;
        }
        if (expectContinue)
            m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        m_bodyLength = length;
        return true;
    }

    void respond(int status, const QByteArray &contentType, const QByteArray &body)
    {
        m_busy = false;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + statusText(status)
            + "\r\nContent-Type: " + contentType
            + "\r\nContent-Length: " + QByteArray::number(body.size())
            + "\r\nConnection: " + (m_keepAlive ? "keep-alive" : "close") + "\r\n\r\n";
        m_socket->write(head);
        m_socket->write(body);
        if (!m_keepAlive) {
            m_closing = true;
            m_socket->disconnectFromHost();
            return;
        }
        m_timer.start(m_buffer.isEmpty() ? m_limits.idleTimeoutMilliseconds
                                         : m_limits.requestTimeoutMilliseconds);
        // A request that arrived while this one was answered.
        QTimer::singleShot(0, this, [this] { process(); });
    }

    // Answers with a SOAP fault and closes the connection: what is left of the request cannot
    // be told apart from the next one.
    void fail(int status, const QString &message)
    {
        m_log(QStringLiteral("Refused a request from %1: %2")
                  .arg(m_socket->peerAddress().toString(), message));
        m_keepAlive = false;
        respond(status, "text/xml; charset=utf-8", soapFault(QStringLiteral("Client"), message));
    }

    void timedOut()
    {
        if (m_busy)
            return;
        if (m_buffer.isEmpty() && m_bodyLength < 0) {
            m_closing = true;
            m_socket->disconnectFromHost();
            return;
        }
        fail(408, QStringLiteral("The request did not arrive in time"));
    }

    QTcpSocket *m_socket;
    WebConnectorService &m_service;
    const HttpServer::Log &m_log;
    const HttpLimits &m_limits;
    QTimer m_timer;
    QByteArray m_buffer;
    qint64 m_bodyLength = -1;
    bool m_busy = false;
    bool m_keepAlive = true;
    bool m_closing = false;
};

} // namespace

HttpServer::HttpServer(WebConnectorService &service,
                       std::optional<QSslConfiguration> tls,
                       Log log,
                       HttpLimits limits,
                       QObject *parent)
    : QTcpServer(parent)
    , m_service(service)
    , m_tls(std::move(tls))
    , m_log(std::move(log))
    , m_limits(limits)
{}

void HttpServer::incomingConnection(qintptr socketDescriptor)
{
    QTcpSocket *socket = nullptr;
    if (m_tls) {
        auto *tlsSocket = new QSslSocket;
        socket = tlsSocket;
        if (socket->setSocketDescriptor(socketDescriptor)) {
            tlsSocket->setSslConfiguration(*m_tls);
            tlsSocket->startServerEncryption();
        }
    } else {
        socket = new QTcpSocket;
        socket->setSocketDescriptor(socketDescriptor);
    }
    if (socket->state() != QAbstractSocket::ConnectedState
        || m_connections >= m_limits.maxConnections) {
        socket->abort();
        delete socket;
        return;
    }
    ++m_connections;
    auto *connection = new HttpConnection(socket, m_service, m_log, m_limits, this);
    connect(connection, &QObject::destroyed, this, [this] { --m_connections; });
}

} // namespace service
