// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The request processor's class, interface and slot order as the stand-in serves them, declared
// here on their own and not taken from src/processor/com/irequestprocessor3.h: a client that got
// an id or the order of the slots wrong would otherwise meet a server with the same mistake, and
// its test would pass.

#include <windows.h>

#include <oaidl.h>
#include <objbase.h>

namespace standin {

// RequestProcessor2 {45F5708E-3B43-4FA8-BE7E-A5F1849214CB}.
inline constexpr CLSID processorClassId
    = {0x45F5708E, 0x3B43, 0x4FA8, {0xBE, 0x7E, 0xA5, 0xF1, 0x84, 0x92, 0x14, 0xCB}};
// IRequestProcessor3 {3B635BF7-6DA9-46C8-A1F6-F0C93F10D52F}.
inline constexpr IID processorInterfaceId
    = {0x3B635BF7, 0x6DA9, 0x46C8, {0xA1, 0xF6, 0xF0, 0xC9, 0x3F, 0x10, 0xD5, 0x2F}};

// The file mode values BeginSession accepts: single-user 0, multi-user 1, do-not-care 2.
inline constexpr int lastFileMode = 2;

// Slots 0 to 2 are IUnknown's and 3 to 6 IDispatch's; the slot numbers are on the right.
struct RequestProcessorSlots : public IDispatch
{
    virtual HRESULT STDMETHODCALLTYPE ProcessRequest(BSTR, BSTR, BSTR *) = 0;          // 7
    virtual HRESULT STDMETHODCALLTYPE OpenConnection(BSTR, BSTR) = 0;                  // 8
    virtual HRESULT STDMETHODCALLTYPE CloseConnection() = 0;                           // 9
    virtual HRESULT STDMETHODCALLTYPE BeginSession(BSTR, int, BSTR *) = 0;             // 10
    virtual HRESULT STDMETHODCALLTYPE EndSession(BSTR) = 0;                            // 11
    virtual HRESULT STDMETHODCALLTYPE GetCurrentCompanyFileName(BSTR, BSTR *) = 0;     // 12
    virtual HRESULT STDMETHODCALLTYPE MajorVersion(short *) = 0;                       // 13
    virtual HRESULT STDMETHODCALLTYPE MinorVersion(short *) = 0;                       // 14
    virtual HRESULT STDMETHODCALLTYPE ReleaseLevel(int *) = 0;                         // 15
    virtual HRESULT STDMETHODCALLTYPE ReleaseNumber(short *) = 0;                      // 16
    virtual HRESULT STDMETHODCALLTYPE QBXMLVersionsForSession(BSTR, SAFEARRAY **) = 0; // 17
    virtual HRESULT STDMETHODCALLTYPE ConnectionType(int *) = 0;                       // 18
    virtual HRESULT STDMETHODCALLTYPE ProcessSubscription(BSTR, BSTR *) = 0;           // 19
    virtual HRESULT STDMETHODCALLTYPE QBXMLVersionsForSubscription(SAFEARRAY **) = 0;  // 20
};

} // namespace standin
