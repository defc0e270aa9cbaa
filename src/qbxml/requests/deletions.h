// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace qbxml {
class RequestDocument;
struct ItemRecord;
struct ExistingTransaction;

// The deletions QuickBooks knows: a list record by its list id, a transaction by its transaction
// id, each with the kind of record it is ("ItemNonInventory", "Vendor", "Estimate", ...).
void addListDelete(RequestDocument &document, const QString &listType, const QString &listId);
void addTxnDelete(RequestDocument &document, const QString &txnType, const QString &txnId);

// The deletions of a job's item, estimate and purchase order.
void addItemDelete(RequestDocument &document, const ItemRecord &item);
void addEstimateDelete(RequestDocument &document, const ExistingTransaction &estimate);
void addPODelete(RequestDocument &document, const ExistingTransaction &order);

} // namespace qbxml
