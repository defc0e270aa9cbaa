// SPDX-License-Identifier: GPL-3.0-or-later
#include "estimate.h"

#include "amounts.h"
#include "heldtransaction.h"
#include "qbxml/jobrecords.h"
#include "qbxml/requestdocument.h"
#include "settings/programsettings.h"

#include <QList>

namespace qbxml {

namespace {

// The two computed texts of one line, kept at the same index as the line in detailItems.
struct LineNumbers
{
    QString amount;
    QString markupRate;
};

} // namespace

QString salesTaxItemName(const settings::ProgramSettings &settings)
{
    // The name is built from the rate text as it stands, so taxRate "7.25" gives "Sales Tax @
    // 7.25%".
    if (settings.newTax)
        return QStringLiteral("Sales Tax @ ") + settings.taxRate + QLatin1Char('%');
    return settings.existingTaxName;
}

QString estimateCustomerReference(const qbxml::JobRecords &records)
{
    // Takes the records at customerIndex and jobIndex and joins their names, giving for example
    // "Smith:Kitchen".
    return records.customers[qbxml::customerIndex].name + QLatin1Char(':')
        + records.customers[qbxml::jobIndex].name;
}

namespace {

// The estimate's request, an addition or (with a target) a modification of a held estimate: the
// two carry the same header and lines, the modification its ids first.
common::Status writeEstimate(qbxml::RequestDocument &document,
                             const QString &customerJobFullName,
                             const QString &dateText,
                             const qbxml::CustomerRecord &billTo,
                             const qbxml::JobRecords &records,
                             const settings::ProgramSettings &settings,
                             const TransactionTarget *target)
{
    const std::span<const qbxml::ItemRecord> lines = records.detailItems();
    // An empty job still counts as a success, so the caller goes on with its other requests.
    if (lines.empty())
        return common::success();

    // Every number first, so that a line that cannot be computed leaves the document as it was.
    QList<LineNumbers> numbers;
    numbers.reserve(qsizetype(lines.size()));
    for (const qbxml::ItemRecord &line : lines) {
        const common::Result<QString> amount
            = lineAmountText(line.quantity, line.purchaseCost, line.fullName);
        // The first failing line ends the work, and the numbers already computed are dropped. No
        // appendRequest has run yet.
        if (!amount)
            return common::Failure{amount.error()};
        const common::Result<QString> markup
            = lineMarkupRateText(line.salesPrice, line.purchaseCost, line.quantity, line.fullName);
        if (!markup)
            return common::Failure{markup.error()};
        numbers.append({amount.value(), markup.value()});
    }

    // One text picks both names: for example "EstimateMod" gives the request "EstimateModRq" and
    // the body "EstimateMod".
    const QString kind = target ? QStringLiteral("EstimateMod") : QStringLiteral("EstimateAdd");
    RequestElement add = document.appendRequest(kind + QStringLiteral("Rq"), kind);
    document.note().recordName = customerJobFullName;
    document.note().party = customerJobFullName;
    // For a modification, the note keeps the held estimate's id and its JSON as the state before.
    // TxnID and EditSequence come ahead of the header, which the add and the mod share.
    if (target) {
        document.note().recordId = target->held.txnId;
        document.note().before = target->held.toJson();
        document.appendText(add, QStringLiteral("TxnID"), target->held.txnId);
        document.appendText(add, QStringLiteral("EditSequence"), target->held.editSequence);
    }
    document.appendReference(add, QStringLiteral("CustomerRef"), customerJobFullName);
    document.appendText(add, QStringLiteral("TxnDate"), dateText);
    // The bill-to address goes out as seven elements, taken from the customer record given as
    // billTo.
    RequestElement address = document.appendElement(add, QStringLiteral("BillAddress"));
    document.appendText(address, QStringLiteral("Addr1"), billTo.billAddr1);
    document.appendText(address, QStringLiteral("Addr2"), billTo.billAddr2);
    document.appendText(address, QStringLiteral("Addr3"), billTo.billAddr3);
    document.appendText(address, QStringLiteral("Addr4"), billTo.billAddr4);
    document.appendText(address, QStringLiteral("City"), billTo.billCity);
    document.appendText(address, QStringLiteral("State"), billTo.billState);
    document.appendText(address, QStringLiteral("PostalCode"), billTo.billPostalCode);
    document.appendReference(add, QStringLiteral("ItemSalesTaxRef"), salesTaxItemName(settings));
    // Memo is written with an empty text.
    document.appendText(add, QStringLiteral("Memo"), QString());

    qsizetype index = 0;
    for (const qbxml::ItemRecord &line : lines) {
        // The line element name follows the request kind, so a mod carries only EstimateLineMod
        // elements.
        RequestElement lineAdd = document.appendElement(add,
                                                        target ? QStringLiteral("EstimateLineMod")
                                                               : QStringLiteral("EstimateLineAdd"));
        if (target)
            document.appendText(lineAdd, QStringLiteral("TxnLineID"), target->lineIds.value(index));
        document.appendReference(lineAdd, QStringLiteral("ItemRef"), line.fullName);
        document.appendText(lineAdd, QStringLiteral("Desc"), line.salesDesc);
        document.appendText(lineAdd, QStringLiteral("Quantity"), line.quantity);
        document.appendText(lineAdd, QStringLiteral("Rate"), line.purchaseCost);
        // numbers was filled in the same order as lines, so index picks this line's amount and
        // markup.
        document.appendText(lineAdd, QStringLiteral("Amount"), numbers.at(index).amount);
        document.appendText(lineAdd, QStringLiteral("MarkupRate"), numbers.at(index).markupRate);
        ++index;
    }
    return common::success();
}

} // namespace

common::Status addEstimateRequest(qbxml::RequestDocument &document,
                                  const QString &customerJobFullName,
                                  const QString &dateText,
                                  const qbxml::CustomerRecord &billTo,
                                  const qbxml::JobRecords &records,
                                  const settings::ProgramSettings &settings)
{
    // A null target makes writeEstimate build an EstimateAdd.
    return writeEstimate(document, customerJobFullName, dateText, billTo, records, settings, nullptr);
}

common::Status addEstimateModRequest(qbxml::RequestDocument &document,
                                     const TransactionTarget &target,
                                     const QString &customerJobFullName,
                                     const QString &dateText,
                                     const qbxml::CustomerRecord &billTo,
                                     const qbxml::JobRecords &records,
                                     const settings::ProgramSettings &settings)
{
    // Passing the target's address makes writeEstimate build the EstimateMod form with the held
    // ids.
    return writeEstimate(document, customerJobFullName, dateText, billTo, records, settings, &target);
}

} // namespace qbxml
