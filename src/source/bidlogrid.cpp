// SPDX-License-Identifier: GPL-3.0-or-later
#include "bidlogrid.h"

#include "bidloreader.h"
#include "common/programfolder.h"
#include "common/windows1252.h"
#include "jobtable.h"

#include <QFile>

namespace source {

namespace {

void addDescription(BidloGrid &grid, const QString &descriptionLine)
{
    const QStringList descriptions = columnDescriptions(descriptionLine);
    // An empty or missing description line adds no line to the grid.
    if (!descriptions.isEmpty())
        grid.lines.append({descriptions, true});
}

void addRecord(BidloGrid &grid, const JobTable &table, int row, int fieldCount)
{
    GridLine line;
    // Column 0 holds the record letter and is skipped, so a master record gives 24 cells under
    // Field #1 to Field #24.
    for (int column = 1; column < fieldCount; ++column)
        line.cells.append(table.value(row, column));
    grid.lines.append(line);
}

} // namespace

QStringList columnDescriptions(const QString &descriptionLine)
{
    if (descriptionLine.isEmpty())
        return {};
    QStringList entries = descriptionLine.split(QLatin1Char(','));
    // Dropping the first entry removes the line's label. For example, "X,Width,Height" gives Width
    // and Height.
    entries.removeFirst();
    return entries;
}

BidloGrid buildBidloGrid(const JobTable &table, const QStringList &descriptionLines)
{
    BidloGrid grid;
    // With DetailFieldCount 30, this gives the headings "Field #1" to "Field #29".
    for (int column = 1; column < DetailFieldCount; ++column)
        grid.headings.append(QStringLiteral("Field #%1").arg(column));

    addDescription(grid, descriptionLines.value(0));
    addRecord(grid, table, 0, MasterFieldCount);

    addDescription(grid, descriptionLines.value(1));
    // Detail rows run from row 1 for as long as column 0 holds "D". The first row without it ends
    // the block.
    for (int row = 1; row < table.rowCount() && table.value(row, 0) == QLatin1String("D"); ++row)
        addRecord(grid, table, row, DetailFieldCount);

    addDescription(grid, descriptionLines.value(2));
    // The customer always comes from the table's last row, whatever the detail loop stopped on.
    addRecord(grid, table, table.lastRow(), CustomerFieldCount);
    return grid;
}

QString readFileLine(const QString &path, int lineNumber)
{
    QFile file(path);
    if (lineNumber < 1 || !file.open(QIODevice::ReadOnly))
        return {};
    QByteArray line;
    for (int number = 1; number <= lineNumber; ++number) {
        if (file.atEnd())
            return {};
        line = file.readLine();
    }
    // Every trailing CR and LF is removed, whatever their order or number.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return common::decodeWindows1252(line);
}

QStringList readColumnDescriptionLines()
{
    const QString path = common::editableFilePath(QStringLiteral("customfields.inc"));
    return {readFileLine(path, 1), readFileLine(path, 2), readFileLine(path, 3)};
}

} // namespace source
