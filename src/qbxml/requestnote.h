// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

namespace qbxml {

// What the request writer knows of one request it wrote, kept by request id so that QuickBooks'
// answer can be joined with it: which request it was, which record it is about, and what that
// record held before. The answer alone cannot say this (a refused request returns no record), and
// nothing reads the request text back to find it.
struct RequestNote
{
    qint64 requestId = 0;
    QString requestKind; // the request without "Rq": "CustomerAdd", "ItemNonInventoryMod", ...
    // The record's type ("Account", "Customer", "ItemNonInventory", "DataExt", "Estimate", ...):
    // the request kind without Add, Mod, Del or Query, or the type a deletion names.
    QString recordType;
    // The record's full name ("Cabinets:Base"), the customer:job of an estimate, the vendor of a
    // purchase order, the record name of a custom value ("Cost Code of Cabinets:Base"), or the id
    // a deletion names.
    QString recordName;
    // The item of a custom value, the vendor of a purchase order, the customer:job of an estimate.
    QString party;
    QString recordId; // the ListID or TxnID the request names (a modification, a deletion)
    QString value;    // the custom value sent
    // What the record held before the run changed it: for an item modification a JSON object of
    // its values, for a custom value changed or removed its value.
    QString before;
};

using RequestNotes = QList<RequestNote>;

// The record type of a request kind: "CustomerAdd" -> "Customer", "ItemNonInventoryQuery" ->
// "ItemNonInventory".
QString recordTypeOf(const QString &requestKind);

// The full name of a list record of that name below that parent ("Cabinets:Base"); a record
// without a name has none.
QString fullNameOf(const QString &parentFullName, const QString &name);

} // namespace qbxml
