// SPDX-License-Identifier: GPL-3.0-or-later
#include "webconnectorservice.h"

#include "conversation.h"
#include "importworker.h"
#include "logtext.h"
#include "soapmessage.h"

#include <QPointer>
#include <QRandomGenerator>

namespace service {

namespace {

// How long closeConnection still answers a ticket whose session ended, and how many such tickets
// are kept at most.
constexpr qint64 closedTicketMemoryMilliseconds = 60 * 60 * 1000;
// When this many are kept, rememberClosed drops the one closed longest ago before adding another.
constexpr qsizetype mostClosedTickets = 4096;

// The longest text of a job the queue keeps in its list and hands to the Web Connector.
constexpr qsizetype longestOutcome = 400;
// The longest estimate number a summary shows (QuickBooks' are at most 11 characters).
constexpr qsizetype longestEstimateNumber = 20;

// Eight random 32-bit words from the system generator make 32 bytes. Hex-encoded they give the
// 64-character ticket that SoapCallHead allows for.
QString newTicket()
{
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex());
}

// An IPv4 address that reaches the socket in IPv6-mapped form is written in its IPv4 form. That
// way the throttle and the log treat it as one address, however it arrived.
QString addressText(const QHostAddress &address)
{
    bool mapped = false;
    const quint32 ipv4 = address.toIPv4Address(&mapped);
    return mapped ? QHostAddress(ipv4).toString() : address.toString();
}

QString capped(const QString &text, qsizetype maximum)
{
    // The result never exceeds maximum characters. With maximum 20, a 25-character text becomes
    // its first 17 characters plus "...".
    return text.size() <= maximum ? text : text.left(maximum - 3) + QStringLiteral("...");
}

// One line for the job list: how the run ended.
QString summary(const JobReport &report, const QString &estimateNumber)
{
    // Each error and each warning record is counted once; the other kinds count only towards the
    // record total.
    int errors = 0;
    int warnings = 0;
    for (const qbxml::ResultRecord &record : report.results) {
        errors += record.kind == qbxml::ResultKind::Error ? 1 : 0;
        warnings += record.kind == qbxml::ResultKind::Warning ? 1 : 0;
    }
    // For estimate "1042" with 5 records, 1 of them a warning, this gives "Estimate #1042; 5
    // records, 0 errors, 1 warnings".
    QString text = estimateNumber.isEmpty()
        ? QStringLiteral("no estimate number")
        : QStringLiteral("Estimate #%1").arg(capped(estimateNumber, longestEstimateNumber));
    text += QStringLiteral("; %1 records, %2 errors, %3 warnings")
                .arg(report.results.size())
                .arg(errors)
                .arg(warnings);
    return text;
}

// The first error of the report, or its first message: why a run failed.
QString failureText(const JobReport &report)
{
    // The first Error record wins, even when messages exist.
    for (const qbxml::ResultRecord &record : report.results) {
        if (record.kind == qbxml::ResultKind::Error)
            return capped(record.message, longestOutcome);
    }
    // With neither an error record nor a message, the run is taken to have ended before sending.
    return report.messages.isEmpty() ? QStringLiteral("The import ended before it was sent")
                                     : capped(report.messages.first().text, longestOutcome);
}

// Faults for the caller's mistakes, such as an unknown method or ticket.
QByteArray clientFault(const QString &message)
{
    return soapFault(QStringLiteral("Client"), message);
}

} // namespace

// One signed-in Web Connector session and its job's run. It lives in m_sessions under its ticket
// until the run's end is recorded.
struct WebConnectorService::Session
{
    QString ticket;
    QString userName;
    QHostAddress peer;
    // Restarted on every call with this ticket; expireSessions ends the session once it passes
    // m_sessionLifetime.
    QElapsedTimer idle;
    // Its content is cleared when the run starts, so after that only its id and name are used.
    QueuedJob job;
    std::shared_ptr<Conversation> conversation;
    // Owned by the session and deleted in runFinished, which also reads its results.
    ImportWorker *worker = nullptr;
    // Set once runFinished has taken the worker's results; no run starts again.
    bool finished = false;

