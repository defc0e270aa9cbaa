// SPDX-License-Identifier: GPL-3.0-or-later
#include "requestprocessorclient.h"

#include "bstr.h"
#include "comerror.h"

namespace processor::com {

RequestProcessorClient::Apartment::Apartment()
{
    const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // S_FALSE: COM was already initialised on this thread; the call still counts and is balanced
    // by CoUninitialize. RPC_E_CHANGED_MODE: the thread is in the multithreaded apartment, which
    // is left as it is; COM then runs the apartment-threaded object on a thread of its own and
    // marshals the calls through the proxy of the type library that QuickBooks registers.
    if (result == RPC_E_CHANGED_MODE)
        return;
    if (FAILED(result))
        throw ComError(failureDescription(result), result);
    m_initialised = true;
}

RequestProcessorClient::Apartment::~Apartment()
{
    if (m_initialised)
        CoUninitialize();
}

RequestProcessorClient::RequestProcessorClient(const CLSID &classId)
{
    void *object = nullptr;
    // In-process, as QuickBooks registers its request processor; a local server is accepted too,
    // for a processor made available to programs of the other bitness through a surrogate.
    const HRESULT result = CoCreateInstance(classId,
                                            nullptr,
                                            CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                            requestProcessorInterfaceId,
                                            &object);
    if (result == REGDB_E_CLASSNOTREG)
        throw ComError(notInstalledDescription(classId), result);
    if (FAILED(result))
        throw ComError(failureDescription(result), result);
    m_processor.reset(static_cast<IRequestProcessor3 *>(object));
}

RequestProcessorClient::~RequestProcessorClient() = default;

void RequestProcessorClient::check(HRESULT result)
{
    if (FAILED(result))
        throw ComError(failureDescription(result), result);
}

// Each call first clears the thread's error object, so that a description found after a failure
// is the one this call left and not a stale one from an earlier call.

std::wstring RequestProcessorClient::processRequest(const std::wstring &ticket,
                                                    const std::wstring &request)
{
    const Bstr ticketText(ticket);
    const Bstr requestText(request);
    Bstr response;
    SetErrorInfo(0, nullptr);
    check(m_processor->ProcessRequest(ticketText.get(), requestText.get(), response.out()));
    return response.toWString();
}

void RequestProcessorClient::openConnection(const std::wstring &applicationId,
                                            const std::wstring &applicationName)
{
    const Bstr id(applicationId);
    const Bstr name(applicationName);
    SetErrorInfo(0, nullptr);
    check(m_processor->OpenConnection(id.get(), name.get()));
}

void RequestProcessorClient::closeConnection()
{
    SetErrorInfo(0, nullptr);
    check(m_processor->CloseConnection());
}

std::wstring RequestProcessorClient::beginSession(const std::wstring &companyFile, QBFileMode mode)
{
    const Bstr fileName(companyFile);
    Bstr ticket;
    SetErrorInfo(0, nullptr);
    check(m_processor->BeginSession(fileName.get(), mode, ticket.out()));
    return ticket.toWString();
}

void RequestProcessorClient::endSession(const std::wstring &ticket)
{
    const Bstr ticketText(ticket);
    SetErrorInfo(0, nullptr);
    check(m_processor->EndSession(ticketText.get()));
}

std::wstring RequestProcessorClient::currentCompanyFileName(const std::wstring &ticket)
{
    const Bstr ticketText(ticket);
    Bstr fileName;
    SetErrorInfo(0, nullptr);
    check(m_processor->GetCurrentCompanyFileName(ticketText.get(), fileName.out()));
    return fileName.toWString();
}

} // namespace processor::com
