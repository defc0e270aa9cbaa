// SPDX-License-Identifier: GPL-3.0-or-later
#include "webconnectorservice.h"

#include "conversation.h"
#include "importworker.h"
#include "soapmessage.h"

#include <QRandomGenerator>

namespace service {

namespace {

// Sign-ins from an address with this many recent failures are slowed down.
constexpr int failuresBeforeSlowdown = 3;
// Failures older than this are forgotten.
constexpr qint64 failureMemorySeconds = 15 * 60;
// The longest an address's queued sign-ins may reach into the future before further ones are
// refused outright.
constexpr qint64 longestQueueSeconds = 5 * 60;

QString newTicket()
{
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex());
}

QString addressText(const QHostAddress &address)
{
    bool mapped = false;
    const quint32 ipv4 = address.toIPv4Address(&mapped);
    return mapped ? QHostAddress(ipv4).toString() : address.toString();
}

// One line for the job list: how the run ended.
QString summary(const JobReport &report, const QString &estimateNumber)
{
    int errors = 0;
    int warnings = 0;
    for (const qbxml::ResultRecord &record : report.results) {
        errors += record.kind == qbxml::ResultKind::Error ? 1 : 0;
        warnings += record.kind == qbxml::ResultKind::Warning ? 1 : 0;
    }
    QString text = estimateNumber.isEmpty() ? QStringLiteral("no estimate number")
                                            : QStringLiteral("Estimate #%1").arg(estimateNumber);
    text += QStringLiteral("; %1 records, %2 errors, %3 warnings")
                .arg(report.results.size())
                .arg(errors)
                .arg(warnings);
    return text;
}

// The first error of the report, or its first message: why a run failed.
QString failureText(const JobReport &report)
{
    for (const qbxml::ResultRecord &record : report.results) {
        if (record.kind == qbxml::ResultKind::Error)
            return record.message;
    }
    return report.messages.isEmpty() ? QStringLiteral("The import ended before it was sent")
                                     : report.messages.first().text;
}

} // namespace

struct WebConnectorService::Session
{
    QString ticket;
    QHostAddress peer;
    QElapsedTimer idle;
    QueuedJob job;
    std::shared_ptr<Conversation> conversation;
    ImportWorker *worker = nullptr;
    bool finished = false;

    SoapReply reply;
    Waiting waiting = Waiting::Nothing;
    int exchanges = 0;
    bool requestOutstanding = false;
    bool documentOutstanding = false; // the import document is with QuickBooks
    bool sent = false;
    bool documentAnswered = false;
    bool closed = false;
    QString lastError;
    QString closingMessage;
};

WebConnectorService::WebConnectorService(const QString &databasePath, Log log, QObject *parent)
    : QObject(parent)
    , m_log(std::move(log))
    , m_queue(databasePath)
    , m_passwords(databasePath)
{
    m_expiry.setInterval(30 * 1000);
    connect(&m_expiry, &QTimer::timeout, this, &WebConnectorService::expireSessions);
}

WebConnectorService::~WebConnectorService()
{
    QStringList tickets;
    for (const auto &[ticket, session] : m_sessions) {
        tickets.append(ticket);
        if (session->conversation)
            session->conversation->cancel(QStringLiteral("The Corvix service stopped"));
    }
    // A run stopped here records its end as any other that lost its session.
    for (const QString &ticket : std::as_const(tickets))
        runFinished(ticket);
}

common::Status WebConnectorService::start()
{
    if (const common::Status opened = m_queue.open(); !opened)
        return opened;
    const common::Result<int> recovered = m_queue.recoverInterrupted();
    if (!recovered)
        return common::Failure{recovered.error()};
    if (*recovered > 0)
        m_log(QStringLiteral("%1 job(s) taken by a service that stopped before sending them wait "
                             "again")
                  .arg(*recovered));
    m_expiry.start();
    return common::success();
}

