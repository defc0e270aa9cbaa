// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace common {
class UserInterface;
}

namespace source {

class JobTable;

inline constexpr int MasterFieldCount = 25;
inline constexpr int DetailFieldCount = 30;
inline constexpr int CustomerFieldCount = 11;

// The text of a Bidlo file's bytes. Bytes that are valid UTF-8 and not plain ASCII (an export
// saved as UTF-8, with or without a byte-order mark) are read as UTF-8; every other file as
// Windows-1252, the estimating program's own code page.
struct SourceText
{
    QString text;
    bool utf8 = false;
    // The SHA-256 of the bytes the text was decoded from, in lower-case hexadecimal, when they
    // were read from a file (readSourceFile): the run journal keeps it for the bytes imported.
    QString sha256 = {};
};
SourceText decodeSourceText(const QByteArray &bytes);

// True when the file can be read and its very first field is exactly "M".
bool isBidloFile(const QString &path);
// The same test on a file's decoded text.
bool isBidloText(const QString &text);

// The whole file decoded as decodeSourceText does. A missing file shows "ERROR: <path> DOES NOT
// EXIST!" and a file that cannot be read its own message; both give nothing.
std::optional<SourceText> readSourceFile(const QString &path, common::UserInterface &ui);
// The same, the text alone.
std::optional<QString> readWholeFile(const QString &path, common::UserInterface &ui);

// A fault in the layout of a Bidlo file's records, named by the line (counted from 1) where the
// record or field that has it starts.
struct LayoutProblem
{
    int line = 0;
    QString message;
};

// The layout faults of a file's text: a record with another number of fields than its kind has
// (25 for the master record "M" on the first line, 30 for a detail record "D", 11 for the customer
// record "C" on the last line), a record whose letter is not the one its place asks for, a blank
// line among the records, a quoted field that runs over a line end, and a quote that is never
// closed (nothing after it can be read, so the scan stops there). The reader itself takes such a
// file as its field syntax gives it; this says where it differs from what the estimating program
// writes. Trailing empty lines are no fault.
QList<LayoutProblem> layoutProblems(const QString &text);

// A field whose doubled double quotes the reader takes otherwise than the file writes them. The
// file writes a double quote inside a value as two; the reader turns a pair back into one only
// where a blank, a comma and a blank, or a lower-case x follows it. Elsewhere a pair ends a quoted
// field early (`"Wall Cabinet 30"" x 42"""` reads as `Wall Cabinet 30" x 42`, its last inch mark
// dropped, and `"Panel 4""X8"""` as `Panel 4`) or stays two quotes in an unquoted one.
struct QuoteRuleNote
{
    int line = 0;       // the file's line where the field starts, counted from 1
    QChar recordLetter; // the record the field belongs to by its place: M, D or C
    int column = 0;     // the job table's column the reader puts the field in
    QString written;    // the value as the file writes it, each pair of quotes one quote
    QString read;       // the value the reader takes
};

// The fields of a file's text where the reader's quote rule changes the value written. A quoted
// field that the file leaves open to the end of its line is not noted: what it means is unclear,
// and the layout check names it.
QList<QuoteRuleNote> quoteRuleNotes(const QString &text);

// Fills the table from a file's decoded text as readBidloFile does, without a work file or a
// message. False when the text is empty or ends before all of its records were read.
bool parseBidloText(const QString &text, JobTable &table, common::UserInterface &ui);

// Reads a Bidlo import file into the table, showing progress as status texts, and leaves the
// text it parsed in the data folder as the file's name + ".out" (nothing beside the file).
// Returns false after it has shown the user why the file could not be read (missing, unreadable,
// ending before all of its fields, or ending without its customer record, as a file cut short
// after a detail record does); the table is then emptied, so no caller can go on with a partial
// or earlier job. When sha256 is given, it is set to the SHA-256 of the bytes read, from the same
// read.
bool readBidloFile(const QString &path,
                   JobTable &table,
                   common::UserInterface &ui,
                   QString *sha256 = nullptr);
// The same for a file's text already read (readSourceFile): the job's check reads the file once
// and the import fills its table from those very bytes, so what was checked is what is sent.
bool readBidloText(const QString &path,
                   SourceText source,
                   JobTable &table,
                   common::UserInterface &ui);

} // namespace source
