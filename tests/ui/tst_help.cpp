// SPDX-License-Identifier: GPL-3.0-or-later
// The help window's links and highlighting, the about box, document addresses, and the update
// launcher with and without an updater in the program folder.
#include "uitestsupport.h"

#include "settings/settingsstore.h"
#include "support/testfiles.h"
#include "ui/frmabout.h"
#include "ui/frmhelp.h"
#include "ui/frmupdate.h"
#include "ui/kit/messagebox.h"
#include "ui/kit/opendocument.h"
#include "ui/kit/picturebutton.h"
#include "ui/kit/uiresources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

// Tests the help window, the about box, how document strings become addresses, and the update
// launcher. Each test starts from init, which makes a fresh temporary folder to serve as
// CORVIX_HOME and hold the settings file. init also empties the record of shown message boxes,
// answers every box with Ok, and swaps the document opener for a lambda that appends each URL to
// m_opened instead of passing it to the desktop. Checks about what would have been opened
// therefore read m_opened, and checks about messages read the recorded messages. cleanup puts the
// answer and the opener back.
class tst_Help : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void documentAddresses_data();
    void documentAddresses();
    void linksOpenTheHelpDocumentByDefault();
    void linksOpenTheStoredAddresses();
    void helpThatCannotOpenSaysSo();
    void hoveringHighlightsOnlyThatLink();
    void aboutBoxOpensAndCloses();

    void launcherWithoutUpdaterShowsNothing();
    void launcherStartsAnimatesAndDeletesTheUpdater();
    void updaterThatCannotBeDeletedStaysWithoutError();
    void updaterThatCannotStartIsLeftAlone();

private:
    QString writeUpdater(const QByteArray &script);
    std::unique_ptr<QTemporaryDir> m_home;
    QList<QUrl> m_opened;
};

void tst_Help::init()
{
    // A new QTemporaryDir per test means files written by one test, such as an updater script or a
    // help document, are gone before the next; reassigning the unique_ptr destroys the previous
    // folder.
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    // Set before any store or window is built in a test body, so the ones built later in that test
    // use this folder.
    qputenv("CORVIX_HOME", m_home->path().toLocal8Bit());
    qputenv("CORVIX_SETTINGS", m_home->filePath(QStringLiteral("settings.ini")).toLocal8Bit());
    m_opened.clear();
    ui::MessageBox::clearShownMessages();
    ui::MessageBox::setAutoAnswer(QMessageBox::Ok);
    // The lambda captures this, so every URL a link would open lands in m_opened for the test to
    // compare.
    ui::setDocumentOpener([this](const QUrl &url) { m_opened.append(url); });
}

void tst_Help::cleanup()
{
    // Reverts the automatic answer and the opener set in init, so the next slot starts without
    // this test's seams.
    ui::MessageBox::setAutoAnswer(QMessageBox::NoButton);
    ui::setDocumentOpener({});
}

// Each row pairs a document string with the URL documentUrl must give. The anchor row is written
// in URL form, so "#settings_import" is a fragment. The folder row is built with fromLocalFile, so
// its '#' stays part of the path. The blanks row is built the same way.
void tst_Help::documentAddresses_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QUrl>("url");
    QTest::newRow("file") << "/opt/corvix/help/help.htm"
                          << QUrl(QStringLiteral("file:///opt/corvix/help/help.htm"));
    QTest::newRow("file with anchor")
        << "/opt/corvix/help/help.htm#settings_import"
        << QUrl(QStringLiteral("file:///opt/corvix/help/help.htm#settings_import"));
    QTest::newRow("folder with a hash in its name")
        << "/jobs/#2/help.htm" << QUrl::fromLocalFile(QStringLiteral("/jobs/#2/help.htm"));
    QTest::newRow("file with blanks")
        << "/opt/my help/help.htm" << QUrl::fromLocalFile(QStringLiteral("/opt/my help/help.htm"));
    QTest::newRow("web address") << "https://help.example.org/corvix/#start"
                                 << QUrl(QStringLiteral("https://help.example.org/corvix/#start"));
}

void tst_Help::documentAddresses()
{
    QFETCH(QString, document);
    QFETCH(QUrl, url);
    QCOMPARE(ui::documentUrl(document), url);
    // A web address goes to the desktop as it stands; a file that does not exist is refused
    // before it would, with the reason.
    QString failure;
    // Only the web row may open. Every local row is expected to be refused, so the test relies on
    // none of these paths existing on the machine that runs it.
    QCOMPARE(ui::openDocument(document, &failure), !url.isLocalFile());
    // A refused file never reaches the opener, so m_opened stays empty; for the web row exactly
    // that URL was passed on.
    QCOMPARE(m_opened, url.isLocalFile() ? QList<QUrl>() : QList<QUrl>{url});
    // The reason is filled in exactly when the open is refused.
    QCOMPARE(failure.isEmpty(), !url.isLocalFile());
}

