// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "standininterface.h"

#include <string>

namespace standin {

// A request processor for the COM layer's tests: it answers IRequestProcessor3 through its vtable
// the way QuickBooks' request processor does, without QuickBooks.
//
// - Call order is checked as QuickBooks checks it, failing with its HRESULTs and texts (no
//   connection, a second connection, no application name, no session, a second session, a wrong
//   ticket).
// - BeginSession succeeds for any company file, an empty name included, except for these file
//   names (the last part of the path, any letter case), which pick a failure:
//     not-running.qbw      0x80040416 "If QuickBooks is not running, ..."
//     missing.qbw          0x80040406 "Could not determine the version of the ... company data
//     file..." refused.qbw          0x8004041D "This application is not allowed to log into ...
//     automatically..." no-error-info.qbw    0x80040408 with no IErrorInfo, so the caller falls
//     back on the code unknown-failure.qbw  E_FAIL with no IErrorInfo
// - ProcessRequest answers each request element of the QBXMLMsgsRq element in turn: HostQueryRq
//   with a HostRet that lists SupportedQBXMLVersion 1.0 to 16.0, any other XxxRq with
//   <XxxRs requestID="n" statusCode="0" statusSeverity="Info" statusMessage="Status OK"/>, the
//   requestID copied as it stands. A text without a QBXMLMsgsRq element fails with 0x80040400.
// - Failures carry their description through SetErrorInfo, as the real processor's do.
// - IDispatch's own methods are not implemented: callers bind to the vtable.
class StandInProcessor final
    : public RequestProcessorSlots
    , public ISupportErrorInfo
{
public:
    StandInProcessor();

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID interfaceId, void **object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo **typeInfo) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID interfaceId,
                                            LPOLESTR *names,
                                            UINT nameCount,
                                            LCID locale,
                                            DISPID *dispatchIds) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispatchId,
                                     REFIID interfaceId,
                                     LCID locale,
                                     WORD flags,
                                     DISPPARAMS *parameters,
                                     VARIANT *result,
                                     EXCEPINFO *exception,
                                     UINT *argumentError) override;

    // IRequestProcessor3 (see standininterface.h)
    HRESULT STDMETHODCALLTYPE ProcessRequest(BSTR ticket,
                                             BSTR inputRequest,
                                             BSTR *outputResponse) override;
    HRESULT STDMETHODCALLTYPE OpenConnection(BSTR appID, BSTR appName) override;
    HRESULT STDMETHODCALLTYPE CloseConnection() override;
    HRESULT STDMETHODCALLTYPE BeginSession(BSTR qbFileName, int reqFileMode, BSTR *ticket) override;
    HRESULT STDMETHODCALLTYPE EndSession(BSTR ticket) override;
    HRESULT STDMETHODCALLTYPE GetCurrentCompanyFileName(BSTR ticket, BSTR *fileName) override;
    HRESULT STDMETHODCALLTYPE MajorVersion(short *version) override;
    HRESULT STDMETHODCALLTYPE MinorVersion(short *version) override;
    HRESULT STDMETHODCALLTYPE ReleaseLevel(int *level) override;
    HRESULT STDMETHODCALLTYPE ReleaseNumber(short *number) override;
    HRESULT STDMETHODCALLTYPE QBXMLVersionsForSession(BSTR ticket, SAFEARRAY **versions) override;
    HRESULT STDMETHODCALLTYPE ConnectionType(int *type) override;
    HRESULT STDMETHODCALLTYPE ProcessSubscription(BSTR inputRequest, BSTR *outputResponse) override;
    HRESULT STDMETHODCALLTYPE QBXMLVersionsForSubscription(SAFEARRAY **versions) override;

    // ISupportErrorInfo
    HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID interfaceId) override;

private:
    ~StandInProcessor();
    HRESULT checkSession(BSTR ticket) const;

    LONG m_references = 1;
    bool m_connected = false;
    std::wstring m_ticket; // empty without a session
    std::wstring m_companyFile;
};

// Objects alive now, and objects whose last reference went after their thread had left COM.
LONG liveObjects();
LONG lateReleases();

} // namespace standin
