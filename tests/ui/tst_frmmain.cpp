// SPDX-License-Identifier: GPL-3.0-or-later
// The main window driven as a user would: the file pickers, the pop-up menu, the picture buttons,
// an import into the sandbox company, and the drive and folder kept from one start to the next.
#include "uitestsupport.h"

#include "processor/processorfactory.h"
#include "qbxml/jobstate.h"
#include "settings/settingskeys.h"
#include "settings/settingsstore.h"
#include "support/testfiles.h"
#include "ui/frmcheck.h"
#include "ui/frmhelp.h"
#include "ui/frmmain.h"
#include "ui/frmresults.h"
#include "ui/frmstatus.h"
#include "ui/frmviewbidlofile.h"
#include "ui/historywindow.h"
#include "ui/kit/filedialog.h"
#include "ui/kit/messagebox.h"
#include "ui/kit/opendocument.h"
#include "ui/kit/picturebutton.h"
#include "ui/kit/progresspanel.h"
#include "ui/kit/uiresources.h"
#include "ui/undodialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <memory>

using common::MessageIcon;
using ui::MessageBox;
namespace keys = settings::keys;

// Registers the enum with the meta-type system, which QFETCH needs to use it as a data column.
Q_DECLARE_METATYPE(common::MessageIcon)

class tst_FrmMain : public QObject
{
    Q_OBJECT

private slots:
    // The settings file is not created here. Each test starts with an empty store unless it calls
    // useExampleSettings(), so the start checks stop at the missing tax name.
    void init();
    void cleanup();

    void listsOnlyTxtFilesInFileListOrder();
    void popupMenuNeedsRightButtonAndSelection_data();
    void popupMenuNeedsRightButtonAndSelection();
    void startChecksRefuseWithTheirMessages_data();
    void startChecksRefuseWithTheirMessages();
    void importFromTheWindowIntoTheSandbox();
    void reimportAndUndoAnyRunFromTheHistory();
    void revisedJobUpdatesWhatWasImported();
    void picturesHighlightAndResetWithThePointer();
    void driveAndFolderAreRestoredAtTheNextStart();
    void viewerOpensOnlyForBidloFiles();
    void closingTheWindowClosesEveryOtherWindow();
    void firstStartOpensWhereTheProgramWasStarted();
    void fileListFollowsTheFolder();
    void keyboardReachesEveryButton();
    void windowsKeepTheirSizeAndPlace();
    void menuBarHoldsEveryCommand();
    void jobFilesArePickedEveryWay();
    void escapeClosesTheWindows();
    void checkWindowImportsTheJob();
    void failedImportShowsItsError();

private:
    std::unique_ptr<ui::FrmMain> makeWindow(processor::RequestProcessorFactory factory = {});
    // A window on the sandbox company with the example job imported into it (null when the
    // import did not go through).
    std::unique_ptr<ui::FrmMain> exampleImported();
    QString writeJob(const QString &name);
    // The example's settings in the settings file, read by a fresh store.
    void useExampleSettings();
    QTreeWidget *fileList(ui::FrmMain &window);
    QStringList listedFiles(ui::FrmMain &window);

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QTemporaryDir> m_jobs;
    std::unique_ptr<qbxml::JobState> m_state;
    std::unique_ptr<settings::SettingsStore> m_store;
};

void tst_FrmMain::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    m_jobs = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid() && m_jobs->isValid());
    qputenv("CORVIX_HOME", m_home->path().toLocal8Bit());
    qputenv("CORVIX_SETTINGS", m_home->filePath(QStringLiteral("settings.ini")).toLocal8Bit());
    m_state = std::make_unique<qbxml::JobState>();
    m_store = std::make_unique<settings::SettingsStore>();
    MessageBox::clearShownMessages();
    // Message boxes are answered Ok at once. checkWindowImportsTheJob turns this off to get real
    // boxes.
    MessageBox::setAutoAnswer(QMessageBox::Ok);
    // The import preview goes ahead at once.
    ui::FrmCheck::setAutoAnswer(ui::FrmCheck::AutoAnswer::Import);
}

void tst_FrmMain::cleanup()
{
    // Turns the automatic answer off so no answer leaks into the next test.
    MessageBox::setAutoAnswer(QMessageBox::NoButton);
    MessageBox::clearShownMessages();
    m_store.reset();
    m_state.reset();
}

// A null factory means "use the sandbox". Tests that want to watch or stop processor creation pass
// their own.
std::unique_ptr<ui::FrmMain> tst_FrmMain::makeWindow(processor::RequestProcessorFactory factory)
{
    if (!factory)
        factory = processor::requestProcessorFactory(QStringLiteral("sandbox")).value();
    // The window keeps references to *m_state and *m_store, so useExampleSettings(), which
    // replaces m_store, must run before this.
    auto window = std::make_unique<ui::FrmMain>(*m_state, *m_store, factory);
    window->show();
    return window;
}

void tst_FrmMain::useExampleSettings()
{
    QFile::copy(QStringLiteral(CORVIX_SOURCE_DIR "/examples/kitchen-remodel.ini"),
                m_home->filePath(QStringLiteral("settings.ini")));
    QFile::setPermissions(m_home->filePath(QStringLiteral("settings.ini")),
                          QFile::ReadOwner | QFile::WriteOwner);
    // A new store is made because one built earlier would not read the file copied in afterwards.
    m_store = std::make_unique<settings::SettingsStore>();
}

std::unique_ptr<ui::FrmMain> tst_FrmMain::exampleImported()
{
    // Needs the example settings (the tax name among them) or the start checks would stop the
    // import.
    useExampleSettings();
    writeJob(QStringLiteral("kitchen-remodel.txt"));
    auto window = makeWindow();
    window->setBackendName(QStringLiteral("sandbox"));
    // startUp() comes before setting the folder, so the folder set here is not replaced by the one
    // restored at start.
    window->startUp();
    if (!window->setFolderPath(m_jobs->path())
        || !window->selectFile(QStringLiteral("kitchen-remodel.txt")))
        return nullptr;
    // mouseClick runs the whole import, confirmed by FrmCheck's automatic Import answer, before it
    // returns. That is why the response can be checked on the next line.
    QTest::mouseClick(window->findChild<QWidget *>(QStringLiteral("PicGo")), Qt::LeftButton);
    // A response without an estimate-add reply means the import did not go through, and the caller
    // gets null.
    if (!m_state->importResponse.contains(QLatin1String("EstimateAddRs")))
        return nullptr;
    return window;
}

QString tst_FrmMain::writeJob(const QString &name)
{
    QFile example(QStringLiteral(CORVIX_SOURCE_DIR "/examples/kitchen-remodel.txt"));
    // qFatal stops the whole test program, not just one test, when the example job is missing.
    if (!example.open(QIODevice::ReadOnly))
        qFatal("the example job is missing");
    // Returns the full path of the written copy; fileListFollowsTheFolder uses it to delete the
    // file again.
    return testsupport::writeFile(*m_jobs, name, example.readAll());
}

QTreeWidget *tst_FrmMain::fileList(ui::FrmMain &window)
{
    return window.findChild<QTreeWidget *>(QStringLiteral("LstFiles"));
}