    // The held answer for the call in waiting; pump, handOver, requestMarked and endSession each
    // clear it before calling it.
    SoapReply reply;
    Waiting waiting = Waiting::Nothing;
    // The number of requests handed to the Web Connector; pump derives the progress percentage
    // from it.
    int exchanges = 0;
    // A request was handed over and no receiveResponseXML has come for it yet.
    bool requestOutstanding = false;
    bool documentOutstanding = false; // the import document is with QuickBooks
    bool marking = false;             // the job is being marked sent before its document goes
    bool recording = false;           // the run's end is being recorded; its answer waits
    QByteArray markedRequest;         // the document's answer, waiting for that
    // The job was marked sent and its import document handed over.
    bool sent = false;
    bool documentAnswered = false; // QuickBooks' answer to it came
    bool documentFailed = false;   // the Web Connector reported QuickBooks' error for it
    // The session has ended but stays in m_sessions until its run is recorded.
    bool closed = false;
    QString lastError;
    QString closingMessage;
};

// A sign-in whose ticket was made on arrival. Its reply waits through the throttle delay, the
// password check and the job lookup.
struct WebConnectorService::PendingSignIn
{
    QString ticket;
    QString userName;
    QHostAddress peer;
    SoapReply reply;
};

// Every line logged goes through oneLogLine before it reaches the caller's log.
WebConnectorService::WebConnectorService(const QString &databasePath, Log log, QObject *parent)
    : QObject(parent)
    , m_log([log = std::move(log)](const QString &line) { log(oneLogLine(line)); })
    , m_store(databasePath)
{
    // A password check takes a core for a third of a second: one at a time leaves the other
    // cores to the imports and the connections.
    m_passwordChecks.setMaxThreadCount(1);
    // A steady millisecond clock for the throttle and the closed tickets' ages.
    m_clock.start();
    // Checks for idle sessions and old closed tickets every 30 s; it starts only after start()
    // succeeds.
    m_expiry.setInterval(30 * 1000);
    connect(&m_expiry, &QTimer::timeout, this, &WebConnectorService::expireSessions);
}

WebConnectorService::~WebConnectorService()
{
    m_expiry.stop();
    // Sign-ins still being checked get no session.
    for (auto &[id, signIn] : m_signIns)
        signIn.reply(soapFault(QStringLiteral("Server"), QStringLiteral("The service stopped")),
                     true);
    m_signIns.clear();

    // The tickets are collected first, because runFinished erases sessions, which would break the
    // loop over m_sessions.
    QStringList tickets;
    for (const auto &[ticket, session] : m_sessions) {
        tickets.append(ticket);
        if (session->marking) {
            // Marked sent on the store's thread, but its document never left.
            const qint64 id = session->job.id;
            // Waited for, so the mark is gone before the job's end is recorded below.
            m_store.runAndWait([id](JobQueue &queue, PasswordStore &) { queue.unmarkSent(id); });
            session->marking = false;
        }
        if (session->conversation)
            session->conversation->cancel(QStringLiteral("The Corvix service stopped"));
    }
    // A run stopped here records its end as any other that lost its session; a session without a
    // run gives its job back.
    for (const QString &ticket : std::as_const(tickets)) {
        const auto found = m_sessions.find(ticket);
        if (found == m_sessions.end())
            continue;
        Session &s = *found->second;
        // With closed set and waitForStore true, runFinished records the end synchronously and
        // erases the session.
        if (s.worker) {
            s.closed = true;
            runFinished(ticket, true);
        } else if (!s.finished) {
            const QueuedJob job = s.job;
            m_store.runAndWait([job](JobQueue &queue, PasswordStore &) {
                queue.release(job.id,
                              QStringLiteral("the service stopped before the job was "
                                             "sent; it waits for the next session"));
            });
            m_log(QStringLiteral("Job %1: the service stopped before it was sent; it waits for "
                                 "the next session")
                      .arg(job.id));
        }
    }
    m_sessions.clear();
    // Work still posted runs first; the results it hands back are dropped with this object.
    m_store.stop();
    // Waits for password checks still running in the pool.
    m_passwordChecks.waitForDone();
}

// Runs work on the store's thread, then queues done with its result back to this object's thread.
// The result is moved into the queued call, and done receives it by const reference.
template<typename Value>
void WebConnectorService::onStore(std::function<Value(JobQueue &, PasswordStore &)> work,
                                  std::function<void(const Value &)> done)
{
    m_store.post([this, work = std::move(work), done = std::move(done)](JobQueue &queue,
                                                                        PasswordStore &passwords) {
        Value value = work(queue, passwords);
        QMetaObject::invokeMethod(
            this, [done, value = std::move(value)] { done(value); }, Qt::QueuedConnection);
    });
}

