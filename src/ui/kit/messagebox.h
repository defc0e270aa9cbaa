// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/userinterface.h"

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>

namespace ui {

// Every message box of the desktop program goes through here, so that tests can answer boxes
// without a modal loop: after setNextAnswer() or setAutoAnswer() a box is not shown but answered
// at once, and its text, icon and title are kept in shownMessages().
class MessageBox
{
public:
    struct Shown
    {
        QString text;
        common::MessageIcon icon;
        QString title;
    };

    // Shows a box with an OK button and waits until it is closed.
    static void show(QWidget *parent,
                     const QString &text,
                     common::MessageIcon icon,
                     const QString &title = QStringLiteral("Corvix"));

    // Shows a box with the given buttons and returns the one pressed.
    static QMessageBox::StandardButton ask(QWidget *parent,
                                           const QString &text,
                                           common::MessageIcon icon,
                                           const QString &title,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton);

    // Shows a box with one button per answer, the last one also taken by Escape, and returns the
    // index of the answer chosen (-1 when the box was closed without one). The test seam answers
    // with the standard buttons Yes, No and Cancel for the first, second and third answer.
    static int choose(QWidget *parent,
                      const QString &text,
                      common::MessageIcon icon,
                      const QString &title,
                      const QStringList &answers);

    // A box as show() and ask() would show it, for callers that show it themselves.
    static QMessageBox *create(QWidget *parent,
                               const QString &text,
                               common::MessageIcon icon,
                               const QString &title,
                               QMessageBox::StandardButtons buttons = QMessageBox::Ok);

    // Test seam. The next box is answered with the button instead of being shown.
    static void setNextAnswer(QMessageBox::StandardButton button);
    // Every box is answered with the button (NoButton ends this).
    static void setAutoAnswer(QMessageBox::StandardButton button);
    // The boxes answered by the seam, oldest first.
    static QList<Shown> shownMessages();
    static void clearShownMessages();
};

} // namespace ui