// Column 0 holds the file names, read in row order.
QStringList tst_FrmMain::listedFiles(ui::FrmMain &window)
{
    QStringList names;
    QTreeWidget *list = fileList(window);
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        names.append(list->topLevelItem(row)->text(0));
    return names;
}

void tst_FrmMain::listsOnlyTxtFilesInFileListOrder()
{
    // The extension is compared on the last four characters in any letter case; the reader's work
    // copies (".txt.out") and look-alikes (".text") stay out.
    for (const char *name : {"c.text", "b.txt", "A.TXT", "notes.Txt", "b.txt.out", "txt"})
        testsupport::writeFile(*m_jobs, QLatin1String(name), "Notes\r\n");
    // Of the files above, only b.txt, A.TXT and notes.Txt end in ".txt" in any case. "txt" has no
    // dot, and folder.txt below is a folder, not a file.
    writeJob(QStringLiteral("kitchen.txt"));
    QDir(m_jobs->path()).mkdir(QStringLiteral("folder.txt"));

    auto window = makeWindow();
    QVERIFY(window->setFolderPath(m_jobs->path()));
    // Sorted without regard to case: A.TXT before b.txt, even though "b" sorts before "K" in plain
    // byte order.
    QCOMPARE(listedFiles(*window),
             QStringList({QStringLiteral("A.TXT"),
                          QStringLiteral("b.txt"),
                          QStringLiteral("kitchen.txt"),
                          QStringLiteral("notes.Txt")}));
    auto *all = window->findChild<QListWidget *>(QStringLiteral("File1"));
    QVERIFY(all && !all->isVisible());
    // The hidden list holds every file but no folder: the six written above plus kitchen.txt is 7.
    // folder.txt is left out.
    QCOMPARE(all->count(), 7);

    // A job file shows its job, customer and date; another text file is greyed with the reason.
    QTreeWidget *list = fileList(*window);
    // Row 2 is kitchen.txt, the only real job among the four.
    const QTreeWidgetItem *job = list->topLevelItem(2);
    QCOMPARE(job->text(1), QStringLiteral("Henderson Kitchen Remodel"));
    QCOMPARE(job->text(2), QString::fromUtf8("Ren\u00e9e Henderson"));
    QCOMPARE(job->text(3), QStringLiteral("11/30/2026"));
    // Row 0 is A.TXT, which holds only "Notes" and so has no M record.
    const QTreeWidgetItem *notes = list->topLevelItem(0);
    QCOMPARE(notes->text(1), QStringLiteral("Not a Bidlo import file"));
    const QString reason
        = QStringLiteral("Not a Bidlo import file: it does not begin with a master record (M)");
    QCOMPARE(notes->toolTip(1), reason);
    // Selecting a file that is not a job puts the same reason in the last-import text.
    QVERIFY(window->selectFile(QStringLiteral("A.TXT")));
    QCOMPARE(window->lastImportText(), reason);
    // A non-job file is drawn in the palette's disabled text colour; a job file is not.
    QCOMPARE(notes->foreground(0).color(),
             window->palette().color(QPalette::Disabled, QPalette::Text));
    QVERIFY(job->foreground(0).color() != notes->foreground(0).color());

    QTemporaryDir empty;
    // An empty folder gives an empty list.
    QVERIFY(window->setFolderPath(empty.path()));
    QVERIFY(listedFiles(*window).isEmpty());
    // A folder that does not exist is refused, and the folder shown before stays.
    QVERIFY(!window->setFolderPath(m_jobs->filePath(QStringLiteral("gone"))));
    QCOMPARE(window->folderPath(), QDir::toNativeSeparators(empty.path()));
}

void tst_FrmMain::popupMenuNeedsRightButtonAndSelection_data()
{
    // The menu should appear only when all three conditions hold: files are listed, one is
    // selected, and the right button is used.
    QTest::addColumn<bool>("withFiles");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("menuShown");
    QTest::newRow("right click on a selected file") << true << true << int(Qt::RightButton) << true;
    QTest::newRow("right click, nothing selected")
        << true << false << int(Qt::RightButton) << false;
    QTest::newRow("right click on an empty list")
        << false << false << int(Qt::RightButton) << false;
    QTest::newRow("left click on a selected file") << true << true << int(Qt::LeftButton) << false;
}

void tst_FrmMain::popupMenuNeedsRightButtonAndSelection()
{
    QFETCH(bool, withFiles);
    QFETCH(bool, selected);
    QFETCH(int, button);
    QFETCH(bool, menuShown);
    if (withFiles)
        writeJob(QStringLiteral("job.txt"));
    auto window = makeWindow();
    QVERIFY(window->setFolderPath(m_jobs->path()));
    if (selected)
        QVERIFY(window->selectFile(QStringLiteral("job.txt")));

    // The pop-up menu exists as a hidden QMenu child from the start; only its visibility changes.
    auto *menu = window->findChild<QMenu *>(QStringLiteral("MnuHidden"));
    QVERIFY(menu);
    // The mouse's right button, and from the keyboard the menu key and Shift+F10.
    const QList<std::function<void()>> openers = {
        [&] {
            // Sent to the list's viewport, since the items sit there. The release is sent because
            // the test expects the menu on a release, not on a press.
            uitest::sendMouse(fileList(*window)->viewport(),
                              QEvent::MouseButtonRelease,
                              Qt::MouseButton(button),
                              QPoint(200, 200));
        },
        [&] {
            // The keyboard ways run only in right-button rows. In the left-button row they do
            // nothing, so the menu stays hidden there as expected.
            if (button == Qt::RightButton)
                QTest::keyClick(fileList(*window), Qt::Key_Menu);
        },
        [&] {
            if (button == Qt::RightButton)
                QTest::keyClick(fileList(*window), Qt::Key_F10, Qt::ShiftModifier);
        },
    };
    for (const auto &open : openers) {
        open();
        QCOMPARE(menu->isVisible(), menuShown);
        // Hidden after each way so each one is checked from a closed menu.
        menu->hide();
    }
    // The commands about the file; undo and the others are in the menu bar.
    QStringList entries;
    for (const QAction *action : menu->actions()) {
        // Separators are skipped and '&' mnemonic markers removed before the texts are compared.
        if (!action->isSeparator())
            entries.append(action->text().remove(QLatin1Char('&')));
    }
    QCOMPARE(entries,
             QStringList({QStringLiteral("View Bidlo File..."),
                          QStringLiteral("Check File..."),
                          QStringLiteral("Import..."),
                          QStringLiteral("Remove Items from Quickbooks...")}));
}

