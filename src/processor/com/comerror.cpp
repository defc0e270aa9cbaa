// SPDX-License-Identifier: GPL-3.0-or-later
#include "comerror.h"

#include "bstr.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <iterator>

namespace processor::com {

namespace {

// The code is held unsigned so that an HRESULT, which is signed, is compared after the same cast.
struct KnownError
{
    unsigned long code;
    const wchar_t *text;
};

// QuickBooks' descriptions, as its request processor words them, for the codes Corvix may meet.
constexpr KnownError knownErrors[] = {
    {0x80040400, L"QuickBooks found an error when parsing the provided XML text stream."},
    {0x80040401, L"Could not access QuickBooks."},
    {0x80040402,
     L"Unexpected error. Check the \"qbsdklog.txt\" file for possible additional information."},
    {0x80040403, L"Could not open the specified QuickBooks company data file."},
    {0x80040406,
     L"Could not determine the version of the QuickBooks company data file, or the data file has "
     L"been modified and requires a newer version of QuickBooks."},
    {0x80040408, L"Could not start QuickBooks."},
    {0x8004040A,
     L"A QuickBooks company data file is already open and it is different from the one requested "
     L"or there are multiple company files open."},
    {0x8004040C, L"The \"BeginSession\" method has not been called or it did not succeed."},
    {0x8004040D, L"The ticket parameter is invalid."},
    {0x8004040F, L"The \"OpenConnection\" method has not been called."},
    {0x80040410,
     L"The QuickBooks company data file is currently open in a mode other than the one specified "
     L"by your application."},
    {0x80040411,
     L"Before calling the \"BeginSession\" method, you must call the \"EndSession\" method to "
     L"terminate the current session."},
    {0x80040412,
     L"You cannot make multiple successive calls to the \"OpenConnection\" method. Call "
     L"\"CloseConnection\" before calling \"OpenConnection\" again."},
    {0x80040413,
     L"QuickBooks does not support the \"rollbackOnError\" value of the \"onError\" attribute."},
    {0x80040414,
     L"A modal dialog box is showing in the QuickBooks user interface. Your application cannot "
     L"access QuickBooks until the user dismisses the dialog box."},
    {0x80040415,
     L"A call to the \"OpenConnection\" method must include the name of your application."},
    {0x80040416,
     L"If QuickBooks is not running, a call to the \"BeginSession\" method must include the name "
     L"of the QuickBooks company data file."},
    {0x80040417,
     L"If the QuickBooks company data file is not open, a call to the \"BeginSession\" method "
     L"must include the name of the data file."},
    {0x80040418,
     L"This application has not accessed this QuickBooks company data file before. The "
     L"QuickBooks administrator must grant an application permission to access a QuickBooks "
     L"company data file for the first time."},
    {0x8004041A,
     L"This application does not have permission to access this QuickBooks company data file. "
     L"The QuickBooks administrator can grant access permission through the Integrated "
     L"Application preferences."},
    {0x8004041D,
     L"This application is not allowed to log into this QuickBooks company data file "
     L"automatically. The QuickBooks administrator can grant permission for an automatic login "
     L"through the Integrated Application preferences."},
    {0x80040420, L"The QuickBooks user has denied access."},
    {0x80040422,
     L"This application requires Single User file access mode and there is already another "
     L"application sharing data with this QuickBooks company data file."},
    {0x80040423, L"The version of QBXML that was requested is not supported or is unknown."},
    {0x80040424, L"QuickBooks did not finish its initialization. Please try again later."},
    {0x80040428,
     L"The version of QBXML that was requested is not supported by this version of the QBXMLRP "
     L"library."},
    {0x80040430,
     L"This application is unable to log into this QuickBooks company data file automatically. "
     L"The QuickBooks administrator must grant permission for an automatic login through the "
     L"Integrated Application preferences.  If such permission was already granted, the "
     L"administrator must revoke permission, save preferences, then grant the permission again."},
};

// Formats as "0x" and eight upper-case hex digits, e.g. 0x8004040A, which fits the 16-character
// buffer with its null.
std::wstring hexCode(HRESULT code)
{
    wchar_t text[16];
    std::swprintf(text, std::size(text), L"0x%08lX", static_cast<unsigned long>(code));
    return text;
}

// The system's message for a code, without its trailing line break; empty when it has none.
std::wstring systemMessage(HRESULT code)
{
    wchar_t *buffer = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and writes its address
    // through the buffer argument, hence the cast of &buffer and the LocalFree below.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                            | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr,
                                        static_cast<DWORD>(code),
                                        0,
                                        reinterpret_cast<wchar_t *>(&buffer),
                                        0,
                                        nullptr);
    std::wstring message = length > 0 ? std::wstring(buffer, length) : std::wstring();
    LocalFree(buffer);
    // System messages end in a CR LF pair, which would otherwise sit inside the composed
    // description.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r'))
        message.pop_back();
    return message;
}

// The description the failed call left in the thread's error object, if any.
std::wstring errorInfoDescription()
{
    IErrorInfo *errorInfo = nullptr;
    // GetErrorInfo hands over the thread's error object and clears it, so it can be read once;
    // S_FALSE means the failing call left none.
    if (GetErrorInfo(0, &errorInfo) != S_OK || !errorInfo)
        return {};
    Bstr description;
    const HRESULT result = errorInfo->GetDescription(description.out());
    // The reference GetErrorInfo handed over is released whether or not the description could be
    // read.
    errorInfo->Release();
    return SUCCEEDED(result) ? description.toWString() : std::wstring();
}

} // namespace

// The runtime_error carries the UTF-8 form for what(), while the UTF-16 description is kept for
// callers that show it as given.
ComError::ComError(std::wstring description, HRESULT code)
    : std::runtime_error(toUtf8(description))
    , m_description(std::move(description))
    , m_code(code)
{}

// Scans the table in order; a code not in it gives an empty view, which failureDescription takes
// as unknown.
std::wstring_view quickBooksErrorText(HRESULT code)
{
    for (const KnownError &known : knownErrors) {
        if (known.code == static_cast<unsigned long>(code))
            return known.text;
    }
    return {};
}

// Picks the first non-empty of four sources: the error object's description, the QuickBooks table,
// the system's message and a fixed fallback. Only the error object's text is returned without the
// code. For example, 0x80040408 with no error object gives "0x80040408: Could not start
// QuickBooks.". The error object is read first because reading it clears it.
std::wstring failureDescription(HRESULT code)
{
    std::wstring description = errorInfoDescription();
    if (!description.empty())
        return description;
    std::wstring text(quickBooksErrorText(code));
    if (text.empty())
        text = systemMessage(code);
    if (text.empty())
        text = L"The QuickBooks request processor failed.";
    return hexCode(code) + L": " + text;
}

std::wstring notInstalledDescription(const CLSID &classId)
{
    // A GUID in braces takes 38 characters, so 40 leaves room for the terminating null.
    wchar_t classText[40] = {};
    StringFromGUID2(classId, classText, static_cast<int>(std::size(classText)));
    // Registration is per registry view: a request processor registered only for programs of
    // the other bitness is not there for this one.
    constexpr const wchar_t *bitness = sizeof(void *) == 8 ? L"64-bit" : L"32-bit";
    return L"QuickBooks is not installed on this computer: its request processor (class "
        + std::wstring(classText) + L") is not registered for " + bitness
        + L" programs. Install QuickBooks Desktop, or use the sandbox company (--processor "
          L"sandbox).";
}

} // namespace processor::com
