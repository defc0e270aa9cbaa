// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal.h"

#include <QAtomicInteger>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

namespace journal {

namespace {

// Each run is a row of run, and its requests are rows of record keyed by (run, position). IF NOT
// EXISTS lets prepare run these on every open. The index serves the case-insensitive job lookups
// of importsOfJob.
const char *const schemaStatements[] = {
    "CREATE TABLE IF NOT EXISTS run ("
    " number INTEGER PRIMARY KEY AUTOINCREMENT,"
    " kind TEXT NOT NULL,"
    " time TEXT NOT NULL,"
    " job_path TEXT,"
    " job_sha256 TEXT,"
    " job_name TEXT,"
    " company_file TEXT,"
    " company_name TEXT,"
    " settings TEXT,"
    " outcome TEXT,"
    " undoes INTEGER,"
    " service_job INTEGER)",
    "CREATE TABLE IF NOT EXISTS record ("
    " run INTEGER NOT NULL REFERENCES run (number),"
    " position INTEGER NOT NULL,"
    " request_kind TEXT,"
    " object_type TEXT,"
    " name TEXT,"
    " status_code TEXT,"
    " status_severity TEXT,"
    " status_message TEXT,"
    " id TEXT,"
    " edit_sequence TEXT,"
    " change TEXT,"
    " party TEXT,"
    " date TEXT,"
    " total TEXT,"
    " before TEXT,"
    " value TEXT,"
    " PRIMARY KEY (run, position))",
    "CREATE INDEX IF NOT EXISTS run_by_job ON run (job_name COLLATE NOCASE)",
};

// QSqlDatabase connections are named per process, so each Journal gets its own name, and its
// destructor's removeDatabase cannot close another journal's connection. The counter is atomic so
// that journals made on different threads still get different names.
QString newConnectionName()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("corvix-journal-%1").arg(counter.fetchAndAddRelaxed(1));
}

// Reverses changeName. A text that is not "created", "modified" or "deleted" reads as
// Change::None.
Change changeFromName(const QString &name)
{
    for (Change change : {Change::Created, Change::Modified, Change::Deleted}) {
        if (changeName(change) == name)
            return change;
    }
    return Change::None;
}

// Reverses runKindName. A text that is neither "removal" nor "undo" reads as an import.
RunKind kindFromName(const QString &name)
{
    for (RunKind kind : {RunKind::Removal, RunKind::Undo}) {
        if (runKindName(kind) == name)
            return kind;
    }
    return RunKind::Import;
}

// The column order here must match the indexes 0 to 11 that runFromQuery reads.
const QString runColumns = QStringLiteral(
    "number, kind, time, job_path, job_sha256, job_name, company_file, company_name, settings, "
    "outcome, undoes, service_job");

// A NULL undoes or service_job column reads back as 0, which is what recordRun stores as NULL. A
// time text that does not parse gives an invalid QDateTime.
RunEntry runFromQuery(const QSqlQuery &query)
{
    RunEntry entry;
    entry.number = query.value(0).toLongLong();
    entry.kind = kindFromName(query.value(1).toString());
    entry.time = QDateTime::fromString(query.value(2).toString(), Qt::ISODateWithMs);
    entry.jobPath = query.value(3).toString();
    entry.jobSha256 = query.value(4).toString();
    entry.jobName = query.value(5).toString();
    entry.companyFile = query.value(6).toString();
    entry.companyName = query.value(7).toString();
    entry.settings = query.value(8).toString();
    entry.outcome = query.value(9).toString();
    entry.undoes = query.value(10).toLongLong();
    entry.serviceJob = query.value(11).toLongLong();
    return entry;
}

} // namespace

// These texts are stored in the run table. kindFromName maps any text it does not know to Import,
// so renaming one would misread runs already written.
QString runKindName(RunKind kind)
{
    switch (kind) {
    case RunKind::Import:
        return QStringLiteral("import");
    case RunKind::Removal:
        return QStringLiteral("removal");
    case RunKind::Undo:
        return QStringLiteral("undo");
    }
    Q_UNREACHABLE();
}

