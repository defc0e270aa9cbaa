// SPDX-License-Identifier: GPL-3.0-or-later
#include "sandboxprocessor.h"

#include "companyfile.h"
#include "requesthandlers.h"
#include "sandboxerrors.h"
#include "sandboxhost.h"

#include <QUuid>

namespace processor::sandbox {

namespace {

// QuickBooks sends the user to its own log for an unexpected error; the sandbox keeps no such
// log, so its failure names the cause (a locked or damaged company file, a program folder that
// cannot be written) after QuickBooks' text.
template<typename Call>
auto withDetail(const QString &detail, Call call)
{
    // The detail is a reference, so text the call writes into it before failing is seen here when
    // the error is caught.
    try {
        return call();
    } catch (const ProcessorError &error) {
        if (error.code() != UnexpectedError || detail.isEmpty())
            throw;
        // Only UnexpectedError with a detail is rewritten, for example "Unexpected error. Check
        // ... information. (Sandbox company: Cannot read "x": ...)"; every other error is rethrown
        // unchanged.
        throw ProcessorError(error.description() + QStringLiteral(" (Sandbox company: ") + detail
                                 + QLatin1Char(')'),
                             error.code());
    }
}

} // namespace

SandboxProcessor::SandboxProcessor() = default;

SandboxProcessor::~SandboxProcessor() = default;

// The calls must come in order: openConnection, then beginSession, then processRequest or
// endSession, then closeConnection.
void SandboxProcessor::openConnection(const QString &applicationId, const QString &applicationName)
{
    Q_UNUSED(applicationId); // QuickBooks identifies applications by name in its preferences
    // A second open fails with ConnectionAlreadyOpen before the name is checked, even when the
    // name is empty.
    if (m_connected)
        fail(ConnectionAlreadyOpen);
    if (applicationName.isEmpty())
        fail(NoApplicationName);
    m_connected = true;
    m_applicationName = applicationName;
}

void SandboxProcessor::closeConnection()
{
    if (!m_connected)
        fail(NoConnection);
    // Closing the connection ends a session still open on it.
    m_company.reset();
    m_ticket.clear();
    m_connected = false;
}

QString SandboxProcessor::beginSession(const QString &companyFile, FileMode mode)
{
    // Any detail beginSessionOn records is added to its UnexpectedError.
    return withDetail(m_detail, [&] { return beginSessionOn(companyFile, mode); });
}

QString SandboxProcessor::beginSessionOn(const QString &companyFile, FileMode mode)
{
    Q_UNUSED(mode); // the sandbox shares a company between any number of sessions
    // Clearing first keeps the cause of an earlier failure off this call's error.
    m_detail.clear();
    if (!m_connected)
        fail(NoConnection);
    if (m_company)
        fail(SessionAlreadyBegun);

    QString path = companyFile;
    // An empty file name means the recorded open company; a record that cannot be read gives
    // UnexpectedError with the read error as detail, and an empty record gives NoCompanyFileName.
    if (path.isEmpty()) {
        const common::Result<QString> open = openCompany();
        if (!open) {
            m_detail = open.error();
            fail(UnexpectedError);
        }
        path = open.value();
        if (path.isEmpty())
            fail(NoCompanyFileName);
    }
    std::unique_ptr<CompanyFile> company = CompanyFile::open(path);
    // A file that CompanyFile::open cannot return as a company is reported as a version problem.
    if (!company)
        fail(CompanyFileVersion);
    try {
        if (company->isApplicationRefused(m_applicationName))
            fail(ApplicationRefused);
    } catch (const CompanyFileError &error) {
        // A company file error met while checking permission becomes UnexpectedError, with the
        // error's own text as detail.
        m_detail = QString::fromUtf8(error.what());
        fail(UnexpectedError);
    }
    // The company and ticket are kept only after every check passes, so a failed begin leaves no
    // session open.
    m_company = std::move(company);
    // Each session gets a new UUID, so a ticket from an earlier session fails with BadTicket once
    // a new one has begun.
    m_ticket = QUuid::createUuid().toString(QUuid::WithBraces);
    return m_ticket;
}

// The checks run in order: no connection, then no session, then a wrong ticket, so a closed
// connection is reported before a bad ticket.
void SandboxProcessor::checkSession(const QString &ticket) const
{
    if (!m_connected)
        fail(NoConnection);
    if (!m_company)
        fail(NoSession);
    if (ticket != m_ticket)
        fail(BadTicket);
}

void SandboxProcessor::endSession(const QString &ticket)
{
    checkSession(ticket);
    // Ending the session leaves the connection open for another beginSession.
    m_company.reset();
    m_ticket.clear();
}

QString SandboxProcessor::processRequest(const QString &ticket, const QString &request)
{
    // Session-check failures happen outside withDetail and so carry no detail; only failures while
    // processing get the detail added.
    m_detail.clear();
    checkSession(ticket);
    return withDetail(m_detail,
                      [&] { return processDocument(*m_company, request, &m_detail, m_progress); });
}

void SandboxProcessor::processRequestInPieces(const QString &ticket,
                                              const QString &request,
                                              ResponseReceiver &receiver)
{
    m_detail.clear();
    checkSession(ticket);
    withDetail(m_detail,
               [&] { processDocument(*m_company, request, receiver, &m_detail, m_progress); });
}

void SandboxProcessor::processLatin1RequestInPieces(const QString &ticket,
                                                    const QByteArray &latin1Request,
                                                    ResponseReceiver &receiver)
{
    m_detail.clear();
    checkSession(ticket);
    // The RequestText views the caller's byte array without copying it; the array outlives the
    // whole processDocument call.
    const RequestText request{QLatin1StringView(latin1Request)};
    withDetail(m_detail,
               [&] { processDocument(*m_company, request, receiver, &m_detail, m_progress); });
}

QString SandboxProcessor::currentCompanyFile() const
{
    // Empty while no session is open.
    return m_company ? m_company->path() : QString();
}

// Each call of the factory makes a fresh processor with its own connection, session and ticket.
RequestProcessorFactory sandboxProcessorFactory()
{
    return [] {
        return std::make_unique<SandboxProcessor>();
    };
}

} // namespace processor::sandbox