void tst_Help::linksOpenTheHelpDocumentByDefault()
{
    // CORVIX_HOME names an empty data folder: the help is the one beside the program all the same.
    settings::SettingsStore store;
    ui::FrmHelp window(store);
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral("Corvix Help..."));
    const QString document = QDir::toNativeSeparators(QCoreApplication::applicationDirPath()
                                                      + QStringLiteral("/help/help.htm"));
    QCOMPARE(window.helpFile(), document);
    // The test needs a help document installed beside the test binary; without one this check
    // fails before any click is made.
    QVERIFY(QFile::exists(document));

    // Picture and label do the same; with no web address stored, the online link opens the
    // help document too.
    for (const char *link : {"PicIntro", "LblHelp", "PicImport", "LblWebsite"})
        QTest::mouseClick(window.findChild<QWidget *>(QLatin1String(link)), Qt::LeftButton);
    // Four clicks give four identical entries: the picture and label of the help link and of the
    // online link all resolve to the same local file while no web address is stored.
    QCOMPARE(m_opened, QList<QUrl>(4, QUrl::fromLocalFile(QDir::fromNativeSeparators(document))));
    // An empty record shows that no failure message appeared for any of the four opens.
    QVERIFY(ui::MessageBox::shownMessages().isEmpty());
    // Only the start of the version label is fixed; whatever follows the space is left unchecked.
    QVERIFY(window.findChild<QLabel *>(QStringLiteral("LblVersion"))
                ->text()
                .startsWith(QStringLiteral("Corvid Version 0.1 ")));

    // A help document of its own in CORVIX_HOME is the one opened.
    QVERIFY(QDir(m_home->path()).mkpath(QStringLiteral("help")));
    // Written after the first window was built. A second window built afterwards reports a
    // helpFile inside CORVIX_HOME instead of the program folder.
    testsupport::writeFile(*m_home, QStringLiteral("help/help.htm"), "<html></html>");
    ui::FrmHelp own(store);
    QCOMPARE(own.helpFile(),
             QDir::toNativeSeparators(m_home->filePath(QStringLiteral("help/help.htm"))));
}

void tst_Help::linksOpenTheStoredAddresses()
{
    settings::SettingsStore store;
    const QString guide = testsupport::writeFile(*m_home, QStringLiteral("guide.htm"), "<html/>");
    // Both addresses are stored before the window is built. LblHelp then opens the stored file,
    // and PicImport opens the stored web address.
    store.write(QStringLiteral("Help"), QStringLiteral("File"), guide);
    store.write(QStringLiteral("Help"),
                QStringLiteral("URL"),
                QStringLiteral("https://help.example.org/"));
    ui::FrmHelp window(store);
    QTest::mouseClick(window.findChild<QWidget *>(QStringLiteral("LblHelp")), Qt::LeftButton);
    QTest::mouseClick(window.findChild<QWidget *>(QStringLiteral("PicImport")), Qt::LeftButton);
    // The entries follow the click order: the file first, then the web address.
    QCOMPARE(m_opened,
             QList<QUrl>(
                 {QUrl::fromLocalFile(guide), QUrl(QStringLiteral("https://help.example.org/"))}));
}

void tst_Help::helpThatCannotOpenSaysSo()
{
    settings::SettingsStore store;
    const QString gone = m_home->filePath(QStringLiteral("gone/guide.htm"));
    // The "gone" folder is never created, so the stored document cannot exist.
    store.write(QStringLiteral("Help"), QStringLiteral("File"), gone);
    ui::FrmHelp window(store);
    QTest::mouseClick(window.findChild<QWidget *>(QStringLiteral("LblHelp")), Qt::LeftButton);
    // A missing file never reaches the opener. Instead, exactly one exclamation message is shown,
    // naming the path in native form.
    QVERIFY(m_opened.isEmpty());
    const QList<ui::MessageBox::Shown> shown = ui::MessageBox::shownMessages();
    QCOMPARE(shown.size(), 1);
    // QVERIFY2 prints the actual message text if the path is not in it.
    QVERIFY2(shown.first().text.contains(QDir::toNativeSeparators(gone)),
             qPrintable(shown.first().text));
    QCOMPARE(shown.first().icon, common::MessageIcon::Exclamation);
}

