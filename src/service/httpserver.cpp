// SPDX-License-Identifier: GPL-3.0-or-later
#include "httpserver.h"

#include "httprequest.h"
#include "logtext.h"
#include "soapmessage.h"
#include "webconnectorservice.h"
#include "xmllimits.h"

#include <QSslSocket>
#include <QTimer>

#include <algorithm>

namespace service {

namespace {

// What Qt reads ahead of the service on one socket; the rest waits in the system.
constexpr qint64 socketReadAhead = 64 * 1024;
// A piece read at a time.
constexpr qint64 readPiece = 64 * 1024;
// A connection whose answers are not being read gets no further request read.
constexpr qint64 writeBacklog = 64 * 1024;
// Lines about one address's refusals a minute; the rest are counted.
constexpr int refusalLinesPerMinute = 20;

// Unlisted statuses get the generic reason "Error". Only the listed ones are produced by this
// file.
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

QString addressText(const QHostAddress &address)
{
    bool mapped = false;
    const quint32 ipv4 = address.toIPv4Address(&mapped);
    return mapped ? QHostAddress(ipv4).toString() : address.toString();
}

// Integer division truncates. For example, 1,572,864 bytes gives "1 MB", and anything under 1024
// bytes gives "0 KB".
QString sizeText(qint64 bytes)
{
    return bytes >= 1024 * 1024 ? QStringLiteral("%1 MB").arg(bytes / (1024 * 1024))
                                : QStringLiteral("%1 KB").arg(bytes / 1024);
}

} // namespace

// One client connection: reads requests one at a time, hands SOAP calls to the service and
// writes its answer when it comes (perhaps much later: a sendRequestXML waits for the import).
class HttpConnection : public QObject
{
public:
    HttpConnection(quint64 id, QTcpSocket *socket, const QString &address, HttpServer &server)
        : QObject(&server)
        , m_id(id)
        , m_address(address)
        , m_socket(socket)
        , m_server(server)
        , m_limits(server.m_limits)
    {
        // The connection owns the socket, so deleting the connection closes and frees the socket
        // too.
        m_socket->setParent(this);
        // The read buffer is capped, so a fast sender fills the system's buffers instead of this
        // process's memory.
        m_socket->setReadBufferSize(socketReadAhead);
        // The peer address is kept because the service's answer may come after the socket has
        // closed.
        m_peer = m_socket->peerAddress();
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { timedOut(); });
        connect(m_socket, &QTcpSocket::readyRead, this, [this] { readMore(); });
        // Reading of heads paused by a write backlog resumes here once the client has taken enough
        // of the answers.
        connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
            if (m_phase == Phase::Head && m_socket->bytesToWrite() <= writeBacklog)
                readMore();
        });
        // The destructor takes the connection out of the server's lists.
        connect(m_socket, &QTcpSocket::disconnected, this, [this] { deleteLater(); });
        // Errors that leave the socket connected are left alone. Only a socket that is no longer
        // connected is deleted.
        connect(m_socket, &QAbstractSocket::errorOccurred, this, [this] {
            if (m_socket->state() != QAbstractSocket::ConnectedState)
                deleteLater();
        });
        if (auto *tls = qobject_cast<QSslSocket *>(m_socket)) {
            // Only the first TLS error's text is logged.
            connect(tls, &QSslSocket::sslErrors, this, [this](const QList<QSslError> &errors) {
                m_server.m_log(
                    QStringLiteral("TLS error with %1: %2")
                        .arg(m_address,
                             errors.isEmpty() ? QString() : errors.first().errorString()));
            });
        }
        // The first request's head (and the TLS handshake before it) must come in time.
        m_activity.start();
        armTimer(Timer::Header);
    }

    ~HttpConnection() override
    {
        // After evict, forget has already run.
        if (!m_forgotten)
            m_server.forget(this);
    }

    quint64 id() const { return m_id; }
    const QString &address() const { return m_address; }
    qint64 reserved() const { return m_reserved; }

    // Between requests, with nothing read or to write: closing it loses nothing.
    bool isIdle() const
    {
        return m_phase == Phase::Head && m_pending.isEmpty() && m_socket->bytesAvailable() == 0
            && m_socket->bytesToWrite() == 0;
    }
    qint64 idleFor() const { return m_activity.elapsed(); }

    // Closed to make room for another connection.
    void evict()
    {
        // forget runs first and releases the connection's slot and memory at once, so the incoming
        // connection that caused the eviction finds room. Closing makes any late answer a no-op.
        m_server.forget(this);
        m_forgotten = true;
        m_phase = Phase::Closing;
        m_socket->abort();
        deleteLater();
    }

    // The memory budget has room again: the body that waited for it goes on.
    void resume()
    {
        if (!m_waitingForRoom)
            return;
        // The budget may still lack room for m_wanted, in which case the connection keeps waiting
        // and release stops its queue here.
        if (!m_server.reserve(m_wanted))
            return;
        m_reserved += m_wanted;
        m_waitingForRoom = false;
        m_body.reserve(m_reserved);
        armTimer(Timer::Body);
        // Reading is queued rather than called, so it does not run inside the release call that
        // resumed this connection.
        QTimer::singleShot(0, this, [this] { readMore(); });
    }
    bool waitingForRoom() const { return m_waitingForRoom; }

    // The body read as SOAP (here or on another thread).
    void deliver(const common::Result<SoapCall> &call)
    {
        if (!call) {
            m_server.logRefusal(m_address,
                                QStringLiteral("Refused a malformed request from %1: %2")
                                    .arg(m_address, call.error()));
            // A body that is not a SOAP call gets a Client fault with status 500, the status every
            // fault here uses.
            respond(500,
                    "text/xml; charset=utf-8",
                    soapFault(QStringLiteral("Client"), call.error()));
            return;
        }
        // The service may answer a sendRequestXML long after the call, so the callback checks that
        // the connection still exists before responding.
        QPointer<HttpConnection> self(this);
        m_server.m_service.handle(*call, m_peer, [self](const QByteArray &answer, bool fault) {
            if (self)
                self->respond(fault ? 500 : 200, "text/xml; charset=utf-8", answer);
        });
    }