void WebConnectorService::handle(const QByteArray &body, const QHostAddress &peer, SoapReply reply)
{
    const common::Result<SoapCall> parsed = parseSoapCall(body);
    if (!parsed) {
        m_log(QStringLiteral("Refused a malformed request from %1: %2")
                  .arg(addressText(peer), parsed.error()));
        reply(soapFault(QStringLiteral("Client"), parsed.error()), true);
        return;
    }
    const SoapCall &call = *parsed;
    const QString &method = call.method;
    auto answer = [&reply, &method](const QString &text) {
        reply(soapStringResponse(method, text), false);
    };

    if (method == QLatin1String("serverVersion")) {
        answer(QStringLiteral("Corvix %1").arg(QStringLiteral(CORVIX_VERSION)));
        return;
    }
    if (method == QLatin1String("clientVersion")) {
        // Every Web Connector version is accepted.
        answer(QString());
        return;
    }
    if (method == QLatin1String("authenticate")) {
        authenticate(call.parameter(QStringLiteral("strUserName")),
                     call.parameter(QStringLiteral("strPassword")),
                     peer,
                     reply);
        return;
    }

    static const QStringList sessionMethods = {
        QStringLiteral("sendRequestXML"),
        QStringLiteral("receiveResponseXML"),
        QStringLiteral("connectionError"),
        QStringLiteral("getLastError"),
        QStringLiteral("closeConnection"),
    };
    if (!sessionMethods.contains(method)) {
        reply(soapFault(QStringLiteral("Client"), QStringLiteral("Unknown method %1").arg(method)),
              true);
        return;
    }
    Session *current = session(call.parameter(QStringLiteral("ticket")), peer);
    if (!current) {
        reply(soapFault(QStringLiteral("Client"), QStringLiteral("Unknown or expired ticket")),
              true);
        return;
    }
    Session &s = *current;
    s.idle.restart();
    if (s.waiting != Waiting::Nothing) {
        reply(soapFault(QStringLiteral("Client"),
                        QStringLiteral("The session is still answering an earlier call")),
              true);
        return;
    }

    if (method == QLatin1String("sendRequestXML")) {
        if (s.requestOutstanding) {
            reply(soapFault(QStringLiteral("Client"),
                            QStringLiteral("The last request has not been answered")),
                  true);
            return;
        }
        if (!s.worker && !s.finished)
            startRun(s,
                     HostAnswer{call.parameter(QStringLiteral("strHCPResponse")),
                                call.parameter(QStringLiteral("qbXMLMajorVers")),
                                call.parameter(QStringLiteral("qbXMLMinorVers")),
                                call.parameter(QStringLiteral("strCompanyFileName"))});
        s.reply = reply;
        s.waiting = Waiting::Request;
        pump(s.ticket);
        return;
    }
    if (method == QLatin1String("receiveResponseXML")) {
        if (!s.requestOutstanding) {
            reply(soapFault(QStringLiteral("Client"),
                            QStringLiteral("No request is waiting for an answer")),
                  true);
            return;
        }
        s.requestOutstanding = false;
        const QString hresult = call.parameter(QStringLiteral("hresult")).trimmed();
        if (!hresult.isEmpty()) {
            const QString message = call.parameter(QStringLiteral("message"));
            m_log(QStringLiteral("QuickBooks reported an error for job %1: %2 %3")
                      .arg(s.job.id)
                      .arg(hresult, message));
            s.conversation->deliverError(hresult, message);
        } else {
            if (s.documentOutstanding)
                s.documentAnswered = true;
            s.conversation->deliverResponse(call.parameter(QStringLiteral("response")));
        }
        s.documentOutstanding = false;
        s.reply = reply;
        s.waiting = Waiting::Progress;
        pump(s.ticket);
        return;
    }
    if (method == QLatin1String("connectionError")) {
        const QString message = call.parameter(QStringLiteral("message"));
        m_log(QStringLiteral("The Web Connector could not reach QuickBooks for job %1: %2 %3")
                  .arg(s.job.id)
                  .arg(call.parameter(QStringLiteral("hresult")), message));
        s.lastError = message;
        endSession(s,
                   QStringLiteral("QuickBooks could not be reached (%1); the job waits for the "
                                  "next session")
                       .arg(message));
        // No other company file to try.
        answer(QStringLiteral("done"));
        return;
    }
    if (method == QLatin1String("getLastError")) {
        answer(s.lastError);
        return;
    }
    // closeConnection
    const QString closing = s.closingMessage.isEmpty() ? QStringLiteral("Corvix: the session ended")
                                                       : s.closingMessage;
    endSession(s, QStringLiteral("The Web Connector closed the session"));
    answer(closing);
}

