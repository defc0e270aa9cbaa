// SPDX-License-Identifier: GPL-3.0-or-later
// What an import tells about itself when it goes wrong: a missing file, an exchange that failed
// before QuickBooks answered, a request log that could not be written, and which stream the
// command line prints the connection and estimate messages on. Also the check command's exit
// statuses and JSON form.
#include "cli/consoleuserinterface.h"
#include "common/windows1252.h"
#include "import/importrun.h"
#include "import/jobcheck.h"
#include "qbxml/jobstate.h"
#include "settings/settingskeys.h"
#include "settings/settingsstore.h"
#include "support/clirunner.h"
#include "support/fakeprocessor.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

namespace keys = settings::keys;
using importing::ImportOutcome;
using testsupport::CliOutcome;
using testsupport::runCli;

namespace {

// Reads a log as Windows-1252 text; a file that cannot be opened gives an empty string, so the
// contains checks on it fail instead of the test stopping.
QString readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? common::decodeWindows1252(file.readAll()) : QString();
}

// A QBXML answer holding no response messages: given to the document's exchange, the import
// completes but finds no estimate number in it.
const QString emptyResponse
    = QStringLiteral("<?xml version=\"1.0\" ?><QBXML><QBXMLMsgsRs></QBXMLMsgsRs></QBXML>");

} // namespace

class tst_Diagnostics : public QObject
{
    Q_OBJECT

private:
    // A fresh temporary folder per test, set as CORVIX_HOME in init, so the request and response
    // logs of one test never reach another.
    std::unique_ptr<QTemporaryDir> m_home;
    QString m_job;
    std::unique_ptr<settings::SettingsStore> m_store;
    qbxml::JobState m_state;
    // Holds the processor's scripted answers and records each request it receives; init replaces
    // it, so failOn and appended answers last for one test only.
    testsupport::ProcessorScript m_script;
    // Collect the console's standard output and error across import() calls; init clears them.
    QString m_out;
    QString m_err;

    // The example job imported through the scripted processor, the console printing into m_out
    // and m_err.
    ImportOutcome import()
    {
        QTextStream out(&m_out);
        QTextStream err(&m_err);
        ImportOutcome outcome;
        {
            cli::ConsoleUserInterface ui(out, err, false);
            importing::ImportRun run(m_state, *m_store, ui, m_script.factory());
            // Approval goes through the console's approveImport, as it would for a user at the
            // command line.
            run.setApproval(
                [&ui](const importing::JobCheck &report) { return ui.approveImport(report); });
            outcome = run.start(QStringLiteral("job.txt"), m_job);
        }
        out.flush();
        err.flush();
        return outcome;
    }
    QString homeFile(const QString &name) const { return m_home->filePath(name); }

private slots:
    void init()
    {
        // Each run gets a new home, a settings store whose tax name matches m_state's, and a
        // script whose first answer is the host query naming version 13.0, so the version query
        // succeeds unless a test makes it fail.
        m_home = std::make_unique<QTemporaryDir>();
        qputenv("CORVIX_HOME", m_home->path().toLocal8Bit());
        qputenv("CORVIX_SETTINGS", homeFile(QStringLiteral("settings.ini")).toLocal8Bit());
        m_job = homeFile(QStringLiteral("job.txt"));
        QFile::copy(QStringLiteral(CORVIX_SOURCE_DIR "/examples/kitchen-remodel.txt"), m_job);
        m_store = std::make_unique<settings::SettingsStore>();
        m_store->write(keys::programSettings, keys::existingTaxName, QStringLiteral("IL Tax"));
        m_store->write(keys::programSettings, keys::modExistingItems, QStringLiteral("0"));
        m_state = qbxml::JobState();
        m_state.settings.existingTaxName = QStringLiteral("IL Tax");
        m_script = testsupport::ProcessorScript();
        m_script.responses = {testsupport::hostQueryResponse({QStringLiteral("13.0")})};
        m_out.clear();
        m_err.clear();
    }