private:
    enum class Phase { Head, Body, Busy, Closing };
    enum class Timer { Header, Body, Idle };

    void armTimer(Timer kind)
    {
        // One timer serves all three deadlines, and m_timerKind records which deadline a timeout
        // means.
        m_timerKind = kind;
        switch (kind) {
        case Timer::Header:
            m_timer.start(m_limits.headerTimeoutMilliseconds);
            break;
        case Timer::Body:
            m_timer.start(m_limits.bodyStallMilliseconds);
            break;
        case Timer::Idle:
            m_timer.start(m_limits.idleTimeoutMilliseconds);
            break;
        }
    }

    void readMore()
    {
        while (true) {
            if (m_phase == Phase::Head) {
                // While more than writeBacklog bytes wait to be sent, no new head is read. The
                // bytesWritten handler restarts reading once the backlog drains.
                if (m_socket->bytesToWrite() > writeBacklog || !readHead())
                    return;
            } else if (m_phase == Phase::Body) {
                if (!readBody())
                    return;
            } else {
                return;
            }
        }
    }

    // Reads one request's head. True when its body is to be read next.
    bool readHead()
    {
        // Each read is capped at what still fits under maxHeaderBytes, so a head never makes
        // m_pending grow past that limit.
        if (m_pending.size() < m_limits.maxHeaderBytes && m_socket->bytesAvailable() > 0)
            m_pending += m_socket->read(m_limits.maxHeaderBytes - m_pending.size());
        // Blank lines between requests are passed over.
        while (m_pending.startsWith("\r\n"))
            m_pending.remove(0, 2);
        if (m_pending.isEmpty())
            return false;
        m_activity.start();
        // Once bytes arrive after an idle period, the idle deadline becomes a header deadline, so
        // a started head must finish in time.
        if (m_timerKind == Timer::Idle)
            armTimer(Timer::Header);
        const HeadEnd end = findHeadEnd(m_pending);
        if (end.bareLineFeed) {
            refuse(400, QStringLiteral("The request's lines must end in CR LF"));
            return false;
        }
        if (end.length < 0) {
            // An incomplete head waits for more bytes, unless the buffer is already at the limit,
            // in which case it is refused with 431.
            if (m_pending.size() >= m_limits.maxHeaderBytes)
                refuse(431, QStringLiteral("The request's headers are too large"));
            return false;
        }
        const HttpRequestHead head = readRequestHead(QByteArrayView(m_pending).first(end.length));
        // Whatever followed the blank line stays in m_pending as the start of the body or of the
        // next request.
        m_pending.remove(0, end.length);
        if (head.refusal) {
            refuse(head.refusal, head.refusalReason);
            return false;
        }
        m_keepAlive = head.keepAlive;

        if (head.path == "/support") {
            if (head.method != "GET") {
                refuse(405, QStringLiteral("The support page takes GET requests"));
                return false;
            }
            // Busy stops readMore until respond switches the phase back to Head. Only GET is
            // accepted, so a HEAD request gets 405.
            m_phase = Phase::Busy;
            respond(200, "text/html; charset=utf-8", supportPage);
            return false;
        }
        if (head.path != "/qbwc") {
            refuse(404,
                   QStringLiteral("Nothing is served at %1")
                       .arg(loggedValue(QString::fromLatin1(head.path))));
            return false;
        }
        if (head.method != "POST") {
            refuse(405, QStringLiteral("The Web Connector service takes POST requests"));
            return false;
        }
        // A declared length above maxAnswerBytes is refused before any of the body is read or
        // memory reserved.
        if (head.contentLength > m_limits.maxAnswerBytes) {
            refuse(413,
                   QStringLiteral("The request is larger than %1")
                       .arg(sizeText(m_limits.maxAnswerBytes)));
            return false;
        }
        return startBody(head);
    }

    bool startBody(const HttpRequestHead &head)
    {
        m_bodyLength = head.contentLength;
        // A body within maxCallBytes is reserved in full. A larger one reserves only maxCallBytes
        // until its call head shows it may be large. For example, with a 1 MB maxCallBytes and a 5
        // MB body, 1 MB is reserved first and the other 4 MB later.
        m_sizeKnown = m_bodyLength <= m_limits.maxCallBytes;
        m_scanner.emplace(soapLimits);
        m_callHead.reset();
        if (!m_sizeKnown)
            m_callHead.emplace();
        m_body.clear();
        m_phase = Phase::Body;
        if (head.expectContinue)
            m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        // When the reservation has to wait, readMore stops and resume restarts reading later.
        if (!reserveOrWait(std::min(m_bodyLength, m_limits.maxCallBytes)))
            return false;
        armTimer(Timer::Body);
        return true;
    }

    // Reserves more of the memory budget, or waits (reading nothing, with no timer) until there
    // is room.
    bool reserveOrWait(qint64 bytes)
    {
        if (m_server.reserve(bytes)) {
            m_reserved += bytes;
            // The body's capacity is set to the whole reservation, so later appends do not
            // reallocate.
            m_body.reserve(m_reserved);
            return true;
        }
        m_wanted = bytes;
        m_waitingForRoom = true;
        // While waiting for room there is no stall deadline, so time spent queued is not counted
        // against the client.
        m_timer.stop();
        m_server.waitForRoom(this);
        return false;
    }

    // Reads what has come of the body. True when more may be read at once.
    bool readBody()
    {
        if (m_waitingForRoom)
            return false;
        // With a known size, this is the rest of the body. With an unknown size, it is what is
        // left under maxCallBytes.
        const qint64 allowed
            = (m_sizeKnown ? m_bodyLength : m_limits.maxCallBytes) - qint64(m_body.size());
        // maxCallBytes were read without the method and ticket becoming known, so the large body
        // is refused.
        if (allowed <= 0 && !m_sizeKnown) {
            refuseLarge();
            return false;
        }
        QByteArray piece;
        // Bytes that came in with the head are used before the socket is read.
        if (!m_pending.isEmpty()) {
            piece = m_pending.left(allowed);
            m_pending.remove(0, piece.size());
        } else if (m_socket->bytesAvailable() > 0) {
            piece = m_socket->read(std::min(allowed, readPiece));
        }
        // No new bytes and an incomplete body: wait for readyRead. A zero-length body falls
        // through with an empty piece and is dispatched.
        if (piece.isEmpty() && m_body.size() < m_bodyLength)
            return false;
        m_activity.start();
        // The structure limits are checked piece by piece, so a body that breaks them is refused
        // before it is fully read.
        if (!m_scanner->feed(piece)) {
            refuse(400, m_scanner->error());
            return false;
        }
        m_body.append(piece);
        if (!m_sizeKnown) {
            const SoapCallHead::State state = m_callHead->feed(piece);
            if (state == SoapCallHead::State::Unreadable) {
                refuse(400, QStringLiteral("The request is not a SOAP call"));
                return false;
            }
            if (state == SoapCallHead::State::Known) {
                // Only a receiveResponseXML whose ticket the service accepts may exceed
                // maxCallBytes.
                if (m_callHead->method() != QLatin1String("receiveResponseXML")
                    || !m_server.m_service.acceptsLargeAnswer(m_callHead->ticket())) {
                    refuseLarge();
                    return false;
                }
                m_sizeKnown = true;
                m_callHead.reset();
                // The rest of the declared length is reserved now. If it must wait, reading pauses
                // with the bytes read so far kept.
                if (!reserveOrWait(m_bodyLength - m_reserved))
                    return false;
            }
        }
        // Once the body is complete, dispatch sets the phase to Busy, so returning false ends the
        // read loop.
        if (m_body.size() == m_bodyLength) {
            dispatch();
            return false;
        }
        // The deadline restarts with each piece, so it bounds a stall between pieces, not the
        // total transfer time.
        armTimer(Timer::Body);
        return true;
    }

    void refuseLarge()
    {
        refuse(413,
               QStringLiteral("The request is larger than %1; only the answer to a request of an "
                              "open session may be larger")
                   .arg(sizeText(m_limits.maxCallBytes)));
    }

    // The whole body is there: read as SOAP here when it is small, elsewhere when not.
    void dispatch()
    {
        m_phase = Phase::Busy;
        m_timer.stop();
        m_scanner.reset();
        QByteArray body = std::exchange(m_body, QByteArray());
        // The reservation moves with the body. The inline path releases it right after parsing,
        // and the other path releases it in HttpServer::parsed.
        const qint64 reserved = std::exchange(m_reserved, 0);
        // Bodies up to inlineParseBytes are parsed on this thread. Larger ones go to the server's
        // parsing pool.
        if (body.size() <= m_limits.inlineParseBytes) {
            const common::Result<SoapCall> call = parseSoapCall(body);
            body.clear();
            m_server.release(reserved);
            deliver(call);
            return;
        }
        m_server.parseElsewhere(m_id, std::move(body), reserved);
    }

    void respond(int status, const QByteArray &contentType, const QByteArray &body)
    {
        // An evicted or closing connection sends nothing, so a late service answer is dropped.
        if (m_phase == Phase::Closing)
            return;
        // Every answer states its length, so a keep-alive client knows where it ends.
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + statusText(status)
            + "\r\nContent-Type: " + contentType
            + "\r\nContent-Length: " + QByteArray::number(body.size())
            + "\r\nConnection: " + (m_keepAlive ? "keep-alive" : "close") + "\r\n\r\n";
        m_socket->write(head);
        m_socket->write(body);
        m_activity.start();
        if (!m_keepAlive) {
            m_phase = Phase::Closing;
            m_timer.stop();
            // disconnectFromHost closes only after the written answer has been sent.
            m_socket->disconnectFromHost();
            return;
        }
        m_phase = Phase::Head;
        // With bytes already waiting, the next head gets a header deadline instead of the idle
        // one.
        armTimer(m_pending.isEmpty() && m_socket->bytesAvailable() == 0 ? Timer::Idle
                                                                        : Timer::Header);
        // A request that arrived while this one was answered.
        QTimer::singleShot(0, this, [this] { readMore(); });
    }

    // Answers with a SOAP fault and closes the connection: what is left of the request cannot
    // be told apart from the next one.
    void refuse(int status, const QString &message)
    {
        m_server.logRefusal(m_address,
                            QStringLiteral("Refused a request from %1: %2").arg(m_address, message));
        // Turning keep-alive off makes respond close the connection after the fault, since the
        // request's remaining bytes can no longer be placed.
        m_keepAlive = false;
        if (m_waitingForRoom) {
            // The server's waiting queue still holds this connection, but release skips it because
            // waitingForRoom() is now false.
            m_waitingForRoom = false;
            m_wanted = 0;
        }
        m_server.release(std::exchange(m_reserved, 0));
        m_body.clear();
        // squeeze also frees the capacity reserved for the body, not just its contents.
        m_body.squeeze();
        m_pending.clear();
        respond(status, "text/xml; charset=utf-8", soapFault(QStringLiteral("Client"), message));
    }

    void timedOut()
    {
        switch (m_timerKind) {
        case Timer::Idle:
            // An idle connection is closed without any answer.
            m_phase = Phase::Closing;
            m_socket->disconnectFromHost();
            return;
        case Timer::Header:
            // A header timeout that fires after the phase has moved on means nothing and is
            // ignored.
            if (m_phase != Phase::Head)
                return;
            if (m_pending.isEmpty()) {
                // Connected, and said nothing.
                m_phase = Phase::Closing;
                m_socket->disconnectFromHost();
                return;
            }
            refuse(408, QStringLiteral("The request's head did not arrive in time"));
            return;
        case Timer::Body:
            // A connection waiting for memory is never timed out for a stalled body.
            if (m_phase == Phase::Body && !m_waitingForRoom)
                refuse(408, QStringLiteral("The request's body stopped arriving"));
            return;
        }
    }

    const quint64 m_id;
    const QString m_address;
    QTcpSocket *m_socket;
    QHostAddress m_peer;
    HttpServer &m_server;
    const HttpLimits &m_limits;
    QTimer m_timer;
    Timer m_timerKind = Timer::Header;
    QElapsedTimer m_activity;
    Phase m_phase = Phase::Head;
    QByteArray m_pending; // read, and not yet part of a head or body
    QByteArray m_body;
    qint64 m_bodyLength = 0;
    // False while a body over maxCallBytes has not yet shown its method and ticket.
    bool m_sizeKnown = true;
    std::optional<XmlLimitScanner> m_scanner;
    std::optional<SoapCallHead> m_callHead;
    // m_reserved is held from the server's budget and must be given back on every path; m_wanted
    // is what a waiting connection still asks for.
    qint64 m_reserved = 0;
    qint64 m_wanted = 0;
    bool m_waitingForRoom = false;
    bool m_keepAlive = true;
    bool m_forgotten = false;
};

