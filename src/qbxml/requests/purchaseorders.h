// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/result.h"

#include <QString>

namespace qbxml {
class RequestDocument;
struct CustomerRecord;
struct JobRecords;
struct TransactionTarget;
struct VendorRecord;
} // namespace qbxml

namespace qbxml {

// Appends the purchase order of one vendor, dated with the date text ("YYYY-MM-DD", the import
// takes today's for every vendor). Its lines are the detail lines whose preferred vendor is
// exactly the vendor's name, in file order, each at cost (Quantity, Rate = unit cost, Amount =
// quantity times unit cost, written as on the estimate) and each for the customer (the customer's
// name alone, not customer:job).
//
// A vendor without lines (the tax vendor of a new sales-tax item, for one) gets no purchase order:
// QuickBooks requires at least one line and would refuse the whole request document. Nothing is
// appended either when a line's amount is too large to be computed; the failure says which line.
common::Status addPurchaseOrderRequest(qbxml::RequestDocument &document,
                                       const qbxml::VendorRecord &vendor,
                                       const qbxml::CustomerRecord &customer,
                                       const QString &dateText,
                                       const qbxml::JobRecords &records);

// The same purchase order as a modification of the held one (PurchaseOrderModRq), its lines as
// PurchaseOrderLineMod with the TxnLineIDs the target gives (see addEstimateModRequest).
common::Status addPurchaseOrderModRequest(qbxml::RequestDocument &document,
                                          const TransactionTarget &target,
                                          const qbxml::VendorRecord &vendor,
                                          const qbxml::CustomerRecord &customer,
                                          const QString &dateText,
                                          const qbxml::JobRecords &records);

} // namespace qbxml
