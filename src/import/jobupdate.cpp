// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobupdate.h"

#include "common/numbers.h"
#include "common/quietuserinterface.h"
#include "earlierimports.h"
#include "journal/journal.h"
#include "qbxml/exchange.h"
#include "qbxml/jobpreparation.h"
#include "qbxml/jobrecords.h"
#include "qbxml/jobstate.h"
#include "qbxml/requestdocument.h"
#include "qbxml/requests/amounts.h"
#include "settings/settingskeys.h"
#include "settings/settingstable.h"
#include "source/bidloreader.h"

#include <QHash>
#include <QJsonObject>
#include <algorithm>

namespace importing {

namespace {

// Case-folded so that names differing only in letter case compare equal; both vendor and party
// matching and item matching in keptLineIds go through it.
QString nameKey(const QString &name)
{
    return name.toCaseFolded();
}

// The job's lines of a transaction: every detail line for the estimate, the vendor's for its
// purchase order.
QList<const qbxml::ItemRecord *> jobLines(const qbxml::JobRecords &records, const QString *vendor)
{
    // With a vendor, the match is exact, letter case included; a null vendor takes every detail
    // line.
    QList<const qbxml::ItemRecord *> lines;
    for (const qbxml::ItemRecord &line : records.detailItems()) {
        if (!vendor || line.prefVendor == *vendor)
            lines.append(&line);
    }
    return lines;
}

// Keeps the order of the lines, so entry i is the item of line i; keptLineIds relies on that
// alignment.
QStringList itemsOf(const QList<const qbxml::ItemRecord *> &lines)
{
    QStringList items;
    for (const qbxml::ItemRecord *line : lines)
        items.append(line->fullName);
    return items;
}

// A failed result reads as an empty string; an amount or markup rate that cannot be written is
// left blank instead of stopping the comparison.
QString textOr(const common::Result<QString> &result)
{
    return result ? result.value() : QString();
}

// A job line as the held transaction will hold it once the update is carried out.
qbxml::HeldLine lineAfter(const qbxml::ItemRecord &line, bool estimate)
{
    // The line's rate is its purchase cost, and its amount is worked out from quantity and cost.
    // Only an estimate line carries a markup rate, worked out from sales price, cost and quantity.
    qbxml::HeldLine after;
    after.item = line.fullName;
    after.desc = line.salesDesc;
    after.quantity = line.quantity;
    after.rate = line.purchaseCost;
    after.amount = textOr(qbxml::lineAmountText(line.quantity, line.purchaseCost, line.fullName));
    if (estimate)
        after.markupRate = textOr(qbxml::lineMarkupRateText(line.salesPrice,
                                                            line.purchaseCost,
                                                            line.quantity,
                                                            line.fullName));
    return after;
}

// The fields of a line that differ, before and after: numbers by value, texts as they stand.
QList<std::pair<QString, std::pair<QString, QString>>> changedValues(const qbxml::HeldLine &before,
                                                                     const qbxml::HeldLine &after,
                                                                     bool estimate)
{
    // Numbers are compared through numericValue, so "10" against "10.00" is no change, but "10"
    // against "12" gives ("Quantity", {"10", "12"}). Descriptions are compared as plain text, so a
    // change in letter case alone counts.
    QList<std::pair<QString, std::pair<QString, QString>>> values;
    const auto number = [&](const char *name, const QString &old, const QString &now) {
        if (common::numericValue(old) != common::numericValue(now))
            values.append({QLatin1String(name), {old, now}});
    };
    if (before.desc != after.desc)
        values.append({QStringLiteral("Desc"), {before.desc, after.desc}});
    number("Quantity", before.quantity, after.quantity);
    number("Rate", before.rate, after.rate);
    number("Amount", before.amount, after.amount);
    if (estimate)
        number("MarkupRate", before.markupRate, after.markupRate);
    return values;
}

// Wraps the lines in a throwaway transaction so that the total after is written by the same
// lineTotal that writes the held total before.
QString amountSum(const QList<qbxml::HeldLine> &lines)
{
    qbxml::HeldTransaction sum;
    sum.lines = lines;
    return sum.lineTotal();
}

TransactionDifference difference(const qbxml::TransactionTarget *target,
                                 const QList<const qbxml::ItemRecord *> &lines,
                                 const QString &txnType,
                                 const QString &party)
{
    // Any type other than "Estimate" is treated as a purchase order, so it gets no markup rate.
    const bool estimate = txnType == u"Estimate";
    TransactionDifference result;
    result.txnType = txnType;
    result.party = party;
    // With no held transaction every line reads Added; with one, the party becomes the name as
    // QuickBooks holds it, which can differ from the job's in letter case.
    result.change
        = target ? TransactionDifference::Change::Modified : TransactionDifference::Change::Added;
    QHash<QString, const qbxml::HeldLine *> heldById;
    if (target) {
        result.refNumber = target->held.refNumber;
        result.party = target->held.party;
        result.totalBefore = target->held.lineTotal();
        for (const qbxml::HeldLine &line : target->held.lines)
            heldById.insert(line.txnLineId, &line);
    }
    QList<qbxml::HeldLine> after;
    QSet<QString> kept;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const qbxml::HeldLine now = lineAfter(*lines.at(index), estimate);
        after.append(now);
        LineDifference line;
        line.item = now.item;
        // target->lineIds is aligned with lines by index. A "-1" id, or an index past its end,
        // finds no held line, and that job line reads Added.
        const QString id = target ? target->lineIds.value(index) : QString();
        const qbxml::HeldLine *before = heldById.value(id);
        if (!before) {
            line.change = LineDifference::Change::Added;
        } else {
            // Example: held lines A (id 1) and B (id 2), job lines B and C, lineIds ["2", "-1"]. B
            // is kept or changed, C is added, and A is reported removed by the loop below.
            kept.insert(id);
            line.values = changedValues(*before, now, estimate);
            line.change = line.values.isEmpty() ? LineDifference::Change::Kept
                                                : LineDifference::Change::Changed;
        }
        result.lines.append(line);
    }
    // Held lines that no job line claimed are listed after all the job's lines, as Removed, with
    // no values.
    if (target) {
        for (const qbxml::HeldLine &line : target->held.lines) {
            if (!kept.contains(line.txnLineId))
                result.lines.append({LineDifference::Change::Removed, line.item, {}});
        }
    }
    // The total after counts the job's lines only, since removed lines do not stay in the
    // transaction.
    result.totalAfter = amountSum(after);
    return result;
}

// Removed, and any value outside the enum, reaches the return after the switch.
QString lineChangeName(LineDifference::Change change)
{
    switch (change) {
    case LineDifference::Change::Kept:
        return QStringLiteral("kept");
    case LineDifference::Change::Changed:
        return QStringLiteral("changed");
    case LineDifference::Change::Added:
        return QStringLiteral("added");
    case LineDifference::Change::Removed:
        break;
    }
    return QStringLiteral("removed");
}

// Deleted, and any value outside the enum, reaches the return after the switch.
QString txnChangeName(TransactionDifference::Change change)
{
    switch (change) {
    case TransactionDifference::Change::Modified:
        return QStringLiteral("modified");
    case TransactionDifference::Change::Added:
        return QStringLiteral("added");
    case TransactionDifference::Change::Deleted:
        break;
    }
    return QStringLiteral("deleted");
}

// Example: "Estimate #17 for Client:Kitchen"; a transaction with no number or no party simply
// leaves out that part.
QString txnTitle(const TransactionDifference &txn)
{
    QString title = txn.txnType == u"Estimate" ? QStringLiteral("Estimate")
                                               : QStringLiteral("Purchase order");
    if (!txn.refNumber.isEmpty())
        title += QStringLiteral(" #") + txn.refNumber;
    if (!txn.party.isEmpty())
        title += QStringLiteral(" for ") + txn.party;
    return title;
}

} // namespace