HttpServer::HttpServer(WebConnectorService &service,
                       std::optional<QSslConfiguration> tls,
                       Log log,
                       HttpLimits limits,
                       QObject *parent)
    : QTcpServer(parent)
    , m_service(service)
    , m_tls(std::move(tls))
    , m_log([log = std::move(log)](const QString &line) { log(oneLogLine(line)); })
    , m_limits(limits)
{
    // At most two large bodies are parsed at the same time.
    m_parsing.setMaxThreadCount(2);
    m_clock.start();
}

HttpServer::~HttpServer()
{
    // m_stopping keeps release from resuming waiting connections while they are being deleted.
    m_stopping = true;
    close();
    // What is being read elsewhere hands its result to this object: wait for it first.
    m_parsing.waitForDone();
    // The list is copied because each deletion calls forget, which removes the connection from
    // m_connections.
    const QList<HttpConnection *> connections = m_connections;
    qDeleteAll(connections);
}

void HttpServer::incomingConnection(qintptr socketDescriptor)
{
    QTcpSocket *socket = nullptr;
    if (m_tls) {
        auto *tlsSocket = new QSslSocket;
        socket = tlsSocket;
        // The TLS handshake starts at once, and the connection's header deadline covers it.
        if (socket->setSocketDescriptor(socketDescriptor)) {
            tlsSocket->setSslConfiguration(*m_tls);
            tlsSocket->startServerEncryption();
        }
    } else {
        socket = new QTcpSocket;
        socket->setSocketDescriptor(socketDescriptor);
    }
    // A descriptor that could not be taken over is closed and dropped without a log line.
    if (socket->state() != QAbstractSocket::ConnectedState) {
        socket->abort();
        delete socket;
        return;
    }
    const QString address = addressText(socket->peerAddress());
    QString refusal;
    // The per-address limit is checked first, then the overall limit. Each may free a slot by
    // evicting an idle connection, so a full address with one idle connection still gets the new
    // one in.
    if (m_perAddress.value(address) >= m_limits.maxConnectionsPerAddress && !evictIdle(address))
        refusal = QStringLiteral("its %1 connections are all busy")
                      .arg(m_limits.maxConnectionsPerAddress);
    else if (m_connections.size() >= m_limits.maxConnections && !evictIdle(QString()))
        refusal = QStringLiteral("all %1 connections are busy").arg(m_limits.maxConnections);
    if (!refusal.isEmpty()) {
        logRefusal(address,
                   QStringLiteral("Refused a connection from %1: %2").arg(address, refusal));
        socket->abort();
        delete socket;
        return;
    }
    // Ids start at 1 and only grow, so a parse result can find its connection even after the
    // connection has gone.
    auto *connection = new HttpConnection(++m_nextConnection, socket, address, *this);
    m_connections.append(connection);
    ++m_perAddress[address];
}

