// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSslConfiguration>
#include <QTcpServer>

#include <functional>
#include <optional>

namespace service {

class WebConnectorService;

// Limits that keep one caller from tying up the service.
struct HttpLimits
{
    qint64 maxRequestBytes = 64LL * 1024 * 1024; // a large job's answer runs to tens of MB
    qint64 maxHeaderBytes = 64 * 1024;
    int maxConnections = 64;
    int requestTimeoutMilliseconds = 60 * 1000; // to receive one whole request
    int idleTimeoutMilliseconds = 120 * 1000;   // between requests on one connection
};

// The HTTP(S) side of the service: HTTP/1.1 with keep-alive, POST /qbwc carrying the SOAP calls
// to the Web Connector service, GET /support a short page for the Web Connector's support link.
// With a TLS configuration every connection is HTTPS; without one, plain HTTP, which the caller
// allows only on the loopback address. A request larger than the limit, one that is not HTTP, or
// one that takes too long to arrive ends its connection with an error answer.
class HttpServer : public QTcpServer
{
    Q_OBJECT

public:
    using Log = std::function<void(const QString &line)>;

    HttpServer(WebConnectorService &service,
               std::optional<QSslConfiguration> tls,
               Log log,
               HttpLimits limits = {},
               QObject *parent = nullptr);

    int connectionCount() const { return m_connections; }

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    WebConnectorService &m_service;
    std::optional<QSslConfiguration> m_tls;
    Log m_log;
    HttpLimits m_limits;
    int m_connections = 0;
};

} // namespace service