void tst_Help::hoveringHighlightsOnlyThatLink()
{
    settings::SettingsStore store;
    ui::FrmHelp window(store);
    window.show();
    // One link is a picture and a label that highlight together.
    struct Link
    {
        ui::PictureButton *picture;
        QLabel *label;
    };
    QList<Link> links;
    // The order fixes the indexes: 0 is the help link, 1 the online link (checked by its text
    // below), and 2 the about link.
    for (const auto &[picture, label] : {std::pair{"PicIntro", "LblHelp"},
                                         std::pair{"PicImport", "LblWebsite"},
                                         std::pair{"PicAbout", "LblAbout"}}) {
        links.append({window.findChild<ui::PictureButton *>(QLatin1String(picture)),
                      window.findChild<QLabel *>(QLatin1String(label))});
        // Stops the test at once if an object name does not match, before any pointer is used.
        QVERIFY(links.last().picture && links.last().label);
    }
    QCOMPARE(links.at(1).label->text(), QStringLiteral("Help Online..."));
    // The colour of a lit label; an unlit one is black and its picture shows image 0.
    const QColor lit(64, 0, 64);
    auto colour = [](QLabel *label) {
        return label->palette().color(QPalette::WindowText);
    };

    // Hovering link 1's label lights its label, switches its picture to image 1 and sets a bitmap
    // cursor on the window, while links 0 and 2 stay unlit.
    uitest::hover(links.at(1).label);
    QCOMPARE(colour(links.at(1).label), lit);
    QCOMPARE(links.at(1).picture->imageIndex(), 1);
    QCOMPARE(window.cursor().shape(), Qt::BitmapCursor);
    for (int other : {0, 2}) {
        QCOMPARE(colour(links.at(other).label), QColor(Qt::black));
        QCOMPARE(links.at(other).picture->imageIndex(), 0);
    }

    // From one link straight to another: both lit until the background is reached.
    uitest::hover(links.at(2).picture);
    QCOMPARE(colour(links.at(2).label), lit);
    QCOMPARE(colour(links.at(1).label), lit);

    // Only reaching the window's background unlights every link and restores the arrow cursor.
    uitest::hover(&window);
    for (const Link &link : std::as_const(links)) {
        QCOMPARE(colour(link.label), QColor(Qt::black));
        QCOMPARE(link.picture->imageIndex(), 0);
    }
    QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);
}

void tst_Help::aboutBoxOpensAndCloses()
{
    settings::SettingsStore store;
    // owner is a plain parent for the help window; the about box is looked up among owner's
    // descendants.
    QWidget owner;
    // Parented to owner, so it is deleted with owner at the end of the test and needs no explicit
    // delete.
    auto *window = new ui::FrmHelp(store, &owner);
    window->show();
    QTest::mouseClick(window->findChild<QWidget *>(QStringLiteral("LblAbout")), Qt::LeftButton);
    QPointer<ui::FrmAbout> about = owner.findChild<ui::FrmAbout *>();
    QVERIFY(about && about->isVisible());
    QVERIFY(!about->isModal());
    QCOMPARE(about->windowTitle(), QStringLiteral("About Corvix..."));
    // The about box stays when the help window goes.
    window->close();
    QVERIFY(about && about->isVisible());
    QTest::mouseClick(about->findChild<QPushButton *>(QStringLiteral("CmdOK")), Qt::LeftButton);
    // QTRY_VERIFY keeps the event loop running until the pointer clears, so a deletion carried out
    // through the event loop still passes.
    QTRY_VERIFY(!about);
}

QString tst_Help::writeUpdater(const QByteArray &script)
{
    // The updater of CORVIX_HOME, which stands before the program folder's.
    testsupport::writeFile(*m_home, QFileInfo(ui::FrmUpdate::updaterPath()).fileName(), script);
    // Only the file name of updaterPath is reused for writing. The path is asked for again
    // afterwards, and per the comment above it then names the copy in CORVIX_HOME.
    return ui::FrmUpdate::updaterPath();
}

void tst_Help::launcherWithoutUpdaterShowsNothing()
{
    QElapsedTimer clock;
    clock.start();
    // CORVIX_HOME is empty here, so there is no updater to find.
    ui::FrmUpdate::runAtStartUp(nullptr);
    // Nothing was shown: a launcher that had shown itself would have blocked for ten seconds.
    QVERIFY(clock.elapsed() < 5000);

    ui::FrmUpdate launcher;
    // With no updater, load returns false and starts neither the animation timer nor the close
    // timer.
    QVERIFY(!launcher.load());
    QVERIFY(!launcher.findChild<QTimer *>(QStringLiteral("TmrImg"))->isActive());
    QVERIFY(!launcher.findChild<QTimer *>(QStringLiteral("TmrClose"))->isActive());
}