    void importOfAMissingPathSaysItDoesNotExist()
    {
        // The import command reports a missing path itself with status 2, and never goes on to
        // call the file an invalid import file.
        const QString path = homeFile(QStringLiteral("absent.txt"));
        const CliOutcome outcome = runCli({QStringLiteral("import"), path});
        QCOMPARE(outcome.status, 2);
        QVERIFY2(outcome.err.contains(QStringLiteral("ERROR: ") + path
                                      + QStringLiteral(" DOES NOT EXIST!")),
                 qPrintable(outcome.err));
        QVERIFY(!outcome.err.contains(QLatin1String("Not a valid Bidlo Import File")));
    }

    void failedExchangeLeavesNoEarlierAnswer()
    {
        // An earlier run's answer is planted in XMLres.log so the test can see that the failed
        // exchange replaces it instead of leaving it behind.
        QFile previous(homeFile(QStringLiteral("XMLres.log")));
        QVERIFY(previous.open(QIODevice::WriteOnly));
        previous.write("<QBXML>the previous run's answer</QBXML>");
        previous.close();
        // The version query is answered; the document's own exchange fails.
        m_script.failOn(QStringLiteral("processRequest"), QStringLiteral("The connection broke"), 2);

        // The run still counts as completed: the response log carries the failure text in place of
        // an answer, and the request log holds the estimate request, so the document was written
        // out before the exchange failed.
        QCOMPARE(import(), ImportOutcome::Completed);
        const QString log = readFile(homeFile(QStringLiteral("XMLres.log")));
        QVERIFY2(!log.contains(QLatin1String("previous run")), qPrintable(log));
        QVERIFY2(log.contains(QLatin1String("No answer from QuickBooks: The connection broke")),
                 qPrintable(log));
        QVERIFY(readFile(homeFile(QStringLiteral("XMLreq.log")))
                    .contains(QLatin1String("EstimateAddRq")));
    }

    void unwritableRequestLogMeansNothingWasSent()
    {
        // A folder where the request log should be: the log cannot be written.
        QVERIFY(QDir(m_home->path()).mkdir(QStringLiteral("XMLreq.log")));
        // The request log path is a folder, so the log cannot be written and the import stops as
        // NotSent before the document's exchange.
        QCOMPARE(import(), ImportOutcome::NotSent);
        // Only the version was asked; the document never reached QuickBooks.
        QCOMPARE(m_script.requests.size(), 1);
        QVERIFY2(m_err.contains(QLatin1String("Cannot write the log file")), qPrintable(m_err));

        // The command line ends with 2, as for the other runs that send nothing.
        QFile::copy(QStringLiteral(CORVIX_SOURCE_DIR "/examples/kitchen-remodel.ini"),
                    homeFile(QStringLiteral("settings.ini")));
        // The same folder blocks the command line's sandbox import, which ends with status 2; the
        // sandbox listing then still holds no items, so nothing was created.
        const CliOutcome outcome = runCli({QStringLiteral("--processor"),
                                           QStringLiteral("sandbox"),
                                           QStringLiteral("import"),
                                           m_job});
        QCOMPARE(outcome.status, 2);
        QVERIFY(runCli({QStringLiteral("sandbox"), QStringLiteral("list"), QStringLiteral("items")})
                    .out.contains(QLatin1String("holds no")));
    }

    void connectionAndEstimateMessagesGoToTheErrorStream()
    {
        // A failing beginSession means no connection: the import is NotSent, and the message
        // appears only on the error stream.
        m_script.failOn(QStringLiteral("beginSession"),
                        QStringLiteral("Could not determine the version of the QuickBooks company "
                                       "data file"));
        QCOMPARE(import(), ImportOutcome::NotSent);
        QVERIFY2(m_err.contains(QLatin1String("Could not connect to Quickbooks file")),
                 qPrintable(m_err));
        QVERIFY(!m_out.contains(QLatin1String("Could not connect")));

        // init() resets the home, script and streams so the second half starts clean; the empty
        // answer then lets the import complete without an estimate number, and that message also
        // goes to the error stream only.
        init();
        m_script.responses.append(emptyResponse);
        QCOMPARE(import(), ImportOutcome::Completed);
        QVERIFY2(m_err.contains(QLatin1String("Could not locate Estimate #.")), qPrintable(m_err));
        QVERIFY(!m_out.contains(QLatin1String("Could not locate")));
    }

