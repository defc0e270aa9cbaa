// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;

namespace common {
class UserInterface;
}

namespace source {}

namespace source {
class JobTable;
}

namespace ui {

// The raw Bidlo file as a grid: 29 columns "Field #1" to "Field #29", the master, detail and
// customer records one line each, with the bold description line of customfields.inc above each
// block. One window serves the whole program; viewing another file replaces its contents.
class FrmViewBidloFile : public QWidget
{
    Q_OBJECT

public:
    // The file is read into the program's job table; the reader's progress and messages go to the
    // user interface.
    FrmViewBidloFile(source::JobTable &table, common::UserInterface &ui, QWidget *parent = nullptr);

    // Reads the file at path and shows it. A file that cannot be read leaves the grid empty
    // (the reader has told the user why).
    void getBidlo(const QString &path);

    // Selects and scrolls to the record of the file's line (counted from 1) in the grid shown;
    // false when no record of the grid starts there.
    bool showFileLine(int line);

    // Adds one description line in bold: its entries after the first, which only labels the
    // line. An empty line adds nothing.
    void printHeader(const QString &descriptionLine);

private:
    source::JobTable &m_table;
    common::UserInterface &m_ui;
    QTreeWidget *m_list;
    QHash<int, QTreeWidgetItem *> m_fileLines; // the file's line -> its record's grid line
};

} // namespace ui
