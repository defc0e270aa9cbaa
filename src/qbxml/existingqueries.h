// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "processor/requestprocessor.h"
#include "responseparser.h"

#include <QList>
#include <QString>

namespace qbxml {
class RequestDocument;
struct ItemRecord;
struct VendorRecord;
struct ExistingTransaction;
struct ExchangeState;
struct JobState;
} // namespace qbxml

namespace common {
class UserInterface;
}

namespace qbxml {

// The queries that find out which of the job's records QuickBooks already holds: its items (by
// full name, so that an import can modify them instead of adding them again, and so that the
// removal window can list them), and the estimates and purchase orders of its customer:job and
// vendors.
//
// Each request... function is one complete exchange on the query channel: it empties the kept
// query texts, opens its own connection and session (inside an import this is a second session
// beside the import's own, which stays open), sends one document, logs request and response, closes
// the session, reads what it asked for, and appends one result record per query response. A
// response that cannot be read leaves the items as they were and the lists empty, and its
// failure record reads "Program Error: Error while parsing REQ response XML (During Request for
// existing QB Items!". A failure of the request processor is not handled here: it throws
// processor::ProcessorError, after the session has been ended, for the caller's handler.
//
// The records of the response are read by element name. On QuickBooks' responses these are the
// elements at the fixed positions the answers usually have (ListID 0, EditSequence 3 and FullName
// 5 of an item; TxnID 0, the customer or vendor reference 5 and RefNumber 8 of a transaction);
// by name they are still found when an optional element such as ClassRef or TxnNumber shifts the
// positions.

// For every ItemNonInventoryRet of the response, in order: the first item whose full name equals
// the returned FullName exactly (letter case counts) gets its ListID and EditSequence. Items that
// nothing matches keep what they had; a response that does not load changes nothing. The reading
// is the stream's, with the tree's where it gives up (see qbxml::ResponseReading); false only when
// the stream alone was asked for and gave up.
bool parseExistingItems(const QString &response,
                        QList<qbxml::ItemRecord> &items,
                        qbxml::ResponseReading reading = qbxml::ResponseReading::StreamFirst);

// The paths below an item's record that a modification of it sends ("Name",
// "SalesAndPurchase/SalesPrice", ...): what an undo puts back.
const QStringList &itemModificationPaths();

// The result records of a query or delete response, with the query channel's own failure text in
// place of the parser's when the response does not load.
void recordQueryStatuses(qbxml::ExchangeState &state);

// The estimates of the response whose customer reference's full name equals the job's customer:job
// full name, without letter case as QuickBooks compares names (another job whose name merely
// contains this one's is not taken), in response order.
QList<qbxml::ExistingTransaction> parseExistingEstimates(const QString &response,
                                                         const QString &jobFullName);

// The purchase orders of the response whose vendor equals one of the job's vendors (without letter
// case) and whose every line names the job's customer (or its customer:job), each taken once, in
// response order. An order without lines in the response is not taken: the query asks for them.
QList<qbxml::ExistingTransaction> parseExistingPOs(const QString &response,
                                                   const QList<qbxml::VendorRecord> &vendors,
                                                   const QString &customerName,
                                                   const QString &jobFullName);

// The item query: one document with one query per item of state.records.items, in table order
// (the vendor items by the vendor's name), then marks the items found. Sets the status text
// "Gathering QB Items Info..." first.
void requestExistingItems(const processor::RequestProcessorFactory &factory,
                          qbxml::JobState &state,
                          common::UserInterface &ui);

// The estimate query: replaces state.existingEstimates by the job's estimates (emptied first, so
// that a failed exchange leaves it empty). The estimate number
// of the state ends up holding the last estimate number the response lists, the job's or not.
void requestExistingEstimates(const processor::RequestProcessorFactory &factory,
                              qbxml::JobState &state,
                              common::UserInterface &ui);

// The purchase-order query: replaces state.existingPOs by the purchase orders of the job's vendors
// (emptied first, like the estimates).
void requestExistingPOs(const processor::RequestProcessorFactory &factory,
                        qbxml::JobState &state,
                        common::UserInterface &ui);

} // namespace qbxml
