// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversation.h"

#include "soapmessage.h"
#include "xmllimits.h"

#include <QAtomicInteger>
#include <QXmlStreamReader>

namespace service {

namespace {

// QuickBooks' answers are read by the import with readers that build what they read; an answer
// with more structure than any real one has is refused before them.
void checkAnswer(const QString &answer)
{
    // The whole answer is fed to the scanner in one call. A false return means one of the
    // qbxmlAnswerLimits was broken, and the scanner's error text, which names the limit, goes into
    // the thrown message.
    XmlLimitScanner limits(qbxmlAnswerLimits);
    if (!limits.feed(answer))
        throw processor::ProcessorError(
            QStringLiteral("QuickBooks' answer was not read: %1.").arg(limits.error()));
}

} // namespace

Conversation::Conversation(HostAnswer hostAnswer)
    : m_host(std::move(hostAnswer))
{}

QString Conversation::exchange(const QString &request)
{
    // The envelope is built and the request classified before the lock is taken, so the service
    // thread never waits on this work. A text that does not read as XML yields no request names,
    // so onlyQueries is false and changesCompany is true.
    OutgoingRequest outgoing{soapStringResponse(QStringLiteral("sendRequestXML"), request),
                             !onlyQueries(request)};
    {
        std::lock_guard lock(m_mutex);
        // Cancelled is never left by any method here, so once cancel has run every later exchange
        // fails at once with the same reason.
        if (m_stage == Stage::Cancelled)
            throw processor::ProcessorError(m_cancelReason);
        m_request = std::move(outgoing);
        // The refusal flag is reset for each exchange, so lastAnswerRefused describes only the
        // answer of the latest request.
        m_answerRefused = false;
        m_stage = Stage::RequestWaiting;
    }
    // The signal is emitted after the stage is RequestWaiting and outside the lock, so a
    // takeRequest prompted by it finds the request ready.
    emit requestReady();

    QString response;
    {
        std::unique_lock lock(m_mutex);
        // The predicate guards against spurious wake-ups. Only deliverResponse, deliverError and
        // cancel move the stage to one of these three.
        m_answered.wait(lock, [this] {
            return m_stage == Stage::Answered || m_stage == Stage::Failed
                || m_stage == Stage::Cancelled;
        });
        // The request text is dropped here in every case, including when it was cancelled before
        // the service took it.
        m_request = {};
        if (m_stage == Stage::Cancelled)
            throw processor::ProcessorError(m_cancelReason);
        if (m_stage == Stage::Failed) {
            // The stage goes back to Idle before throwing, so the run may send its next request
            // after an error reported by the Web Connector.
            m_stage = Stage::Idle;
            throw processor::ProcessorError(m_errorMessage, m_errorCode);
        }
        m_stage = Stage::Idle;
        // The answer is moved out, leaving m_response empty until the next deliverResponse.
        response = std::exchange(m_response, QString());
    }
    // The limit check runs outside the lock, so scanning a large answer does not hold up the
    // service thread's calls such as requestWaiting.
    try {
        checkAnswer(response);
    } catch (const processor::ProcessorError &) {
        std::lock_guard lock(m_mutex);
        // The flag is set under the lock because the service thread reads it. The same exception
        // is then rethrown to the run.
        m_answerRefused = true;
        throw;
    }
    return response;
}

QString Conversation::hostQueryResponse() const
{
    // A host answer that already lists versions is returned whole, after the same limit check as
    // any QuickBooks answer.
    if (m_host.response.contains(QLatin1String("SupportedQBXMLVersion"))) {
        checkAnswer(m_host.response);
        return m_host.response;
    }
    bool majorRead = false;
    bool minorRead = false;
    // Each part is trimmed and read as a decimal number. For example, major " 13 " and minor "x"
    // give "13.0". A major that does not read, or is 0 or negative, gives no version at all.
    const int major = m_host.majorVersion.trimmed().toInt(&majorRead);
    const int minor = m_host.minorVersion.trimmed().toInt(&minorRead);
    // Without any version the import's version negotiation falls back as it does for a
    // QuickBooks that lists none.
    const QString version = majorRead && major > 0
        ? QStringLiteral("%1.%2").arg(major).arg(minorRead ? minor : 0)
        : QString();
    // With no version, HostRet is left empty and no SupportedQBXMLVersion element is written.
    return QStringLiteral("<?xml version=\"1.0\" ?><QBXML><QBXMLMsgsRs><HostQueryRs "
                          "statusCode=\"0\" statusSeverity=\"Info\" statusMessage=\"Status OK\">"
                          "<HostRet>%1</HostRet></HostQueryRs></QBXMLMsgsRs></QBXML>")
        .arg(version.isEmpty()
                 ? QString()
                 : QStringLiteral("<SupportedQBXMLVersion>%1</SupportedQBXMLVersion>").arg(version));
}

std::optional<OutgoingRequest> Conversation::takeRequest()
{
    std::lock_guard lock(m_mutex);
    // A request can be taken only once: the stage then moves to RequestTaken, and a second call
    // returns nullopt.
    if (m_stage != Stage::RequestWaiting)
        return std::nullopt;
    m_stage = Stage::RequestTaken;
    // The request is moved out, so its answer text is held only by the caller from here on.
    return std::exchange(m_request, OutgoingRequest());
}

bool Conversation::requestWaiting() const
{
    std::lock_guard lock(m_mutex);
    return m_stage == Stage::RequestWaiting;
}

void Conversation::deliverResponse(QString response)
{
    {
        std::lock_guard lock(m_mutex);
        // An answer is kept only while a taken request awaits one. An answer that arrives after
        // cancel, after an earlier answer, or before any request was taken is dropped.
        if (m_stage != Stage::RequestTaken)
            return;
        m_response = std::move(response);
        m_stage = Stage::Answered;
    }
    m_answered.notify_all();
}

// The code is parsed and stored under the lock together with the stage, so the woken run sees
// both.
void Conversation::deliverError(const QString &hresult, const QString &message)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stage != Stage::RequestTaken)
            return;
        bool read = false;
        QString code = hresult.trimmed();
        // An optional "0x" prefix is removed and the rest read as hexadecimal. For example, "0x1F"
        // gives 31. Text that does not read gives code 0.
        if (code.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            code = code.mid(2);
        m_errorCode = code.toUInt(&read, 16);
        if (!read)
            m_errorCode = 0;
        // An empty message is replaced by one that quotes the hresult as it was given, untrimmed.
        m_errorMessage = message.isEmpty()
            ? QStringLiteral("QuickBooks reported the error %1").arg(hresult)
            : message;
        m_stage = Stage::Failed;
    }
    m_answered.notify_all();
}

