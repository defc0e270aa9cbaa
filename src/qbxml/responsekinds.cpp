// SPDX-License-Identifier: GPL-3.0-or-later
#include "responsekinds.h"

#include <utility>

namespace qbxml {

namespace {

// Maps each creating request kind to its summary name. This list's order is the order
// createdRecordKinds() returns.
const QList<std::pair<QString, QString>> &createdKinds()
{
    static const QList<std::pair<QString, QString>> kinds{
        {QStringLiteral("AccountAdd"), QStringLiteral("account")},
        {QStringLiteral("CustomerAdd"), QStringLiteral("customer")},
        {QStringLiteral("VendorAdd"), QStringLiteral("vendor")},
        {QStringLiteral("ItemSalesTaxAdd"), QStringLiteral("sales-tax item")},
        {QStringLiteral("ItemNonInventoryAdd"), QStringLiteral("item")},
        {QStringLiteral("DataExtDefAdd"), QStringLiteral("custom field")},
        {QStringLiteral("DataExtAdd"), QStringLiteral("custom value")},
        {QStringLiteral("EstimateAdd"), QStringLiteral("estimate")},
        {QStringLiteral("PurchaseOrderAdd"), QStringLiteral("purchase order")},
    };
    return kinds;
}

} // namespace

const QList<QString> &createdRecordKinds()
{
    // Built once, on first use, from createdKinds(), so the names and their order always match
    // what createdRecordKind can return.
    static const QList<QString> names = [] {
        QList<QString> list;
        for (const auto &kind : createdKinds())
            list.append(kind.second);
        return list;
    }();
    return names;
}

QString createdRecordKind(QStringView requestKind)
{
    // Linear search that returns the first match. An unlisted kind such as "ItemNonInventoryMod"
    // yields an empty QString.
    for (const auto &kind : createdKinds()) {
        if (kind.first == requestKind)
            return kind.second;
    }
    return QString();
}

bool isModification(QStringView requestKind)
{
    // None of these kinds appears in createdKinds(), so no request kind counts as both a creation
    // and a modification. DataExtDel is counted here too.
    return requestKind == QLatin1String("ItemNonInventoryMod")
        || requestKind == QLatin1String("DataExtMod") || requestKind == QLatin1String("DataExtDel")
        || requestKind == QLatin1String("EstimateMod")
        || requestKind == QLatin1String("PurchaseOrderMod");
}

} // namespace qbxml
