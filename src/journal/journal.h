// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/result.h"
#include "qbxml/resultrecord.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <memory>
#include <optional>

class QSqlQuery;

namespace journal {

// What one run did: an import, a removal or an undo.
enum class RunKind { Import, Removal, Undo };

QString runKindName(RunKind kind);

// What one request of a run did to one record of the company.
enum class Change {
    None,     // refused, or a query: nothing changed
    Created,  // an addition QuickBooks accepted
    Modified, // a modification QuickBooks accepted
    Deleted,  // a deletion QuickBooks accepted
};

QString changeName(Change change);

// One request of a run and QuickBooks' answer to it.
struct RecordEntry
{
    QString requestKind; // the request element without "Rq": "CustomerAdd", "TxnDel", ...
    QString objectType;  // "Account", "Customer", "Vendor", "ItemNonInventory", "Estimate", ...
    QString name;        // the full name, or the number of a transaction
    QString statusCode;
    QString statusSeverity; // "Info", "Warn" or "Error"
    QString statusMessage;
    QString id;           // the ListID or TxnID QuickBooks answered
    QString editSequence; // the EditSequence it answered
    Change change = Change::None;
    // A transaction's customer:job (an estimate) or vendor (a purchase order), its date and total;
    // a custom value's item (its full name).
    QString party;
    QString date;
    QString total;
    // For a modified item: its values before the run, as a JSON object of paths below the item
    // record ("SalesAndPurchase/SalesPrice") to texts, from the item query of the same run. For a
    // custom value the run changed or removed: the value before, as earlier runs set it. For an
    // estimate or purchase order an update modified or deleted: the transaction as QuickBooks
    // held it before, header and lines (qbxml::HeldTransaction's JSON).
    QString before;
    // For a custom-field value: the value sent.
    QString value;

    // Refused: the one rule for failure (a name QuickBooks holds already is not one; a record
    // another user holds is).
    bool isError() const { return qbxml::isFailureStatus(statusSeverity, statusCode); }
};

// What a run did, counted over its records.
struct RunCounts
{
    int created = 0;
    int modified = 0;
    int deleted = 0;
    int errors = 0;
};

// One entry of the journal.
struct RunEntry
{
    qint64 number = 0; // given by the journal when the entry is written
    RunKind kind = RunKind::Import;
    QDateTime time;
    QString jobPath;
    QString jobSha256;
    QString jobName; // the job's customer:job full name
    QString companyFile;
    QString companyName;
    QString settings;  // the settings used, as a JSON object
    QString outcome;   // "completed", "completed with errors", ...
    qint64 undoes = 0; // for an undo: the run it undid
    // For a run of the Web Connector service: the job's number in its queue (0 for a run made
    // on this computer's QuickBooks or sandbox).
    qint64 serviceJob = 0;
    QList<RecordEntry> records;

    // Records of the given change, and of it and the object type when one is named.
    QList<RecordEntry> changed(Change change, const QString &objectType = {}) const;
    RunCounts counts() const;
    // An import on record before its document went out, whose answer was never recorded (the
    // program stopped, or the session was lost, while QuickBooks had it) or did not read: its
    // records are the requests it sent, without status; what it created only QuickBooks can tell.
    bool isUnanswered() const
    {
        return outcome == unansweredOutcome() || outcome == QLatin1String("response not read");
    }
    static QString unansweredOutcome() { return QStringLiteral("sent; no answer on record"); }
};

// The run journal: one SQLite database in the user's data folder (CORVIX_HOME moves it to that
// folder, for tests), one entry per import, removal and undo. An entry is written whole in one
// transaction, so one killed while writing leaves the journal as it was (SQLite's rollback
// journal). An import is written before its document goes out, as unanswered, and replaced by
// its whole entry once the response has been read.
//
//     auto opened = journal::Journal::open();
//     if (opened) (*opened)->recordRun(entry);       // entry.number is set
//     for (const RunEntry &run : (*opened)->runs())  // newest last
//
// Every value goes into the database as a bound parameter.
class Journal
{
public:
    // The journal's file: <CORVIX_HOME>/journal.sqlite when CORVIX_HOME is set, otherwise
    // journal.sqlite in the desktop program's data folder (QStandardPaths::AppLocalDataLocation
    // of the application "Corvix", the same for corvix-cli).
    static QString defaultPath();

    // Opens (and on first use creates) the journal at that path. A failure is a message for the
    // user.
    static common::Result<std::shared_ptr<Journal>> open(const QString &path = defaultPath());

    ~Journal();
    Journal(const Journal &) = delete;
    Journal &operator=(const Journal &) = delete;

    // Writes the entry with its records in one transaction and sets its number.
    common::Status recordRun(RunEntry &entry);
    // Replaces the entry of that number (an unanswered import) by this one, records and outcome,
    // in one transaction; its time stays.
    common::Status replaceRun(const RunEntry &entry);
    // Removes an unanswered entry whose document did not go out after all.
    common::Status removeRun(qint64 number);

    // Every run, oldest first, without their records.
    QList<RunEntry> runs() const;
    // One run with its records.
    std::optional<RunEntry> run(qint64 number) const;
    // The import runs of the job (by customer:job, without letter case), oldest first, with
    // their records; into one company when companyFile is given (without letter case, as
    // Windows compares paths).
    QList<RunEntry> importsOfJob(const QString &jobName,
                                 const std::optional<QString> &companyFile = std::nullopt) const;
    // The number of the undo that undid the run; 0 when none did.
    qint64 undoneBy(qint64 number) const;
    // The estimates and purchase orders the journal knows as the job's (ids, each with the run
    // that made it): those its imports created and those an undo of an update added again (an
    // order the update had deleted comes back under a new id).
    QHash<QString, qint64> transactionsOfJob(const QString &jobName,
                                             const std::optional<QString> &companyFile
                                             = std::nullopt) const;

    const QString &path() const { return m_path; }

private:
    explicit Journal(const QString &path);
    common::Status prepare();
    QList<RecordEntry> recordsOf(qint64 number) const;
    bool insertRecords(QSqlQuery &record, qint64 number, const QList<RecordEntry> &records);
    // A write of a run that failed: the transaction rolled back (when one was open) and the
    // failure named with the journal's path and the database's reason.
    common::Failure writeFailure(const QSqlError &error, bool rollBack);

    QString m_path;
    QString m_connectionName;
    QSqlDatabase m_database;
};

// The SHA-256 of a file, in lower-case hexadecimal; empty when it cannot be read.
QString fileSha256(const QString &path);

} // namespace journal
