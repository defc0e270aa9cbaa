// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows1252.h"

#include <array>

namespace common {

namespace {

// Characters of the bytes 0x80 to 0x9F; the other bytes are the Latin-1 characters of their value.
constexpr std::array<char16_t, 32> highControlRange
    = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
       0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
       0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

int byteOf(QChar character)
{
    const char16_t code = character.unicode();
    // Codes below 0x80 and from 0xA0 to 0xFF are their own byte. Any other code is looked up in
    // the table, whose index i stands for byte 0x80 + i, so a match at index 3 gives 0x83.
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
        return code;
    for (std::size_t index = 0; index < highControlRange.size(); ++index) {
        if (highControlRange[index] == code)
            return int(0x80 + index);
    }
    // -1 marks a character with no byte. No table entry is a UTF-16 surrogate, so a character
    // outside the Basic Multilingual Plane misses twice.
    return -1;
}

} // namespace

QString decodeWindows1252(const QByteArray &bytes)
{
    // Each byte gives exactly one character, so the string is sized up front and filled through a
    // raw pointer.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : bytes) {
        // The byte is made unsigned so that bytes from 0x80 up index the table instead of going
        // negative.
        const auto value = static_cast<unsigned char>(byte);
        *out++ = (value >= 0x80 && value < 0xA0) ? QChar(highControlRange[value - 0x80])
                                                 : QChar(char16_t(value));
    }
    return text;
}

QByteArray encodeWindows1252(const QString &text)
{
    // Each UTF-16 unit becomes exactly one byte, so the array has the text's length.
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char *out = bytes.data();
    for (const QChar character : text) {
        const int value = byteOf(character);
        *out++ = static_cast<char>(value < 0 ? '?' : value);
    }
    return bytes;
}

bool fitsWindows1252(const QString &text)
{
    for (const QChar character : text) {
        if (byteOf(character) < 0)
            return false;
    }
    return true;
}

} // namespace common
