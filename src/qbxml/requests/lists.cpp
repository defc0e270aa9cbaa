// SPDX-License-Identifier: GPL-3.0-or-later
#include "lists.h"

#include "qbxml/jobrecords.h"
#include "qbxml/requestdocument.h"

namespace qbxml {

namespace {

// The IsActive value of every add request in this file, so each new list record is created active.
const QString active = QStringLiteral("1");

// Holds references to seven fields of one record, not copies; each Address is a temporary of a
// single appendAddress call and ends with that call, before its record can.
struct Address
{
    const QString &addr1;
    const QString &addr2;
    const QString &addr3;
    const QString &addr4;
    const QString &city;
    const QString &state;
    const QString &postalCode;
};

// Appends one address element under the given parent, named by the caller (BillAddress,
// ShipAddress or VendorAddress), with its seven children always in the order Addr1, Addr2, Addr3,
// Addr4, City, State, PostalCode.
void appendAddress(RequestDocument &document,
                   RequestElement parent,
                   const QString &name,
                   const Address &address)
{
    RequestElement element = document.appendElement(parent, name);
    document.appendText(element, QStringLiteral("Addr1"), address.addr1);
    document.appendText(element, QStringLiteral("Addr2"), address.addr2);
    document.appendText(element, QStringLiteral("Addr3"), address.addr3);
    document.appendText(element, QStringLiteral("Addr4"), address.addr4);
    document.appendText(element, QStringLiteral("City"), address.city);
    document.appendText(element, QStringLiteral("State"), address.state);
    document.appendText(element, QStringLiteral("PostalCode"), address.postalCode);
}

} // namespace

void addAccount(RequestDocument &document, const AccountRecord &account)
{
    // The parent's request is appended before the child's, so the ParentRef below names an account
    // whose add comes earlier in the document; two accounts of one parent each append it again.
    if (!account.parentName.isEmpty())
        addParentAccount(document, account);

    RequestElement add
        = document.appendRequest(QStringLiteral("AccountAddRq"), QStringLiteral("AccountAdd"));
    // The note takes the full name built from parent and name, while Name carries the bare name
    // and ParentRef the link.
    document.note().recordName = fullNameOf(account.parentName, account.name);
    document.appendText(add, QStringLiteral("Name"), account.name);
    document.appendText(add, QStringLiteral("IsActive"), active);
    // Written even without a parent: an empty FullName refers to no account.
    document.appendReference(add, QStringLiteral("ParentRef"), account.parentName);
    document.appendText(add, QStringLiteral("AccountType"), account.accountType);
    document.appendText(add, QStringLiteral("Desc"), account.fullName);
}

// The parent gets the child's account type, so the first child appended decides what type its
// parent is created with.
void addParentAccount(RequestDocument &document, const AccountRecord &account)
{
    RequestElement add
        = document.appendRequest(QStringLiteral("AccountAddRq"), QStringLiteral("AccountAdd"));
    document.note().recordName = account.parentName;
    document.appendText(add, QStringLiteral("Name"), account.parentName);
    document.appendText(add, QStringLiteral("IsActive"), active);
    document.appendText(add, QStringLiteral("AccountType"), account.accountType);
    document.appendText(add, QStringLiteral("Desc"), account.parentName);
}

void addCustomer(RequestDocument &document, const CustomerRecord &customer)
{
    RequestElement add
        = document.appendRequest(QStringLiteral("CustomerAddRq"), QStringLiteral("CustomerAdd"));
    // A job is noted by the full name built from customer and job name; a customer without parent
    // by its name alone.
    document.note().recordName = fullNameOf(customer.parentName, customer.name);
    document.appendText(add, QStringLiteral("Name"), customer.name);
    document.appendText(add, QStringLiteral("IsActive"), active);
    if (!customer.parentName.isEmpty()) {
        // A job: a sub-customer that takes everything else from its customer.
        document.appendReference(add, QStringLiteral("ParentRef"), customer.parentName);
        return;
    }
    // Only a top-level customer reaches these contact fields; a job has already returned with just
    // Name, IsActive and ParentRef.
    document.appendText(add, QStringLiteral("CompanyName"), customer.companyName);
    document.appendText(add, QStringLiteral("FirstName"), customer.firstName);
    document.appendText(add, QStringLiteral("LastName"), customer.lastName);
    // The braces build an Address of references to the customer's bill-to fields, in the order
    // appendAddress writes them.
    appendAddress(document,
                  add,
                  QStringLiteral("BillAddress"),
                  {customer.billAddr1,
                   customer.billAddr2,
                   customer.billAddr3,
                   customer.billAddr4,
                   customer.billCity,
                   customer.billState,
                   customer.billPostalCode});
    appendAddress(document,
                  add,
                  QStringLiteral("ShipAddress"),
                  {customer.shipAddr1,
                   customer.shipAddr2,
                   customer.shipAddr3,
                   customer.shipAddr4,
                   customer.shipCity,
                   customer.shipState,
                   customer.shipPostalCode});
    document.appendText(add, QStringLiteral("Phone"), customer.phone);
    document.appendText(add, QStringLiteral("Fax"), customer.fax);
}

// A vendor has no parent here, so its note and its Name are the same text.
void addVendor(RequestDocument &document, const VendorRecord &vendor)
{
    RequestElement add
        = document.appendRequest(QStringLiteral("VendorAddRq"), QStringLiteral("VendorAdd"));
    document.note().recordName = vendor.name;
    document.appendText(add, QStringLiteral("Name"), vendor.name);
    document.appendText(add, QStringLiteral("IsActive"), active);
    document.appendText(add, QStringLiteral("CompanyName"), vendor.companyName);
    document.appendText(add, QStringLiteral("FirstName"), vendor.firstName);
    document.appendText(add, QStringLiteral("LastName"), vendor.lastName);
    // A vendor's single address goes under VendorAddress, with the same seven children as a
    // customer's.
    appendAddress(document,
                  add,
                  QStringLiteral("VendorAddress"),
                  {vendor.addr1,
                   vendor.addr2,
                   vendor.addr3,
                   vendor.addr4,
                   vendor.city,
                   vendor.state,
                   vendor.postalCode});
    document.appendText(add, QStringLiteral("Phone"), vendor.phone);
    document.appendText(add, QStringLiteral("Fax"), vendor.fax);
}

// Name, description, rate and tax vendor are sent as the record holds them; TaxRate is not
// converted, and TaxVendorRef names the vendor by its name alone.
void addSalesTaxItem(RequestDocument &document, const SalesTaxRecord &salesTax)
{
    RequestElement add = document.appendRequest(QStringLiteral("ItemSalesTaxAddRq"),
                                                QStringLiteral("ItemSalesTaxAdd"));
    document.note().recordName = salesTax.name;
    document.appendText(add, QStringLiteral("Name"), salesTax.name);
    document.appendText(add, QStringLiteral("IsActive"), active);
    document.appendText(add, QStringLiteral("ItemDesc"), salesTax.itemDesc);
    document.appendText(add, QStringLiteral("TaxRate"), salesTax.taxRate);
    document.appendReference(add, QStringLiteral("TaxVendorRef"), salesTax.taxVendor);
}

} // namespace qbxml
