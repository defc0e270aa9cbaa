// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace qbxml {

class RequestDocument;
struct AccountRecord;
struct CustomerRecord;
struct SalesTaxRecord;
struct VendorRecord;

// The list-record requests of an import: accounts, the customer and its job, vendors and the
// sales-tax item. Each builder appends its request(s) to the document, every element written even
// when its value is empty, and checks nothing: QuickBooks' answer to each request is the report
// on bad or duplicate data.

// The account's parent first when it has one (addParentAccount), then the account itself with a
// ParentRef (empty when there is no parent) and the whole setting text as its description.
void addAccount(RequestDocument &document, const AccountRecord &account);

// The parent account of the record: named and described by the parent name, of the same type.
void addParentAccount(RequestDocument &document, const AccountRecord &account);

// A customer (no parent name: names, bill-to and ship-to addresses, phone, fax) or a job (a
// sub-customer referring to its customer by name, nothing else).
void addCustomer(RequestDocument &document, const CustomerRecord &customer);

void addVendor(RequestDocument &document, const VendorRecord &vendor);

void addSalesTaxItem(RequestDocument &document, const SalesTaxRecord &salesTax);

} // namespace qbxml