void tst_Help::launcherStartsAnimatesAndDeletesTheUpdater()
{
    const QString marker = m_home->filePath(QStringLiteral("updater-ran"));
    // The script creates a marker file in CORVIX_HOME so the test can see that it ran; it needs
    // /bin/sh, so the test assumes a Unix-like system.
    const QString updater = writeUpdater("#!/bin/sh\ntouch \"$CORVIX_HOME/updater-ran\"\n");
    // Owner execute permission is what lets load start it; updaterThatCannotStartIsLeftAlone
    // covers the file without it.
    QFile::setPermissions(updater, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    ui::FrmUpdate launcher;
    QCOMPARE(launcher.findChild<QLabel *>(QStringLiteral("Label1"))->text(),
             QStringLiteral("Updating program, please wait..."));
    auto *imageTimer = launcher.findChild<QTimer *>(QStringLiteral("TmrImg"));
    auto *closeTimer = launcher.findChild<QTimer *>(QStringLiteral("TmrClose"));
    // 500 ms per animation step and 10000 ms until the launcher closes.
    QCOMPARE(imageTimer->interval(), 500);
    QCOMPARE(closeTimer->interval(), 10000);

    QVERIFY(launcher.load());
    launcher.show();
    // A successful load starts both timers.
    QVERIFY(imageTimer->isActive() && closeTimer->isActive());
    // The marker appearing proves the updater process was actually started.
    QTRY_VERIFY(QFile::exists(marker));

    const QImage active = ui::picture(QStringLiteral("step-active")).toImage();
    const QList<QLabel *> steps = launcher.findChildren<QLabel *>(QStringLiteral("ImgStat"));
    QCOMPARE(steps.size(), 5);
    // No step is lit before the first animation tick.
    for (QLabel *step : steps)
        QVERIFY(step->pixmap().toImage() != active);
    // Half a second after the load the first step lights, then the next one.
    QTRY_COMPARE_WITH_TIMEOUT(steps.at(0)->pixmap().toImage(), active, 2000);
    // After the first tick, step() reads 1 while label 0 is the lit one.
    QCOMPARE(launcher.step(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(steps.at(1)->pixmap().toImage(), active, 2000);
    // Only one step is lit at a time: lighting label 1 unlit label 0.
    QVERIFY(steps.at(0)->pixmap().toImage() != active);
    // Around the end, after step 4 comes step 0 again.
    for (int tick = 0; tick < 5; ++tick)
        launcher.advanceAnimation();
    // Worked through: from 2, five advances pass 3, 4, 0, 1 and land on 2 again, so the count
    // wraps after 4.
    QCOMPARE(launcher.step(), 2);

    // The close timer runs ten seconds; a shorter one shows the same end.
    closeTimer->setInterval(300);
    QTRY_VERIFY(!launcher.isVisible());
    // When the close timer fires, the launcher hides, deletes the updater file, stops the
    // animation and ends Accepted.
    QVERIFY(!QFile::exists(updater));
    QVERIFY(!imageTimer->isActive());
    QCOMPARE(launcher.result(), int(QDialog::Accepted));
}

void tst_Help::updaterThatCannotBeDeletedStaysWithoutError()
{
    const QString updater = writeUpdater("#!/bin/sh\nexit 0\n");
    QFile::setPermissions(updater, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ui::FrmUpdate launcher;
    QVERIFY(launcher.load());
    launcher.show();
    // The updater has put something in its own place that cannot be removed as a file.
    QVERIFY(QFile::remove(updater));
    // Replaces the script with a directory of the same name that holds an entry, so removing it as
    // a file fails.
    QVERIFY(QDir().mkpath(updater + QStringLiteral("/in-use")));

    // Called directly instead of waiting for the close timer. The launcher still hides, and the
    // directory stays where it was.
    launcher.finish();
    QVERIFY(!launcher.isVisible());
    QVERIFY(QFileInfo(updater).isDir());
}

void tst_Help::updaterThatCannotStartIsLeftAlone()
{
    // Not executable: it cannot be started, so nothing is shown and the file is not removed.
    const QString updater = writeUpdater("#!/bin/sh\nexit 0\n");
    // Read and write only, with no execute bit.
    QFile::setPermissions(updater, QFile::ReadOwner | QFile::WriteOwner);
    ui::FrmUpdate launcher;
    // load fails, the close timer is never started, and the file is left on disk.
    QVERIFY(!launcher.load());
    QVERIFY(!launcher.findChild<QTimer *>(QStringLiteral("TmrClose"))->isActive());
    QVERIFY(QFile::exists(updater));
}

// QTEST_MAIN creates the application and runs every private slot; the moc include is needed
// because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(tst_Help)
#include "tst_help.moc"
