// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "processor/requestprocessor.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace settings {
class SettingsStore;
}

namespace common {
class UserInterface;
}

namespace qbxml {
struct JobState;
}

namespace removal {

// What the removal window lists: the full names of the job's items that QuickBooks holds, and the
// reference numbers of the job's estimates and purchase orders, each in table order.
struct ExistingRecordLists
{
    QStringList items;
    QStringList estimates;
    QStringList purchaseOrders;
};

// The lists from what the last queries left in the state.
ExistingRecordLists existingRecordLists(const qbxml::JobState &state);

// The removal window's load, shared with the command line: reads the Bidlo file, prepares the
// vendors, the items and the customer records from it, and runs the item, estimate and
// purchase-order queries, three exchanges. Custom-field values play no part here, so the items are
// prepared without them.
//
// Returns the lists, or nothing when the load could not finish: the reader has then told the user
// why the file could not be read, or a failed exchange (QuickBooks not running, the company file
// not open, no access) has been reported as an import reports it (see reportExchangeFailure),
// with its error record. Result records of the queries are appended to state.results.
std::optional<ExistingRecordLists> loadExistingRecords(
    const QString &path,
    qbxml::JobState &state,
    const settings::SettingsStore &store,
    common::UserInterface &ui,
    const processor::RequestProcessorFactory &factory);

} // namespace removal
