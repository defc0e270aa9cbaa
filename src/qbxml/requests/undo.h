// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QJsonObject>
#include <QString>

namespace qbxml {
class RequestDocument;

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

} // namespace qbxml
