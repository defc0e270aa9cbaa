// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QList>
#include <QPixmap>

class QLabel;
class QTimer;

namespace ui {

// The update launcher of the program's start. When an updater ("update.exe" on Windows, "update"
// elsewhere) lies in the program folder, it is started as a separate program, and for ten
// seconds the window shows "Updating program, please wait..." with five step pictures lit one
// after the other every half second; then the updater file is deleted and the window closes.
// Without an updater nothing is shown.
class FrmUpdate : public QDialog
{
    Q_OBJECT

public:
    explicit FrmUpdate(QWidget *parent = nullptr);

    // Where the updater is looked for.
    static QString updaterPath();

    // Starts the updater and the timers: true when the window is to be shown. False when there is
    // no updater or it cannot be started; the timers are then stopped and a file that could not
    // be started is left in place.
    bool load();

    // The start-up step: loads the launcher and, with an updater, shows it modally.
    static void runAtStartUp(QWidget *parent);

    // The step picture that lights next, 0 to 4.
    int step() const { return m_step; }
    // Lights step picture step() and moves on to the next (after 4 comes 0).
    void advanceAnimation();
    // Deletes the updater (a file in use or protected stays where it is), stops the timers and
    // closes the window.
    void finish();

private:
    QList<QLabel *> m_steps;
    QPixmap m_idle;
    QPixmap m_active;
    QTimer *m_imageTimer;
    QTimer *m_closeTimer;
    int m_step = 0;
};

} // namespace ui
