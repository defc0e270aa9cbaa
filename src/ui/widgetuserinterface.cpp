// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgetuserinterface.h"

#include "frmcheck.h"
#include "frmstatus.h"
#include "import/jobcheck.h"
#include "journal/journal.h"
#include "ui/kit/messagebox.h"
#include "ui/kit/progresspanel.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <utility>

namespace ui {

namespace {

// The shortest gap, in milliseconds, between two event runs started by processEvents().
constexpr qint64 eventIntervalMs = 20;

} // namespace

WidgetUserInterface::WidgetUserInterface(QWidget *window)
    : m_window(window)
{
    // The clock starts with the object, so the first processEvents() call runs events only once 20
    // ms have passed since construction.
    m_sinceEvents.start();
}

WidgetUserInterface::~WidgetUserInterface()
{
    // m_status is a QPointer, so it is null when its parent window has already destroyed the
    // progress window, and deleting null does nothing.
    delete m_status;
}

void WidgetUserInterface::showMessage(const QString &text,
                                      common::MessageIcon icon,
                                      const QString &title)
{
    // The success message names the company the job went into.
    if (title == QLatin1String("Success") && !m_companyNote.isEmpty())
        MessageBox::show(m_window, text + QStringLiteral("\n\n") + m_companyNote, icon, title);
    else
        MessageBox::show(m_window, text, icon, title);
}

int WidgetUserInterface::choose(common::Question question,
                                const QString &text,
                                const QStringList &answers)
{
    // The answer given in the decision window is used once. std::exchange returns it and resets it
    // to -1, so a stored 1 answers this re-run question and the next one is asked again.
    if (question == common::Question::Rerun && m_rerunAnswer >= 0)
        return std::exchange(m_rerunAnswer, -1);
    const QString title = question == common::Question::Undo ? QStringLiteral("Undo an Import")
                                                             : QStringLiteral("Corvix");
    return MessageBox::choose(m_window, text, common::MessageIcon::Exclamation, title, answers);
}

// The text always reaches the progress window, even a hidden one. Events run at once only when a
// shown window or a running panel would display it, and otherwise the text waits.
void WidgetUserInterface::setStatus(const QString &text)
{
    FrmStatus *status = ensureStatusWindow();
    status->setStatusText(text);
    if (m_panel && m_panel->isRunning())
        m_panel->setText(text);
    // Events run here without the 20 ms limit, so each status change is painted as soon as it is
    // set.
    if (status->isVisible() || (m_panel && m_panel->isRunning()))
        runPendingEvents();
}

void WidgetUserInterface::processEvents()
{
    if (m_sinceEvents.elapsed() >= eventIntervalMs)
        runPendingEvents();
}

void WidgetUserInterface::setRequestProgress(qint64 requestsDone, qint64 requestCount)
{
    if (m_panel && m_panel->isRunning())
        m_panel->setCount(requestsDone, requestCount);
    if (m_status)
        m_status->setCount(requestsDone, requestCount);
    // The first and the last count show at once; those between as often as events run.
    if (requestsDone == 0 || requestsDone == requestCount)
        runPendingEvents();
    else
        processEvents();
}

void WidgetUserInterface::openStatusWindow()
{
    FrmStatus *status = ensureStatusWindow();
    status->show();
    status->raise();
    // The panel starts with the progress window's current text, which may have been set while the
    // window was still hidden.
    if (m_panel)
        m_panel->start(status->statusText());
    runPendingEvents();
}

void WidgetUserInterface::closeStatusWindow()
{
    // After this m_status is null, so the next ensureStatusWindow() builds a new window.
    delete m_status;
    if (m_panel)
        m_panel->finish();
}

void WidgetUserInterface::setProgressPanel(ProgressPanel *panel)
{
    m_panel = panel;
}

void WidgetUserInterface::openSettingsWindow()
{
    if (m_settingsOpener)
        m_settingsOpener();
}

void WidgetUserInterface::setSettingsWindowOpener(std::function<void()> opener)
{
    m_settingsOpener = std::move(opener);
}

FrmStatus *WidgetUserInterface::statusWindow() const
{
    return m_status;
}

FrmStatus *WidgetUserInterface::ensureStatusWindow()
{
    if (!m_status)
        m_status = new FrmStatus(m_window);
    return m_status;
}

void WidgetUserInterface::runPendingEvents()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // User input is held back while the work runs. Restarting the clock makes the next
    // processEvents() wait another 20 ms.
    m_sinceEvents.restart();
}