void tst_FrmMain::startChecksRefuseWithTheirMessages_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("message");
    QTest::addColumn<common::MessageIcon>("icon");
    QTest::addColumn<bool>("opensSettings");

    // A complete three-record job, so the only thing that can stop the start is the missing tax
    // name.
    const QByteArray job = testsupport::bidloLines({testsupport::numberedRecord('M', 25),
                                                    testsupport::numberedRecord('D', 30),
                                                    testsupport::numberedRecord('C', 11)});
    // The empty file name means nothing is written and nothing is selected.
    QTest::newRow("no file selected")
        << QString() << QByteArray() << "Please select a file to import" << MessageIcon::Information
        << false;
    QTest::newRow("first field is not M")
        << "estimate.txt" << QByteArray("D,1,2\r\nC,1\r\n")
        << "ERROR: Not a valid Bidlo Import File!" << MessageIcon::Critical << false;
    // The M test matches case, so a lower-case "m" is refused as well.
    QTest::newRow("lower-case m") << "estimate.txt" << QByteArray("m,1\r\n")
                                  << "ERROR: Not a valid Bidlo Import File!"
                                  << MessageIcon::Critical << false;
    // An empty store asks for an existing tax name before anything is read.
    QTest::newRow("no existing tax name")
        << "estimate.txt" << job << "Please specify your existing tax name under program settings."
        << MessageIcon::Information << true;
}

void tst_FrmMain::startChecksRefuseWithTheirMessages()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, contents);
    QFETCH(QString, message);
    QFETCH(common::MessageIcon, icon);
    QFETCH(bool, opensSettings);

    // Nothing is written for the "no file selected" row.
    if (!fileName.isEmpty())
        testsupport::writeFile(*m_jobs, fileName, contents);
    bool processorMade = false;
    // The factory only records that it was called. Each row must be refused before any processor
    // is made, so the null it returns is never used.
    auto window = makeWindow([&processorMade]() -> std::unique_ptr<processor::RequestProcessor> {
        processorMade = true;
        return {};
    });
    QVERIFY(window->setFolderPath(m_jobs->path()));
    if (!fileName.isEmpty())
        QVERIFY(window->selectFile(fileName));
    QList<bool> settingsOpened;
    // The opener replaces the real settings window and records the modal flag it is called with.
    window->setSettingsWindowOpener([&settingsOpened](bool modal) { settingsOpened.append(modal); });

    QTest::mouseClick(window->findChild<QWidget *>(QStringLiteral("PicGo")), Qt::LeftButton);

    const QList<MessageBox::Shown> shown = MessageBox::shownMessages();
    // Each refusal shows exactly one box, with the program's name as its title.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, message);
    QCOMPARE(shown.first().icon, icon);
    QCOMPARE(shown.first().title, QStringLiteral("Corvix"));
    // The settings window opens without blocking the main window.
    QCOMPARE(settingsOpened, opensSettings ? QList<bool>{false} : QList<bool>{});
    // No processor, no result record and no work copy: the run stopped before reading or sending
    // anything.
    QVERIFY(!processorMade);
    QVERIFY(m_state->results.isEmpty());
    // The check is only meaningful for a named file; with an empty name the right side of the ||
    // makes it pass.
    QVERIFY(!QFile::exists(m_jobs->filePath(fileName + QStringLiteral(".out")))
            || fileName.isEmpty());
    // No status window was ever opened.
    QCOMPARE(window->userInterface().statusWindow(), nullptr);
}

void tst_FrmMain::importFromTheWindowIntoTheSandbox()
{
    useExampleSettings();
    writeJob(QStringLiteral("kitchen-remodel.txt"));

    // Processors are made once the file has been read: the progress window is up by then and
    // shows the run's step, and so does the main window's status bar.
    ui::FrmMain *windowSeen = nullptr;
    QList<bool> statusShown;
    QStringList statusTexts;
    QList<bool> panelShown;
    const auto sandbox = processor::requestProcessorFactory(QStringLiteral("sandbox")).value();
    // The factory reads the window through windowSeen, which is set only after makeWindow returns.
    // That is safe because the factory is first called once the import has started.
    auto window = makeWindow([&]() {
        ui::FrmStatus *status = windowSeen->userInterface().statusWindow();
        // Each processor records whether the status window and the progress panel were showing
        // when it was made.
        statusShown.append(status && status->isVisible());
        statusTexts.append(status ? status->statusText() : QString());
        panelShown.append(windowSeen->progressPanel()->isVisible());
        return sandbox();
    });
    windowSeen = window.get();
    // Chooses the sandbox backend for the status bar text checked below.
    window->setBackendName(QStringLiteral("sandbox"));
    window->startUp();
    QVERIFY(window->setFolderPath(m_jobs->path()));
    QVERIFY(window->selectFile(QStringLiteral("kitchen-remodel.txt")));
    // The status bar says where jobs go, with the sandbox marked.
    QCOMPARE(window->companyText(), QStringLiteral("[SANDBOX] Sandbox Company, not QuickBooks"));
    QCOMPARE(window->lastImportText(), QStringLiteral("Not imported yet"));

    // PicGo runs the whole import. FrmCheck's automatic Import answer in init() confirms the
    // preview.
    QTest::mouseClick(window->findChild<QWidget *>(QStringLiteral("PicGo")), Qt::LeftButton);

    QVERIFY(!statusShown.isEmpty());
    // Checked for every processor, not just the first.
    QVERIFY(!statusShown.contains(false));
    QVERIFY(!panelShown.contains(false));
    // The job's check asks the company first; the import's own session comes after the read.
    QVERIFY(statusTexts.contains(QStringLiteral("Reading Bidlo File...100%")));
    // After the run the status window is gone and the progress panel is hidden again.
    QCOMPARE(window->userInterface().statusWindow(), nullptr);
    QVERIFY(!window->progressPanel()->isVisible());
    QVERIFY(!m_state->results.isEmpty());
    // The success message names the company the job went into.
    const QList<MessageBox::Shown> shown = MessageBox::shownMessages();
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown.last().title, QStringLiteral("Success"));
    // The success box comes last and names the sandbox company.
    QVERIFY2(shown.last().text.startsWith(
                 QLatin1String("Estimate #1 has been sucessfully created\n\n"
                               "The job went into the sandbox company ")),
             qPrintable(shown.last().text));
    QVERIFY(m_state->importRequest.contains(QLatin1String("Henderson Kitchen Remodel")));
    // Requests are logged in the home folder set through CORVIX_HOME, not in the job's folder.
    QVERIFY(QFile::exists(m_home->filePath(QStringLiteral("XMLreq.log"))));
    // No work copy is left in the job's folder.
    QCOMPARE(QDir(m_jobs->path()).entryList(QDir::Files),
             QStringList{QStringLiteral("kitchen-remodel.txt")});
    // After one import the text names run 1.
    QVERIFY2(window->lastImportText().startsWith(QLatin1String("Last import: run 1, ")),
             qPrintable(window->lastImportText()));
    // The status bar counted the requests while the sandbox carried them out.
    const QString requests = QLocale().toString(m_state->importNotes.size());
    // The count is formatted with QLocale, so 1234 requests would read "1,234" in an English
    // locale. Sent and total are equal at the end.
    QCOMPARE(window->progressPanel()->text(),
             QStringLiteral("Sending %1 of %1 requests").arg(requests));
    // The elapsed time is shown with a ':' separator, as in minutes and seconds.
    QVERIFY(window->progressPanel()->elapsedText().contains(QLatin1Char(':')));

    // The results open by themselves on the run's records.
    auto *results = window->findChild<ui::FrmResults *>();
    QVERIFY(results && results->isVisible());
    auto *tree = results->findChild<QTreeWidget *>(QStringLiteral("TV"));
    int records = 0;
    // Only leaves are counted, so group rows do not add to the total compared with the result
    // records.
    for (QTreeWidgetItemIterator line(tree); *line; ++line)
        records += (*line)->childCount() == 0 ? 1 : 0;
    QCOMPARE(records, m_state->results.size());
}

