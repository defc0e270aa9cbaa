// SPDX-License-Identifier: GPL-3.0-or-later
#include "importdocument.h"

#include "jobupdate.h"
#include "qbxml/jobrecords.h"
#include "qbxml/requestdocument.h"
#include "qbxml/requests/datetext.h"
#include "qbxml/requests/deletions.h"
#include "qbxml/requests/estimate.h"
#include "qbxml/requests/items.h"
#include "qbxml/requests/lists.h"
#include "qbxml/requests/purchaseorders.h"
#include "settings/programsettings.h"

namespace importing {

void writeImportDocument(qbxml::RequestDocument &document,
                         const qbxml::JobRecords &records,
                         const QString &estimateDate,
                         const settings::ProgramSettings &settings,
                         const DocumentStages &stages,
                         const DocumentHooks &hooks)
{
    auto status = [&hooks](const char *text) {
        if (hooks.status)
            hooks.status(QString::fromLatin1(text));
    };
    // Narrows the record index to int for the hook. For estimates, the sales-tax item and custom
    // fields the index is 0; for purchase orders it is the vendor's index.
    auto written = [&hooks](DocumentPart part, qsizetype index) {
        if (hooks.written)
            hooks.written(part, int(index));
    };
    // Reaches the failed hook only when the builder returned a non-ok status; a success calls
    // nothing here. The import's hook throws, so written never follows a failure there.
    auto failed = [&hooks](DocumentPart part, qsizetype index, const common::Status &outcome) {
        if (!outcome.ok() && hooks.failed)
            hooks.failed(part, int(index), outcome.error());
    };

    if (stages.accounts) {
        status("Creating Account Requests...");
        for (qsizetype index = 0; index < qsizetype(records.accounts.size()); ++index) {
            qbxml::addAccount(document, records.accounts.at(index));
            written(DocumentPart::Account, index);
        }
    }
    if (stages.customers) {
        status("Creating Customer Requests...");
        for (qsizetype index = 0; index < qsizetype(records.customers.size()); ++index) {
            qbxml::addCustomer(document, records.customers.at(index));
            written(DocumentPart::Customer, index);
        }
    }
    if (stages.vendors) {
        status("Creating Vendor Requests...");
        for (qsizetype index = 0; index < records.vendors.size(); ++index) {
            qbxml::addVendor(document, records.vendors.at(index));
            written(DocumentPart::Vendor, index);
        }
    }
    // The new sales-tax item depends on settings.newTax rather than on a stage switch, so it is
    // written even when every stage is off.
    if (settings.newTax) {
        qbxml::addSalesTaxItem(document, records.salesTax);
        written(DocumentPart::SalesTax, 0);
    }
    // Runs whether or not the item stage is on. This lets the caller look up held items, and set
    // the values they held before, at the point just before items would be written.
    if (hooks.beforeItems)
        hooks.beforeItems();
    if (stages.items) {
        status("Creating Item Requests...");
        for (qsizetype index = 0; index < records.items.size(); ++index) {
            qbxml::addItemRequest(document, records.items.at(index));
            written(DocumentPart::Item, index);
        }
    }
    // Custom-field definitions and values are written in every run, whatever the stages say. Only
    // valueChoice decides, value by value, whether each is added, changed, deleted or skipped.
    status("Creating Custom Def Request...");
    qbxml::addDataExtDefs(document, records);
    status("Creating Custom Data Request...");
    qbxml::addDataExtValues(document, records, hooks.valueChoice);
    written(DocumentPart::CustomFields, 0);
    // Keeping an earlier estimate overrides the estimate stage, so no estimate request is written
    // even when the stage is on.
    if (!hooks.keepEarlierEstimate && stages.estimate) {
        status("Creating Estimate Request...");
        const QString customerJob = qbxml::estimateCustomerReference(records);
        const QString dateText = qbxml::estimateDateText(estimateDate);
        // Both the estimate and each purchase order use the customer at qbxml::customerIndex, so
        // records.customers must hold at least that many entries before this point.
        const qbxml::CustomerRecord &billTo = records.customers[qbxml::customerIndex];
        // The request modifies the held estimate in place only when an update carries one;
        // otherwise a new estimate is added.
        failed(DocumentPart::Estimate,
               0,
               hooks.update && hooks.update->estimate
                   ? qbxml::addEstimateModRequest(document,
                                                  *hooks.update->estimate,
                                                  customerJob,
                                                  dateText,
                                                  billTo,
                                                  records,
                                                  settings)
                   : qbxml::addEstimateRequest(document,
                                               customerJob,
                                               dateText,
                                               billTo,
                                               records,
                                               settings));
        written(DocumentPart::Estimate, 0);
    }
    if (stages.purchaseOrders) {
        status("Creating PO Request(s)...");
        // Exactly one order per vendor, indexed by the vendor's position in records.vendors, so
        // written and failed report the same index the vendor stage used.
        for (qsizetype index = 0; index < records.vendors.size(); ++index) {
            const qbxml::VendorRecord &vendor = records.vendors.at(index);
            if (hooks.keepEarlierPurchaseOrder && hooks.keepEarlierPurchaseOrder(vendor.name))
                continue;
            // Today's date is taken anew for every purchase order.
            const qbxml::CustomerRecord &customer = records.customers[qbxml::customerIndex];
            // A null here, whether there is no update or no held order for this vendor, selects a
            // new order rather than a modification.
            const qbxml::TransactionTarget *held
                = hooks.update ? hooks.update->orderFor(vendor.name) : nullptr;
            failed(DocumentPart::PurchaseOrder,
                   index,
                   held ? qbxml::addPurchaseOrderModRequest(document,
                                                            *held,
                                                            vendor,
                                                            customer,
                                                            qbxml::todayDateText(),
                                                            records)
                        : qbxml::addPurchaseOrderRequest(document,
                                                         vendor,
                                                         customer,
                                                         qbxml::todayDateText(),
                                                         records));
            written(DocumentPart::PurchaseOrder, index);
        }
        // Deletions of orders the update dropped come after every add and modification. They are
        // written only inside the purchase-order stage, so turning that stage off also leaves the
        // dropped orders in place.
        if (hooks.update) {
            for (const qbxml::HeldTransaction &order : hooks.update->droppedOrders) {
                qbxml::addTxnDelete(document, order.txnType, order.txnId);
                // What the order held, so that an undo can add it again.
                document.note().party = order.party;
                document.note().before = order.toJson();
            }
        }
    }
}

} // namespace importing
