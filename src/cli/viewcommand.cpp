// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands.h"
#include "commandsupport.h"
#include "consoleuserinterface.h"

#include "source/bidlogrid.h"
#include "source/bidloreader.h"
#include "source/jobtable.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QTextStream>

namespace cli {

namespace {

QString jsonString(const QString &text)
{
    QString quoted;
    quoted.reserve(text.size() + 2);
    quoted.append(QLatin1Char('"'));
    for (const QChar character : text) {
        switch (character.unicode()) {
        case '"':
            quoted.append(QLatin1String("\\\""));
            break;
        case '\\':
            quoted.append(QLatin1String("\\\\"));
            break;
        case '\n':
            quoted.append(QLatin1String("\\n"));
            break;
        case '\r':
            quoted.append(QLatin1String("\\r"));
            break;
        case '\t':
            quoted.append(QLatin1String("\\t"));
            break;
        default:
            if (character.unicode() < 0x20)
                quoted.append(
                    QStringLiteral("\\u%1").arg(character.unicode(), 4, 16, QLatin1Char('0')));
            else
                quoted.append(character);
        }
    }
    quoted.append(QLatin1Char('"'));
    return quoted;
}

// Writes the job table as compact JSON on one line: lastRow, then rows, each row an array of
// columnCount strings taken through table.value.
void printJson(QTextStream &out, const source::JobTable &table)
{
    out << "{\"lastRow\": " << table.lastRow() << ", \"rows\": [";
    for (int row = 0; row < table.rowCount(); ++row) {
        // The opening bracket carries the separator, so no comma trails the last row.
        out << (row == 0 ? "[" : ", [");
        for (int column = 0; column < source::JobTable::columnCount; ++column) {
            if (column > 0)
                out << ", ";
            out << jsonString(table.value(row, column));
        }
        out << "]";
    }
    out << "]}" << Qt::endl;
}

// A field is quoted only when it holds a comma, double quote, CR or LF, with inner quotes doubled:
// a"b,c becomes "a""b,c".
QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"'))
        && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The headings line comes first, then one line per grid line, each ending in LF.
void printCsv(QTextStream &out, const source::BidloGrid &grid)
{
    auto printLine = [&out](const QStringList &cells) {
        QStringList fields;
        for (const QString &cell : cells)
            fields.append(csvField(cell));
        out << fields.join(QLatin1Char(',')) << '\n';
    };
    printLine(grid.headings);
    for (const source::GridLine &line : grid.lines)
        printLine(line.cells);
    out.flush();
}

// An aligned table: every column as wide as its widest cell, description lines underlined.
void printTable(QTextStream &out, const source::BidloGrid &grid)
{
    // Widths start from the headings, so the number of headings fixes the number of columns; cells
    // beyond the last heading are neither measured nor printed.
    QList<qsizetype> widths;
    for (const QString &heading : grid.headings)
        widths.append(heading.size());
    for (const source::GridLine &line : grid.lines) {
        for (qsizetype column = 0; column < line.cells.size() && column < widths.size(); ++column)
            widths[column] = qMax(widths[column], line.cells.at(column).size());
    }
    auto format = [&widths](const QStringList &cells) {
        QString text;
        for (qsizetype column = 0; column < widths.size(); ++column) {
            if (column > 0)
                text.append(QLatin1String("  "));
            // value() gives an empty cell for a short row, and leftJustified pads but never cuts a
            // longer cell.
            text.append(cells.value(column).leftJustified(widths.at(column)));
        }
        // Trailing padding is removed, so an underline below is exactly as long as the visible
        // text.
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        return text;
    };
    out << format(grid.headings) << '\n';
    for (const source::GridLine &line : grid.lines) {
        const QString text = format(line.cells);
        out << text << '\n';
        if (line.isDescription)
            out << QString(text.size(), QLatin1Char('-')) << '\n';
    }
    out.flush();
}

} // namespace

int runView(const QStringList &arguments, Console console)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Shows a Bidlo import file as the file viewer does: a line per record with "
                       "the column descriptions of customfields.inc above each block."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("format"),
                      QStringLiteral("Output format: table (default), csv, or json (every row of "
                                     "the job table, columns 0 to 29, as stored)."),
                      QStringLiteral("format"),
                      QStringLiteral("table")});
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The Bidlo import file."));
    QString help;
    if (const std::optional<int> status
        = parseCommandLine(parser,
                           arguments,
                           console,
                           QStringLiteral("Usage: corvix-cli view [options] FILE"),
                           help))
        return *status;
    const QString format = parser.value(QStringLiteral("format"));
    if (format != QLatin1String("table") && format != QLatin1String("csv")
        && format != QLatin1String("json"))
        return usageError(console, QStringLiteral("unknown format '%1'").arg(format), help);
    if (parser.positionalArguments().size() != 1)
        return usageError(console, QStringLiteral("view takes exactly one FILE"), help);

    const QString path = parser.positionalArguments().first();
    ConsoleUserInterface ui(console.out, console.err, console.errIsTerminal);
    // Progress is for a person watching a terminal, never part of the output.
    ui.setQuiet(format != QLatin1String("table") || !console.errIsTerminal);
    if (!QFileInfo::exists(path)) {
        // The reader's own message for a missing file.
        source::readWholeFile(path, ui);
        return Failure;
    }
    if (!source::isBidloFile(path)) {
        ui.showMessage(QStringLiteral("ERROR: Not a valid Bidlo Import File!"),
                       common::MessageIcon::Critical,
                       QStringLiteral("Corvix"));
        return Failure;
    }
    source::JobTable table;
    // readBidloFile reports its own failure through ui; only the status is returned here.
    if (!source::readBidloFile(path, table, ui))
        return Failure;

    // JSON is built from the raw table, so the column description lines are read only for table
    // and csv output.
    if (format == QLatin1String("json")) {
        printJson(console.out, table);
        return Success;
    }
    const source::BidloGrid grid
        = source::buildBidloGrid(table, source::readColumnDescriptionLines());
    if (format == QLatin1String("csv"))
        printCsv(console.out, grid);
    else
        printTable(console.out, grid);
    return Success;
}

} // namespace cli