// The revised job imported with the decision window's first choice: the estimate is modified in
// place, keeping its number, and no second question is asked.
void tst_FrmMain::revisedJobUpdatesWhatWasImported()
{
    // The revised job is written next to the example before the first import, so it can be
    // selected afterwards.
    QFile revised(QStringLiteral(CORVIX_SOURCE_DIR "/examples/kitchen-remodel-revised.txt"));
    QVERIFY(revised.open(QIODevice::ReadOnly));
    testsupport::writeFile(*m_jobs, QStringLiteral("revised.txt"), revised.readAll());
    const std::unique_ptr<ui::FrmMain> window = exampleImported();
    QVERIFY(window);
    auto *go = window->findChild<QWidget *>(QStringLiteral("PicGo"));

    MessageBox::clearShownMessages();
    QVERIFY(window->selectFile(QStringLiteral("revised.txt")));
    QTest::mouseClick(go, Qt::LeftButton);
    // A box saying the job was imported before would mean a second question was asked; none may
    // appear.
    for (const MessageBox::Shown &message : MessageBox::shownMessages())
        QVERIFY2(!message.text.contains(QLatin1String("imported into this company before")),
                 qPrintable(message.text));
    // A modify reply without an add reply shows the estimate was changed in place. The delete
    // reply is also expected in the same response.
    QVERIFY(!m_state->importResponse.contains(QLatin1String("EstimateAddRs")));
    QVERIFY(m_state->importResponse.contains(QLatin1String("EstimateModRs")));
    QVERIFY(m_state->importResponse.contains(QLatin1String("TxnDelRs")));
    QVERIFY(!MessageBox::shownMessages().isEmpty());
    QVERIFY2(MessageBox::shownMessages().last().text.startsWith(
                 QLatin1String("Estimate #1 has been updated")),
             qPrintable(MessageBox::shownMessages().last().text));
}

void tst_FrmMain::reimportAndUndoAnyRunFromTheHistory()
{
    const std::unique_ptr<ui::FrmMain> window = exampleImported();
    QVERIFY(window);
    auto *go = window->findChild<QWidget *>(QStringLiteral("PicGo"));

    // Imported again with "everything again" chosen in the decision window: no second question.
    MessageBox::clearShownMessages();
    // Chooses importing everything again, and sets the Import answer back right after so the next
    // click is not affected.
    ui::FrmCheck::setAutoAnswer(ui::FrmCheck::AutoAnswer::ImportEverything);
    QTest::mouseClick(go, Qt::LeftButton);
    ui::FrmCheck::setAutoAnswer(ui::FrmCheck::AutoAnswer::Import);
    for (const MessageBox::Shown &message : MessageBox::shownMessages())
        QVERIFY2(!message.text.contains(QLatin1String("imported into this company before")),
                 qPrintable(message.text));
    // Importing everything again adds a new estimate.
    QVERIFY(m_state->importResponse.contains(QLatin1String("EstimateAddRs")));

    // The history lists every run, newest first.
    window->activateWindow();
    // Ctrl+H reaches the window's shortcut only once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_H, Qt::ControlModifier);
    auto *history = window->findChild<ui::HistoryWindow *>();
    QVERIFY(history && history->isVisible());
    auto *runs = history->findChild<QTreeWidget *>(QStringLiteral("LvRuns"));
    QCOMPARE(runs->topLevelItemCount(), 2);
    // Row 0 is the newest run, 2. Row 1 is the first import, with its kind, customer:job and, in
    // column 5, a number above 20.
    QCOMPARE(runs->topLevelItem(0)->text(0), QStringLiteral("2"));
    QCOMPARE(runs->topLevelItem(1)->text(2), QStringLiteral("Import"));
    QCOMPARE(runs->topLevelItem(1)->text(3),
             QString::fromUtf8("Ren\u00e9e Henderson:Henderson Kitchen Remodel"));
    QVERIFY(runs->topLevelItem(1)->text(5).toInt() > 20);

    // Undo the second run: its plan in the undo window, then what was done.
    const auto undoRun = [&](qint64 number) {
        // The undo window first shows the plan with its groups collapsed. Its own Undo button
        // carries it out, and then the summary says the run was undone.
        QVERIFY(history->selectRun(number));
        QTest::mouseClick(history->findChild<QPushButton *>(QStringLiteral("CmdUndo")),
                          Qt::LeftButton);
        ui::UndoDialog *dialog = history->undoDialog();
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY2(dialog->summary().startsWith(QStringLiteral("Undoing run %1 ").arg(number)),
                 qPrintable(dialog->summary()));
        QVERIFY(dialog->table()->topLevelItemCount() > 0);
        QVERIFY(!dialog->table()->topLevelItem(0)->isExpanded());
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("CmdUndo")),
                          Qt::LeftButton);
        QVERIFY2(dialog->summary().startsWith(QStringLiteral("Run %1 was undone").arg(number)),
                 qPrintable(dialog->summary()));
        dialog->close();
    };
    undoRun(2);
    // The second-to-last import, after the last one was undone.
    undoRun(1);
    // Each undo is recorded as a run of its own, so two imports and two undos give 4 rows.
    QCOMPARE(runs->topLevelItemCount(), 4);
    // Row 3 is the oldest run, run 1; column 9 names the run that undid it.
    QVERIFY2(runs->topLevelItem(3)->text(9).startsWith(QLatin1String("undone by run ")),
             qPrintable(runs->topLevelItem(3)->text(9)));
    // Row 0, the newest, is the undo of run 1.
    QCOMPARE(runs->topLevelItem(0)->text(2), QStringLiteral("Undo of run 1"));
    // An undone run cannot be undone again: its button is off.
    QVERIFY(history->selectRun(1));
    // With run 1 already undone, the history's Undo button is disabled.
    QVERIFY(!history->findChild<QPushButton *>(QStringLiteral("CmdUndo"))->isEnabled());
}

