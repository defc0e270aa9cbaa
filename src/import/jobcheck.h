// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "processor/requestprocessor.h"
#include "source/bidloreader.h"

#include <QList>
#include <QString>

#include <optional>

namespace settings {
class SettingsStore;
struct ProgramSettings;
} // namespace settings

namespace importing {

enum class Severity { Error, Warning, Information };

// One thing the check found, named the way a compiler names a line: the file's line (counted
// from 1; 0 for a setting or the job as a whole), the field as the file viewer names it (or the
// setting's name), the value, and a message that says what is wrong and what to do.
struct Problem
{
    Severity severity = Severity::Error;
    int line = 0;
    QString field;
    QString value;
    QString message;
};

// What the import will do with a record: create it, modify it (an item QuickBooks holds, with
// "Mod Existing Items" on), or use the one QuickBooks holds.
enum class Action { Create, Modify, Use };

// One value an item modification changes: what QuickBooks holds and what the job sends.
struct ValueChange
{
    QString field; // "Sales price", "Purchase cost", "Preferred vendor", ...
    QString before;
    QString after;
};

struct PlannedRecord
{
    QString kind; // "Account", "Customer", "Job", "Vendor", "Item", "Sales-tax item"
    QString name; // the full name
    Action action = Action::Create;
    // For a modification: the values it changes (none when the item holds the job's values).
    QList<ValueChange> changes = {};
};

// A transaction the import will request: the estimate (for the customer:job) or a purchase order
// (for a vendor), with its lines and its total written as the import writes amounts.
struct PlannedTransaction
{
    QString name;
    int lines = 0;
    QString total;
};

struct Plan
{
    // Whether QuickBooks was asked what it holds; without it every record reads "Create".
    bool companyAsked = false;
    QList<PlannedRecord> records;
    std::optional<PlannedTransaction> estimate;
    QList<PlannedTransaction> purchaseOrders;
    // The numbers of the estimates QuickBooks holds for the customer:job (when it was asked).
    QStringList heldEstimates = {};
};

struct JobCheck
{
    QString path;            // the file checked
    QList<Problem> problems; // errors first, then warnings, then information; by line within each
    Plan plan;
    // The file's text as the check read it, with the SHA-256 of its bytes; empty when it could
    // not be read. The import fills its table from this text instead of reading the file again.
    std::optional<source::SourceText> source;

    bool hasErrors() const;
    int count(Severity severity) const;
};

// The check of a job before it is imported: reads the file as the import does, prepares the job
// records from it and the settings, builds the request document the import would send (without
// sending it) and reports:
// - errors, which stop the import: the file's layout (a record with the wrong number of fields,
//   a blank line, a field over a line end, an unbalanced quote), a number QuickBooks would refuse,
//   a name with a colon, an empty name, a detail line before the first group line, two names
//   that become one when cut to 31 characters, a setting QuickBooks would refuse, and, as the last
//   guard, any value of the document that breaks the qbXML schema;
// - warnings: an estimate date that does not read as a date, a name cut to 31 characters, a tax
//   vendor that is also a vendor of the detail lines;
// - information: a file read as UTF-8.
// With a request processor factory it also asks QuickBooks, with read-only queries on the query
// channel, which of the job's records exist (the plan says "Use" or "Modify" for them), whether
// another kind of record holds the customer's or a vendor's name (an error), and whether
// QuickBooks already holds estimates for the customer:job (a warning). When QuickBooks cannot be
// reached the check says so and reports the file's problems all the same.
JobCheck checkJob(const QString &path,
                  const settings::ProgramSettings &settings,
                  const settings::SettingsStore &store,
                  const processor::RequestProcessorFactory *company = nullptr);

// "error", "warning" or "information".
QString severityName(Severity severity);

// One problem as a line of text: `line 7, Quantity: "two" is not a number. ...`; a problem
// without a line begins with its field.
QString problemText(const Problem &problem);

// What the action reads as in the plan: "create", "modify", "use".
QString actionName(Action action);

} // namespace importing
