// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/result.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>

struct sqlite3;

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

// A transaction (estimate, purchase order). The columns are what the sandbox searches by; the
// rest is the XML of its *Ret element after TxnNumber, references reduced to their ListID.
struct TxnRecord
{
    QString txnId;
    QString txnType; // "Estimate", "PurchaseOrder"
    qint64 txnNumber = 0;
    QString refNumber;
    QString entityId; // the customer of an estimate, the vendor of a purchase order
    QString txnDate;  // YYYY-MM-DD
    QString timeCreated;
    QString timeModified;
    QString editSequence;
    QString fields; // <Fields>...</Fields>
};

// A data extension definition (a custom field when the owner is "0").
struct DataExtDefinition
{
    QString ownerId;
    qint64 dataExtId = 0;
    QString name;
    QString type;         // "STR255TYPE", ...
    QStringList assignTo; // "Item", "Customer", ...
    QString listRequire;  // "true" / "false"
    QString txnRequire;   // "true" / "false"
    QString formatString;
};

// One stored data extension value of one object (a list record, a transaction or the company).
struct DataExtValue
{
    QString ownerId;
    QString name;
    QString type;
    QString value;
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
// ever becomes SQL. The statements go to SQLite directly, each prepared once per connection and
// kept for its length.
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
    // The full name of the record with that ListID, without the rest of it.
    std::optional<QString> fullNameOf(const QString &listId);
    // As findByFullName and findById, the record without its fields (a reference wants the
    // record's ListID, name and place only): a cached record's fields are not made again.
    std::optional<ListRecord> findEntryByFullName(const QStringList &listTypes,
                                                  const QString &fullName);
    std::optional<ListRecord> findEntryById(const QStringList &listTypes, const QString &listId);
    bool fullNameInUse(const QString &nameSpace, const QString &fullName);
    QList<ListRecord> listRecords(const QStringList &listTypes);
    // The records whose parent is the given one, in the order they were added.
    QList<ListRecord> children(const QString &parentId);
    void insert(const ListRecord &record);
    // Rewrites every column of the record with that ListID.
    void update(const ListRecord &record);
    void remove(const ListRecord &record);

    // The company's running numbers and settings kept by key ("nextTxnNumber", ...).
    QString value(const QString &key);
    void setValue(const QString &key, const QString &value);
    // A list record that another QuickBooks user holds open for editing (a test hook for what
    // multi-user mode does; `corvix-cli sandbox hold` sets it). While it is held, modifying or
    // deleting the record fails with QuickBooks' 3175, and saving a transaction for it with 3176.
    bool isHeld(const QString &listId);
    void setHeld(const QString &listId, bool held);
    // The counter's current value (firstValue when it was never used), counted up by one.
    qint64 takeNumber(const QString &key, qint64 firstValue);

    // The record's fields are given as UTF-8 (fieldsUtf8), the form the file keeps them in; its
    // fields member is not read.
    void insertTxn(const TxnRecord &txn, const QByteArray &fieldsUtf8, const QStringList &itemIds);
    std::optional<TxnRecord> findTxn(const QString &txnType, const QString &txnId);
    // The transactions of the type in the order they were entered.
    QList<TxnRecord> txns(const QString &txnType);
    void removeTxn(const TxnRecord &txn);
    // Rewrites the transaction with that TxnID (what a modification changed) and the items its
    // lines name.
    void updateTxn(const TxnRecord &txn, const QByteArray &fieldsUtf8, const QStringList &itemIds);
    // True when a transaction names the item on one of its lines.
    bool itemInUse(const QString &listId);
    // True when a transaction names the record (as its customer or vendor, or on a line) or
    // another list record refers to it (an item's account, a sales-tax item's vendor): what
    // QuickBooks refuses to delete.
    bool recordInUse(const QString &listId);

    std::optional<DataExtDefinition> findDataExtDef(const QString &ownerId, const QString &name);
    void insertDataExtDef(const DataExtDefinition &definition);
    bool hasDataExtValue(const QString &objectId, const QString &ownerId, const QString &name);
    void insertDataExtValue(const QString &objectId,
                            const QString &objectType,
                            const DataExtValue &value);
    // Stores the value unless the object holds one for the field already; false when it does.
    bool addDataExtValue(const QString &objectId,
                         const QString &objectType,
                         const DataExtValue &value);
    void updateDataExtValue(const QString &objectId,
                            const QString &ownerId,
                            const QString &name,
                            const QString &value);
    void deleteDataExtValue(const QString &objectId, const QString &ownerId, const QString &name);
    // The object's values of the given owners, in the order they were stored.
    QList<DataExtValue> dataExtValues(const QString &objectId, const QStringList &ownerIds);
    void removeDataExtValues(const QString &objectId);

    // One prepared statement of the file's connection (the file's own business; declared here so
    // that the file's helpers may read its rows).
    class Statement;

