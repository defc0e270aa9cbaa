// SPDX-License-Identifier: GPL-3.0-or-later
// corvix-cli import as scripts and people see it: its progress in a pipe and on a terminal.
#include "cli/cli.h"
#include "support/clirunner.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

namespace {

void copyFile(const QString &from, const QString &to)
{
    QFile::remove(to);
    if (!QFile::copy(from, to))
        qFatal("cannot copy %s", qPrintable(from));
}

// Runs corvix-cli in this process as on a terminal: its error stream is one.
testsupport::CliOutcome runOnTerminal(const QStringList &arguments)
{
    testsupport::CliOutcome outcome;
    QTextStream out(&outcome.out);
    QTextStream err(&outcome.err);
    outcome.status = cli::run(arguments, {out, err, true});
    out.flush();
    err.flush();
    return outcome;
}

} // namespace

class tst_CliImport : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_home;
    QString m_job;

    QStringList importArguments(const QStringList &options = {}) const
    {
        return QStringList{QStringLiteral("--processor"),
                           QStringLiteral("sandbox"),
                           QStringLiteral("import"),
                           m_job}
        + options;
    }

private slots:
    // Every test starts with a fresh data folder: a new sandbox company and an empty journal.
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        qputenv("CORVIX_HOME", m_home->path().toLocal8Bit());
        qputenv("CORVIX_SETTINGS", m_home->filePath(QStringLiteral("settings.ini")).toLocal8Bit());
        copyFile(QStringLiteral(CORVIX_SOURCE_DIR "/examples/kitchen-remodel.ini"),
                 m_home->filePath(QStringLiteral("settings.ini")));
        copyFile(QStringLiteral(CORVIX_SOURCE_DIR "/resources/customfields.inc"),
                 m_home->filePath(QStringLiteral("customfields.inc")));
        m_job = m_home->filePath(QStringLiteral("kitchen-remodel.txt"));
        copyFile(QStringLiteral(CORVIX_SOURCE_DIR "/examples/kitchen-remodel.txt"), m_job);
    }

    // In a pipe or a log the import's progress is one line per stage: no percentages of the
    // reading, no steps of building the document. The document's 41 requests are the example
    // job's 64 request ids less the 23 of the item query, which is an exchange of its own.
    void pipeShowsOneLinePerStage()
    {
        const testsupport::CliOutcome outcome = testsupport::runCli(importArguments());
        QCOMPARE(outcome.status, 0);
        QCOMPARE(outcome.err.split(QLatin1Char('\n')),
                 (QStringList{"Checking the job...",
                              "information: Tax Vendor: The tax vendor has no lines: it is "
                              "created, but no purchase order is made for it.",
                              "Reading Bidlo File...",
                              "Sending 41 requests to QuickBooks...",
                              "Done.",
                              "Recorded as run 1 in the journal.",
                              ""}));
    }

    // On a terminal the status line is rewritten, and the sending counts the requests done out of
    // the whole; the line ends before anything else is printed.
    void terminalCountsRequestsDone()
    {
        const testsupport::CliOutcome outcome = runOnTerminal(importArguments());
        QCOMPARE(outcome.status, 0);
        const QString rewrite = QStringLiteral("\r\033[K");
        QVERIFY(outcome.err.startsWith(rewrite + QStringLiteral("Checking the job...\n")));
        QVERIFY(outcome.err.contains(rewrite + QStringLiteral("Reading Bidlo File...50%")));
        QVERIFY(outcome.err.contains(rewrite + QStringLiteral("Creating Item Requests...")));
        QVERIFY(outcome.err.contains(
            rewrite + QStringLiteral("Sending 41 requests to QuickBooks... 0 of 41 done")));
        QCOMPARE(outcome.err.count(QStringLiteral("41 of 41 done")), 1);
        QVERIFY(outcome.err.endsWith(
            rewrite + QStringLiteral("Done.\nRecorded as run 1 in the journal.\n")));
    }
};

QTEST_GUILESS_MAIN(tst_CliImport)
#include "tst_cliimport.moc"