void tst_FrmMain::picturesHighlightAndResetWithThePointer()
{
    auto window = makeWindow();
    QList<ui::PictureButton *> pictures;
    // The four picture buttons, in the order their captions are checked below.
    for (const char *name : {"PicHelp", "PicResults", "PicSettings", "PicGo"})
        pictures.append(window->findChild<ui::PictureButton *>(QLatin1String(name)));
    QVERIFY(!pictures.contains(nullptr));
    QStringList captions;
    // Each caption underlines its mnemonic letter.
    for (const QLabel *caption : window->findChildren<QLabel *>(QStringLiteral("Label2")))
        captions.append(QString(caption->text()).remove(QLatin1Char('&')));
    QCOMPARE(captions,
             QStringList({QStringLiteral("Help"),
                          QStringLiteral("Results"),
                          QStringLiteral("Settings"),
                          QStringLiteral("Import File")}));
    // The normal picture is kept to compare with after the highlight is cleared.
    const QImage normalGo = pictures.at(3)->pixmap().toImage();

    // Hovering shows image 1 (the highlight) and a bitmap cursor.
    uitest::hover(pictures.at(3));
    QCOMPARE(pictures.at(3)->imageIndex(), 1);
    QVERIFY(pictures.at(3)->pixmap().toImage() != normalGo);
    QCOMPARE(window->cursor().shape(), Qt::BitmapCursor);

    // Straight from one picture to the next: the first stays lit.
    uitest::hover(pictures.at(0));
    // Moving from one picture to another does not clear the first highlight; only the backgrounds
    // below reset all four.
    QCOMPARE(pictures.at(0)->imageIndex(), 1);
    QCOMPARE(pictures.at(3)->imageIndex(), 1);

    // For each background, one picture is lit first, then the pointer moves to the background.
    // Every picture must return to image 0 and the cursor to the arrow.
    for (const char *background : {"Frame1", "LstFiles", "FrmMain"}) {
        uitest::hover(pictures.at(2));
        // The file list receives mouse events on its viewport, and "FrmMain" means the window
        // itself.
        QWidget *target = QLatin1String(background) == QLatin1String("LstFiles")
            ? fileList(*window)->viewport()
            : QLatin1String(background) == QLatin1String("FrmMain")
            ? window.get()
            : window->findChild<QWidget *>(QLatin1String(background));
        uitest::hover(target);
        for (const ui::PictureButton *picture : std::as_const(pictures))
            QCOMPARE(picture->imageIndex(), 0);
        QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);
    }
    // After the reset the Go picture is exactly the normal image again.
    QCOMPARE(pictures.at(3)->pixmap().toImage(), normalGo);

    // Every button's pictures come drawn at twice the size too, for screens scaled to 200 %.
    for (const char *image : {"help", "results", "settings", "go"}) {
        // Both the normal and the highlighted picture of each button have a "@2x" resource exactly
        // twice the size of the plain one.
        for (const QString &name :
             QStringList{QLatin1String(image), QLatin1String(image) + "-highlighted"}) {
            const QPixmap sharp(QStringLiteral(":/icons/") + name + QStringLiteral("@2x.png"));
            QCOMPARE(sharp.size(), ui::picture(name).size() * 2);
        }
    }
}

void tst_FrmMain::driveAndFolderAreRestoredAtTheNextStart()
{
    writeJob(QStringLiteral("first.txt"));
    writeJob(QStringLiteral("second.txt"));
    {
        // The window lives in its own block so it is destroyed before the settings are read and
        // the restart begins.
        auto window = makeWindow();
        window->startUp();
        QVERIFY(window->setFolderPath(m_jobs->path()));
        QVERIFY(window->selectFile(QStringLiteral("second.txt")));
        // Closing is what stores the drive and folder; close() has to accept.
        QVERIFY(window->close());
    }
    // Flushed so the values read below come from what was stored.
    m_store->flush();
    // The folder is stored with native separators.
    QCOMPARE(m_store->read(keys::programSettings, keys::dirPath),
             QDir::toNativeSeparators(m_jobs->path()));
    QVERIFY(!m_store->read(keys::programSettings, keys::drivePath).isEmpty());

    auto restarted = makeWindow();
    restarted->startUp();
    QCOMPARE(restarted->folderPath(), QDir::toNativeSeparators(m_jobs->path()));
    QCOMPARE(listedFiles(*restarted),
             QStringList({QStringLiteral("first.txt"), QStringLiteral("second.txt")}));
    // The file selected at the close is selected again.
    QCOMPARE(restarted->selectedFileName(), QStringLiteral("second.txt"));

    // A drive that is gone is passed over; the stored folder still comes back.
    m_store->write(keys::programSettings, keys::drivePath, QStringLiteral("Q:\\"));
    // Each restart is a new window on the same store, which shows what startUp() restores.
    auto withLostDrive = makeWindow();
    withLostDrive->startUp();
    // The stored folder is still used even when the stored drive cannot be used.
    QCOMPARE(withLostDrive->folderPath(), QDir::toNativeSeparators(m_jobs->path()));
    QCOMPARE(listedFiles(*withLostDrive).size(), 2);

    // And a folder that is gone leaves the pickers on a folder that exists.
    m_store->write(keys::programSettings, keys::dirPath, m_jobs->filePath(QStringLiteral("gone")));
    // The stored folder no longer exists, so startUp() has to choose another folder, and that
    // folder must exist.
    auto withLostFolder = makeWindow();
    withLostFolder->startUp();
    QVERIFY(QFileInfo(withLostFolder->folderPath()).isDir());
}

void tst_FrmMain::viewerOpensOnlyForBidloFiles()
{
    testsupport::writeFile(*m_jobs, QStringLiteral("notes.txt"), "Some notes\r\n");
    writeJob(QStringLiteral("kitchen.txt"));
    auto window = makeWindow();
    QVERIFY(window->setFolderPath(m_jobs->path()));
    QAction *view = window->findChild<QAction *>(QStringLiteral("MnuViewBidloFile"));
    QVERIFY(view);

    // A plain text file is refused with the same error the start checks give, and no viewer is
    // created.
    QVERIFY(window->selectFile(QStringLiteral("notes.txt")));
    view->trigger();
    QCOMPARE(MessageBox::shownMessages().size(), 1);
    QCOMPARE(MessageBox::shownMessages().first().text,
             QStringLiteral("ERROR: Not a valid Bidlo Import File!"));
    QCOMPARE(MessageBox::shownMessages().first().icon, MessageIcon::Critical);
    QCOMPARE(window->findChild<ui::FrmViewBidloFile *>(), nullptr);

    QVERIFY(window->selectFile(QStringLiteral("kitchen.txt")));
    view->trigger();
    auto *viewer = window->findChild<ui::FrmViewBidloFile *>();
    QVERIFY(viewer && viewer->isVisible());
    QCOMPARE(viewer->windowTitle(), QStringLiteral("View Bidlo File - kitchen.txt"));
    // Opening the viewer reads the job into the state: row 0, column 3 holds the job name.
    QCOMPARE(m_state->jobTable.value(0, 3), QStringLiteral("Henderson Kitchen Remodel"));
    // The reader's progress reached the (hidden) progress window.
    QCOMPARE(window->userInterface().statusWindow()->statusText(),
             QStringLiteral("Reading Bidlo File...100%"));
    // The reader reports its progress to the status window even while that window is hidden.
    QVERIFY(!window->userInterface().statusWindow()->isVisible());
    // The removal window belongs to another part of the program; without one its entry is off.
    QVERIFY(!window->findChild<QAction *>(QStringLiteral("MnuRemovefromQB"))->isEnabled());
}

