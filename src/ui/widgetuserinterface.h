// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/result.h"
#include "common/userinterface.h"
#include "import/jobupdate.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace importing {
struct JobCheck;
}
namespace journal {
class Journal;
}

namespace ui {

class FrmStatus;
class ProgressPanel;
struct RerunFacts;

// The desktop program's side of the core's user interface: message boxes (through MessageBox,
// so tests can answer them), the progress window, and pending window events while long work runs.
class WidgetUserInterface : public common::UserInterface
{
public:
    // The window is the parent of the message boxes and of the progress window.
    explicit WidgetUserInterface(QWidget *window);
    ~WidgetUserInterface() override;

    void showMessage(const QString &text, common::MessageIcon icon, const QString &title) override;
    // Creates the progress window (hidden) when there is none yet, as the reader sets its texts
    // even when nobody shows the window; a shown window is repainted at once.
    void setStatus(const QString &text) override;
    // Lets pending events run, at most every 20 ms: the reader calls this after every field.
    // User input waits until the work is done, so that a click cannot start a second import in
    // the middle of the first one.
    void processEvents() override;
    // The count, and the time since the work began, in the main window's status bar; the
    // progress window's bar follows the count.
    void setRequestProgress(qint64 requestsDone, qint64 requestCount) override;
    void openStatusWindow() override;
    // Closes and destroys the progress window: the next one starts again with "Ready...".
    void closeStatusWindow() override;
    void openSettingsWindow() override;
    // The import preview: the check's problems and plan with Import and Cancel (an import run's
    // approval), and for a job imported before the choice of what to send again, which then
    // answers the import's re-run question. The progress window stays out of its way.
    bool approveImport(const importing::JobCheck &report);
    // What earlier imports of the checked job left, from the journal (without one, from the check
    // alone) and the check's look at the company.
    RerunFacts rerunFacts(const importing::JobCheck &report, const journal::Journal *journal) const;
    // Whether a fresh check says what an approved one said: then the approval stands.
    static bool sameDecision(const importing::JobCheck &approved, const importing::JobCheck &fresh);

    // A message box with one button per answer (see MessageBox::choose). A re-run question is
    // answered with the choice made in the decision window, when one was made.
    int choose(common::Question question, const QString &text, const QStringList &answers) override;
    void setRerunAnswer(int answer) { m_rerunAnswer = answer; }
    void clearRerunAnswer() { m_rerunAnswer = -1; }

    // What openSettingsWindow() opens; nothing when unset.
    void setSettingsWindowOpener(std::function<void()> opener);
    // What double-clicking a problem of the preview does: show the checked file at the line and
    // field.
    void setFileLineOpener(
        std::function<void(const QString &path, int line, const QString &field)> opener);
    // What works out, for a job imported before, what updating what was imported would change
    // (see importing::previewUpdate); the decision window shows it. Unset: nothing is shown.
    using UpdatePreviewer
        = std::function<common::Result<importing::UpdatePreview>(const QString &path)>;
    void setUpdatePreviewer(UpdatePreviewer previewer) { m_updatePreviewer = std::move(previewer); }
    // Where status texts show besides the progress window: the main window's status bar.
    void setProgressPanel(ProgressPanel *panel);
    // Added under the success message of an import, for the user to see which company the job
    // went into (empty: nothing is added).
    void setCompanyNote(const QString &note) { m_companyNote = note; }

    // The progress window, or null when there is none.
    FrmStatus *statusWindow() const;

private:
    FrmStatus *ensureStatusWindow();
    void runPendingEvents();

    QPointer<QWidget> m_window;
    QPointer<FrmStatus> m_status;
    QPointer<ProgressPanel> m_panel;
    QElapsedTimer m_sinceEvents;
    std::function<void()> m_settingsOpener;
    std::function<void(const QString &, int, const QString &)> m_fileLineOpener;
    int m_rerunAnswer = -1;
    QString m_companyNote;
    UpdatePreviewer m_updatePreviewer;
};

} // namespace ui
