// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli.h"
#include "support/clirunner.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

using Outcome = testsupport::CliOutcome;
using testsupport::runCli;

#ifdef Q_OS_UNIX
// Standard input read from another file descriptor while the object lives.
class StandardInput
{
public:
    // Keeps a duplicate of the process's own descriptor 0 in m_saved, then dup2 points descriptor
    // 0 at the given one. Descriptor 0 then holds its own reference, so the caller may close the
    // descriptor it passed right after construction, as refusesToDeleteWithoutATerminal does.
    explicit StandardInput(int descriptor)
        : m_saved(dup(STDIN_FILENO))
    {
        dup2(descriptor, STDIN_FILENO);
        // The C stdin stream may still carry an end-of-file or error flag from earlier reads.
        // Clearing it makes the next read go to the new descriptor instead of failing at once.
        clearerr(stdin);
    }
    // Puts the saved descriptor back on 0 and closes the duplicate. Standard input is the test
    // process's own again once the object leaves scope, even when a failed QVERIFY returns early.
    ~StandardInput()
    {
        dup2(m_saved, STDIN_FILENO);
        close(m_saved);
        clearerr(stdin);
    }
    // Copies are deleted because each copy would restore and close the same saved descriptor.
    StandardInput(const StandardInput &) = delete;
    StandardInput &operator=(const StandardInput &) = delete;

private:
    int m_saved;
};
#endif

} // namespace

class tst_DeletionCommand : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void usageErrors_data();
    void usageErrors();
    void refusesToDeleteWithoutATerminal();
    void missingFile();

private:
    QString path(const QString &name) const { return m_folder.filePath(name); }
    QTemporaryDir m_folder;
};

// Home, settings and processor all point into the temporary folder, so no command run by these
// tests reads or writes the user's own files. The settings file is only named here, never written.
// An invalid folder stops the whole test case.
void tst_DeletionCommand::initTestCase()
{
    QVERIFY(m_folder.isValid());
    qputenv("CORVIX_HOME", QFile::encodeName(m_folder.path()));
    qputenv("CORVIX_SETTINGS", QFile::encodeName(path("settings.ini")));
    qputenv("CORVIX_PROCESSOR", "sandbox");
}

void tst_DeletionCommand::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    // Each row pairs the arguments with text the error output must contain. In the second row
    // --items takes both following words as its values, so "job.txt" becomes an item name and no
    // FILE is left.
    QTest::newRow("no file") << QStringList{"remove"} << "remove takes exactly one FILE";
    QTest::newRow("the file after a selection is taken as a name")
        << QStringList{"remove", "--items", "Prairie", "job.txt"}
        << "remove takes exactly one FILE";
    QTest::newRow("two files") << QStringList{"remove", "a.txt", "b.txt"}
                               << "remove takes exactly one FILE";
    QTest::newRow("a selection option without values")
        << QStringList{"remove", "job.txt", "--estimates", "--yes"}
        << "--estimates needs at least one value";
    QTest::newRow("at the end too")
        << QStringList{"remove", "job.txt", "--pos"} << "--pos needs at least one value";
    QTest::newRow("unknown option")
        << QStringList{"remove", "job.txt", "--every"} << "unknown option '--every'";
    QTest::newRow("a value on a switch")
        << QStringList{"remove", "job.txt", "--all=1"} << "--all takes no value";
}

void tst_DeletionCommand::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Outcome outcome = runCli(arguments);
    QCOMPARE(outcome.status, int(cli::UsageError));
    QVERIFY2(outcome.err.contains(message), qPrintable(outcome.err));
    QVERIFY(outcome.err.contains("Usage: corvix-cli [--processor NAME] remove FILE"));
    // No request log in the home folder means the command stopped before it queried anything.
    QVERIFY(!QFile::exists(path("REQ_XMLreq.log")));

    // The help checks do not depend on the row, so they run again for every row.
    const Outcome help = runCli({"remove", "--help"});
    QCOMPARE(help.status, int(cli::Success));
    QVERIFY(help.out.contains("--estimates REF..."));
    QVERIFY(runCli({"--help"}).out.contains("remove FILE"));
}

void tst_DeletionCommand::refusesToDeleteWithoutATerminal()
{
#ifdef Q_OS_UNIX
    // /dev/null is not a terminal, so the command cannot ask for confirmation and must demand
    // --yes instead.
    const int nothing = open("/dev/null", O_RDONLY);
    QVERIFY(nothing >= 0);
    StandardInput input(nothing);
    close(nothing);

    // The three selections are a switch, an option with a separate value and an option with its
    // value after "=". Each way of naming records must meet the same refusal.
    for (const QStringList &selection :
         {QStringList{"--all"}, QStringList{"--estimates", "1001"}, QStringList{"--items=A"}}) {
        const Outcome outcome = runCli(QStringList{"remove", path("job.txt")} + selection);
        QCOMPARE(outcome.status, int(cli::UsageError));
        QVERIFY2(outcome.err.contains("give --yes"), qPrintable(outcome.err));
    }
    // Refused before anything was read or asked of QuickBooks.
    QVERIFY(!QFile::exists(path("REQ_XMLreq.log")));
#else
    QSKIP("standard input is replaced with POSIX calls");
#endif
}

void tst_DeletionCommand::missingFile()
{
    // Even with a selection and --yes, a missing job file fails before any listing or deletion:
    // there is no "Items (" heading on standard output and no delete request log.
    const Outcome outcome = runCli({"remove", path("no such job.txt"), "--all", "--yes"});
    QCOMPARE(outcome.status, int(cli::Failure));
    QVERIFY2(outcome.err.contains("DOES NOT EXIST"), qPrintable(outcome.err));
    QVERIFY(!outcome.out.contains("Items ("));
    QVERIFY(!QFile::exists(path("DEL_XMLreq.log")));
}

QTEST_GUILESS_MAIN(tst_DeletionCommand)
#include "tst_deletioncommand.moc"