// Blocks until the database is open and interrupted jobs are recovered. Recovery runs only if
// opening succeeded.
common::Status WebConnectorService::start()
{
    common::Status opened = common::success();
    common::Result<int> recovered = 0;
    // Capturing the locals by reference is sound because runAndWait returns only when the work has
    // run.
    m_store.runAndWait([&opened, &recovered](JobQueue &queue, PasswordStore &) {
        opened = queue.open();
        if (opened)
            recovered = queue.recoverInterrupted();
    });
    if (!opened)
        return opened;
    if (!recovered)
        return common::Failure{recovered.error()};
    if (*recovered > 0)
        m_log(QStringLiteral("%1 job(s) taken by a service that stopped before sending them wait "
                             "again")
                  .arg(*recovered));
    // Expiry starts only once the queue is open.
    m_expiry.start();
    return common::success();
}

// True only for a live session that has a handed-over request awaiting its answer and holds no
// call. Only such a session may send a large receiveResponseXML.
bool WebConnectorService::acceptsLargeAnswer(const QString &ticket) const
{
    const auto found = m_sessions.find(ticket);
    if (ticket.isEmpty() || found == m_sessions.end())
        return false;
    const Session &s = *found->second;
    return !s.closed && s.requestOutstanding && s.waiting == Waiting::Nothing;
}

void WebConnectorService::handle(SoapCall call, const QHostAddress &peer, SoapReply reply)
{
    const QString method = call.method;
    // Captures the reply and method by reference, so it is only usable within this call.
    auto answer = [&reply, &method](const QString &text) {
        reply(soapStringResponse(method, text), false);
    };

    // These three methods need no ticket.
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
        // The unknown name is capped at 100 characters in the fault.
        reply(clientFault(QStringLiteral("Unknown method %1").arg(capped(method, 100))), true);
        return;
    }
    const QString ticket = call.parameter(QStringLiteral("ticket"));
    const auto found = m_sessions.find(ticket);
    // An empty or unknown ticket, or a session already closed but still being recorded, are
    // treated alike.
    if (ticket.isEmpty() || found == m_sessions.end() || found->second->closed) {
        // A ticket handed out for a sign-in without a session, or whose session ended: the Web
        // Connector still closes it.
        const auto closed = m_closedTickets.constFind(ticket);
        // Closed tickets answer closeConnection and getLastError with the message that was stored
        // for them. Refused sign-ins, sign-ins with no job and ended sessions are all kept there.
        if (!ticket.isEmpty() && closed != m_closedTickets.cend()) {
            if (method == QLatin1String("closeConnection"))
                answer(closed->closingMessage);
            else if (method == QLatin1String("getLastError"))
                answer(closed->closingMessage);
            else if (method == QLatin1String("connectionError"))
                answer(QStringLiteral("done"));
            else
                reply(clientFault(QStringLiteral("The session has ended")), true);
            return;
        }
        reply(clientFault(QStringLiteral("Unknown or expired ticket")), true);
        return;
    }
    Session &s = *found->second;
    // Restarted even for calls that are refused below.
    s.idle.restart();
    // A call from a different address is only logged; it is still served.
    if (!peer.isEqual(s.peer, QHostAddress::TolerantConversion))
        m_log(QStringLiteral("The session of job %1 (user \"%2\") is called from %3, having "
                             "signed in from %4")
                  .arg(s.job.id)
                  .arg(s.userName, addressText(peer), addressText(s.peer)));
    // A session answers one call at a time; a second call while one is held is refused.
    if (s.waiting != Waiting::Nothing) {
        reply(clientFault(QStringLiteral("The session is still answering an earlier call")), true);
        return;
    }

    if (method == QLatin1String("sendRequestXML")) {
        if (s.requestOutstanding) {
            reply(clientFault(QStringLiteral("The last request has not been answered")), true);
            return;
        }
        // The first sendRequestXML starts the run. The host's answer is taken out of the
        // parameters. Once a worker exists or the run has finished, no new run starts.
        if (!s.worker && !s.finished)
            startRun(s,
                     HostAnswer{call.parameters.take(QStringLiteral("strHCPResponse")),
                                call.parameter(QStringLiteral("qbXMLMajorVers")),
                                call.parameter(QStringLiteral("qbXMLMinorVers")),
                                call.parameter(QStringLiteral("strCompanyFileName"))});
        // Held; pump answers now, or later when the conversation signals requestReady.
        s.reply = reply;
        s.waiting = Waiting::Request;
        pump(s.ticket);
        return;
    }
    if (method == QLatin1String("receiveResponseXML")) {
        if (!s.requestOutstanding) {
            reply(clientFault(QStringLiteral("No request is waiting for an answer")), true);
            return;
        }
        // Cleared before delivery, so the next sendRequestXML is allowed.
        s.requestOutstanding = false;
        // A non-empty hresult means the Web Connector reports QuickBooks' error instead of a
        // response.
        const QString hresult = call.parameter(QStringLiteral("hresult")).trimmed();
        if (!hresult.isEmpty()) {
            const QString message = call.parameter(QStringLiteral("message"));
            m_log(QStringLiteral("QuickBooks reported an error for job %1: %2 %3")
                      .arg(s.job.id)
                      .arg(loggedValue(hresult, 20), loggedValue(message, 300)));
            // When the answer is to the import document, documentFailed or documentAnswered later
            // decides how runFinished records the job.
            if (s.documentOutstanding)
                s.documentFailed = true;
            s.conversation->deliverError(capped(hresult, 20), capped(message, 2000));
        } else {
            if (s.documentOutstanding)
                s.documentAnswered = true;
            s.conversation->deliverResponse(call.parameters.take(QStringLiteral("response")));
        }
        s.documentOutstanding = false;
        // Progress is answered by pump once the run asks for more or ends.
        s.reply = reply;
        s.waiting = Waiting::Progress;
        pump(s.ticket);
        return;
    }
    if (method == QLatin1String("connectionError")) {
        const QString message = call.parameter(QStringLiteral("message"));
        m_log(QStringLiteral("The Web Connector could not reach QuickBooks for job %1: %2 %3")
                  .arg(s.job.id)
                  .arg(loggedValue(call.parameter(QStringLiteral("hresult")), 20),
                       loggedValue(message, 300)));
        // Kept for getLastError, capped to longestOutcome.
        s.lastError = capped(message, longestOutcome);
        const QString closing = QStringLiteral("Corvix: QuickBooks could not be reached; job %1 "
                                               "(%2) waits for the next session")
                                    .arg(s.job.id)
                                    .arg(s.job.fileName);
        // No other company file to try.
        endSession(s,
                   QStringLiteral("QuickBooks could not be reached (%1); the job waits for the "
                                  "next session")
                       .arg(capped(message, longestOutcome)),
                   closing,
                   [reply] {
                       reply(soapStringResponse(QStringLiteral("connectionError"),
                                                QStringLiteral("done")),
                             false);
                   });
        return;
    }
    if (method == QLatin1String("getLastError")) {
        answer(s.lastError);
        return;
    }
    // closeConnection
    const QString closing = s.closingMessage.isEmpty() ? QStringLiteral("Corvix: the session ended")
                                                       : s.closingMessage;
    // endSession calls this once the job's release is recorded, or at once when nothing needs
    // recording.
    endSession(s, QStringLiteral("The Web Connector closed the session"), closing, [reply, closing] {
        reply(soapStringResponse(QStringLiteral("closeConnection"), closing), false);
    });
}

