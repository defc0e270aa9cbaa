// SPDX-License-Identifier: GPL-3.0-or-later
//
// Input that other programs, other people or a broken disk may hand Corvix: each case ends in a
// clear message, and neither the company file nor the settings lose anything.
#include "common/windows1252.h"
#include "import/importrun.h"
#include "processor/sandbox/companyfile.h"
#include "processor/sandbox/sandboxerrors.h"
#include "processor/sandbox/sandboxprocessor.h"
#include "qbxml/existingqueries.h"
#include "qbxml/jobrecords.h"
#include "qbxml/jobstate.h"
#include "settings/settingsfile.h"
#include "settings/settingskeys.h"
#include "settings/settingsstore.h"
#include "source/bidloreader.h"
#include "source/jobtable.h"
#include "support/recordinguserinterface.h"
#include "support/schemacheck.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>

namespace keys = settings::keys;
using common::MessageIcon;
using importing::ImportOutcome;
using processor::sandbox::CompanyFile;
using processor::sandbox::SandboxProcessor;
using testsupport::RecordingUserInterface;

namespace {

// Reads the example job kept in the source tree; the cases below cut, extend or edit these bytes
// instead of writing jobs from scratch.
QByteArray exampleJob()
{
    QFile file(QStringLiteral(CORVIX_SOURCE_DIR "/examples/kitchen-remodel.txt"));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Gives a file's whole contents, so a company file can be compared before and after a failed
// attempt; a file that cannot be opened reads as empty.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// A program folder of the test's own, the example settings and a sandbox company in it.
struct Home
{
    // The folder is removed with its contents when the Home is destroyed; it is declared before
    // store, so the store is destroyed first and never outlives its file.
    QTemporaryDir folder;
    std::unique_ptr<settings::SettingsStore> store;

    // CORVIX_HOME sets the program folder: the temporary folder by default, or the given path,
    // which need not exist. The settings file always lies in the temporary folder and is made
    // readable and writable by its owner, so the store can write it whatever permissions the copy
    // carried.
    explicit Home(const QString &programFolder = {})
    {
        qputenv("CORVIX_HOME", (programFolder.isEmpty() ? folder.path() : programFolder).toUtf8());
        const QString ini = folder.filePath(QStringLiteral("settings.ini"));
        QFile::copy(QStringLiteral(CORVIX_SOURCE_DIR "/examples/kitchen-remodel.ini"), ini);
        QFile(ini).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        store = std::make_unique<settings::SettingsStore>(ini);
    }
    // Unset, so that a later test does not inherit this test's program folder.
    ~Home() { qunsetenv("CORVIX_HOME"); }

    QString path(const QString &name) const { return folder.filePath(name); }
};

// Holds what one import run leaves behind: its outcome, the job state with its results and request
// text, and every message shown.
struct Import
{
    // Stays Refused until runImport stores the run's real outcome.
    ImportOutcome outcome = ImportOutcome::Refused;
    qbxml::JobState state;
    RecordingUserInterface ui;

    // Joins all message texts with newlines, so a failing check can print everything the user was
    // shown.
    QString messages() const
    {
        QStringList texts;
        for (const RecordingUserInterface::Message &message : ui.messages)
            texts.append(message.text);
        return texts.join(QLatin1Char('\n'));
    }
};

// Loads the settings from the Home's store into the job state before the run starts. The run uses
// the sandbox processor, so its company file and logs end up in the program folder. The file name
// and the full path are passed separately.
void runImport(Home &home, const QString &path, Import &import)
{
    import.state.settings.load(*home.store);
    importing::ImportRun run(import.state,
                             *home.store,
                             import.ui,
                             processor::sandbox::sandboxProcessorFactory());
    import.outcome = run.start(QFileInfo(path).fileName(), path);
}

// The number of rows of each kind of record in a company file.
QList<int> recordCounts(const QString &companyPath)
{
    // Returns an empty list if the file cannot be opened, and -1 for a table whose count cannot be
    // read. The order is list_record, txn, txn_item, data_ext_def, data_ext, and callers index the
    // list by that position.
    QList<int> counts;
    QSqlDatabase database
        = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("counts"));
    database.setDatabaseName(companyPath);
    if (database.open()) {
        QSqlQuery query(database);
        for (const char *table : {"list_record", "txn", "txn_item", "data_ext_def", "data_ext"}) {
            query.exec(QStringLiteral("SELECT count(*) FROM ") + QLatin1String(table));
            counts.append(query.next() ? query.value(0).toInt() : -1);
        }
    }
    // removeDatabase needs every handle to the connection released, which is why this copy is
    // cleared first and the query lives only inside the if block.
    database = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("counts"));
    return counts;
}

