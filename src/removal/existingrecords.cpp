// SPDX-License-Identifier: GPL-3.0-or-later
#include "existingrecords.h"

#include "qbxml/existingqueries.h"
#include "qbxml/failurereport.h"
#include "qbxml/jobpreparation.h"
#include "qbxml/jobstate.h"
#include "qbxml/responseparser.h"
#include "source/bidloreader.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNodeList>

namespace removal {

// Builds the window's lists from the state the last queries left. An item is listed only when it
// has a ListID, which parseExistingItems sets only for items QuickBooks answered for. Its
// description is looked up by that ListID and is an empty string when the hash lacks it. Every
// estimate and purchase order in the state is listed, in state order.
ExistingRecordLists existingRecordLists(const qbxml::JobState &state,
                                        const QHash<QString, QString> &itemDescriptions,
                                        const JournalKnowledge &knowledge)
{
    ExistingRecordLists lists;
    for (const qbxml::ItemRecord &item : state.records.items) {
        // Skipping unanswered items in both appends keeps items and itemDescriptions the same
        // length and aligned by index.
        if (!item.listId.isEmpty()) {
            lists.items.append(item.fullName);
            lists.itemDescriptions.append(itemDescriptions.value(item.listId));
        }
    }
    for (const qbxml::ExistingTransaction &estimate : state.existingEstimates) {
        lists.estimates.append(estimate.refNumber);
        lists.estimateDescriptions.append(transactionDescription(estimate, knowledge));
    }
    for (const qbxml::ExistingTransaction &order : state.existingPOs) {
        lists.purchaseOrders.append(order.refNumber);
        lists.purchaseOrderDescriptions.append(transactionDescription(order, knowledge));
    }
    return lists;
}

// A TxnID missing from creatingRun gives run 0 from QHash::value, which reads "not in the
// journal". A TxnID recorded under run 3 reads "run 3".
QString transactionDescription(const qbxml::ExistingTransaction &transaction,
                               const JournalKnowledge &knowledge)
{
    const qint64 run = knowledge.creatingRun.value(transaction.txnId);
    // The four-argument arg fills %1 to %4 in one pass, so a percent sign inside a party name or
    // total is not substituted again.
    return QStringLiteral("%1, %2, total %3, %4")
        .arg(transaction.txnDate,
             transaction.party,
             transaction.total,
             run ? QStringLiteral("run %1").arg(run) : QStringLiteral("not in the journal"));
}

// A response that does not load gives an empty hash, so every item description in
// existingRecordLists is then empty.
QHash<QString, QString> itemPriceDescriptions(const QString &itemQueryResponse)
{
    QHash<QString, QString> descriptions;
    QDomDocument document;
    if (!qbxml::loadResponse(itemQueryResponse, document))
        return descriptions;
    const QDomNodeList rets = document.elementsByTagName(QStringLiteral("ItemNonInventoryRet"));
    for (int index = 0; index < rets.size(); ++index) {
        const QDomElement ret = rets.at(index).toElement();
        // A top-level item is sold or bought (one price); an item below it both.
        const QDomElement both = ret.firstChildElement(QStringLiteral("SalesAndPurchase"));
        const QDomElement one = ret.firstChildElement(QStringLiteral("SalesOrPurchase"));
        // Price comes from SalesAndPurchase/SalesPrice when that element exists, otherwise from
        // SalesOrPurchase/Price.
        const QString price = both.isNull()
            ? one.firstChildElement(QStringLiteral("Price")).text()
            : both.firstChildElement(QStringLiteral("SalesPrice")).text();
        // Cost is read only from SalesAndPurchase. For a SalesOrPurchase item, both is a null
        // element, its child text is empty, and the cost shows as "none".
        const QString cost = both.firstChildElement(QStringLiteral("PurchaseCost")).text();
        // A ListID that occurs twice keeps the description of its last occurrence, since insert
        // overwrites.
        descriptions.insert(ret.firstChildElement(QStringLiteral("ListID")).text(),
                            QStringLiteral("price %1, cost %2")
                                .arg(price.isEmpty() ? QStringLiteral("none") : price,
                                     cost.isEmpty() ? QStringLiteral("none") : cost));
    }
    return descriptions;
}

std::optional<ExistingRecordLists> loadExistingRecords(
    const QString &path,
    qbxml::JobState &state,
    const settings::SettingsStore &store,
    common::UserInterface &ui,
    const processor::RequestProcessorFactory &factory,
    const JournalLookup &lookup)
{
    if (!source::readBidloFile(path, state.jobTable, ui))
        return std::nullopt;

    qbxml::JobRecords &records = state.records;
    qbxml::gatherVendors(records, state.jobTable);
    // Without custom fields the items need no mapping, so a mapping left by an earlier import
    // cannot stop the load.
    records.customFields.clear();
    const common::Status items = qbxml::gatherItems(records, state.jobTable, state.settings, store);
    if (!items) {
        qbxml::reportExchangeFailure(items.error(), state.settings.companyFile, state.results, ui);
        return std::nullopt;
    }
    qbxml::gatherCustomers(records, state.jobTable);

    QHash<QString, QString> itemDescriptions;
    // A ProcessorError from any of the three exchanges skips the ones after it and ends the load
    // with nothing returned.
    try {
        requestExistingItems(factory, state, ui);
        // Read here, between the exchanges, because the estimate query empties and replaces
        // state.queryResponse.
        itemDescriptions = itemPriceDescriptions(state.queryResponse);
        requestExistingEstimates(factory, state, ui);
        requestExistingPOs(factory, state, ui);
    } catch (const processor::ProcessorError &error) {
        qbxml::reportExchangeFailure(error.description(),
                                     state.settings.companyFile,
                                     state.results,
                                     ui);
        return std::nullopt;
    }

    // Without a lookup the knowledge stays default: knowsJob false and creatingRun empty. Nothing
    // is then filtered, and every transaction is described as "not in the journal".
    JournalKnowledge knowledge;
    if (lookup)
        knowledge
            = lookup(records.customers[qbxml::customerIndex].jobFullName, state.openCompanyFile);
    // The filter works on the state itself, not only on the lists. deletionTargets, which matches
    // marked entries against state.existingEstimates and state.existingPOs, therefore cannot reach
    // a dropped transaction even if its reference number repeats.
    if (knowledge.knowsJob) {
        const auto unknown = [&knowledge](const qbxml::ExistingTransaction &transaction) {
            return !knowledge.creatingRun.contains(transaction.txnId);
        };
        state.existingEstimates.removeIf(unknown);
        state.existingPOs.removeIf(unknown);
    }
    return existingRecordLists(state, itemDescriptions, knowledge);
}

} // namespace removal