void WebConnectorService::authenticate(const QString &userName,
                                       const QString &password,
                                       const QHostAddress &peer,
                                       const SoapReply &reply)
{
    // Ids count up from 1. The ticket is made now, so even a refused sign-in has one for
    // closeConnection.
    const quint64 id = ++m_nextSignIn;
    m_signIns.emplace(id, PendingSignIn{newTicket(), userName, peer, reply});
    // The delay comes from failures before this attempt; a refusal only counts later, in
    // signInChecked.
    const qint64 delay
        = m_throttle.delayMilliseconds(addressText(peer), userName, m_clock.elapsed());
    if (delay == 0) {
        checkCredentials(id, userName, password);
        return;
    }
    // Slowed down: checked once the wait is over, whatever else arrives meanwhile.
    QTimer::singleShot(delay, this, [this, id, userName, password] {
        checkCredentials(id, userName, password);
    });
}

void WebConnectorService::checkCredentials(quint64 signIn,
                                           const QString &userName,
                                           const QString &password)
{
    // A sign-in answered by the destructor is gone, so nothing is checked.
    if (!m_signIns.count(signIn))
        return;
    // The stored hash is read on the store's thread, the password checked on a thread of its own,
    // and the verdict handed back here.
    QThreadPool *checks = &m_passwordChecks;
    m_store.post([this, checks, signIn, userName, password](JobQueue &, PasswordStore &passwords) {
        // A store error comes back as UnknownUser with its text. signInChecked handles a non-empty
        // error first, so that verdict is not used.
        const common::Result<std::optional<PasswordHash>> stored = passwords.storedHash(userName);
        if (!stored) {
            QMetaObject::invokeMethod(
                this,
                [this, signIn, error = stored.error()] {
                    signInChecked(signIn, SignInVerdict::UnknownUser, error);
                },
                Qt::QueuedConnection);
            return;
        }
        // The expensive check runs in the one-thread pool, away from the store's thread, so other
        // store work is not held up.
        checks->start([this, signIn, password, hash = *stored] {
            const SignInVerdict verdict = checkPassword(password, hash);
            QMetaObject::invokeMethod(
                this,
                [this, signIn, verdict] { signInChecked(signIn, verdict, QString()); },
                Qt::QueuedConnection);
        });
    });
}

