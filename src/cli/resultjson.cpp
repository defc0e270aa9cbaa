// SPDX-License-Identifier: GPL-3.0-or-later
#include "resultjson.h"

#include "import/jobcheck.h"
#include "import/outcomes.h"
#include "journal/journal.h"

#include <QJsonDocument>
#include <QTextStream>

#include <algorithm>

namespace cli {

namespace {

// Turns result records, import problems and journal entries into JSON for the command line's
// --format json output. recordJson maps each ResultRecord field to a key; enum values become
// lowercase names, and a request id or status code that is zero or not a number becomes null.
// recordsJson and countsJson apply this to a whole list of results. resultRecord rebuilds a
// ResultRecord from a journal RecordEntry and derives its kind and action from the stored status,
// so journal runs are written the same way as live results. printJson writes the finished document
// indented and flushes it.
QString actionName(qbxml::RecordAction action)
{
    // None breaks to the shared fallback "none", which also covers any value outside the listed
    // ones.
    switch (action) {
    case qbxml::RecordAction::None:
        break;
    case qbxml::RecordAction::Created:
        return QStringLiteral("created");
    case qbxml::RecordAction::Modified:
        return QStringLiteral("modified");
    case qbxml::RecordAction::Deleted:
        return QStringLiteral("deleted");
    case qbxml::RecordAction::Found:
        return QStringLiteral("found");
    case qbxml::RecordAction::NotFound:
        return QStringLiteral("notFound");
    case qbxml::RecordAction::Failed:
        return QStringLiteral("failed");
    }
    return QStringLiteral("none");
}

QString severityName(qbxml::ResultKind kind)
{
    // Information breaks to the fallback "information", as does any unlisted value.
    switch (kind) {
    case qbxml::ResultKind::Information:
        break;
    case qbxml::ResultKind::Warning:
        return QStringLiteral("warning");
    case qbxml::ResultKind::Error:
        return QStringLiteral("error");
    }
    return QStringLiteral("information");
}

// A record about a request, rather than one of the run itself.
bool isRequestRecord(const qbxml::ResultRecord &record)
{
    // A record counts as a request record when it carries a status severity or code from a
    // response; records of the run itself carry neither.
    return !record.statusSeverity.isEmpty() || !record.statusCode.isEmpty();
}

} // namespace

QJsonObject recordJson(const qbxml::ResultRecord &record)
{
    // Request records get the record-type text and the status message; other records get an empty
    // kind and their own message.
    const bool request = isRequestRecord(record);
    bool numeric = false;
    // A code of "12" becomes 12; an empty or non-numeric code leaves numeric false, and the key is
    // null.
    const int statusCode = record.statusCode.toInt(&numeric);
    return {
        {QStringLiteral("requestId"),
         record.requestId > 0 ? QJsonValue(record.requestId) : QJsonValue()},
        {QStringLiteral("request"), record.requestKind},
        {QStringLiteral("kind"), request ? importing::recordTypeText(record) : QString()},
        {QStringLiteral("type"), record.recordType},
        {QStringLiteral("name"), record.recordName},
        {QStringLiteral("party"), record.party},
        {QStringLiteral("action"), actionName(record.action)},
        {QStringLiteral("severity"), severityName(record.kind)},
        {QStringLiteral("failed"), qbxml::isFailure(record)},
        {QStringLiteral("statusCode"), numeric ? QJsonValue(statusCode) : QJsonValue()},
        {QStringLiteral("statusSeverity"), record.statusSeverity},
        {QStringLiteral("message"), request ? record.statusMessage : record.message},
        {QStringLiteral("id"), record.recordId},
        {QStringLiteral("editSequence"), record.editSequence},
        {QStringLiteral("date"), record.txnDate},
        {QStringLiteral("total"), record.total},
    };
}

QJsonArray recordsJson(const QList<qbxml::ResultRecord> &results)
{
    QJsonArray records;
    for (const qbxml::ResultRecord &record : results)
        records.append(recordJson(record));
    return records;
}

QJsonObject countsJson(const QList<qbxml::ResultRecord> &results)
{
    // created is counted per kind; modified, deleted and failed are plain totals.
    const importing::ImportCounts counts = importing::countOutcomes(results);
    QJsonObject created;
    for (const auto &[kind, count] : counts.created)
        created.insert(kind, count);
    return {{QStringLiteral("created"), created},
            {QStringLiteral("modified"), counts.modified},
            {QStringLiteral("deleted"), counts.deleted},
            {QStringLiteral("failed"), counts.failed}};
}

QJsonObject problemJson(const importing::Problem &problem)
{
    // A line of 0 or less is written as null.
    return {{QStringLiteral("severity"), importing::severityName(problem.severity)},
            {QStringLiteral("line"), problem.line > 0 ? QJsonValue(problem.line) : QJsonValue()},
            {QStringLiteral("field"), problem.field},
            {QStringLiteral("value"), problem.value},
            {QStringLiteral("message"), problem.message}};
}

qbxml::ResultRecord resultRecord(const journal::RecordEntry &entry)
{
    qbxml::ResultRecord record;
    // The kind is derived from the stored severity and code. message and statusMessage both take
    // the status message, so recordJson shows it whichever branch applies.
    record.kind = qbxml::statusKind(entry.statusSeverity, entry.statusCode);
    record.message = entry.statusMessage;
    record.requestKind = entry.requestKind;
    record.statusCode = entry.statusCode;
    record.statusSeverity = entry.statusSeverity;
    record.statusMessage = entry.statusMessage;
    record.recordType = entry.objectType;
    record.recordName = entry.name;
    record.party = entry.party;
    record.recordId = entry.id;
    record.editSequence = entry.editSequence;
    record.txnDate = entry.date;
    record.total = entry.total;
    // The action is recomputed from the request kind and status, since the entry does not store
    // it.
    record.action = qbxml::recordAction(entry.requestKind, entry.statusSeverity, entry.statusCode);
    return record;
}

QList<qbxml::ResultRecord> resultRecords(const journal::RunEntry &run)
{
    QList<qbxml::ResultRecord> records;
    for (const journal::RecordEntry &entry : run.records)
        records.append(resultRecord(entry));
    return records;
}

QString createdEstimate(const QList<qbxml::ResultRecord> &results)
{
    // Returns the name of the first estimate created, or an empty string when none was created.
    for (const qbxml::ResultRecord &record : results) {
        if (record.recordType == QLatin1String("Estimate")
            && record.action == qbxml::RecordAction::Created)
            return record.recordName;
    }
    return QString();
}

void printJson(QTextStream &out, const QJsonObject &document)
{
    // Flushed so the document is out before the command returns its status.
    out << QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Indented)) << Qt::flush;
}

} // namespace cli
