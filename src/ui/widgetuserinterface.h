// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/userinterface.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace importing {
struct JobCheck;
}

namespace ui {

class FrmStatus;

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
    void openStatusWindow() override;
    // Closes and destroys the progress window: the next one starts again with "Ready...".
    void closeStatusWindow() override;
    void openSettingsWindow() override;
    // The import preview: the check's problems and plan with Import and Cancel (an import run's
    // approval).
    bool approveImport(const importing::JobCheck &report);

    // A message box with one button per answer (see MessageBox::choose).
    int choose(common::Question question, const QString &text, const QStringList &answers) override;

    // What openSettingsWindow() opens; nothing when unset.
    void setSettingsWindowOpener(std::function<void()> opener);
    // What double-clicking a problem of the preview does: show the checked file at the line.
    void setFileLineOpener(std::function<void(const QString &path, int line)> opener);

    // The progress window, or null when there is none.
    FrmStatus *statusWindow() const;

private:
    FrmStatus *ensureStatusWindow();
    void runPendingEvents();

    QPointer<QWidget> m_window;
    QPointer<FrmStatus> m_status;
    QElapsedTimer m_sinceEvents;
    std::function<void()> m_settingsOpener;
    std::function<void(const QString &, int)> m_fileLineOpener;
};

} // namespace ui
