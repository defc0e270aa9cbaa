// SPDX-License-Identifier: GPL-3.0-or-later
#include "existingrecords.h"

#include "existingqueries.h"
#include "failurereport.h"
#include "qbxml/jobpreparation.h"
#include "shell/appstate.h"
#include "source/bidloreader.h"

namespace removal {

ExistingRecordLists existingRecordLists(const shell::AppState &state)
{
    ExistingRecordLists lists;
    for (const qbxml::ItemRecord &item : state.records.items) {
        if (!item.listId.isEmpty())
            lists.items.append(item.fullName);
    }
    for (const shell::ExistingTransaction &estimate : state.existingEstimates)
        lists.estimates.append(estimate.refNumber);
    for (const shell::ExistingTransaction &order : state.existingPOs)
        lists.purchaseOrders.append(order.refNumber);
    return lists;
}

std::optional<ExistingRecordLists> loadExistingRecords(
    const QString &path,
    shell::AppState &state,
    const settings::SettingsStore &store,
    shell::UserInterface &ui,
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
        reportExchangeFailure(items.error(), state, ui);
        return std::nullopt;
    }
    qbxml::gatherCustomers(records, state.jobTable);

    try {
        requestExistingItems(factory, state, ui);
        requestExistingEstimates(factory, state, ui);
        requestExistingPOs(factory, state, ui);
    } catch (const processor::ProcessorError &error) {
        reportExchangeFailure(error.description(), state, ui);
        return std::nullopt;
    }
    return existingRecordLists(state);
}

} // namespace removal