void Conversation::cancel(const QString &reason)
{
    {
        std::lock_guard lock(m_mutex);
        // Cancel works from any stage. It drops a request the service has not yet taken, and the
        // notify wakes a run blocked in exchange.
        m_cancelReason = reason;
        m_request = {};
        m_stage = Stage::Cancelled;
    }
    m_answered.notify_all();
}

bool Conversation::cancelled() const
{
    std::lock_guard lock(m_mutex);
    return m_stage == Stage::Cancelled;
}

bool Conversation::lastAnswerRefused() const
{
    std::lock_guard lock(m_mutex);
    return m_answerRefused;
}

ServiceProcessor::ServiceProcessor(std::shared_ptr<Conversation> conversation)
    : m_conversation(std::move(conversation))
{}

QString ServiceProcessor::processRequest(const QString &ticket, const QString &request)
{
    // An empty ticket is refused even when m_ticket is empty, so calls made after closeConnection
    // or endSession always fail.
    if (!m_connected || ticket.isEmpty() || ticket != m_ticket)
        throw processor::ProcessorError(QStringLiteral("The request has no open session"));
    // The cheap substring test comes first, so most requests skip the XML read. The version query
    // is answered locally only when it is the sole request. Mixed with others, it goes to
    // QuickBooks.
    if (request.contains(QLatin1String("HostQueryRq"))
        && requestNames(request) == QStringList{QStringLiteral("HostQueryRq")})
        return m_conversation->hostQueryResponse();
    return m_conversation->exchange(request);
}

void ServiceProcessor::openConnection(const QString &, const QString &)
{
    // The application id and name are ignored because the Web Connector owns the connection.
    m_connected = true;
}

void ServiceProcessor::closeConnection()
{
    m_connected = false;
    // Clearing the ticket makes later calls with the old ticket fail the session check.
    m_ticket.clear();
}

QString ServiceProcessor::beginSession(const QString &, processor::FileMode)
{
    if (!m_connected)
        throw processor::ProcessorError(QStringLiteral("The connection is not open"));
    // The Web Connector's session holds the company; the run's ticket only pairs the calls.
    static QAtomicInteger<quint64> sessions;
    m_ticket = QStringLiteral("web-connector-session-%1").arg(++sessions);
    return m_ticket;
}

void ServiceProcessor::endSession(const QString &ticket)
{
    // A ticket other than the current one leaves the session open.
    if (ticket == m_ticket)
        m_ticket.clear();
}

QString ServiceProcessor::currentCompanyFileName(const QString &ticket)
{
    if (!m_connected || ticket.isEmpty() || ticket != m_ticket)
        throw processor::ProcessorError(QStringLiteral("The request has no open session"));
    return m_conversation->companyFileName();
}

// Depth 1 is the root element and depth 2 the message set. Its children at depth 3 are the
// requests. For example, QBXML > QBXMLMsgsRq > CustomerQueryRq, InvoiceAddRq gives those two names
// in that order.
QStringList requestNames(const QString &requestText)
{
    QStringList names;
    QXmlStreamReader reader(requestText);
    int depth = 0;
    bool inMessages = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 2 && reader.name() == QLatin1String("QBXMLMsgsRq"))
                inMessages = true;
            else if (depth == 3 && inMessages)
                names.append(reader.name().toString());
        } else if (token == QXmlStreamReader::EndElement) {
            // Any element closing at depth 2 ends the message set, so a later sibling at depth 2
            // contributes no names.
            if (depth == 2)
                inMessages = false;
            --depth;
        }
    }
    // Any XML error, including a truncated text, yields an empty list rather than the names read
    // so far.
    return reader.hasError() ? QStringList() : names;
}

bool onlyQueries(const QString &requestText)
{
    const QStringList names = requestNames(requestText);
    // An empty list counts as changing the company, so a text that does not read, or one with no
    // requests, is never treated as repeatable.
    if (names.isEmpty())
        return false;
    for (const QString &name : names) {
        // The test is on the name suffix alone. For example, ["CustomerQueryRq", "InvoiceAddRq"]
        // gives false.
        if (!name.endsWith(QLatin1String("QueryRq")))
            return false;
    }
    return true;
}

} // namespace service
