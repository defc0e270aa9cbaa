// SPDX-License-Identifier: GPL-3.0-or-later
#include "historywindow.h"

#include "journal/journal.h"
#include "qbxml/failurereport.h"
#include "qbxml/jobstate.h"
#include "ui/kit/messagebox.h"
#include "ui/kit/uiresources.h"
#include "ui/kit/windowplacement.h"
#include "undodialog.h"
#include "widgetuserinterface.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ui {

namespace {

// The order matches the header labels set in the constructor; StateColumn is last, stretches, and
// is left out of the column sizing in reload.
enum RunColumn {
    NumberColumn,
    TimeColumn,
    KindColumn,
    JobColumn,
    CompanyColumn,
    CreatedColumn,
    ModifiedColumn,
    DeletedColumn,
    ErrorsColumn,
    StateColumn
};

// The one data role holds a different value in each of three columns: the run number in
// NumberColumn, the run kind as an int in KindColumn, and whether the run can be undone in
// StateColumn.
constexpr int numberRole = Qt::UserRole;

// An undo run names the run it undoes; the return after the switch covers a value outside the
// three kinds.
QString kindText(const journal::RunEntry &run)
{
    switch (run.kind) {
    case journal::RunKind::Import:
        return QStringLiteral("Import");
    case journal::RunKind::Removal:
        return QStringLiteral("Removal");
    case journal::RunKind::Undo:
        return QStringLiteral("Undo of run %1").arg(run.undoes);
    }
    return {};
}

} // namespace

// The journal is not opened here but on the first reload. Until then m_journal is empty, and
// undoSelected returns at once even though the undo button starts out enabled.
HistoryWindow::HistoryWindow(qbxml::JobState &state,
                             processor::RequestProcessorFactory factory,
                             WidgetUserInterface &ui,
                             QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_state(state)
    , m_factory(std::move(factory))
    , m_ui(ui)
{
    setObjectName(QStringLiteral("HistoryWindow"));
    setWindowTitle(QStringLiteral("History"));
    setWindowIcon(applicationIcon());
    setFont(formFont());
    closeOnEscape(this);

    m_journalLabel = new QLabel(this);
    m_journalLabel->setObjectName(QStringLiteral("LblJournal"));
    m_journalLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_runs = new QTreeWidget(this);
    m_runs->setObjectName(QStringLiteral("LvRuns"));
    m_runs->setRootIsDecorated(false);
    m_runs->setUniformRowHeights(true);
    m_runs->setAlternatingRowColors(true);
    m_runs->setAllColumnsShowFocus(true);
    m_runs->setHeaderLabels({QStringLiteral("Run"),
                             QStringLiteral("Date"),
                             QStringLiteral("Kind"),
                             QStringLiteral("Job"),
                             QStringLiteral("Company"),
                             QStringLiteral("Created"),
                             QStringLiteral("Modified"),
                             QStringLiteral("Deleted"),
                             QStringLiteral("Errors"),
                             QStringLiteral("State")});
    m_runs->header()->setStretchLastSection(true);
    // Selecting another run refreshes its records and the undo button; reload blocks this signal
    // while it rebuilds the list and then calls both itself.
    connect(m_runs, &QTreeWidget::itemSelectionChanged, this, [this] {
        showRecords();
        updateButtons();
    });

    m_records = new QTreeWidget(this);
    m_records->setObjectName(QStringLiteral("LvRecords"));
    m_records->setRootIsDecorated(false);
    m_records->setUniformRowHeights(true);
    m_records->setAlternatingRowColors(true);
    m_records->setHeaderLabels({QStringLiteral("Request"),
                                QStringLiteral("Record"),
                                QStringLiteral("Name"),
                                QStringLiteral("What happened"),
                                QStringLiteral("QuickBooks' answer")});
    m_records->header()->setStretchLastSection(true);

    // The & marks the mnemonic key, and the buddy lets that key move the focus to the list.
    auto *runsLabel = new QLabel(QStringLiteral("&Runs, newest first:"), this);
    runsLabel->setBuddy(m_runs);
    auto *recordsLabel = new QLabel(QStringLiteral("Re&cords of the selected run:"), this);
    recordsLabel->setBuddy(m_records);

    auto *top = new QWidget(this);
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addWidget(runsLabel);
    topLayout->addWidget(m_runs, 1);
    auto *bottom = new QWidget(this);
    auto *bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->addWidget(recordsLabel);
    bottomLayout->addWidget(m_records, 1);
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(top);
    splitter->addWidget(bottom);

    m_undoButton = new QPushButton(QStringLiteral("&Undo This Import..."), this);
    m_undoButton->setObjectName(QStringLiteral("CmdUndo"));
    connect(m_undoButton, &QPushButton::clicked, this, &HistoryWindow::undoSelected);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("CmdClose"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_journalLabel, 1);
    buttons->addWidget(m_undoButton);
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);
    resize(1020, 560);
}