void WebConnectorService::authenticate(const QString &userName,
                                       const QString &password,
                                       const QHostAddress &peer,
                                       const SoapReply &reply)
{
    const QString address = addressText(peer);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    auto found = m_failures.find(address);
    if (found != m_failures.end() && found->last.secsTo(now) > failureMemorySeconds)
        found = m_failures.erase(found);
    if (found == m_failures.end() || found->count < failuresBeforeSlowdown) {
        checkCredentials(userName, password, peer, reply);
        return;
    }
    // Slowed down: this address's sign-ins are checked one after another, each later than the
    // one before, however many arrive at once.
    const int steps = found->count - failuresBeforeSlowdown;
    const qint64 delay = qMin<qint64>(1000LL << qMin(steps, 5), 30000);
    const QDateTime slot = qMax(now, found->nextSlot).addMSecs(delay);
    if (now.secsTo(slot) > longestQueueSeconds) {
        m_log(QStringLiteral("Refused a sign-in from %1: too many failed sign-ins").arg(address));
        reply(soapFault(QStringLiteral("Client"),
                        QStringLiteral("Too many failed sign-ins from this address; try again "
                                       "later")),
              true);
        return;
    }
    found->nextSlot = slot;
    QTimer::singleShot(now.msecsTo(slot), this, [=, this] {
        checkCredentials(userName, password, peer, reply);
    });
}

void WebConnectorService::checkCredentials(const QString &userName,
                                           const QString &password,
                                           const QHostAddress &peer,
                                           const SoapReply &reply)
{
    const QString address = addressText(peer);
    const QString ticket = newTicket();
    auto answer = [&reply, &ticket](const QString &status) {
        reply(soapStringArrayResponse(QStringLiteral("authenticate"), {ticket, status}), false);
    };

    const common::Result<bool> valid = m_passwords.verify(userName, password);
    if (!valid) {
        m_log(valid.error());
        reply(soapFault(QStringLiteral("Server"),
                        QStringLiteral("The service cannot check "
                                       "sign-ins now")),
              true);
        return;
    }
    if (!*valid) {
        Failures &failures = m_failures[address];
        ++failures.count;
        failures.last = QDateTime::currentDateTimeUtc();
        m_log(QStringLiteral("Refused the Web Connector user \"%1\" from %2: wrong user name or "
                             "password (%3 lately)")
                  .arg(userName, address)
                  .arg(failures.count));
        answer(QStringLiteral("nvu"));
        return;
    }
    m_failures.remove(address);

    const common::Result<std::optional<QueuedJob>> next = m_queue.takeNext();
    if (!next) {
        m_log(next.error());
        reply(soapFault(QStringLiteral("Server"), QStringLiteral("The job queue cannot be read")),
              true);
        return;
    }
    if (!next->has_value()) {
        m_log(QStringLiteral("%1 signed in from %2: no job waits").arg(userName, address));
        answer(QStringLiteral("none"));
        return;
    }

    auto session = std::make_unique<Session>();
    session->ticket = ticket;
    session->peer = peer;
    session->idle.start();
    session->job = std::move(**next);
    session->closingMessage = QStringLiteral("Corvix: job %1 (%2) was not sent")
                                  .arg(session->job.id)
                                  .arg(session->job.fileName);
    m_log(QStringLiteral("%1 signed in from %2: sending job %3 (%4)")
              .arg(userName, address)
              .arg(session->job.id)
              .arg(session->job.fileName));
    m_sessions.emplace(ticket, std::move(session));
    // An empty company file: the company QuickBooks has open (or the one the Web Connector
    // associated with this service when it was added).
    answer(QString());
}

