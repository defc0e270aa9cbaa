// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/result.h"
#include "conversation.h"
#include "jobqueue.h"
#include "passwordstore.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

namespace service {

class ImportWorker;

// Hands a SOAP answer (or fault) back to the caller's HTTP connection; called exactly once, maybe
// later than the call that received it.
using SoapReply = std::function<void(const QByteArray &body, bool fault)>;

// The Web Connector's side of Corvix: the eight methods of its SOAP interface. authenticate checks
// the user and takes the next waiting job; the first sendRequestXML brings QuickBooks' host answer
// and starts the job's import on a worker thread; from then on each request the import makes goes
// out in sendRequestXML and its answer comes back in receiveResponseXML, which answers how far the
// job has got (100 when it is over, negative on an error, which getLastError then explains).
//
// Tickets are 256 random bits, bound to the address that signed in, and expire after a while
// without calls. Wrong user names or passwords are answered "nvu" and logged; after a few from one
// address, that address's further sign-ins are answered one at a time, each later than the last.
class WebConnectorService : public QObject
{
    Q_OBJECT

public:
    using Log = std::function<void(const QString &line)>;

    WebConnectorService(const QString &databasePath, Log log, QObject *parent = nullptr);
    // Ends every session; a run still working is stopped and waited for.
    ~WebConnectorService() override;

    // Opens the queue and puts jobs a stopped service left Running back to Waiting.
    common::Status start();

    // Handles one SOAP request body from the peer.
    void handle(const QByteArray &body, const QHostAddress &peer, SoapReply reply);

    // A session without calls for this long ends (default 30 minutes).
    void setSessionLifetime(qint64 milliseconds) { m_sessionLifetime = milliseconds; }

private:
    struct Session;
    enum class Waiting { Nothing, Request, Progress };

    void authenticate(const QString &userName,
                      const QString &password,
                      const QHostAddress &peer,
                      const SoapReply &reply);
    void checkCredentials(const QString &userName,
                          const QString &password,
                          const QHostAddress &peer,
                          const SoapReply &reply);
    Session *session(const QString &ticket, const QHostAddress &peer);
    void startRun(Session &session, HostAnswer hostAnswer);
    void pump(const QString &ticket);
    void runFinished(const QString &ticket);
    void endSession(Session &session, const QString &reason);
    void expireSessions();
    void release(Session &session, const QString &outcome);

    Log m_log;
    JobQueue m_queue;
    PasswordStore m_passwords;
    std::map<QString, std::unique_ptr<Session>> m_sessions;
    qint64 m_sessionLifetime = 30 * 60 * 1000;
    QTimer m_expiry;

    // Failed sign-ins per address: how many lately, and when the next attempt may be checked.
    struct Failures
    {
        int count = 0;
        QDateTime last;
        QDateTime nextSlot;
    };
    QHash<QString, Failures> m_failures;
};

} // namespace service
