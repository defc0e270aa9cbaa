// SPDX-License-Identifier: GPL-3.0-or-later
#include "existingrecords.h"

#include "existingqueries.h"
#include "qbxml/failurereport.h"
#include "qbxml/jobpreparation.h"
#include "qbxml/jobstate.h"
#include "source/bidloreader.h"

namespace removal {

ExistingRecordLists existingRecordLists(const qbxml::JobState &state)
{
    ExistingRecordLists lists;
    for (const qbxml::ItemRecord &item : state.records.items) {
        if (!item.listId.isEmpty())
            lists.items.append(item.fullName);
    }
    for (const qbxml::ExistingTransaction &estimate : state.existingEstimates)
        lists.estimates.append(estimate.refNumber);
    for (const qbxml::ExistingTransaction &order : state.existingPOs)
        lists.purchaseOrders.append(order.refNumber);
    return lists;
}

std::optional<ExistingRecordLists> loadExistingRecords(
    const QString &path,
    qbxml::JobState &state,
    const settings::SettingsStore &store,
    common::UserInterface &ui,
    const processor::RequestProcessorFactory &factory)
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

    try {
        requestExistingItems(factory, state, ui);
        requestExistingEstimates(factory, state, ui);
        requestExistingPOs(factory, state, ui);
    } catch (const processor::ProcessorError &error) {
        qbxml::reportExchangeFailure(error.description(),
                                     state.settings.companyFile,
                                     state.results,
                                     ui);
        return std::nullopt;
    }
    return existingRecordLists(state);
}

} // namespace removal
