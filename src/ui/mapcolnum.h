// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QTreeWidget;

namespace ui {

// "Custom Column Mapping...": the column numbers of one record kind with their descriptions from
// customfields.inc, so that a custom field's column can be chosen. The custom-field dialog fills
// it with getFields(), sets the caption and shows it modally.
class MapColNum : public QDialog
{
    Q_OBJECT

public:
    explicit MapColNum(QWidget *parent = nullptr);

    // Lists the columns of the record kind "M", "D" or "C"; any other letter lists nothing.
    void getFields(const QString &recordLetter);

private:
    QTreeWidget *m_list;
};

} // namespace ui
