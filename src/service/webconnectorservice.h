// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/result.h"
#include "conversation.h"
#include "jobqueue.h"
#include "passwordstore.h"
#include "servicestore.h"
#include "signinthrottle.h"
#include "soapmessage.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

namespace service {

class ImportWorker;

// Hands a SOAP answer (or fault) back to the caller's HTTP connection; called exactly once, maybe
// later than the call that received it, always on the service's thread.
using SoapReply = std::function<void(const QByteArray &body, bool fault)>;

// The Web Connector's side of Corvix: the eight methods of its SOAP interface. authenticate checks
// the user and takes the next waiting job; the first sendRequestXML brings QuickBooks' host answer
// and starts the job's import on a worker thread; from then on each request the import makes goes
// out in sendRequestXML and its answer comes back in receiveResponseXML, which answers how far the
// job has got (100 when it is over, negative on an error, which getLastError then explains).
//
// Nothing slow runs on the service's thread: the database's work runs on a thread of its own
// (ServiceStore), password checks on another, and the import's texts are made ready on the run's
// thread. Tickets are 256 random bits, name the user who signed in and expire after a while
// without calls; closeConnection answers every ticket the service handed out. Failed sign-ins
// slow further sign-ins of their address and their user name down (SignInThrottle). Faults tell
// the caller what went wrong with its call; what went wrong inside the service goes to the log.
class WebConnectorService : public QObject
{
    Q_OBJECT

public:
    using Log = std::function<void(const QString &line)>;

    WebConnectorService(const QString &databasePath, Log log, QObject *parent = nullptr);
    // Ends every session as closeConnection would; a run still working is stopped and waited
    // for (its temporary copy of the job goes with it), and every job's state is recorded.
    ~WebConnectorService() override;

    // Opens the queue and puts jobs a stopped service left Running back to Waiting.
    common::Status start();

    // Handles one SOAP call from the peer.
    void handle(SoapCall call, const QHostAddress &peer, SoapReply reply);

    // Whether a receiveResponseXML with this ticket may carry a large answer: its session has a
    // request out with QuickBooks. The HTTP side asks before it reads more than a small body.
    bool acceptsLargeAnswer(const QString &ticket) const;

    // A session without calls for this long ends (default 30 minutes).
    void setSessionLifetime(qint64 milliseconds) { m_sessionLifetime = milliseconds; }

private:
    struct Session;
    struct PendingSignIn;
    enum class Waiting { Nothing, Request, Progress };

    void authenticate(const QString &userName,
                      const QString &password,
                      const QHostAddress &peer,
                      const SoapReply &reply);
    void checkCredentials(quint64 signIn, const QString &userName, const QString &password);
    void signInChecked(quint64 signIn, SignInVerdict verdict, const QString &storeError);
    void signedIn(quint64 signIn, const common::Result<std::optional<QueuedJob>> &next);
    void startRun(Session &session, HostAnswer hostAnswer);
    void pump(const QString &ticket);
    void requestMarked(const QString &ticket, const common::Result<bool> &marked);
    void handOver(Session &session, QByteArray answer);
    void runFinished(const QString &ticket, bool waitForStore = false);
    // Ends the session; recorded is called once its job's state is recorded (at once when a run
    // still works: the run records it when it stops).
    void endSession(Session &session,
                    const QString &reason,
                    const QString &closingMessage,
                    std::function<void()> recorded = {});
    void expireSessions();
    void release(const QueuedJob &job, const QString &outcome, std::function<void()> recorded);
    void rememberClosed(const QString &ticket, const QString &closingMessage);
    // Runs database work on the store's thread and hands its result back here.
    template<typename Value>
    void onStore(std::function<Value(JobQueue &, PasswordStore &)> work,
                 std::function<void(const Value &)> done);

    Log m_log;
    ServiceStore m_store;
    QThreadPool m_passwordChecks;
    std::map<QString, std::unique_ptr<Session>> m_sessions;
    qint64 m_sessionLifetime = 30 * 60 * 1000;
    QTimer m_expiry;
    QElapsedTimer m_clock;
    SignInThrottle m_throttle;
    std::map<quint64, PendingSignIn> m_signIns;
    quint64 m_nextSignIn = 0;

    // Tickets of sign-ins without a session (no job, wrong password) and of sessions that ended,
    // with the text closeConnection answers for each; forgotten after a while.
    struct ClosedTicket
    {
        QString closingMessage;
        qint64 closedAt = 0;
    };
    QHash<QString, ClosedTicket> m_closedTickets;
};

} // namespace service
