// SPDX-License-Identifier: GPL-3.0-or-later
#include "customfieldrequests.h"

#include "qbxml/jobrecords.h"
#include "qbxml/requestdocument.h"

namespace transactions {

namespace {

// Owner 0: the field is one of the company's custom fields, visible in QuickBooks.
const QString publicOwner = QStringLiteral("0");

} // namespace

void addDataExtDef(qbxml::RequestDocument &document, const QString &fieldName)
{
    // The children are appended below in the order written here; the request's element order
    // should not be changed.
    QDomElement add = document.appendRequest(QStringLiteral("DataExtDefAddRq"),
                                             QStringLiteral("DataExtDefAdd"));
    // Owner "0" makes the definition a public custom field rather than one private to a program.
    document.appendText(add, QStringLiteral("OwnerID"), publicOwner);
    document.appendText(add, QStringLiteral("DataExtName"), fieldName);
    // The field holds text of up to 255 characters and is attached to items only.
    document.appendText(add, QStringLiteral("DataExtType"), QStringLiteral("STR255TYPE"));
    document.appendText(add, QStringLiteral("AssignToObject"), QStringLiteral("Item"));
}

void addDataExtDefs(qbxml::RequestDocument &document, const qbxml::JobRecords &records)
{
    // One definition is appended for each name the records report, in the order they give them.
    for (const QString &name : records.customFieldNames())
        addDataExtDef(document, name);
}

void addDataExtValue(qbxml::RequestDocument &document, const qbxml::CustomValue &value)
{
    QDomElement add
        = document.appendRequest(QStringLiteral("DataExtAddRq"), QStringLiteral("DataExtAdd"));
    document.appendText(add, QStringLiteral("OwnerID"), publicOwner);
    document.appendText(add, QStringLiteral("DataExtName"), value.fieldName);
    document.appendText(add, QStringLiteral("ListDataExtType"), QStringLiteral("Item"));
    // The item is named by its full name through a reference element, so the value goes to the
    // item of that name.
    document.appendReference(add, QStringLiteral("ListObjRef"), value.itemFullName);
    // The value is written as it stands, an empty one included.
    document.appendText(add, QStringLiteral("DataExtValue"), value.value);
}

void addDataExtValues(qbxml::RequestDocument &document, const qbxml::JobRecords &records)
{
    for (const qbxml::ItemRecord &item : records.detailItems()) {
        for (const qbxml::CustomValue &value : item.customValues) {
            // A slot with no field name is skipped. A value whose slot is named is sent even when
            // the value itself is empty.
            if (!value.fieldName.isEmpty())
                addDataExtValue(document, value);
        }
    }
}

} // namespace transactions
