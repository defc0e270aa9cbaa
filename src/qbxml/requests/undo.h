// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace qbxml {
class RequestDocument;
struct HeldTransaction;

// The requests of an undo that are not deletions (those are in deletions.h, the custom values'
// in customfields.h).

// Sets an item back to the values it had before a run modified it: the item by its list id and
// current edit sequence; `before` holds the values by their path in the item ("Name",
// "SalesAndPurchase/SalesPrice", "SalesOrPurchase/Desc", ...). A description the item did not
// have is emptied again; a price, cost or vendor it did not have stays, since a modification
// cannot take it away.
void addItemRestoration(RequestDocument &document,
                        const QString &listId,
                        const QString &editSequence,
                        const QJsonObject &before);

// Sets an estimate or purchase order an update modified back to what it held before: the
// transaction by its id and current edit sequence, the header and the lines as they were. A line
// still held (its TxnLineID among currentLineIds) is changed back in place; one the update
// removed is added again (-1); one the update added is left out, which removes it.
void addTransactionRestoration(RequestDocument &document,
                               const HeldTransaction &before,
                               const QString &editSequence,
                               const QStringList &currentLineIds);

// Adds a purchase order an update deleted again, with the header and lines it had. QuickBooks
// gives it a new TxnID and number.
void addTransactionReAdd(RequestDocument &document, const HeldTransaction &before);

} // namespace qbxml
