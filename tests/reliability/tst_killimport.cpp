// SPDX-License-Identifier: GPL-3.0-or-later
//
// Crash safety of the sandbox company and the run journal: corvix-cli imports a large job into a
// fresh company and is killed at a random moment. Afterwards the company file must pass SQLite's
// integrity check and hold either everything the import sends or nothing of it: the import's
// document is committed as a whole, and the queries before it write nothing. The journal must be
// readable and hold no half entry: a run is there with all its records or not at all, and only
// once the company holds the import.
//
// 20 kills by default; CORVIX_KILL_ROUNDS sets another number (tools/kill-test runs 100).
#include "processor/sandbox/companyfile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

constexpr int detailLines = 300;

// The example job grown to detailLines detail records: its 18 lines over and over, each item
// named with its line number so that every line is an item of its own.
QByteArray largeJob()
{
    QFile file(QStringLiteral(CORVIX_SOURCE_DIR "/examples/kitchen-remodel.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> records = file.readAll().split('\n');
    QByteArray job = records.at(0) + '\n';
    for (int line = 1; line <= detailLines; ++line) {
        QList<QByteArray> fields = records.at(1 + (line - 1) % 18).split(',');
        fields[1] = QByteArray::number(line);
        fields[7] = fields[7].chopped(1) + ' ' + QByteArray::number(line) + '"';
        job += fields.join(',') + '\n';
    }
    return job + records.at(19);
}

// Rows of the tables an import writes to, in one list.
QList<int> recordCounts(const QString &companyPath, QString *integrity)
{
    QList<int> counts;
    {
        QSqlDatabase database
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        database.setDatabaseName(companyPath);
        if (database.open()) {
            QSqlQuery query(database);
            // Reading first rolls back what a killed process left in the journal.
            if (query.exec(QStringLiteral("PRAGMA integrity_check")) && query.next())
                *integrity = query.value(0).toString();
            for (const char *table :
                 {"list_record", "txn", "txn_item", "data_ext_def", "data_ext", "company"}) {
                query.exec(QStringLiteral("SELECT count(*) FROM ") + QLatin1String(table));
                counts.append(query.next() ? query.value(0).toInt() : -1);
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return counts;
}

// What the run journal in the program folder holds after a kill.
struct JournalState
{
    QString integrity = QStringLiteral("ok"); // no journal at all is a sound one
    int runs = 0;
    int runsWithoutRecords = 0;
    int records = 0;
};

JournalState journalState(const QString &home)
{
    JournalState state;
    const QString path = home + QStringLiteral("/journal.sqlite");
    if (!QFile::exists(path))
        return state;
    {
        QSqlDatabase database
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("journal"));
        database.setDatabaseName(path);
        state.integrity = QStringLiteral("cannot be opened");
        if (database.open()) {
            QSqlQuery query(database);
            if (query.exec(QStringLiteral("PRAGMA integrity_check")) && query.next())
                state.integrity = query.value(0).toString();
            // Before the schema is written the file may be empty: no tables, no runs.
            if (query.exec(QStringLiteral("SELECT count(*) FROM run")) && query.next())
                state.runs = query.value(0).toInt();
            if (query.exec(QStringLiteral("SELECT count(*) FROM run WHERE NOT EXISTS (SELECT 1 "
                                          "FROM record WHERE record.run = run.number)"))
                && query.next())
                state.runsWithoutRecords = query.value(0).toInt();
            if (query.exec(QStringLiteral("SELECT count(*) FROM record")) && query.next())
                state.records = query.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("journal"));
    return state;
}

} // namespace

class tst_KillImport : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;
    QString m_job;
    QString m_settings;
    QString m_freshCompany;

    // A program folder holding a copy of the fresh company as the sandbox's default company.
    QString newHome(int round)
    {
        const QString home = m_folder.filePath(QStringLiteral("home%1").arg(round));
        QDir().mkpath(home);
        QFile::copy(m_freshCompany, home + QStringLiteral("/Sandbox Company.qbsx"));
        return home;
    }

    void startImport(QProcess &process, const QString &home)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("CORVIX_HOME"), home);
        environment.insert(QStringLiteral("CORVIX_SETTINGS"), m_settings);
        process.setProcessEnvironment(environment);
        // The progress texts go to the error stream; a failure shows in the company file.
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(QStringLiteral(CORVIX_BINARY_DIR "/corvix-cli"),
                      {QStringLiteral("--processor"),
                       QStringLiteral("sandbox"),
                       QStringLiteral("import"),
                       m_job});
    }

private slots:
    void importsKilledAtRandomMomentsLeaveWholeDocuments()
    {
        QFile job(m_folder.filePath(QStringLiteral("large-job.txt")));
        QVERIFY(job.open(QIODevice::WriteOnly));
        job.write(largeJob());
        job.close();
        m_job = job.fileName();
        m_settings = m_folder.filePath(QStringLiteral("settings.ini"));
        QVERIFY(QFile::copy(QStringLiteral(CORVIX_SOURCE_DIR "/examples/kitchen-remodel.ini"),
                            m_settings));
        QFile(m_settings).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        m_freshCompany = m_folder.filePath(QStringLiteral("fresh.qbsx"));
        QVERIFY(processor::sandbox::CompanyFile::create(m_freshCompany).ok());

        QString integrity;
        const QList<int> nothing = recordCounts(m_freshCompany, &integrity);

        // An import left alone: what "everything" is, and how long it takes.
        const QString fullHome = newHome(0);
        QProcess full;
        QElapsedTimer clock;
        clock.start();
        startImport(full, fullHome);
        QVERIFY(full.waitForFinished(300000));
        const qint64 duration = clock.elapsed();
        QCOMPARE(full.exitStatus(), QProcess::NormalExit);
        const QList<int> everything
            = recordCounts(fullHome + QStringLiteral("/Sandbox Company.qbsx"), &integrity);
        QCOMPARE(integrity, QStringLiteral("ok"));
        // Accounts, customer, job, vendors, items, estimate, purchase orders, custom data.
        QVERIFY2(everything.first() > nothing.first() + detailLines,
                 qPrintable(QString::number(everything.first())));
        QVERIFY(everything.at(1) > 0);
        // The whole import is one entry with one record per request.
        const JournalState recorded = journalState(fullHome);
        QCOMPARE(recorded.integrity, QStringLiteral("ok"));
        QCOMPARE(recorded.runs, 1);
        QCOMPARE(recorded.runsWithoutRecords, 0);
        QVERIFY(recorded.records > detailLines);

        const int rounds = qEnvironmentVariableIsSet("CORVIX_KILL_ROUNDS")
            ? qEnvironmentVariableIntValue("CORVIX_KILL_ROUNDS")
            : 20;
        // Kills spread over the whole run and a little beyond, so that some land before the
        // company is opened, some while the document is applied and some after the end.
        const quint64 seed = QRandomGenerator::system()->generate();
        QRandomGenerator random(seed);
        int untouched = 0;
        int applied = 0;
        for (int round = 1; round <= rounds; ++round) {
            const QString home = newHome(round);
            QProcess process;
            const int delay = int(random.bounded(qMax<qint64>(1, duration * 11 / 10)));
            startImport(process, home);
            QVERIFY(process.waitForStarted());
            QThread::msleep(ulong(delay));
            process.kill();
            QVERIFY(process.waitForFinished(30000));

            const QList<int> counts
                = recordCounts(home + QStringLiteral("/Sandbox Company.qbsx"), &integrity);
            const QString where = QStringLiteral("round %1 (seed %2), killed after %3 ms of %4")
                                      .arg(round)
                                      .arg(seed)
                                      .arg(delay)
                                      .arg(duration);
            QVERIFY2(integrity == QLatin1String("ok"),
                     qPrintable(where + QLatin1Char(' ') + integrity));
            QVERIFY2(counts == nothing || counts == everything, qPrintable(where));
            const JournalState journal = journalState(home);
            QVERIFY2(journal.integrity == QLatin1String("ok"),
                     qPrintable(where + QStringLiteral(" journal: ") + journal.integrity));
            QVERIFY2(journal.runs == 0 || (journal.runs == 1 && journal.records == recorded.records),
                     qPrintable(where
                                + QStringLiteral(" journal: %1 runs, %2 records")
                                      .arg(journal.runs)
                                      .arg(journal.records)));
            QVERIFY2(journal.runsWithoutRecords == 0, qPrintable(where));
            // The entry is written before the document goes out: an import QuickBooks applied is
            // always on record (perhaps without its answer, when the kill came before it).
            QVERIFY2(counts == nothing || journal.runs == 1, qPrintable(where));
            (counts == nothing ? untouched : applied) += 1;
            QDir(home).removeRecursively();
        }
        qInfo("%d kills: %d left the company untouched, %d after the whole import (one import "
              "takes %lld ms)",
              rounds,
              untouched,
              applied,
              duration);
    }
};

QTEST_GUILESS_MAIN(tst_KillImport)
#include "tst_killimport.moc"