void WebConnectorService::signInChecked(quint64 signIn,
                                        SignInVerdict verdict,
                                        const QString &storeError)
{
    const auto found = m_signIns.find(signIn);
    if (found == m_signIns.end())
        return;
    // The throttle and the log use the same address form as authenticate did.
    const QString address = addressText(found->second.peer);
    if (!storeError.isEmpty()) {
        const SoapReply reply = found->second.reply;
        m_signIns.erase(found);
        m_log(storeError);
        reply(soapFault(QStringLiteral("Server"),
                        QStringLiteral("The service cannot check sign-ins now; its log says why")),
              true);
        return;
    }
    // The pending sign-in is taken out before anything else, so no later step finds it.
    if (verdict != SignInVerdict::Accepted) {
        const PendingSignIn pending = std::move(found->second);
        m_signIns.erase(found);
        // These counts include this failure. A third failure from one address gives ofAddress 3,
        // and the delay below becomes 1 s.
        const SignInThrottle::Failures failures
            = m_throttle.failed(address, pending.userName, m_clock.elapsed());
        // A name that is no user's may be a password typed into the wrong field: it is not
        // written down.
        const QString who = verdict == SignInVerdict::UnknownUser
            ? QStringLiteral("an unknown user name")
            : QStringLiteral("the user \"%1\"").arg(loggedValue(pending.userName));
        QString line = QStringLiteral("Refused a sign-in from %1 as %2: wrong user name or "
                                      "password (%3 failed from this address, %4 for this user "
                                      "name lately)")
                           .arg(address, who)
                           .arg(failures.ofAddress)
                           .arg(failures.ofUserName);
        // Computed after the failure is counted, so the log tells the wait that the next attempt
        // gets.
        const qint64 delay
            = m_throttle.delayMilliseconds(address, pending.userName, m_clock.elapsed());
        if (delay > 0)
            line += QStringLiteral("; their next sign-ins wait %1 s before they are checked")
                        .arg(delay / 1000);
        m_log(line);
        // The refused ticket is remembered, so the Web Connector's closeConnection gets this
        // message.
        rememberClosed(pending.ticket,
                       QStringLiteral("Corvix: the user name or password was not accepted"));
        pending.reply(soapStringArrayResponse(QStringLiteral("authenticate"),
                                              {pending.ticket, QStringLiteral("nvu")}),
                      false);
        return;
    }
    // A success clears the address's failures before a job is taken.
    m_throttle.succeeded(address);
    onStore<common::Result<std::optional<QueuedJob>>>(
        [](JobQueue &queue, PasswordStore &) { return queue.takeNext(); },
        [this, signIn](const common::Result<std::optional<QueuedJob>> &next) {
            signedIn(signIn, next);
        });
}

void WebConnectorService::signedIn(quint64 signIn,
                                   const common::Result<std::optional<QueuedJob>> &next)
{
    const auto found = m_signIns.find(signIn);
    // The pending sign-in was answered by the destructor; the job taken stays taken.
    if (found == m_signIns.end()) {
        // The service is stopping; a job taken now waits again at the next start.
        return;
    }
    const PendingSignIn pending = std::move(found->second);
    m_signIns.erase(found);
    const QString address = addressText(pending.peer);
    auto answer = [&pending](const QString &status) {
        pending.reply(soapStringArrayResponse(QStringLiteral("authenticate"),
                                              {pending.ticket, status}),
                      false);
    };
    // A failed queue read is logged and the caller gets a Server fault.
    if (!next) {
        m_log(next.error());
        pending.reply(soapFault(QStringLiteral("Server"),
                                QStringLiteral("The job queue cannot be read now; the service's "
                                               "log says why")),
                      true);
        return;
    }
    // With no job, no session is made; the ticket is only remembered as closed.
    if (!next->has_value()) {
        m_log(QStringLiteral("\"%1\" signed in from %2: no job waits")
                  .arg(loggedValue(pending.userName), address));
        rememberClosed(pending.ticket, QStringLiteral("Corvix: no job waits"));
        answer(QStringLiteral("none"));
        return;
    }

    auto session = std::make_unique<Session>();
    session->ticket = pending.ticket;
    session->userName = pending.userName;
    session->peer = pending.peer;
    session->idle.start();
    session->job = std::move(**next);
    // Stands until runFinished stores the run's outcome.
    session->closingMessage = QStringLiteral("Corvix: job %1 (%2) was not sent")
                                  .arg(session->job.id)
                                  .arg(session->job.fileName);
    m_log(QStringLiteral("\"%1\" signed in from %2: sending job %3 (%4)")
              .arg(loggedValue(pending.userName), address)
              .arg(session->job.id)
              .arg(loggedValue(session->job.fileName)));
    m_sessions.emplace(pending.ticket, std::move(session));
    // An empty company file: the company QuickBooks has open (or the one the Web Connector
    // associated with this service when it was added).
    answer(QString());
}

