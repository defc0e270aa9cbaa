// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "processor/requestprocessor.h"

#include <QString>
#include <QStringList>

#include <QHash>

#include <functional>
#include <optional>

namespace settings {
class SettingsStore;
}

namespace common {
class UserInterface;
}

namespace qbxml {
struct JobState;
struct ExistingTransaction;
} // namespace qbxml

namespace removal {

// What the removal window lists: the full names of the job's items that QuickBooks holds, and the
// reference numbers of the job's estimates and purchase orders, each in table order. These texts
// name the entries; the descriptions beside them, in the same order, say what each one is: an
// item's price and cost, a transaction's date, customer:job or vendor, total and the run that
// created it.
struct ExistingRecordLists
{
    QStringList items;
    QStringList estimates;
    QStringList purchaseOrders;
    QStringList itemDescriptions;
    QStringList estimateDescriptions;
    QStringList purchaseOrderDescriptions;
};

// What the run journal knows of a job in one company: whether it holds imports of the job there,
// and the run that created each transaction, by TxnID.
struct JournalKnowledge
{
    bool knowsJob = false;
    QHash<QString, qint64> creatingRun;
};

// Asks the run journal about the job (its customer:job full name) in the company file the
// queries' session had open. The removal itself does not read the journal; the program hands it
// this question.
using JournalLookup
    = std::function<JournalKnowledge(const QString &jobFullName, const QString &companyFile)>;

// The lists from what the last queries left in the state; the item prices and costs QuickBooks
// holds by ListID ("price 12.00, cost 8.00").
ExistingRecordLists existingRecordLists(const qbxml::JobState &state,
                                        const QHash<QString, QString> &itemDescriptions = {},
                                        const JournalKnowledge &knowledge = {});

// How the window and the command line describe a transaction: "2026-12-12, Smith:Kitchen,
// total 1250.00, run 3" (or "not in the journal").
QString transactionDescription(const qbxml::ExistingTransaction &transaction,
                               const JournalKnowledge &knowledge);

// "price 12.00, cost 8.00" for every ItemNonInventoryRet of an item query's response, by ListID.
QHash<QString, QString> itemPriceDescriptions(const QString &itemQueryResponse);

// The removal window's load, shared with the command line: reads the Bidlo file, prepares the
// vendors, the items and the customer records from it, and runs the item, estimate and
// purchase-order queries, three exchanges. Custom-field values play no part here, so the items are
// prepared without them.
//
// Where the journal knows imports of this job into this company (lookup), only the estimates and
// purchase orders those imports created are listed: another job's records are never offered.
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
    const processor::RequestProcessorFactory &factory,
    const JournalLookup &lookup = {});

} // namespace removal