    void checkCommandExitStatuses_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        const QString example = QStringLiteral(CORVIX_SOURCE_DIR "/examples/kitchen-remodel.txt");
        // For check, a valid job gives 0, a missing file gives 1, and usage faults (no file, two
        // files, an unknown format) give 2; an import of a missing path gives 2 instead.
        QTest::newRow("example job") << QStringList{"check", example} << 0;
        QTest::newRow("missing file") << QStringList{"check", "/nonexistent/job.txt"} << 1;
        QTest::newRow("no file") << QStringList{"check"} << 2;
        QTest::newRow("two files") << QStringList{"check", example, example} << 2;
        QTest::newRow("unknown format") << QStringList{"check", example, "--format", "xml"} << 2;
    }
    void checkCommandExitStatuses()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        // init runs before each data row, so every row copies the settings into a fresh home for
        // the sandbox processor.
        QFile::copy(QStringLiteral(CORVIX_SOURCE_DIR "/examples/kitchen-remodel.ini"),
                    homeFile(QStringLiteral("settings.ini")));
        const CliOutcome outcome = runCli(
            QStringList{QStringLiteral("--processor"), QStringLiteral("sandbox")} + arguments);
        QCOMPARE(outcome.status, status);
        // Only a passing check prints the plan, so only that row looks at the printed lines.
        if (status == 0) {
            QVERIFY2(outcome.out.contains(QLatin1String("the import could go ahead.")),
                     qPrintable(outcome.out));
            QVERIFY(
                outcome.out.contains(QLatin1String("Purchase order for Prairie Lumber & Supply: "
                                                   "4 lines, total ")));
        }
    }

    void checkJsonHasOneObject()
    {
        QFile::copy(QStringLiteral(CORVIX_SOURCE_DIR "/examples/kitchen-remodel.ini"),
                    homeFile(QStringLiteral("settings.ini")));
        // Written straight into the settings file: `settings set` refuses such a rate.
        {
            // The rate is stored as written, with its percent sign; QSettings writes it out when
            // it is destroyed at the end of the block, before runCli reads the file.
            QSettings ini(homeFile(QStringLiteral("settings.ini")), QSettings::IniFormat);
            ini.setValue(QStringLiteral("Program Settings/Tax Rate"), QStringLiteral("6.25%"));
        }
        const CliOutcome outcome = runCli({QStringLiteral("--processor"),
                                           QStringLiteral("sandbox"),
                                           QStringLiteral("check"),
                                           m_job,
                                           QStringLiteral("--format=json")});
        // The bad rate gives status 1, yet standard output still parses as one JSON object.
        QCOMPARE(outcome.status, 1);
        QJsonParseError error;
        const QJsonObject json = QJsonDocument::fromJson(outcome.out.toUtf8(), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonArray problems = json.value(QLatin1String("problems")).toArray();
        // The test looks the problem up by field, so it does not depend on the order of the
        // problems.
        const auto taxRate
            = std::find_if(problems.begin(), problems.end(), [](const QJsonValue &value) {
                  return value.toObject().value(QLatin1String("field"))
                      == QLatin1String("Tax Rate");
              });
        QVERIFY(taxRate != problems.end());
        const QJsonObject problem = taxRate->toObject();
        QCOMPARE(problem.value(QLatin1String("severity")).toString(), QStringLiteral("error"));
        // The rate comes from the settings and not from a line of the job, so its line is null and
        // its value is the raw text.
        QVERIFY(problem.value(QLatin1String("line")).isNull());
        QCOMPARE(problem.value(QLatin1String("value")).toString(), QStringLiteral("6.25%"));
        // The plan is still built despite the error: one estimate for the job and five purchase
        // orders.
        const QJsonObject plan = json.value(QLatin1String("plan")).toObject();
        QCOMPARE(plan.value(QLatin1String("estimate")).toObject().value(QLatin1String("customerJob")),
                 QStringLiteral("Renée Henderson:Henderson Kitchen Remodel"));
        QCOMPARE(plan.value(QLatin1String("purchaseOrders")).toArray().size(), 5);
    }
};

QTEST_GUILESS_MAIN(tst_Diagnostics)
#include "tst_diagnostics.moc"
