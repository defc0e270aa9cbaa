// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace qbxml {
class RequestDocument;
struct CustomValue;
struct JobRecords;
} // namespace qbxml

namespace transactions {

// Appends the definition of one custom field: a public (owner 0) text field of up to 255
// characters on items. It is sent at every import; QuickBooks answers a field it already has with
// a status that the result records show as a warning.
void addDataExtDef(qbxml::RequestDocument &document, const QString &fieldName);

// The definitions of the job's custom fields in use, in slot order.
void addDataExtDefs(qbxml::RequestDocument &document, const qbxml::JobRecords &records);

// Appends one custom-field value of one item, the value sent as it stands (an empty one too).
void addDataExtValue(qbxml::RequestDocument &document, const qbxml::CustomValue &value);

// The custom-field values of the job: for every detail line in file order, its values in slot
// order, each that names a field.
void addDataExtValues(qbxml::RequestDocument &document, const qbxml::JobRecords &records);

} // namespace transactions
