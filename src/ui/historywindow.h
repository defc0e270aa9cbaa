// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "processor/requestprocessor.h"
#include "undodialog.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace qbxml {
struct JobState;
}
namespace journal {
class Journal;
struct RunEntry;
} // namespace journal

namespace ui {

class WidgetUserInterface;

// "History": every run of the run journal, newest first, with its date, kind, job, company, what
// it created, modified and deleted, its errors and its state (undone, an undo of another run,
// through the Web Connector); below, the selected run's records. Any import that stands can be
// undone from here: the plan is worked out, shown in the undo window, and carried out there.
class HistoryWindow : public QWidget
{
    Q_OBJECT

public:
    HistoryWindow(qbxml::JobState &state,
                  processor::RequestProcessorFactory factory,
                  WidgetUserInterface &ui,
                  QWidget *parent = nullptr);
    ~HistoryWindow() override;

    // Reads the journal again and lists its runs; the selection stays on its run.
    void reload();
    // Selects the run by its number; false when the journal holds none.
    bool selectRun(qint64 number);
    qint64 selectedRun() const;
    // Works out what undoing the selected import would do and shows it in the undo window.
    void undoSelected();

    // Asked before an undo starts (true) and after it ends (false): the main window refuses a
    // start while an import runs, and keeps its own commands off meanwhile.
    void setBusyGuard(std::function<bool(bool busy)> guard) { m_busyGuard = std::move(guard); }

    // The undo window of the last undo, while it is open.
    UndoDialog *undoDialog() const { return m_undo; }

private:
    void showRecords();
    void updateButtons();
    void carryOut(UndoDialog *dialog);
    QString stateOf(const journal::RunEntry &run) const;

    qbxml::JobState &m_state;
    processor::RequestProcessorFactory m_factory;
    WidgetUserInterface &m_ui;
    std::shared_ptr<journal::Journal> m_journal;
    std::function<bool(bool)> m_busyGuard;
    QLabel *m_journalLabel = nullptr;
    QTreeWidget *m_runs = nullptr;
    QTreeWidget *m_records = nullptr;
    QPushButton *m_undoButton = nullptr;
    QPointer<UndoDialog> m_undo;
};

} // namespace ui