void WebConnectorService::startRun(Session &session, HostAnswer hostAnswer)
{
    // The conversation is shared by the service and the worker's thread.
    session.conversation = std::make_shared<Conversation>(std::move(hostAnswer));
    session.worker = new ImportWorker(session.job, session.conversation);
    // The job's bytes now belong to the run.
    session.job.content.clear();
    const QString ticket = session.ticket;
    // Both connections are queued and look the session up by ticket, so a signal that arrives
    // after the session is erased does nothing.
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
    // Nothing happens when no call is held, or while a mark or the run's record is on the store's
    // thread. requestMarked and the record's callback call pump again.
    if (s.waiting == Waiting::Nothing || s.marking || s.recording)
        return;
    // The reply is moved out and the session freed before it is called.
    auto respond = [&s](const QByteArray &body) {
        const SoapReply reply = std::move(s.reply);
        s.reply = nullptr;
        s.waiting = Waiting::Nothing;
        reply(body, false);
    };

    if (s.waiting == Waiting::Request) {
        if (s.conversation) {
            if (std::optional<OutgoingRequest> request = s.conversation->takeRequest()) {
                // Requests that change nothing go out at once, without marking the job.
                if (!request->changesCompany) {
                    handOver(s, std::move(request->answer));
                    return;
                }
                // The job counts as sent before the document leaves: if the service stops now,
                // the job is never sent again without the user's word.
                s.marking = true;
                s.markedRequest = std::move(request->answer);
                const qint64 id = s.job.id;
                onStore<common::Result<bool>>([id](JobQueue &queue,
                                                   PasswordStore &) { return queue.markSent(id); },
                                              [this, ticket](const common::Result<bool> &marked) {
                                                  requestMarked(ticket, marked);
                                              });
                return;
            }
        }
        // If no request is ready and the run is still going, the call stays held until
        // requestReady.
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
        // A finished run answers 100, or -1 when it left an error for getLastError.
        const bool failed = !s.lastError.isEmpty();
        respond(soapIntResponse(QStringLiteral("receiveResponseXML"), failed ? -1 : 100));
    }
}

// Finishes the mark that pump started for a request that changes the company.
void WebConnectorService::requestMarked(const QString &ticket, const common::Result<bool> &marked)
{
    const auto found = m_sessions.find(ticket);
    if (found == m_sessions.end())
        return;
    Session &s = *found->second;
    // runFinished already cleared the mark and posted its undoing.
    if (!s.marking)
        return; // taken back when the run stopped
    s.marking = false;
    QByteArray answer = std::exchange(s.markedRequest, QByteArray());
    if (s.closed) {
        // The session ended while the job was marked: its document never left. The run, told
        // to stop, records the job once the mark is taken back.
        const qint64 id = s.job.id;
        // The mark is undone only if it was actually made.
        if (marked && *marked)
            m_store.post([id](JobQueue &queue, PasswordStore &) { queue.unmarkSent(id); });
        return;
    }
    // A Result of false is logged as a change to the job while it ran; a failed Result logs its
    // own error.
    if (!marked || !*marked) {
        m_log(marked ? QStringLiteral("Job %1 was changed in the queue while it ran; it was not "
                                      "sent")
                           .arg(s.job.id)
                     : marked.error());
        s.lastError = QStringLiteral("Corvix: job %1 could not be recorded as sent, so it was not "
                                     "sent; the service's log says why")
                          .arg(s.job.id);
        // Cancelling ends the run. The empty request makes the Web Connector ask getLastError,
        // which returns lastError.
        s.conversation->cancel(s.lastError);
        const SoapReply reply = std::move(s.reply);
        s.reply = nullptr;
        s.waiting = Waiting::Nothing;
        reply(soapStringResponse(QStringLiteral("sendRequestXML"), QString()), false);
        return;
    }
    s.sent = true;
    s.documentOutstanding = true;
    m_log(QStringLiteral("Job %1: the import document goes to QuickBooks").arg(s.job.id));
    handOver(s, std::move(answer));
}