// The party is compared case-folded and the first match wins. The pointer points into orders, so
// it holds only while orders is not changed.
const qbxml::TransactionTarget *JobUpdate::orderFor(const QString &vendorName) const
{
    for (const qbxml::TransactionTarget &order : orders) {
        if (nameKey(order.held.party) == nameKey(vendorName))
            return &order;
    }
    return nullptr;
}

// Each held line is claimed at most once, by the first new item with the same case-folded name, in
// held order. Example: held X(a), Y(b), X(c) against new X, X, Z gives ["a", "c", "-1"]. The
// result always has one id per new item.
QStringList keptLineIds(const QList<qbxml::HeldLine> &held, const QStringList &newItems)
{
    QList<bool> taken(held.size(), false);
    QStringList ids;
    for (const QString &item : newItems) {
        QString id = QStringLiteral("-1");
        for (qsizetype index = 0; index < held.size(); ++index) {
            if (!taken.at(index) && nameKey(held.at(index).item) == nameKey(item)) {
                taken[index] = true;
                id = held.at(index).txnLineId;
                break;
            }
        }
        ids.append(id);
    }
    return ids;
}

// Only vendors that have at least one detail line count as the job's vendors. The set is
// case-folded, so a held order whose party differs only in letter case still belongs to one.
JobUpdate planJobUpdate(const QList<qbxml::HeldTransaction> &held,
                        const qbxml::JobRecords &records,
                        const QSet<QString> &deletable)
{
    JobUpdate update;
    QSet<QString> jobVendors;
    for (const qbxml::VendorRecord &vendor : records.vendors) {
        if (!jobLines(records, &vendor.name).isEmpty())
            jobVendors.insert(nameKey(vendor.name));
    }
    for (const qbxml::HeldTransaction &txn : held) {
        // The first estimate in the held list becomes the one to update; any further estimates get
        // no target.
        if (txn.isEstimate()) {
            if (!update.estimate)
                update.estimate
                    = qbxml::TransactionTarget{txn,
                                               keptLineIds(txn.lines,
                                                           itemsOf(jobLines(records, nullptr)))};
            continue;
        }
        // An order for a vendor the job no longer uses is deleted only when its id is in
        // deletable; any other such order is left alone and not reported.
        if (!jobVendors.contains(nameKey(txn.party))) {
            if (deletable.contains(txn.txnId))
                update.droppedOrders.append(txn);
            continue;
        }
        if (update.orderFor(txn.party))
            continue; // a second order of the vendor stays as it is
        // These ids come from an exact vendor match on the held party, so a party in different
        // letter case gets no lines here; the loop below sets them again using the job's spelling.
        update.orders.append({txn, keptLineIds(txn.lines, itemsOf(jobLines(records, &txn.party)))});
    }
    // The vendor's lines are those whose vendor is exactly the job's name for it; a held order
    // whose vendor differs in letter case only is still that vendor's.
    for (qbxml::TransactionTarget &order : update.orders) {
        for (const qbxml::VendorRecord &vendor : records.vendors) {
            if (nameKey(vendor.name) == nameKey(order.held.party)) {
                order.lineIds
                    = keptLineIds(order.held.lines, itemsOf(jobLines(records, &vendor.name)));
                break;
            }
        }
    }
    return update;
}