bool HttpServer::evictIdle(const QString &address)
{
    HttpConnection *oldest = nullptr;
    for (HttpConnection *connection : std::as_const(m_connections)) {
        // An empty address lets any idle connection be evicted. Otherwise only that address's
        // connections are candidates.
        if ((!address.isEmpty() && connection->address() != address) || !connection->isIdle())
            continue;
        // The connection that has been idle longest is chosen.
        if (!oldest || connection->idleFor() > oldest->idleFor())
            oldest = connection;
    }
    if (!oldest)
        return false;
    oldest->evict();
    return true;
}

void HttpServer::forget(HttpConnection *connection)
{
    // A connection already forgotten returns here, so its counts and memory are not given back
    // twice.
    if (!m_connections.removeOne(connection))
        return;
    const auto count = m_perAddress.find(connection->address());
    // An address's count is removed when it reaches zero, so the map holds only addresses with
    // open connections.
    if (count != m_perAddress.end() && --*count <= 0)
        m_perAddress.erase(count);
    if (connection->reserved() > 0)
        release(connection->reserved());
}

bool HttpServer::reserve(qint64 bytes)
{
    // A reservation is all or nothing: any request that would go past memoryBudget gets nothing.
    if (m_held + bytes > m_limits.memoryBudget)
        return false;
    m_held += bytes;
    return true;
}