// Counts the exchange, marks the request outstanding and answers the held sendRequestXML with the
// request.
void WebConnectorService::handOver(Session &session, QByteArray answer)
{
    ++session.exchanges;
    session.requestOutstanding = true;
    const SoapReply reply = std::move(session.reply);
    session.reply = nullptr;
    session.waiting = Waiting::Nothing;
    reply(answer, false);
}

void WebConnectorService::runFinished(const QString &ticket, bool waitForStore)
{
    const auto found = m_sessions.find(ticket);
    if (found == m_sessions.end())
        return;
    Session &s = *found->second;
    // A second call for the same run, or one for a session without a run, does nothing.
    if (!s.worker || s.finished)
        return;
    // Waits for the thread to be done before its results are read; on the destructor's path the
    // run may still be ending.
    s.worker->wait();
    const importing::ImportOutcome outcome = s.worker->outcome();
    const JobReport report = s.worker->report();
    const QString estimateNumber = s.worker->estimateNumber();
    const QString declined = s.worker->declined();
    delete s.worker;
    s.worker = nullptr;
    s.finished = true;
    const qint64 id = s.job.id;
    if (s.marking) {
        // Being marked sent when the run stopped: the mark is taken back before the job is
        // recorded (the store does its work in order), and the mark's result is not waited for.
        s.marking = false;
        s.markedRequest.clear();
        m_store.post([id](JobQueue &queue, PasswordStore &) { queue.unmarkSent(id); });
    }

    // An answer to the import document that was refused unread says nothing of what QuickBooks
    // did with it, no more than an answer that never came.
    const bool answerUnread = s.documentAnswered && s.conversation->lastAnswerRefused();
    const bool documentAnswered = s.documentAnswered && !answerUnread;
    std::function<common::Status(JobQueue &)> record;
    // The job is recorded as Sent when it left and its answer is missing or unread. It is released
    // when cancelled before sending, Done when completed and answered, and Failed otherwise.
    if (s.sent && ((!s.documentAnswered && !s.documentFailed) || answerUnread)) {
        const QString text
            = QStringLiteral("sent to QuickBooks, but its answer %1: check the company, then "
                             "'corvix-cli queue --retry %2 --rerun missing' to send what is "
                             "missing")
                  .arg(answerUnread ? QStringLiteral("could not be read")
                                    : QStringLiteral("did not arrive"))
                  .arg(id);
        record = [id, text, report](JobQueue &queue) {
            return queue.finish(id, JobState::Sent, text, report);
        };
        if (answerUnread)
            s.lastError = QStringLiteral("Corvix: job %1 (%2): %3")
                              .arg(id)
                              .arg(s.job.fileName, failureText(report));
        s.closingMessage
            = QStringLiteral("Corvix: job %1 (%2) was %3").arg(id).arg(s.job.fileName, text);
        m_log(QStringLiteral("Job %1: %2").arg(id).arg(text));
    } else if (s.conversation->cancelled() && !s.sent) {
        const QString text = QStringLiteral("the session ended before the job was sent; it "
                                            "waits for the next one");
        record = [id, text](JobQueue &queue) {
            return queue.release(id, text);
        };
        m_log(QStringLiteral("Job %1: %2").arg(id).arg(text));
    } else if (outcome == importing::ImportOutcome::Completed && documentAnswered) {
        const QString text = summary(report, estimateNumber);
        record = [id, text, report](JobQueue &queue) {
            return queue.finish(id, JobState::Done, text, report);
        };
        s.closingMessage
            = QStringLiteral("Corvix: job %1 (%2) done: %3").arg(id).arg(s.job.fileName, text);
        m_log(QStringLiteral("Job %1 done: %2").arg(id).arg(text));
    } else {
        // A decline from the run explains a failure before the report's own errors do.
        const QString text = declined.isEmpty() ? failureText(report) : declined;
        record = [id, text, report](JobQueue &queue) {
            return queue.finish(id, JobState::Failed, text, report);
        };
        s.lastError
            = QStringLiteral("Corvix: job %1 (%2) failed: %3").arg(id).arg(s.job.fileName, text);
        s.closingMessage = s.lastError;
        m_log(QStringLiteral("Job %1 failed: %2").arg(id).arg(text));
    }

    // The destructor's path records synchronously, and erases the closed session at once.
    if (waitForStore) {
        common::Status recorded = common::success();
        m_store.runAndWait(
            [&recorded, &record](JobQueue &queue, PasswordStore &) { recorded = record(queue); });
        if (!recorded)
            m_log(recorded.error());
        if (s.closed) {
            rememberClosed(ticket, s.closingMessage);
            m_sessions.erase(found);
        }
        return;
    }
    // The call waiting for the run's end is answered once the end is on record.
    s.recording = true;
    onStore<common::Status>([record](JobQueue &queue, PasswordStore &) { return record(queue); },
                            [this, ticket](const common::Status &recorded) {
                                if (!recorded)
                                    m_log(recorded.error());
                                const auto session = m_sessions.find(ticket);
                                if (session == m_sessions.end())
                                    return;
                                session->second->recording = false;
                                // A session closed during recording is dropped now that its end is
                                // recorded.
                                if (session->second->closed) {
                                    rememberClosed(ticket, session->second->closingMessage);
                                    m_sessions.erase(session);
                                    return;
                                }
                                pump(ticket);
                            });
}

