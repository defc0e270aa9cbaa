// SPDX-License-Identifier: GPL-3.0-or-later
#include "bidloreader.h"

#include "common/numbers.h"
#include "common/programfolder.h"
#include "common/userinterface.h"
#include "common/windows1252.h"
#include "fieldscanner.h"
#include "jobtable.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>

namespace source {

namespace {

using common::MessageIcon;

// A pair of double quotes that stands for an inch mark becomes two apostrophes before the fields
// are split, so that the field syntax does not take it for the end of a quoted field. The pairs
// are turned back into one double quote in every field read.
QString protectInchMarks(QString text)
{
    text.replace(QStringLiteral("\"\" "), QStringLiteral("'' "));
    text.replace(QStringLiteral("\"\", "), QStringLiteral("'', "));
    text.replace(QStringLiteral("\"\"x"), QStringLiteral("''x"));
    return text;
}

// Lines end with CR LF or with a bare LF; trailing empty lines do not count.
int countLines(const QString &text)
{
    QStringView rest(text);
    while (!rest.isEmpty()) {
        if (rest.endsWith(QLatin1String("\r\n")))
            rest.chop(2);
        else if (rest.endsWith(QLatin1Char('\n')))
            rest.chop(1);
        else
            break;
    }
    if (rest.isEmpty())
        return 0;
    return int(rest.count(QLatin1Char('\n'))) + 1;
}

QString trimBlanks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start] == QLatin1Char(' '))
        ++start;
    while (end > start && text[end - 1] == QLatin1Char(' '))
        --end;
    return (start == 0 && end == text.size()) ? text : text.sliced(start, end - start);
}

// The work copy is for the user to look at. It goes to the program's data folder, beside the log
// files, named after the job file: the job's own folder is the user's, and stays as it was. A
// folder that cannot be written to does not stop the read, which goes on from memory.
void writeWorkFile(const QString &path, const QString &text)
{
    QSaveFile file(common::dataFilePath(QFileInfo(path).fileName() + QStringLiteral(".out")));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(common::encodeWindows1252(text));
        file.commit();
    }
}

class FieldReader
{
public:
    FieldReader(const QString &text, common::UserInterface &ui)
        : m_scanner(text)
        , m_ui(ui)
    {}

    // The next field with its apostrophe pairs turned into double quotes and its blanks trimmed;
    // nothing when the file has ended.
    std::optional<QString> next()
    {
        std::optional<QString> field = m_scanner.next();
        m_ui.processEvents();
        if (!field)
            return std::nullopt;
        field->replace(QStringLiteral("''"), QStringLiteral("\""));
        return trimBlanks(*field);
    }

private:
    FieldScanner m_scanner;
    common::UserInterface &m_ui;
};

QString truncatedMessage(const QString &path, int row)
{
    return QStringLiteral("ERROR: The Bidlo Import File %1 ends before all of its records were "
                          "read (record %2 is incomplete).\nThe file may have been cut short: "
                          "please export the job again.")
        .arg(path)
        .arg(row + 1);
}

// Why a file could not be read: the faults of its layout by line where the scan finds them (a
// record with a field too few takes the next record's fields, so the reader only notices at the
// end), otherwise the record that was being read when the text ended.
QString unreadableMessage(const QString &path, int row, const QList<LayoutProblem> &problems)
{
    if (problems.isEmpty())
        return truncatedMessage(path, row);
    constexpr qsizetype shown = 5;
    QString message = QStringLiteral("ERROR: The Bidlo Import File %1 cannot be read:").arg(path);
    for (qsizetype index = 0; index < problems.size() && index < shown; ++index)
        message += QStringLiteral("\nline %1: %2")
                       .arg(problems.at(index).line)
                       .arg(problems.at(index).message);
    if (problems.size() > shown)
        message += QStringLiteral("\n(%1 more)").arg(problems.size() - shown);
    return message
        + QStringLiteral("\nPlease correct the file in the estimating program and "
                         "export the job again.");
}

bool isRecordLetter(const QString &field)
{
    return field == QLatin1String("C") || field == QLatin1String("D");
}