QList<EditedRecord> editedSince(const journal::Journal &journal,
                                const QString &jobName,
                                const QString &companyFile,
                                const QList<qbxml::HeldTransaction> &held)
{
    // The last answer the journal keeps for each transaction: the imports of the job, and the
    // undos of them, in the order they ran.
    QList<journal::RunEntry> runs = journal.importsOfJob(jobName, companyFile);
    // Walks backwards from the original last entry, so undo runs appended at the end are never
    // visited again. A zero from undoneBy means the run was not undone.
    for (qsizetype index = runs.size() - 1; index >= 0; --index) {
        if (const qint64 undo = journal.undoneBy(runs.at(index).number)) {
            if (std::optional<journal::RunEntry> entry = journal.run(undo))
                runs.append(*entry);
        }
    }
    // Sorting by run number makes a later run's record replace an earlier one's in the map below.
    // runs is not changed after this, so the pointers stored in last stay valid.
    std::sort(runs.begin(), runs.end(), [](const journal::RunEntry &a, const journal::RunEntry &b) {
        return a.number < b.number;
    });
    QHash<QString, std::pair<const journal::RunEntry *, const journal::RecordEntry *>> last;
    for (const journal::RunEntry &run : std::as_const(runs)) {
        for (const journal::RecordEntry &record : run.records) {
            // Only created or modified records that carry both an id and an edit sequence can be
            // checked against what QuickBooks holds now.
            if ((record.change == journal::Change::Created
                 || record.change == journal::Change::Modified)
                && !record.id.isEmpty() && !record.editSequence.isEmpty())
                last.insert(record.id, {&run, &record});
        }
    }
    QList<EditedRecord> edited;
    for (const qbxml::HeldTransaction &txn : held) {
        const auto found = last.constFind(txn.txnId);
        // A transaction counts as edited only when the journal knows it and its edit sequence now
        // differs from the one last recorded.
        if (found == last.constEnd() || found->second->editSequence == txn.editSequence)
            continue;
        const journal::RecordEntry &record = *found->second;
        EditedRecord entry{txn, found->first->number, record.editSequence, {}};
        // What the import sent and QuickBooks answered, against what it holds now. An import
        // sends no memo.
        if (!txn.memo.isEmpty())
            entry.changes.append(QStringLiteral("memo is now \"%1\"").arg(txn.memo));
        // The date and total are compared only when the journal recorded them. Totals are compared
        // by value, and the party case-folded.
        if (!record.date.isEmpty() && record.date != txn.txnDate)
            entry.changes.append(QStringLiteral("date %1 -> %2").arg(record.date, txn.txnDate));
        if (!record.total.isEmpty()
            && common::numericValue(record.total) != common::numericValue(txn.total))
            entry.changes.append(QStringLiteral("total %1 -> %2").arg(record.total, txn.total));
        if (!record.party.isEmpty() && nameKey(record.party) != nameKey(txn.party))
            entry.changes.append(QStringLiteral("now for %1").arg(txn.party));
        // When no compared field differs, the entry still names both edit sequences so that the
        // user sees why it was listed.
        if (entry.changes.isEmpty())
            entry.changes.append(QStringLiteral("changed in QuickBooks (edit sequence %1, now %2)")
                                     .arg(record.editSequence, txn.editSequence));
        edited.append(entry);
    }
    return edited;
}

