// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/result.h"

#include <QSqlDatabase>
#include <QString>

namespace service {

// The folder of the service's own data (the job queue and the service's user): CORVIX_HOME when
// it is set (tests, several installations side by side), otherwise the user's data folder.
QString serviceDataFolder();

// <service data folder>/service.sqlite: the job queue and the service's users.
QString serviceDatabasePath();

// One connection to the service database, for one object on one thread: SQLite connections may
// not be shared between threads, and the command line and the running service use the file at
// the same time (a busy file is waited for, not failed). The tables are made on first use.
class ServiceDatabase
{
public:
    explicit ServiceDatabase(const QString &databasePath = serviceDatabasePath());
    ~ServiceDatabase();
    ServiceDatabase(const ServiceDatabase &) = delete;
    ServiceDatabase &operator=(const ServiceDatabase &) = delete;

    // Opens the file (and its folder) and makes the tables; a failure names the file.
    common::Status open();
    QSqlDatabase &database() { return m_database; }
    const QString &path() const { return m_path; }

    // A failure message for a statement that went wrong.
    QString failure(const QString &what, const QString &driverText) const;

private:
    common::Status addMissingColumns();

    QString m_path;
    QString m_connectionName;
    QSqlDatabase m_database;
};

} // namespace service
