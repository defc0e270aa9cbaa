// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QList>

class QComboBox;
class QLineEdit;

namespace settings {
class SettingsStore;
}

namespace ui {

// "Custom fields...": the four custom-field slots, each a field name, the column of the Bidlo file
// that holds its value and the record the value comes from (master, the item's own detail line or
// customer). It reads the slots from the store when it is made; "OK" writes all twelve settings,
// "CANCEL" none. The store must outlive the window.
class FrmCustomFields : public QDialog
{
    Q_OBJECT

public:
    explicit FrmCustomFields(settings::SettingsStore &store, QWidget *parent = nullptr);

    // "OK": stores the names, then the columns (a column that is not a number is refused with a
    // message of its own and stored empty), then the records, and closes the window.
    void save();
    // The column map of the record kind slot 0 to 3 is set to, shown modally.
    void showColumnMap(int slot);

private:
    void load();

    settings::SettingsStore &m_store;
    QList<QLineEdit *> m_names;
    QList<QLineEdit *> m_columns;
    QList<QComboBox *> m_rows;
};

} // namespace ui
