// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli.h"
#include "support/clirunner.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

namespace {

using Outcome = testsupport::CliOutcome;
using testsupport::runCli;

} // namespace

// Runs the existing command through runCli, with home and settings in a temporary folder.
class tst_ExistingCommand : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;

private slots:
    // Only home and settings are set here. missingFileIsReportedAndNothingIsAsked names the
    // sandbox processor with --processor on the command line instead.
    void initTestCase()
    {
        qputenv("CORVIX_HOME", m_folder.path().toLocal8Bit());
        qputenv("CORVIX_SETTINGS", m_folder.filePath(QStringLiteral("settings.ini")).toLocal8Bit());
    }

    void commandLineWithoutOneFileIsAUsageError()
    {
        // "existing" with no file is a usage error, and the general help still lists the command.
        const Outcome outcome = runCli({QStringLiteral("existing")});
        QCOMPARE(outcome.status, int(cli::UsageError));
        QVERIFY2(outcome.err.contains(QStringLiteral("existing takes exactly one FILE")),
                 qPrintable(outcome.err));
        QVERIFY(runCli({QStringLiteral("--help")}).out.contains(QStringLiteral("existing FILE")));
    }

    void missingFileIsReportedAndNothingIsAsked()
    {
        const QString path = m_folder.filePath(QStringLiteral("no such job.txt"));
        // The file is absent, so the command must fail before any query: no request log may appear
        // in the home folder.
        const Outcome outcome = runCli({QStringLiteral("--processor"),
                                        QStringLiteral("sandbox"),
                                        QStringLiteral("existing"),
                                        path});
        QCOMPARE(outcome.status, int(cli::Failure));
        QVERIFY2(outcome.err.contains(QStringLiteral("DOES NOT EXIST")), qPrintable(outcome.err));
        // No lists: the queries never ran, so nothing can be said about what QuickBooks holds.
        QVERIFY2(!outcome.out.contains(QStringLiteral("Items (")), qPrintable(outcome.out));
        QVERIFY(!QFile::exists(m_folder.filePath(QStringLiteral("REQ_XMLreq.log"))));
    }
};

QTEST_GUILESS_MAIN(tst_ExistingCommand)
#include "tst_existingcommand.moc"
