// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/clirunner.h"
#include "support/testfiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

namespace {

using Outcome = testsupport::CliOutcome;
using testsupport::runCli;

// The example job shipped with the sources. The view tests read it in place; other tests copy it
// before changing it.
const QString exampleJob = QStringLiteral(CORVIX_SOURCE_DIR "/examples/kitchen-remodel.txt");

// Sets an environment variable for as long as it lives, then puts back what it was.
class EnvironmentOverride
{
public:
    // Reads the previous value before setting the new one. Only the name pointer is kept, so the
    // name must outlive the object, as a string literal does.
    EnvironmentOverride(const char *name, const QString &value)
        : m_name(name)
        , m_before(qgetenv(name))
    {
        qputenv(name, value.toLocal8Bit());
    }
    // Restores the value when the object leaves scope, so an override inside a test function ends
    // with that function.
    ~EnvironmentOverride() { qputenv(m_name, m_before); }

private:
    const char *m_name;
    QByteArray m_before;
};

} // namespace

class tst_Cli : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;

private slots:
    // Runs once before all tests; checkNotesQuoteRuleAndLeadingPoint overrides both variables only
    // for its own duration.
    void initTestCase()
    {
        // The program folder (customfields.inc) is the build's, the settings a file of the test's.
        qputenv("CORVIX_HOME", CORVIX_BINARY_DIR);
        qputenv("CORVIX_SETTINGS", m_folder.filePath(QStringLiteral("settings.ini")).toLocal8Bit());
    }

    void viewJsonPrintsEveryRowAsStored()
    {
        QTemporaryDir folder;
        // The lambda is called at once and copies the example's bytes into a job file in a fresh
        // folder.
        const QString job = testsupport::writeFile(folder, QStringLiteral("job.txt"), [] {
            QFile file(exampleJob);
            file.open(QIODevice::ReadOnly);
            return file.readAll();
        }());
        const Outcome outcome = runCli(
            {QStringLiteral("view"), job, QStringLiteral("--format"), QStringLiteral("json")});
        QCOMPARE(outcome.status, 0);
        // Checks the raw text before parsing to pin its exact start: the key order, the spacing
        // and the first row's first cell.
        QVERIFY(outcome.out.startsWith(QLatin1String("{\"lastRow\": 19, \"rows\": [[\"M\", ")));
        QVERIFY(outcome.err.isEmpty());
        const QJsonObject json = QJsonDocument::fromJson(outcome.out.toUtf8()).object();
        QCOMPARE(json.value(QLatin1String("lastRow")).toInt(), 19);
        const QJsonArray rows = json.value(QLatin1String("rows")).toArray();
        // lastRow 19 counts from 0, so there are 20 rows. Every row has 30 fields, the columns 0
        // to 29 that the settings message names.
        QCOMPARE(rows.size(), 20);
        for (const QJsonValue &row : rows)
            QCOMPARE(row.toArray().size(), 30);
        const QJsonArray stud = rows.at(2).toArray();
        // Field 29 keeps its inch quotes and comma as stored, field 17 of row 10 keeps its
        // grouping comma as text, and field 2 of row 19 keeps its accented letter.
        QCOMPARE(stud.at(29).toString(), QStringLiteral("2\"x4\" x 92-5/8\" stud, kiln dried"));
        QCOMPARE(rows.at(10).toArray().at(17).toString(), QStringLiteral("1,250.00"));
        QCOMPARE(rows.at(19).toArray().at(2).toString(), QStringLiteral("Renée Henderson"));
    }

    void viewTableShowsDescriptionsAndRecords()
    {
        const Outcome outcome = runCli({QStringLiteral("view"), exampleJob});
        QCOMPARE(outcome.status, 0);
        const QStringList lines = outcome.out.split(QLatin1Char('\n'));
        QVERIFY(lines.first().startsWith(QLatin1String("Field #1  ")));
        // Master description, its underline, the master record, then the detail description.
        QVERIFY(lines.at(1).contains(QLatin1String("Estimate Date")));
        QVERIFY(lines.at(3).contains(QLatin1String("Henderson Kitchen Remodel")));
        QVERIFY(lines.at(4).contains(QLatin1String("Vendor Name")));
        QVERIFY(outcome.out.contains(QStringLiteral("Renée Henderson")));
    }

    void viewCsvQuotesWhereNeeded()
    {
        const Outcome outcome
            = runCli({QStringLiteral("view"), exampleJob, QStringLiteral("--format=csv")});
        QCOMPARE(outcome.status, 0);
        // The field holds quotes and a comma, so the CSV output doubles each quote and wraps the
        // whole field in quotes.
        QVERIFY(
            outcome.out.contains(QLatin1String("\"2\"\"x4\"\" x 92-5/8\"\" stud, kiln dried\"")));
    }

    void viewFailures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // Two byte strings the reader refuses; only the start of each message is compared.
        QTest::newRow("not a Bidlo file")
            << QByteArray("D,1,2\r\n") << "ERROR: Not a valid Bidlo Import File!";
        QTest::newRow("truncated")
            << QByteArray("M,1,2,3\r\nC,1\r\n") << "ERROR: The Bidlo Import File";
    }
    void viewFailures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QTemporaryDir folder;
        const Outcome outcome
            = runCli({QStringLiteral("view"),
                      testsupport::writeFile(folder, QStringLiteral("x.txt"), bytes)});
        // File errors end with status 1, unlike the usage errors below, which end with 2.
        QCOMPARE(outcome.status, 1);
        QVERIFY2(outcome.err.startsWith(message), qPrintable(outcome.err));
        QVERIFY(outcome.out.isEmpty());
    }

    void viewMissingFile()
    {
        // absent.txt is never created in m_folder.
        const QString path = m_folder.filePath(QStringLiteral("absent.txt"));
        const Outcome outcome = runCli({QStringLiteral("view"), path});
        QCOMPARE(outcome.status, 1);
        // The whole message is compared, including the path as given and the closing newline.
        QCOMPARE(outcome.err,
                 QStringLiteral("ERROR: ") + path + QStringLiteral(" DOES NOT EXIST!\n"));
    }

    // The check names, on its line and field, a value the reader's quote rule changes, and a
    // number written with its point first, which is no longer an error: the document the check
    // builds (and holds to the schema) carries it with a 0 before the point.
    void checkNotesQuoteRuleAndLeadingPoint()
    {
        QTemporaryDir folder;
        QByteArray text = [] {
            QFile file(exampleJob);
            file.open(QIODevice::ReadOnly);
            return file.readAll();
        }();
        // Each edit first asserts that its pattern occurs exactly once, so a changed example fails
        // here instead of the edit landing somewhere else.
        QCOMPARE(text.count("\"30\"\" x 42\"\" wall cabinet\""), 1);
        // The new description ends in an escaped quote followed by the closing quote. The reader
        // then drops the last inch mark: [Wall Cabinet 30" x 42"] is read as [Wall Cabinet 30" x
        // 42].
        text.replace("\"30\"\" x 42\"\" wall cabinet\"", "\"Wall Cabinet 30\"\" x 42\"\"\"");
        QCOMPARE(text.count(",48,\"EA\""), 1);
        // Changes the quantity 48 to ".5", which the check reports as read as 0.5.
        text.replace(",48,\"EA\"", ",.5,\"EA\"");
        const QString job = testsupport::writeFile(folder, QStringLiteral("job.txt"), text);
        // The example's settings, and a folder of the test's own for the sandbox company the check
        // asks, with the column names the check names fields by.
        QVERIFY(QFile::copy(QStringLiteral(CORVIX_SOURCE_DIR "/examples/kitchen-remodel.ini"),
                            folder.filePath(QStringLiteral("settings.ini"))));
        QVERIFY(QFile::copy(QStringLiteral(CORVIX_SOURCE_DIR "/resources/customfields.inc"),
                            folder.filePath(QStringLiteral("customfields.inc"))));
        const EnvironmentOverride home("CORVIX_HOME", folder.path());
        const EnvironmentOverride settings("CORVIX_SETTINGS",
                                           folder.filePath(QStringLiteral("settings.ini")));

        const Outcome outcome = runCli({QStringLiteral("check"), job});
        QCOMPARE(outcome.status, 0);
        // Both streams are joined, so the test does not depend on which stream carries the
        // warnings.
        const QString printed = outcome.out + outcome.err;
        // Warnings and information do not fail the check: the status is 0 and no error line
        // appears.
        QVERIFY2(!printed.contains(QLatin1String("error:")), qPrintable(printed));
        QVERIFY2(printed.contains(QLatin1String("warning: line 8, Description: As written: "
                                                "[Wall Cabinet 30\" x 42\"]; as read: [Wall "
                                                "Cabinet 30\" x 42].")),
                 qPrintable(printed));
        QVERIFY2(printed.contains(QLatin1String("information: line 3, Quantity: \".5\" is read "
                                                "as 0.5.")),
                 qPrintable(printed));
    }

    void settingsSetThenGet()
    {
        // The same get prints 0.00 before the set and 8.25 after it, so a stored value replaces
        // the last argument of get.
        QCOMPARE(runCli({QStringLiteral("settings"),
                         QStringLiteral("get"),
                         QStringLiteral("Program Settings"),
                         QStringLiteral("Tax Rate"),
                         QStringLiteral("0.00")})
                     .out,
                 QStringLiteral("0.00\n"));
        QCOMPARE(runCli({QStringLiteral("settings"),
                         QStringLiteral("set"),
                         QStringLiteral("Program Settings"),
                         QStringLiteral("Tax Rate"),
                         QStringLiteral("8.25")})
                     .status,
                 0);
        QCOMPARE(runCli({QStringLiteral("settings"),
                         QStringLiteral("get"),
                         QStringLiteral("Program Settings"),
                         QStringLiteral("Tax Rate"),
                         QStringLiteral("0.00")})
                     .out,
                 QStringLiteral("8.25\n"));
    }

    // A column of the custom-field mapping is refused as the custom-field window would, with the
    // columns a job has; nothing is stored then.
    void settingsSetRefusesAColumnOutsideTheJob()
    {
        // The shared start of both set commands; only the value appended differs.
        const QStringList set{QStringLiteral("settings"),
                              QStringLiteral("set"),
                              QStringLiteral("CustomFields"),
                              QStringLiteral("MapCol1")};
        // 14 lies within 0 to 29, so it is stored and status 0 follows.
        QCOMPARE(runCli(set + QStringList{QStringLiteral("14")}).status, 0);
        // "1e20" is refused with status 1 and a message naming custom field 1 and the range 0 to
        // 29.
        const Outcome refused = runCli(set + QStringList{QStringLiteral("1e20")});
        QCOMPARE(refused.status, 1);
        QCOMPARE(refused.err,
                 QStringLiteral("The column 1e20 of custom field 1 is not a column of a Bidlo "
                                "import file: give a number from 0 to 29.\n"));
        // The value stays 14, so the refused set stored nothing.
        QCOMPARE(runCli({QStringLiteral("settings"),
                         QStringLiteral("get"),
                         QStringLiteral("CustomFields"),
                         QStringLiteral("MapCol1")})
                     .out,
                 QStringLiteral("14\n"));
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // Each row is an empty, unknown or incomplete command line, and every one must end with
        // status 2 and the usage text on standard error.
        QTest::newRow("no command") << QStringList{};
        QTest::newRow("unknown command") << QStringList{"frobnicate"};
        QTest::newRow("view without file") << QStringList{"view"};
        QTest::newRow("unknown format") << QStringList{"view", "x.txt", "--format", "xml"};
        QTest::newRow("settings without action") << QStringList{"settings"};
        QTest::newRow("set without value") << QStringList{"settings", "set", "A", "B"};
        QTest::newRow("processor without name") << QStringList{"--processor"};
    }
    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        const Outcome outcome = runCli(arguments);
        QCOMPARE(outcome.status, 2);
        QVERIFY(outcome.err.startsWith(QLatin1String("corvix-cli: ")));
        QVERIFY(outcome.err.contains(QLatin1String("Usage: corvix-cli")));
    }

    void helpEverywhere_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // Help for each command goes to standard output with status 0, unlike the usage errors.
        QTest::newRow("general") << QStringList{"--help"};
        QTest::newRow("view") << QStringList{"view", "--help"};
        QTest::newRow("settings") << QStringList{"settings", "--help"};
    }
    void helpEverywhere()
    {
        QFETCH(QStringList, arguments);
        const Outcome outcome = runCli(arguments);
        QCOMPARE(outcome.status, 0);
        QVERIFY(outcome.out.contains(QLatin1String("Usage: corvix-cli")));
    }
};

// Builds a main with a QCoreApplication and no GUI to run every slot in declaration order.
QTEST_GUILESS_MAIN(tst_Cli)
#include "tst_cli.moc"