// Fills the table from the fields of the text; false when the text ends too early, with the row
// that was being read.
bool parseFields(
    const QString &text, int lastRow, JobTable &table, common::UserInterface &ui, int &failedRow)
{
    FieldReader reader(text, ui);

    failedRow = 0;
    for (int column = 0; column < MasterFieldCount; ++column) {
        std::optional<QString> field = reader.next();
        if (!field)
            return false;
        table.setValue(0, column, *field);
    }

    std::optional<QString> lookAhead = reader.next();
    int customerRow = lastRow;
    for (int row = 1; row <= lastRow - 1; ++row) {
        failedRow = row;
        if (!lookAhead)
            return false;
        table.setValue(row, 0, *lookAhead);
        lookAhead = reader.next();
        int column = 1;
        // Columns 1 to 28 take the fields after the letter whatever they hold; from column 29 on,
        // fields are appended until one is a record letter.
        while (lookAhead && !(isRecordLetter(*lookAhead) && column == DetailFieldCount - 1)) {
            table.appendToValue(row, column, *lookAhead);
            if (column < DetailFieldCount - 1)
                ++column;
            lookAhead = reader.next();
        }
        if (!lookAhead)
            return false;
        if (*lookAhead == QLatin1String("C"))
            break;
        const double share = double(row) / double(lastRow - 1) * 100.0;
        ui.setStatus(
            QStringLiteral("Reading Bidlo File...%1%").arg(qint64(common::roundHalfEven(share))));
    }

    failedRow = customerRow;
    // A file cut short after a detail record ends in that record, not in the customer's; taking
    // it for the customer would send a customer made of detail fields.
    if (!lookAhead || *lookAhead != QLatin1String("C"))
        return false;
    table.setValue(customerRow, 0, *lookAhead);
    for (int column = 1; column < CustomerFieldCount; ++column) {
        std::optional<QString> field = reader.next();
        if (!field)
            return false;
        table.setValue(customerRow, column, *field);
    }
    return true;
}

// The table re-created for the text's lines and filled from its fields; false, with the row that
// was being read, when the text ends too early.
bool fillTable(const QString &substituted,
               int lineCount,
               JobTable &table,
               common::UserInterface &ui,
               int &failedRow)
{
    const int lastRow = lineCount - 1;
    table.reset(lastRow + 1, DetailFieldCount);
    if (!parseFields(substituted, lastRow, table, ui, failedRow)) {
        table.clear();
        return false;
    }
    table.squeeze();
    return true;
}

// The line (counted from 1) of each offset asked for, asked in increasing order.
class LineCounter
{
public:
    explicit LineCounter(const QString &text)
        : m_text(text)
    {}
    int lineAt(qsizetype offset)
    {
        for (; m_position < offset && m_position < m_text.size(); ++m_position) {
            if (m_text.at(m_position) == QLatin1Char('\n'))
                ++m_line;
        }
        return m_line;
    }

private:
    const QString &m_text;
    qsizetype m_position = 0;
    int m_line = 1;
};

QString recordKindName(QChar letter)
{
    if (letter == QLatin1Char('M'))
        return QStringLiteral("master record (M)");
    if (letter == QLatin1Char('C'))
        return QStringLiteral("customer record (C)");
    return QStringLiteral("detail record (D)");
}

// The letter and field count a record must have at its place among the records.
std::pair<QChar, int> expectedLayout(bool first, bool last)
{
    if (first)
        return {QLatin1Char('M'), MasterFieldCount};
    if (last)
        return {QLatin1Char('C'), CustomerFieldCount};
    return {QLatin1Char('D'), DetailFieldCount};
}

// A field's value as the file writes it, where the field starts at the offset: a quoted field
// runs to the quote that closes it, and in any field a pair of double quotes stands for one.
// Apostrophe pairs become a double quote, as the reader turns them, and blanks are trimmed.
// Nothing when a quoted field is left open to the end of its line.
struct WrittenValue
{
    QString value;
    bool hasPair = false; // the field holds a pair of double quotes
};

std::optional<WrittenValue> writtenValue(const QString &text, qsizetype start)
{
    WrittenValue written;
    const qsizetype size = text.size();
    const auto isQuote = [&text, size](qsizetype position) {
        return position < size && text.at(position) == QLatin1Char('"');
    };
    const auto isLineEnd = [&text, size](qsizetype position) {
        return text.at(position) == QLatin1Char('\n')
            || (text.at(position) == QLatin1Char('\r') && position + 1 < size
                && text.at(position + 1) == QLatin1Char('\n'));
    };
    qsizetype position = start;
    const bool quoted = isQuote(position);
    if (quoted)
        ++position;
    while (true) {
        if (position >= size || isLineEnd(position)) {
            if (quoted)
                return std::nullopt;
            break;
        }
        if (isQuote(position) && isQuote(position + 1)) {
            written.value += QLatin1Char('"');
            written.hasPair = true;
            position += 2;
            continue;
        }
        if (quoted ? isQuote(position) : text.at(position) == QLatin1Char(','))
            break;
        written.value += text.at(position);
        ++position;
    }
    written.value.replace(QStringLiteral("''"), QStringLiteral("\""));
    written.value = trimBlanks(written.value);
    return written;
}

} // namespace

