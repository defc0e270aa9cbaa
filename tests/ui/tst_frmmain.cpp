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
#include "ui/kit/messagebox.h"
#include "ui/kit/picturebutton.h"
#include "ui/kit/uiresources.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <memory>

using common::MessageIcon;
using ui::MessageBox;
namespace keys = settings::keys;

Q_DECLARE_METATYPE(common::MessageIcon)

class tst_FrmMain : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listsOnlyTxtFilesInFileListOrder();
    void popupMenuNeedsRightButtonAndSelection_data();
    void popupMenuNeedsRightButtonAndSelection();
    void startChecksRefuseWithTheirMessages_data();
    void startChecksRefuseWithTheirMessages();
    void importFromTheWindowIntoTheSandbox();
    void secondImportAsksAndUndoLastImportUndoes();
    void picturesHighlightAndResetWithThePointer();
    void driveAndFolderAreRestoredAtTheNextStart();
    void viewerOpensOnlyForBidloFiles();
    void closingTheWindowClosesEveryOtherWindow();
    void firstStartOpensWhereTheProgramWasStarted();
    void fileListFollowsTheFolder();
    void keyboardReachesEveryButton();
    void windowsKeepTheirSizeAndPlace();

private:
    std::unique_ptr<ui::FrmMain> makeWindow(processor::RequestProcessorFactory factory = {});
    QString writeJob(const QString &name);
    QListWidget *fileList(ui::FrmMain &window);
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
    MessageBox::setAutoAnswer(QMessageBox::Ok);
    // The import preview goes ahead at once.
    ui::FrmCheck::setAutoAnswer(ui::FrmCheck::AutoAnswer::Import);
}

void tst_FrmMain::cleanup()
{
    MessageBox::setAutoAnswer(QMessageBox::NoButton);
    MessageBox::clearShownMessages();
    m_store.reset();
    m_state.reset();
}

std::unique_ptr<ui::FrmMain> tst_FrmMain::makeWindow(processor::RequestProcessorFactory factory)
{
    if (!factory)
        factory = processor::requestProcessorFactory(QStringLiteral("sandbox")).value();
    auto window = std::make_unique<ui::FrmMain>(*m_state, *m_store, factory);
    window->show();
    return window;
}

QString tst_FrmMain::writeJob(const QString &name)
{
    QFile example(QStringLiteral(CORVIX_SOURCE_DIR "/examples/kitchen-remodel.txt"));
    if (!example.open(QIODevice::ReadOnly))
        qFatal("the example job is missing");
    return testsupport::writeFile(*m_jobs, name, example.readAll());
}

QListWidget *tst_FrmMain::fileList(ui::FrmMain &window)
{
    return window.findChild<QListWidget *>(QStringLiteral("LstFiles"));
}

QStringList tst_FrmMain::listedFiles(ui::FrmMain &window)
{
    QStringList names;
    QListWidget *list = fileList(window);
    for (int row = 0; row < list->count(); ++row)
        names.append(list->item(row)->text());
    return names;
}

void tst_FrmMain::listsOnlyTxtFilesInFileListOrder()
{
    // The extension is compared on the last four characters in any letter case; the reader's work
    // copies (".txt.out") and look-alikes (".text") stay out.
    for (const char *name : {"c.text", "b.txt", "A.TXT", "notes.Txt", "b.txt.out", "txt"})
        testsupport::writeFile(*m_jobs, QLatin1String(name), "M\r\n");
    QDir(m_jobs->path()).mkdir(QStringLiteral("folder.txt"));

    auto window = makeWindow();
    QVERIFY(window->setFolderPath(m_jobs->path()));
    QCOMPARE(listedFiles(*window),
             QStringList(
                 {QStringLiteral("A.TXT"), QStringLiteral("b.txt"), QStringLiteral("notes.Txt")}));
    auto *all = window->findChild<QListWidget *>(QStringLiteral("File1"));
    QVERIFY(all && !all->isVisible());
    QCOMPARE(all->count(), 6);

    QTemporaryDir empty;
    QVERIFY(window->setFolderPath(empty.path()));
    QVERIFY(listedFiles(*window).isEmpty());
    QVERIFY(!window->setFolderPath(m_jobs->filePath(QStringLiteral("gone"))));
    QCOMPARE(window->folderPath(), QDir::toNativeSeparators(empty.path()));
}

