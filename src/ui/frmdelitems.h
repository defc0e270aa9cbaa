// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "processor/requestprocessor.h"
#include "removal/jobremoval.h"
#include "widgetuserinterface.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace settings {
class SettingsStore;
}
namespace qbxml {
struct JobState;
}

namespace ui {

// "Remove QB Items...": the job's items, estimates and purchase orders that QuickBooks holds, in
// three tables (an item with its price and cost, a transaction with its date, customer:job or
// vendor, total and the import that made it) whose rows the user ticks, and "Remove Selected",
// which names what it will delete, asks, deletes the ticked ones and lists what is left. The
// window only shows and marks; what is listed and what a mark deletes is JobRemoval's. It is not
// modal: it stays open beside the main window, and names the source file afresh at every load.
class FrmDelItems : public QWidget
{
    Q_OBJECT

public:
    // The state, the store and the parent must outlive the window. The window is shown with
    // empty lists at once, then loads.
    FrmDelItems(qbxml::JobState &state,
                const settings::SettingsStore &store,
                processor::RequestProcessorFactory factory,
                removal::JobRemoval::SourcePath sourcePath,
                QWidget *parent = nullptr);

    // The parent's one removal window: a new one (deleted on closing) is shown and loaded; an
    // open one is only brought to the front.
    static FrmDelItems *showFor(qbxml::JobState &state,
                                const settings::SettingsStore &store,
                                processor::RequestProcessorFactory factory,
                                removal::JobRemoval::SourcePath sourcePath,
                                QWidget *parent);

    // Shows the window with empty lists, runs the queries and fills the lists.
    void load();
    // "Remove Selected": asks before deleting what is marked, deletes it and loads again.
    void removeSelected();

private:
    void fillLists();
    removal::RemovalSelection markedEntries() const;
    QString confirmationText(const removal::RemovalSelection &selection) const;

    ui::WidgetUserInterface m_ui;
    qbxml::JobState &m_state;
    removal::JobRemoval m_removal;
    removal::JobRemoval::SourcePath m_sourcePath;
    QLabel *m_source = nullptr;
    QTreeWidget *m_items = nullptr;
    QTreeWidget *m_estimates = nullptr;
    QTreeWidget *m_purchaseOrders = nullptr;
    QPushButton *m_delete = nullptr;
};

} // namespace ui