// Returns the job to the queue on the store's thread, logs the result, then calls recorded back on
// this thread, whether or not the release succeeded.
void WebConnectorService::release(const QueuedJob &job,
                                  const QString &outcome,
                                  std::function<void()> recorded)
{
    const qint64 id = job.id;
    onStore<common::Status>([id, outcome](JobQueue &queue,
                                          PasswordStore &) { return queue.release(id, outcome); },
                            [this, id, outcome, recorded](const common::Status &released) {
                                if (!released)
                                    m_log(released.error());
                                else
                                    m_log(QStringLiteral("Job %1: %2").arg(id).arg(outcome));
                                if (recorded)
                                    recorded();
                            });
}

void WebConnectorService::endSession(Session &session,
                                     const QString &reason,
                                     const QString &closingMessage,
                                     std::function<void()> recorded)
{
    session.closed = true;
    session.closingMessage = closingMessage;
    // A held call is answered with a fault giving the reason.
    if (session.reply) {
        const SoapReply reply = std::move(session.reply);
        session.reply = nullptr;
        session.waiting = Waiting::Nothing;
        reply(clientFault(reason), true);
    }
    if (session.worker || session.recording) {
        // The run ends when it next waits; runFinished records the job and drops the session.
        if (session.worker)
            session.conversation->cancel(reason);
        if (recorded)
            recorded();
        return;
    }
    // A session whose run never started gives its job back; a finished run is already recorded.
    if (!session.finished)
        release(session.job, reason, std::move(recorded));
    else if (recorded)
        recorded();
    const QString ticket = session.ticket;
    rememberClosed(ticket, closingMessage);
    // Erasing destroys the session, so session must not be used after this.
    m_sessions.erase(ticket);
}

void WebConnectorService::expireSessions()
{
    QStringList expired;
    for (const auto &[ticket, session] : m_sessions) {
        // Closed sessions and sessions holding a call are never expired.
        if (!session->closed && session->waiting == Waiting::Nothing
            && session->idle.hasExpired(m_sessionLifetime))
            expired.append(ticket);
    }
    // A second loop, because endSession erases from m_sessions.
    for (const QString &ticket : expired) {
        const auto found = m_sessions.find(ticket);
        if (found == m_sessions.end())
            continue;
        m_log(QStringLiteral("The session of job %1 expired").arg(found->second->job.id));
        endSession(*found->second,
                   QStringLiteral("The session expired"),
                   QStringLiteral("Corvix: the session expired"));
    }
    const qint64 now = m_clock.elapsed();
    for (auto closed = m_closedTickets.begin(); closed != m_closedTickets.end();) {
        if (now - closed->closedAt > closedTicketMemoryMilliseconds)
            closed = m_closedTickets.erase(closed);
        else
            ++closed;
    }
}

void WebConnectorService::rememberClosed(const QString &ticket, const QString &closingMessage)
{
    // The full table is scanned to find the oldest entry, so dropping one costs a pass over all of
    // them.
    if (m_closedTickets.size() >= mostClosedTickets) {
        // The oldest goes.
        auto oldest = m_closedTickets.begin();
        for (auto entry = m_closedTickets.begin(); entry != m_closedTickets.end(); ++entry) {
            if (entry->closedAt < oldest->closedAt)
                oldest = entry;
        }
        m_closedTickets.erase(oldest);
    }
    // insert replaces any earlier entry for the ticket, so the latest closing message and time are
    // the ones kept.
    m_closedTickets.insert(ticket, {closingMessage, m_clock.elapsed()});
}

} // namespace service