void tst_FrmMain::popupMenuNeedsRightButtonAndSelection_data()
{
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

    uitest::sendMouse(fileList(*window)->viewport(),
                      QEvent::MouseButtonRelease,
                      Qt::MouseButton(button),
                      QPoint(200, 200));
    auto *menu = window->findChild<QMenu *>(QStringLiteral("MnuHidden"));
    QVERIFY(menu);
    QCOMPARE(menu->isVisible(), menuShown);
    QStringList entries;
    for (const QAction *action : menu->actions())
        entries.append(action->text());
    QCOMPARE(entries,
             QStringList({QStringLiteral("View Bidlo File..."),
                          QStringLiteral("Check File"),
                          QStringLiteral("Remove Items from Quickbooks..."),
                          QStringLiteral("Undo Last Import...")}));
    menu->hide();
}

void tst_FrmMain::startChecksRefuseWithTheirMessages_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("message");
    QTest::addColumn<common::MessageIcon>("icon");
    QTest::addColumn<bool>("opensSettings");

    const QByteArray job = testsupport::bidloLines({testsupport::numberedRecord('M', 25),
                                                    testsupport::numberedRecord('D', 30),
                                                    testsupport::numberedRecord('C', 11)});
    QTest::newRow("no file selected")
        << QString() << QByteArray() << "Please select a file to import" << MessageIcon::Information
        << false;
    QTest::newRow("first field is not M")
        << "estimate.txt" << QByteArray("D,1,2\r\nC,1\r\n")
        << "ERROR: Not a valid Bidlo Import File!" << MessageIcon::Critical << false;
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

    if (!fileName.isEmpty())
        testsupport::writeFile(*m_jobs, fileName, contents);
    bool processorMade = false;
    auto window = makeWindow([&processorMade]() -> std::unique_ptr<processor::RequestProcessor> {
        processorMade = true;
        return {};
    });
    QVERIFY(window->setFolderPath(m_jobs->path()));
    if (!fileName.isEmpty())
        QVERIFY(window->selectFile(fileName));
    QList<bool> settingsOpened;
    window->setSettingsWindowOpener([&settingsOpened](bool modal) { settingsOpened.append(modal); });

    QTest::mouseClick(window->findChild<QWidget *>(QStringLiteral("PicGo")), Qt::LeftButton);

    const QList<MessageBox::Shown> shown = MessageBox::shownMessages();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, message);
    QCOMPARE(shown.first().icon, icon);
    QCOMPARE(shown.first().title, QStringLiteral("Corvix"));
    // The settings window opens without blocking the main window.
    QCOMPARE(settingsOpened, opensSettings ? QList<bool>{false} : QList<bool>{});
    QVERIFY(!processorMade);
    QVERIFY(m_state->results.isEmpty());
    QVERIFY(!QFile::exists(m_jobs->filePath(fileName + QStringLiteral(".out")))
            || fileName.isEmpty());
    QCOMPARE(window->userInterface().statusWindow(), nullptr);
}