// These texts are stored in the record table, and changeFromName reads them back by comparing with
// this same function.
QString changeName(Change change)
{
    switch (change) {
    case Change::None:
        return QStringLiteral("none");
    case Change::Created:
        return QStringLiteral("created");
    case Change::Modified:
        return QStringLiteral("modified");
    case Change::Deleted:
        return QStringLiteral("deleted");
    }
    Q_UNREACHABLE();
}

// An empty objectType matches records of every type.
QList<RecordEntry> RunEntry::changed(Change change, const QString &objectType) const
{
    QList<RecordEntry> found;
    for (const RecordEntry &record : records) {
        if (record.change == change && (objectType.isEmpty() || record.objectType == objectType))
            found.append(record);
    }
    return found;
}

// Each record adds to at most one of created, modified and deleted. Errors are counted on their
// own, from isError.
RunCounts RunEntry::counts() const
{
    RunCounts counts;
    for (const RecordEntry &record : records) {
        counts.created += record.change == Change::Created ? 1 : 0;
        counts.modified += record.change == Change::Modified ? 1 : 0;
        counts.deleted += record.change == Change::Deleted ? 1 : 0;
        counts.errors += record.isError() ? 1 : 0;
    }
    return counts;
}

// CORVIX_HOME, when set, replaces the data folder. Either way the path is cleaned before the file
// name is added.
QString Journal::defaultPath()
{
    QString folder = qEnvironmentVariable("CORVIX_HOME");
    // The desktop program's own data folder (AppLocalDataLocation of the application "Corvix"),
    // named the same from corvix-cli, whose application name differs: both keep one journal.
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/Corvix");
    return QDir::cleanPath(folder) + QStringLiteral("/journal.sqlite");
}

// The constructor does not open the database; open() does this through prepare().
Journal::Journal(const QString &path)
    : m_path(path)
    , m_connectionName(newConnectionName())
{}