void tst_FrmMain::closingTheWindowClosesEveryOtherWindow()
{
    auto window = makeWindow();
    bool closedSignal = false;
    // The closed signal is connected before closing so the test can see it was emitted.
    connect(window.get(), &ui::FrmMain::closed, this, [&closedSignal] { closedSignal = true; });
    window->showResults();
    window->showHelp();
    window->userInterface().openStatusWindow();
    // QPointer becomes null if the window is deleted, so each check below passes whether a window
    // was hidden or destroyed.
    QPointer<QWidget> results = window->findChild<ui::FrmResults *>();
    QPointer<QWidget> help = window->findChild<ui::FrmHelp *>();
    QVERIFY(results && results->isVisible() && help && help->isVisible());

    QVERIFY(window->close());
    // close() accepted and the closed signal was emitted.
    QVERIFY(closedSignal);
    QVERIFY(!results || !results->isVisible());
    QVERIFY(!help || !help->isVisible());
    // The status window opened above is gone as well.
    QCOMPARE(window->userInterface().statusWindow(), nullptr);
}

void tst_FrmMain::firstStartOpensWhereTheProgramWasStarted()
{
    writeJob(QStringLiteral("started-here.txt"));
    QDir(m_jobs->path()).mkpath(QStringLiteral("deeper/still"));
    const QString startFolder = m_jobs->filePath(QStringLiteral("deeper/still"));
    // A one-line job holding only "M", so the start folder lists exactly one .txt file.
    testsupport::writeFile(*m_jobs, QStringLiteral("deeper/still/job.txt"), "M\r\n");
    // The working directory is saved and put back right after startUp(), so it does not stay
    // changed for later tests.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(startFolder));

    // Nothing stored: the window opens at the start folder, the tree unfolded down to it.
    auto window = makeWindow();
    window->startUp();
    QDir::setCurrent(previous);
    QCOMPARE(window->folderPath(), QDir::toNativeSeparators(startFolder));
    QCOMPARE(listedFiles(*window), QStringList{QStringLiteral("job.txt")});
    auto *folders = window->findChild<QTreeView *>(QStringLiteral("Dir1"));
    const QModelIndex current = folders->currentIndex();
    QCOMPARE(QDir::cleanPath(current.data(QFileSystemModel::FilePathRole).toString()),
             QDir::cleanPath(startFolder));
    // Every parent of the current folder in the tree is expanded.
    for (QModelIndex parent = current.parent(); parent.isValid(); parent = parent.parent())
        QVERIFY(folders->isExpanded(parent));

    // A stored folder still wins over the start folder.
    m_store->write(keys::programSettings, keys::dirPath, QDir::toNativeSeparators(m_jobs->path()));
    // The start folder is current again, but the stored folder written above is the one used.
    QVERIFY(QDir::setCurrent(startFolder));
    auto restarted = makeWindow();
    restarted->startUp();
    QDir::setCurrent(previous);
    QCOMPARE(restarted->folderPath(), QDir::toNativeSeparators(m_jobs->path()));
}

void tst_FrmMain::fileListFollowsTheFolder()
{
    writeJob(QStringLiteral("kitchen.txt"));
    auto window = makeWindow();
    QVERIFY(window->setFolderPath(m_jobs->path()));
    QVERIFY(window->selectFile(QStringLiteral("kitchen.txt")));

    // A job exported while the window is open shows up; the selection stays where it was.
    const QString exported = writeJob(QStringLiteral("bathroom.txt"));
    // A .doc file does not appear in the list, so only the .txt arrival changes it.
    testsupport::writeFile(*m_jobs, QStringLiteral("notes.doc"), "x");
    // QTRY_COMPARE waits for the list to catch up with the folder's change.
    QTRY_COMPARE(listedFiles(*window),
                 QStringList({QStringLiteral("bathroom.txt"), QStringLiteral("kitchen.txt")}));
    QCOMPARE(window->selectedFileName(), QStringLiteral("kitchen.txt"));

    // Removed, it goes.
    QVERIFY(QFile::remove(exported));
    QTRY_COMPARE(listedFiles(*window), QStringList{QStringLiteral("kitchen.txt")});
    QCOMPARE(window->selectedFileName(), QStringLiteral("kitchen.txt"));

    // Renamed: listed under its new name; the old name's selection is gone with it.
    QVERIFY(QFile::rename(m_jobs->filePath(QStringLiteral("kitchen.txt")),
                          m_jobs->filePath(QStringLiteral("kitchen-2.txt"))));
    QTRY_COMPARE(listedFiles(*window), QStringList{QStringLiteral("kitchen-2.txt")});
    // After the rename the selection is empty, not moved to the new name.
    QCOMPARE(window->selectedFileName(), QString());

    // Another folder shown: changes in the first no longer count.
    QTemporaryDir other;
    QVERIFY(window->setFolderPath(other.path()));
    writeJob(QStringLiteral("later.txt"));
    // Waits long enough for a change in the old folder to come through; the list must still show
    // the new, empty folder.
    QTest::qWait(400);
    QCOMPARE(window->folderPath(), QDir::toNativeSeparators(other.path()));
    QCOMPARE(listedFiles(*window), QStringList());

    // The user moving in the folder tree moves the folder; the tree's own updates do not.
    auto *folders = window->findChild<QTreeView *>(QStringLiteral("Dir1"));
    auto *model = qobject_cast<QFileSystemModel *>(folders->model());
    // The tree needs focus: only a change made while it has focus counts as the user's and moves
    // the folder.
    folders->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(folders->hasFocus());
    folders->setCurrentIndex(model->index(m_jobs->path()));
    QCOMPARE(window->folderPath(), QDir::toNativeSeparators(m_jobs->path()));
}

void tst_FrmMain::keyboardReachesEveryButton()
{
    writeJob(QStringLiteral("kitchen.txt"));
    auto window = makeWindow();
    QVERIFY(window->setFolderPath(m_jobs->path()));
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));

    // Tab runs the path, Browse, drive, folder, file list, then the buttons left to right, and
    // round again.
    QStringList order;
    QWidget *start = window->findChild<QWidget *>(QStringLiteral("TxtPath"));
    start->setFocus(Qt::TabFocusReason);
    // Nine presses walk all nine stops once. The ninth press wraps round, so focus ends back on
    // TxtPath.
    for (int step = 0; step < 9; ++step) {
        order.append(QApplication::focusWidget()->objectName());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(order,
             QStringList({"TxtPath",
                          "CmdBrowse",
                          "Drive1",
                          "Dir1",
                          "LstFiles",
                          "PicHelp",
                          "PicResults",
                          "PicSettings",
                          "PicGo"}));
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("TxtPath"));

    // Enter on the list imports the selected file: the start checks answer first.
    QVERIFY(window->selectFile(QStringLiteral("kitchen.txt")));
    // Enter runs the same start checks as Go. With an empty store they stop at the tax name, with
    // one box.
    QTest::keyClick(fileList(*window), Qt::Key_Return);
    QCOMPARE(MessageBox::shownMessages().size(), 1);
    QCOMPARE(MessageBox::shownMessages().first().text,
             QStringLiteral("Please specify your existing tax name under program settings."));

    // Space on a focused button presses it.
    auto *help = window->findChild<QWidget *>(QStringLiteral("PicHelp"));
    help->setFocus(Qt::TabFocusReason);
    // QTRY_VERIFY waits, allowing the help window to open after the key press.
    QTest::keyClick(help, Qt::Key_Space);
    QTRY_VERIFY(window->findChild<ui::FrmHelp *>() != nullptr);

    // Alt and a caption's letter presses its button every time, also when the button has the
    // focus already.
    for (int time = 0; time < 2; ++time) {
        // The window is activated each time because the results window from the last pass may have
        // taken activation.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(window.get(), Qt::Key_R, Qt::AltModifier);
        QPointer<ui::FrmResults> results = window->findChild<ui::FrmResults *>();
        QTRY_VERIFY(results && results->isVisible());
        results->close();
        // Closing deletes the results window, so the QPointer becomes null and the next Alt+R has
        // to make a new one.
        QTRY_VERIFY(!results);
    }
}