HistoryWindow::~HistoryWindow() = default;

void HistoryWindow::reload()
{
    // Read before clearing, because clear() drops the current item.
    const qint64 selected = selectedRun();
    // Keeps clearing and refilling the list from firing itemSelectionChanged for each item.
    const QSignalBlocker blocker(m_runs);
    m_runs->clear();
    // The journal is opened only once. When opening fails, its error takes the label's place, the
    // records list is emptied and the button updated; the next reload tries to open it again.
    if (!m_journal) {
        const auto opened = journal::Journal::open();
        if (!opened) {
            m_journalLabel->setText(opened.error());
            showRecords();
            updateButtons();
            return;
        }
        m_journal = opened.value();
    }
    m_journalLabel->setText(
        QStringLiteral("Journal: %1").arg(QDir::toNativeSeparators(m_journal->path())));
    const QList<journal::RunEntry> runs = m_journal->runs();
    // Walks the journal's list from its end, so the last listed run comes first.
    for (auto listed = runs.crbegin(); listed != runs.crend(); ++listed) {
        // The list of runs comes without records; the counts need them.
        const journal::RunEntry run = m_journal->run(listed->number).value_or(*listed);
        const journal::RunCounts counts = run.counts();
        auto *item = new QTreeWidgetItem(m_runs);
        item->setText(NumberColumn, QString::number(run.number));
        item->setText(TimeColumn,
                      run.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        item->setText(KindColumn, kindText(run));
        item->setText(JobColumn, run.jobName);
        item->setToolTip(JobColumn, QDir::toNativeSeparators(run.jobPath));
        // Without a company name the company file's name is shown without its folder and last
        // suffix: "C:/Books/Acme.Co.qbw" shows as "Acme.Co".
        item->setText(CompanyColumn,
                      run.companyName.isEmpty() ? QFileInfo(run.companyFile).completeBaseName()
                                                : run.companyName);
        item->setToolTip(CompanyColumn, QDir::toNativeSeparators(run.companyFile));
        item->setText(CreatedColumn, QString::number(counts.created));
        item->setText(ModifiedColumn, QString::number(counts.modified));
        item->setText(DeletedColumn, QString::number(counts.deleted));
        item->setText(ErrorsColumn, QString::number(counts.errors));
        item->setText(StateColumn, stateOf(run));
        if (counts.errors > 0)
            item->setIcon(ErrorsColumn, pictureIcon(QStringLiteral("error")));
        for (int column : {NumberColumn, CreatedColumn, ModifiedColumn, DeletedColumn, ErrorsColumn})
            item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
        item->setData(NumberColumn, numberRole, run.number);
        item->setData(KindColumn, numberRole, int(run.kind));
        // An import can be undone only when no run undid it and it did not go through the Web
        // Connector. Import run 7 undone by run 9 stores false and shows "undone by run 9".
        item->setData(StateColumn,
                      numberRole,
                      run.kind == journal::RunKind::Import && !m_journal->undoneBy(run.number)
                          && run.serviceJob == 0);
    }
    // StateColumn is left out because it stretches to fill the rest of the width.
    for (int column = 0; column < StateColumn; ++column)
        m_runs->resizeColumnToContents(column);
    // Falls back to the top row, the newest run, when the earlier selection is no longer listed or
    // there was none. Because signals are blocked, the records and button are refreshed by hand
    // below.
    if (!selectRun(selected) && m_runs->topLevelItemCount() > 0)
        m_runs->setCurrentItem(m_runs->topLevelItem(0));
    showRecords();
    updateButtons();
}

// The undo note replaces the run's own outcome, and the Web Connector note is added to whichever
// text remains: an outcome undone by run 12 through queued job 3 gives "undone by run 12; through
// the Web Connector (queued job 3)".
QString HistoryWindow::stateOf(const journal::RunEntry &run) const
{
    QString state = run.outcome;
    if (const qint64 undo = m_journal->undoneBy(run.number))
        state = QStringLiteral("undone by run %1").arg(undo);
    if (run.serviceJob)
        state += QStringLiteral("; through the Web Connector (queued job %1)").arg(run.serviceJob);
    return state;
}

// Makes the row both current and selected; outside reload this fires itemSelectionChanged, which
// refreshes the records and the undo button.
bool HistoryWindow::selectRun(qint64 number)
{
    for (int row = 0; row < m_runs->topLevelItemCount(); ++row) {
        QTreeWidgetItem *item = m_runs->topLevelItem(row);
        if (item->data(NumberColumn, numberRole).toLongLong() == number) {
            m_runs->setCurrentItem(item);
            item->setSelected(true);
            m_runs->scrollToItem(item);
            return true;
        }
    }
    return false;
}

// 0 stands for no current run, and every caller treats it so.
qint64 HistoryWindow::selectedRun() const
{
    const QTreeWidgetItem *item = m_runs->currentItem();
    return item ? item->data(NumberColumn, numberRole).toLongLong() : 0;
}

// Reads the selected run again from the journal rather than from its list item. A failed record
// reads "failed" whatever its change; a record with no change is captioned by its status code.
void HistoryWindow::showRecords()
{
    m_records->clear();
    const qint64 number = selectedRun();
    if (!m_journal || number == 0)
        return;
    const std::optional<journal::RunEntry> run = m_journal->run(number);
    if (!run)
        return;
    for (const journal::RecordEntry &record : run->records) {
        QString happened = journal::changeName(record.change);
        if (record.isError())
            happened = QStringLiteral("failed");
        else if (record.change == journal::Change::None)
            happened = record.statusCode == QLatin1String("3100")
                ? QStringLiteral("already in QuickBooks, used")
                : QStringLiteral("no change");
        auto *item = new QTreeWidgetItem(m_records,
                                         {record.requestKind,
                                          recordTypeText(record.objectType),
                                          record.name,
                                          happened,
                                          record.statusMessage});
        // The error icon goes in the "What happened" column, and the tool tip carries QuickBooks'
        // full answer in case the stretched last column cuts it short.
        if (record.isError())
            item->setIcon(3, pictureIcon(QStringLiteral("error")));
        item->setToolTip(4, record.statusMessage);
    }
    // The last column stretches, so only the first four are sized to their contents.
    for (int column = 0; column < 4; ++column)
        m_records->resizeColumnToContents(column);
}

// Reads the flag that reload stored with each run; the tool tip says why the button is off when it
// is.
void HistoryWindow::updateButtons()
{
    const QTreeWidgetItem *item = m_runs->currentItem();
    const bool undoable = item && item->data(StateColumn, numberRole).toBool();
    m_undoButton->setEnabled(undoable);
    m_undoButton->setToolTip(undoable ? QStringLiteral("Delete what this import created and put "
                                                       "back what it changed")
                                      : QStringLiteral("Only an import that was not undone, made "
                                                       "on this computer, can be undone"));
}

void HistoryWindow::undoSelected()
{
    const qint64 number = selectedRun();
    // Only one undo at a time: nothing happens while an earlier undo window is still visible.
    if (number == 0 || !m_journal || (m_undo && m_undo->isVisible()))
        return;
    const QString title = QStringLiteral("Undo an Import");
    // The journal's own refusal (no such run, or one that cannot be undone) is shown as
    // information, before the main window is asked anything.
    const common::Result<journal::RunEntry> run = undo::runToUndo(*m_journal, number);
    if (!run) {
        MessageBox::show(this, run.error(), common::MessageIcon::Information, title);
        return;
    }
    // A guard that answers false cancels the undo before QuickBooks is asked anything.
    if (m_busyGuard && !m_busyGuard(true))
        return;
    // Asking QuickBooks what it holds now takes a moment: the progress shows meanwhile.
    m_ui.openStatusWindow();
    m_ui.setStatus(QStringLiteral("Looking at what run %1 left in QuickBooks...").arg(number));
    std::optional<undo::UndoPlan> plan;
    try {
        const common::Result<undo::UndoPlan> planned
            = undo::planUndo(*run, m_factory, m_state, m_ui);
        m_ui.closeStatusWindow();
        if (planned)
            plan = planned.value();
        else
            MessageBox::show(this, planned.error(), common::MessageIcon::Exclamation, title);
    } catch (const processor::ProcessorError &error) {
        m_ui.closeStatusWindow();
        qbxml::reportExchangeFailure(error.description(),
                                     m_state.settings.companyFile,
                                     m_state.results,
                                     m_ui);
    }
    // The guard is released after planning whether the plan succeeded, was refused, or failed with
    // a ProcessorError.
    if (m_busyGuard)
        m_busyGuard(false);
    if (!plan)
        return;
    // The window deletes itself when closed, and the QPointer then turns null, so undoDialog()
    // returns nullptr and the next undoSelected may start again. open() shows it window-modal and
    // returns at once; the undo itself is carried out when the user chooses it.
    m_undo = new UndoDialog(*plan, this);
    m_undo->setAttribute(Qt::WA_DeleteOnClose);
    UndoDialog *dialog = m_undo;
    connect(dialog, &UndoDialog::undoChosen, this, [this, dialog] { carryOut(dialog); });
    dialog->open();
}

// Runs when the undo window asks for the undo. A refusal from the busy guard closes the window
// without touching QuickBooks.
void HistoryWindow::carryOut(UndoDialog *dialog)
{
    if (m_busyGuard && !m_busyGuard(true)) {
        dialog->reject();
        return;
    }
    m_ui.openStatusWindow();
    m_ui.setStatus(QStringLiteral("Undoing run %1...").arg(dialog->plan().run.number));
    // carryOutUndo writes the number of the undo run it records here; after a ProcessorError it
    // stays 0, and no run is selected afterwards.
    qint64 undoRun = 0;
    try {
        const QStringList lines
            = undo::carryOutUndo(dialog->plan(), *m_journal, m_factory, m_state, m_ui, &undoRun);
        m_ui.closeStatusWindow();
        dialog->showOutcome(lines, undoRun);
    } catch (const processor::ProcessorError &error) {
        m_ui.closeStatusWindow();
        qbxml::reportExchangeFailure(error.description(),
                                     m_state.settings.companyFile,
                                     m_state.results,
                                     m_ui);
        dialog->showFailure(error.description());
    }
    if (m_busyGuard)
        m_busyGuard(false);
    // The list is read again so the undone import shows its new state, and then the new undo run
    // is selected.
    reload();
    if (undoRun)
        selectRun(undoRun);
}

} // namespace ui
