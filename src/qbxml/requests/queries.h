// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

namespace qbxml {
class RequestDocument;
struct ItemRecord;

// The queries that ask QuickBooks what it holds. Each appends one request to the document.

// The lists whose records can be asked for by full name.
enum class NamedList { Accounts, Customers, Vendors, NonInventoryItems, SalesTaxItems };

// One query of the list asking for the named records, each name once (without letter case, as
// QuickBooks compares names); nothing when no name is left.
void addNamedQuery(RequestDocument &document, NamedList list, const QStringList &names);

// One query of the item by its full name.
void addItemQuery(RequestDocument &document, const ItemRecord &item);

// One query of all of the company's estimates; with a customer:job, of that one's estimates only.
void addEstimateQuery(RequestDocument &document, const QString &customerJobFullName = QString());

// One query of all of the company's purchase orders with their lines (the lines tell whose job an
// order is for).
void addPOQuery(RequestDocument &document);

// The queries of everything an undo compares with the journal: every record of the five lists
// (items with their custom values), then the estimates and purchase orders with their lines.
void addCompanyStateQueries(RequestDocument &document);

} // namespace qbxml
