// SPDX-License-Identifier: GPL-3.0-or-later
#include "comrequestprocessor.h"

#include "comerror.h"
#include "requestprocessorclient.h"

namespace processor::com {

// The interface's file modes are passed on as they are.
static_assert(static_cast<int>(FileMode::SingleUser) == qbFileOpenSingleUser
              && static_cast<int>(FileMode::MultiUser) == qbFileOpenMultiUser
              && static_cast<int>(FileMode::DoNotCare) == qbFileOpenDoNotCare);

namespace {

// Runs a call of the client and rethrows its failure as the processor error the import run
// handles.
template<typename Call>
auto translated(Call &&call)
{
    // The call's own return type passes through, so the one wrapper serves calls that return a
    // string and calls that return nothing, since returning a void expression is allowed. Only
    // ComError is translated; any other exception leaves unchanged.
    try {
        return call();
    } catch (const ComError &error) {
        // The HRESULT keeps its bit pattern in the unsigned code: a failure such as 0x80040408
        // stays 0x80040408 rather than becoming a negative number.
        throw ProcessorError(QString::fromStdWString(error.description()),
                             static_cast<quint32>(error.code()));
    }
}

} // namespace

// The client is made in the member initialiser, so a failure to join COM or to create the object
// leaves the constructor as ProcessorError and no adapter without a client exists.
ComRequestProcessor::ComRequestProcessor()
    : m_client(translated([] { return std::make_unique<RequestProcessorClient>(); }))
{}

// Defined here, where RequestProcessorClient is a complete type, because the unique_ptr's deleter
// needs it.
ComRequestProcessor::~ComRequestProcessor() = default;

QString ComRequestProcessor::processRequest(const QString &ticket, const QString &request)
{
    return translated([&] {
        return QString::fromStdWString(
            m_client->processRequest(ticket.toStdWString(), request.toStdWString()));
    });
}

void ComRequestProcessor::openConnection(const QString &applicationId,
                                         const QString &applicationName)
{
    translated([&] {
        m_client->openConnection(applicationId.toStdWString(), applicationName.toStdWString());
    });
}

void ComRequestProcessor::closeConnection()
{
    translated([&] { m_client->closeConnection(); });
}

QString ComRequestProcessor::beginSession(const QString &companyFile, FileMode mode)
{
    // The cast hands the mode's integer over unchanged, which the static_assert above holds equal
    // to the interface's own values.
    return translated([&] {
        return QString::fromStdWString(
            m_client->beginSession(companyFile.toStdWString(), static_cast<QBFileMode>(mode)));
    });
}

void ComRequestProcessor::endSession(const QString &ticket)
{
    translated([&] { m_client->endSession(ticket.toStdWString()); });
}

QString ComRequestProcessor::currentCompanyFileName(const QString &ticket)
{
    return translated([&] {
        return QString::fromStdWString(m_client->currentCompanyFileName(ticket.toStdWString()));
    });
}

RequestProcessorFactory comRequestProcessorFactory()
{
    // Nothing is created here: each call of the returned function creates a new COM object, so a
    // missing installation first shows at the first exchange.
    return [] {
        return std::make_unique<ComRequestProcessor>();
    };
}

} // namespace processor::com
