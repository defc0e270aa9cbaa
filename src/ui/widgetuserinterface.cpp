// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgetuserinterface.h"

#include "frmcheck.h"
#include "frmstatus.h"
#include "import/jobcheck.h"
#include "ui/kit/messagebox.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace ui {

namespace {

constexpr qint64 eventIntervalMs = 20;

} // namespace

WidgetUserInterface::WidgetUserInterface(QWidget *window)
    : m_window(window)
{
    m_sinceEvents.start();
}

WidgetUserInterface::~WidgetUserInterface()
{
    delete m_status;
}

void WidgetUserInterface::showMessage(const QString &text,
                                      common::MessageIcon icon,
                                      const QString &title)
{
    MessageBox::show(m_window, text, icon, title);
}

int WidgetUserInterface::choose(common::Question question,
                                const QString &text,
                                const QStringList &answers)
{
    const QString title = question == common::Question::Undo ? QStringLiteral("Undo Last Import")
                                                             : QStringLiteral("Corvix");
    return MessageBox::choose(m_window, text, common::MessageIcon::Exclamation, title, answers);
}

void WidgetUserInterface::setStatus(const QString &text)
{
    FrmStatus *status = ensureStatusWindow();
    status->setStatusText(text);
    if (status->isVisible())
        runPendingEvents();
}

void WidgetUserInterface::processEvents()
{
    if (m_sinceEvents.elapsed() >= eventIntervalMs)
        runPendingEvents();
}

void WidgetUserInterface::openStatusWindow()
{
    FrmStatus *status = ensureStatusWindow();
    status->show();
    status->raise();
    runPendingEvents();
}

void WidgetUserInterface::closeStatusWindow()
{
    delete m_status;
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
    m_sinceEvents.restart();
}

bool WidgetUserInterface::approveImport(const importing::JobCheck &report)
{
    ui::FrmCheck preview(report,
                         QFileInfo(report.path).fileName(),
                         ui::FrmCheck::Mode::Preview,
                         m_window);
    if (m_fileLineOpener) {
        preview.setLineOpener(
            [this, path = report.path](int line) { m_fileLineOpener(path, line); });
    }
    return preview.askToImport();
}

void WidgetUserInterface::setFileLineOpener(std::function<void(const QString &, int)> opener)
{
    m_fileLineOpener = std::move(opener);
}

} // namespace ui
