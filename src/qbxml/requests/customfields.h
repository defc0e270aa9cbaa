// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

namespace qbxml {
class RequestDocument;
struct CustomValue;
struct JobRecords;
} // namespace qbxml

namespace qbxml {

// Appends the definition of one custom field: a public (owner 0) text field of up to 255
// characters on items. It is sent at every import; QuickBooks answers a field it already has with
// a status that the result records show as a warning.
void addDataExtDef(qbxml::RequestDocument &document, const QString &fieldName);

// The definitions of the job's custom fields in use, in slot order.
void addDataExtDefs(qbxml::RequestDocument &document, const qbxml::JobRecords &records);

// Appends one custom-field value of one item, the value sent as it stands (an empty one too).
void addDataExtValue(qbxml::RequestDocument &document, const qbxml::CustomValue &value);

// Appends the change of a custom-field value the item holds already (DataExtMod, same elements).
void addDataExtValueMod(qbxml::RequestDocument &document, const qbxml::CustomValue &value);

// Appends the removal of a custom-field value the item holds (DataExtDel, no value): QuickBooks
// does not clear a value through DataExtMod.
void addDataExtValueDel(qbxml::RequestDocument &document, const qbxml::CustomValue &value);

// How a value goes out: added, changed (the item holds a value already), removed (the item holds
// a value and the job's is empty), or not at all (the item holds this very value).
enum class ValueRequest { Add, Modify, Delete, Skip };
using ValueChoice = std::function<ValueRequest(const qbxml::CustomValue &value)>;

// The custom-field values of the job: for every detail line in file order, its values in slot
// order, each that names a field; added, unless a choice says otherwise.
void addDataExtValues(qbxml::RequestDocument &document,
                      const qbxml::JobRecords &records,
                      const ValueChoice &choice = {});

} // namespace qbxml
