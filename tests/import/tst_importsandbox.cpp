// SPDX-License-Identifier: GPL-3.0-or-later
// Whole imports of the example job through corvix-cli into the sandbox company.
#include "common/windows1252.h"
#include "support/clirunner.h"
#include "support/schemacheck.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using testsupport::runCli;

namespace {

QString readLog(const QTemporaryDir &home, const QString &name)
{
    QFile file(home.filePath(name));
    return file.open(QIODevice::ReadOnly) ? common::decodeWindows1252(file.readAll()) : QString();
}

void copyFile(const QString &from, const QString &to)
{
    QFile::remove(to);
    if (!QFile::copy(from, to))
        qFatal("cannot copy %s", qPrintable(from));
}

} // namespace

class tst_ImportSandbox : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_home;
    QString m_job;

    // The import prints every result record as the result list shows it (--verbose).
    testsupport::CliOutcome import(const QStringList &options = {})
    {
        return runCli(QStringList{QStringLiteral("--processor"),
                                  QStringLiteral("sandbox"),
                                  QStringLiteral("import"),
                                  m_job,
                                  QStringLiteral("--verbose")}
                      + options);
    }

    // Replaces one piece of the job file, which must hold it once.
    bool replaceInJob(const QByteArray &from, const QByteArray &to)
    {
        QFile job(m_job);
        if (!job.open(QIODevice::ReadOnly))
            return false;
        QByteArray text = job.readAll();
        job.close();
        if (text.count(from) != 1)
            return false;
        text.replace(from, to);
        return job.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && job.write(text) == text.size();
    }

