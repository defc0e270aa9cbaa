// SPDX-License-Identifier: GPL-3.0-or-later
//
// The run journal through corvix-cli and the sandbox company: what an import records, removal
// that touches only its own job, re-runs that do not duplicate, and the company guard.
#include "import/importrun.h"
#include "journal/journal.h"
#include "processor/processorfactory.h"
#include "processor/sandbox/companyfile.h"
#include "qbxml/jobstate.h"
#include "settings/settingsstore.h"
#include "support/journalfixture.h"
#include "support/recordinguserinterface.h"
#include "undo/undo.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using testsupport::cli;
using testsupport::CliOutcome;
using testsupport::diagnosis;

namespace {

// QuickBooks that carries out the import document and then loses its answer, as a session
// broken at that moment does.
class AnswerLost : public processor::RequestProcessor
{
public:
    // Takes ownership of the processor that actually does the work; every call except
    // processRequest is passed straight through to it, so connection and session handling stay
    // those of the wrapped processor.
    explicit AnswerLost(std::unique_ptr<processor::RequestProcessor> quickBooks)
        : m_quickBooks(std::move(quickBooks))
    {}
    // The wrapped processor handles the request first and only then is its answer thrown away, so
    // the company already holds what the document created when the error reaches the import;
    // throwing before the call would instead model a document that never arrived.
    QString processRequest(const QString &ticket, const QString &request) override
    {
        const QString answer = m_quickBooks->processRequest(ticket, request);
        // Only a document with an estimate add fails this way; the queries the import sends before
        // it get their answers as usual.
        if (request.contains(QLatin1String("<EstimateAddRq")))
            throw processor::ProcessorError(QStringLiteral("The connection was lost."));
        return answer;
    }
    void openConnection(const QString &id, const QString &name) override
    {
        m_quickBooks->openConnection(id, name);
    }
    void closeConnection() override { m_quickBooks->closeConnection(); }
    QString beginSession(const QString &company, processor::FileMode mode) override
    {
        return m_quickBooks->beginSession(company, mode);
    }
    void endSession(const QString &ticket) override { m_quickBooks->endSession(ticket); }
    QString currentCompanyFileName(const QString &ticket) override
    {
        return m_quickBooks->currentCompanyFileName(ticket);
    }

private:
    // Sole owner of the wrapped processor; it is destroyed with this object.
    std::unique_ptr<processor::RequestProcessor> m_quickBooks;
};

// Answers the re-run question with "import everything again".
class EverythingAgain : public testsupport::RecordingUserInterface
{
public:
    // Ignores the question and the offered choices and always answers with the value for importing
    // everything again.
    int choose(common::Question, const QString &, const QStringList &) override
    {
        return int(common::RerunChoice::Everything);
    }
};

} // namespace