// The QSqlDatabase handle is dropped before removeDatabase, because Qt warns about, and does not
// fully remove, a connection still held by a handle.
Journal::~Journal()
{
    m_database.close();
    m_database = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

// The journal is returned only once prepare has succeeded, and then with its schema in place.
// Otherwise prepare's message is passed on.
common::Result<std::shared_ptr<Journal>> Journal::open(const QString &path)
{
    std::shared_ptr<Journal> journal(new Journal(path));
    if (const common::Status prepared = journal->prepare(); !prepared)
        return common::Failure{prepared.error()};
    return journal;
}

// Makes the folder, limits the file's permissions, opens the connection and then creates or
// extends the schema. Any failing step ends the open with a message naming the journal's path.
common::Status Journal::prepare()
{
    const auto failure = [this](const QString &reason) {
        return common::Failure{QStringLiteral("The run journal %1 cannot be opened: %2")
                                   .arg(QDir::toNativeSeparators(m_path), reason)};
    };
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        return failure(QStringLiteral("its folder cannot be made."));
    // Readable by its owner only (a journal made before is set so); SQLite gives its rollback
    // journal the same permissions.
    if (QFile file(m_path); file.open(QIODevice::ReadWrite, QFile::ReadOwner | QFile::WriteOwner)) {
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_database.setDatabaseName(m_path);
    // Two programs writing at once (the service's runs beside the desktop program's) wait for
    // each other rather than fail.
    m_database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!m_database.open())
        return failure(m_database.lastError().text());
    QSqlQuery query(m_database);
    // A killed writer's rollback journal is rolled back by the next reader; full synchronous
    // writes make a committed entry survive a power cut.
    query.exec(QStringLiteral("PRAGMA synchronous = FULL"));
    // With foreign keys on, a record row must name an existing run, and removeRun has to delete
    // records before their run.
    query.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    for (const char *statement : schemaStatements) {
        if (!query.exec(QLatin1String(statement)))
            return failure(query.lastError().text());
    }
    // A journal written before runs of the Web Connector service were recorded lacks their
    // column; its runs are direct ones.
    if (!query.exec(QStringLiteral("PRAGMA table_info(run)")))
        return failure(query.lastError().text());
    bool hasServiceJob = false;
    while (query.next())
        hasServiceJob = hasServiceJob || query.value(1).toString() == u"service_job";
    query.finish();
    if (!hasServiceJob
        && !query.exec(QStringLiteral("ALTER TABLE run ADD COLUMN service_job INTEGER")))
        return failure(query.lastError().text());
    return common::success();
}

// Rolls back only when the caller's transaction was actually begun.
common::Failure Journal::writeFailure(const QSqlError &error, bool rollBack)
{
    if (rollBack)
        m_database.rollback();
    return common::Failure{QStringLiteral("The run could not be written to the journal %1: %2")
                               .arg(QDir::toNativeSeparators(m_path), error.text())};
}

// Writes the run row and all its records in one transaction, so a failure leaves neither behind.
// number and time are filled into entry only after the commit succeeds.
common::Status Journal::recordRun(RunEntry &entry)
{
    const auto failed = [this](const QSqlQuery &query) {
        return writeFailure(query.lastError(), true);
    };
    if (!m_database.transaction())
        return writeFailure(m_database.lastError(), false);
    QSqlQuery run(m_database);
    run.prepare(QStringLiteral(
        "INSERT INTO run (kind, time, job_path, job_sha256, job_name, company_file, "
        "company_name, settings, outcome, undoes, service_job) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?)"));
    // A time the caller did not set becomes the current time. It is stored as UTC text in ISO form
    // with milliseconds, which runFromQuery parses back.
    const QDateTime time = entry.time.isValid() ? entry.time : QDateTime::currentDateTimeUtc();
    for (const QVariant &value : {QVariant(runKindName(entry.kind)),
                                  QVariant(time.toUTC().toString(Qt::ISODateWithMs)),
                                  QVariant(entry.jobPath),
                                  QVariant(entry.jobSha256),
                                  QVariant(entry.jobName),
                                  QVariant(entry.companyFile),
                                  QVariant(entry.companyName),
                                  QVariant(entry.settings),
                                  QVariant(entry.outcome),
                                  entry.undoes ? QVariant(entry.undoes) : QVariant(),
                                  entry.serviceJob ? QVariant(entry.serviceJob) : QVariant()})
        run.addBindValue(value);
    if (!run.exec())
        return failed(run);
    // The row id of the insert is the run's AUTOINCREMENT number, which every record row refers
    // to.
    const qint64 number = run.lastInsertId().toLongLong();

    if (QSqlQuery record(m_database); !insertRecords(record, number, entry.records))
        return failed(record);
    if (!m_database.commit())
        return failed(run);
    entry.number = number;
    entry.time = time;
    return common::success();
}

// Inserts records with positions 0 to n-1 in list order, which recordsOf's ORDER BY position gives
// back. An empty list inserts nothing and succeeds.
bool Journal::insertRecords(QSqlQuery &record, qint64 number, const QList<RecordEntry> &records)
{
    // A large job's run holds tens of thousands of records: they go in by rows of a few dozen
    // a statement, which spares most of the cost of a statement each (512 values a statement,
    // within what every SQLite build allows).
    constexpr qsizetype rowsPerStatement = 32;
    const QString insert = QStringLiteral(
        "INSERT INTO record (run, position, request_kind, object_type, name, status_code, "
        "status_severity, status_message, id, edit_sequence, change, party, date, total, before, "
        "value) VALUES ");
    constexpr int columns = 16;
    // Values are bound by name: bound by position, each value's name would be made anew.
    static const QStringList names = [] {
        QStringList made;
        for (int index = 0; index < rowsPerStatement * columns; ++index)
            made.append(QStringLiteral(":v") + QString::number(index));
        return made;
    }();
    // The statement is prepared again only when the row count changes. 70 records go as 32, 32 and
    // 6: prepared for the first chunk, reused for the second, and prepared again for the last.
    qsizetype preparedRows = 0;
    for (qsizetype first = 0; first < records.size(); first += rowsPerStatement) {
        const qsizetype rows = qMin(rowsPerStatement, records.size() - first);
        if (rows != preparedRows) {
            QStringList values;
            for (qsizetype at = 0; at < rows; ++at)
                values.append(QLatin1Char('(')
                              + names.mid(at * columns, columns).join(QStringLiteral(", "))
                              + QLatin1Char(')'));
            if (!record.prepare(insert + values.join(QStringLiteral(", "))))
                return false;
            preparedRows = rows;
        }
        // index runs across all rows of the chunk, so it picks the same names the prepared
        // statement placed row after row.
        int index = 0;
        for (qsizetype position = first; position < first + rows; ++position) {
            const RecordEntry &value = records.at(position);
            for (const QVariant &bound : {QVariant(number),
                                          QVariant(position),
                                          QVariant(value.requestKind),
                                          QVariant(value.objectType),
                                          QVariant(value.name),
                                          QVariant(value.statusCode),
                                          QVariant(value.statusSeverity),
                                          QVariant(value.statusMessage),
                                          QVariant(value.id),
                                          QVariant(value.editSequence),
                                          QVariant(changeName(value.change)),
                                          QVariant(value.party),
                                          QVariant(value.date),
                                          QVariant(value.total),
                                          QVariant(value.before),
                                          QVariant(value.value)})
                record.bindValue(names.at(index++), bound);
        }
        if (!record.exec())
            return false;
    }
    return true;
}

// Rewrites an existing run in place. Only its outcome and settings change, while kind, time, job
// and company stay. All its record rows are deleted and written again from entry.records in one
// transaction.
common::Status Journal::replaceRun(const RunEntry &entry)
{
    const auto failed = [this](const QSqlQuery &query) {
        return writeFailure(query.lastError(), true);
    };
    if (!m_database.transaction())
        return writeFailure(m_database.lastError(), false);
    QSqlQuery run(m_database);
    run.prepare(QStringLiteral("UPDATE run SET outcome = ?, settings = ? WHERE number = ?"));
    run.addBindValue(entry.outcome);
    run.addBindValue(entry.settings);
    run.addBindValue(entry.number);
    if (!run.exec())
        return failed(run);
    QSqlQuery record(m_database);
    record.prepare(QStringLiteral("DELETE FROM record WHERE run = ?"));
    record.addBindValue(entry.number);
    if (!record.exec() || !insertRecords(record, entry.number, entry.records))
        return failed(record);
    if (!m_database.commit())
        return failed(run);
    return common::success();
}

// Records go first, since with foreign keys on, a run cannot be deleted while records refer to it.
// Both deletes share one transaction.
common::Status Journal::removeRun(qint64 number)
{
    QSqlQuery query(m_database);
    const bool removed = m_database.transaction()
        && query.exec(QStringLiteral("DELETE FROM record WHERE run = %1").arg(number))
        && query.exec(QStringLiteral("DELETE FROM run WHERE number = %1").arg(number))
        && m_database.commit();
    if (removed)
        return common::success();
    m_database.rollback();
    return common::Failure{QStringLiteral("The run could not be removed from the journal %1: %2")
                               .arg(QDir::toNativeSeparators(m_path), query.lastError().text())};
}

// Runs come in number order without their records; a failed query gives an empty list.
QList<RunEntry> Journal::runs() const
{
    QList<RunEntry> entries;
    QSqlQuery query(m_database);
    query.setForwardOnly(true);
    if (query.exec(QStringLiteral("SELECT ") + runColumns
                   + QStringLiteral(" FROM run ORDER BY number"))) {
        while (query.next())
            entries.append(runFromQuery(query));
    }
    return entries;
}

// Records come in the order they were written; a failed query gives an empty list.
QList<RecordEntry> Journal::recordsOf(qint64 number) const
{
    QList<RecordEntry> records;
    QSqlQuery query(m_database);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral(
        "SELECT request_kind, object_type, name, status_code, status_severity, status_message, "
        "id, edit_sequence, change, party, date, total, before, value FROM record WHERE run = ? "
        "ORDER BY position"));
    query.addBindValue(number);
    if (query.exec()) {
        while (query.next()) {
            RecordEntry record;
            record.requestKind = query.value(0).toString();
            record.objectType = query.value(1).toString();
            record.name = query.value(2).toString();
            record.statusCode = query.value(3).toString();
            record.statusSeverity = query.value(4).toString();
            record.statusMessage = query.value(5).toString();
            record.id = query.value(6).toString();
            record.editSequence = query.value(7).toString();
            record.change = changeFromName(query.value(8).toString());
            record.party = query.value(9).toString();
            record.date = query.value(10).toString();
            record.total = query.value(11).toString();
            record.before = query.value(12).toString();
            record.value = query.value(13).toString();
            records.append(record);
        }
    }
    return records;
}