void tst_FrmMain::importFromTheWindowIntoTheSandbox()
{
    QFile::copy(QStringLiteral(CORVIX_SOURCE_DIR "/examples/kitchen-remodel.ini"),
                m_home->filePath(QStringLiteral("settings.ini")));
    QFile::setPermissions(m_home->filePath(QStringLiteral("settings.ini")),
                          QFile::ReadOwner | QFile::WriteOwner);
    m_store = std::make_unique<settings::SettingsStore>();
    writeJob(QStringLiteral("kitchen-remodel.txt"));

    // Processors are made once the file has been read: the progress window is up by then and
    // shows the run's step.
    ui::FrmMain *windowSeen = nullptr;
    QList<bool> statusShown;
    QStringList statusTexts;
    const auto sandbox = processor::requestProcessorFactory(QStringLiteral("sandbox")).value();
    auto window = makeWindow([&]() {
        ui::FrmStatus *status = windowSeen->userInterface().statusWindow();
        statusShown.append(status && status->isVisible());
        statusTexts.append(status ? status->statusText() : QString());
        return sandbox();
    });
    windowSeen = window.get();
    window->startUp();
    QVERIFY(window->setFolderPath(m_jobs->path()));
    QVERIFY(window->selectFile(QStringLiteral("kitchen-remodel.txt")));

    QTest::mouseClick(window->findChild<QWidget *>(QStringLiteral("PicGo")), Qt::LeftButton);

    QVERIFY(!statusShown.isEmpty());
    QVERIFY(!statusShown.contains(false));
    // The job's check asks the company first; the import's own session comes after the read.
    QVERIFY(statusTexts.contains(QStringLiteral("Reading Bidlo File...100%")));
    QCOMPARE(window->userInterface().statusWindow(), nullptr);
    QVERIFY(!m_state->results.isEmpty());
    // The run's closing message (the estimate's number, or why there is none) came through the
    // window's message boxes; what the records say is the core's business.
    QVERIFY(!MessageBox::shownMessages().isEmpty());
    QVERIFY(m_state->importRequest.contains(QLatin1String("Henderson Kitchen Remodel")));
    QVERIFY(m_state->importResponse.contains(QLatin1String("QBXMLMsgsRs")));
    QVERIFY(QFile::exists(m_home->filePath(QStringLiteral("XMLreq.log"))));

    // The results window shows the run's records.
    QTest::mouseClick(window->findChild<QWidget *>(QStringLiteral("PicResults")), Qt::LeftButton);
    auto *results = window->findChild<ui::FrmResults *>();
    QVERIFY(results && results->isVisible());
    auto *tree = results->findChild<QTreeWidget *>(QStringLiteral("TV"));
    int records = 0;
    for (QTreeWidgetItemIterator line(tree); *line; ++line)
        records += (*line)->childCount() == 0 ? 1 : 0;
    QCOMPARE(records, m_state->results.size());
}

void tst_FrmMain::secondImportAsksAndUndoLastImportUndoes()
{
    QFile::copy(QStringLiteral(CORVIX_SOURCE_DIR "/examples/kitchen-remodel.ini"),
                m_home->filePath(QStringLiteral("settings.ini")));
    QFile::setPermissions(m_home->filePath(QStringLiteral("settings.ini")),
                          QFile::ReadOwner | QFile::WriteOwner);
    m_store = std::make_unique<settings::SettingsStore>();
    writeJob(QStringLiteral("kitchen-remodel.txt"));
    auto window = makeWindow();
    window->startUp();
    QVERIFY(window->setFolderPath(m_jobs->path()));
    QVERIFY(window->selectFile(QStringLiteral("kitchen-remodel.txt")));
    auto *go = window->findChild<QWidget *>(QStringLiteral("PicGo"));
    QTest::mouseClick(go, Qt::LeftButton);
    QVERIFY(m_state->importResponse.contains(QLatin1String("EstimateAddRs")));

    // The second import asks first; closing the question sends nothing.
    MessageBox::clearShownMessages();
    QTest::mouseClick(go, Qt::LeftButton);
    QList<MessageBox::Shown> shown = MessageBox::shownMessages();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().text.contains(QLatin1String("has been imported into this company")),
             qPrintable(shown.first().text));
    QVERIFY(m_state->importRequest.isEmpty());

    // Undo Last Import: what it will do, the question (Yes: the first answer, "Undo"), then what
    // it did.
    auto *undo = window->findChild<QAction *>(QStringLiteral("MnuUndoLastImport"));
    QVERIFY(undo);
    MessageBox::clearShownMessages();
    MessageBox::setNextAnswer(QMessageBox::Yes);
    undo->trigger();
    shown = MessageBox::shownMessages();
    QCOMPARE(shown.size(), 2);
    QVERIFY2(shown.at(0).text.startsWith(QLatin1String("Undo run 1 (")),
             qPrintable(shown.at(0).text));
    QCOMPARE(shown.at(0).title, QStringLiteral("Undo Last Import"));
    QVERIFY2(shown.at(1).text.contains(QLatin1String("Deleted estimate 1")),
             qPrintable(shown.at(1).text));

    // A run is undone once.
    MessageBox::clearShownMessages();
    undo->trigger();
    shown = MessageBox::shownMessages();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, QStringLiteral("Run 1 was undone already (run 2)."));
}

