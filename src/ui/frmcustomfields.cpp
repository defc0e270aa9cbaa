// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmcustomfields.h"

#include "mapcolnum.h"
#include "settings/settingskeys.h"
#include "settings/settingsstore.h"
#include "ui/kit/messagebox.h"
#include "ui/kit/picturebutton.h"
#include "ui/kit/uiresources.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace ui {

namespace {

// Tahoma where it is installed, the windows' own font elsewhere.
QFont dialogFont()
{
    // Tahoma is asked for at the form font's point size, so only the family changes and the size
    // matches the other windows.
    if (QFontDatabase::families().contains(QStringLiteral("Tahoma")))
        return QFont(QStringLiteral("Tahoma"), ui::formFont().pointSize());
    return ui::formFont();
}

// A text is a number only if all of it, trimmed, converts to a double and that double is finite,
// so "12" and " 3.5 " pass while "12a" and an infinite value do not.
bool isNumber(const QString &text)
{
    bool number = false;
    const double value = text.trimmed().toDouble(&number);
    return number && std::isfinite(value);
}

// The stored record of a slot as a list position: a whole number 0, 1 or 2. Anything else (an
// edited settings file may hold anything) shows the master record.
int rowPosition(const QString &stored)
{
    bool number = false;
    const double value = stored.trimmed().toDouble(&number);
    if (!number || !std::isfinite(value))
        return 0;
    // Rounding to the nearest whole number lets "1.0" or "1.2" select position 1, while "2.6"
    // rounds to 3 and falls back to the master record at position 0.
    const double whole = std::nearbyint(value);
    return whole >= 0.0 && whole <= 2.0 ? int(whole) : 0;
}

} // namespace

