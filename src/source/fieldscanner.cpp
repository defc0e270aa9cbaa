// SPDX-License-Identifier: GPL-3.0-or-later
#include "fieldscanner.h"

namespace source {

std::optional<QString> FieldScanner::next()
{
    const qsizetype size = m_text.size();
    // The text can be used up while one more empty field is still due after a trailing comma.
    // m_afterComma keeps next() from stopping there, so "a," gives "a" and then "", and only the
    // call after that returns nothing.
    if (m_position >= size && !m_afterComma)
        return std::nullopt;

    while (m_position < size && m_text[m_position] == QLatin1Char(' '))
        ++m_position;

    QString field;
    // The start is taken after the leading blanks are skipped, so for a quoted field it points at
    // the opening quote.
    m_fieldStart = m_position;
    m_unclosedQuote = false;
    if (m_position < size && m_text[m_position] == QLatin1Char('"')) {
        const qsizetype start = m_position + 1;
        qsizetype end = m_text.indexOf(QLatin1Char('"'), start);
        // With no closing quote the field runs to the end of the text, line breaks included, and
        // the flag lets the caller report it.
        if (end < 0) {
            end = size;
            m_unclosedQuote = true;
        }
        field = m_text.sliced(start, end - start).toString();
        // Whatever follows the closing quote, up to the next comma or line end, belongs to no field.
        m_position = qMin(end + 1, size);
        while (m_position < size && !atFieldEnd())
            ++m_position;
    } else {
        const qsizetype start = m_position;
        while (m_position < size && !atFieldEnd())
            ++m_position;
        field = m_text.sliced(start, m_position - start).toString();
    }
    consumeTerminator();
    return field;
}

bool FieldScanner::atFieldEnd() const
{
    // Every caller checks m_position < size first, so the index is always inside the text.
    const QChar character = m_text[m_position];
    if (character == QLatin1Char(',') || character == QLatin1Char('\n'))
        return true;
    // A lone CR is data; only CR LF ends a line.
    return character == QLatin1Char('\r') && m_position + 1 < m_text.size()
        && m_text[m_position + 1] == QLatin1Char('\n');
}

void FieldScanner::consumeTerminator()
{
    // The flag is cleared on every call, so a field that runs to the end of the text reports
    // endedLine() as true.
    m_afterComma = false;
    if (m_position >= m_text.size())
        return;
    const QChar terminator = m_text[m_position];
    if (terminator == QLatin1Char(','))
        m_afterComma = true;
    // A CR only stops a field when an LF follows it (see atFieldEnd), so stepping two characters
    // passes the whole CR LF pair.
    m_position += terminator == QLatin1Char('\r') ? 2 : 1;
}

} // namespace source
