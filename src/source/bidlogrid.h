// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace source {

class JobTable;

// One line of the file viewer's grid: a description line (shown bold) or a record's data columns.
struct GridLine
{
    QStringList cells;
    bool isDescription = false;
};

// The job as the file viewer shows it: 29 columns "Field #1" to "Field #29", where the column
// whose heading ends in k shows data column k; a description line above each block, then the
// master record, the detail records and the customer record. Record letters are not shown.
struct BidloGrid
{
    QStringList headings;
    QList<GridLine> lines;
};

// The three description lines (master, detail, customer) come from customfields.inc; an empty or
// missing line leaves its description out.
BidloGrid buildBidloGrid(const JobTable &table, const QStringList &descriptionLines);

// The descriptions of one description line: its comma-separated entries without the first one,
// which only labels the line.
QStringList columnDescriptions(const QString &descriptionLine);

// Line n (counted from 1) of a single-byte text file; empty when the file cannot be read or has
// fewer lines.
QString readFileLine(const QString &path, int lineNumber);

// The three description lines of customfields.inc in the data folder (common::editableFilePath).
QStringList readColumnDescriptionLines();

} // namespace source
