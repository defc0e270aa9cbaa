// SPDX-License-Identifier: GPL-3.0-or-later
#include "deletionrequests.h"

#include "qbxml/existingqueries.h"

#include "common/userinterface.h"
#include "qbxml/exchange.h"
#include "qbxml/requestdocument.h"
#include "qbxml/requests/deletions.h"
#include "qbxml/responseparser.h"

#include <QHash>

#include <algorithm>

namespace removal {

namespace {

// For each marked text in order, the n-th record whose key equals it, n counting how often the
// same text was marked before. Records that are not candidates are passed over.
template<typename Record, typename Key, typename Candidate>
QList<Record> markedRecords(const QStringList &marked,
                            const QList<Record> &records,
                            Key key,
                            Candidate candidate)
{
    QList<Record> found;
    QHash<QString, int> marksBefore;
    for (const QString &text : marked) {
        int skip = marksBefore[text]++;
        for (const Record &record : records) {
            if (!candidate(record) || key(record) != text)
                continue;
            if (skip-- == 0) {
                found.append(record);
                break;
            }
        }
    }
    return found;
}

// How deep an item sits below the top of the item list: the colons of its full name.
qsizetype depth(const qbxml::ItemRecord &item)
{
    return item.fullName.count(QLatin1Char(':'));
}

} // namespace

DeletionTargets deletionTargets(const RemovalSelection &selection, const qbxml::JobState &state)
{
    const auto refNumber = [](const qbxml::ExistingTransaction &record) {
        return record.refNumber;
    };
    const auto anyTransaction = [](const qbxml::ExistingTransaction &) {
        return true;
    };

    DeletionTargets targets;
    targets.purchaseOrders
        = markedRecords(selection.purchaseOrders, state.existingPOs, refNumber, anyTransaction);
    targets.estimates
        = markedRecords(selection.estimates, state.existingEstimates, refNumber, anyTransaction);
    // Only items QuickBooks holds are listed; an item of the job it does not hold has no list id
    // to delete by, and an empty one would make QuickBooks refuse the whole document.
    targets.items = markedRecords(
        selection.items,
        state.records.items,
        [](const qbxml::ItemRecord &item) { return item.fullName; },
        [](const qbxml::ItemRecord &item) { return !item.listId.isEmpty(); });
    std::stable_sort(targets.items.begin(),
                     targets.items.end(),
                     [](const qbxml::ItemRecord &left, const qbxml::ItemRecord &right) {
                         return depth(left) > depth(right);
                     });
    return targets;
}

void addDeletions(qbxml::RequestDocument &document, const DeletionTargets &targets)
{
    for (const qbxml::ExistingTransaction &order : targets.purchaseOrders)
        qbxml::addPODelete(document, order);
    for (const qbxml::ExistingTransaction &estimate : targets.estimates)
        qbxml::addEstimateDelete(document, estimate);
    for (const qbxml::ItemRecord &item : targets.items)
        qbxml::addItemDelete(document, item);
}

void requestDeletions(const processor::RequestProcessorFactory &factory,
                      const DeletionTargets &targets,
                      qbxml::JobState &state,
                      common::UserInterface &ui)
{
    state.queryRequest.clear();
    state.queryResponse.clear();
    {
        qbxml::ExchangeSession session(factory,
                                       state.settings.companyFile,
                                       state,
                                       qbxml::Channel::Delete);
        qbxml::RequestDocument document(state.requestCounter);
        addDeletions(document, targets);
        session.send(document, ui);
    }
    // The delete channel shares the query channel's reader, and its failure text.
    recordQueryStatuses(state);
}

} // namespace removal
