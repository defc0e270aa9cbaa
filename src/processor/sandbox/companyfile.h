// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/result.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <optional>
#include <stdexcept>

class QSqlQuery;

namespace processor::sandbox {

// A record of one of the company's lists (accounts, customers and jobs, vendors, items, sales-tax
// codes). The columns are what every list shares; the rest of the record is kept as the XML of
// its fields, in the order the request gave them, with references reduced to their ListID.
struct ListRecord
{
    QString listId;
    QString listType;  // "Account", "Customer", "Vendor", "ItemSalesTax", "SalesTaxCode", ...
    QString nameSpace; // names are unique within a name space: "Account", "Name", "Item", ...
    QString name;
    QString fullName;
    QString parentId;
    int sublevel = 0;
    bool active = true;
    QString timeCreated;
    QString timeModified;
    QString editSequence;
    QString fields; // <Fields>...</Fields>
};

// A failed statement on the company file (a disk error, a locked file); the sandbox answers it
// like QuickBooks answers an internal fault.
class CompanyFileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A sandbox company file: an SQLite database opened through its own connection, so that several
// sessions may work on one company at once. Every statement binds its values; no request text
// ever becomes SQL.
class CompanyFile
{
public:
    ~CompanyFile();
    CompanyFile(const CompanyFile &) = delete;
    CompanyFile &operator=(const CompanyFile &) = delete;

    // Creates a new company at the path: sales tax on, with the sales-tax codes "Tax" and "Non"
    // and no other list records. Fails when the file exists already.
    static common::Status create(const QString &path);
    // Opens a company file; nullptr when the file does not exist or is not a sandbox company.
    static std::unique_ptr<CompanyFile> open(const QString &path);
    static bool isCompanyFile(const QString &path);

    const QString &path() const { return m_path; }

    // Applications may log in unless the company has refused them (names compare
    // case-insensitively).
    bool isApplicationRefused(const QString &applicationName);
    void setApplicationRefused(const QString &applicationName, bool refused);

    // A document's changes are one transaction; each request within it a savepoint, so that a
    // failed request leaves nothing behind and the accepted ones are committed together.
    void begin();
    void commit();
    void rollback();
    void beginRequest();
    void endRequest(bool keep);

    // A new ListID ("80000001-1700000000"): a running number in hex and the time of creation.
    QString newListId(const QDateTime &now);

    std::optional<ListRecord> findByFullName(const QStringList &listTypes, const QString &fullName);
    std::optional<ListRecord> findById(const QStringList &listTypes, const QString &listId);
    std::optional<ListRecord> findById(const QString &listId);
    bool fullNameInUse(const QString &nameSpace, const QString &fullName);
    QList<ListRecord> listRecords(const QStringList &listTypes);
    void insert(const ListRecord &record);

    // The key under which names compare: QuickBooks' names are not case-sensitive.
    static QString nameKey(const QString &name) { return name.toCaseFolded(); }
    // QuickBooks' time stamp: local time with its offset, "2024-05-01T09:30:00-05:00".
    static QString timestamp(const QDateTime &time);

private:
    explicit CompanyFile(const QString &path);
    bool connect();
    QSqlQuery run(const QString &sql, const QVariantList &values = {});
    std::optional<ListRecord> findOne(const QString &condition,
                                      const QStringList &listTypes,
                                      const QVariant &value);

    QString m_path;
    QString m_connectionName;
    QSqlDatabase m_database;
};

} // namespace processor::sandbox