QString integrityCheck(const QString &companyPath)
{
    QString verdict;
    {
        // The braces end the handle's life before removeDatabase below, the same rule recordCounts
        // keeps by clearing its copy.
        QSqlDatabase database
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("integrity"));
        database.setDatabaseName(companyPath);
        if (database.open()) {
            QSqlQuery query(database);
            // For a sound file SQLite answers with a single row reading ok; an empty verdict means
            // the file could not be opened or queried.
            if (query.exec(QStringLiteral("PRAGMA integrity_check")) && query.next())
                verdict = query.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("integrity"));
    return verdict;
}

bool isWellFormed(const QString &xml)
{
    // Reads every token; hasError reports the first well-formedness error, so true means the whole
    // text parsed.
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

} // namespace

// Most tests build a fresh Home, so each one runs with its own program folder and settings file.
class tst_BadInput : public QObject
{
    Q_OBJECT

private slots:
    // Files the import cannot use: one critical message, and the company is never opened.
    void bidloFilesThatCannotBeImported_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("message");

        const QString invalid = QStringLiteral("ERROR: Not a valid Bidlo Import File!");
        // The check names the line where the file stops making sense.
        const QString cutShort = QStringLiteral("\nline ");
        const QByteArray job = exampleJob();
        // Random bytes from a fixed seed give the same 4 KB on every run, so a failure can be
        // repeated.
        QByteArray binary(4096, '\0');
        QRandomGenerator random(7);
        for (char &byte : binary)
            byte = char(random.bounded(256));
        binary[0] = '\x89'; // a picture's first byte, say

