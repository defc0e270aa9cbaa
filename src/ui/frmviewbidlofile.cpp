// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmviewbidlofile.h"

#include "common/userinterface.h"
#include "source/bidlogrid.h"
#include "source/bidloreader.h"
#include "source/jobtable.h"
#include "ui/kit/uiresources.h"
#include "ui/kit/windowplacement.h"

#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ui {

namespace {

// 2000 twips, the width every data column starts with.
constexpr int columnWidth = 133;

// Any letter other than 'M' or 'D' gets the customer caption; the constructor only ever passes
// 'M', 'D' or 'C', and getBidlo calls this again to rebuild the detail caption with its line
// count.
QString kindCaption(QChar kind)
{
    if (kind == QLatin1Char('M'))
        return QStringLiteral("Master record (M): the job");
    if (kind == QLatin1Char('D'))
        return QStringLiteral("Detail records (D): the estimate's lines");
    return QStringLiteral("Customer record (C)");
}

// Builds a read-only grid (no edit triggers) in which one cell at a time is selected, so
// showFileLine can point at a single field.
QTableWidget *makeGrid(QWidget *parent, const QString &name)
{
    auto *grid = new QTableWidget(parent);
    grid->setObjectName(name);
    grid->setFont(ui::formFont());
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->setAlternatingRowColors(true);
    grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    grid->setWordWrap(false);
    // Every row has the same fixed height taken from the font: a font 14 pixels high gives rows of
    // 20 pixels, and rows are never sized one by one.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return grid;
}

} // namespace