SourceText decodeSourceText(const QByteArray &bytes)
{
    static const QByteArray byteOrderMark("\xEF\xBB\xBF");
    const bool marked = bytes.startsWith(byteOrderMark);
    const QByteArrayView body
        = marked ? QByteArrayView(bytes).sliced(byteOrderMark.size()) : QByteArrayView(bytes);
    const bool ascii = std::all_of(body.begin(), body.end(), [](char byte) {
        return (static_cast<unsigned char>(byte) & 0x80) == 0;
    });
    if (!ascii || marked) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(body);
        if (!decoder.hasError())
            return {std::move(text), !ascii};
    }
    return {common::decodeWindows1252(bytes), false};
}

QList<LayoutProblem> layoutProblems(const QString &text)
{
    const QString substituted = protectInchMarks(text);
    // Trailing line ends (and the empty lines they make) are no records.
    QStringView rest(substituted);
    while (rest.endsWith(QLatin1Char('\n')) || rest.endsWith(QLatin1String("\r\n"))) {
        rest.chop(rest.endsWith(QLatin1String("\r\n")) ? 2 : 1);
    }

    struct Record
    {
        int line = 0;
        QStringList fields;
    };
    QList<LayoutProblem> problems;
    QList<Record> records;
    FieldScanner scanner(rest);
    LineCounter lines(substituted);
    Record current;
    while (std::optional<QString> field = scanner.next()) {
        const int line = lines.lineAt(scanner.fieldStart());
        if (current.fields.isEmpty())
            current.line = line;
        if (scanner.unclosedQuote()) {
            problems.append({line,
                             QStringLiteral("A field opens a quote (\") that is never closed; "
                                            "nothing after it can be read.")});
            return problems;
        }
        if (field->contains(QLatin1Char('\n'))) {
            problems.append({line,
                             QStringLiteral("A quoted field runs over the end of the line (into "
                                            "line %1).")
                                 .arg(line + int(field->count(QLatin1Char('\n'))))});
        }
        current.fields.append(*field);
        if (scanner.endedLine()) {
            records.append(std::move(current));
            current = Record();
        }
    }

    for (qsizetype index = 0; index < records.size(); ++index) {
        const Record &record = records.at(index);
        if (record.fields.size() == 1 && record.fields.first().trimmed().isEmpty()) {
            problems.append({record.line,
                             QStringLiteral("The line is blank; every line between the first and "
                                            "the last must be a detail record.")});
            continue;
        }
        const auto [letter, count] = expectedLayout(index == 0, index == records.size() - 1);
        const QString found = record.fields.first().trimmed();
        if (found != QString(letter)) {
            problems.append({record.line,
                             QStringLiteral("The record begins with \"%1\" where the %2 is "
                                            "expected.")
                                 .arg(found, recordKindName(letter))});
        } else if (record.fields.size() != count) {
            problems.append({record.line,
                             QStringLiteral("The record has %1 fields; a %2 has %3.")
                                 .arg(record.fields.size())
                                 .arg(recordKindName(letter))
                                 .arg(count)});
        }
    }
    return problems;
}

