// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/result.h"

#include <QString>

namespace qbxml {
class RequestDocument;
struct CustomerRecord;
struct TransactionTarget;
struct JobRecords;
} // namespace qbxml

namespace settings {
struct ProgramSettings;
}

namespace qbxml {

// The name of the sales-tax item the estimate charges: the new item's "Sales Tax @ <rate>%" when a
// new one is created with this import, otherwise the existing tax name of the settings (which may
// be empty: the estimate then names no sales-tax item).
QString salesTaxItemName(const settings::ProgramSettings &settings);

// The estimate's customer reference: the customer's name, ":" and the job's name.
QString estimateCustomerReference(const qbxml::JobRecords &records);

// Appends the job's estimate: addressed to the customer:job, dated with the date text (see
// estimateDateText; empty lets QuickBooks date it today), billed to the customer's bill-to
// address, charging the sales-tax item of the settings, with one line per detail line of the
// file in file order. Each line states the item at cost: Quantity and Rate (the unit cost) as the
// record holds them, Amount = quantity times unit cost, and MarkupRate = (unit price minus unit
// cost) times quantity, the line's whole markup (see amounts.h for how they are written).
//
// A job without detail lines gets no estimate: QuickBooks requires at least one line and would
// refuse the whole request document. Nothing is appended either when a line's numbers are too
// large to be computed; the failure says which line.
common::Status addEstimateRequest(qbxml::RequestDocument &document,
                                  const QString &customerJobFullName,
                                  const QString &dateText,
                                  const qbxml::CustomerRecord &billTo,
                                  const qbxml::JobRecords &records,
                                  const settings::ProgramSettings &settings);

// The same estimate as a modification of the held one (EstimateModRq): its TxnID and edit
// sequence, the same header, and each line as an EstimateLineMod naming the TxnLineID the target
// gives it (a held line kept, or -1 for a new one). Held lines the target does not name are
// dropped by QuickBooks.
common::Status addEstimateModRequest(qbxml::RequestDocument &document,
                                     const TransactionTarget &target,
                                     const QString &customerJobFullName,
                                     const QString &dateText,
                                     const qbxml::CustomerRecord &billTo,
                                     const qbxml::JobRecords &records,
                                     const settings::ProgramSettings &settings);

} // namespace qbxml
