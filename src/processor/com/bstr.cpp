// SPDX-License-Identifier: GPL-3.0-or-later
#include "bstr.h"

#include <windows.h>

#include <new>

namespace processor::com {

// SysAllocStringLen copies exactly text.size() characters, so embedded nulls are kept.
Bstr::Bstr(std::wstring_view text)
    : m_text(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())))
{
    if (!m_text)
        throw std::bad_alloc();
}

Bstr::~Bstr()
{
    SysFreeString(m_text);
}

BSTR *Bstr::out()
{
    // Freeing first means a Bstr passed as an [out] argument twice does not leak the earlier
    // string. The null left behind is what the destructor frees if the call fills nothing.
    SysFreeString(m_text);
    m_text = nullptr;
    return &m_text;
}

std::wstring Bstr::toWString() const
{
    if (!m_text)
        return {};
    return std::wstring(m_text, SysStringLen(m_text));
}

// The first conversion only measures the result, and the second writes into a string of that size.
// Empty input returns early because a zero length would otherwise be the call's failure value.
std::string toUtf8(std::wstring_view text)
{
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int length
        = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, result.data(), length, nullptr, nullptr);
    return result;
}

std::wstring fromUtf8(std::string_view text)
{
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring result(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, result.data(), length);
    return result;
}

} // namespace processor::com
