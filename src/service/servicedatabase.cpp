// SPDX-License-Identifier: GPL-3.0-or-later
#include "servicedatabase.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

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
    return common::success();
}

} // namespace service
