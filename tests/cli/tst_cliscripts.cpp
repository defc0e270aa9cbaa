// SPDX-License-Identifier: GPL-3.0-or-later
// corvix-cli as scripts and people see it: the import's progress in a pipe and on a terminal, its
// lines, and the JSON documents of import, remove, undo and queue --show.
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

class tst_CliScripts : public QObject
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

    // remove and undo print their documents too: what was listed, deleted and left, and the
    // records of their own runs as the journal keeps them.
    void removeAndUndoJson()
    {
        QCOMPARE(testsupport::runCli(importArguments()).status, 0);
        const testsupport::CliOutcome removed = testsupport::runCli(
            {"--processor", "sandbox", "remove", m_job, "--pos", "2", "--yes", "--format=json"});
        QCOMPARE(removed.status, 0);
        QJsonParseError error;
        const QJsonObject removal = QJsonDocument::fromJson(removed.out.toUtf8(), &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(removed.out));
        QCOMPARE(removal.value("command").toString(), QStringLiteral("remove"));
        QCOMPARE(removal.value("outcome").toString(), QStringLiteral("removed"));
        QCOMPARE(removal.value("run").toInt(), 2);
        QCOMPARE(removal.value("listed").toObject().value("purchaseOrders").toArray().size(), 5);
        QCOMPARE(removal.value("selected").toObject().value("purchaseOrders").toArray(),
                 QJsonArray{"2"});
        QCOMPARE(removal.value("left").toObject().value("purchaseOrders").toArray(),
                 (QJsonArray{"1", "3", "4", "5"}));
        QCOMPARE(removal.value("counts").toObject().value("deleted").toInt(), 1);
        QJsonObject deletion;
        for (const QJsonValue &record : removal.value("records").toArray()) {
            if (record.toObject().value("action").toString() == QLatin1String("deleted"))
                deletion = record.toObject();
        }
        QCOMPARE(deletion.value("request").toString(), QStringLiteral("TxnDel"));
        QCOMPARE(deletion.value("kind").toString(), QStringLiteral("Purchase order"));
        QCOMPARE(deletion.value("name").toString(), QStringLiteral("2"));

        const testsupport::CliOutcome undone = testsupport::runCli(
            {"--processor", "sandbox", "undo", "1", "--yes", "--format", "json"});
        QCOMPARE(undone.status, 0);
        const QJsonObject undo = QJsonDocument::fromJson(undone.out.toUtf8(), &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(undone.out));
        QCOMPARE(undo.value("undoes").toInt(), 1);
        QCOMPARE(undo.value("run").toInt(), 3);
        QCOMPARE(undo.value("outcome").toString(), QStringLiteral("undone"));
        QVERIFY(undo.value("lines").toArray().contains(
            QStringLiteral("Left purchase order 2: no longer in QuickBooks")));
        const auto journal = journal::Journal::open();
        QVERIFY(journal);
        const std::optional<journal::RunEntry> run = journal.value()->run(3);
        QVERIFY(run);
        const QJsonArray records = undo.value("records").toArray();
        QCOMPARE(records.size(), run->records.size());
        QCOMPARE(undo.value("counts").toObject().value("deleted").toInt(),
                 run->changed(journal::Change::Deleted).size());
        for (qsizetype index = 0; index < records.size(); ++index) {
            QCOMPARE(records.at(index).toObject().value("name").toString(),
                     run->records.at(index).name);
            QCOMPARE(records.at(index).toObject().value("request").toString(),
                     run->records.at(index).requestKind);
        }
    }

#ifdef CORVIX_WITH_SERVICE
    // queue --show N --format json: the queued job, and once the service has sent it, its run in
    // the journal with that run's records, estimate and failures.
    void queueShowJson()
    {
        const testsupport::CliOutcome queued = testsupport::runCli({"queue", m_job});
        QCOMPARE(queued.status, 0);
        QVERIFY2(queued.out.contains(QLatin1String("Queued job 1: ")), qPrintable(queued.out));
        testsupport::CliOutcome shown
            = testsupport::runCli({"queue", "--show", "1", "--format", "json"});
        QCOMPARE(shown.status, 0);
        QJsonObject json = QJsonDocument::fromJson(shown.out.toUtf8()).object();
        QCOMPARE(json.value("queued").toInt(), 1);
        QCOMPARE(json.value("state").toString(), QStringLiteral("waiting"));
        QCOMPARE(json.value("file").toString(), m_job);
        QVERIFY(json.value("run").isNull());
        QVERIFY(json.value("records").toArray().isEmpty());

        // The run the service recorded for the job, as the journal keeps it.
        journal::RunEntry entry;
        entry.kind = journal::RunKind::Import;
        entry.time = QDateTime::currentDateTimeUtc();
        entry.jobName = QStringLiteral("Renée Henderson:Henderson Kitchen Remodel");
        entry.companyFile = QStringLiteral("C:/Books/Company.qbw");
        entry.outcome = QStringLiteral("completed with errors");
        entry.serviceJob = 1;
        journal::RecordEntry estimate;
        estimate.requestKind = QStringLiteral("EstimateAdd");
        estimate.objectType = QStringLiteral("Estimate");
        estimate.name = QStringLiteral("57");
        estimate.statusCode = QStringLiteral("0");
        estimate.statusSeverity = QStringLiteral("Info");
        estimate.statusMessage = QStringLiteral("Status OK");
        estimate.change = journal::Change::Created;
        journal::RecordEntry held = estimate;
        held.requestKind = QStringLiteral("ItemNonInventoryMod");
        held.objectType = QStringLiteral("ItemNonInventory");
        held.name = QStringLiteral("Midwest Cabinet Co.:Cabinets:Base Cabinet 36");
        held.statusCode = QStringLiteral("3175");
        held.statusSeverity = QStringLiteral("Error");
        held.change = journal::Change::None;
        entry.records = {estimate, held};
        const auto journal = journal::Journal::open();
        QVERIFY(journal);
        QVERIFY(journal.value()->recordRun(entry).ok());

        shown = testsupport::runCli({"queue", "--show", "1", "--format=json"});
        QCOMPARE(shown.status, 0);
        json = QJsonDocument::fromJson(shown.out.toUtf8()).object();
        QCOMPARE(json.value("run").toInteger(), entry.number);
        QCOMPARE(json.value("company").toString(), entry.companyFile);
        QCOMPARE(json.value("estimate").toString(), QStringLiteral("57"));
        QCOMPARE(json.value("counts").toObject().value("failed").toInt(), 1);
        const QJsonArray records = json.value("records").toArray();
        QCOMPARE(records.size(), 2);
        QCOMPARE(records.at(1).toObject().value("name").toString(), held.name);
        QCOMPARE(records.at(1).toObject().value("failed").toBool(), true);
        QCOMPARE(records.at(1).toObject().value("action").toString(), QStringLiteral("failed"));

        QCOMPARE(testsupport::runCli({"queue", "--list", "--format", "json"}).status, 2);
    }
#endif
};

QTEST_GUILESS_MAIN(tst_CliScripts)
#include "tst_cliscripts.moc"
