// SPDX-License-Identifier: GPL-3.0-or-later
#include "customfields.h"

#include "qbxml/jobrecords.h"
#include "qbxml/requestdocument.h"

namespace qbxml {

namespace {

// Owner 0: the field is one of the company's custom fields, visible in QuickBooks.
const QString publicOwner = QStringLiteral("0");

} // namespace

// Appends the request and then its four elements. They appear in the document in the order of
// these calls, owner first.
void addDataExtDef(qbxml::RequestDocument &document, const QString &fieldName)
{
    RequestElement add = document.appendRequest(QStringLiteral("DataExtDefAddRq"),
                                                QStringLiteral("DataExtDefAdd"));
    // Records the field name in the request's note.
    document.note().recordName = fieldName;
    document.appendText(add, QStringLiteral("OwnerID"), publicOwner);
    document.appendText(add, QStringLiteral("DataExtName"), fieldName);
    document.appendText(add, QStringLiteral("DataExtType"), QStringLiteral("STR255TYPE"));
    document.appendText(add, QStringLiteral("AssignToObject"), QStringLiteral("Item"));
}

void addDataExtDefs(qbxml::RequestDocument &document, const qbxml::JobRecords &records)
{
    // One definition request per name, in the order customFieldNames gives them.
    for (const QString &name : records.customFieldNames())
        addDataExtDef(document, name);
}

namespace {

// Only the deletion passes No: it sends no DataExtValue and leaves the note's value as it was.
enum class WithValue { Yes, No };

// A single builder serves the add, modify and delete requests. They differ only in the request and
// body element names and in whether the value is written.
void appendDataExtValue(qbxml::RequestDocument &document,
                        const qbxml::CustomValue &value,
                        const QString &request,
                        const QString &body,
                        WithValue withValue = WithValue::Yes)
{
    RequestElement add = document.appendRequest(request, body);
    RequestNote &note = document.note();
    // Names the record "<field> of <item>", for example "Color of Widget"; the field name alone
    // stands when the item name is empty.
    note.recordName = value.itemFullName.isEmpty()
        ? value.fieldName
        : value.fieldName + QStringLiteral(" of ") + value.itemFullName;
    note.party = value.itemFullName;
    if (withValue == WithValue::Yes)
        note.value = value.value;
    document.appendText(add, QStringLiteral("OwnerID"), publicOwner);
    document.appendText(add, QStringLiteral("DataExtName"), value.fieldName);
    document.appendText(add, QStringLiteral("ListDataExtType"), QStringLiteral("Item"));
    // Points the value at the item by its full name; ListDataExtType above says the object is an
    // item.
    document.appendReference(add, QStringLiteral("ListObjRef"), value.itemFullName);
    if (withValue == WithValue::Yes)
        document.appendText(add, QStringLiteral("DataExtValue"), value.value);
}

} // namespace

void addDataExtValue(qbxml::RequestDocument &document, const qbxml::CustomValue &value)
{
    appendDataExtValue(document,
                       value,
                       QStringLiteral("DataExtAddRq"),
                       QStringLiteral("DataExtAdd"));
}

void addDataExtValueMod(qbxml::RequestDocument &document, const qbxml::CustomValue &value)
{
    appendDataExtValue(document,
                       value,
                       QStringLiteral("DataExtModRq"),
                       QStringLiteral("DataExtMod"));
}

void addDataExtValueDel(qbxml::RequestDocument &document, const qbxml::CustomValue &value)
{
    appendDataExtValue(document,
                       value,
                       QStringLiteral("DataExtDelRq"),
                       QStringLiteral("DataExtDel"),
                       WithValue::No);
}

void addDataExtValues(qbxml::RequestDocument &document,
                      const qbxml::JobRecords &records,
                      const ValueChoice &choice)
{
    for (const qbxml::ItemRecord &item : records.detailItems()) {
        for (const qbxml::CustomValue &value : item.customValues) {
            // A value without a field name is skipped, since its DataExtName would be empty.
            if (value.fieldName.isEmpty())
                continue;
            // Without a choice, every value is added; with one, the choice decides for each value
            // on its own.
            switch (choice ? choice(value) : ValueRequest::Add) {
            case ValueRequest::Add:
                addDataExtValue(document, value);
                break;
            case ValueRequest::Modify:
                addDataExtValueMod(document, value);
                break;
            case ValueRequest::Delete:
                addDataExtValueDel(document, value);
                break;
            // Skip appends nothing at all, not even a note.
            case ValueRequest::Skip:
                break;
            }
        }
    }
}

} // namespace qbxml
