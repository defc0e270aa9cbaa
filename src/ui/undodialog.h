// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "undo/undo.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace ui {

// "Undo an Import": what undoing one import will do, as a short summary over a table of the
// records it deletes, puts back and leaves, grouped and folded; Undo carries it out (the caller
// does, on undoChosen), and the window then shows what was done the same way, with Close.
class UndoDialog : public QDialog
{
    Q_OBJECT

public:
    explicit UndoDialog(const undo::UndoPlan &plan, QWidget *parent = nullptr);

    const undo::UndoPlan &plan() const { return m_plan; }
    // The outcome: one line per record as the undo reports them, and the journal's number of
    // the undo (0 when it could not be recorded).
    void showOutcome(const QStringList &lines, qint64 undoRun);
    // The undo could not be carried out at all: why, and Close.
    void showFailure(const QString &reason);

    QString summary() const;
    QTreeWidget *table() const { return m_table; }

signals:
    void undoChosen();

private:
    void fillPlan();

    undo::UndoPlan m_plan;
    QLabel *m_summary = nullptr;
    QTreeWidget *m_table = nullptr;
    QPushButton *m_undo = nullptr;
    QPushButton *m_cancel = nullptr;
};

// A record type of the journal in words: "ItemNonInventory" is "Item", "PurchaseOrder"
// "Purchase order".
QString recordTypeText(const QString &objectType);

} // namespace ui
