// SPDX-License-Identifier: GPL-3.0-or-later
#include "servicedatabase.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

namespace service {

QString serviceDataFolder()
{
    const QString home = qEnvironmentVariable("CORVIX_HOME");
    if (!home.isEmpty())
        return home;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Corvix");
}

QString serviceDatabasePath()
{
    return QDir(serviceDataFolder()).filePath(QStringLiteral("service.sqlite"));
}

ServiceDatabase::ServiceDatabase(const QString &databasePath)
    : m_path(databasePath)
{
    static QAtomicInteger<quint64> counter;
    m_connectionName = QStringLiteral("corvix-service-%1").arg(++counter);
    m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_database.setDatabaseName(m_path);
    // A second program holding the file for a moment (the command line adding a job while the
    // service takes one) is waited for.
    m_database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
}

ServiceDatabase::~ServiceDatabase()
{
    m_database.close();
    m_database = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

QString ServiceDatabase::failure(const QString &what, const QString &driverText) const
{
    return QStringLiteral("Cannot %1 in the job queue %2: %3")
        .arg(what, QDir::toNativeSeparators(m_path), driverText);
}

common::Status ServiceDatabase::open()
{
    if (m_database.isOpen())
        return common::success();
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        return common::Failure{QStringLiteral("Cannot create the folder %1")
                                   .arg(QDir::toNativeSeparators(QFileInfo(m_path).absolutePath()))};
    // The users' password hashes and the jobs are the owner's alone: the file is made readable
    // by its owner only (one made before is set so), and SQLite gives the rollback journal it
    // makes beside it the same permissions.
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    if (QFile file(m_path); file.open(QIODevice::ReadWrite, ownerOnly)) {
        file.close();
        file.setPermissions(ownerOnly);
    }
    if (!m_database.open())
        return common::Failure{failure(QStringLiteral("open"), m_database.lastError().text())};

    static const char *const statements[] = {
        "CREATE TABLE IF NOT EXISTS jobs ("
        " id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " file_name TEXT NOT NULL,"
        " content BLOB NOT NULL,"
        " state TEXT NOT NULL,"
        " queued_at TEXT NOT NULL,"
        " started_at TEXT,"
        " finished_at TEXT,"
        " outcome TEXT NOT NULL DEFAULT '',"
        " report TEXT NOT NULL DEFAULT '')",
        "CREATE TABLE IF NOT EXISTS users ("
        " name TEXT PRIMARY KEY,"
        " salt BLOB NOT NULL,"
        " hash BLOB NOT NULL,"
        " iterations INTEGER NOT NULL)",
    };
    for (const char *statement : statements) {
        QSqlQuery query(m_database);
        if (!query.exec(QString::fromLatin1(statement)))
            return common::Failure{
                failure(QStringLiteral("prepare the tables"), query.lastError().text())};
    }
    return addMissingColumns();
}

common::Status ServiceDatabase::addMissingColumns()
{
    // Columns added since the first queues were made: a queue made before gets them, its jobs
    // without a source path and without answers.
    static const std::pair<const char *, const char *> added[] = {
        {"source_path", "TEXT NOT NULL DEFAULT ''"},
        {"rerun", "TEXT NOT NULL DEFAULT ''"},
        {"company_changed_ok", "INTEGER NOT NULL DEFAULT 0"},
    };
    QSqlQuery query(m_database);
    if (!query.exec(QStringLiteral("PRAGMA table_info(jobs)")))
        return common::Failure{
            failure(QStringLiteral("read the table of jobs"), query.lastError().text())};
    QStringList present;
    while (query.next())
        present.append(query.value(1).toString());
    query.finish();
    for (const auto &[name, type] : added) {
        if (present.contains(QLatin1String(name)))
            continue;
        // Another program may add the column at the same moment; the second one's failure is
        // harmless when the column is there afterwards.
        if (!query.exec(QStringLiteral("ALTER TABLE jobs ADD COLUMN %1 %2")
                            .arg(QLatin1String(name), QLatin1String(type)))) {
            const QString error = query.lastError().text();
            if (!error.contains(QLatin1String("duplicate column")))
                return common::Failure{failure(QStringLiteral("add a column"), error)};
        }
    }
    return common::success();
}

} // namespace service
