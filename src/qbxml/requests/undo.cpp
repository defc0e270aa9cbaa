// SPDX-License-Identifier: GPL-3.0-or-later
#include "undo.h"

#include "qbxml/requestdocument.h"

namespace qbxml {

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
    QDomElement mod = document.appendRequest(QStringLiteral("ItemNonInventoryModRq"),
                                             QStringLiteral("ItemNonInventoryMod"));
    RequestNote &note = document.note();
    note.recordName = has("Name") ? value("Name") : listId;
    note.recordId = listId;
    document.appendText(mod, QStringLiteral("ListID"), listId);
    document.appendText(mod, QStringLiteral("EditSequence"), editSequence);
    if (has("Name"))
        document.appendText(mod, QStringLiteral("Name"), value("Name"));
    if (has("SalesTaxCodeRef/FullName"))
        document.appendReference(mod,
                                 QStringLiteral("SalesTaxCodeRef"),
                                 value("SalesTaxCodeRef/FullName"));
    if (has("SalesAndPurchase/SalesDesc") || has("SalesAndPurchase/SalesPrice")
        || has("SalesAndPurchase/PurchaseDesc") || has("SalesAndPurchase/PurchaseCost")
        || has("SalesAndPurchase/PrefVendorRef/FullName")) {
        QDomElement values = document.appendElement(mod, QStringLiteral("SalesAndPurchaseMod"));
        // A text the item did not have is emptied again; a number or a vendor it did not have
        // cannot be taken away by a modification and stays.
        document.appendText(values,
                            QStringLiteral("SalesDesc"),
                            value("SalesAndPurchase/SalesDesc"));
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
        QDomElement values = document.appendElement(mod, QStringLiteral("SalesOrPurchaseMod"));
        document.appendText(values, QStringLiteral("Desc"), value("SalesOrPurchase/Desc"));
        if (has("SalesOrPurchase/Price"))
            document.appendText(values, QStringLiteral("Price"), value("SalesOrPurchase/Price"));
    }
}

} // namespace qbxml
