// SPDX-License-Identifier: GPL-3.0-or-later
#include "deletions.h"

#include "qbxml/jobrecords.h"
#include "qbxml/jobstate.h"
#include "qbxml/requestdocument.h"

namespace qbxml {

// The request has no body element of its own, so ListDelType and ListID go straight under
// ListDelRq. The list id serves as both the name and the id in the note.
void addListDelete(RequestDocument &document, const QString &listType, const QString &listId)
{
    RequestElement request = document.appendRequest(QStringLiteral("ListDelRq"));
    RequestNote &note = document.note();
    note.recordType = listType;
    note.recordName = listId;
    note.recordId = listId;
    document.appendText(request, QStringLiteral("ListDelType"), listType);
    document.appendText(request, QStringLiteral("ListID"), listId);
}

// Built the same way as addListDelete, for transactions: TxnDelType and TxnID directly under
// TxnDelRq, with the id also used as the note's name.
void addTxnDelete(RequestDocument &document, const QString &txnType, const QString &txnId)
{
    RequestElement request = document.appendRequest(QStringLiteral("TxnDelRq"));
    RequestNote &note = document.note();
    note.recordType = txnType;
    note.recordName = txnId;
    note.recordId = txnId;
    document.appendText(request, QStringLiteral("TxnDelType"), txnType);
    document.appendText(request, QStringLiteral("TxnID"), txnId);
}

void addItemDelete(RequestDocument &document, const ItemRecord &item)
{
    // Every item is deleted as an ItemNonInventory record, by the item's list id.
    addListDelete(document, QStringLiteral("ItemNonInventory"), item.listId);
}

void addEstimateDelete(RequestDocument &document, const ExistingTransaction &estimate)
{
    addTxnDelete(document, QStringLiteral("Estimate"), estimate.txnId);
}

void addPODelete(RequestDocument &document, const ExistingTransaction &order)
{
    // Purchase orders go through the same transaction deletion as estimates, with the type
    // "PurchaseOrder" and the order's TxnID.
    addTxnDelete(document, QStringLiteral("PurchaseOrder"), order.txnId);
}

} // namespace qbxml
