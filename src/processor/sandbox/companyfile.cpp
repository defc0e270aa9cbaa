// SPDX-License-Identifier: GPL-3.0-or-later
#include "companyfile.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>

namespace processor::sandbox {

namespace {

const QLatin1String formatMarker("corvix-sandbox-company");
constexpr qint64 firstListNumber = 0x80000001;

QString newConnectionName()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("corvix-sandbox-%1").arg(counter.fetchAndAddOrdered(1) + 1);
}

const char *const schemaStatements[] = {
    "CREATE TABLE company (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
    "CREATE TABLE list_record ("
    " list_id TEXT PRIMARY KEY,"
    " list_type TEXT NOT NULL,"
    " name_space TEXT NOT NULL,"
    " name TEXT NOT NULL,"
    " full_name TEXT NOT NULL,"
    " full_name_key TEXT NOT NULL,"
    " parent_id TEXT,"
    " sublevel INTEGER NOT NULL,"
    " is_active INTEGER NOT NULL,"
    " time_created TEXT NOT NULL,"
    " time_modified TEXT NOT NULL,"
    " edit_sequence TEXT NOT NULL,"
    " fields TEXT NOT NULL,"
    " UNIQUE (name_space, full_name_key))",
    "CREATE TABLE application (name_key TEXT PRIMARY KEY, name TEXT NOT NULL,"
    " refused INTEGER NOT NULL)",
};

ListRecord readRecord(const QSqlQuery &query)
{
    ListRecord record;
    record.listId = query.value(0).toString();
    record.listType = query.value(1).toString();
    record.nameSpace = query.value(2).toString();
    record.name = query.value(3).toString();
    record.fullName = query.value(4).toString();
    record.parentId = query.value(5).toString();
    record.sublevel = query.value(6).toInt();
    record.active = query.value(7).toBool();
    record.timeCreated = query.value(8).toString();
    record.timeModified = query.value(9).toString();
    record.editSequence = query.value(10).toString();
    record.fields = query.value(11).toString();
    return record;
}

const QLatin1String recordColumns(
    "SELECT list_id, list_type, name_space, name, full_name, parent_id, sublevel, is_active,"
    " time_created, time_modified, edit_sequence, fields FROM list_record");

// "list_type IN (?, ?, ...)" for the given number of types.
QString typeCondition(qsizetype count)
{
    QStringList marks(count, QStringLiteral("?"));
    return QStringLiteral("list_type IN (%1)").arg(marks.join(QLatin1String(", ")));
}

} // namespace

CompanyFile::CompanyFile(const QString &path)
    : m_path(QFileInfo(path).absoluteFilePath())
    , m_connectionName(newConnectionName())
{}

CompanyFile::~CompanyFile()
{
    if (m_database.isOpen()) {
        rollback(); // a document that never finished leaves the file as it was
        m_database.close();
    }
    m_database = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

bool CompanyFile::connect()
{
    m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_database.setDatabaseName(m_path);
    m_database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    return m_database.open();
}

common::Status CompanyFile::create(const QString &path)
{
    if (path.isEmpty())
        return common::Failure{QStringLiteral("No company file name given.")};
    if (QFileInfo::exists(path))
        return common::Failure{QStringLiteral("The file \"%1\" exists already.").arg(path)};
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.isDir())
        return common::Failure{
            QStringLiteral("The folder \"%1\" does not exist.").arg(folder.filePath())};
    CompanyFile company(path);
    if (!company.connect())
        return common::Failure{QStringLiteral("Cannot create the company file \"%1\": %2")
                                   .arg(path, company.m_database.lastError().text())};
    try {
        company.begin();
        for (const char *statement : schemaStatements)
            company.run(QString::fromLatin1(statement));
        const QDateTime now = QDateTime::currentDateTime();
        company.run(QStringLiteral(
                        "INSERT INTO company (key, value) VALUES (?, ?), (?, ?), (?, ?)"),
                    {QStringLiteral("format"),
                     QString(formatMarker),
                     QStringLiteral("nextListNumber"),
                     QString::number(firstListNumber),
                     QStringLiteral("created"),
                     timestamp(now)});
        // A new QuickBooks company with sales tax turned on holds these two codes.
        const struct
        {
            const char *name;
            const char *description;
            const char *taxable;
        } codes[] = {{"Tax", "Taxable Sales", "true"}, {"Non", "Non-Taxable Sales", "false"}};
        for (const auto &code : codes) {
            ListRecord record;
            record.listId = company.newListId(now);
            record.listType = QStringLiteral("SalesTaxCode");
            record.nameSpace = QStringLiteral("SalesTaxCode");
            record.name = QString::fromLatin1(code.name);
            record.fullName = record.name;
            record.timeCreated = timestamp(now);
            record.timeModified = record.timeCreated;
            record.editSequence = QString::number(now.toSecsSinceEpoch());
            record.fields
                = QStringLiteral("<Fields><IsTaxable>%1</IsTaxable><Desc>%2</Desc></Fields>")
                      .arg(QLatin1String(code.taxable), QLatin1String(code.description));
            company.insert(record);
        }
        company.commit();
    } catch (const CompanyFileError &error) {
        company.rollback();
        return common::Failure{QStringLiteral("Cannot create the company file \"%1\": %2")
                                   .arg(path, QString::fromUtf8(error.what()))};
    }
    return common::success();
}

std::unique_ptr<CompanyFile> CompanyFile::open(const QString &path)
{
    // QSQLITE would create a missing file; a company that is not there must stay not there.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return nullptr;
    std::unique_ptr<CompanyFile> company(new CompanyFile(path));
    if (!company->connect())
        return nullptr;
    QSqlQuery query(company->m_database);
    query.prepare(QStringLiteral("SELECT value FROM company WHERE key = ?"));
    query.addBindValue(QStringLiteral("format"));
    if (!query.exec() || !query.next() || query.value(0).toString() != formatMarker)
        return nullptr;
    return company;
}

