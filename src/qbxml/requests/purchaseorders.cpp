// SPDX-License-Identifier: GPL-3.0-or-later
#include "purchaseorders.h"

#include "amounts.h"
#include "qbxml/jobrecords.h"
#include "qbxml/requestdocument.h"

#include <QList>

namespace qbxml {

common::Status addPurchaseOrderRequest(qbxml::RequestDocument &document,
                                       const qbxml::VendorRecord &vendor,
                                       const qbxml::CustomerRecord &customer,
                                       const QString &dateText,
                                       const qbxml::JobRecords &records)
{
    // The vendor's lines and their amounts first, so that nothing is appended for a vendor
    // without lines or for a line that cannot be computed.
    QList<const qbxml::ItemRecord *> lines;
    QStringList amounts;
    for (const qbxml::ItemRecord &line : records.detailItems()) {
        if (line.prefVendor != vendor.name)
            continue;
        const common::Result<QString> amount
            = lineAmountText(line.quantity, line.purchaseCost, line.fullName);
        if (!amount)
            return common::Failure{amount.error()};
        lines.append(&line);
        amounts.append(amount.value());
    }
    if (lines.isEmpty())
        return common::success();

    QDomElement add = document.appendRequest(QStringLiteral("PurchaseOrderAddRq"),
                                             QStringLiteral("PurchaseOrderAdd"));
    document.note().recordName = vendor.name;
    document.note().party = vendor.name;
    document.appendReference(add, QStringLiteral("VendorRef"), vendor.name);
    document.appendText(add, QStringLiteral("TxnDate"), dateText);
    document.appendText(add, QStringLiteral("Memo"), QString());
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const qbxml::ItemRecord &line = *lines.at(index);
        QDomElement lineAdd = document.appendElement(add, QStringLiteral("PurchaseOrderLineAdd"));
        document.appendReference(lineAdd, QStringLiteral("ItemRef"), line.fullName);
        document.appendText(lineAdd, QStringLiteral("Desc"), line.salesDesc);
        document.appendText(lineAdd, QStringLiteral("Quantity"), line.quantity);
        document.appendText(lineAdd, QStringLiteral("Rate"), line.purchaseCost);
        document.appendText(lineAdd, QStringLiteral("Amount"), amounts.at(index));
        document.appendReference(lineAdd, QStringLiteral("CustomerRef"), customer.name);
    }
    return common::success();
}

} // namespace qbxml
