// SPDX-License-Identifier: GPL-3.0-or-later
#include "purchaseorders.h"

#include "amounts.h"
#include "heldtransaction.h"
#include "qbxml/jobrecords.h"
#include "qbxml/requestdocument.h"

#include <QList>

namespace qbxml {

namespace {

// A vendor's purchase order, an addition or (with a target) a modification of a held one.
common::Status writePurchaseOrder(qbxml::RequestDocument &document,
                                  const qbxml::VendorRecord &vendor,
                                  const qbxml::CustomerRecord &customer,
                                  const QString &dateText,
                                  const qbxml::JobRecords &records,
                                  const TransactionTarget *target)
{
    // The vendor's lines and their amounts first, so that nothing is appended for a vendor
    // without lines or for a line that cannot be computed.
    QList<const qbxml::ItemRecord *> lines;
    // Kept parallel with lines: the amount at each index belongs to the line at the same index.
    QStringList amounts;
    // The vendor test is an exact, case-sensitive string comparison, so a line whose preferred
    // vendor differs only in letter case, or is empty, lands on no vendor's order.
    for (const qbxml::ItemRecord &line : records.detailItems()) {
        if (line.prefVendor != vendor.name)
            continue;
        // The line's full name goes with the computation so that a failure can name the line; the
        // first failing line ends the whole order.
        const common::Result<QString> amount
            = lineAmountText(line.quantity, line.purchaseCost, line.fullName);
        if (!amount)
            return common::Failure{amount.error()};
        lines.append(&line);
        amounts.append(amount.value());
    }
    if (lines.isEmpty())
        return common::success();

    // The kind names both the request and its element: a target gives PurchaseOrderModRq holding
    // PurchaseOrderMod, none gives PurchaseOrderAddRq holding PurchaseOrderAdd.
    const QString kind
        = target ? QStringLiteral("PurchaseOrderMod") : QStringLiteral("PurchaseOrderAdd");
    RequestElement add = document.appendRequest(kind + QStringLiteral("Rq"), kind);
    document.note().recordName = vendor.name;
    document.note().party = vendor.name;
    // The note keeps the held order's id and its JSON as it was before this change, which an undo
    // can give back; TxnID and EditSequence are written ahead of every other field.
    if (target) {
        document.note().recordId = target->held.txnId;
        document.note().before = target->held.toJson();
        document.appendText(add, QStringLiteral("TxnID"), target->held.txnId);
        document.appendText(add, QStringLiteral("EditSequence"), target->held.editSequence);
    }
    document.appendReference(add, QStringLiteral("VendorRef"), vendor.name);
    document.appendText(add, QStringLiteral("TxnDate"), dateText);
    // Always empty: the held order's memo is not carried into a modification.
    document.appendText(add, QStringLiteral("Memo"), QString());
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const qbxml::ItemRecord &line = *lines.at(index);
        RequestElement lineAdd
            = document.appendElement(add,
                                     target ? QStringLiteral("PurchaseOrderLineMod")
                                            : QStringLiteral("PurchaseOrderLineAdd"));
        if (target)
            document.appendText(lineAdd, QStringLiteral("TxnLineID"), target->lineIds.value(index));
        document.appendReference(lineAdd, QStringLiteral("ItemRef"), line.fullName);
        document.appendText(lineAdd, QStringLiteral("Desc"), line.salesDesc);
        document.appendText(lineAdd, QStringLiteral("Quantity"), line.quantity);
        document.appendText(lineAdd, QStringLiteral("Rate"), line.purchaseCost);
        document.appendText(lineAdd, QStringLiteral("Amount"), amounts.at(index));
        document.appendReference(lineAdd, QStringLiteral("CustomerRef"), customer.name);
    }
    return common::success();
}

} // namespace

// A null target selects the PurchaseOrderAdd form throughout.
common::Status addPurchaseOrderRequest(qbxml::RequestDocument &document,
                                       const qbxml::VendorRecord &vendor,
                                       const qbxml::CustomerRecord &customer,
                                       const QString &dateText,
                                       const qbxml::JobRecords &records)
{
    return writePurchaseOrder(document, vendor, customer, dateText, records, nullptr);
}

// Passes the target's address, which selects the Mod request, the Mod line elements and their
// TxnLineIDs.
common::Status addPurchaseOrderModRequest(qbxml::RequestDocument &document,
                                          const TransactionTarget &target,
                                          const qbxml::VendorRecord &vendor,
                                          const qbxml::CustomerRecord &customer,
                                          const QString &dateText,
                                          const qbxml::JobRecords &records)
{
    return writePurchaseOrder(document, vendor, customer, dateText, records, &target);
}

} // namespace qbxml
