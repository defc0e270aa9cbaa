// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/result.h"
#include "soapmessage.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QThreadPool>

#include <functional>
#include <optional>

namespace service {

class HttpConnection;
class WebConnectorService;

// Limits that keep callers from tying up the service, one by one or together.
struct HttpLimits
{
    qint64 maxHeaderBytes = 16 * 1024;
    // Any SOAP call's body, except the one below.
    qint64 maxCallBytes = 256 * 1024;
    // QuickBooks' answer in receiveResponseXML, for a session whose request is with QuickBooks:
    // the answer for a large job runs to tens of MB.
    qint64 maxAnswerBytes = 64LL * 1024 * 1024;
    // What the bodies of all connections may hold together; a body that does not fit waits.
    qint64 memoryBudget = 160LL * 1024 * 1024;
    int maxConnections = 128;
    int maxConnectionsPerAddress = 16;
    // From a connection's start, or a request's first byte, to the end of the request's head.
    int headerTimeoutMilliseconds = 10 * 1000;
    // The longest pause while a body arrives.
    int bodyStallMilliseconds = 30 * 1000;
    // Between requests on one connection. Longer than the Web Connector's own (.NET keeps an idle
    // connection 100 s), so that the service does not close one the Web Connector is about to use.
    int idleTimeoutMilliseconds = 120 * 1000;
    // Bodies up to this size are read as SOAP where they arrive; larger ones on another thread.
    qint64 inlineParseBytes = 16 * 1024;
};

// The HTTP(S) side of the service: HTTP/1.1 with keep-alive, POST /qbwc carrying the SOAP calls
// to the Web Connector service, GET /support a short page for the Web Connector's support link.
// With a TLS configuration every connection is HTTPS; without one, plain HTTP, which the caller
// allows only on the loopback address.
//
// A request is read as it arrives, and its limits are checked while it does: the head's size and
// framing (see readRequestHead), the body's markup (XmlLimitScanner with soapLimits) and size. A
// body larger than maxCallBytes is read only once its start shows a receiveResponseXML whose
// ticket names a session waiting for QuickBooks' answer. Nothing but reading and writing runs
// here: a larger body's SOAP is read on a thread of its own, and the service does its slow work
// elsewhere. Each address holds a share of the connections; when its share (or the whole) is
// taken, its oldest idle connection makes room, and only when none is idle is a new one refused.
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
    ~HttpServer() override;

    int connectionCount() const { return int(m_connections.size()); }
    // The body bytes the connections hold (or have reserved) now.
    qint64 heldBytes() const { return m_held; }

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    friend class HttpConnection;

    bool reserve(qint64 bytes);
    void release(qint64 bytes);
    void waitForRoom(HttpConnection *connection);
    void parseElsewhere(quint64 connection, QByteArray body, qint64 reserved);
    void parsed(quint64 connection, const common::Result<SoapCall> &call, qint64 reserved);
    bool evictIdle(const QString &address);
    void forget(HttpConnection *connection);
    // Log lines about one address's refused connections and requests, at most so many a minute.
    void logRefusal(const QString &address, const QString &line);

    WebConnectorService &m_service;
    std::optional<QSslConfiguration> m_tls;
    Log m_log;
    HttpLimits m_limits;
    QList<HttpConnection *> m_connections;
    QHash<QString, int> m_perAddress;
    QList<QPointer<HttpConnection>> m_waitingForRoom;
    qint64 m_held = 0;
    quint64 m_nextConnection = 0;
    QThreadPool m_parsing;
    QElapsedTimer m_clock;
    bool m_stopping = false;

    struct RefusalLog
    {
        qint64 windowStart = 0;
        int logged = 0;
        int unlogged = 0;
    };
    QHash<QString, RefusalLog> m_refusals;
};

} // namespace service