// Gives nullopt when no run has that number or the query fails.
std::optional<RunEntry> Journal::run(qint64 number) const
{
    QSqlQuery query(m_database);
    query.prepare(QStringLiteral("SELECT ") + runColumns
                  + QStringLiteral(" FROM run WHERE number = ?"));
    query.addBindValue(number);
    if (!query.exec() || !query.next())
        return std::nullopt;
    RunEntry entry = runFromQuery(query);
    // The run's result set is released before recordsOf runs a query of its own.
    query.finish();
    entry.records = recordsOf(number);
    return entry;
}

// The job name is matched case-insensitively by SQLite's NOCASE, which folds only ASCII letters.
// The company file, when given, is compared case-insensitively here, and nullopt means any
// company.
QList<RunEntry> Journal::importsOfJob(const QString &jobName,
                                      const std::optional<QString> &companyFile) const
{
    QList<RunEntry> entries;
    QSqlQuery query(m_database);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT ") + runColumns
                  + QStringLiteral(" FROM run WHERE kind = ? AND job_name = ? COLLATE NOCASE "
                                   "ORDER BY number"));
    query.addBindValue(runKindName(RunKind::Import));
    query.addBindValue(jobName);
    if (query.exec()) {
        while (query.next()) {
            RunEntry entry = runFromQuery(query);
            if (companyFile && entry.companyFile.compare(*companyFile, Qt::CaseInsensitive) != 0)
                continue;
            entries.append(entry);
        }
    }
    // The selection is released before each run's records are read with further queries.
    query.finish();
    for (RunEntry &entry : entries)
        entry.records = recordsOf(entry.number);
    return entries;
}

