// SPDX-License-Identifier: GPL-3.0-or-later
#include "bidloreader.h"

#include "common/numbers.h"
#include "common/userinterface.h"
#include "common/windows1252.h"
#include "fieldscanner.h"
#include "jobtable.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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

// The work copy is for the user to look at; a folder that cannot be written to does not stop the
// read, which goes on from memory.
void writeWorkFile(const QString &path, const QString &text)
{
    QSaveFile file(path + QStringLiteral(".out"));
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
        table.cell(0, column) = *field;
    }

    std::optional<QString> lookAhead = reader.next();
    int customerRow = lastRow;
    for (int row = 1; row <= lastRow - 1; ++row) {
        failedRow = row;
        if (!lookAhead)
            return false;
        table.cell(row, 0) = *lookAhead;
        lookAhead = reader.next();
        int column = 1;
        // Columns 1 to 28 take the fields after the letter whatever they hold; from column 29 on,
        // fields are appended until one is a record letter.
        while (lookAhead && !(isRecordLetter(*lookAhead) && column == DetailFieldCount - 1)) {
            table.cell(row, column) += *lookAhead;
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
    table.cell(customerRow, 0) = *lookAhead;
    for (int column = 1; column < CustomerFieldCount; ++column) {
        std::optional<QString> field = reader.next();
        if (!field)
            return false;
        table.cell(customerRow, column) = *field;
    }
    return true;
}

} // namespace

bool isBidloFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The first field is "M" or the file is not a Bidlo file, so its first bytes decide.
    const QString start = common::decodeWindows1252(file.read(4096));
    FieldScanner scanner(start);
    const std::optional<QString> first = scanner.next();
    return first && *first == QLatin1String("M");
}

std::optional<QString> readWholeFile(const QString &path, common::UserInterface &ui)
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
    return common::decodeWindows1252(file.readAll());
}

bool readBidloFile(const QString &path, JobTable &table, common::UserInterface &ui)
{
    ui.setStatus(QStringLiteral("Reading Bidlo File..."));
    std::optional<QString> text = readWholeFile(path, ui);
    if (!text) {
        table.clear();
        return false;
    }
    const QString substituted = protectInchMarks(std::move(*text));
    const int lineCount = countLines(substituted);
    if (lineCount == 0) {
        table.clear();
        ui.showMessage(QStringLiteral("ERROR: The Bidlo Import File ") + path
                           + QStringLiteral(" is empty."),
                       MessageIcon::Critical);
        return false;
    }
    const int lastRow = lineCount - 1;
    table.reset(lastRow + 1, DetailFieldCount);
    writeWorkFile(path, substituted);

    int failedRow = 0;
    if (!parseFields(substituted, lastRow, table, ui, failedRow)) {
        table.clear();
        ui.showMessage(truncatedMessage(path, failedRow), MessageIcon::Critical);
        return false;
    }
    ui.setStatus(QStringLiteral("Reading Bidlo File...100%"));
    return true;
}

} // namespace source
