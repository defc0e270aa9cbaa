// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Where the program finds its own files and where it writes: beside itself where it can, in the
// user's data folder where it cannot (Program Files, a Unix installation), CORVIX_HOME above both.
class tst_ProgramFolder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        qunsetenv("CORVIX_HOME");
        m_userData = QDir::cleanPath(
            QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
        QDir(m_userData).removeRecursively();
    }
    void cleanupTestCase() { QDir(m_userData).removeRecursively(); }

    void writableFolderKeepsEverythingBesideTheProgram()
    {
        QTemporaryDir folder;
        QCOMPARE(common::programFolderFor(folder.path()), QDir::cleanPath(folder.path()));
        QCOMPARE(common::dataFolderFor(folder.path()), QDir::cleanPath(folder.path()));
        // The write test leaves nothing behind.
        QVERIFY(QDir(folder.path())
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                    .isEmpty());
    }

    void folderThatCannotBeWrittenSendsDataToTheUserFolder()
    {
        // A folder under a plain file can be neither made nor written, even by root.
        QTemporaryDir folder;
        QFile plain(folder.filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        const QString executableFolder = folder.filePath(QStringLiteral("plain/Corvix"));
        QCOMPARE(common::programFolderFor(executableFolder), executableFolder);
        QCOMPARE(common::dataFolderFor(executableFolder), m_userData);
        QVERIFY(QFileInfo(m_userData).isDir());
    }

    void unixInstallationReadsShareAndWritesTheUserFolder()
    {
        // <prefix>/bin and <prefix>/share/corvix, as the .deb installs them: never written, even
        // when the process could (root).
        QTemporaryDir prefix;
        QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
        QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("share/corvix")));
        const QString bin = prefix.filePath(QStringLiteral("bin"));
        QCOMPARE(common::programFolderFor(bin), prefix.filePath(QStringLiteral("share/corvix")));
        QCOMPARE(common::dataFolderFor(bin), m_userData);

        // A bin folder without share/corvix beside it is a plain program folder (a build folder).
        QVERIFY(QDir(prefix.filePath(QStringLiteral("share/corvix"))).removeRecursively());
        QCOMPARE(common::programFolderFor(bin), bin);
        QCOMPARE(common::dataFolderFor(bin), bin);
    }

    void corvixHomeHoldsTheDataNotTheProgram()
    {
        // CORVIX_HOME is the data folder; the program's own files stay where the program is.
        QTemporaryDir home;
        qputenv("CORVIX_HOME", home.path().toLocal8Bit());
        QCOMPARE(common::programFolder(),
                 common::programFolderFor(QCoreApplication::applicationDirPath()));
        QCOMPARE(common::dataFolder(), QDir::cleanPath(home.path()));
        QCOMPARE(common::dataFilePath(QStringLiteral("XMLreq.log")),
                 QDir::toNativeSeparators(home.filePath(QStringLiteral("XMLreq.log"))));
        qunsetenv("CORVIX_HOME");
    }

    void programFilesComeFromTheHomeOnlyWhenItHoldsACopy()
    {
        QTemporaryDir program;
        QTemporaryDir home;
        const QString help = QStringLiteral("help/help.htm");
        const QString shipped = QDir::toNativeSeparators(program.filePath(help));
        // No CORVIX_HOME, and one that holds no copy: the program folder's file.
        QCOMPARE(common::programFilePathIn(help, program.path(), QString()), shipped);
        QCOMPARE(common::programFilePathIn(help, program.path(), home.path()), shipped);
        // A copy of its own in CORVIX_HOME wins.
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("help")));
        QFile own(home.filePath(help));
        QVERIFY(own.open(QIODevice::WriteOnly));
        own.close();
        QCOMPARE(common::programFilePathIn(help, program.path(), home.path()),
                 QDir::toNativeSeparators(home.filePath(help)));
    }

    void editableFileIsCopiedOnceToTheDataFolder()
    {
        QTemporaryDir program;
        QTemporaryDir data;
        const QString name = QStringLiteral("customfields.inc");
        QFile shipped(program.filePath(name));
        QVERIFY(shipped.open(QIODevice::WriteOnly));
        shipped.write("shipped\r\n");
        shipped.close();
        // Installed files may be read-only; the user's copy must not be.
        QVERIFY(shipped.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

        const QString path = common::editableFilePathIn(name, program.path(), data.path());
        QCOMPARE(path, QDir::toNativeSeparators(data.filePath(name)));
        QFile copy(path);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("shipped\r\n"));
        copy.close();
        QVERIFY(copy.permissions() & QFile::WriteOwner);

        // The user's edits stay: the shipped file is not copied over them.
        QVERIFY(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
        copy.write("edited\r\n");
        copy.close();
        common::editableFilePathIn(name, program.path(), data.path());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("edited\r\n"));

        // One folder for both (CORVIX_HOME, a writable program folder): nothing to copy.
        QCOMPARE(common::editableFilePathIn(name, program.path(), program.path()),
                 QDir::toNativeSeparators(program.filePath(name)));
    }

private:
    QString m_userData;
};

QTEST_GUILESS_MAIN(tst_ProgramFolder)
#include "tst_programfolder.moc"
