// SPDX-License-Identifier: GPL-3.0-or-later
#include "undo.h"

#include "heldtransaction.h"
#include "qbxml/requestdocument.h"

namespace qbxml {

// Builds one ItemNonInventoryModRq from `before`, whose keys are flat slash paths such as
// "SalesAndPurchase/SalesPrice" and not nested objects. Most elements are written only when their
// path is present. A missing path read through `value` gives an empty text, because
// QJsonValue::toString on an undefined value returns one.
void addItemRestoration(RequestDocument &document,
                        const QString &listId,
                        const QString &editSequence,
                        const QJsonObject &before)
{
    const auto has = [&before](const char *path) {
        return before.contains(QLatin1String(path));
    };
    const auto value = [&before](const char *path) {
        return before.value(QLatin1String(path)).toString();
    };
    RequestElement mod = document.appendRequest(QStringLiteral("ItemNonInventoryModRq"),
                                                QStringLiteral("ItemNonInventoryMod"));
    RequestNote &note = document.note();
    // The note names the record by its old Name. When `before` has no "Name" it falls back to the
    // list id, so before = {} gives recordName == listId.
    note.recordName = has("Name") ? value("Name") : listId;
    note.recordId = listId;
    // ListID and EditSequence are always written, ahead of every other field. editSequence has to
    // be the item's current one for the modification to apply.
    document.appendText(mod, QStringLiteral("ListID"), listId);
    document.appendText(mod, QStringLiteral("EditSequence"), editSequence);
    if (has("Name"))
        document.appendText(mod, QStringLiteral("Name"), value("Name"));
    if (has("SalesTaxCodeRef/FullName"))
        document.appendReference(mod,
                                 QStringLiteral("SalesTaxCodeRef"),
                                 value("SalesTaxCodeRef/FullName"));
    // At most one value block is written, and SalesAndPurchaseMod takes precedence. If any of its
    // five paths is present, SalesOrPurchase paths are ignored. For example,
    // {"SalesAndPurchase/SalesPrice", "SalesOrPurchase/Desc"} writes only SalesAndPurchaseMod.
    // With none of the seven paths, no block is written.
    if (has("SalesAndPurchase/SalesDesc") || has("SalesAndPurchase/SalesPrice")
        || has("SalesAndPurchase/PurchaseDesc") || has("SalesAndPurchase/PurchaseCost")
        || has("SalesAndPurchase/PrefVendorRef/FullName")) {
        RequestElement values = document.appendElement(mod, QStringLiteral("SalesAndPurchaseMod"));
        // A text the item did not have is emptied again; a number or a vendor it did not have
        // cannot be taken away by a modification and stays.
        document.appendText(values,
                            QStringLiteral("SalesDesc"),
                            value("SalesAndPurchase/SalesDesc"));
        // Trace: before = {"SalesAndPurchase/SalesPrice": "12.50"} writes SalesDesc "", SalesPrice
        // 12.50 and PurchaseDesc "", with no PurchaseCost or PrefVendorRef.
        if (has("SalesAndPurchase/SalesPrice"))
            document.appendText(values,
                                QStringLiteral("SalesPrice"),
                                value("SalesAndPurchase/SalesPrice"));
        document.appendText(values,
                            QStringLiteral("PurchaseDesc"),
                            value("SalesAndPurchase/PurchaseDesc"));
        if (has("SalesAndPurchase/PurchaseCost"))
            document.appendText(values,
                                QStringLiteral("PurchaseCost"),
                                value("SalesAndPurchase/PurchaseCost"));
        if (has("SalesAndPurchase/PrefVendorRef/FullName"))
            document.appendReference(values,
                                     QStringLiteral("PrefVendorRef"),
                                     value("SalesAndPurchase/PrefVendorRef/FullName"));
    } else if (has("SalesOrPurchase/Desc") || has("SalesOrPurchase/Price")) {
        RequestElement values = document.appendElement(mod, QStringLiteral("SalesOrPurchaseMod"));
        // As in the other block, Desc is always written and is empty when the path is missing.
        // Price is written only when present.
        document.appendText(values, QStringLiteral("Desc"), value("SalesOrPurchase/Desc"));
        if (has("SalesOrPurchase/Price"))
            document.appendText(values, QStringLiteral("Price"), value("SalesOrPurchase/Price"));
    }
}

namespace {

// The header and lines of a held transaction, as an addition (currentLineIds null) or as a
// modification of the transaction it was.
void writeHeldTransaction(RequestDocument &document,
                          const HeldTransaction &before,
                          const QString &editSequence,
                          const QStringList *currentLineIds)
{
    // The kind joins the transaction type with the mode. For example, txnType "Estimate" gives
    // "EstimateMod" or "EstimateAdd", and the request element becomes "EstimateModRq".
    const QString kind
        = before.txnType + (currentLineIds ? QStringLiteral("Mod") : QStringLiteral("Add"));
    RequestElement txn = document.appendRequest(kind + QStringLiteral("Rq"), kind);
    RequestNote &note = document.note();
    note.recordName = before.refNumber;
    note.party = before.party;
    // Only a modification names the existing transaction. A re-add writes no TxnID or EditSequence
    // and leaves note.recordId untouched.
    if (currentLineIds) {
        note.recordId = before.txnId;
        document.appendText(txn, QStringLiteral("TxnID"), before.txnId);
        document.appendText(txn, QStringLiteral("EditSequence"), editSequence);
    }
    // An estimate refers to its party as a customer, and every other type as a vendor;
    // before.party fills either one.
    document.appendReference(txn,
                             before.isEstimate() ? QStringLiteral("CustomerRef")
                                                 : QStringLiteral("VendorRef"),
                             before.party);
    document.appendText(txn, QStringLiteral("TxnDate"), before.txnDate);
    if (before.isEstimate()) {
        RequestElement address = document.appendElement(txn, QStringLiteral("BillAddress"));
        // Address elements follow the order of billAddressFields(). QStringList::value returns an
        // empty text past the end, so a billAddress shorter than the field list writes empty
        // elements for the rest.
        const QStringList &fields = billAddressFields();
        for (qsizetype index = 0; index < fields.size(); ++index)
            document.appendText(address, fields.at(index), before.billAddress.value(index));
        document.appendReference(txn, QStringLiteral("ItemSalesTaxRef"), before.salesTaxItem);
    }
    document.appendText(txn, QStringLiteral("Memo"), before.memo);
    const QString lineName = before.txnType + QStringLiteral("Line")
        + (currentLineIds ? QStringLiteral("Mod") : QStringLiteral("Add"));
    for (const HeldLine &line : before.lines) {
        RequestElement element = document.appendElement(txn, lineName);
        // Trace: currentLineIds {"A", "B"} and held lines A and C. A keeps TxnLineID "A", C is
        // written with "-1", and B gets no element at all.
        if (currentLineIds)
            document.appendText(element,
                                QStringLiteral("TxnLineID"),
                                currentLineIds->contains(line.txnLineId) ? line.txnLineId
                                                                         : QStringLiteral("-1"));
        document.appendReference(element, QStringLiteral("ItemRef"), line.item);
        document.appendText(element, QStringLiteral("Desc"), line.desc);
        // Numbers the line did not have stay out: an empty number is not one QuickBooks reads.
        for (const auto &[name, value] : {std::pair{QStringLiteral("Quantity"), line.quantity},
                                          std::pair{QStringLiteral("Rate"), line.rate},
                                          std::pair{QStringLiteral("Amount"), line.amount}}) {
            if (!value.isEmpty())
                document.appendText(element, name, value);
        }
        // MarkupRate is written only on estimate lines, and a line's CustomerRef only on other
        // types, each only when non-empty.
        if (before.isEstimate() && !line.markupRate.isEmpty())
            document.appendText(element, QStringLiteral("MarkupRate"), line.markupRate);
        if (!before.isEstimate() && !line.customer.isEmpty())
            document.appendReference(element, QStringLiteral("CustomerRef"), line.customer);
    }
}

} // namespace

void addTransactionRestoration(RequestDocument &document,
                               const HeldTransaction &before,
                               const QString &editSequence,
                               const QStringList &currentLineIds)
{
    // Passing an address always selects the Mod path, even for an empty list. An empty list makes
    // every held line "-1".
    writeHeldTransaction(document, before, editSequence, &currentLineIds);
}

void addTransactionReAdd(RequestDocument &document, const HeldTransaction &before)
{
    // The null pointer selects the Add kind; the empty edit sequence is never written on that
    // path.
    writeHeldTransaction(document, before, QString(), nullptr);
}

} // namespace qbxml