WebConnectorService::Session *WebConnectorService::session(const QString &ticket,
                                                           const QHostAddress &peer)
{
    const auto found = m_sessions.find(ticket);
    if (ticket.isEmpty() || found == m_sessions.end() || found->second->closed)
        return nullptr;
    // A ticket serves only the address that signed in.
    if (!found->second->peer.isEqual(peer, QHostAddress::TolerantConversion))
        return nullptr;
    return found->second.get();
}

void WebConnectorService::startRun(Session &session, HostAnswer hostAnswer)
{
    session.conversation = std::make_shared<Conversation>(std::move(hostAnswer));
    session.worker = new ImportWorker(session.job, session.conversation);
    // The job's bytes now belong to the run.
    session.job.content.clear();
    const QString ticket = session.ticket;
    connect(
        session.conversation.get(),
        &Conversation::requestReady,
        this,
        [this, ticket] { pump(ticket); },
        Qt::QueuedConnection);
    connect(
        session.worker,
        &QThread::finished,
        this,
        [this, ticket] { runFinished(ticket); },
        Qt::QueuedConnection);
    session.worker->start();
}

void WebConnectorService::pump(const QString &ticket)
{
    const auto found = m_sessions.find(ticket);
    if (found == m_sessions.end())
        return;
    Session &s = *found->second;
    if (s.waiting == Waiting::Nothing)
        return;
    auto respond = [&s](const QByteArray &body) {
        const SoapReply reply = std::move(s.reply);
        s.reply = nullptr;
        s.waiting = Waiting::Nothing;
        reply(body, false);
    };

    if (s.waiting == Waiting::Request) {
        if (s.conversation) {
            if (std::optional<QString> request = s.conversation->takeRequest()) {
                if (!onlyQueries(*request)) {
                    // The job counts as sent before the document leaves: if the service stops
                    // now, the job is never sent again without the user's word.
                    const common::Result<bool> marked = m_queue.markSent(s.job.id);
                    if (!marked || !*marked) {
                        s.lastError = marked ? QStringLiteral("The job was changed while it ran")
                                             : marked.error();
                        m_log(s.lastError);
                        s.conversation->cancel(s.lastError);
                        respond(soapStringResponse(QStringLiteral("sendRequestXML"), QString()));
                        return;
                    }
                    s.sent = true;
                    s.documentOutstanding = true;
                    m_log(QStringLiteral("Job %1: the import document goes to QuickBooks")
                              .arg(s.job.id));
                }
                ++s.exchanges;
                s.requestOutstanding = true;
                respond(soapStringResponse(QStringLiteral("sendRequestXML"), *request));
                return;
            }
        }
        if (s.finished) {
            // Nothing more to send: an empty request makes the Web Connector ask getLastError.
            if (s.lastError.isEmpty())
                s.lastError = QStringLiteral("Corvix has no further request for this session");
            respond(soapStringResponse(QStringLiteral("sendRequestXML"), QString()));
        }
        return;
    }

    // Waiting::Progress: how far the job has got once the run has either asked again or ended.
    if (s.conversation && s.conversation->requestWaiting()) {
        respond(soapIntResponse(QStringLiteral("receiveResponseXML"),
                                s.exchanges * 100 / (s.exchanges + 1)));
    } else if (s.finished) {
        const bool failed = !s.lastError.isEmpty();
        respond(soapIntResponse(QStringLiteral("receiveResponseXML"), failed ? -1 : 100));
    }
}