// One indented line per record follows the heading, for example "  Purchase order #8 for Vendor
// (run 5): total 100.00 -> 120.00".
QString editedText(const QList<EditedRecord> &edited)
{
    QString text = QStringLiteral("These records were edited in QuickBooks since Corvix last "
                                  "changed them; updating the job would overwrite those edits:\n");
    for (const EditedRecord &record : edited) {
        text += QStringLiteral("  %1 #%2 for %3 (run %4): %5\n")
                    .arg(record.held.isEstimate() ? QStringLiteral("Estimate")
                                                  : QStringLiteral("Purchase order"),
                         record.held.refNumber,
                         record.held.party,
                         QString::number(record.run),
                         record.changes.join(QStringLiteral("; ")));
    }
    return text;
}

// The estimate is compared only when it is enabled and the job has detail lines. The party is the
// job's full name from the customer at customerIndex.
QList<TransactionDifference> updateDifference(const JobUpdate &update,
                                              const qbxml::JobRecords &records,
                                              bool estimate,
                                              bool purchaseOrders)
{
    QList<TransactionDifference> result;
    if (estimate && !records.detailItems().empty())
        result.append(difference(update.estimate ? &*update.estimate : nullptr,
                                 jobLines(records, nullptr),
                                 QStringLiteral("Estimate"),
                                 records.customers[qbxml::customerIndex].jobFullName));
    if (!purchaseOrders)
        return result;
    // Each vendor with lines gets a purchase order; without a held order found case-insensitively,
    // it reads Added.
    for (const qbxml::VendorRecord &vendor : records.vendors) {
        const QList<const qbxml::ItemRecord *> lines = jobLines(records, &vendor.name);
        if (!lines.isEmpty())
            result.append(difference(update.orderFor(vendor.name),
                                     lines,
                                     QStringLiteral("PurchaseOrder"),
                                     vendor.name));
    }
    // Dropped orders are reported only when purchase orders are enabled. They carry only a total
    // before, and every held line reads Removed.
    for (const qbxml::HeldTransaction &order : update.droppedOrders) {
        TransactionDifference dropped;
        dropped.txnType = order.txnType;
        dropped.change = TransactionDifference::Change::Deleted;
        dropped.refNumber = order.refNumber;
        dropped.party = order.party;
        dropped.totalBefore = order.lineTotal();
        for (const qbxml::HeldLine &line : order.lines)
            dropped.lines.append({LineDifference::Change::Removed, line.item, {}});
        result.append(dropped);
    }
    return result;
}

// Example heading: "Purchase order #8 for Vendor: modified (line amounts 100.00 -> 120.00)". An
// added transaction shows only the total after, and a deleted one only the total before.
QString differenceText(const QList<TransactionDifference> &difference)
{
    QString text;
    for (const TransactionDifference &txn : difference) {
        text += QStringLiteral("%1: %2").arg(txnTitle(txn), txnChangeName(txn.change));
        if (txn.change == TransactionDifference::Change::Deleted)
            text += QStringLiteral(" (line amounts %1)\n").arg(txn.totalBefore);
        else if (txn.change == TransactionDifference::Change::Added)
            text += QStringLiteral(" (line amounts %1)\n").arg(txn.totalAfter);
        else
            text
                += QStringLiteral(" (line amounts %1 -> %2)\n").arg(txn.totalBefore, txn.totalAfter);
        // A deleted transaction lists no lines, since the heading already says the whole order
        // goes.
        if (txn.change == TransactionDifference::Change::Deleted)
            continue;
        for (const LineDifference &line : txn.lines) {
            text += QStringLiteral("  %1 %2").arg(lineChangeName(line.change), line.item);
            QStringList values;
            for (const auto &[field, change] : line.values)
                values.append(QStringLiteral("%1 %2 -> %3").arg(field, change.first, change.second));
            if (!values.isEmpty())
                text += QStringLiteral(": ") + values.join(QStringLiteral(", "));
            text += QLatin1Char('\n');
        }
    }
    return text;
}

