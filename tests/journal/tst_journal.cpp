// SPDX-License-Identifier: GPL-3.0-or-later
//
// The run journal through corvix-cli and the sandbox company: what an import records, removal
// that touches only its own job, re-runs that do not duplicate, undo, and the company guard.
#include "journal/journal.h"
#include "processor/sandbox/companyfile.h"
#include "support/clirunner.h"
#include "undo/undo.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using processor::sandbox::CompanyFile;
using testsupport::CliOutcome;

namespace {

const QByteArray exampleVendors[] = {"Bright Spark Electric",
                                     "Lincoln Plumbing Supply",
                                     "Midwest Cabinet Co.",
                                     "Prairie Lumber & Supply",
                                     "Stone Crafters Countertops"};

QByteArray exampleJob()
{
    QFile file(QStringLiteral(CORVIX_SOURCE_DIR "/examples/kitchen-remodel.txt"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

CliOutcome cli(QStringList arguments)
{
    return testsupport::runCli(QStringList{QStringLiteral("--processor"), QStringLiteral("sandbox")}
                               + arguments);
}

QString diagnosis(const CliOutcome &outcome)
{
    return QStringLiteral("status %1\n--- out\n%2\n--- err\n%3")
        .arg(outcome.status)
        .arg(outcome.out, outcome.err);
}

} // namespace

class tst_Journal : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_home;

    // The example job with another customer, job name and one vendor for every line.
    QString writeJob(const QString &fileName,
                     const QByteArray &customer,
                     const QByteArray &job,
                     const QByteArray &vendor)
    {
        QByteArray text = exampleJob();
        text.replace("\"Henderson Kitchen Remodel\"", '"' + job + '"');
        text.replace("\"Ren\xe9"
                     "e Henderson\"",
                     '"' + customer + '"');
        for (const QByteArray &name : exampleVendors)
            text.replace('"' + name + '"', '"' + vendor + '"');
        return writeFile(fileName, text);
    }

    // Writes the text to a file of the program folder and returns its path.
    QString writeFile(const QString &fileName, const QByteArray &text) const
    {
        const QString path = m_home->filePath(fileName);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    QString exampleJobPath() const
    {
        return m_home->filePath(QStringLiteral("kitchen-remodel.txt"));
    }

    std::unique_ptr<CompanyFile> company() const
    {
        return CompanyFile::open(m_home->filePath(QStringLiteral("Sandbox Company.qbsx")));
    }

    QStringList txnIds(const QString &type) const
    {
        QStringList ids;
        for (const processor::sandbox::TxnRecord &txn : company()->txns(type))
            ids.append(txn.txnId);
        return ids;
    }

    QJsonObject runJson(qint64 number) const
    {
        const CliOutcome outcome = cli({QStringLiteral("history"),
                                        QString::number(number),
                                        QStringLiteral("--format"),
                                        QStringLiteral("json")});
        return QJsonDocument::fromJson(outcome.out.toUtf8()).object();
    }

    // The public custom values the company's item of that full name holds, by field name.
    QHash<QString, QString> customValues(const QString &itemFullName) const
    {
        const std::unique_ptr<CompanyFile> held = company();
        QHash<QString, QString> values;
        for (const auto &item : held->listRecords({QStringLiteral("ItemNonInventory")})) {
            if (item.fullName != itemFullName)
                continue;
            for (const auto &value : held->dataExtValues(item.listId, {QStringLiteral("0")}))
                values.insert(value.name, value.value);
        }
        return values;
    }

    // Ids of the records of a run that it created, of one type.
    static QStringList createdIds(const QJsonObject &run, const QString &type)
    {
        QStringList ids;
        for (const QJsonValue &record : run.value(QStringLiteral("records")).toArray()) {
            const QJsonObject object = record.toObject();
            if (object.value(QStringLiteral("type")).toString() == type
                && object.value(QStringLiteral("change")).toString() == QLatin1String("created"))
                ids.append(object.value(QStringLiteral("id")).toString());
        }
        return ids;
    }

private slots:
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        qputenv("CORVIX_HOME", m_home->path().toLocal8Bit());
        const QString settings = m_home->filePath(QStringLiteral("settings.ini"));
        qputenv("CORVIX_SETTINGS", settings.toLocal8Bit());
        QFile::copy(QStringLiteral(CORVIX_SOURCE_DIR "/examples/kitchen-remodel.ini"), settings);
        QFile(settings).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        QFile::copy(QStringLiteral(CORVIX_SOURCE_DIR "/examples/kitchen-remodel.txt"),
                    exampleJobPath());
    }

    void importIsRecordedWithTheCompanysIds()
    {
        const CliOutcome import = cli({QStringLiteral("import"), exampleJobPath()});
        QVERIFY2(import.status == 0, qPrintable(diagnosis(import)));

        const QJsonObject run = runJson(1);
        QCOMPARE(run.value(QStringLiteral("kind")).toString(), QStringLiteral("import"));
        QCOMPARE(run.value(QStringLiteral("job")).toString(),
                 QStringLiteral("Renée Henderson:Henderson Kitchen Remodel"));
        QCOMPARE(run.value(QStringLiteral("companyFile")).toString(),
                 QFileInfo(m_home->filePath(QStringLiteral("Sandbox Company.qbsx")))
                     .absoluteFilePath());
        QCOMPARE(run.value(QStringLiteral("jobSha256")).toString().size(), 64);
        QCOMPARE(run.value(QStringLiteral("outcome")).toString(), QStringLiteral("completed"));
        QCOMPARE(run.value(QStringLiteral("settings")).toObject().value(QStringLiteral("Tax Rate")),
                 QJsonValue(QStringLiteral("6.25")));

        // The ids the journal holds are the ones the company gives its records.
        QCOMPARE(createdIds(run, QStringLiteral("Estimate")), txnIds(QStringLiteral("Estimate")));
        QStringList orders = createdIds(run, QStringLiteral("PurchaseOrder"));
        QStringList held = txnIds(QStringLiteral("PurchaseOrder"));
        orders.sort();
        held.sort();
        QCOMPARE(orders, held);
        QCOMPARE(held.size(), 5);
        const auto customers = company()->listRecords({QStringLiteral("Customer")});
        QStringList customerIds;
        for (const auto &customer : customers)
            customerIds.append(customer.listId);
        customerIds.sort();
        QStringList journalCustomers = createdIds(run, QStringLiteral("Customer"));
        journalCustomers.sort();
        QCOMPARE(journalCustomers, customerIds);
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
        QCOMPARE(cli({QStringLiteral("history"), QStringLiteral("7")}).status, 1);
    }

    void removalTakesOnlyItsOwnJob()
    {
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
        QVERIFY2(removed.status == 0 || removed.status == 1, qPrintable(diagnosis(removed)));
        // A's estimate and purchase order went; B's and C's are all there.
        QCOMPARE(txnIds(QStringLiteral("Estimate")), estimatesBefore.mid(1));
        QCOMPARE(txnIds(QStringLiteral("PurchaseOrder")), ordersBefore.mid(1));

        // The removal is an entry of its own.
        const CliOutcome history = cli({QStringLiteral("history")});
        QVERIFY2(history.out.contains(QStringLiteral("Run 4 ")), qPrintable(history.out));
        QVERIFY(history.out.contains(QStringLiteral("removal")));
    }

    void secondImportAsks()
    {
        const QString job = exampleJobPath();
        QCOMPARE(cli({QStringLiteral("import"), job}).status, 0);
        const QString requestLog = m_home->filePath(QStringLiteral("XMLreq.log"));
        const QDateTime firstSent = QFileInfo(requestLog).lastModified();

        // Without a choice: what earlier runs made is shown, nothing is sent.
        const CliOutcome asked = cli({QStringLiteral("import"), job});
        QVERIFY2(asked.status == 1, qPrintable(diagnosis(asked)));
        QVERIFY(asked.err.contains(QStringLiteral("Run 1 (")));
        QVERIFY(asked.err.contains(QStringLiteral("estimate 1")));
        QVERIFY(asked.err.contains(QStringLiteral("--rerun missing")));
        QCOMPARE(QFileInfo(requestLog).lastModified(), firstSent);
        QCOMPARE(txnIds(QStringLiteral("Estimate")).size(), 1);
        QCOMPARE(cli({QStringLiteral("import"),
                      job,
                      QStringLiteral("--rerun"),
                      QStringLiteral("some")})
                     .status,
                 2);

        // What is missing: lists and items as usual, no second estimate or purchase order.
        const CliOutcome missing = cli(
            {QStringLiteral("import"), job, QStringLiteral("--rerun"), QStringLiteral("missing")});
        QVERIFY2(missing.status == 0, qPrintable(diagnosis(missing)));
        QVERIFY(!missing.out.contains(QStringLiteral("Error: ")));
        QVERIFY(missing.out.contains(QStringLiteral("Modify Existing Item")));
        QCOMPARE(txnIds(QStringLiteral("Estimate")).size(), 1);
        QCOMPARE(txnIds(QStringLiteral("PurchaseOrder")).size(), 5);

        // Everything again: a second estimate.
        const CliOutcome all = cli(
            {QStringLiteral("import"), job, QStringLiteral("--rerun"), QStringLiteral("all")});
        QVERIFY2(all.status == 0, qPrintable(diagnosis(all)));
        QCOMPARE(txnIds(QStringLiteral("Estimate")).size(), 2);
        QCOMPARE(txnIds(QStringLiteral("PurchaseOrder")).size(), 10);
    }

    void undoLeavesAFreshCompany()
    {
        QCOMPARE(cli({QStringLiteral("import"), exampleJobPath()}).status, 0);
        const CliOutcome undo = cli({QStringLiteral("undo"), QStringLiteral("--yes")});
        QVERIFY2(undo.out.contains(QStringLiteral("Deleted estimate 1")),
                 qPrintable(diagnosis(undo)));
        QVERIFY(undo.out.contains(QStringLiteral("Deleted item Prairie Lumber & Supply:Framing")));
        QVERIFY(undo.out.contains(QStringLiteral("Recorded as run 2 in the journal.")));

        // Nothing the import made is left: a fresh company holds only its sales-tax codes (and
        // the estimate and purchase-order templates the company made for itself).
        const std::unique_ptr<CompanyFile> held = company();
        QCOMPARE(held->txns(QStringLiteral("Estimate")).size(), 0);
        QCOMPARE(held->txns(QStringLiteral("PurchaseOrder")).size(), 0);
        QCOMPARE(held->listRecords({QStringLiteral("ItemNonInventory")}).size(), 0);

        // Once only.
        const CliOutcome again
            = cli({QStringLiteral("undo"), QStringLiteral("1"), QStringLiteral("--yes")});
        QCOMPARE(again.status, 1);
        QVERIFY2(again.err.contains(QStringLiteral("undone already")), qPrintable(again.err));
        QVERIFY(cli({QStringLiteral("history")}).out.contains(QStringLiteral("undo of run 1")));

        QVERIFY2(undo.status == 0, qPrintable(diagnosis(undo)));
        for (const char *type : {"Account", "Customer", "Vendor", "ItemSalesTax"})
            QCOMPARE(held->listRecords({QLatin1String(type)}).size(), 0);
    }

    void undoPutsAModifiedPriceBack()
    {
        QCOMPARE(cli({QStringLiteral("import"), exampleJobPath()}).status, 0);
        // The stud's price goes from 5.40 to 6.10 in a fixed file imported again.
        QByteArray text = exampleJob();
        text.replace(",4.15,5.40,", ",4.15,6.10,");
        const QString fixed = writeFile(QStringLiteral("fixed.txt"), text);
        const CliOutcome second = cli(
            {QStringLiteral("import"), fixed, QStringLiteral("--rerun"), QStringLiteral("missing")});
        QVERIFY2(second.status == 0, qPrintable(diagnosis(second)));
        const auto price = [this] {
            for (const auto &item : company()->listRecords({QStringLiteral("ItemNonInventory")})) {
                if (item.name == QLatin1String("2x4 Stud 92-5/8"))
                    return item.fields.section(QStringLiteral("<SalesPrice>"), 1).section(u'<', 0, 0);
            }
            return QString();
        };
        QCOMPARE(price(), QStringLiteral("6.10"));

        const CliOutcome undo = cli({QStringLiteral("undo"), QStringLiteral("--yes")});
        QVERIFY2(undo.status == 0, qPrintable(diagnosis(undo)));
        QCOMPARE(price(), QStringLiteral("5.40"));
        // The first run's estimate and orders stay: the undone run made none.
        QCOMPARE(txnIds(QStringLiteral("Estimate")).size(), 1);
    }

    // An import that changed, removed and added custom values of items an earlier import made:
    // its undo sets each back as it was, except one changed in QuickBooks since.
    void undoTakesCustomValuesBack()
    {
        QVERIFY(testsupport::mapCustomField(1, QStringLiteral("Cost Code"), 2));
        QCOMPARE(cli({QStringLiteral("import"), exampleJobPath()}).status, 0);

        // The second import changes the studs' cost code, empties the framing's, and adds a
        // second field (the vendor of the line) to every item.
        QVERIFY(testsupport::mapCustomField(2, QStringLiteral("Supplier"), 5));
        QByteArray text = exampleJob();
        text.replace("\"06-110\"", "\"06-111\"");
        text.replace("\"06-100\"", "\"\"");
        const QString second = writeFile(QStringLiteral("second.txt"), text);
        const CliOutcome changed = cli({QStringLiteral("import"),
                                        second,
                                        QStringLiteral("--rerun"),
                                        QStringLiteral("missing")});
        QVERIFY2(changed.status == 0, qPrintable(diagnosis(changed)));

        const QString stud = QStringLiteral("Prairie Lumber & Supply:Framing:2x4 Stud 92-5/8");
        const QString framing = QStringLiteral("Prairie Lumber & Supply:Framing");
        const QString drywall = QStringLiteral("Prairie Lumber & Supply:Framing:1/2 Drywall 4x8");
        QCOMPARE(customValues(stud).value(QStringLiteral("Cost Code")), QStringLiteral("06-111"));
        QVERIFY(!customValues(framing).contains(QStringLiteral("Cost Code")));
        QCOMPARE(customValues(drywall).value(QStringLiteral("Supplier")),
                 QStringLiteral("Prairie Lumber & Supply"));

        // Somebody changes the studs' supplier in QuickBooks.
        const QString request
            = writeFile(QStringLiteral("supplier.xml"),
                        QStringLiteral(
                            "<?xml version=\"1.0\"?><?qbxml version=\"13.0\"?><QBXML>"
                            "<QBXMLMsgsRq onError=\"stopOnError\"><DataExtModRq><DataExtMod>"
                            "<OwnerID>0</OwnerID><DataExtName>Supplier</DataExtName>"
                            "<ListDataExtType>Item</ListDataExtType><ListObjRef><FullName>%1"
                            "</FullName></ListObjRef><DataExtValue>Acme</DataExtValue>"
                            "</DataExtMod></DataExtModRq></QBXMLMsgsRq></QBXML>")
                            .arg(stud.toHtmlEscaped())
                            .toUtf8());
        const CliOutcome sent = cli({QStringLiteral("sandbox"), QStringLiteral("send"), request});
        QVERIFY2(sent.status == 0 && sent.out.contains(QStringLiteral("statusCode=\"0\"")),
                 qPrintable(diagnosis(sent)));

        const CliOutcome undo = cli({QStringLiteral("undo"), QStringLiteral("--yes")});
        QVERIFY2(undo.status == 0, qPrintable(diagnosis(undo)));
        QVERIFY2(undo.out.contains(QStringLiteral("Put back custom value Cost Code of ") + stud),
                 qPrintable(undo.out));
        QVERIFY(undo.out.contains(
            QStringLiteral("Left custom value Supplier of %1: changed in QuickBooks since run 2")
                .arg(stud)));
        QCOMPARE(customValues(stud),
                 (QHash<QString, QString>{{QStringLiteral("Cost Code"), QStringLiteral("06-110")},
                                          {QStringLiteral("Supplier"), QStringLiteral("Acme")}}));
        QCOMPARE(customValues(framing),
                 (QHash<QString, QString>{{QStringLiteral("Cost Code"), QStringLiteral("06-100")}}));
        QCOMPARE(customValues(drywall).keys(), QStringList{QStringLiteral("Cost Code")});
    }

    void undoKeepsWhatOthersUseAndWhatChanged()
    {
        const QString jobA = writeJob(QStringLiteral("a.txt"), "Smith", "Kitchen", "Acme Lumber");
        const QString jobB = writeJob(QStringLiteral("b.txt"), "Smith", "Kitchen 2", "Acme Lumber");
        QCOMPARE(cli({QStringLiteral("import"), jobA}).status, 0);
        QCOMPARE(cli({QStringLiteral("import"), jobB}).status, 0);

        const CliOutcome undo
            = cli({QStringLiteral("undo"), QStringLiteral("1"), QStringLiteral("--yes")});
        // A's own job and transactions go; the customer and vendor B uses stay, and so do the
        // items B's import modified since.
        QVERIFY2(undo.out.contains(QStringLiteral("Deleted estimate 1")),
                 qPrintable(diagnosis(undo)));
        QVERIFY(undo.out.contains(QStringLiteral("Deleted purchase order 1")));
        QVERIFY(undo.out.contains(
            QStringLiteral("Left customer Smith: kept: still used by customer Smith:Kitchen 2")));
        QVERIFY(undo.out.contains(QStringLiteral("Left vendor Acme Lumber: kept: still used by ")));
        QVERIFY(undo.out.contains(QStringLiteral(": changed in QuickBooks since run 1")));
        const std::unique_ptr<CompanyFile> held = company();
        QCOMPARE(held->txns(QStringLiteral("Estimate")).size(), 1);
        QCOMPARE(held->txns(QStringLiteral("PurchaseOrder")).size(), 1);
        QVERIFY2(undo.out.contains(QStringLiteral("Deleted job Smith:Kitchen")),
                 qPrintable(undo.out));
        QCOMPARE(held->listRecords({QStringLiteral("Customer")}).size(), 2);
        QCOMPARE(undo.status, 0);
    }

    void anotherCompanyAsksFirst()
    {
        QCOMPARE(cli({QStringLiteral("import"), exampleJobPath()}).status, 0);
        const QString other = m_home->filePath(QStringLiteral("Other.qbsx"));
        QCOMPARE(cli({QStringLiteral("sandbox"), QStringLiteral("new"), other}).status, 0);
        QCOMPARE(cli({QStringLiteral("sandbox"), QStringLiteral("open"), other}).status, 0);

        const CliOutcome asked = cli({QStringLiteral("import"), exampleJobPath()});
        QVERIFY2(asked.status == 1, qPrintable(diagnosis(asked)));
        QVERIFY(asked.err.contains(QStringLiteral("--company-changed-ok")));
        QVERIFY(CompanyFile::open(other)->txns(QStringLiteral("Estimate")).isEmpty());

        const CliOutcome allowed = cli(
            {QStringLiteral("import"), exampleJobPath(), QStringLiteral("--company-changed-ok")});
        QVERIFY2(allowed.status == 0, qPrintable(diagnosis(allowed)));
        QCOMPARE(CompanyFile::open(other)->txns(QStringLiteral("Estimate")).size(), 1);
    }

    void journalKeepsWholeEntries()
    {
        auto opened = journal::Journal::open(m_home->filePath(QStringLiteral("j.sqlite")));
        QVERIFY(opened.ok());
        journal::RunEntry entry;
        entry.jobName = QStringLiteral("O'Brien; DROP TABLE run; --:Job");
        entry.records.append(journal::RecordEntry());
        entry.records.first().name = QStringLiteral("Robert'); --");
        QVERIFY(opened.value()->recordRun(entry).ok());
        QCOMPARE(entry.number, 1);
        const auto read = opened.value()->run(1);
        QVERIFY(read);
        QCOMPARE(read->jobName, entry.jobName);
        QCOMPARE(read->records.size(), 1);
        QCOMPARE(read->records.first().name, QStringLiteral("Robert'); --"));
        QCOMPARE(opened.value()->importsOfJob(entry.jobName.toUpper()).size(), 1);
    }

    // A journal written before service runs were marked keeps its runs (direct ones), takes
    // marked runs, and still lets its own imports be undone.
    void journalOfAnEarlierVersion()
    {
        const QString path = m_home->filePath(QStringLiteral("earlier.sqlite"));
        {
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
        QSqlDatabase::removeDatabase(QStringLiteral("earlier"));

        auto opened = journal::Journal::open(path);
        QVERIFY2(opened.ok(), qPrintable(opened.ok() ? QString() : opened.error()));
        journal::Journal &journal = *opened.value();
        QCOMPARE(journal.run(1)->serviceJob, 0);
        QVERIFY(undo::runToUndo(journal, 1).ok());
        journal::RunEntry entry;
        entry.jobName = QStringLiteral("Customer:Job");
        entry.companyFile = QStringLiteral("C:/Company.qbw");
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

QTEST_GUILESS_MAIN(tst_Journal)
#include "tst_journal.moc"