bool CompanyFile::isCompanyFile(const QString &path)
{
    return open(path) != nullptr;
}

QSqlQuery CompanyFile::run(const QString &sql, const QVariantList &values)
{
    QSqlQuery query(m_database);
    if (!query.prepare(sql))
        throw CompanyFileError(query.lastError().text().toStdString());
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw CompanyFileError(query.lastError().text().toStdString());
    return query;
}

bool CompanyFile::isApplicationRefused(const QString &applicationName)
{
    QSqlQuery query = run(QStringLiteral("SELECT refused FROM application WHERE name_key = ?"),
                          {nameKey(applicationName)});
    return query.next() && query.value(0).toBool();
}

void CompanyFile::setApplicationRefused(const QString &applicationName, bool refused)
{
    run(QStringLiteral("INSERT OR REPLACE INTO application (name_key, name, refused) "
                       "VALUES (?, ?, ?)"),
        {nameKey(applicationName), applicationName, refused ? 1 : 0});
}

void CompanyFile::begin()
{
    run(QStringLiteral("BEGIN IMMEDIATE"));
}

void CompanyFile::commit()
{
    run(QStringLiteral("COMMIT"));
}

void CompanyFile::rollback()
{
    QSqlQuery query(m_database);
    query.exec(QStringLiteral("ROLLBACK")); // nothing to undo is no fault
}

void CompanyFile::beginRequest()
{
    run(QStringLiteral("SAVEPOINT request"));
}

void CompanyFile::endRequest(bool keep)
{
    if (!keep)
        run(QStringLiteral("ROLLBACK TO SAVEPOINT request"));
    run(QStringLiteral("RELEASE SAVEPOINT request"));
}

QString CompanyFile::newListId(const QDateTime &now)
{
    QSqlQuery query = run(QStringLiteral("SELECT value FROM company WHERE key = ?"),
                          {QStringLiteral("nextListNumber")});
    const qint64 number = query.next() ? query.value(0).toLongLong() : firstListNumber;
    run(QStringLiteral("UPDATE company SET value = ? WHERE key = ?"),
        {QString::number(number + 1), QStringLiteral("nextListNumber")});
    return QStringLiteral("%1-%2")
        .arg(number, 8, 16, QLatin1Char('0'))
        .toUpper()
        .arg(now.toSecsSinceEpoch());
}

std::optional<ListRecord> CompanyFile::findOne(const QString &condition,
                                               const QStringList &listTypes,
                                               const QVariant &value)
{
    QVariantList values;
    for (const QString &type : listTypes)
        values.append(type);
    values.append(value);
    QSqlQuery query = run(QStringLiteral("%1 WHERE %2 AND %3")
                              .arg(recordColumns, typeCondition(listTypes.size()), condition),
                          values);
    if (!query.next())
        return std::nullopt;
    return readRecord(query);
}

std::optional<ListRecord> CompanyFile::findByFullName(const QStringList &listTypes,
                                                      const QString &fullName)
{
    return findOne(QStringLiteral("full_name_key = ?"), listTypes, nameKey(fullName));
}

std::optional<ListRecord> CompanyFile::findById(const QStringList &listTypes, const QString &listId)
{
    return findOne(QStringLiteral("list_id = ?"), listTypes, listId);
}

std::optional<ListRecord> CompanyFile::findById(const QString &listId)
{
    QSqlQuery query = run(recordColumns + QLatin1String(" WHERE list_id = ?"), {listId});
    if (!query.next())
        return std::nullopt;
    return readRecord(query);
}

bool CompanyFile::fullNameInUse(const QString &nameSpace, const QString &fullName)
{
    QSqlQuery query = run(QStringLiteral("SELECT 1 FROM list_record WHERE name_space = ? AND "
                                         "full_name_key = ?"),
                          {nameSpace, nameKey(fullName)});
    return query.next();
}

QList<ListRecord> CompanyFile::listRecords(const QStringList &listTypes)
{
    QVariantList values;
    for (const QString &type : listTypes)
        values.append(type);
    QSqlQuery query = run(QStringLiteral("%1 WHERE %2 ORDER BY rowid")
                              .arg(recordColumns, typeCondition(listTypes.size())),
                          values);
    QList<ListRecord> records;
    while (query.next())
        records.append(readRecord(query));
    return records;
}

void CompanyFile::insert(const ListRecord &record)
{
    run(QStringLiteral("INSERT INTO list_record (list_id, list_type, name_space, name, full_name,"
                       " full_name_key, parent_id, sublevel, is_active, time_created,"
                       " time_modified, edit_sequence, fields)"
                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {record.listId,
         record.listType,
         record.nameSpace,
         record.name,
         record.fullName,
         nameKey(record.fullName),
         record.parentId.isEmpty() ? QVariant() : QVariant(record.parentId),
         record.sublevel,
         record.active ? 1 : 0,
         record.timeCreated,
         record.timeModified,
         record.editSequence,
         record.fields});
}

QString CompanyFile::timestamp(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    int offset = local.offsetFromUtc();
    const QChar sign = offset < 0 ? QLatin1Char('-') : QLatin1Char('+');
    offset = qAbs(offset);
    return local.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"))
        + QStringLiteral("%1%2:%3")
              .arg(sign)
              .arg(offset / 3600, 2, 10, QLatin1Char('0'))
              .arg((offset % 3600) / 60, 2, 10, QLatin1Char('0'));
}

} // namespace processor::sandbox