    // The key under which names compare: QuickBooks' names are not case-sensitive.
    static QString nameKey(const QString &name);
    // QuickBooks' time stamp: local time with its offset, "2024-05-01T09:30:00-05:00". A time
    // given at a fixed offset (exchangeTime) is written at that offset.
    static QString timestamp(const QDateTime &time);
    // The current time as local time at a fixed offset from UTC: the time of one exchange, which
    // its requests ask for thousands of times (as seconds since the epoch for edit sequences and
    // ids, as a time stamp). A local time would work out its offset from the time zone again
    // each time it is asked.
    static QDateTime exchangeTime();

private:
    explicit CompanyFile(const QString &path);
    bool connect();
    // Adds what a company file of an earlier sandbox lacks (tables and indexes).
    void upgradeSchema();
    // A value bound to a statement's parameter: a text (a null text binds NULL), a number, or
    // NULL. It refers to the text given, which must outlive the statement's run.
    class Binding
    {
    public:
        Binding(const QString &text)
            : m_text(&text)
        {}
        // A text already in UTF-8, bound as it stands.
        Binding(const QByteArray &utf8)
            : m_utf8(&utf8)
        {}
        Binding(int number)
            : m_number(number)
        {}
        Binding(qint64 number)
            : m_number(number)
        {}
        Binding(std::nullptr_t)
            : m_null(true)
        {}
        // NULL for an empty text (a reference to nothing).
        static Binding nullIfEmpty(const QString &text)
        {
            return text.isEmpty() ? Binding(nullptr) : Binding(text);
        }

        const QString *m_text = nullptr;
        const QByteArray *m_utf8 = nullptr;
        qint64 m_number = 0;
        bool m_null = false;
    };
    // Stores a custom-field value with the given INSERT statement of data_ext.
    void insertDataExt(const QString &insert,
                       const QString &objectId,
                       const QString &objectType,
                       const DataExtValue &value);
    // Runs a statement, prepared once per company connection and kept, and steps it to its first
    // row. The reference stays valid until the company file closes; a second run of the same
    // statement reuses it, so read its rows before running the statement again. Throws
    // CompanyFileError.
    Statement &run(const QString &sql, std::initializer_list<Binding> values = {});
    Statement &run(const QString &sql, const QList<Binding> &values);
    Statement &statement(const QString &sql);
    void finishStatements();
    std::optional<DataExtDefinition> readDataExtDef(const QString &ownerId, const QString &name);
    // Whether a record is handed out with its fields (a reference wants none).
    enum class Fields { Whole, None };
    std::optional<ListRecord> findOne(const QString &condition,
                                      const QStringList &listTypes,
                                      const QString &value,
                                      Fields fields);

    // What the current document has read or written: list records by ListID (nothing: known not
    // to exist), the ListIDs of each full-name key in the order of the table, company values and
    // data extension definitions. The requests of a large document name the same accounts,
    // vendors and items thousands of times; the cache answers them without a statement. It lives
    // only between begin() and commit() or rollback(), while the document's transaction keeps
    // every other connection from writing, and is emptied when a request that wrote something is
    // rolled back.
    // A record as the cache keeps it: fields of Latin-1 characters only (nearly all) as their
    // Latin-1 bytes, in half the room (a large document writes thousands of records, each
    // kept), the record's fields member then empty.
    struct CachedRecord
    {
        ListRecord record;
        QByteArray latin1Fields;
        bool fieldsInLatin1 = false;
    };
    static CachedRecord toCached(const ListRecord &record);
    // The record handed out; the fields of the records handed out last are kept as characters,
    // so that a record asked for again and again (an account, a parent) is not made anew.
    ListRecord fromCached(const CachedRecord &cached, Fields fields = Fields::Whole);
    std::optional<ListRecord> findNamed(const QStringList &listTypes,
                                        const QString &fullName,
                                        Fields fields);
    std::optional<ListRecord> findTyped(const QStringList &listTypes,
                                        const QString &listId,
                                        Fields fields);
    // The cache's record of the ListID: nothing where the cache does not know it (inactive, or
    // not asked yet), a null pointer where it knows there is no such record.
    std::optional<const CachedRecord *> knownById(const QString &listId) const;
    // Caches the record under its ListID (nothing: known not to exist).
    void cacheById(const QString &listId, const std::optional<ListRecord> &record);
    struct Cache
    {
        bool active = false;
        bool requestWrote = false;
        QHash<QString, std::optional<CachedRecord>> recordsById;
        // The fields, as characters, of the records handed out last, by ListID.
        QHash<QString, QString> recentFields;
        QHash<QString, QStringList> idsByNameKey;
        // Once read (allNameKeysRead), every full-name key of the table and of the records
        // written since; removed records may stay in it, so a key missing is a name not in use.
        QSet<QString> nameKeys;
        bool allNameKeysRead = false;
        int namesAsked = 0;
        QHash<QString, QString> values;
        QSet<QString> requestValues;        // set by the current request
        QHash<QString, QString> keptValues; // set by requests kept, written on commit
        QHash<QString, std::optional<DataExtDefinition>> definitions; // by owner and name key
    };
    void resetCache(bool active);
    // Writes the values set during the document.
    void writeValues();
    void cacheRecord(const ListRecord &record);
    // The ListIDs of the records whose full name has the key, in the order of the table, with
    // the records cached (the cache must be active).
    QStringList idsNamed(const QString &fullNameKey);
    // A record of the cache, known to be there and to exist.
    const CachedRecord &cachedRecord(const QString &listId) const;

    QString m_path;
    sqlite3 *m_database = nullptr;
    QHash<QString, std::shared_ptr<Statement>> m_statements;
    QList<Statement *> m_running; // the statements whose rows are not all read
    Cache m_cache;
};

} // namespace processor::sandbox