// An empty number or total is written as JSON null, so an added transaction has a null totalBefore
// and a deleted one a null totalAfter. "values" is present only on lines where something changed.
QJsonArray differenceJson(const QList<TransactionDifference> &difference)
{
    QJsonArray array;
    for (const TransactionDifference &txn : difference) {
        QJsonArray lines;
        for (const LineDifference &line : txn.lines) {
            QJsonObject values;
            for (const auto &[field, change] : line.values)
                values.insert(field,
                              QJsonObject{{QStringLiteral("before"), change.first},
                                          {QStringLiteral("after"), change.second}});
            QJsonObject object{{QStringLiteral("change"), lineChangeName(line.change)},
                               {QStringLiteral("item"), line.item}};
            if (!values.isEmpty())
                object.insert(QStringLiteral("values"), values);
            lines.append(object);
        }
        const auto optional = [](const QString &text) {
            return text.isEmpty() ? QJsonValue() : QJsonValue(text);
        };
        array.append(QJsonObject{{QStringLiteral("type"), txn.txnType},
                                 {QStringLiteral("change"), txnChangeName(txn.change)},
                                 {QStringLiteral("number"), optional(txn.refNumber)},
                                 {QStringLiteral("party"), txn.party},
                                 {QStringLiteral("totalBefore"), optional(txn.totalBefore)},
                                 {QStringLiteral("totalAfter"), optional(txn.totalAfter)},
                                 {QStringLiteral("lines"), lines}});
    }
    return array;
}

// deletable holds ids that the journal ties to this job, either created as purchase orders by
// earlier runs or recorded for the job, and only these may be dropped. orderIds adds the orders
// the earlier-import look matched, which can be updated but not deleted.
common::Result<HeldForUpdate> askHeldForUpdate(const journal::Journal &journal,
                                               const EarlierImports &earlier,
                                               const processor::RequestProcessorFactory &factory,
                                               qbxml::JobState &state,
                                               common::UserInterface &ui)
{
    HeldForUpdate found;
    // The purchase orders of the job: those the earlier imports created (a vendor no longer in the
    // job has its order found only so), those an undo of an update added again, and those the
    // look for earlier imports matched.
    for (const journal::RunEntry &run : earlier.runs) {
        for (const journal::RecordEntry &record :
             run.changed(journal::Change::Created, QStringLiteral("PurchaseOrder")))
            found.deletable.insert(record.id);
    }
    const QString &jobName = state.records.customers[qbxml::customerIndex].jobFullName;
    const QHash<QString, qint64> ofJob = journal.transactionsOfJob(jobName, state.openCompanyFile);
    for (auto transaction = ofJob.cbegin(); transaction != ofJob.cend(); ++transaction)
        found.deletable.insert(transaction.key());
    // A copy, so that the matched orders added next never become deletable.
    QSet<QString> orderIds = found.deletable;
    for (const qbxml::ExistingTransaction &order : earlier.purchaseOrders)
        orderIds.insert(order.txnId);
    // The estimate an update changes is the first the job has.
    const QStringList estimateIds = earlier.estimates.isEmpty()
        ? QStringList()
        : QStringList{earlier.estimates.first().txnId};
    // With no estimate and no order to look at, QuickBooks is not asked, and the result has
    // nothing held and nothing deletable.
    if (estimateIds.isEmpty() && orderIds.isEmpty())
        return found;

    ui.setStatus(QStringLiteral("Reading the estimate and purchase orders to update..."));
    // Numbered on their own: the import's request ids stay what they would be without this look.
    qbxml::exchangeQuery(
        factory,
        state.settings.companyFile,
        state,
        ui,
        [&](qbxml::RequestDocument &document) {
            if (!estimateIds.isEmpty())
                qbxml::addHeldTransactionQuery(document, QStringLiteral("Estimate"), estimateIds);
            // Every purchase order, with its lines: one the journal knows may have been deleted
            // in QuickBooks since, and a query by id refuses an id it does not find.
            if (!orderIds.isEmpty())
                qbxml::addHeldTransactionQuery(document, QStringLiteral("PurchaseOrder"), {});
        },
        qbxml::QueryNumbering::OwnCount);
    // The answer is left in state.queryResponse by the exchange. The query returns all purchase
    // orders, and only those among orderIds are kept, while every estimate returned stays.
    found.held = qbxml::parseHeldTransactions(state.queryResponse);
    found.held.removeIf([&orderIds](const qbxml::HeldTransaction &txn) {
        return !txn.isEstimate() && !orderIds.contains(txn.txnId);
    });
    // If an estimate was asked for and none came back, the update cannot be previewed.
    if (!estimateIds.isEmpty()
        && std::none_of(found.held.cbegin(),
                        found.held.cend(),
                        [](const qbxml::HeldTransaction &txn) { return txn.isEstimate(); }))
        return common::Failure{QStringLiteral("QuickBooks' answer about the estimate to update "
                                              "could not be read.")};
    return found;
}