void WebConnectorService::runFinished(const QString &ticket)
{
    const auto found = m_sessions.find(ticket);
    if (found == m_sessions.end())
        return;
    Session &s = *found->second;
    if (!s.worker || s.finished)
        return;
    s.worker->wait();
    const importing::ImportOutcome outcome = s.worker->outcome();
    const JobReport report = s.worker->report();
    const QString estimateNumber = s.worker->estimateNumber();
    const QString declined = s.worker->declined();
    delete s.worker;
    s.worker = nullptr;
    s.finished = true;

    common::Status recorded = common::success();
    if (s.conversation->cancelled() && !s.documentAnswered) {
        if (s.sent) {
            const QString text
                = QStringLiteral("sent to QuickBooks, but the session ended before its answer "
                                 "arrived: check the company, then 'corvix-cli queue --retry %1 "
                                 "--rerun missing' to send what is missing")
                      .arg(s.job.id);
            recorded = m_queue.finish(s.job.id, JobState::Sent, text, report);
            m_log(QStringLiteral("Job %1: %2").arg(s.job.id).arg(text));
        } else {
            release(s,
                    QStringLiteral("the session ended before the job was sent; it waits for "
                                   "the next one"));
        }
    } else if (outcome == importing::ImportOutcome::Completed && s.documentAnswered) {
        const QString text = summary(report, estimateNumber);
        recorded = m_queue.finish(s.job.id, JobState::Done, text, report);
        s.closingMessage
            = QStringLiteral("Corvix: job %1 (%2) done: %3").arg(s.job.id).arg(s.job.fileName, text);
        m_log(QStringLiteral("Job %1 done: %2").arg(s.job.id).arg(text));
    } else {
        const QString text = declined.isEmpty() ? failureText(report) : declined;
        recorded = m_queue.finish(s.job.id, JobState::Failed, text, report);
        s.lastError = QStringLiteral("Corvix: job %1 (%2) failed: %3")
                          .arg(s.job.id)
                          .arg(s.job.fileName, text);
        s.closingMessage = s.lastError;
        m_log(QStringLiteral("Job %1 failed: %2").arg(s.job.id).arg(text));
    }
    if (!recorded)
        m_log(recorded.error());

    if (s.closed) {
        m_sessions.erase(found);
        return;
    }
    pump(ticket);
}

void WebConnectorService::release(Session &session, const QString &outcome)
{
    const common::Status released = m_queue.release(session.job.id, outcome);
    if (!released)
        m_log(released.error());
    else
        m_log(QStringLiteral("Job %1: %2").arg(session.job.id).arg(outcome));
}

void WebConnectorService::endSession(Session &session, const QString &reason)
{
    session.closed = true;
    if (session.reply) {
        const SoapReply reply = std::move(session.reply);
        session.reply = nullptr;
        session.waiting = Waiting::Nothing;
        reply(soapFault(QStringLiteral("Client"), reason), true);
    }
    if (session.worker) {
        // The run ends when it next waits; runFinished records the job and drops the session.
        session.conversation->cancel(reason);
        return;
    }
    if (!session.finished)
        release(session, reason);
    const QString ticket = session.ticket;
    m_sessions.erase(ticket);
}

void WebConnectorService::expireSessions()
{
    QStringList expired;
    for (const auto &[ticket, session] : m_sessions) {
        if (!session->closed && session->waiting == Waiting::Nothing
            && session->idle.hasExpired(m_sessionLifetime))
            expired.append(ticket);
    }
    for (const QString &ticket : expired) {
        const auto found = m_sessions.find(ticket);
        if (found == m_sessions.end())
            continue;
        m_log(QStringLiteral("The session of job %1 expired").arg(found->second->job.id));
        endSession(*found->second, QStringLiteral("The session expired"));
    }
}

} // namespace service