        // The missing file gets no bytes: with exists false the test points at the path without
        // creating it.
        QTest::newRow("missing file") << QByteArray() << false << "DOES NOT EXIST!";
        QTest::newRow("empty file") << QByteArray() << true << invalid;
        QTest::newRow("not a Bidlo file")
            << QByteArray("Name,Amount\r\nFraming,1200\r\n") << true << invalid;
        QTest::newRow("binary file") << binary << true << invalid;
        // Cut after the third detail record's first fields: the last line is no customer
        // record, and must not become one.
        QTest::newRow("cut inside a detail record")
            << job.left(job.indexOf("D,3,") + 30) << true << cutShort;
        // Cuts right before the fourth detail record, so the file ends on a complete detail line
        // but lacks the customer record.
        QTest::newRow("cut after a detail record")
            << job.left(job.indexOf("D,4,")) << true << cutShort;
        // Cuts 20 bytes into the customer record, the last record of the example.
        QTest::newRow("cut inside the customer record")
            << job.left(job.indexOf("C,") + 20) << true << cutShort;
        // The file starts like a master record, so it passes the first check and is refused later
        // with a line reference instead of being called invalid.
        QTest::newRow("binary after the master letter")
            << QByteArray("M,") + binary << true << cutShort;
    }
    void bidloFilesThatCannotBeImported()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, exists);
        QFETCH(QString, message);
        // Each row gets a fresh program folder, so a log or company left by one row cannot hide a
        // failure in another.
        Home home;
        const QString path = exists
            ? testsupport::writeFile(home.folder, QStringLiteral("job.txt"), bytes)
            : home.path(QStringLiteral("job.txt"));
        Import import;
        runImport(home, path, import);
        // Any outcome but Completed passes; which one it is depends on the point where the check
        // stops.
        QVERIFY(import.outcome != ImportOutcome::Completed);
        QCOMPARE(import.ui.messages.size(), 1);
        QVERIFY2(import.ui.messages.first().text.contains(message), qPrintable(import.messages()));
        QCOMPARE(import.ui.messages.first().icon, MessageIcon::Critical);
        // No request log and no company file: the run stopped before writing a request or making
        // the sandbox company.
        QVERIFY(!QFile::exists(home.path(QStringLiteral("XMLreq.log"))));
        QVERIFY(!QFile::exists(home.path(QStringLiteral("Sandbox Company.qbsx"))));
    }

    // One description of 10 MB is read whole, without a message.
    void lineOfTenMegabytes()
    {
        QTemporaryDir folder;
        // 10 MiB of one ASCII letter, so the Latin-1 conversion in the comparison gives back
        // exactly the same text.
        const QByteArray description(10 * 1024 * 1024, 'x');
        QByteArray job = exampleJob();
        job.replace("\"Wall framing for the new pantry\"", '"' + description + '"');
        const QString path = testsupport::writeFile(folder, QStringLiteral("job.txt"), job);
        source::JobTable table;
        RecordingUserInterface ui;
        // Reads with the reader alone, not through an import, so only the parsing of the long
        // field is tested.
        QVERIFY(source::readBidloFile(path, table, ui));
        QVERIFY(ui.messages.isEmpty());
        QCOMPARE(table.value(1, 29), QString::fromLatin1(description));
        // The following record is read correctly, so reading resumed at the right place after the
        // long field.
        QCOMPARE(table.value(2, 7), QStringLiteral("2x4 Stud 92-5/8"));
    }

    void hundredThousandDetailLines()
    {
        // Builds a job of the master line, 100,000 detail lines and the customer line.
        constexpr int lines = 100000;
        const QList<QByteArray> records = exampleJob().split('\n');
        QByteArray job = records.first() + '\n';
        for (int line = 1; line <= lines; ++line) {
            QByteArray detail = records.at(1 + line % 18);
            // indexOf(',', 2) skips the comma after the letter and finds the one after the record
            // number: for "D,3,..." it is 3, so "D,3" is replaced by "D," plus the new number,
            // e.g. "D,100000".
            detail.replace(0, detail.indexOf(',', 2), "D," + QByteArray::number(line));
            job += detail + '\n';
        }
        job += records.at(19);
        QTemporaryDir folder;
        const QString path = testsupport::writeFile(folder, QStringLiteral("job.txt"), job);
        source::JobTable table;
        RecordingUserInterface ui;
        QVERIFY(source::readBidloFile(path, table, ui));
        // Rows 1 to 100,000 hold the details in order and row 100,001 the customer, so no line was
        // lost or merged.
        QCOMPARE(table.lastRow(), lines + 1);
        QCOMPARE(table.value(lines, 1), QString::number(lines));
        QCOMPARE(table.value(lines + 1, 0), QStringLiteral("C"));
        // The accented customer name still decodes correctly at the end of the large file.
        QCOMPARE(table.value(lines + 1, 2), QStringLiteral("Ren\u00e9e Henderson"));
    }

    // A settings file of any content stores what its lines name, and leaves every other
    // setting as it was; one that names no setting at all is refused, and stores nothing.
    void settingsFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("stored"); // key, value, key, value, ...

        // Seeded random bytes in which every '=' becomes '-', so no line can name a setting and
        // the file must be refused.
        QByteArray garbage(2048, '\0');
        QRandomGenerator random(11);
        for (char &byte : garbage)
            byte = char(random.bounded(256));
        garbage.replace('=', '-');
        // A setting name of 10,000 characters must be stored as it stands, beside an ordinary
        // setting on the next line.
        const QString longName(10000, QLatin1Char('N'));

        QTest::newRow("garbage") << garbage << QStringList();
        QTest::newRow("no equals sign")
            << QByteArray("Income Account Construction\r\nTax Rate: 7\r\n") << QStringList();
        QTest::newRow("name of 10,000 characters")
            << (longName.toLatin1() + " = long\r\nTax Rate = 7.5\r\n")
            << QStringList{longName, QStringLiteral("long"), keys::taxRate, QStringLiteral("7.5")};
        // The setting is found between garbage lines, and the quotes around its value are not
        // stored.
        QTest::newRow("garbage around a setting")
            << (garbage.left(500) + "\r\nTax Vendor = \"Revenue Dept\"\r\n" + garbage.mid(500))
            << QStringList{keys::taxVendor, QStringLiteral("Revenue Dept")};
    }
    void settingsFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, stored);
        Home home;
        // The income account must be the same after the import, showing that settings the file
        // does not name are left alone; the non-empty check keeps that comparison meaningful.
        const QString income = home.store->read(keys::programSettings, keys::incomeAccount);
        QVERIFY(!income.isEmpty());
        const QString path = testsupport::writeFile(home.folder, QStringLiteral("x.cvx"), bytes);
        RecordingUserInterface ui;
        // A refusal is an error Status whose text ends with a fixed sentence; an accepted file
        // must report no error.
        const common::Status imported = settings::importSettingsFile(path, *home.store, ui);
        if (stored.isEmpty()) {
            QVERIFY(!imported.ok());
            QVERIFY2(imported.error().endsWith("holds no settings; nothing was imported."),
                     qPrintable(imported.error()));
        } else {
            QVERIFY2(imported.ok(), qPrintable(imported.error()));
        }

        // What the next start of the program reads.
        settings::SettingsStore reread(home.store->location());
        // Walks the key, value pairs; index + 1 < size stops before a last key that has no value.
        for (qsizetype index = 0; index + 1 < stored.size(); index += 2)
            QCOMPARE(reread.read(keys::programSettings, stored.at(index)), stored.at(index + 1));
        QCOMPARE(reread.read(keys::programSettings, keys::incomeAccount), income);
    }

    // A request log that cannot be written stops the run with a message naming it before anything
    // is sent. A response log that cannot be written is shown and recorded, but what QuickBooks
    // did is still read and reported. Whatever the company received, it received whole.
    void unwritableLogFiles_data()
    {
        QTest::addColumn<QString>("logName");
        QTest::addColumn<bool>("applied");
        // The request log is written before the request goes out, the response log after.
        QTest::newRow("item query request log") << QStringLiteral("REQ_XMLreq.log") << false;
        QTest::newRow("import request log") << QStringLiteral("XMLreq.log") << false;
        QTest::newRow("import response log") << QStringLiteral("XMLres.log") << true;
    }
    void unwritableLogFiles()
    {
        QFETCH(QString, logName);
        QFETCH(bool, applied);
        Home home;
        // The example job is a full import that adds records, so whether records arrived shows
        // whether the request was applied.
        const QString job
            = testsupport::writeFile(home.folder, QStringLiteral("job.txt"), exampleJob());
        // A folder in the log file's place cannot be written, not even by root.
        QVERIFY(QDir(home.folder.path()).mkdir(logName));

        Import import;
        runImport(home, job, import);
        // Messages name files in the system's own separators.
        const QString logPath = QDir::toNativeSeparators(home.path(logName));
        // The failure must be shown to the user and also recorded as an Error result that begins
        // with the Program Error text.
        QVERIFY2(import.messages().contains(QStringLiteral("Cannot write the log file ") + logPath),
                 qPrintable(import.messages()));
        const QString failure
            = QStringLiteral("Program Error: Cannot write the log file ") + logPath;
        const auto recorded = std::find_if(import.state.results.cbegin(),
                                           import.state.results.cend(),
                                           [&failure](const qbxml::ResultRecord &record) {
                                               return record.kind == qbxml::ResultKind::Error
                                                   && record.message.startsWith(failure);
                                           });
        QVERIFY(recorded != import.state.results.cend());
        // The import's own records follow only when QuickBooks' answer could be read.
        const bool estimateReported
            = std::any_of(import.state.results.cbegin(),
                          import.state.results.cend(),
                          [](const qbxml::ResultRecord &record) {
                              return record.message.startsWith(
                                         QLatin1String("Add Estimate [RequestID:"))
                                  && record.kind == qbxml::ResultKind::Information;
                          });
        // An Information record for Add Estimate means the response was read and reported, which
        // must happen only in the response log case.
        QCOMPARE(estimateReported, applied);

        // Whether or not the run failed, the company file must pass SQLite's integrity check.
        const QString company = home.path(QStringLiteral("Sandbox Company.qbsx"));
        QCOMPARE(integrityCheck(company), QStringLiteral("ok"));
        const QList<int> counts = recordCounts(company);
        // A fresh company holds the two sales-tax codes only.
        QCOMPARE(counts.first() > 2, applied);
        // The second count is txn: there are transactions only when the request was applied.
        QCOMPARE(counts.at(1) > 0, applied);
    }

    // The sandbox cannot make its company in a program folder that cannot be written: the
    // message says so, not only QuickBooks' pointer to a log the sandbox does not keep.
    void unwritableProgramFolder()
    {
        // With a plain file at this path, no folder can be made beneath it, whoever runs the test.
        QTemporaryDir outside;
        const QString blocker = testsupport::writeFile(outside, QStringLiteral("file"), "x");
        // Only CORVIX_HOME points below the file; the settings and the job still lie in the
        // temporary folder.
        Home home(blocker + QStringLiteral("/Corvix"));
        const QString job
            = testsupport::writeFile(home.folder, QStringLiteral("job.txt"), exampleJob());
        Import import;
        runImport(home, job, import);
        // NotSent: the run ended before any request reached the sandbox.
        QCOMPARE(import.outcome, ImportOutcome::NotSent);
        QVERIFY2(import.messages().contains(QStringLiteral("Sandbox company: ")),
                 qPrintable(import.messages()));
        // The message names the blocking path, so the user can tell which folder could not be
        // made.
        QVERIFY2(import.messages().contains(blocker), qPrintable(import.messages()));
    }

    // Company files the sandbox cannot work with: QuickBooks' failures, and the file as it was.
    void companyFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QList<quint32>>("failures");
        using namespace processor::sandbox;
        // Each row lists the failure codes it accepts; a corrupt file may end in either code,
        // depending on what the sandbox reads first.
        QTest::newRow("locked by another program")
            << QStringLiteral("locked") << QList<quint32>{UnexpectedError};
        QTest::newRow("read-only")
            << QStringLiteral("read-only") << QList<quint32>{UnexpectedError};
        QTest::newRow("corrupt") << QStringLiteral("corrupt")
                                 << QList<quint32>{CompanyFileVersion, UnexpectedError};
        QTest::newRow("text file") << QStringLiteral("text") << QList<quint32>{CompanyFileVersion};
        QTest::newRow("empty file")
            << QStringLiteral("empty") << QList<quint32>{CompanyFileVersion};
        QTest::newRow("another SQLite database")
            << QStringLiteral("other database") << QList<quint32>{CompanyFileVersion};
    }
    void companyFiles()
    {
        QFETCH(QString, kind);
        QFETCH(QList<quint32>, failures);
        Home home;
        const QString path = home.path(QStringLiteral("books.qbsx"));
        // A second connection, used for the locked and other-database cases; in the locked case it
        // stays open through the attempt.
        QSqlDatabase holder;
        // Text and empty files are written directly; the other kinds start from a valid company,
        // or from an SQLite file holding an unrelated table.
        if (kind == QLatin1String("text") || kind == QLatin1String("empty")) {
            testsupport::writeFile(home.folder,
                                   QStringLiteral("books.qbsx"),
                                   kind == QLatin1String("text") ? "Henderson, 1047\r\n" : "");
        } else if (kind == QLatin1String("other database")) {
            holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            holder.setDatabaseName(path);
            QVERIFY(holder.open());
            QVERIFY(QSqlQuery(holder).exec(QStringLiteral("CREATE TABLE company (key, value)")));
            // Closed at once: the file only has to exist as an SQLite database that is not a
            // company.
            holder.close();
        } else {
            QVERIFY(CompanyFile::create(path).ok());
        }
        if (kind == QLatin1String("corrupt")) {
            // The second page onwards overwritten: the header still says SQLite.
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            file.seek(4096);
            file.write(QByteArray(8192, '\xA5'));
        } else if (kind == QLatin1String("read-only")) {
            // Only read bits are set, so the owner can no longer write the file.
            QFile(path).setPermissions(QFile::ReadOwner | QFile::ReadGroup);
            // Root ignores permission bits, so this case cannot be tested there.
            if (testsupport::canStillWrite(path))
                QSKIP("running as root: a read-only file can still be written");
        } else if (kind == QLatin1String("locked")) {
            // Another program in the middle of writing: it holds the write lock.
            holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            holder.setDatabaseName(path);
            QVERIFY(holder.open());
            // BEGIN IMMEDIATE takes SQLite's reserved lock, so no other connection can write until
            // the rollback below.
            QVERIFY(QSqlQuery(holder).exec(QStringLiteral("BEGIN IMMEDIATE")));
        }
        // The snapshot is taken after the setup, so the final comparison shows that the sandbox
        // changed nothing.
        const QByteArray before = fileBytes(path);

        // Stays 0 when nothing throws, and no row accepts 0, so that case fails the check.
        quint32 failure = 0;
        QString description;
        {
            // In its own scope, so the sandbox is destroyed, closing its connection, before the
            // lock is released and the bytes are compared.
            SandboxProcessor sandbox;
            try {
                sandbox.openConnection(QString(), QStringLiteral("Corvix"));
                const QString ticket = sandbox.beginSession(path, processor::FileMode::DoNotCare);
                sandbox
                    .processRequest(ticket,
                                    QStringLiteral(
                                        "<?xml version=\"1.0\"?>\r\n<?qbxml version=\"13.0\"?>"
                                        "<QBXML><QBXMLMsgsRq onError=\"stopOnError\"><AccountAddRq>"
                                        "<AccountAdd><Name>Income</Name><AccountType>Income"
                                        "</AccountType></AccountAdd></AccountAddRq></QBXMLMsgsRq>"
                                        "</QBXML>"));
            } catch (const processor::ProcessorError &error) {
                failure = error.code();
                description = error.description();
            }
        }
        // On a mismatch, prints the code in hex together with the description.
        QVERIFY2(failures.contains(failure),
                 qPrintable(QString::number(failure, 16) + QLatin1Char(' ') + description));
        // An UnexpectedError must carry the sandbox's own explanation, not only the generic
        // failure.
        if (failure == processor::sandbox::UnexpectedError)
            QVERIFY2(description.contains(QStringLiteral("Sandbox company: ")),
                     qPrintable(description));

        // Ends the holder's transaction without writing; the handle is then cleared so
        // removeDatabase finds the connection unused.
        if (holder.isOpen())
            QSqlQuery(holder).exec(QStringLiteral("ROLLBACK"));
        holder = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        QCOMPARE(fileBytes(path), before);
        // Once the holder has rolled back, the file must still be sound.
        if (kind == QLatin1String("locked"))
            QCOMPARE(integrityCheck(path), QStringLiteral("ok"));
    }

    // A request nested far deeper than qbXML ever goes is refused like any document the
    // sandbox cannot parse, instead of exhausting the stack (it crashed the sandbox before).
    void deeplyNestedRequest()
    {
        Home home;
        const QString path = home.path(QStringLiteral("books.qbsx"));
        QVERIFY(CompanyFile::create(path).ok());
        const QByteArray before = fileBytes(path);
        // 200,000 nested Name elements, far past any real qbXML depth.
        constexpr int depth = 200000;
        const QString request
            = QStringLiteral("<?xml version=\"1.0\"?>\r\n<?qbxml version=\"13.0\"?><QBXML>"
                             "<QBXMLMsgsRq onError=\"stopOnError\"><AccountAddRq><AccountAdd>")
            + QStringLiteral("<Name>").repeated(depth) + QStringLiteral("</Name>").repeated(depth)
            + QStringLiteral("</AccountAdd></AccountAddRq></QBXMLMsgsRq></QBXML>");
        quint32 failure = 0;
        {
            SandboxProcessor sandbox;
            // The connection and session are opened outside the try, so they must succeed; only
            // the request is bad.
            sandbox.openConnection(QString(), QStringLiteral("Corvix"));
            const QString ticket = sandbox.beginSession(path, processor::FileMode::DoNotCare);
            try {
                sandbox.processRequest(ticket, request);
            } catch (const processor::ProcessorError &error) {
                failure = error.code();
            }
            // The detail gives the nesting as the reason, which tells this refusal apart from
            // other parse errors.
            QVERIFY2(sandbox.lastErrorDetail().contains(QStringLiteral("nested")),
                     qPrintable(sandbox.lastErrorDetail()));
        }
        QCOMPARE(failure, quint32(processor::sandbox::ParseError));
        QCOMPARE(fileBytes(path), before);
    }

    // Names with markup, quotes, control characters and characters outside Windows-1252 go
    // out in a well-formed, valid request, arrive in the company as they were meant, and the
    // logs keep them.
    void namesOfEveryKind_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("fromSettings"); // else from the Bidlo file
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QByteArray>("logged");

        // stored is the name the company must hold; logged is how the request log must show it,
        // with < and & escaped and > left as it is.
        QTest::newRow("markup") << QStringLiteral("<b>Lumber</b> & <!-- Co -->") << false
                                << QStringLiteral("<b>Lumber</b> & <!-- Co -->")
                                << QByteArray("&lt;b>Lumber&lt;/b> &amp; &lt;!-- Co -->");
        // In the job file a doubled quote reads as one, so the stored and logged names hold a
        // single quote.
        QTest::newRow("quotes") << QStringLiteral("Say \"\" Cheese 'n' Co") << false
                                << QStringLiteral("Say \" Cheese 'n' Co")
                                << QByteArray("Say \" Cheese 'n' Co");
        // The bell and the form feed are dropped and the tab is kept, both in the company and in
        // the log.
        QTest::newRow("control characters")
            << QStringLiteral("Bell\u0007 Tab\tFeed\u000c Co") << false
            << QStringLiteral("Bell Tab\tFeed Co") << QByteArray("Bell Tab\tFeed Co");
        // These characters cannot be written in Windows-1252, so this name comes from the
        // settings. The log holds them as decimal references: U+0108 is 264, U+2603 is 9731 and
        // U+1D11E is 119070, one reference for the whole character rather than one per UTF-16
        // half.
        QTest::newRow("outside Windows-1252")
            << QStringLiteral("\u0108ost \u2603 Revenue \U0001D11E") << true
            << QStringLiteral("\u0108ost \u2603 Revenue \U0001D11E")
            << QByteArray("&#264;ost &#9731; Revenue &#119070;");
    }
    void namesOfEveryKind()
    {
        QFETCH(QString, name);
        QFETCH(bool, fromSettings);
        QFETCH(QString, stored);
        QFETCH(QByteArray, logged);
        Home home;
        // The vendor name goes either into the settings or into the job bytes, encoded as
        // Windows-1252 like the rest of the job file.
        QByteArray job = exampleJob();
        if (fromSettings)
            home.store->write(keys::programSettings, keys::taxVendor, name);
        else
            job.replace("Prairie Lumber & Supply", common::encodeWindows1252(name));
        const QString path = testsupport::writeFile(home.folder, QStringLiteral("job.txt"), job);

        Import import;
        runImport(home, path, import);
        QCOMPARE(import.outcome, ImportOutcome::Completed);
        // Not one Error result, so nothing was dropped or refused on the way.
        for (const qbxml::ResultRecord &record : std::as_const(import.state.results))
            QVERIFY2(record.kind != qbxml::ResultKind::Error, qPrintable(record.message));
        QVERIFY(isWellFormed(import.state.importRequest));
        const std::optional<QString> errors
            = testsupport::qbxmlSchemaErrors(import.state.importRequest);
        // When the schema check gives no result (nullopt), it is skipped instead of failing the
        // test.
        if (errors)
            QVERIFY2(errors->isEmpty(), qPrintable(*errors));

        const std::unique_ptr<CompanyFile> company
            = CompanyFile::open(home.path(QStringLiteral("Sandbox Company.qbsx")));
        QVERIFY(company);
        // The company must hold a Vendor under the stored name, not the raw one.
        QVERIFY(company->findByFullName({QStringLiteral("Vendor")}, stored).has_value());
        // The log is compared as bytes, so the check covers exactly the escaping that was written.
        QVERIFY2(fileBytes(home.path(QStringLiteral("XMLreq.log"))).contains(logged),
                 logged.constData());
    }

    // The query readers load responses the way the parsers do: an entity declared in the
    // response is never expanded, so nothing of it is taken for a record.
    void queryReadersRefuseEntities_data()
    {
        QTest::addColumn<QString>("declarations");
        QTest::newRow("external entity")
            << QStringLiteral("<!ENTITY name SYSTEM \"file:///etc/hostname\">");
        // Each level is ten references to the one before: l1 is ten Items, l2 a hundred, and l9,
        // renamed to name, would be 10^9 copies of Item if it were expanded.
        QString laughs = QStringLiteral("<!ENTITY l0 \"Item\">");
        for (int level = 1; level < 10; ++level)
            laughs += QStringLiteral("<!ENTITY l%1 \"%2\">")
                          .arg(level)
                          .arg(QStringLiteral("&l%1;").arg(level - 1).repeated(10));
        QTest::newRow("billion laughs")
            << laughs.replace(QLatin1String("l9"), QLatin1String("name"));
    }
    void queryReadersRefuseEntities()
    {
        QFETCH(QString, declarations);
        const QString response = QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE QBXML [")
            + declarations
            + QStringLiteral("]><QBXML><QBXMLMsgsRs><ItemNonInventoryQueryRs><ItemNonInventoryRet>"
                             "<ListID>1-1</ListID><EditSequence>5</EditSequence><FullName>&name;"
                             "</FullName></ItemNonInventoryRet></ItemNonInventoryQueryRs>"
                             "<EstimateQueryRs><EstimateRet><TxnID>2-2</TxnID><CustomerRef>"
                             "<FullName>&name;</FullName></CustomerRef></EstimateRet>"
                             "</EstimateQueryRs></QBXMLMsgsRs></QBXML>");
        // A single empty item record; its listId must stay empty, so the item in the response was
        // not taken for it.
        QList<qbxml::ItemRecord> items(1);
        qbxml::parseExistingItems(response, items);
        QVERIFY(items.first().listId.isEmpty());
        // The estimate reader must find no record in the same response either.
        QVERIFY(qbxml::parseExistingEstimates(response, QString()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_BadInput)
#include "tst_badinput.moc"
