// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <windows.h>

#include <oleauto.h>

#include <string>
#include <string_view>

namespace processor::com {

// One BSTR, freed with SysFreeString when the Bstr goes. An [in] argument is made from a UTF-16
// string; an [out] argument is received through out() and read back with toWString().
//
// A BSTR carries its length, so texts with any characters, embedded nulls included, survive both
// ways. An empty text is passed as an allocated empty BSTR rather than a null pointer, which
// every server accepts as "".
class Bstr
{
public:
    Bstr() = default;
    // Throws std::bad_alloc when the string cannot be allocated.
    explicit Bstr(std::wstring_view text);
    ~Bstr();
    Bstr(const Bstr &) = delete;
    Bstr &operator=(const Bstr &) = delete;

    BSTR get() const { return m_text; }
    // For an [out] argument: frees what the Bstr holds and returns the slot to fill.
    BSTR *out();
    // The text; empty for a null BSTR.
    std::wstring toWString() const;

private:
    BSTR m_text = nullptr;
};

// UTF-16 and UTF-8, both ways; invalid sequences become U+FFFD.
std::string toUtf8(std::wstring_view text);
std::wstring fromUtf8(std::string_view text);

} // namespace processor::com
