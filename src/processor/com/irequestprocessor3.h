// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Our own declaration of QuickBooks' request-processor interface, so that the COM layer builds from
// the Windows API headers alone (no SDK header, no type library import, no #import).
//
// The interface is a dual interface: IUnknown's three slots, IDispatch's four, then the methods
// below. A vtable caller finds a method by its position only, so the order of the declarations
// below is the interface and must never change: ProcessRequest comes first (slot 7), before
// OpenConnection. Corvix calls slots 7 to 11; the later ones are declared so that the layout is
// complete and a stand-in server can fill every slot.

#include <windows.h>

#include <oaidl.h>
#include <objbase.h>

namespace processor::com {

// The request processor class of QuickBooks' SDK ("RequestProcessor2", in-process server
// QBXMLRP2.dll, ProgID QBXMLRP2.RequestProcessor.1).
inline constexpr CLSID requestProcessorClassId
    = {0x45F5708E, 0x3B43, 0x4FA8, {0xBE, 0x7E, 0xA5, 0xF1, 0x84, 0x92, 0x14, 0xCB}};

// IRequestProcessor3, the interface Corvix asks that class for.
inline constexpr IID requestProcessorInterfaceId
    = {0x3B635BF7, 0x6DA9, 0x46C8, {0xA1, 0xF6, 0xF0, 0xC9, 0x3F, 0x10, 0xD5, 0x2F}};

// How BeginSession opens the company file. COM passes enums as 32-bit integers.
enum QBFileMode : int {
    qbFileOpenSingleUser = 0,
    qbFileOpenMultiUser = 1,
    // Single- or multi-user, whichever QuickBooks has the file open in; what Corvix asks for.
    qbFileOpenDoNotCare = 2,
};

// Types of the later slots, needed only for the signatures (release level: preAlpha 0, alpha 1,
// beta 2, release 3; connection type: unknown 0, localQBD 1, remoteQBD 2, localQBDLaunchUI 3,
// remoteQBOE 4).
enum QBXMLRPReleaseLevel : int;
enum QBXMLRPConnectionType : int;

// COM interfaces have no virtual destructor (IUnknown's layout is fixed): an object is destroyed
// by its own Release, never through an interface pointer.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#endif

// Strings are BSTRs owned by the caller for [in] arguments and handed to the caller (who frees
// them with SysFreeString) for [out] ones. Every method reports failure through its HRESULT and
// describes it through IErrorInfo (GetErrorInfo).
struct IRequestProcessor3 : public IDispatch
{
    // slot 7: sends one qbXML request document of a session, returns the response document.
    virtual HRESULT STDMETHODCALLTYPE ProcessRequest(BSTR ticket,
                                                     BSTR inputRequest,
                                                     BSTR *outputResponse)
        = 0;
    // slot 8: connects the application; QuickBooks lists it by name in its preferences.
    virtual HRESULT STDMETHODCALLTYPE OpenConnection(BSTR appID, BSTR appName) = 0;
    // slot 9
    virtual HRESULT STDMETHODCALLTYPE CloseConnection() = 0;
    // slot 10: an empty file name means the company file QuickBooks has open.
    virtual HRESULT STDMETHODCALLTYPE BeginSession(BSTR qbFileName,
                                                   QBFileMode reqFileMode,
                                                   BSTR *ticket)
        = 0;
    // slot 11
    virtual HRESULT STDMETHODCALLTYPE EndSession(BSTR ticket) = 0;
    // slots 12 to 20, not called by Corvix.
    virtual HRESULT STDMETHODCALLTYPE GetCurrentCompanyFileName(BSTR ticket, BSTR *fileName) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_MajorVersion(short *version) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_MinorVersion(short *version) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ReleaseLevel(QBXMLRPReleaseLevel *level) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ReleaseNumber(short *number) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_QBXMLVersionsForSession(BSTR ticket, SAFEARRAY **versions)
        = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ConnectionType(QBXMLRPConnectionType *type) = 0;
    virtual HRESULT STDMETHODCALLTYPE ProcessSubscription(BSTR inputRequest, BSTR *outputResponse)
        = 0;
    virtual HRESULT STDMETHODCALLTYPE get_QBXMLVersionsForSubscription(SAFEARRAY **versions) = 0;

protected:
    ~IRequestProcessor3() = default;
};

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

} // namespace processor::com
