// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmviewbidlofile.h"

#include "common/userinterface.h"
#include "source/bidlogrid.h"
#include "source/bidloreader.h"
#include "source/jobtable.h"
#include "ui/kit/uiresources.h"

#include <QTreeWidget>
#include <QVBoxLayout>

namespace ui {

namespace {

// 2000 twips, the width every column starts with.
constexpr int columnWidth = 133;

QTreeWidgetItem *addLine(QTreeWidget *list, const QStringList &cells, bool bold)
{
    auto *item = new QTreeWidgetItem(list, cells);
    if (bold) {
        QFont font = list->font();
        font.setBold(true);
        // Description lines stand out from the records below them.
        const QBrush shade(QColor(0xe6, 0xee, 0xf8));
        for (int column = 0; column < list->columnCount(); ++column) {
            item->setFont(column, font);
            item->setBackground(column, shade);
        }
    }
    return item;
}

} // namespace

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

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("LV"));
    m_list->setFont(ui::formFont());
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAlternatingRowColors(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    resize(960, 420);
}

void FrmViewBidloFile::printHeader(const QString &descriptionLine)
{
    const QStringList descriptions = source::columnDescriptions(descriptionLine);
    if (!descriptions.isEmpty())
        addLine(m_list, descriptions, true);
}

void FrmViewBidloFile::getBidlo(const QString &path)
{
    m_list->clear();
    m_list->setColumnCount(0);
    m_fileLines.clear();
    if (!source::readBidloFile(path, m_table, m_ui))
        return;

    const QStringList descriptionLines = source::readColumnDescriptionLines();
    const source::BidloGrid grid = source::buildBidloGrid(m_table, {});
    m_list->setHeaderLabels(grid.headings);
    for (int column = 0; column < grid.headings.size(); ++column)
        m_list->setColumnWidth(column, columnWidth);

    // The grid without descriptions holds the master line, the detail lines and the customer
    // line; the description lines go above their blocks.
    const qsizetype detailCount = grid.lines.size() - 2;
    // Every record is one line of the file: the master record the first, detail row r line
    // r + 1, the customer record the last.
    printHeader(descriptionLines.value(0));
    m_fileLines.insert(1, addLine(m_list, grid.lines.first().cells, false));
    printHeader(descriptionLines.value(1));
    for (qsizetype line = 1; line <= detailCount; ++line) {
        m_fileLines.insert(int(line) + 1, addLine(m_list, grid.lines.at(line).cells, false));
        m_ui.processEvents();
    }
    printHeader(descriptionLines.value(2));
    m_fileLines.insert(m_table.lastRow() + 1, addLine(m_list, grid.lines.last().cells, false));
}

bool FrmViewBidloFile::showFileLine(int line)
{
    QTreeWidgetItem *item = m_fileLines.value(line);
    if (!item)
        return false;
    m_list->setCurrentItem(item);
    m_list->scrollToItem(item, QAbstractItemView::PositionAtCenter);
    return true;
}

} // namespace ui