void HttpServer::release(qint64 bytes)
{
    if (bytes <= 0)
        return;
    m_held -= bytes;
    if (m_stopping)
        return;
    // Bodies that waited go on, first come first served, as long as they fit.
    while (!m_waitingForRoom.isEmpty()) {
        const QPointer<HttpConnection> next = m_waitingForRoom.first();
        if (next && next->waitingForRoom()) {
            next->resume();
            if (next->waitingForRoom())
                return;
        }
        m_waitingForRoom.removeFirst();
    }
}

void HttpServer::waitForRoom(HttpConnection *connection)
{
    m_waitingForRoom.append(connection);
}

void HttpServer::parseElsewhere(quint64 connection, QByteArray body, qint64 reserved)
{
    // The task holds the connection's id rather than a pointer, and the body is moved in, so the
    // text exists only on the pool thread.
    m_parsing.start([this, connection, body = std::move(body), reserved]() mutable {
        const common::Result<SoapCall> call = parseSoapCall(body);
        // The body is freed as soon as it is parsed, before the result goes back.
        body.clear();
        // The queued call runs parsed on the server's own thread, where the connections live.
        QMetaObject::invokeMethod(
            this,
            [this, connection, call, reserved] { parsed(connection, call, reserved); },
            Qt::QueuedConnection);
    });
}

