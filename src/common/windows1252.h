// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace common {

// Bidlo files, settings files and log files are single-byte Windows text. These convert between
// those bytes and QString without depending on a platform codec.

// Every byte maps to one character; the five bytes Windows-1252 leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) map to the control characters of the same value, as Windows itself does, so
// any file decodes and encodes back to the same bytes.
QString decodeWindows1252(const QByteArray &bytes);

// Characters that Windows-1252 cannot hold are written as '?'.
QByteArray encodeWindows1252(const QString &text);

// True when every character of the text has a Windows-1252 byte.
bool fitsWindows1252(const QString &text);

} // namespace common
