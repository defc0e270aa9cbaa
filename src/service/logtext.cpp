// SPDX-License-Identifier: GPL-3.0-or-later
#include "logtext.h"

namespace service {

namespace {

// Units below 0x20, DEL and the C1 controls (0x7F to 0x9F), the line and paragraph separators
// U+2028 and U+2029, and the bidirectional embedding, override and isolate controls are the ones
// written as escapes.
bool needsEscape(char16_t unit)
{
    return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F) || unit == 0x2028 || unit == 0x2029
        || (unit >= 0x202A && unit <= 0x202E) || (unit >= 0x2066 && unit <= 0x2069);
}

void appendEscaped(QString &out, char16_t unit, bool escapeBackslash)
{
    switch (unit) {
    case u'\n':
        out += QLatin1String("\\n");
        return;
    case u'\r':
        out += QLatin1String("\\r");
        return;
    case u'\t':
        out += QLatin1String("\\t");
        return;
    case u'\\':
        // A lone backslash stays single in oneLogLine and is doubled only for loggedValue.
        out += escapeBackslash ? QLatin1String("\\\\") : QLatin1String("\\");
        return;
    default:
        break;
    }
    if (!needsEscape(unit)) {
        out += QChar(unit);
        return;
    }
    const QString digits = QString::number(uint(unit), 16).toUpper();
    if (unit <= 0xFF)
        out += QStringLiteral("\\x") + digits.rightJustified(2, QLatin1Char('0'));
    else
        out += QStringLiteral("\\u") + digits.rightJustified(4, QLatin1Char('0'));
}

// The loop walks UTF-16 code units, so each half of a surrogate pair passes through unescaped,
// since neither falls in an escaped range.
QString escaped(QStringView text, bool escapeBackslash)
{
    QString out;
    out.reserve(text.size());
    for (const QChar character : text)
        appendEscaped(out, character.unicode(), escapeBackslash);
    return out;
}

} // namespace

QString oneLogLine(QStringView line)
{
    return escaped(line, false);
}

QString loggedValue(QStringView value, qsizetype maximum)
{
    if (value.size() <= maximum)
        return escaped(value, true);
    // The cut counts units of the raw value before escaping, so a value of 150 units with maximum
    // 100 keeps 100 units. The escaped text plus "..." can then be longer than 103 characters.
    return escaped(value.first(maximum), true) + QStringLiteral("...");
}

} // namespace service