void HttpServer::parsed(quint64 connection, const common::Result<SoapCall> &call, qint64 reserved)
{
    // The reservation is released even when the connection has gone, because dispatch removed it
    // from the connection's own count.
    release(reserved);
    for (HttpConnection *candidate : std::as_const(m_connections)) {
        if (candidate->id() == connection) {
            candidate->deliver(call);
            return;
        }
    }
}

void HttpServer::logRefusal(const QString &address, const QString &line)
{
    const qint64 now = m_clock.elapsed();
    RefusalLog &log = m_refusals[address];
    // Each address gets a one-minute window. For example, 25 refusals in one minute log 20 lines,
    // and the first refusal after the minute first logs that 5 were not logged.
    if (now - log.windowStart > 60 * 1000) {
        if (log.unlogged > 0)
            m_log(QStringLiteral("%1 more refusals of %2 were not logged")
                      .arg(log.unlogged)
                      .arg(address));
        log = RefusalLog{now, 0, 0};
        // Addresses not heard of for a while are forgotten.
        for (auto entry = m_refusals.begin(); entry != m_refusals.end();) {
            // Addresses whose window started over ten minutes ago are dropped. The current
            // address's window has just been reset, so it is kept.
            if (now - entry->windowStart > 10 * 60 * 1000)
                entry = m_refusals.erase(entry);
            else
                ++entry;
        }
    }
    // The entry is looked up again because erasing entries may have moved it.
    RefusalLog &current = m_refusals[address];
    if (current.logged < refusalLinesPerMinute) {
        ++current.logged;
        m_log(line);
    } else {
        ++current.unlogged;
    }
}

} // namespace service
