// SPDX-License-Identifier: GPL-3.0-or-later
#include "mapcolnum.h"

#include "common/programfolder.h"
#include "source/bidlogrid.h"
#include "ui/kit/uiresources.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ui {

MapColNum::MapColNum(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("MapColNum"));
    setWindowTitle(QStringLiteral("Custom Column Mapping..."));
    setWindowIcon(ui::applicationIcon());

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("LV"));
    m_list->setFont(ui::formFont());
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAlternatingRowColors(true);
    m_list->setHeaderLabels(
        {QStringLiteral("Map Column #"), QStringLiteral("Column Field Description")});
    m_list->setColumnWidth(0, 120);
    m_list->header()->setStretchLastSection(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    resize(440, 480);
}

void MapColNum::getFields(const QString &recordLetter)
{
    int lineNumber = 0;
    if (recordLetter == QLatin1String("M"))
        lineNumber = 1;
    else if (recordLetter == QLatin1String("D"))
        lineNumber = 2;
    else if (recordLetter == QLatin1String("C"))
        lineNumber = 3;
    if (lineNumber == 0)
        return;

    const QString line
        = source::readFileLine(common::editableFilePath(QStringLiteral("customfields.inc")),
                               lineNumber);
    const QStringList descriptions = source::columnDescriptions(line);
    // Each description becomes a row numbered from 1, so the third description is shown as column
    // 3. Rows are added to whatever the list already holds, since the list is not cleared first.
    for (qsizetype column = 0; column < descriptions.size(); ++column) {
        auto *item
            = new QTreeWidgetItem(m_list, {QString::number(column + 1), descriptions.at(column)});
        item->setTextAlignment(0, Qt::AlignCenter);
    }
    // An empty index leaves no row current or highlighted when the dialog opens.
    m_list->setCurrentIndex(QModelIndex());
}

} // namespace ui
