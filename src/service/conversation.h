// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "processor/requestprocessor.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace service {

// What the Web Connector said about QuickBooks on its first sendRequestXML: the answer of
// QuickBooks to its host, company and preferences queries, the highest qbXML version QuickBooks
// reports, and the path of the company file QuickBooks has open (strCompanyFileName), which
// stays the same for the whole session.
struct HostAnswer
{
    QString response;
    QString majorVersion;
    QString minorVersion;
    QString companyFile;
};

// A request of the run on its way to the Web Connector, made ready on the run's thread: the whole
// sendRequestXML answer, and whether the request changes the company (anything but queries).
struct OutgoingRequest
{
    QByteArray answer;
    bool changesCompany = true;
};

// The meeting point of an import run on its worker thread and the Web Connector's calls on the
// service's thread. The run hands each request text over and waits; the service hands it to the
// Web Connector in sendRequestXML and brings QuickBooks' answer back from receiveResponseXML.
// The version query is answered from the host answer without a round trip. Texts are let go as
// soon as they have been handed on, and everything that takes time with a text (the answer's
// envelope, telling queries from changes, checking QuickBooks' answer) is done on the run's
// thread.
class Conversation : public QObject
{
    Q_OBJECT

public:
    explicit Conversation(HostAnswer hostAnswer);

    // The run's side (worker thread). Blocks until the answer comes; throws ProcessorError with
    // QuickBooks' message when the Web Connector reports an error, when the session ended, and
    // when the answer has more structure than a qbXML answer may have (qbxmlAnswerLimits).
    QString exchange(const QString &request);
    // The answer to the version query: the host answer when it lists qbXML versions, otherwise an
    // answer listing the version the Web Connector reported. Throws ProcessorError when the host
    // answer breaks the limits of a qbXML answer.
    QString hostQueryResponse() const;
    // The company file the Web Connector's session has open, as it named it.
    const QString &companyFileName() const { return m_host.companyFile; }

    // The service's side. The request waiting to go out, taken (once).
    std::optional<OutgoingRequest> takeRequest();
    // Whether a request waits to be taken.
    bool requestWaiting() const;
    void deliverResponse(QString response);
    void deliverError(const QString &hresult, const QString &message);
    // Ends the conversation: a waiting run fails with the reason.
    void cancel(const QString &reason);
    bool cancelled() const;
    // Whether the last answer delivered was refused unread (its structure broke the limits).
    bool lastAnswerRefused() const;

signals:
    // A request is waiting (emitted on the worker thread; connect with a queued connection).
    void requestReady();

private:
    enum class Stage { Idle, RequestWaiting, RequestTaken, Answered, Failed, Cancelled };

    const HostAnswer m_host;
    mutable std::mutex m_mutex;
    std::condition_variable m_answered;
    Stage m_stage = Stage::Idle;
    OutgoingRequest m_request;
    QString m_response;
    QString m_errorMessage;
    quint32 m_errorCode = 0;
    QString m_cancelReason;
    bool m_answerRefused = false;
};

// The request processor of a job run by the service: the import's calls as the direct import
// makes them, carried over the Web Connector. Connection and session are the Web Connector's, so
// opening and ending them is bookkeeping; each request goes through the conversation.
class ServiceProcessor : public processor::RequestProcessor
{
public:
    explicit ServiceProcessor(std::shared_ptr<Conversation> conversation);

    QString processRequest(const QString &ticket, const QString &request) override;
    void openConnection(const QString &applicationId, const QString &applicationName) override;
    void closeConnection() override;
    QString beginSession(const QString &companyFile, processor::FileMode mode) override;
    void endSession(const QString &ticket) override;
    // The company file the Web Connector named: the run is started only once the first
    // sendRequestXML has brought it, so it is known before the run's first session begins.
    QString currentCompanyFileName(const QString &ticket) override;

private:
    std::shared_ptr<Conversation> m_conversation;
    bool m_connected = false;
    QString m_ticket;
};

// The request elements of a qbXML request text, in order (empty when the text does not read).
QStringList requestNames(const QString &requestText);
// Whether every request of the text only reads (a query): such a text may be sent again without
// changing the company.
bool onlyQueries(const QString &requestText);

} // namespace service