// The fixture is inherited privately; m_home and the unqualified helpers used below (runJson,
// txnIds, createdIds, writeJob, exampleJobPath, company) are reached through it.
class tst_Journal
    : public QObject
    , private testsupport::JournalFixture
{
    Q_OBJECT

private slots:
    // QTest calls init before every test slot, so each test starts on a fresh program folder and
    // its journal numbers runs from 1, which the checks for "Run 1" and "Run 4" rely on.
    void init() { setUpProgramFolder(); }

    void importIsRecordedWithTheCompanysIds()
    {
        const CliOutcome import = cli({QStringLiteral("import"), exampleJobPath()});
        QVERIFY2(import.status == 0, qPrintable(diagnosis(import)));

        // The first and only run of this test, read back from the journal as JSON.
        const QJsonObject run = runJson(1);
        QCOMPARE(run.value(QStringLiteral("kind")).toString(), QStringLiteral("import"));
        QCOMPARE(run.value(QStringLiteral("job")).toString(),
                 QStringLiteral("Renée Henderson:Henderson Kitchen Remodel"));
        QCOMPARE(run.value(QStringLiteral("companyFile")).toString(),
                 QFileInfo(m_home->filePath(QStringLiteral("Sandbox Company.qbsx")))
                     .absoluteFilePath());
        // A SHA-256 digest written in hex is 64 characters, so this checks the digest is present
        // and whole without fixing its value.
        QCOMPARE(run.value(QStringLiteral("jobSha256")).toString().size(), 64);
        QCOMPARE(run.value(QStringLiteral("outcome")).toString(), QStringLiteral("completed"));
        // The settings in force at the time are stored with the run; the tax rate is stored as the
        // text "6.25".
        QCOMPARE(run.value(QStringLiteral("settings")).toObject().value(QStringLiteral("Tax Rate")),
                 QJsonValue(QStringLiteral("6.25")));

        // The ids the journal holds are the ones the company gives its records.
        QCOMPARE(createdIds(run, QStringLiteral("Estimate")), txnIds(QStringLiteral("Estimate")));
        // Sorted on both sides because the journal and the company need not list the purchase
        // orders in the same order; only the sets are compared.
        QStringList orders = createdIds(run, QStringLiteral("PurchaseOrder"));
        QStringList held = txnIds(QStringLiteral("PurchaseOrder"));
        orders.sort();
        held.sort();
        QCOMPARE(orders, held);
        // The example job yields five purchase orders.
        QCOMPARE(held.size(), 5);
        // Customers are list records, so their ids come from listId rather than a transaction id.
        const auto customers = company()->listRecords({QStringLiteral("Customer")});
        QStringList customerIds;
        for (const auto &customer : customers)
            customerIds.append(customer.listId);
        customerIds.sort();
        QStringList journalCustomers = createdIds(run, QStringLiteral("Customer"));
        journalCustomers.sort();
        QCOMPARE(journalCustomers, customerIds);
        // Each record the run created, except custom field definitions (DataExtDef), must carry a
        // non-empty edit sequence.
        for (const QJsonValue &record : run.value(QStringLiteral("records")).toArray()) {
            const QJsonObject object = record.toObject();
            if (object.value(QStringLiteral("change")).toString() == QLatin1String("created")
                && object.value(QStringLiteral("type")).toString() != QLatin1String("DataExtDef")) {
                QVERIFY(!object.value(QStringLiteral("editSequence")).toString().isEmpty());
            }
        }

        // The list names the run with its counts.
        const CliOutcome history = cli({QStringLiteral("history")});
        QCOMPARE(history.status, 0);
        QVERIFY2(history.out.contains(QStringLiteral("Run 1 ")), qPrintable(history.out));
        QVERIFY(history.out.contains(QStringLiteral("errors 0; completed")));
        // Asking for run 7 when only run 1 exists ends with status 1.
        QCOMPARE(cli({QStringLiteral("history"), QStringLiteral("7")}).status, 1);
    }

    void removalTakesOnlyItsOwnJob()
    {
        // A and B share customer Smith and vendor Acme Lumber; C's vendor name starts with A's, so
        // a removal that matched names loosely would also reach C's records.
        const QString jobA = writeJob(QStringLiteral("a.txt"), "Smith", "Kitchen", "Acme Lumber");
        const QString jobB = writeJob(QStringLiteral("b.txt"), "Smith", "Kitchen 2", "Acme Lumber");
        const QString jobC
            = writeJob(QStringLiteral("c.txt"), "Jones", "Garage", "Acme Lumber Wholesale");
        for (const QString &job : {jobA, jobB, jobC}) {
            const CliOutcome import = cli({QStringLiteral("import"), job});
            QVERIFY2(import.status == 0, qPrintable(diagnosis(import)));
        }
        const QStringList estimatesBefore = txnIds(QStringLiteral("Estimate"));
        const QStringList ordersBefore = txnIds(QStringLiteral("PurchaseOrder"));
        // Each written job makes one estimate and one purchase order.
        QCOMPARE(estimatesBefore.size(), 3);
        QCOMPARE(ordersBefore.size(), 3);

        // The lists show what each record is and the run that made it.
        const CliOutcome listed = cli({QStringLiteral("remove"), jobA});
        QVERIFY2(listed.status == 0, qPrintable(diagnosis(listed)));
        QVERIFY2(listed.out.contains(QStringLiteral("Estimates (1):\n  1  (")),
                 qPrintable(listed.out));
        QVERIFY(listed.out.contains(QStringLiteral("Smith:Kitchen, total ")));
        QVERIFY(listed.out.contains(QStringLiteral("Acme Lumber, total ")));
        QVERIFY(listed.out.contains(QStringLiteral(", run 1)")));
        QVERIFY(listed.out.contains(QStringLiteral("price ")));

        const CliOutcome removed = cli(
            {QStringLiteral("remove"), jobA, QStringLiteral("--all"), QStringLiteral("--yes")});
        // Either status is accepted here; whether the removal was right is decided by the ids
        // checked below.
        QVERIFY2(removed.status == 0 || removed.status == 1, qPrintable(diagnosis(removed)));
        // A's estimate and purchase order went; B's and C's are all there.
        QCOMPARE(txnIds(QStringLiteral("Estimate")), estimatesBefore.mid(1));
        QCOMPARE(txnIds(QStringLiteral("PurchaseOrder")), ordersBefore.mid(1));

        // The removal is an entry of its own.
        const CliOutcome history = cli({QStringLiteral("history")});
        // Three imports are runs 1 to 3, so the removal is run 4.
        QVERIFY2(history.out.contains(QStringLiteral("Run 4 ")), qPrintable(history.out));
        QVERIFY(history.out.contains(QStringLiteral("removal")));
    }

    void secondImportAsks()
    {
        const QString job = exampleJobPath();
        QCOMPARE(cli({QStringLiteral("import"), job}).status, 0);
        // The request log's modification time shows whether a later run sent anything.
        const QString requestLog = m_home->filePath(QStringLiteral("XMLreq.log"));
        const QDateTime firstSent = QFileInfo(requestLog).lastModified();

        // Without a choice: what earlier runs made is shown, nothing is sent.
        const CliOutcome asked = cli({QStringLiteral("import"), job});
        // A second import of the same job stops with status 1 when no re-run choice was given, and
        // lists what run 1 made.
        QVERIFY2(asked.status == 1, qPrintable(diagnosis(asked)));
        QVERIFY(asked.err.contains(QStringLiteral("Run 1 (")));
        QVERIFY(asked.err.contains(QStringLiteral("estimate 1")));
        QVERIFY(asked.err.contains(QStringLiteral("--rerun missing")));
        // The log is unchanged, so no document went out.
        QCOMPARE(QFileInfo(requestLog).lastModified(), firstSent);
        QCOMPARE(txnIds(QStringLiteral("Estimate")).size(), 1);
        // An unknown value for --rerun is a usage error with status 2.
        QCOMPARE(cli({QStringLiteral("import"),
                      job,
                      QStringLiteral("--rerun"),
                      QStringLiteral("some")})
                     .status,
                 2);

        // What is missing: lists and items as usual, no second estimate or purchase order.
        const CliOutcome missing = cli({QStringLiteral("import"),
                                        job,
                                        QStringLiteral("--rerun"),
                                        QStringLiteral("missing"),
                                        QStringLiteral("--verbose")});
        QVERIFY2(missing.status == 0, qPrintable(diagnosis(missing)));
        QVERIFY(!missing.out.contains(QStringLiteral("Error: ")));
        // With --verbose the result list shows items being modified rather than added again.
        QVERIFY(missing.out.contains(QStringLiteral("Modify Existing Item")));
        QCOMPARE(txnIds(QStringLiteral("Estimate")).size(), 1);
        // Still the five purchase orders of run 1.
        QCOMPARE(txnIds(QStringLiteral("PurchaseOrder")).size(), 5);

        // Everything again: a second estimate.
        const CliOutcome all = cli(
            {QStringLiteral("import"), job, QStringLiteral("--rerun"), QStringLiteral("all")});
        QVERIFY2(all.status == 0, qPrintable(diagnosis(all)));
        QCOMPARE(txnIds(QStringLiteral("Estimate")).size(), 2);
        // Importing everything again doubles both: two estimates and ten purchase orders.
        QCOMPARE(txnIds(QStringLiteral("PurchaseOrder")).size(), 10);
    }

    // An import goes on record before its document goes out. QuickBooks carried the document
    // out and its answer was lost: the run stays on record as unanswered, with what it sent, and
    // the next import of what is missing asks QuickBooks what that run left: nothing is created
    // twice, also when the job was imported before.
    void answerLostAfterQuickBooksCarriedItOut()
    {
        const QString job = exampleJobPath();
        QCOMPARE(cli({QStringLiteral("import"), job}).status, 0);

        {
            // The import is run in-process here rather than through the command line, because only
            // then can the processor be wrapped in AnswerLost.
            settings::SettingsStore store;
            qbxml::JobState state;
            state.settings.load(store);
            EverythingAgain ui;
            const auto sandbox = processor::requestProcessorFactory(QStringLiteral("sandbox"));
            QVERIFY(sandbox.ok());
            // The factory makes a new sandbox processor and wraps it, so the estimate document is
            // carried out and its answer then lost.
            importing::ImportRun run(state, store, ui, [&sandbox] {
                return std::make_unique<AnswerLost>(sandbox.value()());
            });
            auto opened = journal::Journal::open();
            QVERIFY(opened.ok());
            run.setJournal(opened.value());
            // The run reports Completed even though one answer never came; it is run 2 after the
            // first import.
            QCOMPARE(run.run(job), importing::ImportOutcome::Completed);
            QCOMPARE(run.recordedRun(), 2);
            const std::optional<journal::RunEntry> lost = opened.value()->run(2);
            QVERIFY(lost);
            // The entry is marked unanswered yet keeps the records it sent.
            QVERIFY2(lost->isUnanswered(), qPrintable(lost->outcome));
            QVERIFY(!lost->records.isEmpty());
        }
        // The lost document was carried out: as many estimates and orders as after a full second
        // import.
        QCOMPARE(txnIds(QStringLiteral("Estimate")).size(), 2);
        QCOMPARE(txnIds(QStringLiteral("PurchaseOrder")).size(), 10);
        // An undo would not know what to take back.
        const CliOutcome undo
            = cli({QStringLiteral("undo"), QStringLiteral("2"), QStringLiteral("--yes")});
        // Undo of the unanswered run is refused with status 1, since what it created was never
        // recorded.
        QCOMPARE(undo.status, 1);
        QVERIFY2(undo.err.contains(QLatin1String("never recorded")), qPrintable(diagnosis(undo)));

        // Importing what is missing notices the unanswered run and creates nothing further, so the
        // counts stay at 2 and 10.
        const CliOutcome missing = cli(
            {QStringLiteral("import"), job, QStringLiteral("--rerun"), QStringLiteral("missing")});
        QVERIFY2(missing.status == 0, qPrintable(diagnosis(missing)));
        QVERIFY2(missing.err.contains(QLatin1String("its answer never came")),
                 qPrintable(diagnosis(missing)));
        QCOMPARE(txnIds(QStringLiteral("Estimate")).size(), 2);
        QCOMPARE(txnIds(QStringLiteral("PurchaseOrder")).size(), 10);
    }

    void anotherCompanyAsksFirst()
    {
        QCOMPARE(cli({QStringLiteral("import"), exampleJobPath()}).status, 0);
        // A second sandbox company is made and opened, so the next import meets a company other
        // than the one run 1 used.
        const QString other = m_home->filePath(QStringLiteral("Other.qbsx"));
        QCOMPARE(cli({QStringLiteral("sandbox"), QStringLiteral("new"), other}).status, 0);
        QCOMPARE(cli({QStringLiteral("sandbox"), QStringLiteral("open"), other}).status, 0);

        const CliOutcome asked = cli({QStringLiteral("import"), exampleJobPath()});
        // The import stops with status 1 and names the flag that allows the change; the other
        // company gets no estimate.
        QVERIFY2(asked.status == 1, qPrintable(diagnosis(asked)));
        QVERIFY(asked.err.contains(QStringLiteral("--company-changed-ok")));
        QVERIFY(CompanyFile::open(other)->txns(QStringLiteral("Estimate")).isEmpty());

        const CliOutcome allowed = cli(
            {QStringLiteral("import"), exampleJobPath(), QStringLiteral("--company-changed-ok")});
        // With the flag the import goes ahead into the other company.
        QVERIFY2(allowed.status == 0, qPrintable(diagnosis(allowed)));
        QCOMPARE(CompanyFile::open(other)->txns(QStringLiteral("Estimate")).size(), 1);
    }

    void journalKeepsWholeEntries()
    {
        // A journal of its own, apart from the program folder's default one.
        auto opened = journal::Journal::open(m_home->filePath(QStringLiteral("j.sqlite")));
        QVERIFY(opened.ok());
        journal::RunEntry entry;
        // Quotes, semicolons and comment markers in names must be stored and read back as written,
        // not taken as part of a query.
        entry.jobName = QStringLiteral("O'Brien; DROP TABLE run; --:Job");
        entry.records.append(journal::RecordEntry());
        entry.records.first().name = QStringLiteral("Robert'); --");
        QVERIFY(opened.value()->recordRun(entry).ok());
        // recordRun writes the new run number back into the entry it was given.
        QCOMPARE(entry.number, 1);
        const auto read = opened.value()->run(1);
        QVERIFY(read);
        QCOMPARE(read->jobName, entry.jobName);
        QCOMPARE(read->records.size(), 1);
        QCOMPARE(read->records.first().name, QStringLiteral("Robert'); --"));
        // The job name is given in upper case and still finds the run, so this lookup ignores
        // case.
        QCOMPARE(opened.value()->importsOfJob(entry.jobName.toUpper()).size(), 1);
    }

    // A journal written before service runs were marked keeps its runs (direct ones), takes
    // marked runs, and still lets its own imports be undone.
    void journalOfAnEarlierVersion()
    {
        const QString path = m_home->filePath(QStringLiteral("earlier.sqlite"));
        {
            // Builds by hand a run table without the service job column, as an earlier journal
            // would have it, with one import row.
            QSqlDatabase database
                = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("earlier"));
            database.setDatabaseName(path);
            QVERIFY(database.open());
            QSqlQuery query(database);
            QVERIFY(query.exec(QStringLiteral(
                "CREATE TABLE run (number INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL, "
                "time TEXT NOT NULL, job_path TEXT, job_sha256 TEXT, job_name TEXT, company_file "
                "TEXT, company_name TEXT, settings TEXT, outcome TEXT, undoes INTEGER)")));
            QVERIFY(query.exec(QStringLiteral(
                "INSERT INTO run (kind, time, job_name, company_file) VALUES ('import', "
                "'2026-01-05T09:00:00.000Z', 'Customer:Job', 'C:/Company.qbw')")));
        }
        // Qt warns when a connection is removed while a database object still uses it; the inner
        // block ends that object first.
        QSqlDatabase::removeDatabase(QStringLiteral("earlier"));

        auto opened = journal::Journal::open(path);
        // error() is only read when opening failed.
        QVERIFY2(opened.ok(), qPrintable(opened.ok() ? QString() : opened.error()));
        journal::Journal &journal = *opened.value();
        // A row from the earlier table reads back with service job 0, that is, a direct run.
        QCOMPARE(journal.run(1)->serviceJob, 0);
        // Direct runs of the earlier journal can still be undone.
        QVERIFY(undo::runToUndo(journal, 1).ok());
        journal::RunEntry entry;
        entry.jobName = QStringLiteral("Customer:Job");
        entry.companyFile = QStringLiteral("C:/Company.qbw");
        // A run marked as queued job 4; undoing it is refused, and the message names the queued
        // job and the company file.
        entry.serviceJob = 4;
        QVERIFY(journal.recordRun(entry).ok());
        QCOMPARE(journal.run(2)->serviceJob, 4);
        const common::Result<journal::RunEntry> refused = undo::runToUndo(journal, 2);
        QVERIFY(!refused.ok());
        QVERIFY2(refused.error().contains(QLatin1String("(queued job 4) into the company file\n"
                                                        "C:/Company.qbw\n")),
                 qPrintable(refused.error()));
    }
};

// A main without a GUI application; the tests only use the command line, files and the journal.
QTEST_GUILESS_MAIN(tst_Journal)
#include "tst_journal.moc"
