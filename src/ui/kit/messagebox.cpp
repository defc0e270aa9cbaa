// SPDX-License-Identifier: GPL-3.0-or-later
#include "messagebox.h"

#include <QPushButton>

namespace ui {

namespace {

// Answers queued by setNextAnswer() are used oldest first. While any is queued, a box is answered
// from here before autoAnswer is looked at.
QList<QMessageBox::StandardButton> nextAnswers;
// NoButton means there is no automatic answer. Any other button answers every box once the queue
// is empty.
QMessageBox::StandardButton autoAnswer = QMessageBox::NoButton;
// Filled only by the seam paths of ask() and choose(); boxes shown for real are not recorded here.
QList<MessageBox::Shown> answeredMessages;

// Exclamation maps to Qt's Warning icon. The return after the switch covers a value outside the
// enumeration.
QMessageBox::Icon boxIcon(common::MessageIcon icon)
{
    switch (icon) {
    case common::MessageIcon::None:
        return QMessageBox::NoIcon;
    case common::MessageIcon::Information:
        return QMessageBox::Information;
    case common::MessageIcon::Exclamation:
        return QMessageBox::Warning;
    case common::MessageIcon::Critical:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

} // namespace

void MessageBox::show(QWidget *parent,
                      const QString &text,
                      common::MessageIcon icon,
                      const QString &title)
{
    ask(parent, text, icon, title, QMessageBox::Ok, QMessageBox::Ok);
}

QMessageBox::StandardButton MessageBox::ask(QWidget *parent,
                                            const QString &text,
                                            common::MessageIcon icon,
                                            const QString &title,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton)
{
    // The seam is on while a queued answer or an auto answer exists. Queued answers come first, so
    // setNextAnswer(No) together with setAutoAnswer(Yes) answers No once and Yes after that.
    if (!nextAnswers.isEmpty() || autoAnswer != QMessageBox::NoButton) {
        answeredMessages.append({text, icon, title});
        return nextAnswers.isEmpty() ? autoAnswer : nextAnswers.takeFirst();
    }
    QMessageBox *box = create(parent, text, icon, title, buttons);
    box->setDefaultButton(defaultButton);
    // exec() returns the value of the pressed standard button, so the cast gives back that button.
    // The box is deleted here because ask() created it and nothing else keeps it.
    const auto answer = static_cast<QMessageBox::StandardButton>(box->exec());
    delete box;
    return answer;
}

int MessageBox::choose(QWidget *parent,
                       const QString &text,
                       common::MessageIcon icon,
                       const QString &title,
                       const QStringList &answers)
{
    // A button's position in this list is the answer index the seam returns: Yes gives 0, No gives
    // 1, Cancel gives 2.
    static const QList<QMessageBox::StandardButton> seamButtons
        = {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    if (!nextAnswers.isEmpty() || autoAnswer != QMessageBox::NoButton) {
        answeredMessages.append({text, icon, title});
        const QMessageBox::StandardButton button
            = nextAnswers.isEmpty() ? autoAnswer : nextAnswers.takeFirst();
        // A button that is not in the list gives -1. An index past the answers also gives -1: with
        // two answers, Cancel (index 2) reads as a box closed without an answer.
        const qsizetype index = seamButtons.indexOf(button);
        return index < answers.size() ? int(index) : -1;
    }
    QMessageBox *box = create(parent, text, icon, title, QMessageBox::NoButton);
    QList<QAbstractButton *> buttons;
    // Every answer button takes AcceptRole, and the order of this list is the index returned
    // below.
    for (const QString &answer : answers)
        buttons.append(box->addButton(answer, QMessageBox::AcceptRole));
    if (!buttons.isEmpty()) {
        box->setDefaultButton(qobject_cast<QPushButton *>(buttons.first()));
        box->setEscapeButton(buttons.last());
    }
    box->exec();
    // When the box was closed without one of these buttons, clickedButton() is not in the list,
    // and indexOf gives -1.
    const int index = int(buttons.indexOf(box->clickedButton()));
    delete box;
    return index;
}

QMessageBox *MessageBox::create(QWidget *parent,
                                const QString &text,
                                common::MessageIcon icon,
                                const QString &title,
                                QMessageBox::StandardButtons buttons)
{
    auto *box = new QMessageBox(boxIcon(icon), title, text, buttons, parent);
    box->setObjectName(QStringLiteral("MessageBox"));
    return box;
}

void MessageBox::setNextAnswer(QMessageBox::StandardButton button)
{
    nextAnswers.append(button);
}

void MessageBox::setAutoAnswer(QMessageBox::StandardButton button)
{
    autoAnswer = button;
}

QList<MessageBox::Shown> MessageBox::shownMessages()
{
    return answeredMessages;
}

void MessageBox::clearShownMessages()
{
    // Queued answers are dropped as well, but an auto answer stays on until
    // setAutoAnswer(NoButton) is called.
    answeredMessages.clear();
    nextAnswers.clear();
}

} // namespace ui
