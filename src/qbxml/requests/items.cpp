// SPDX-License-Identifier: GPL-3.0-or-later
#include "items.h"

#include "qbxml/jobrecords.h"
#include "qbxml/requestdocument.h"

namespace qbxml {

void addItemRequest(qbxml::RequestDocument &document, const qbxml::ItemRecord &item)
{
    // An empty edit sequence means the item was not found in QuickBooks, so it is added; a
    // non-empty one switches every element name below to its Mod form and puts ListID and
    // EditSequence ahead of all other fields.
    const bool modify = !item.editSequence.isEmpty();
    RequestElement content;
    if (modify) {
        content = document.appendRequest(QStringLiteral("ItemNonInventoryModRq"),
                                         QStringLiteral("ItemNonInventoryMod"));
        document.appendText(content, QStringLiteral("ListID"), item.listId);
        document.appendText(content, QStringLiteral("EditSequence"), item.editSequence);
    } else {
        content = document.appendRequest(QStringLiteral("ItemNonInventoryAddRq"),
                                         QStringLiteral("ItemNonInventoryAdd"));
    }
    // The note carries, with this request, the name the request gives the item and, for a
    // modification only, its list id; an added item's list id is not known yet.
    RequestNote &note = document.note();
    // The item's own full name where it is the same text, shared rather than kept twice.
    const QString fullName = fullNameOf(item.parentFullName, item.name);
    note.recordName = fullName == item.fullName ? item.fullName : fullName;
    if (modify)
        note.recordId = item.listId;
    document.appendText(content, QStringLiteral("Name"), item.name);
    // Sent on a modification too, so an item made inactive in QuickBooks is made active again.
    document.appendText(content, QStringLiteral("IsActive"), QStringLiteral("1"));

    // A top-level item gets a single SalesOrPurchase aggregate holding the price alone, and the
    // early return keeps the parent, tax code, descriptions, cost and vendor out of its request.
    if (item.parentFullName.isEmpty()) {
        RequestElement salesOrPurchase
            = document.appendElement(content,
                                     modify ? QStringLiteral("SalesOrPurchaseMod")
                                            : QStringLiteral("SalesOrPurchase"));
        document.appendText(salesOrPurchase, QStringLiteral("Price"), item.salesPrice);
        if (!modify)
            document.appendReference(salesOrPurchase,
                                     QStringLiteral("AccountRef"),
                                     item.incomeAccount);
        return;
    }

    // Both references sit directly in the item element, before the SalesAndPurchase aggregate, and
    // are written even when the record's value is empty.
    document.appendReference(content, QStringLiteral("ParentRef"), item.parentFullName);
    document.appendReference(content, QStringLiteral("SalesTaxCodeRef"), item.salesTaxCode);
    RequestElement salesAndPurchase
        = document.appendElement(content,
                                 modify ? QStringLiteral("SalesAndPurchaseMod")
                                        : QStringLiteral("SalesAndPurchase"));
    document.appendText(salesAndPurchase, QStringLiteral("SalesDesc"), item.salesDesc);
    document.appendText(salesAndPurchase, QStringLiteral("SalesPrice"), item.salesPrice);
    if (!modify) {
        document.appendReference(salesAndPurchase,
                                 QStringLiteral("IncomeAccountRef"),
                                 item.incomeAccount);
    }
    document.appendText(salesAndPurchase, QStringLiteral("PurchaseDesc"), item.purchaseDesc);
    document.appendText(salesAndPurchase, QStringLiteral("PurchaseCost"), item.purchaseCost);
    if (!modify) {
        document.appendReference(salesAndPurchase,
                                 QStringLiteral("ExpenseAccountRef"),
                                 item.expenseAccount);
    }
    // The same name a purchase order compares each line's preferred vendor with, so an item's
    // vendor here decides which vendor's order the line lands on.
    document.appendReference(salesAndPurchase, QStringLiteral("PrefVendorRef"), item.prefVendor);
}

} // namespace qbxml
