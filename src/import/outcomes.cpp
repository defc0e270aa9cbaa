// SPDX-License-Identifier: GPL-3.0-or-later
#include "outcomes.h"

#include "qbxml/responsekinds.h"

#include <QStringList>

#include <algorithm>

namespace importing {

namespace {

bool isItemQuery(const qbxml::ResultRecord &record)
{
    return record.requestKind == QLatin1String("ItemNonInventoryQuery");
}

bool isTransaction(const qbxml::ResultRecord &record)
{
    return record.recordType == QLatin1String("Estimate")
        || record.recordType == QLatin1String("PurchaseOrder");
}

// "Vendor Midwest Cabinet Co.", "Estimate #57 for Smith:Kitchen", "Purchase order for Acme".
QString recordText(const qbxml::ResultRecord &record)
{
    const QString type = recordTypeText(record);
    if (isTransaction(record)) {
        // A transaction QuickBooks numbered is named by its number; one it refused by its party.
        const bool numbered = !record.recordId.isEmpty() && !record.recordName.isEmpty();
        // A number is shown only when QuickBooks gave the transaction both an id and a name, so an
        // estimate it refused reads "Estimate for Smith:Kitchen" rather than carrying a number it
        // never assigned.
        QString text = type;
        if (numbered)
            text += QStringLiteral(" #") + record.recordName;
        if (!record.party.isEmpty())
            text += QStringLiteral(" for ") + record.party;
        return text;
    }
    // Any other record is its type word followed by its name, as in "Vendor Midwest Cabinet Co.";
    // when there is no name, the type word stands alone.
    return record.recordName.isEmpty() ? type : type + QLatin1Char(' ') + record.recordName;
}

QString actionText(qbxml::RecordAction action)
{
    // RecordAction::None falls out of the switch and yields an empty string, and requestLine then
    // shows QuickBooks's status message in place of an action.
    switch (action) {
    case qbxml::RecordAction::Created:
        return QStringLiteral("created");
    case qbxml::RecordAction::Modified:
        return QStringLiteral("modified");
    case qbxml::RecordAction::Deleted:
        return QStringLiteral("deleted");
    case qbxml::RecordAction::Found:
        return QStringLiteral("already in QuickBooks, used");
    case qbxml::RecordAction::NotFound:
        return QStringLiteral("not in QuickBooks, new");
    case qbxml::RecordAction::Failed:
        return QStringLiteral("failed");
    case qbxml::RecordAction::None:
        break;
    }
    return QString();
}

// The line of one request's record.
OutcomeLine requestLine(const qbxml::ResultRecord &record)
{
    const QString subject = recordText(record);
    // Failure is checked first, so a failed record always becomes an Error line, whatever its
    // severity or action; it reads "<subject>: failed: <message>".
    if (qbxml::isFailure(record))
        return {qbxml::ResultKind::Error,
                subject + QStringLiteral(": failed: ") + record.statusMessage};
    const QString action = actionText(record.action);
    // A warning of QuickBooks beside what it did is still shown as one; a name it holds already,
    // or a record it does not hold yet, only says what the import does.
    if (record.statusSeverity == QLatin1String("Warn")
        && record.action != qbxml::RecordAction::Found
        && record.action != qbxml::RecordAction::NotFound) {
        return {qbxml::ResultKind::Warning,
                subject + QStringLiteral(": ")
                    + (action.isEmpty() ? QString() : action + QStringLiteral("; "))
                    + QStringLiteral("QuickBooks warns: ") + record.statusMessage};
    }
    // With no action to report, the record keeps its own kind and the line carries QuickBooks's
    // status message.
    if (action.isEmpty())
        return {record.kind, subject + QStringLiteral(": ") + record.statusMessage};
    // A plain success reads like "Item Hinge: created" and is always Information.
    return {qbxml::ResultKind::Information, subject + QStringLiteral(": ") + action};
}

// The item query's answers in one line: how many of the items asked for QuickBooks holds.
OutcomeLine itemQueryLine(int found, int notFound)
{
    // Example: found 3 and notFound 1 give "Item query: 3 of 4 items are in QuickBooks already, 1
    // is new".
    const int asked = found + notFound;
    return {qbxml::ResultKind::Information,
            QStringLiteral("Item query: %1 of %2 %3 in QuickBooks already, %4 %5 new")
                .arg(found)
                .arg(asked)
                .arg(asked == 1 ? QStringLiteral("item is") : QStringLiteral("items are"))
                .arg(notFound)
                .arg(notFound == 1 ? QStringLiteral("is") : QStringLiteral("are"))};
}

} // namespace

QString recordTypeText(const qbxml::ResultRecord &record)
{
    // A customer name containing ':' is treated as a sub-level name such as "Smith:Kitchen" and
    // shown as "Job".
    const QString &type = record.recordType;
    if (type == QLatin1String("Customer"))
        return record.recordName.contains(QLatin1Char(':')) ? QStringLiteral("Job")
                                                            : QStringLiteral("Customer");
    if (type == QLatin1String("ItemNonInventory"))
        return QStringLiteral("Item");
    if (type == QLatin1String("ItemSalesTax"))
        return QStringLiteral("Sales-tax item");
    if (type == QLatin1String("DataExtDef"))
        return QStringLiteral("Custom field");
    if (type == QLatin1String("DataExt"))
        return QStringLiteral("Custom value");
    if (type == QLatin1String("PurchaseOrder"))
        return QStringLiteral("Purchase order");
    // Types without a mapping are shown exactly as their recordType, for example "Vendor" or
    // "Estimate".
    return type;
}

QList<OutcomeLine> outcomeLines(const QList<qbxml::ResultRecord> &results, Verbosity verbosity)
{
    QList<OutcomeLine> lines;
    // The verbose form prints every record's own message, one line each, and folds nothing
    // together.
    if (verbosity == Verbosity::Verbose) {
        for (const qbxml::ResultRecord &record : results)
            lines.append({record.kind, record.message});
        return lines;
    }
    qsizetype queryLine = -1; // where the item query's line stands, once its first answer is seen
    int found = 0;
    int notFound = 0;
    for (const qbxml::ResultRecord &record : results) {
        // A record with request id 0 and no status severity is copied through as its own message,
        // with its kind left unchanged.
        if (record.requestId == 0 && record.statusSeverity.isEmpty()) {
            lines.append({record.kind, record.message});
        } else if (isItemQuery(record)
                   && (record.action == qbxml::RecordAction::Found
                       || record.action == qbxml::RecordAction::NotFound)) {
            // On the first found or not-found answer, an empty placeholder is reserved at that
            // spot. The query's single line therefore sits where its answers began, and it is
            // filled in after the loop, once both counts are final.
            if (queryLine < 0) {
                queryLine = lines.size();
                lines.append(OutcomeLine());
            }
            // Each bool adds 0 or 1, so every answer counts in exactly one of the two tallies.
            found += record.action == qbxml::RecordAction::Found;
            notFound += record.action == qbxml::RecordAction::NotFound;
        } else {
            lines.append(requestLine(record));
        }
    }
    // The placeholder exists only if some item query answer was seen, so this overwrites only a
    // line that was actually reserved.
    if (queryLine >= 0)
        lines[queryLine] = itemQueryLine(found, notFound);
    return lines;
}

ImportCounts countOutcomes(const QList<qbxml::ResultRecord> &results)
{
    ImportCounts counts;
    // Every created-record kind starts at zero, in the order createdRecordKinds gives, which keeps
    // the summary's kinds in a fixed order.
    for (const QString &kind : qbxml::createdRecordKinds())
        counts.created.append({kind, 0});
    for (const qbxml::ResultRecord &record : results) {
        if (qbxml::isFailure(record)) {
            ++counts.failed;
            continue;
        }
        // A record that is not a failure but whose status code is not "0" counts toward nothing:
        // not created, not modified, not deleted.
        if (record.statusCode != QLatin1String("0"))
            continue;
        if (qbxml::isModification(record.requestKind))
            ++counts.modified;
        if (record.action == qbxml::RecordAction::Deleted)
            ++counts.deleted;
        const QString kind = qbxml::createdRecordKind(record.requestKind);
        // Requests that create nothing map to an empty kind, and the isEmpty test keeps them from
        // matching any entry.
        for (auto &created : counts.created) {
            if (!kind.isEmpty() && created.first == kind)
                ++created.second;
        }
    }
    return counts;
}

QString summaryLine(const ImportCounts &counts)
{
    QStringList created;
    for (const auto &[kind, count] : counts.created) {
        // Kinds with a zero count are left out, and a count above one takes an "s": a kind named
        // Item counted 2 times reads "2 Items".
        if (count > 0)
            created.append(QStringLiteral("%1 %2%3").arg(count).arg(kind,
                                                                    count == 1
                                                                        ? QString()
                                                                        : QStringLiteral("s")));
    }
    // The deleted part appears only when something was deleted, and it follows the modified count
    // directly, as in "; modified 1; deleted 2".
    const QString deleted
        = counts.deleted > 0 ? QStringLiteral("; deleted %1").arg(counts.deleted) : QString();
    // Example: 2 Items created, 1 modified, nothing deleted and none failed give "Created 2 Items;
    // modified 1; 0 failed.".
    return QStringLiteral("Created %1; modified %2%3; %4 failed.")
        .arg(created.isEmpty() ? QStringLiteral("nothing") : created.join(QStringLiteral(", ")))
        .arg(counts.modified)
        .arg(deleted)
        .arg(counts.failed);
}

QString summaryLine(const QList<qbxml::ResultRecord> &results)
{
    return summaryLine(countOutcomes(results));
}

bool anyFailure(const QList<qbxml::ResultRecord> &results)
{
    // any_of stops at the first failure it finds, and an empty list yields false.
    return std::any_of(results.begin(), results.end(), [](const qbxml::ResultRecord &record) {
        return qbxml::isFailure(record);
    });
}

} // namespace importing