bool WidgetUserInterface::approveImport(const importing::JobCheck &report)
{
    ui::FrmCheck preview(report,
                         QFileInfo(report.path).fileName(),
                         ui::FrmCheck::Mode::Preview,
                         m_window);
    std::shared_ptr<journal::Journal> journal;
    // When the journal cannot be opened, the pointer stays null and rerunFacts() works from the
    // check alone.
    if (auto opened = journal::Journal::open())
        journal = opened.value();
    preview.setRerunFacts(rerunFacts(report, journal.get()));
    if (m_fileLineOpener) {
        preview.setLineOpener([this, path = report.path](int line, const QString &field) {
            m_fileLineOpener(path, line, field);
        });
    }
    // The progress window would stand over the decision: it steps aside until it is made.
    const bool statusShown = m_status && m_status->isVisible();
    if (statusShown)
        m_status->hide();
    if (m_panel && m_panel->isRunning())
        m_panel->setText(QStringLiteral("Waiting for the decision on %1...")
                             .arg(QFileInfo(report.path).fileName()));
    const bool approved = preview.askToImport();
    // The re-run choice is kept only when the import is approved; choose() later uses it for the
    // re-run question.
    if (approved)
        m_rerunAnswer = preview.rerunAnswer();
    // The window is shown again only if it was shown before and still exists after the modal
    // preview.
    if (statusShown && m_status)
        m_status->show();
    return approved;
}

RerunFacts WidgetUserInterface::rerunFacts(const importing::JobCheck &report,
                                           const journal::Journal *journal) const
{
    RerunFacts facts;
    for (const importing::PlannedRecord &record : report.plan.records) {
        // When the plan holds more than one "Job" record, the last one's name is used.
        if (record.kind == QLatin1String("Job"))
            facts.jobName = record.name;
    }
    facts.heldEstimates = report.plan.heldEstimates;
    // With no journal or no job name, the facts hold only the job name and the held estimates, and
    // no update preview is made.
    if (!journal || facts.jobName.isEmpty())
        return facts;
    // The lambda is called only after the loop has filled facts.runs. It checks facts.isRerun()
    // and the previewer first. A previewer error is stored as the failure rather than stopping the
    // preview.
    const auto previewUpdate = [this, &facts, &report, journal] {
        if (!facts.isRerun() || !m_updatePreviewer)
            return;
        const common::Result<importing::UpdatePreview> preview = m_updatePreviewer(report.path);
        if (!preview) {
            facts.updateFailure = preview.error();
            return;
        }
        facts.update = preview->difference;
        if (!preview->edited.isEmpty())
            facts.editedSince = importing::editedText(preview->edited);
    };
    // The imports that made an estimate or purchase orders and were not undone: sending the job
    // again would make those a second time.
    for (const journal::RunEntry &run : journal->importsOfJob(facts.jobName)) {
        // Runs that a later undo has taken back are skipped, since what they made is gone.
        if (journal->undoneBy(run.number))
            continue;
        QStringList made;
        for (const journal::RecordEntry &record :
             run.changed(journal::Change::Created, QStringLiteral("Estimate")))
            made.append(QStringLiteral("estimate #") + record.name);
        for (const journal::RecordEntry &record :
             run.changed(journal::Change::Created, QStringLiteral("PurchaseOrder")))
            made.append(QStringLiteral("purchase order #%1 (%2)").arg(record.name, record.party));
        // A run is listed only when it created at least one estimate. Its purchase orders are
        // named after its estimates.
        if (run.changed(journal::Change::Created, QStringLiteral("Estimate")).isEmpty())
            continue;
        facts.runs.append(
            QStringLiteral("Run %1, %2: %3")
                .arg(run.number)
                .arg(run.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                     made.join(QStringLiteral(", "))));
    }
    previewUpdate();
    return facts;
}

bool WidgetUserInterface::sameDecision(const importing::JobCheck &approved,
                                       const importing::JobCheck &fresh)
{
    // Either check having errors, or the two being of different files, withdraws the approval.
    if (approved.hasErrors() || fresh.hasErrors() || approved.path != fresh.path)
        return false;
    // The plans are compared only by how many records they hold, and the problems by count and
    // then by message in order. For example, two checks with 5 records and the same two problem
    // messages in the same order count as the same decision.
    if (approved.problems.size() != fresh.problems.size()
        || approved.plan.records.size() != fresh.plan.records.size())
        return false;
    for (qsizetype index = 0; index < approved.problems.size(); ++index) {
        if (approved.problems.at(index).message != fresh.problems.at(index).message)
            return false;
    }
    return true;
}

void WidgetUserInterface::setFileLineOpener(
    std::function<void(const QString &, int, const QString &)> opener)
{
    m_fileLineOpener = std::move(opener);
}

} // namespace ui
