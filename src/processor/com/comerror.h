// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <windows.h>

#include <objbase.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace processor::com {

// A failed call of the request processor, or a request processor that could not be created. The
// description is the text to show the user: QuickBooks' own description of the failure where it
// gave one, unchanged, because callers recognise failures by words in it ("is not running",
// "Could not determine", "This application is not allowed"). what() is the description in UTF-8.
class ComError : public std::runtime_error
{
public:
    ComError(std::wstring description, HRESULT code);

    const std::wstring &description() const { return m_description; }
    HRESULT code() const { return m_code; }

private:
    std::wstring m_description;
    HRESULT m_code;
};

// QuickBooks' own text for a request-processor HRESULT (0x800404nn) that it documents; empty for
// any other code.
std::wstring_view quickBooksErrorText(HRESULT code);

// The description of a call that failed with the code, to be called right after the call on the
// same thread: the description the object left through IErrorInfo (GetErrorInfo, which also
// clears it), or when it left none, the code in hexadecimal followed by QuickBooks' text for it,
// or the system's message for codes that are not QuickBooks', e.g.
// "0x80040408: Could not start QuickBooks.".
std::wstring failureDescription(HRESULT code);

// The message for a request processor class that is not registered on this computer, i.e.
// QuickBooks (with its SDK request processor) is not installed.
std::wstring notInstalledDescription(const CLSID &classId);

} // namespace processor::com