// Maps the TxnID of every estimate and purchase order created for the job to the number of the run
// that created it. Created records of an import's undo run are added too. Imports come in number
// order, each followed by its undo, so a later run replaces an earlier one's number for the same
// TxnID.
QHash<QString, qint64> Journal::transactionsOfJob(const QString &jobName,
                                                  const std::optional<QString> &companyFile) const
{
    QHash<QString, qint64> transactions;
    const auto add = [&transactions](const RunEntry &run) {
        for (const RecordEntry &record : run.records) {
            if (record.change == Change::Created
                && (record.objectType == u"Estimate" || record.objectType == u"PurchaseOrder"))
                transactions.insert(record.id, run.number);
        }
    };
    for (const RunEntry &run : importsOfJob(jobName, companyFile)) {
        add(run);
        if (const qint64 undo = undoneBy(run.number)) {
            if (const std::optional<RunEntry> entry = this->run(undo))
                add(*entry);
        }
    }
    return transactions;
}

// Returns the number of an undo run whose undoes column names this run, or 0 when there is none.
qint64 Journal::undoneBy(qint64 number) const
{
    QSqlQuery query(m_database);
    query.prepare(QStringLiteral("SELECT number FROM run WHERE kind = ? AND undoes = ? LIMIT 1"));
    query.addBindValue(runKindName(RunKind::Undo));
    query.addBindValue(number);
    if (query.exec() && query.next())
        return query.value(0).toLongLong();
    return 0;
}

// Gives the digest as 64 lowercase hex characters, or an empty text when the file cannot be opened
// or read.
QString fileSha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace journal