void tst_FrmMain::windowsKeepTheirSizeAndPlace()
{
    {
        auto window = makeWindow();
        // Size and place are set before showResults, so the centring check below uses them.
        window->resize(812, 533);
        window->move(300, 200);
        // The first time, a window opens over the middle of the main window.
        window->showResults();
        auto *results = window->findChild<ui::FrmResults *>();
        // The centres must be less than 8 pixels apart, counting x and y distance together.
        QTRY_VERIFY(
            (results->frameGeometry().center() - window->frameGeometry().center()).manhattanLength()
            < 8);
        // The results window is resized before closing, so the size kept for it is 901×377.
        results->resize(901, 377);
        QVERIFY(window->close());
    }
    // Kept in a section of their own, apart from the program's settings.
    QVERIFY(!m_store->read(QStringLiteral("Windows"), QStringLiteral("FrmMain")).isEmpty());
    QVERIFY(!m_store->read(QStringLiteral("Windows"), QStringLiteral("FrmResults")).isEmpty());

    // The new window takes its size from the stored entry and so does the results window it opens;
    // the stored size wins over the defaults.
    auto restarted = makeWindow();
    QCOMPARE(restarted->size(), QSize(812, 533));
    restarted->showResults();
    QCOMPARE(restarted->findChild<ui::FrmResults *>()->size(), QSize(901, 377));
}

void tst_FrmMain::menuBarHoldsEveryCommand()
{
    writeJob(QStringLiteral("kitchen.txt"));
    auto window = makeWindow();
    QVERIFY(window->setFolderPath(m_jobs->path()));
    QStringList menus;
    // Menu titles are compared with their '&' markers.
    for (const QAction *menu : window->menuBar()->actions())
        menus.append(menu->text());
    QCOMPARE(menus,
             QStringList(
                 {QStringLiteral("&File"), QStringLiteral("&Tools"), QStringLiteral("&Help")}));

    // Each command with its shortcut.
    const QList<std::pair<const char *, QKeySequence>> commands = {
        {"MnuOpen", QKeySequence::Open},
        {"MnuViewBidloFile", QKeySequence(Qt::CTRL | Qt::Key_E)},
        {"MnuCheckFile", QKeySequence(Qt::CTRL | Qt::Key_K)},
        {"MnuImport", QKeySequence(Qt::CTRL | Qt::Key_I)},
        {"MnuRemovefromQB", QKeySequence()},
        {"MnuExit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {"MnuSettings", QKeySequence(Qt::CTRL | Qt::Key_Comma)},
        {"MnuHistory", QKeySequence(Qt::CTRL | Qt::Key_H)},
        {"MnuResults", QKeySequence(Qt::CTRL | Qt::Key_R)},
        {"MnuGuide", QKeySequence(Qt::Key_F1)},
        {"MnuAbout", QKeySequence()},
    };
    // An empty QKeySequence in the table means that command must have no shortcut.
    for (const auto &[name, shortcut] : commands) {
        auto *action = window->findChild<QAction *>(QLatin1String(name));
        QVERIFY2(action, name);
        QCOMPARE(action->shortcut(), shortcut);
    }
    // The commands about a file wait for one to be selected.
    auto *check = window->findChild<QAction *>(QStringLiteral("MnuCheckFile"));
    // Check File is disabled with no file selected and enabled once one is.
    QVERIFY(!check->isEnabled());
    QVERIFY(window->selectFile(QStringLiteral("kitchen.txt")));
    QVERIFY(check->isEnabled());

    // F1 opens the user's guide beside the program.
    QList<QUrl> opened;
    // The opener records the URL instead of opening a browser. It is reset right after the key
    // press so later tests use the default.
    ui::setDocumentOpener([&opened](const QUrl &url) { opened.append(url); });
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_F1);
    ui::setDocumentOpener({});
    QCOMPARE(opened.size(), 1);
    // The guide's path must end in "/help/help.htm", and that file must exist.
    QVERIFY(opened.first().toLocalFile().endsWith(QLatin1String("/help/help.htm")));
    QVERIFY(QFile::exists(opened.first().toLocalFile()));
}

void tst_FrmMain::jobFilesArePickedEveryWay()
{
    const QString kitchen = writeJob(QStringLiteral("kitchen.txt"));
    QTemporaryDir other;
    // A copy of the job in another folder, for the Browse case.
    QVERIFY(QFile::copy(kitchen, other.filePath(QStringLiteral("bath.txt"))));
    auto window = makeWindow();
    window->startUp();

    // A file path typed into the path box: its folder, with the file selected.
    auto *path = window->findChild<QLineEdit *>(QStringLiteral("TxtPath"));
    // Return on the path box opens a file path: the folder becomes the file's folder and the file
    // is selected.
    path->setText(kitchen);
    QTest::keyClick(path, Qt::Key_Return);
    QCOMPARE(window->folderPath(), QDir::toNativeSeparators(m_jobs->path()));
    QCOMPARE(window->selectedFileName(), QStringLiteral("kitchen.txt"));
    // A path that leads nowhere says so.
    path->setText(m_jobs->filePath(QStringLiteral("nowhere")));
    // A path to nothing shows one box starting "There is no folder or file".
    QTest::keyClick(path, Qt::Key_Return);
    QCOMPARE(MessageBox::shownMessages().size(), 1);
    QVERIFY(MessageBox::shownMessages().first().text.startsWith(
        QLatin1String("There is no folder or file")));

    // Browse...
    ui::FileDialog::setNextFileName(other.filePath(QStringLiteral("bath.txt")));
    // FileDialog returns the name set just before, so no real dialog is shown.
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("CmdBrowse")), Qt::LeftButton);
    QCOMPARE(window->folderPath(), QDir::toNativeSeparators(other.path()));
    QCOMPARE(window->selectedFileName(), QStringLiteral("bath.txt"));
    ui::FileDialog::clearAskedDialogs();

    // A file dropped on the window.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(kitchen)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &enter);
    // The drag enter has to be accepted, or the drop would not be delivered.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &drop);
    QCOMPARE(window->selectedFileName(), QStringLiteral("kitchen.txt"));

    // Opened files are the recent jobs, newest first, in the File menu; a job that is gone
    // leaves the list when chosen.
    QCOMPARE(window->recentJobs(),
             QStringList({QDir::toNativeSeparators(kitchen),
                          QDir::toNativeSeparators(other.filePath(QStringLiteral("bath.txt")))}));
    // The order traced: kitchen typed, bath browsed, kitchen dropped. The drop moves kitchen back
    // to the front without a second entry, giving [kitchen, bath].
    auto *recent = window->findChild<QMenu *>(QStringLiteral("MnuRecent"));
    // The recent menu is built when it is about to show, so the signal is emitted by hand.
    emit recent->aboutToShow();
    // Each entry is "&" plus its number, two spaces, then the native path.
    QCOMPARE(recent->actions().first()->text(),
             QStringLiteral("&1  ") + QDir::toNativeSeparators(kitchen));
    QVERIFY(QFile::remove(other.filePath(QStringLiteral("bath.txt"))));
    // Entry 1 is bath.txt, deleted just above. Choosing it shows a message and removes it from the
    // list.
    recent->actions().at(1)->trigger();
    QVERIFY(MessageBox::shownMessages().last().text.contains(QLatin1String("is no longer there")));
    QCOMPARE(window->recentJobs(), QStringList{QDir::toNativeSeparators(kitchen)});

    // The last file is selected again at the next start.
    QVERIFY(window->close());
    // A new window on the same store: the folder and file in use at close are restored.
    auto restarted = makeWindow();
    restarted->startUp();
    QCOMPARE(restarted->folderPath(), QDir::toNativeSeparators(m_jobs->path()));
    QCOMPARE(restarted->selectedFileName(), QStringLiteral("kitchen.txt"));
}

