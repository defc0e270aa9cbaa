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

private:
    bool atFieldEnd() const;
    void consumeTerminator();

    QStringView m_text;
    qsizetype m_position = 0;
    bool m_afterComma = false;
};

} // namespace source
