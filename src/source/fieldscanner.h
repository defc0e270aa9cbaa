// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace source {

// Reads the comma-separated fields of a Bidlo file one after the other, across line ends:
// - leading blanks of a field are skipped;
// - a field that starts with a double quote runs to the next double quote (commas and line breaks
//   included); whatever follows it up to the next comma or line end is skipped;
// - any other field ends at the next comma or line end (LF or CR LF);
// - consecutive commas give empty fields, and a comma at the very end still gives one.
// The scanner returns fields as they stand in the text; the reader post-processes them.
class FieldScanner
{
public:
    explicit FieldScanner(QStringView text)
        : m_text(text)
    {}

    // The next field, or nothing when the text has no more fields.
    std::optional<QString> next();

    // About the field next() gave last: where it starts in the text (its opening quote for a
    // quoted one), whether it was quoted and no closing quote followed, and whether it ended its
    // line (a line end or the end of the text followed it, rather than a comma).
    qsizetype fieldStart() const { return m_fieldStart; }
    bool unclosedQuote() const { return m_unclosedQuote; }
    bool endedLine() const { return !m_afterComma; }

private:
    bool atFieldEnd() const;
    void consumeTerminator();

    QStringView m_text;
    qsizetype m_position = 0;
    qsizetype m_fieldStart = 0;
    bool m_afterComma = false;
    bool m_unclosedQuote = false;
};

} // namespace source
