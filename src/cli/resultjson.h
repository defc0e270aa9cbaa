// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "qbxml/resultrecord.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

class QTextStream;

namespace importing {
struct Problem;
}
namespace journal {
struct RecordEntry;
struct RunEntry;
} // namespace journal

namespace cli {

// The JSON documents that import, undo, remove and queue --show print with --format json: one
// object on standard output, its shape documented in README.md and kept stable (a key is never
// taken away or given another meaning; "version" goes up if one ever must be).
inline constexpr int jsonVersion = 1;

// One result record: "requestId" (null for a record of the run itself), "request" ("VendorAdd"),
// "kind" (the record as the lines name it: "Vendor", "Job", "Item", "Purchase order"), "type"
// (QuickBooks' record type, as history names it: "ItemNonInventory"), "name", "party", "action"
// (created, modified, deleted, found, notFound, failed or none), "severity" (information, warning
// or error), "failed" (the one rule for failure), "statusCode" (a number; null for a record of
// the run itself), "statusSeverity", "message" (QuickBooks' status message, or the text of a
// record of the run itself), "id", "editSequence", "date" and "total" (empty where QuickBooks
// answered none).
QJsonObject recordJson(const qbxml::ResultRecord &record);
QJsonArray recordsJson(const QList<qbxml::ResultRecord> &results);

// What the records come to: {"created": {"account": 3, "item": 23, ...}, "modified": 0,
// "deleted": 0, "failed": 0} (every kind of record, 0 where none was created).
QJsonObject countsJson(const QList<qbxml::ResultRecord> &results);

// A problem of the job's check: "severity", "line" (null for a setting or the whole job),
// "field", "value", "message"; as check --format json prints them.
QJsonObject problemJson(const importing::Problem &problem);

// A record of the run journal as a result record, with what it did and how it is shown worked
// out from its status as for the records of a response; it has no request id.
qbxml::ResultRecord resultRecord(const journal::RecordEntry &entry);
QList<qbxml::ResultRecord> resultRecords(const journal::RunEntry &run);

// The estimate a run's records created, by its number; empty when none was.
QString createdEstimate(const QList<qbxml::ResultRecord> &results);

// Prints the document, indented, with a line end.
void printJson(QTextStream &out, const QJsonObject &document);

} // namespace cli
