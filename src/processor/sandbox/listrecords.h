// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "companyfile.h"
#include "xmlnode.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace processor::sandbox {

// How one of the company's lists is kept and answered.
struct ListKind
{
    QString listType;   // "Customer"; also the object named in messages
    QString nameSpace;  // customers, jobs and vendors share "Name"
    QString addElement; // "CustomerAdd"
    QString retElement; // "CustomerRet"
    QString nameField;  // the field named in the colon message: "customer name"
    bool hasFullName = true;
    QStringList balanceFields; // set from the opening balance: "Balance", "TotalBalance"
    // The *Ret element's children after ListID, TimeCreated, TimeModified, EditSequence, Name
    // and FullName, in QuickBooks' order. IsActive, ParentRef and Sublevel come from the record
    // itself, every other name from the record's stored fields.
    QStringList retOrder;

    QStringList listTypes() const { return {listType}; }
};

// The kind of a list type the sandbox keeps ("Account", "Customer", "Vendor", "ItemSalesTax",
// "SalesTaxCode").
const ListKind &listKind(const QString &listType);
bool isKnownListType(const QString &listType);

// The list types a reference aggregate may name, by the rule's reference target.
QStringList referenceListTypes(const QString &referenceList);

// A reference aggregate (ListID | FullName) looked up in the company. A reference whose ListID
// and FullName are both empty names nothing and counts as no reference at all; a ListID, when
// given, wins over the FullName as in QuickBooks.
struct ReferenceLookup
{
    bool named = false;
    QString shown; // the value a message quotes
    std::optional<ListRecord> record;
};
ReferenceLookup lookUpReference(CompanyFile &company, const XmlNode &reference);

// QuickBooks' 3140 message for a reference that names no record.
QString invalidReference(const XmlNode &reference,
                         const ReferenceLookup &lookup,
                         const ListKind &context);

// The record as its *Ret element, references completed with the FullName they have now.
XmlNode retElement(CompanyFile &company, const ListKind &kind, const ListRecord &record);

} // namespace processor::sandbox
