// SPDX-License-Identifier: GPL-3.0-or-later
#include "standinprocessor.h"

#include "qbxmlanswer.h"

#include <atomic>
#include <cwctype>
#include <iterator>
#include <string_view>

namespace standin {

namespace {

// StandInProcessor objects constructed and not yet destroyed, across all threads; read by
// liveObjects.
std::atomic<LONG> liveObjectCount{0};
// Final Releases made on a thread where COM was not initialised; read by lateReleases.
std::atomic<LONG> lateReleaseCount{0};

// Request-processor HRESULTs are written as the unsigned hexadecimal numbers they are documented as.
constexpr HRESULT code(unsigned long value)
{
    // The cast turns the unsigned value into the signed HRESULT, so codes with the top bit set, as
    // all used here, become negative and FAILED treats them as failures.
    return static_cast<HRESULT>(value);
}

// The request processor's texts for the failures the stand-in raises, as QuickBooks words them.
const wchar_t *errorText(HRESULT failure)
{
    // The switch is on the unsigned value so the cases use the same hexadecimal numbers that
    // code() takes.
    switch (static_cast<unsigned long>(failure)) {
    case 0x80040400:
        return L"QuickBooks found an error when parsing the provided XML text stream.";
    case 0x80040406:
        return L"Could not determine the version of the QuickBooks company data file, or the data "
               L"file has been modified and requires a newer version of QuickBooks.";
    case 0x8004040C:
        return L"The \"BeginSession\" method has not been called or it did not succeed.";
    case 0x8004040D:
        return L"The ticket parameter is invalid.";
    case 0x8004040F:
        return L"The \"OpenConnection\" method has not been called.";
    case 0x80040411:
        return L"Before calling the \"BeginSession\" method, you must call the \"EndSession\" "
               L"method to terminate the current session.";
    case 0x80040412:
        return L"You cannot make multiple successive calls to the \"OpenConnection\" method. Call "
               L"\"CloseConnection\" before calling \"OpenConnection\" again.";
    case 0x80040415:
        return L"A call to the \"OpenConnection\" method must include the name of your "
               L"application.";
    case 0x80040416:
        return L"If QuickBooks is not running, a call to the \"BeginSession\" method must include "
               L"the name of the QuickBooks company data file.";
    case 0x8004041D:
        return L"This application is not allowed to log into this QuickBooks company data file "
               L"automatically. The QuickBooks administrator can grant permission for an "
               L"automatic login through the Integrated Application preferences.";
    }
    // Any code without an entry gets this generic text.
    return L"Unexpected error.";
}

// Fails the current call: leaves the description for GetErrorInfo and returns the code.
HRESULT fail(HRESULT failure)
{
    // If CreateErrorInfo or the QueryInterface fails, no error object is set but the code is still
    // returned, so the caller loses only the description.
    ICreateErrorInfo *created = nullptr;
    if (SUCCEEDED(CreateErrorInfo(&created))) {
        created->SetGUID(processorInterfaceId);
        created->SetSource(const_cast<LPOLESTR>(L"Corvix.StandInRequestProcessor"));
        created->SetDescription(const_cast<LPOLESTR>(errorText(failure)));
        IErrorInfo *errorInfo = nullptr;
        if (SUCCEEDED(
                created->QueryInterface(IID_IErrorInfo, reinterpret_cast<void **>(&errorInfo)))) {
            // SetErrorInfo replaces the thread's current error object; the client reads it with
            // GetErrorInfo after checking InterfaceSupportsErrorInfo.
            SetErrorInfo(0, errorInfo);
            errorInfo->Release();
        }
        created->Release();
    }
    return failure;
}

std::wstring text(BSTR value)
{
    // The copy uses SysStringLen, so embedded nulls survive; a null BSTR, which COM treats as an
    // empty string, gives an empty string.
    return value ? std::wstring(value, SysStringLen(value)) : std::wstring();
}

// A new BSTR for an [out] argument; E_OUTOFMEMORY when it cannot be had.
HRESULT give(const std::wstring &value, BSTR *out)
{
    if (!out)
        return E_POINTER;
    *out = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
    // On success the caller owns the new BSTR and frees it with SysFreeString.
    return *out ? S_OK : E_OUTOFMEMORY;
}

// The last part of a path, in lower case.
std::wstring fileName(const std::wstring &path)
{
    // Both backslash and slash separate parts; for C:\Data/Books.QBW the name is books.qbw, and a
    // path with neither is taken whole.
    const std::size_t slash = path.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    for (wchar_t &character : name)
        character = static_cast<wchar_t>(std::towlower(character));
    return name;
}

} // namespace

StandInProcessor::StandInProcessor()
{
    ++liveObjectCount;
}

StandInProcessor::~StandInProcessor()
{
    --liveObjectCount;
}

HRESULT StandInProcessor::QueryInterface(REFIID interfaceId, void **object)
{
    if (!object)
        return E_POINTER;
    // IUnknown, IDispatch and the processor interface all return the RequestProcessorSlots base,
    // so they share one pointer and one IUnknown identity; ISupportErrorInfo returns the other
    // base.
    if (IsEqualIID(interfaceId, IID_IUnknown) || IsEqualIID(interfaceId, IID_IDispatch)
        || IsEqualIID(interfaceId, processorInterfaceId)) {
        *object = static_cast<RequestProcessorSlots *>(this);
    } else if (IsEqualIID(interfaceId, IID_ISupportErrorInfo)) {
        *object = static_cast<ISupportErrorInfo *>(this);
    } else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // A reference is added only on success, as QueryInterface's contract requires.
    AddRef();
    return S_OK;
}

ULONG StandInProcessor::AddRef()
{
    // m_references starts at 1, so the creator holds the first reference without calling AddRef.
    return static_cast<ULONG>(InterlockedIncrement(&m_references));
}

ULONG StandInProcessor::Release()
{
    // The decremented count is kept in a local because the members cannot be read after delete
    // this.
    const LONG references = InterlockedDecrement(&m_references);
    if (references == 0) {
        // A client that uninitialises COM before releasing its last reference releases into a
        // server that COM may already have unloaded; count it so the test can tell.
        APTTYPE type;
        APTTYPEQUALIFIER qualifier;
        if (CoGetApartmentType(&type, &qualifier) == CO_E_NOTINITIALIZED)
            ++lateReleaseCount;
        // The private destructor run here lowers liveObjectCount.
        delete this;
    }
    return static_cast<ULONG>(references);
}

HRESULT StandInProcessor::GetTypeInfoCount(UINT *count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT StandInProcessor::GetTypeInfo(UINT, LCID, ITypeInfo **typeInfo)
{
    if (typeInfo)
        *typeInfo = nullptr;
    return DISP_E_BADINDEX;
}

HRESULT StandInProcessor::GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *)
{
    return E_NOTIMPL;
}

HRESULT StandInProcessor::Invoke(
    DISPID, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *, EXCEPINFO *, UINT *)
{
    return E_NOTIMPL;
}

HRESULT StandInProcessor::checkSession(BSTR ticket) const
{
    // The checks run in this order, so a call without a connection reports that even when the
    // ticket is wrong as well.
    if (!m_connected)
        return fail(code(0x8004040F));
    if (m_ticket.empty())
        return fail(code(0x8004040C));
    // The ticket must match exactly, letter case included.
    if (text(ticket) != m_ticket)
        return fail(code(0x8004040D));
    return S_OK;
}

HRESULT StandInProcessor::ProcessRequest(BSTR ticket, BSTR inputRequest, BSTR *outputResponse)
{
    // The output is cleared first so that every failing call leaves it null.
    if (outputResponse)
        *outputResponse = nullptr;
    if (const HRESULT result = checkSession(ticket); FAILED(result))
        return result;
    const std::optional<std::wstring> response = answerRequest(text(inputRequest));
    // Any text that answerRequest cannot answer fails as a parse error, and no partial response is
    // returned.
    if (!response)
        return fail(code(0x80040400));
    return give(*response, outputResponse);
}

HRESULT StandInProcessor::OpenConnection(BSTR, BSTR appName)
{
    if (m_connected)
        return fail(code(0x80040412));
    // appID is ignored; only appName must be non-empty, and a null BSTR counts as empty.
    if (text(appName).empty())
        return fail(code(0x80040415));
    m_connected = true;
    return S_OK;
}

HRESULT StandInProcessor::CloseConnection()
{
    if (!m_connected)
        return fail(code(0x8004040F));
    // Closing the connection ends a session still open on it.
    m_connected = false;
    m_ticket.clear();
    m_companyFile.clear();
    return S_OK;
}

HRESULT StandInProcessor::BeginSession(BSTR qbFileName, int reqFileMode, BSTR *ticket)
{
    if (ticket)
        *ticket = nullptr;
    // The mode is checked before the connection, so an out-of-range mode returns E_INVALIDARG,
    // without error information, even when no connection is open.
    if (reqFileMode < 0 || reqFileMode > lastFileMode)
        return E_INVALIDARG;
    if (!m_connected)
        return fail(code(0x8004040F));
    if (!m_ticket.empty())
        return fail(code(0x80040411));

    // The path is kept as given for GetCurrentCompanyFileName; only its lower-cased last part
    // selects a failure.
    const std::wstring companyFile = text(qbFileName);
    const std::wstring name = fileName(companyFile);
    if (name == L"not-running.qbw")
        return fail(code(0x80040416));
    if (name == L"missing.qbw")
        return fail(code(0x80040406));
    if (name == L"refused.qbw")
        return fail(code(0x8004041D));
    if (name == L"no-error-info.qbw")
        return code(0x80040408); // "Could not start QuickBooks.", left without a description
    // Returned without fail(), so no error object is set for this call.
    if (name == L"unknown-failure.qbw")
        return E_FAIL;

    GUID session;
    // Forty characters hold the 38-character braced GUID text and its null; StringFromGUID2
    // returns 0 when the buffer is too small.
    wchar_t sessionText[40] = {};
    if (FAILED(CoCreateGuid(&session))
        || StringFromGUID2(session, sessionText, static_cast<int>(std::size(sessionText))) == 0)
        return E_UNEXPECTED;
    if (const HRESULT result = give(sessionText, ticket); FAILED(result))
        return result;
    // The session is recorded only after the ticket BSTR was handed out, so an allocation failure
    // leaves no session open.
    m_ticket = sessionText;
    m_companyFile = companyFile;
    return S_OK;
}

HRESULT StandInProcessor::EndSession(BSTR ticket)
{
    if (const HRESULT result = checkSession(ticket); FAILED(result))
        return result;
    // The connection stays open, so BeginSession may be called again.
    m_ticket.clear();
    m_companyFile.clear();
    return S_OK;
}

HRESULT StandInProcessor::GetCurrentCompanyFileName(BSTR ticket, BSTR *fileName)
{
    if (fileName)
        *fileName = nullptr;
    if (const HRESULT result = checkSession(ticket); FAILED(result))
        return result;
    // Gives back the path exactly as passed to BeginSession, which may be empty.
    return give(m_companyFile, fileName);
}

// The remaining members are there to fill the interface's slots; the layer does not call them.

HRESULT StandInProcessor::MajorVersion(short *)
{
    return E_NOTIMPL;
}

HRESULT StandInProcessor::MinorVersion(short *)
{
    return E_NOTIMPL;
}

HRESULT StandInProcessor::ReleaseLevel(int *)
{
    return E_NOTIMPL;
}

HRESULT StandInProcessor::ReleaseNumber(short *)
{
    return E_NOTIMPL;
}

HRESULT StandInProcessor::QBXMLVersionsForSession(BSTR, SAFEARRAY **)
{
    return E_NOTIMPL;
}

HRESULT StandInProcessor::ConnectionType(int *)
{
    return E_NOTIMPL;
}

HRESULT StandInProcessor::ProcessSubscription(BSTR, BSTR *)
{
    return E_NOTIMPL;
}

HRESULT StandInProcessor::QBXMLVersionsForSubscription(SAFEARRAY **)
{
    return E_NOTIMPL;
}

HRESULT StandInProcessor::InterfaceSupportsErrorInfo(REFIID interfaceId)
{
    // Only the processor interface reports error-information support; IUnknown, IDispatch and any
    // other id get S_FALSE.
    return IsEqualIID(interfaceId, processorInterfaceId) ? S_OK : S_FALSE;
}

LONG liveObjects()
{
    // The count can change as soon as it is read if other threads create or release objects.
    return liveObjectCount;
}

LONG lateReleases()
{
    return lateReleaseCount;
}

} // namespace standin