QList<QuoteRuleNote> quoteRuleNotes(const QString &text)
{
    // The substitutions keep every pair of characters in its place, so an offset into the
    // substituted text is one into the file's text.
    const QString substituted = protectInchMarks(text);
    QStringView rest(substituted);
    while (rest.endsWith(QLatin1Char('\n')) || rest.endsWith(QLatin1String("\r\n"))) {
        rest.chop(rest.endsWith(QLatin1String("\r\n")) ? 2 : 1);
    }

    struct Found
    {
        QuoteRuleNote note;
        int record = 0;
        int field = 0;
    };
    QList<Found> found;
    FieldScanner scanner(rest);
    LineCounter lines(substituted);
    int record = 0;
    int field = 0;
    while (std::optional<QString> scanned = scanner.next()) {
        const qsizetype start = scanner.fieldStart();
        if (const std::optional<WrittenValue> written = writtenValue(text, start);
            written && written->hasPair) {
            const QString read
                = trimBlanks(scanned->replace(QStringLiteral("''"), QStringLiteral("\"")));
            if (read != written->value)
                found.append(
                    {{lines.lineAt(start), QChar(), 0, written->value, read}, record, field});
        }
        ++field;
        if (scanner.endedLine()) {
            ++record;
            field = 0;
        }
    }

    QList<QuoteRuleNote> notes;
    const int lastRecord = record - 1;
    for (Found &each : found) {
        const auto [letter, count] = expectedLayout(each.record == 0, each.record == lastRecord);
        each.note.recordLetter = letter;
        // Surplus fields of a detail record are appended to its last column.
        each.note.column = qMin(each.field, count - 1);
        notes.append(std::move(each.note));
    }
    return notes;
}

bool parseBidloText(const QString &text, JobTable &table, common::UserInterface &ui)
{
    const QString substituted = protectInchMarks(text);
    const int lineCount = countLines(substituted);
    if (lineCount == 0) {
        table.clear();
        return false;
    }
    int failedRow = 0;
    return fillTable(substituted, lineCount, table, ui, failedRow);
}

bool isBidloFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The first field is "M" or the file is not a Bidlo file, so its first bytes decide; a file
    // saved as UTF-8 may begin with a byte-order mark.
    QByteArray bytes = file.read(4096);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return isBidloText(common::decodeWindows1252(bytes));
}

bool isBidloText(const QString &text)
{
    FieldScanner scanner(text);
    const std::optional<QString> first = scanner.next();
    return first && *first == QLatin1String("M");
}

std::optional<SourceText> readSourceFile(const QString &path, common::UserInterface &ui)
{
    if (!QFileInfo::exists(path)) {
        ui.showMessage(QStringLiteral("ERROR: ") + path + QStringLiteral(" DOES NOT EXIST!"),
                       MessageIcon::Critical);
        return std::nullopt;
    }
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        ui.showMessage(QStringLiteral("ERROR: Could not read ") + path + QStringLiteral(": ")
                           + (file.errorString().isEmpty() ? QStringLiteral("it is not a file")
                                                           : file.errorString()),
                       MessageIcon::Critical);
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    SourceText source = decodeSourceText(bytes);
    source.sha256
        = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    return source;
}

std::optional<QString> readWholeFile(const QString &path, common::UserInterface &ui)
{
    std::optional<SourceText> source = readSourceFile(path, ui);
    if (!source)
        return std::nullopt;
    return std::move(source->text);
}

namespace {

// The table from a file's text: the work file, the fields row by row with the reader's progress,
// and the message of an empty or unreadable file.
bool fillFromSource(const QString &path,
                    SourceText source,
                    JobTable &table,
                    common::UserInterface &ui)
{
    const QString substituted = protectInchMarks(std::move(source.text));
    const int lineCount = countLines(substituted);
    if (lineCount == 0) {
        table.clear();
        ui.showMessage(QStringLiteral("ERROR: The Bidlo Import File ") + path
                           + QStringLiteral(" is empty."),
                       MessageIcon::Critical);
        return false;
    }
    writeWorkFile(path, substituted);

    int failedRow = 0;
    if (!fillTable(substituted, lineCount, table, ui, failedRow)) {
        ui.showMessage(unreadableMessage(path, failedRow, layoutProblems(substituted)),
                       MessageIcon::Critical);
        return false;
    }
    ui.setStatus(QStringLiteral("Reading Bidlo File...100%"));
    return true;
}

} // namespace

bool readBidloFile(const QString &path, JobTable &table, common::UserInterface &ui, QString *sha256)
{
    ui.setStatus(QStringLiteral("Reading Bidlo File..."));
    std::optional<SourceText> source = readSourceFile(path, ui);
    if (!source) {
        table.clear();
        return false;
    }
    if (sha256)
        *sha256 = source->sha256;
    return fillFromSource(path, std::move(*source), table, ui);
}

bool readBidloText(const QString &path,
                   SourceText source,
                   JobTable &table,
                   common::UserInterface &ui)
{
    ui.setStatus(QStringLiteral("Reading Bidlo File..."));
    return fillFromSource(path, std::move(source), table, ui);
}

} // namespace source