FrmCustomFields::FrmCustomFields(settings::SettingsStore &store, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
{
    ui::initResources();
    setObjectName(QStringLiteral("FrmCustomFields"));
    setWindowTitle(QStringLiteral("Custom fields..."));
    // The icon comes from the parent's top-level window, so the dialog matches the window it was
    // opened from.
    setWindowIcon(parent ? parent->window()->windowIcon() : ui::applicationIcon());
    setFont(dialogFont());

    auto *frames = new QGridLayout;
    frames->setSpacing(10);
    // Each slot gets its own frame and three editors, each tagged with the slot in its "index"
    // property; load, save and showColumnMap find a slot's editors by the same position in
    // m_names, m_columns and m_rows.
    for (int slot = 0; slot < settings::keys::customFieldSlots; ++slot) {
        auto *frame = new QGroupBox(QStringLiteral("Field %1").arg(slot + 1), this);
        frame->setObjectName(QStringLiteral("Frame"));
        frame->setProperty("index", slot);

        auto *name = new QLineEdit(frame);
        name->setObjectName(QStringLiteral("TxtFieldName"));
        name->setProperty("index", slot);
        auto *column = new QLineEdit(frame);
        column->setObjectName(QStringLiteral("TxtMapDataCol"));
        column->setProperty("index", slot);
        // The column box is about six '0' digits wide plus 12 pixels of margin, enough for a
        // column number but not a name.
        column->setMaximumWidth(column->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 6 + 12);
        auto *rows = new QComboBox(frame);
        rows->setObjectName(QStringLiteral("CboRows"));
        rows->setProperty("index", slot);
        rows->addItems({QStringLiteral("Master (M)"),
                        QStringLiteral("Detail Items (D)"),
                        QStringLiteral("Customer (C)")});
        auto *help = new ui::ClickableLabel(frame);
        help->setObjectName(QStringLiteral("ImgHelp"));
        help->setProperty("index", slot);
        help->setToolTip(QStringLiteral("View Column Map Numbers..."));
        help->setPixmap(ui::picture(QStringLiteral("help"))
                            .scaled(18, 18, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        help->setFixedSize(18, 18);
        help->setCursor(ui::linkPointer());
        // The slot is captured by value, so each frame's help picture opens the column map for its
        // own slot.
        connect(help, &ui::ClickableLabel::clicked, this, [this, slot] { showColumnMap(slot); });

        auto *grid = new QGridLayout(frame);
        grid->setContentsMargins(10, 14, 10, 10);
        grid->setHorizontalSpacing(8);
        grid->addWidget(new QLabel(QStringLiteral("Name:"), frame), 0, 0);
        grid->addWidget(name, 0, 1, 1, 3);
        grid->addWidget(new QLabel(QStringLiteral("Map Column #:"), frame), 1, 0);
        grid->addWidget(column, 1, 1);
        grid->addWidget(help, 1, 2, Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(new QLabel(QStringLiteral("Map to Row(s):"), frame), 2, 0);
        grid->addWidget(rows, 2, 1, 1, 3);
        grid->setColumnStretch(3, 1);

        // Frames fill a grid two to a row: slot 0 at (0,0), slot 1 at (0,1), slot 2 at (1,0), slot
        // 3 at (1,1).
        frames->addWidget(frame, slot / 2, slot % 2);
        m_names.append(name);
        m_columns.append(column);
        m_rows.append(rows);
    }

    auto *okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("CmdOK"));
    okButton->setDefault(true);
    okButton->setMinimumWidth(88);
    auto *cancelButton = new QPushButton(QStringLiteral("CANCEL"), this);
    cancelButton->setObjectName(QStringLiteral("CmdCancel"));
    // Only OK takes Enter: Cancel is not an auto-default button, so pressing Enter in an editor
    // saves.
    cancelButton->setAutoDefault(false);
    cancelButton->setMinimumWidth(88);
    connect(okButton, &QPushButton::clicked, this, &FrmCustomFields::save);
    connect(cancelButton, &QPushButton::clicked, this, &FrmCustomFields::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    layout->addLayout(frames);
    layout->addLayout(buttons);

    // The editors are filled only after all of them exist, because load indexes every slot's
    // widgets.
    load();
}

void FrmCustomFields::load()
{
    for (int slot = 0; slot < settings::keys::customFieldSlots; ++slot) {
        m_names.at(slot)->setText(
            m_store.read(settings::keys::customFields, settings::keys::field(slot + 1)));
        m_columns.at(slot)->setText(
            m_store.read(settings::keys::customFields, settings::keys::mapCol(slot + 1)));
        // A missing record setting reads as "0", and rowPosition maps that, and any value it
        // cannot use, to the master entry.
        m_rows.at(slot)->setCurrentIndex(rowPosition(m_store.read(settings::keys::customFields,
                                                                  settings::keys::mapRow(slot + 1),
                                                                  QStringLiteral("0"))));
    }
}

void FrmCustomFields::save()
{
    for (int slot = 0; slot < settings::keys::customFieldSlots; ++slot)
        m_store.write(settings::keys::customFields,
                      settings::keys::field(slot + 1),
                      m_names.at(slot)->text());
    // An empty column box is a free slot's, not a refused one: it reads as column 0.
    for (QLineEdit *column : std::as_const(m_columns)) {
        // A bad column is reported once per box and its box is emptied, so the write that follows
        // stores it empty.
        if (!column->text().isEmpty() && !isNumber(column->text())) {
            ui::MessageBox::show(this,
                                 QStringLiteral("Only numbers can be entered into Map Data "
                                                "Columns\nCanceled Save!"),
                                 common::MessageIcon::Information);
            column->clear();
        }
    }
    // The columns are written only after the check, so a refused column's text never reaches the
    // store.
    for (int slot = 0; slot < settings::keys::customFieldSlots; ++slot)
        m_store.write(settings::keys::customFields,
                      settings::keys::mapCol(slot + 1),
                      m_columns.at(slot)->text());
    for (int slot = 0; slot < settings::keys::customFieldSlots; ++slot)
        m_store.write(settings::keys::customFields,
                      settings::keys::mapRow(slot + 1),
                      QString::number(m_rows.at(slot)->currentIndex()));
    // Flushing before accept makes the settings reach the store before the dialog reports it was
    // accepted.
    m_store.flush();
    accept();
}

void FrmCustomFields::showColumnMap(int slot)
{
    // A slot outside the list of row boxes does nothing.
    if (slot < 0 || slot >= m_rows.size())
        return;
    // The record letter is the one in brackets at the end of the entry: "Master (M)" gives M.
    const QString rowText = m_rows.at(slot)->currentText();
    // For "Master (M)", which is 10 characters, mid(8, 1) gives "M", the character before the
    // closing bracket; a text shorter than two characters gives an empty letter.
    const QString letter = rowText.size() >= 2 ? rowText.mid(rowText.size() - 2, 1) : QString();
    auto *map = new ui::MapColNum(this);
    // The map window deletes itself on closing, so nothing here keeps or frees it.
    map->setAttribute(Qt::WA_DeleteOnClose);
    map->getFields(letter);
    map->setWindowTitle(QStringLiteral("View Column Mappings - ") + rowText);
    // open() shows the map as a window-modal dialog and returns at once, without waiting for it to
    // close.
    map->open();
}

} // namespace ui
