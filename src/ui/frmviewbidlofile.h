// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QLabel;
class QTableWidget;

namespace common {
class UserInterface;
}

namespace source {
class JobTable;
}

namespace ui {

// The raw Bidlo file as three grids, one per record kind: the master record, the detail records
// and the customer record. Each grid's header names its kind's columns (the field's number and
// its description from customfields.inc), its first column shows the record letter, and its rows
// are numbered by the file's lines, as the check's problems name them. One window serves the
// whole program; viewing another file replaces its contents.
class FrmViewBidloFile : public QWidget
{
    Q_OBJECT

public:
    // The file is read into the program's job table; the reader's progress and messages go to the
    // user interface.
    FrmViewBidloFile(source::JobTable &table, common::UserInterface &ui, QWidget *parent = nullptr);

    // Reads the file at path and shows it. A file that cannot be read leaves the grids empty
    // (the reader has told the user why).
    void getBidlo(const QString &path);

    // Selects and scrolls to the cell of the file's line (counted from 1) and the field, named as
    // the check names it (a column description, or "Field #k"); the record's first field when
    // the field is empty or not found. False when no record starts on that line.
    bool showFileLine(int line, const QString &field = {});

    // The grid of a record kind ('M', 'D' or 'C').
    QTableWidget *grid(QChar kind) const;

private:
    struct Block
    {
        QChar kind;
        QLabel *caption = nullptr;
        QTableWidget *grid = nullptr;
        QStringList descriptions;
    };
    void setUpBlock(Block &block, const QString &descriptionLine, int fieldCount);
    void addRecord(Block &block, int row, int fieldCount, int fileLine);
    int columnOf(const Block &block, const QString &field) const;

    source::JobTable &m_table;
    common::UserInterface &m_ui;
    QList<Block> m_blocks; // master, detail, customer
};

} // namespace ui
