// SPDX-License-Identifier: GPL-3.0-or-later
#include "listrecords.h"

#include "qbxmlrules.h"
#include "requestreader.h"
#include "xmlwriter.h"

#include <QHash>

namespace processor::sandbox {

namespace {

// Splits a space-separated field list into names. Empty parts are skipped, so a doubled or
// trailing space where adjacent literals meet yields no empty name.
QStringList words(const char *text)
{
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The list kinds keyed by listType, built once on the first call by the lambda below and shared by
// listKind and isKnownListType. The table is never changed afterwards, so the references listKind
// hands out stay valid.
const QHash<QString, ListKind> &kinds()
{
    static const QHash<QString, ListKind> table = [] {
        QHash<QString, ListKind> result;
        // QHash::insert replaces an existing key, so a later kind with the same listType would
        // silently take the place of the earlier one.
        auto add = [&result](ListKind kind) {
            result.insert(kind.listType, kind);
        };
        // Arguments follow ListKind's field order: listType, nameSpace, addElement, retElement,
        // nameField, hasFullName, balanceFields, retOrder. An account is hierarchical (ParentRef
        // and Sublevel in its order) and fills both Balance and TotalBalance from the opening
        // balance.
        add({QStringLiteral("Account"),
             QStringLiteral("Account"),
             QStringLiteral("AccountAdd"),
             QStringLiteral("AccountRet"),
             QStringLiteral("account name"),
             true,
             {QStringLiteral("Balance"), QStringLiteral("TotalBalance")},
             words("IsActive ParentRef Sublevel AccountType DetailAccountType SpecialAccountType "
                   "IsTaxAccount AccountNumber BankNumber LastCheckNumber Desc Balance "
                   "TotalBalance SalesTaxCodeRef TaxLineInfoRet CashFlowClassification "
                   "CurrencyRef DataExtRet")});
        add({QStringLiteral("Customer"),
             QStringLiteral("Name"),
             QStringLiteral("CustomerAdd"),
             QStringLiteral("CustomerRet"),
             QStringLiteral("customer name"),
             true,
             {QStringLiteral("Balance"), QStringLiteral("TotalBalance")},
             words("IsActive ClassRef ParentRef Sublevel CompanyName Salutation FirstName "
                   "MiddleName LastName Suffix JobTitle BillAddress BillAddressBlock ShipAddress "
                   "ShipAddressBlock ShipToAddress PrintAs Phone Mobile Pager AltPhone Fax Email "
                   "Cc Contact AltContact AdditionalContactRef ContactsRet CustomerTypeRef "
                   "TermsRef SalesRepRef Balance TotalBalance SalesTaxCodeRef ItemSalesTaxRef "
                   "SalesTaxCountry ResaleNumber AccountNumber CreditLimit "
                   "PreferredPaymentMethodRef CreditCardInfo JobStatus JobStartDate "
                   "JobProjectedEndDate JobEndDate JobDesc JobTypeRef Notes AdditionalNotesRet "
                   "IsStatementWithParent DeliveryMethod PreferredDeliveryMethod PriceLevelRef "
                   "ExternalGUID TaxRegistrationNumber CurrencyRef DataExtRet")});
        // hasFullName is false, so a vendor's Ret element carries Name but no FullName. Only
        // Balance is set from the opening balance.
        add({QStringLiteral("Vendor"),
             QStringLiteral("Name"),
             QStringLiteral("VendorAdd"),
             QStringLiteral("VendorRet"),
             QStringLiteral("vendor name"),
             false,
             {QStringLiteral("Balance")},
             words("IsActive ClassRef IsTaxAgency CompanyName Salutation FirstName MiddleName "
                   "LastName Suffix JobTitle VendorAddress VendorAddressBlock ShipAddress Phone "
                   "Mobile Pager AltPhone Fax Email Cc Contact AltContact AdditionalContactRef "
                   "ContactsRet NameOnCheck AccountNumber Notes AdditionalNotesRet VendorTypeRef "
                   "TermsRef CreditLimit VendorTaxIdent IsVendorEligibleFor1099 Balance "
                   "BillingRateRef ExternalGUID SalesTaxCodeRef SalesTaxCountry IsSalesTaxAgency "
                   "SalesTaxReturnRef TaxRegistrationNumber ReportingPeriod "
                   "IsTaxTrackedOnPurchases TaxOnPurchasesAccountRef IsTaxTrackedOnSales "
                   "TaxOnSalesAccountRef IsTaxOnTax PrefillAccountRef CurrencyRef DataExtRet")});
        // A sales tax item has no FullName and no balance fields. The non-inventory item that
        // follows keeps FullName, ParentRef and Sublevel.
        add({QStringLiteral("ItemSalesTax"),
             QStringLiteral("Item"),
             QStringLiteral("ItemSalesTaxAdd"),
             QStringLiteral("ItemSalesTaxRet"),
             QStringLiteral("item name"),
             false,
             {},
             words("BarCodeValue IsActive ClassRef ItemDesc TaxRate TaxVendorRef "
                   "SalesTaxReturnLineRef ExternalGUID DataExtRet")});
        add({QStringLiteral("ItemNonInventory"),
             QStringLiteral("Item"),
             QStringLiteral("ItemNonInventoryAdd"),
             QStringLiteral("ItemNonInventoryRet"),
             QStringLiteral("item name"),
             true,
             {},
             words("BarCodeValue IsActive ClassRef ParentRef Sublevel ManufacturerPartNumber "
                   "UnitOfMeasureSetRef IsTaxIncluded SalesTaxCodeRef SalesOrPurchase "
                   "SalesAndPurchase ExternalGUID DataExtRet")});
        // The forms every new company has; the sandbox adds the ones its transactions name when
        // the first of them is entered.
        add({QStringLiteral("Template"),
             QStringLiteral("Template"),
             QString(),
             QStringLiteral("TemplateRet"),
             QStringLiteral("template name"),
             false,
             {},
             words("IsActive TemplateType")});
        // As for Template, addElement is a null QString here.
        add({QStringLiteral("SalesTaxCode"),
             QStringLiteral("SalesTaxCode"),
             QString(),
             QStringLiteral("SalesTaxCodeRet"),
             QStringLiteral("sales tax code name"),
             false,
             {},
             words("IsActive IsTaxable Desc")});
        return result;
    }();
    return table;
}

// A leaf element: only name and text are set, so it has no children and no attributes.
XmlNode textNode(const QString &name, const QString &text)
{
    XmlNode node;
    node.name = name;
    node.text = text;
    return node;
}

} // namespace

namespace {

// A reference that names its record by ListID alone.
bool isBareReference(const XmlNode &node)
{
    // A CustomerRef holding only ListID is bare. One holding a FullName, with or without a ListID,
    // is not. The name test keeps elements such as CustomerRet, which hold a ListID but no
    // FullName, from being taken as references.
    return node.name.endsWith(QLatin1String("Ref")) && node.child(QStringLiteral("ListID"))
        && !node.child(QStringLiteral("FullName"));
}

// A depth-first search that stops at the first bare reference, whether the node itself or any
// descendant.
bool needsCompletion(const XmlNode &node)
{
    if (isBareReference(node))
        return true;
    for (const XmlNode &child : node.children) {
        if (needsCompletion(child))
            return true;
    }
    return false;
}

} // namespace

XmlNode completed(CompanyFile &company, const XmlNode &node)
{
    // The node is shared, not copied, and only the branches that hold a bare reference are made
    // anew: a transaction's fields run to thousands of elements.
    XmlNode result = node;
    // Reads the untouched node.children while writing into result.children. Assigning to
    // result.children[index] detaches only the branches that need it.
    for (qsizetype index = 0; index < node.children.size(); ++index) {
        if (needsCompletion(node.children.at(index)))
            result.children[index] = completed(company, node.children.at(index));
    }
    // The FullName goes after the existing children, so it follows the ListID. When fullNameOf
    // gives nothing, the reference keeps its ListID alone.
    if (isBareReference(node)) {
        if (const std::optional<QString> fullName
            = company.fullNameOf(node.childText(QStringLiteral("ListID"))))
            result.children.append(textNode(QStringLiteral("FullName"), *fullName));
    }
    return result;
}

void writeCompleted(XmlWriter &writer, CompanyFile &company, const XmlNode &node)
{
    // A bare reference always has a ListID child, so it never takes this leaf branch and always
    // reaches the FullName step below.
    if (node.children.isEmpty()) {
        writer.element(node.name, node.text);
        return;
    }
    writer.start(node.name, node.attributes);
    for (const XmlNode &child : node.children)
        writeCompleted(writer, company, child);
    // FullName is written after the children, in the same place where completed appends it, so
    // both paths give the same element order.
    if (isBareReference(node)) {
        if (const std::optional<QString> fullName
            = company.fullNameOf(node.childText(QStringLiteral("ListID"))))
            writer.element(QStringLiteral("FullName"), *fullName);
    }
    writer.end();
}

const ListKind &listKind(const QString &listType)
{
    // Precondition: listType must be a key of kinds(). The Q_ASSERT checks this only in debug
    // builds, so callers holding a name taken from a request should test isKnownListType first.
    const auto found = kinds().constFind(listType);
    Q_ASSERT(found != kinds().constEnd());
    return found.value();
}

bool isKnownListType(const QString &listType)
{
    return kinds().contains(listType);
}

// For example, "Item" gives all three item lists, "Entity" the four name lists, and "Customer"
// just itself.
QStringList referenceListTypes(const QString &referenceList)
{
    // A sales tax reference may also name a sales tax group.
    if (referenceList == QLatin1String("ItemSalesTax"))
        return {QStringLiteral("ItemSalesTax"), QStringLiteral("ItemSalesTaxGroup")};
    if (referenceList == QLatin1String("Item"))
        return itemListTypes();
    if (referenceList == QLatin1String("Entity"))
        return {QStringLiteral("Customer"),
                QStringLiteral("Vendor"),
                QStringLiteral("Employee"),
                QStringLiteral("OtherName")};
    // Lists the sandbox does not keep (classes, terms, currencies, ...) are empty: a reference
    // into one never resolves, as in a new company without such records.
    return {referenceList};
}

QStringList itemListTypes()
{
    return {QStringLiteral("ItemNonInventory"),
            QStringLiteral("ItemSalesTax"),
            QStringLiteral("ItemSalesTaxGroup")};
}

// Takes the target list from the rule attached to the node, so the reference must carry its rule.
ReferenceLookup lookUpReference(CompanyFile &company, const XmlNode &reference)
{
    ReferenceLookup lookup;
    const QString listId = reference.childText(QStringLiteral("ListID"));
    const QString fullName = reference.childText(QStringLiteral("FullName"));
    // With neither value given, or both empty, named stays false, shown stays empty and there is
    // no record.
    if (listId.isEmpty() && fullName.isEmpty())
        return lookup;
    lookup.named = true;
    const QStringList types = referenceListTypes(reference.rule->referenceList);
    // ListID wins when both are given. shown quotes whichever value was searched, so the message
    // names that value.
    if (!listId.isEmpty()) {
        lookup.shown = listId;
        lookup.record = company.findEntryById(types, listId);
    } else {
        lookup.shown = fullName;
        lookup.record = company.findEntryByFullName(types, fullName);
    }
    return lookup;
}

QString invalidReference(const XmlNode &reference,
                         const ReferenceLookup &lookup,
                         const ListKind &context)
{
    // The context kind's listType is the object named, such as "Customer" for a customer being
    // added.
    return invalidReference(reference, lookup, context.listType);
}

QString invalidReference(const XmlNode &reference,
                         const ReferenceLookup &lookup,
                         const QString &context)
{
    // The target is the rule's list, the quoted value is the one the lookup searched, and the
    // context is the caller's object.
    return invalidReferenceMessage(reference.rule->referenceList, lookup.shown, context);
}

QString invalidReferenceMessage(const QString &listType,
                                const QString &shown,
                                const QString &context)
{
    // QuickBooks names every kind of item "Item" in this message.
    const QString target
        = listType.startsWith(QLatin1String("Item")) ? QStringLiteral("Item") : listType;
    // Example trace: listType "ItemNonInventory", shown "Widget", context "Estimate line" gives
    // "...to QuickBooks Item \"Widget\" in the Estimate line." followed by the fixed error text.
    // The two spaces after each sentence are part of the expected text.
    return QStringLiteral("There is an invalid reference to QuickBooks %1 \"%2\" in the %3.  "
                          "QuickBooks error message: Invalid argument.  The specified record does "
                          "not exist in the list.")
        .arg(target, shown, context);
}

namespace {

// The cash-flow section QuickBooks puts a new account of the type in: working capital under
// operating activities, long-term assets under investing, long-term debt and equity under
// financing, and accounts of the income statement and bank accounts in none of them.
QString cashFlowClassification(const QString &accountType)
{
    static const QHash<QString, QString> sections = {
        {QStringLiteral("AccountsReceivable"), QStringLiteral("Operating")},
        {QStringLiteral("OtherCurrentAsset"), QStringLiteral("Operating")},
        {QStringLiteral("AccountsPayable"), QStringLiteral("Operating")},
        {QStringLiteral("CreditCard"), QStringLiteral("Operating")},
        {QStringLiteral("OtherCurrentLiability"), QStringLiteral("Operating")},
        {QStringLiteral("FixedAsset"), QStringLiteral("Investing")},
        {QStringLiteral("OtherAsset"), QStringLiteral("Investing")},
        {QStringLiteral("LongTermLiability"), QStringLiteral("Financing")},
        {QStringLiteral("Equity"), QStringLiteral("Financing")},
    };
    // Types missing from the table, such as Bank, Income or Expense, and an empty AccountType all
    // give NotApplicable. For example, FixedAsset gives Investing.
    return sections.value(accountType, QStringLiteral("NotApplicable"));
}

} // namespace

std::optional<XmlNode> alwaysReturnedField(const ListKind &kind,
                                           const QString &name,
                                           const XmlNode &fields)
{
    // True only when both the kind's listType and the requested field name match.
    const auto is = [&](const char *listType, const char *field) {
        return kind.listType == QLatin1String(listType) && name == QLatin1String(field);
    };
    // visitRetChildren asks for these only when the stored fields lack the element, so a value the
    // request gave is never overridden.
    if (is("Customer", "JobStatus") || is("Customer", "PreferredDeliveryMethod"))
        return textNode(name, QStringLiteral("None"));
    if (is("Vendor", "IsVendorEligibleFor1099"))
        return textNode(name, QStringLiteral("false"));
    // Derived from the AccountType stored for the account, through cashFlowClassification above.
    if (is("Account", "CashFlowClassification"))
        return textNode(name,
                        cashFlowClassification(fields.childText(QStringLiteral("AccountType"))));
    if (is("Account", "TaxLineInfoRet")) {
        // The tax line the request assigned, or QuickBooks' "<Unassigned>" line.
        XmlNode taxLine;
        taxLine.name = name;
        // Surrounding whitespace is dropped, so a blank TaxLineID counts as none and gives the
        // unassigned line.
        const QString taxLineId = fields.childText(QStringLiteral("TaxLineID")).trimmed();
        if (taxLineId.isEmpty()) {
            taxLine.children
                = {textNode(QStringLiteral("TaxLineID"), QStringLiteral("0")),
                   textNode(QStringLiteral("TaxLineName"), QStringLiteral("<Unassigned>"))};
        } else {
            // When an ID is given, only TaxLineID is returned. No TaxLineName is looked up for it.
            taxLine.children = {textNode(QStringLiteral("TaxLineID"), taxLineId)};
        }
        return taxLine;
    }
    return std::nullopt;
}

XmlNode retElement(CompanyFile &company, const ListKind &kind, const ListRecord &record)
{
    // Parses record.fields on every call. The four-argument overload skips this when the caller
    // already holds the tree.
    return retElement(company, kind, record, readStoredFragment(record.fields));
}

void visitRetChildren(const ListKind &kind,
                      const ListRecord &record,
                      const XmlNode &fields,
                      const std::function<void(const XmlNode &)> &visit)
{
    // The fixed head, always in this order, comes before the kind's retOrder. FullName is included
    // only for kinds that have one.
    visit(textNode(QStringLiteral("ListID"), record.listId));
    visit(textNode(QStringLiteral("TimeCreated"), record.timeCreated));
    visit(textNode(QStringLiteral("TimeModified"), record.timeModified));
    visit(textNode(QStringLiteral("EditSequence"), record.editSequence));
    visit(textNode(QStringLiteral("Name"), record.name));
    if (kind.hasFullName)
        visit(textNode(QStringLiteral("FullName"), record.fullName));
    for (const QString &name : kind.retOrder) {
        // IsActive comes from the record's own flag, written as "true" or "false", never from the
        // stored fields.
        if (name == QLatin1String("IsActive")) {
            visit(textNode(name, record.active ? QStringLiteral("true") : QStringLiteral("false")));
        } else if (name == QLatin1String("ParentRef")) {
            // A top-level record, with an empty parentId, gets no ParentRef. The one made here
            // holds only the ListID; retElement's pass through completed adds the parent's current
            // FullName.
            if (!record.parentId.isEmpty()) {
                XmlNode parent;
                parent.name = name;
                parent.children.append(textNode(QStringLiteral("ListID"), record.parentId));
                visit(parent);
            }
        } else if (name == QLatin1String("Sublevel")) {
            visit(textNode(name, QString::number(record.sublevel)));
        } else {
            bool given = false;
            // Every stored child with the name is visited, in stored order, so repeated elements
            // such as AdditionalContactRef come out together at the name's place. Stored fields
            // whose names are not in retOrder, such as OpenBalance, are never visited. Each name
            // rescans all stored children.
            for (const XmlNode &field : fields.children) {
                if (field.name == name) {
                    given = true;
                    visit(field);
                }
            }
            // Defaults apply only when the request stored no element of that name.
            if (!given) {
                if (const std::optional<XmlNode> field = alwaysReturnedField(kind, name, fields))
                    visit(*field);
            }
        }
    }
}

XmlNode retElement(CompanyFile &company,
                   const ListKind &kind,
                   const ListRecord &record,
                   const XmlNode &fields)
{
    XmlNode ret;
    ret.name = kind.retElement;
    // Each child, whether stored or made, goes through completed, so bare references, ParentRef
    // included, gain the FullName they have now.
    visitRetChildren(kind, record, fields, [&](const XmlNode &child) {
        ret.children.append(completed(company, child));
    });
    return ret;
}

} // namespace processor::sandbox
