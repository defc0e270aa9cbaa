// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace qbxml {
class RequestDocument;

// One line of an estimate or purchase order as QuickBooks holds it.
struct HeldLine
{
    QString txnLineId;
    QString item; // ItemRef/FullName
    QString desc;
    QString quantity;
    QString rate;
    QString amount;
    QString markupRate; // estimates only
    QString customer;   // purchase orders only: the line's CustomerRef/FullName

    friend bool operator==(const HeldLine &, const HeldLine &) = default;
};

// An estimate or purchase order as QuickBooks holds it, with its lines: what an update of a job
// compares the job with, and what the journal keeps of a transaction before an update changes or
// deletes it, so that an undo can give it back.
struct HeldTransaction
{
    QString txnType; // "Estimate" or "PurchaseOrder"
    QString txnId;
    QString editSequence;
    QString refNumber;
    QString party; // CustomerRef of an estimate, VendorRef of a purchase order (full names)
    QString txnDate;
    QString memo;
    QString salesTaxItem;    // estimates only: ItemSalesTaxRef/FullName
    QStringList billAddress; // estimates only: Addr1 to Addr4, City, State, PostalCode
    QString total;           // TotalAmount
    QList<HeldLine> lines;

    bool isEstimate() const { return txnType == QLatin1String("Estimate"); }
    // The sum of the lines' amounts, written with two decimals.
    QString lineTotal() const;

    // A compact JSON object, and back; an empty or unreadable text gives a transaction without id.
    QString toJson() const;
    static HeldTransaction fromJson(const QString &text);

    friend bool operator==(const HeldTransaction &, const HeldTransaction &) = default;
};

// The fields of an estimate's BillAddress the import writes, in order: Addr1 to Addr4, City,
// State, PostalCode.
const QStringList &billAddressFields();

// Every EstimateRet and PurchaseOrderRet of a query response, in response order. Nothing when the
// text does not read.
QList<HeldTransaction> parseHeldTransactions(const QString &response);

// One query for the transactions of that type by their ids (all of them when none is given),
// with their lines.
void addHeldTransactionQuery(RequestDocument &document,
                             const QString &txnType,
                             const QStringList &txnIds);

} // namespace qbxml

namespace qbxml {

// What the modification of a held transaction names: the transaction at its edit sequence, and
// for each line the job gives it, in order, the TxnLineID of the held line it keeps or "-1" for a
// new line. Held lines that no id names are dropped by the modification. The journal keeps the
// transaction as held, so that an undo can give it back.
struct TransactionTarget
{
    HeldTransaction held;
    QStringList lineIds;
};

} // namespace qbxml