void tst_FrmMain::escapeClosesTheWindows()
{
    writeJob(QStringLiteral("kitchen.txt"));
    auto window = makeWindow();
    QVERIFY(window->setFolderPath(m_jobs->path()));
    QVERIFY(window->selectFile(QStringLiteral("kitchen.txt")));
    window->showResults();
    window->showHelp();
    window->showHistory();
    window->viewBidloFile();
    // QPointer is used because Escape may delete a window instead of only hiding it.
    const QList<QPointer<QWidget>> windows = {window->findChild<ui::FrmResults *>(),
                                              window->findChild<ui::FrmHelp *>(),
                                              window->findChild<ui::HistoryWindow *>(),
                                              window->findChild<ui::FrmViewBidloFile *>()};
    for (const QPointer<QWidget> &opened : windows) {
        QVERIFY(opened && opened->isVisible());
        opened->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(opened));
        QWidget *focused = opened->focusWidget();
        // Escape goes to the focused child when there is one, since that is where a user's key
        // would arrive.
        QTest::keyClick(focused ? focused : opened.data(), Qt::Key_Escape);
        QTRY_VERIFY2(!opened || !opened->isVisible(),
                     qPrintable(opened->objectName() + QLatin1Char(' ')
                                + (focused ? focused->objectName() : QString())));
    }
}

void tst_FrmMain::checkWindowImportsTheJob()
{
    useExampleSettings();
    writeJob(QStringLiteral("kitchen-remodel.txt"));
    auto window = makeWindow();
    window->setBackendName(QStringLiteral("sandbox"));
    window->startUp();
    QVERIFY(window->setFolderPath(m_jobs->path()));
    QVERIFY(window->selectFile(QStringLiteral("kitchen-remodel.txt")));
    // checkFile opens the check window only; nothing is sent yet, so the import request is still
    // empty.
    window->checkFile();
    QPointer<ui::FrmCheck> check = window->findChild<ui::FrmCheck *>();
    QVERIFY(check && check->isVisible());
    QCOMPARE(check->windowTitle(), QStringLiteral("Check File - kitchen-remodel.txt"));
    QVERIFY(m_state->importRequest.isEmpty());

    // Real message boxes this time, each closed as soon as it is up: their event loops are
    // where a window closed too early would be deleted under the import.
    MessageBox::setAutoAnswer(QMessageBox::NoButton);
    // Every 20 ms the timer records and accepts whichever message box is modal, in place of the
    // automatic answer turned off above.
    QTimer closer;
    QStringList boxes;
    connect(&closer, &QTimer::timeout, this, [&boxes] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            boxes.append(box->text());
            box->accept();
        }
    });
    closer.start(20);
    // The check is the decision: no preview comes up.
    ui::FrmCheck::setAutoAnswer(ui::FrmCheck::AutoAnswer::Cancel);
    // The decision is made in the check window itself. Its Import button runs the import, which
    // can take up to the 20 s timeout.
    QTest::mouseClick(check->findChild<QPushButton *>(QStringLiteral("CmdImport")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(m_state->importResponse.contains(QLatin1String("EstimateAddRs")),
                             20000);
    // Waits until the import has fully finished before stopping the timer, so no box is left open.
    QTRY_VERIFY(!window->isImportRunning());
    closer.stop();
    // The check window was deleted once the import was done.
    QVERIFY(!check);
    // The last box seen is the success message for estimate #1.
    QVERIFY2(!boxes.isEmpty() && boxes.last().startsWith(QLatin1String("Estimate #1 has been")),
             qPrintable(boxes.join(QLatin1Char('|'))));
    QVERIFY(window->findChild<ui::FrmResults *>());
}

void tst_FrmMain::failedImportShowsItsError()
{
    // QuickBooks cannot be reached: its message, then the results with the run's error line.
    struct Unreachable : processor::RequestProcessor
    {
        // Built like UnreachableProcessor in the removal window's tests: every connection attempt
        // throws.
        QString processRequest(const QString &, const QString &) override { return {}; }
        void openConnection(const QString &, const QString &) override
        {
            throw processor::ProcessorError(
                QStringLiteral("Could not start QuickBooks. QuickBooks is not running."));
        }
        void closeConnection() override {}
        QString beginSession(const QString &, processor::FileMode) override { return {}; }
        void endSession(const QString &) override {}
    };
    useExampleSettings();
    writeJob(QStringLiteral("kitchen-remodel.txt"));
    // Every processor the import makes is Unreachable, so the run fails when it tries to connect.
    auto window = makeWindow([] { return std::make_unique<Unreachable>(); });
    window->startUp();
    QVERIFY(window->setFolderPath(m_jobs->path()));
    QVERIFY(window->selectFile(QStringLiteral("kitchen-remodel.txt")));
    // Starts the import directly, without the picture button.
    window->startImport();
    QVERIFY(MessageBox::shownMessages().last().text.startsWith(
        QLatin1String("Quickbooks is not running.")));
    auto *results = window->findChild<ui::FrmResults *>();
    QVERIFY(results && results->isVisible());
    auto *tree = results->findChild<QTreeWidget *>(QStringLiteral("TV"));
    // The results hold a single record, the run's "Program Error" line.
    QCOMPARE(tree->topLevelItemCount(), 1);
    QVERIFY(tree->topLevelItem(0)->text(0).startsWith(QLatin1String("Program Error: ")));
}

QTEST_MAIN(tst_FrmMain)
#include "tst_frmmain.moc"
