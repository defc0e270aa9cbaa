// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "qbxml/requests/customfields.h"

#include <QString>

#include <functional>

namespace qbxml {
class RequestDocument;
struct JobRecords;
} // namespace qbxml
namespace settings {
struct ProgramSettings;
}

namespace importing {

struct JobUpdate;

// The stages of an import document the settings allow.
struct DocumentStages
{
    bool accounts = true;
    bool customers = true;
    bool vendors = true;
    bool items = true;
    bool estimate = true;
    bool purchaseOrders = true;
};

// The part of the job a request was written for.
enum class DocumentPart {
    Account,
    Customer,
    Vendor,
    SalesTax,
    Item,
    CustomFields, // the definitions and values, written as one part
    Estimate,
    PurchaseOrder,
};

// What the writer asks of its caller while it writes; every hook may be left empty.
struct DocumentHooks
{
    // The status text of a stage ("Creating Item Requests...").
    std::function<void(const QString &status)> status;
    // Called before the item requests: the import looks up the items QuickBooks holds then, so
    // that they go out as modifications.
    std::function<void()> beforeItems;
    // Whether a custom value is added, changed, removed or left (an earlier import set it).
    qbxml::ValueChoice valueChoice;
    // An earlier import's estimate stays, and no second one is written.
    bool keepEarlierEstimate = false;
    // An earlier import's purchase order for the vendor stays, and no second one is written.
    std::function<bool(const QString &vendorName)> keepEarlierPurchaseOrder;
    // An update of a job imported before: the held estimate and the vendors' held purchase orders
    // are modified in place rather than added again, and the purchase orders of vendors no longer
    // in the job are deleted after the others.
    const JobUpdate *update = nullptr;
    // Called once the requests of a record are written: the part and the record's index in its
    // table (accounts, customers, vendors, items; the vendor of a purchase order; 0 otherwise).
    std::function<void(DocumentPart part, int index)> written;
    // A transaction whose numbers cannot be written (a line's amount or markup does not
    // compute): the part, the index as for written, and the reason. Its request is not written.
    std::function<void(DocumentPart part, int index, const QString &reason)> failed;
};

// The one writer of an import document, for the check and for the import alike, so that the check
// looks at exactly what the import sends: the requests of the job in the import's order (accounts,
// customer and job, vendors, the new sales-tax item, items, custom fields and their values, the
// estimate, one purchase order per vendor), each stage as the stages allow. estimateDate is the
// job's date as the file holds it.
void writeImportDocument(qbxml::RequestDocument &document,
                         const qbxml::JobRecords &records,
                         const QString &estimateDate,
                         const settings::ProgramSettings &settings,
                         const DocumentStages &stages,
                         const DocumentHooks &hooks = {});

} // namespace importing