private slots:
    // Every test starts with a fresh program folder, so the sandbox starts with a new company.
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        qputenv("CORVIX_HOME", m_home->path().toLocal8Bit());
        qputenv("CORVIX_SETTINGS", m_home->filePath(QStringLiteral("settings.ini")).toLocal8Bit());
        copyFile(QStringLiteral(CORVIX_SOURCE_DIR "/examples/kitchen-remodel.ini"),
                 m_home->filePath(QStringLiteral("settings.ini")));
        m_job = m_home->filePath(QStringLiteral("kitchen-remodel.txt"));
        copyFile(QStringLiteral(CORVIX_SOURCE_DIR "/examples/kitchen-remodel.txt"), m_job);
    }

    void exampleJobImportsTwice()
    {
        const testsupport::CliOutcome first = import();
        QCOMPARE(first.status, 0);
        QVERIFY2(first.out.contains(QLatin1String("Estimate #1 has been sucessfully created")),
                 qPrintable(first.out));
        QVERIFY2(!first.out.contains(QLatin1String("Error: ")), qPrintable(first.out));
        QVERIFY(first.out.contains(QLatin1String("Information: Add PO [RequestID:")));

        // What was sent and received is valid qbXML; the request log has no encoding declaration.
        const QString request = readLog(*m_home, QStringLiteral("XMLreq.log"));
        const QString response = readLog(*m_home, QStringLiteral("XMLres.log"));
        QVERIFY(request.startsWith(QLatin1String("<?xml version=\"1.0\"?>\r\n<?qbxml version=")));
        QVERIFY(!request.contains(QLatin1String("encoding=")));
        QVERIFY(request.contains(QStringLiteral("Renée Henderson")));
        for (const QString &text : {request, response}) {
            const std::optional<QString> errors = testsupport::qbxmlSchemaErrors(text);
            if (!errors)
                QSKIP("xmllint is not installed");
            QVERIFY2(errors->isEmpty(), qPrintable(*errors));
        }

        // Again, everything: names in use are warnings, the items found go out as modifications,
        // and a new estimate is made.
        const testsupport::CliOutcome second
            = import({QStringLiteral("--rerun"), QStringLiteral("all")});
        QCOMPARE(second.status, 0);
        QVERIFY(second.out.contains(QStringLiteral("Warning: Add Customer [RequestID:")));
        QVERIFY(
            second.out.contains(QLatin1String("Information: Modify Existing Item [RequestID:")));
        QVERIFY(!second.out.contains(QLatin1String("Information: Add Item [RequestID:")));
        QVERIFY2(second.out.contains(QLatin1String("Estimate #2 has been sucessfully created")),
                 qPrintable(second.out));
    }

    // A custom value an earlier import set and the job now changes goes out as a DataExtModRq,
    // one the job now leaves empty as a DataExtDelRq (QuickBooks clears a value only so), and a
    // value set again after that as a DataExtAddRq; an unchanged one is not sent. The document
    // check passes each, and the company carries it out.
    void customValuesFollowTheJob()
    {
        QVERIFY(testsupport::mapCustomField(1, QStringLiteral("Cost Code"), 2));
        const testsupport::CliOutcome first = import();
        QCOMPARE(first.status, 0);
        QVERIFY2(first.out.contains(QLatin1String("Information: Add Custom Data [RequestID:")),
                 qPrintable(first.out));

        // The cost code of the 2x4 studs.
        QVERIFY(replaceInJob("\"06-110\"", "\"06-111\""));

        const testsupport::CliOutcome second
            = import({QStringLiteral("--rerun"), QStringLiteral("missing")});
        QCOMPARE(second.status, 0);
        QVERIFY2(!second.out.contains(QLatin1String("Error: ")), qPrintable(second.out));
        QVERIFY2(second.out.contains(QLatin1String("Information: Modify Custom Data [RequestID:")),
                 qPrintable(second.out));
        const QString request = readLog(*m_home, QStringLiteral("XMLreq.log"));
        const QString response = readLog(*m_home, QStringLiteral("XMLres.log"));
        QCOMPARE(request.count(QLatin1String("<DataExtModRq ")), 1);
        QVERIFY(!request.contains(QLatin1String("<DataExtAddRq ")));
        QVERIFY(request.contains(QLatin1String("<DataExtValue>06-111</DataExtValue>")));
        QVERIFY2(response.contains(QLatin1String("<DataExtValue>06-111</DataExtValue>")),
                 qPrintable(response));
        for (const QString &log : {request, response}) {
            const std::optional<QString> errors = testsupport::qbxmlSchemaErrors(log);
            if (!errors)
                QSKIP("xmllint is not installed");
            QVERIFY2(errors->isEmpty(), qPrintable(*errors));
        }

        // The journal holds the changed value: the same job again sends no custom value.
        const testsupport::CliOutcome third
            = import({QStringLiteral("--rerun"), QStringLiteral("missing")});
        QCOMPARE(third.status, 0);
        const QString thirdRequest = readLog(*m_home, QStringLiteral("XMLreq.log"));
        QVERIFY(!thirdRequest.contains(QLatin1String("<DataExtModRq ")));
        QVERIFY(!thirdRequest.contains(QLatin1String("<DataExtAddRq ")));

        QVERIFY(replaceInJob("\"06-111\"", "\"\""));
        const testsupport::CliOutcome cleared
            = import({QStringLiteral("--rerun"), QStringLiteral("missing")});
        QCOMPARE(cleared.status, 0);
        QVERIFY2(cleared.out.contains(QLatin1String("Information: Delete Custom Data [RequestID:")),
                 qPrintable(cleared.out));
        const QString clearing = readLog(*m_home, QStringLiteral("XMLreq.log"));
        QCOMPARE(clearing.count(QLatin1String("<DataExtDelRq ")), 1);
        QVERIFY(!clearing.contains(QLatin1String("<DataExtModRq ")));
        QVERIFY(!clearing.contains(QLatin1String("<DataExtAddRq ")));
        const std::optional<QString> errors
            = testsupport::qbxmlSchemaErrors(readLog(*m_home, QStringLiteral("XMLres.log")));
        QVERIFY2(!errors || errors->isEmpty(), qPrintable(errors.value_or(QString())));

        // Set again, the value is added: the item holds none.
        QVERIFY(replaceInJob("\nD,2,\"\",", "\nD,2,\"06-112\","));
        const testsupport::CliOutcome again
            = import({QStringLiteral("--rerun"), QStringLiteral("missing")});
        QCOMPARE(again.status, 0);
        QVERIFY2(!again.out.contains(QLatin1String("Error: ")), qPrintable(again.out));
        const QString adding = readLog(*m_home, QStringLiteral("XMLreq.log"));
        QCOMPARE(adding.count(QLatin1String("<DataExtAddRq ")), 1);
        QVERIFY(adding.contains(QLatin1String("<DataExtValue>06-112</DataExtValue>")));
    }

    void processorFailuresReachTheUser_data()
    {
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("description");
        QTest::newRow("no open company")
            << QStringList{"sandbox", "close"} << "Quickbooks is not running."
            << "If QuickBooks is not running, a call to the \"BeginSession\" method";
        QTest::newRow("company file that does not exist")
            << QStringList{"settings", "set", "Program Settings", "Quickbooks File", "MISSING"}
            << "Could not connect to Quickbooks file"
            << "Could not determine the version of the QuickBooks company data file";
        QTest::newRow("application refused")
            << QStringList{"sandbox", "deny", "Corvix"}
            << "Corvid has not been granted access to your Quickbooks data file."
            << "This application is not allowed to log into this QuickBooks company data file";
    }
    void processorFailuresReachTheUser()
    {
        QFETCH(QStringList, setup);
        QFETCH(QString, message);
        QFETCH(QString, description);
        setup.replaceInStrings(QStringLiteral("MISSING"),
                               m_home->filePath(QStringLiteral("Missing Company.qbsx")));
        QCOMPARE(runCli(setup).status, 0);
        // The company file setting is read at start-up, as by the desktop program.
        const testsupport::CliOutcome outcome = import();
        QCOMPARE(outcome.status, 2);
        // Critical messages go to the error stream after the status texts, the others to output.
        const QStringList lines = (outcome.out + outcome.err).split(QLatin1Char('\n'));
        QVERIFY2(lines.contains(message), qPrintable(outcome.out + outcome.err));
        QVERIFY2(outcome.out.contains(QStringLiteral("Error: Program Error: ") + description),
                 qPrintable(outcome.out));
        QVERIFY(!QFile::exists(m_home->filePath(QStringLiteral("Missing Company.qbsx"))));
    }
};

QTEST_GUILESS_MAIN(tst_ImportSandbox)
#include "tst_importsandbox.moc"