// The steps run in a fixed order: read the file, prepare the records, open one query session,
// confirm an earlier import, look at the held transactions, find outside edits, plan the update,
// and describe the difference. Every step gets the quiet interface rather than a visible one.
common::Result<UpdatePreview> previewUpdate(const QString &path,
                                            const settings::ProgramSettings &settings,
                                            const settings::SettingsStore &store,
                                            const journal::Journal &journal,
                                            const processor::RequestProcessorFactory &factory)
{
    common::QuietUserInterface quiet;
    qbxml::JobState state;
    state.settings = settings;
    // A file that cannot be read gives only this general message.
    if (!source::readBidloFile(path, state.jobTable, quiet))
        return common::Failure{QStringLiteral("The job file could not be read.")};
    qbxml::JobRecords &records = state.records;
    qbxml::gatherAccounts(records, settings);
    qbxml::gatherCustomers(records, state.jobTable);
    qbxml::gatherVendors(records, state.jobTable);
    qbxml::gatherCustomFieldNames(records, settings, store);
    // Items are the only gathered records whose preparation can fail, and that failure's message
    // is returned as it stands.
    if (const common::Status items = qbxml::gatherItems(records, state.jobTable, settings, store);
        !items)
        return common::Failure{items.error()};
    // Sales-tax items are prepared only when the newTax setting is on.
    if (settings.newTax)
        qbxml::gatherSalesTax(records, settings);

    try {
        // The session tells which company QuickBooks has open: the journal's imports of the job
        // into that one count. The looks below go into it rather than opening the company again.
        qbxml::ExchangeSession session(factory, settings.companyFile, state, qbxml::Channel::Query);
        const processor::RequestProcessorFactory inSession = session.sharedFactory();
        // The look for earlier imports runs through the shared session factory, so it uses the
        // company the session opened.
        const EarlierImports earlier = findEarlierImports(journal, inSession, state, quiet);
        // Without an earlier import of this job into this company there is nothing held to compare
        // against, so the preview stops here.
        if (!earlier.isRerun())
            return common::Failure{
                QStringLiteral("%1 was not imported into this company before: there is nothing "
                               "to update.")
                    .arg(records.customers[qbxml::customerIndex].jobFullName)};
        const common::Result<HeldForUpdate> held
            = askHeldForUpdate(journal, earlier, inSession, state, quiet);
        if (!held)
            return common::Failure{held.error()};
        UpdatePreview preview;
        preview.edited = editedSince(journal,
                                     records.customers[qbxml::customerIndex].jobFullName,
                                     state.openCompanyFile,
                                     held->held);
        // The edit check and the plan both work from the same held transactions returned by
        // askHeldForUpdate.
        const JobUpdate update = planJobUpdate(held->held, records, held->deletable);
        // These two switches are read from the store, not from ProgramSettings; only the exact
        // text "1" turns one on, and a missing or other value reads as off.
        const auto enabled = [&store](const QString &key) {
            return settings::readProgramSetting(store, key) == QLatin1String("1");
        };
        preview.difference = updateDifference(update,
                                              records,
                                              enabled(settings::keys::importEstimate),
                                              enabled(settings::keys::createPOs));
        return preview;
    } catch (const processor::ProcessorError &error) {
        return common::Failure{error.description()};
    }
}

} // namespace importing
