// SPDX-License-Identifier: GPL-3.0-or-later
#include "responsekinds.h"

#include <utility>

namespace qbxml {

namespace {

const QList<std::pair<QString, QString>> &createdKinds()
{
    static const QList<std::pair<QString, QString>> kinds{
        {QStringLiteral("AccountAddRs"), QStringLiteral("account")},
        {QStringLiteral("CustomerAddRs"), QStringLiteral("customer")},
        {QStringLiteral("VendorAddRs"), QStringLiteral("vendor")},
        {QStringLiteral("ItemSalesTaxAddRs"), QStringLiteral("sales-tax item")},
        {QStringLiteral("ItemNonInventoryAddRs"), QStringLiteral("item")},
        {QStringLiteral("DataExtDefAddRs"), QStringLiteral("custom field")},
        {QStringLiteral("DataExtAddRs"), QStringLiteral("custom value")},
        {QStringLiteral("EstimateAddRs"), QStringLiteral("estimate")},
        {QStringLiteral("PurchaseOrderAddRs"), QStringLiteral("purchase order")},
    };
    return kinds;
}

} // namespace

const QList<QString> &createdRecordKinds()
{
    static const QList<QString> names = [] {
        QList<QString> list;
        for (const auto &kind : createdKinds())
            list.append(kind.second);
        return list;
    }();
    return names;
}

QString createdRecordKind(QStringView responseName)
{
    for (const auto &kind : createdKinds()) {
        if (kind.first == responseName)
            return kind.second;
    }
    return QString();
}

bool isModification(QStringView responseName)
{
    return responseName == QLatin1String("ItemNonInventoryModRs")
        || responseName == QLatin1String("DataExtModRs")
        || responseName == QLatin1String("DataExtDelRs");
}

} // namespace qbxml
