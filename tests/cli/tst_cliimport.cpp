// SPDX-License-Identifier: GPL-3.0-or-later
// corvix-cli import as scripts and people see it: its progress in a pipe and on a terminal.
#include "cli/cli.h"
#include "journal/journal.h"
#include "support/clirunner.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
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

    // The lines name each record; the item query's answers for new items are one line of
    // information, not 23 warnings. --verbose prints every record as the result list does.
    void linesNameEachRecord()
    {
        const testsupport::CliOutcome plain = testsupport::runCli(importArguments());
        QCOMPARE(plain.status, 0);
        const QStringList lines = plain.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(lines.contains(QStringLiteral("Vendor Midwest Cabinet Co.: created")),
                 qPrintable(plain.out));
        QVERIFY(lines.contains(
            QStringLiteral("Item Midwest Cabinet Co.:Cabinets:Base Cabinet 36: created")));
        QVERIFY(lines.contains(
            QStringLiteral("Estimate #1 for Renée Henderson:Henderson Kitchen Remodel: created")));
        QVERIFY(
            lines.contains(QStringLiteral("Purchase order #2 for Midwest Cabinet Co.: created")));
        QCOMPARE(lines.count(QStringLiteral(
                     "Item query: 0 of 23 items are in QuickBooks already, 23 are new")),
                 1);
        for (const QString &line : lines)
            QVERIFY2(!line.startsWith(QLatin1String("Warning")) && !line.contains("RequestID"),
                     qPrintable(line));
        // A line per record of the document (41), the query's line, the estimate's message, the
        // log folder and the summary.
        QCOMPARE(lines.size(), 45);
        QCOMPARE(lines.last(),
                 QStringLiteral("Created 3 accounts, 2 customers, 6 vendors, 1 sales-tax item, 23 "
                                "items, 1 estimate, 5 purchase orders; modified 0; 0 failed."));

        // Again, verbose: the names the job already gave QuickBooks are warnings there, as the
        // result list shows them, and every request has its line.
        const testsupport::CliOutcome verbose = testsupport::runCli(
            importArguments({QStringLiteral("--rerun"), QStringLiteral("all"), "--verbose"}));
        QCOMPARE(verbose.status, 0);
        const QRegularExpression
            recordLine(QStringLiteral("^(Information|Warning|Error): .* \\[RequestID:[0-9]+\\] "),
                       QRegularExpression::MultilineOption);
        QCOMPARE(verbose.out.count(recordLine), 64);
        QVERIFY(verbose.out.contains(
            QStringLiteral("Warning: Add Vendor [RequestID:6] The name \"Prairie Lumber & Supply\" "
                           "of the list element is already in use.")));
    }

    // With --quiet only the errors and the summary are printed: a record another user holds is
    // a failure; no progress, no messages.
    void quietPrintsErrorsAndSummary()
    {
        QCOMPARE(testsupport::runCli(importArguments()).status, 0);
        const QString held = QStringLiteral("Midwest Cabinet Co.:Cabinets:Base Cabinet 36");
        QCOMPARE(testsupport::runCli({"sandbox", "hold", "items", held}).status, 0);
        const testsupport::CliOutcome quiet = runOnTerminal(
            importArguments({QStringLiteral("--rerun"), QStringLiteral("all"), "--quiet"}));
        QCOMPARE(quiet.status, 1);
        QCOMPARE(quiet.err, QString());
        const QStringList lines = quiet.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.first().startsWith(QStringLiteral("Error: Item ") + held
                                          + QStringLiteral(": failed: Object \"")),
                 qPrintable(lines.first()));
        QCOMPARE(lines.last(),
                 QStringLiteral("Created 1 estimate, 5 purchase orders; modified 22; 1 failed."));
    }

    // --format json prints one document on standard output, and nothing else there; read back,
    // it names the estimate and the failed record (an item another user holds) and agrees with
    // the journal's record of the run, record for record.
    void jsonAgreesWithTheJournal()
    {
        QCOMPARE(testsupport::runCli(importArguments()).status, 0);
        const QString held = QStringLiteral("Midwest Cabinet Co.:Cabinets:Base Cabinet 36");
        QCOMPARE(testsupport::runCli({"sandbox", "hold", "items", held}).status, 0);
        const testsupport::CliOutcome outcome = testsupport::runCli(importArguments(
            {QStringLiteral("--rerun"), QStringLiteral("all"), "--format", "json"}));
        QCOMPARE(outcome.status, 1);
        QJsonParseError error;
        const QJsonObject json = QJsonDocument::fromJson(outcome.out.toUtf8(), &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(outcome.out));
        // Progress and messages went to standard error.
        QVERIFY(outcome.err.contains(QLatin1String("Estimate #2 has been sucessfully created")));

        QCOMPARE(json.value("version").toInt(), 1);
        QCOMPARE(json.value("command").toString(), QStringLiteral("import"));
        QCOMPARE(json.value("outcome").toString(), QStringLiteral("completed"));
        QCOMPARE(json.value("exitStatus").toInt(), 1);
        QCOMPARE(json.value("estimate").toString(), QStringLiteral("2"));
        QCOMPARE(json.value("job").toString(),
                 QStringLiteral("Renée Henderson:Henderson Kitchen Remodel"));
        QCOMPARE(json.value("file").toString(), m_job);
        QCOMPARE(json.value("logFolder").toString(), QDir::toNativeSeparators(m_home->path()));
        QCOMPARE(json.value("summary").toString(),
                 QStringLiteral("Created 1 estimate, 5 purchase orders; modified 22; 1 failed."));
        const QJsonObject counts = json.value("counts").toObject();
        QCOMPARE(counts.value("failed").toInt(), 1);
        QCOMPARE(counts.value("modified").toInt(), 22);
        QCOMPARE(counts.value("created").toObject().value("purchase order").toInt(), 5);
        QCOMPARE(json.value("problems").toArray().first().toObject().value("field").toString(),
                 QStringLiteral("Customer:Job"));

        QJsonArray failed;
        const QJsonArray records = json.value("records").toArray();
        for (const QJsonValue &record : records) {
            if (record.toObject().value("failed").toBool())
                failed.append(record);
        }
        QCOMPARE(failed.size(), 1);
        const QJsonObject failure = failed.first().toObject();
        QCOMPARE(failure.value("kind").toString(), QStringLiteral("Item"));
        QCOMPARE(failure.value("name").toString(), held);
        QCOMPARE(failure.value("action").toString(), QStringLiteral("failed"));
        QCOMPARE(failure.value("severity").toString(), QStringLiteral("error"));
        QCOMPARE(failure.value("statusCode").toInt(), 3175);
        QVERIFY(failure.value("message").toString().contains(QLatin1String("already in use")));

        // The journal keeps the import document's records, in the document's order; the item
        // query is an exchange of its own and not among them.
        const auto journal = journal::Journal::open();
        QVERIFY(journal);
        const std::optional<journal::RunEntry> run
            = journal.value()->run(json.value("run").toInteger());
        QVERIFY(run);
        QCOMPARE(json.value("company").toString(), run->companyFile);
        QHash<QString, QJsonObject> sent;
        for (const QJsonValue &value : records) {
            const QJsonObject record = value.toObject();
            if (record.value("request").toString() != QLatin1String("ItemNonInventoryQuery"))
                sent.insert(record.value("request").toString() + '|'
                                + record.value("name").toString(),
                            record);
        }
        QCOMPARE(sent.size(), run->records.size());
        for (const journal::RecordEntry &kept : run->records) {
            const QJsonObject record = sent.value(kept.requestKind + '|' + kept.name);
            QCOMPARE(record.value("type").toString(), kept.objectType);
            QCOMPARE(QString::number(record.value("statusCode").toInt()), kept.statusCode);
            QCOMPARE(record.value("id").toString(), kept.id);
            QCOMPARE(record.value("party").toString(), kept.party);
            QCOMPARE(record.value("total").toString(), kept.total);
            QCOMPARE(record.value("failed").toBool(), kept.isError());
        }
    }
};

QTEST_GUILESS_MAIN(tst_CliImport)
#include "tst_cliimport.moc"