void tst_FrmMain::picturesHighlightAndResetWithThePointer()
{
    auto window = makeWindow();
    QList<ui::PictureButton *> pictures;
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
    const QImage normalGo = pictures.at(3)->pixmap().toImage();

    uitest::hover(pictures.at(3));
    QCOMPARE(pictures.at(3)->imageIndex(), 1);
    QVERIFY(pictures.at(3)->pixmap().toImage() != normalGo);
    QCOMPARE(window->cursor().shape(), Qt::BitmapCursor);

    // Straight from one picture to the next: the first stays lit.
    uitest::hover(pictures.at(0));
    QCOMPARE(pictures.at(0)->imageIndex(), 1);
    QCOMPARE(pictures.at(3)->imageIndex(), 1);

    for (const char *background : {"Frame1", "LstFiles", "FrmMain"}) {
        uitest::hover(pictures.at(2));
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
    QCOMPARE(pictures.at(3)->pixmap().toImage(), normalGo);

    // Every button's pictures come drawn at twice the size too, for screens scaled to 200 %.
    for (const char *image : {"help", "results", "settings", "go"}) {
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
        auto window = makeWindow();
        window->startUp();
        QVERIFY(window->setFolderPath(m_jobs->path()));
        QVERIFY(window->close());
    }
    m_store->flush();
    QCOMPARE(m_store->read(keys::programSettings, keys::dirPath),
             QDir::toNativeSeparators(m_jobs->path()));
    QVERIFY(!m_store->read(keys::programSettings, keys::drivePath).isEmpty());

    auto restarted = makeWindow();
    restarted->startUp();
    QCOMPARE(restarted->folderPath(), QDir::toNativeSeparators(m_jobs->path()));
    QCOMPARE(listedFiles(*restarted),
             QStringList({QStringLiteral("first.txt"), QStringLiteral("second.txt")}));

    // A drive that is gone is passed over; the stored folder still comes back.
    m_store->write(keys::programSettings, keys::drivePath, QStringLiteral("Q:\\"));
    auto withLostDrive = makeWindow();
    withLostDrive->startUp();
    QCOMPARE(withLostDrive->folderPath(), QDir::toNativeSeparators(m_jobs->path()));
    QCOMPARE(listedFiles(*withLostDrive).size(), 2);

    // And a folder that is gone leaves the pickers on a folder that exists.
    m_store->write(keys::programSettings, keys::dirPath, m_jobs->filePath(QStringLiteral("gone")));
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
    auto *menu = window->findChild<QMenu *>(QStringLiteral("MnuHidden"));
    QAction *view = menu->findChild<QAction *>(QStringLiteral("MnuViewBidloFile"));
    QVERIFY(view);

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
    QCOMPARE(m_state->jobTable.value(0, 3), QStringLiteral("Henderson Kitchen Remodel"));
    // The reader's progress reached the (hidden) progress window.
    QCOMPARE(window->userInterface().statusWindow()->statusText(),
             QStringLiteral("Reading Bidlo File...100%"));
    QVERIFY(!window->userInterface().statusWindow()->isVisible());
    // The removal window belongs to another part of the program; without one its entry is off.
    QVERIFY(!menu->findChild<QAction *>(QStringLiteral("MnuRemovefromQB"))->isEnabled());
}

void tst_FrmMain::closingTheWindowClosesEveryOtherWindow()
{
    auto window = makeWindow();
    bool closedSignal = false;
    connect(window.get(), &ui::FrmMain::closed, this, [&closedSignal] { closedSignal = true; });
    window->showResults();
    window->showHelp();
    window->userInterface().openStatusWindow();
    QPointer<QWidget> results = window->findChild<ui::FrmResults *>();
    QPointer<QWidget> help = window->findChild<ui::FrmHelp *>();
    QVERIFY(results && results->isVisible() && help && help->isVisible());

    QVERIFY(window->close());
    QVERIFY(closedSignal);
    QVERIFY(!results || !results->isVisible());
    QVERIFY(!help || !help->isVisible());
    QCOMPARE(window->userInterface().statusWindow(), nullptr);
}

void tst_FrmMain::firstStartOpensWhereTheProgramWasStarted()
{
    writeJob(QStringLiteral("started-here.txt"));
    QDir(m_jobs->path()).mkpath(QStringLiteral("deeper/still"));
    const QString startFolder = m_jobs->filePath(QStringLiteral("deeper/still"));
    testsupport::writeFile(*m_jobs, QStringLiteral("deeper/still/job.txt"), "M\r\n");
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
    for (QModelIndex parent = current.parent(); parent.isValid(); parent = parent.parent())
        QVERIFY(folders->isExpanded(parent));

    // A stored folder still wins over the start folder.
    m_store->write(keys::programSettings, keys::dirPath, QDir::toNativeSeparators(m_jobs->path()));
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
    testsupport::writeFile(*m_jobs, QStringLiteral("notes.doc"), "x");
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
    QCOMPARE(window->selectedFileName(), QString());

    // Another folder shown: changes in the first no longer count.
    QTemporaryDir other;
    QVERIFY(window->setFolderPath(other.path()));
    writeJob(QStringLiteral("later.txt"));
    QTest::qWait(400);
    QVERIFY(listedFiles(*window).isEmpty());
}

void tst_FrmMain::keyboardReachesEveryButton()
{
    writeJob(QStringLiteral("kitchen.txt"));
    auto window = makeWindow();
    QVERIFY(window->setFolderPath(m_jobs->path()));
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));

    // Tab runs drive, folder, file list, then the buttons left to right, and round again.
    QStringList order;
    QWidget *start = window->findChild<QWidget *>(QStringLiteral("Drive1"));
    start->setFocus(Qt::TabFocusReason);
    for (int step = 0; step < 7; ++step) {
        order.append(QApplication::focusWidget()->objectName());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(order,
             QStringList(
                 {"Drive1", "Dir1", "LstFiles", "PicHelp", "PicResults", "PicSettings", "PicGo"}));
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Drive1"));

    // Enter on the list imports the selected file: the start checks answer first.
    QVERIFY(window->selectFile(QStringLiteral("kitchen.txt")));
    QTest::keyClick(fileList(*window), Qt::Key_Return);
    QCOMPARE(MessageBox::shownMessages().size(), 1);
    QCOMPARE(MessageBox::shownMessages().first().text,
             QStringLiteral("Please specify your existing tax name under program settings."));

    // Space on a focused button presses it; Alt and the caption's letter too.
    auto *help = window->findChild<QWidget *>(QStringLiteral("PicHelp"));
    help->setFocus(Qt::TabFocusReason);
    QTest::keyClick(help, Qt::Key_Space);
    QTRY_VERIFY(window->findChild<ui::FrmHelp *>() != nullptr);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_R, Qt::AltModifier);
    QTRY_VERIFY(window->findChild<ui::FrmResults *>() != nullptr);
}

void tst_FrmMain::windowsKeepTheirSizeAndPlace()
{
    {
        auto window = makeWindow();
        window->resize(812, 533);
        window->showResults();
        window->findChild<ui::FrmResults *>()->resize(901, 377);
        QVERIFY(window->close());
    }
    // Kept in a section of their own, apart from the program's settings.
    QVERIFY(!m_store->read(QStringLiteral("Windows"), QStringLiteral("FrmMain")).isEmpty());
    QVERIFY(!m_store->read(QStringLiteral("Windows"), QStringLiteral("FrmResults")).isEmpty());

    auto restarted = makeWindow();
    QCOMPARE(restarted->size(), QSize(812, 533));
    restarted->showResults();
    QCOMPARE(restarted->findChild<ui::FrmResults *>()->size(), QSize(901, 377));
}

QTEST_MAIN(tst_FrmMain)
#include "tst_frmmain.moc"
