// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace qbxml {
class RequestDocument;
struct ItemRecord;
} // namespace qbxml

namespace qbxml {

// Appends the request for one item of the job. An item with an edit sequence (found in QuickBooks
// by the existing-item query) is modified by its list id, any other is added; the list id alone
// decides nothing. A top-level item (no parent full name: the vendor items, and the lines before
// the file's first group line) gets only its name and price, plus the income account when it is
// added; an item with a parent gets parent, sales-tax code, descriptions, price, cost and
// preferred vendor, plus the income and expense accounts when it is added. A modification never
// sends an account. Every value is sent as the record holds it.
void addItemRequest(qbxml::RequestDocument &document, const qbxml::ItemRecord &item);

} // namespace qbxml