// The panes are built in the order master, detail, customer, and getBidlo relies on that order
// when it takes m_blocks[0], [1] and [2]. The grids start with no columns; setUpBlock gives them
// their columns once a file has been read.
FrmViewBidloFile::FrmViewBidloFile(source::JobTable &table,
                                   common::UserInterface &ui,
                                   QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_table(table)
    , m_ui(ui)
{
    setObjectName(QStringLiteral("FrmViewBidloFile"));
    setWindowTitle(QStringLiteral("View Bidlo File"));
    setWindowIcon(ui::applicationIcon());
    setFont(ui::formFont());
    closeOnEscape(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 6);
    layout->setSpacing(6);
    // Each entry gives a record letter and the object name of its grid.
    const struct
    {
        char kind;
        const char *name;
    } kinds[] = {{'M', "LvMaster"}, {'D', "LV"}, {'C', "LvCustomer"}};
    for (const auto &kind : kinds) {
        Block block;
        block.kind = QLatin1Char(kind.kind);
        auto *pane = new QWidget(this);
        block.caption = new QLabel(kindCaption(block.kind), pane);
        QFont bold = block.caption->font();
        bold.setBold(true);
        block.caption->setFont(bold);
        block.grid = makeGrid(pane, QLatin1String(kind.name));
        auto *paneLayout = new QVBoxLayout(pane);
        paneLayout->setContentsMargins(0, 4, 0, 0);
        paneLayout->setSpacing(2);
        paneLayout->addWidget(block.caption);
        paneLayout->addWidget(block.grid, 1);
        // The master and customer records are one line each; the detail records take the rest.
        layout->addWidget(pane, block.kind == QLatin1Char('D') ? 1 : 0);
        // The block holds plain pointers to the caption and grid, which belong to the pane and so
        // to this window.
        m_blocks.append(block);
    }
    resize(1000, 520);
}

// A linear search over the three blocks; any letter other than 'M', 'D' or 'C' gives nullptr.
QTableWidget *FrmViewBidloFile::grid(QChar kind) const
{
    for (const Block &block : m_blocks) {
        if (block.kind == kind)
            return block.grid;
    }
    return nullptr;
}

// The description list counts from 0 for field 1, hence the column - 1 below; value() gives an
// empty string past its end, and such a column falls back to the "Field #k" heading. clear() also
// drops the old header items, and the row count goes back to 0 so addRecord appends from the
// grid's first row.
void FrmViewBidloFile::setUpBlock(Block &block, const QString &descriptionLine, int fieldCount)
{
    block.descriptions = source::columnDescriptions(descriptionLine);
    QTableWidget *grid = block.grid;
    grid->clear();
    grid->setRowCount(0);
    grid->setColumnCount(fieldCount);
    // Column 0 is the record letter; column k is the record's field k, headed by its number and
    // its description.
    auto *letter = new QTableWidgetItem(QStringLiteral("Kind"));
    letter->setToolTip(QStringLiteral("The record letter: M master, D detail, C customer"));
    grid->setHorizontalHeaderItem(0, letter);
    // For column 3 described "Qty" on a detail grid the heading is "3  Qty" and the tool tip
    // "Field 3 of the detail record: Qty"; with no description they are "Field #3" and "Field 3 of
    // the detail record". columnOf reads the "Field #k" form back.
    for (int column = 1; column < fieldCount; ++column) {
        const QString description = block.descriptions.value(column - 1);
        auto *heading = new QTableWidgetItem(
            description.isEmpty() ? QStringLiteral("Field #%1").arg(column)
                                  : QStringLiteral("%1  %2").arg(column).arg(description));
        heading->setToolTip(
            QStringLiteral("Field %1 of the %2 record%3")
                .arg(column)
                .arg(block.kind == QLatin1Char('M')       ? QStringLiteral("master")
                         : block.kind == QLatin1Char('D') ? QStringLiteral("detail")
                                                          : QStringLiteral("customer"))
                .arg(description.isEmpty() ? QString() : QStringLiteral(": ") + description));
        grid->setHorizontalHeaderItem(column, heading);
        grid->setColumnWidth(column, columnWidth);
    }
    // Column 0 only holds the record letter, so it is set narrower after the loop.
    grid->setColumnWidth(0, 48);
}

// Appends one grid row holding the first fieldCount values of the table's row. The vertical header
// carries the file line as text, and showFileLine finds a record by comparing that text.
void FrmViewBidloFile::addRecord(Block &block, int row, int fieldCount, int fileLine)
{
    QTableWidget *grid = block.grid;
    const int gridRow = grid->rowCount();
    grid->insertRow(gridRow);
    grid->setVerticalHeaderItem(gridRow, new QTableWidgetItem(QString::number(fileLine)));
    for (int column = 0; column < fieldCount; ++column) {
        auto *cell = new QTableWidgetItem(m_table.value(row, column));
        if (column == 0)
            cell->setTextAlignment(Qt::AlignCenter);
        grid->setItem(gridRow, column, cell);
    }
}

// The grids are emptied before reading, so a file that fails to read never leaves the previous
// file's records on show.
void FrmViewBidloFile::getBidlo(const QString &path)
{
    for (Block &block : m_blocks) {
        block.grid->clear();
        block.grid->setRowCount(0);
        block.grid->setColumnCount(0);
    }
    if (!source::readBidloFile(path, m_table, m_ui))
        return;

    const QStringList descriptionLines = source::readColumnDescriptionLines();
    Block &master = m_blocks[0];
    Block &detail = m_blocks[1];
    Block &customer = m_blocks[2];
    setUpBlock(master, descriptionLines.value(0), source::MasterFieldCount);
    setUpBlock(detail, descriptionLines.value(1), source::DetailFieldCount);
    setUpBlock(customer, descriptionLines.value(2), source::CustomerFieldCount);

    // Every record is one line of the file: the master record the first, detail row r line
    // r + 1, the customer record the last. Detail records run as long as their letter is "D".
    addRecord(master, 0, source::MasterFieldCount, 1);
    int detailCount = 0;
    for (int row = 1; row < m_table.lastRow() && m_table.value(row, 0) == QLatin1String("D");
         ++row) {
        addRecord(detail, row, source::DetailFieldCount, row + 1);
        ++detailCount;
        // Lets the window repaint and take input while a long list of detail records is inserted.
        m_ui.processEvents();
    }
    addRecord(customer, m_table.lastRow(), source::CustomerFieldCount, m_table.lastRow() + 1);
    detail.caption->setText(kindCaption(QLatin1Char('D'))
                            + QStringLiteral(" \u2014 %1 lines").arg(detailCount));

    // The one-line grids are as tall as their header, one row and a scroll bar.
    for (Block *single : {&master, &customer}) {
        QTableWidget *grid = single->grid;
        grid->resizeRowsToContents();
        grid->horizontalHeader()->setMinimumHeight(grid->horizontalHeader()->sizeHint().height());
        const int height = grid->horizontalHeader()->sizeHint().height()
            + grid->verticalHeader()->length() + grid->horizontalScrollBar()->sizeHint().height()
            + 2 * grid->frameWidth() + 2;
        grid->setFixedHeight(height);
    }
}

// An empty field, or one that neither matches a description nor names an existing "Field #k"
// column, gives column 1, the record's first field. indexOf takes the first match, so when two
// columns share a description the earlier one is chosen.
int FrmViewBidloFile::columnOf(const Block &block, const QString &field) const
{
    if (field.isEmpty())
        return 1;
    const qsizetype described = block.descriptions.indexOf(field);
    if (described >= 0)
        return int(described) + 1;
    // Static, so the pattern is compiled once for all calls.
    static const QRegularExpression numbered(QStringLiteral("^Field #(\\d+)$"));
    const QRegularExpressionMatch match = numbered.match(field);
    if (match.hasMatch() && match.captured(1).toInt() < block.grid->columnCount())
        return match.captured(1).toInt();
    return 1;
}

// Searches the master, detail and customer grids in that order and stops at the first row whose
// header text equals the line number. Every row has a header item because addRecord sets one for
// each row. Focus moves to the grid so the keyboard carries on from the chosen cell.
bool FrmViewBidloFile::showFileLine(int line, const QString &field)
{
    for (const Block &block : std::as_const(m_blocks)) {
        QTableWidget *grid = block.grid;
        for (int row = 0; row < grid->rowCount(); ++row) {
            if (grid->verticalHeaderItem(row)->text() != QString::number(line))
                continue;
            const int column = columnOf(block, field);
            grid->setCurrentCell(row, column);
            grid->scrollToItem(grid->item(row, column), QAbstractItemView::PositionAtCenter);
            grid->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return false;
}

} // namespace ui
