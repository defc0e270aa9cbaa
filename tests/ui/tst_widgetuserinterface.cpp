// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program's user interface for the core: message boxes through the seam, and the
// progress window's life from a hidden status text to its closing.
#include "ui/frmstatus.h"
#include "ui/kit/messagebox.h"
#include "ui/widgetuserinterface.h"

#include <QLabel>
#include <QProgressBar>
#include <QTest>

using common::MessageIcon;
using ui::MessageBox;

// Tests WidgetUserInterface, which shows the core's messages and status on widgets, and its
// FrmStatus progress window. Message tests read MessageBox's record of shown messages instead of
// waiting on real boxes. cleanup clears that record and the automatic answer so no test sees
// another's messages. Status tests follow the window from its hidden creation on the first
// setStatus, through openStatusWindow and closeStatusWindow. They also check how a trailing
// percentage drives the progress bar.
class tst_WidgetUserInterface : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void messagesKeepTextIconAndTitle();
    void progressWindowLivesFromFirstTextToClose();
    void percentagesMoveTheProgressBar_data();
    void percentagesMoveTheProgressBar();
};

void tst_WidgetUserInterface::cleanup()
{
    MessageBox::setAutoAnswer(QMessageBox::NoButton);
    MessageBox::clearShownMessages();
}

void tst_WidgetUserInterface::messagesKeepTextIconAndTitle()
{
    QWidget window;
    ui::WidgetUserInterface ui(&window);
    // One answer is set for each of the two messages below, so neither call waits on a person.
    MessageBox::setNextAnswer(QMessageBox::Ok);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    ui.showMessage(QStringLiteral("Quickbooks is not running."),
                   MessageIcon::Critical,
                   QStringLiteral("Corvix"));
    ui.showMessage(QStringLiteral("Estimate #7 has been sucessfully created"),
                   MessageIcon::None,
                   QStringLiteral("Success"));
    const QList<MessageBox::Shown> shown = MessageBox::shownMessages();
    QCOMPARE(shown.size(), 2);
    // The record keeps the messages in the order they were shown, each with its text, icon and
    // title.
    QCOMPARE(shown.at(0).text, QStringLiteral("Quickbooks is not running."));
    QCOMPARE(shown.at(0).icon, MessageIcon::Critical);
    QCOMPARE(shown.at(1).title, QStringLiteral("Success"));
    QCOMPARE(shown.at(1).icon, MessageIcon::None);

    // The box a person would see carries the same text, icon and title.
    std::unique_ptr<QMessageBox> box(MessageBox::create(&window,
                                                        shown.at(0).text,
                                                        MessageIcon::Exclamation,
                                                        QStringLiteral("Error")));
    // Exclamation becomes QMessageBox's Warning icon, and only an Ok button is offered.
    QCOMPARE(box->icon(), QMessageBox::Warning);
    QCOMPARE(box->windowTitle(), QStringLiteral("Error"));
    QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
}

void tst_WidgetUserInterface::progressWindowLivesFromFirstTextToClose()
{
    QWidget window;
    window.show();
    ui::WidgetUserInterface ui(&window);
    // No status window exists before the first status text.
    QCOMPARE(ui.statusWindow(), nullptr);

    // The reader sets its texts whether or not anyone shows the window.
    ui.setStatus(QStringLiteral("Reading Bidlo File..."));
    QPointer<ui::FrmStatus> status = ui.statusWindow();
    QVERIFY(status && !status->isVisible());
    QCOMPARE(status->windowTitle(), QStringLiteral("Import Status..."));
    QCOMPARE(status->findChild<QLabel *>(QStringLiteral("Label1"))->text(),
             QStringLiteral("Status:"));

    ui.openStatusWindow();
    QVERIFY(status->isVisible());
    // Text set while the window was hidden is kept and shown once it opens.
    QCOMPARE(status->statusText(), QStringLiteral("Reading Bidlo File..."));
    ui.setStatus(QStringLiteral("Gathering Account info..."));
    QCOMPARE(status->findChild<QLabel *>(QStringLiteral("Lblstat"))->text(),
             QStringLiteral("Gathering Account info..."));

    ui.closeStatusWindow();
    QVERIFY(!status);
    ui.openStatusWindow();
    // Reopening builds a fresh window that reads "Ready...", without the texts of the one before.
    QCOMPARE(ui.statusWindow()->statusText(), QStringLiteral("Ready..."));
    ui.closeStatusWindow();
}

void tst_WidgetUserInterface::percentagesMoveTheProgressBar_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    // Only a percentage at the very end moves the bar; -1 marks rows where the bar must stay
    // hidden, including a percentage in the middle of the text.
    QTest::newRow("reading") << "Reading Bidlo File...33%" << 33;
    QTest::newRow("done") << "Reading Bidlo File...100%" << 100;
    QTest::newRow("no percentage") << "Gathering Items info..." << -1;
    QTest::newRow("percentage inside the text") << "Rate 5% applied to items" << -1;
}

void tst_WidgetUserInterface::percentagesMoveTheProgressBar()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    ui::FrmStatus status;
    // Shown first, because a child widget never reports itself visible while its window is hidden.
    status.show();
    status.setStatusText(text);
    auto *bar = status.findChild<QProgressBar *>(QStringLiteral("PrgStatus"));
    QCOMPARE(bar->isVisible(), value >= 0);
    if (value >= 0)
        QCOMPARE(bar->value(), value);
}

QTEST_MAIN(tst_WidgetUserInterface)
#include "tst_widgetuserinterface.moc"
