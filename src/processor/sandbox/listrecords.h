// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "companyfile.h"
#include "xmlnode.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace processor::sandbox {

class XmlWriter;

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

// QuickBooks keeps at most five levels in a hierarchical list: sublevels 0 to 4.
inline constexpr int deepestSublevel = 4;

// The kind of a list type the sandbox keeps ("Account", "Customer", "Vendor", "ItemSalesTax",
// "ItemNonInventory", "Template", "SalesTaxCode").
const ListKind &listKind(const QString &listType);
bool isKnownListType(const QString &listType);

// The list types a reference aggregate may name, by the rule's reference target.
QStringList referenceListTypes(const QString &referenceList);

// The list types of the Item list: an item reference may name any of them.
QStringList itemListTypes();

// A reference aggregate (ListID | FullName) looked up in the company. A reference whose ListID
// and FullName are both empty names nothing and counts as no reference at all; a ListID, when
// given, wins over the FullName as in QuickBooks.
struct ReferenceLookup
{
    bool named = false;
    QString shown;                    // the value a message quotes
    std::optional<ListRecord> record; // without its fields
};
ReferenceLookup lookUpReference(CompanyFile &company, const XmlNode &reference);

// QuickBooks' 3140 message for a reference that names no record.
QString invalidReference(const XmlNode &reference,
                         const ReferenceLookup &lookup,
                         const ListKind &context);
// The same, the request's object named by the caller ("Estimate", "Estimate line").
QString invalidReference(const XmlNode &reference,
                         const ReferenceLookup &lookup,
                         const QString &context);

// The same message for a reference to the list type, the value it quoted and the request's object.
QString invalidReferenceMessage(const QString &listType,
                                const QString &shown,
                                const QString &context);

// A stored field with every reference (ListID only) completed by the FullName it has now.
XmlNode completed(CompanyFile &company, const XmlNode &node);
// Writes the field as XmlWriter::node writes completed(company, node), without making the
// completed tree.
void writeCompleted(XmlWriter &writer, CompanyFile &company, const XmlNode &node);

// A field QuickBooks returns for every record of the list even when the record was added without
// it, with the value QuickBooks gives it (a customer's JobStatus "None", a vendor's
// IsVendorEligibleFor1099 "false", an account's cash-flow classification and tax line); nothing
// for any other field.
std::optional<XmlNode> alwaysReturnedField(const ListKind &kind,
                                           const QString &name,
                                           const XmlNode &fields);

// The children of the record's *Ret element in their order, each handed to visit as stored or
// made, its references not yet completed; fields is the record's stored fields read as a tree.
void visitRetChildren(const ListKind &kind,
                      const ListRecord &record,
                      const XmlNode &fields,
                      const std::function<void(const XmlNode &)> &visit);

// The record as its *Ret element, references completed with the FullName they have now.
XmlNode retElement(CompanyFile &company, const ListKind &kind, const ListRecord &record);
// The same for a record whose stored fields (record.fields) the caller has just written from
// this tree, which saves reading them back.
XmlNode retElement(CompanyFile &company,
                   const ListKind &kind,
                   const ListRecord &record,
                   const XmlNode &fields);

// Adds the DataExtRet elements of the object for the owners the query names in OwnerID.
void appendDataExtRets(CompanyFile &company,
                       XmlNode &ret,
                       const QString &objectId,
                       const XmlNode &request);

// 3180's message for a record that would be a sixth level.
QString tooDeepMessage(const ListKind &kind, const QString &name);

// The key that puts a hierarchical list in QuickBooks' order: each parent directly followed by
// its children.
QString listSortKey(const ListRecord &record);

} // namespace processor::sandbox
