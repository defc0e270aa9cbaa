// SPDX-License-Identifier: GPL-3.0-or-later
#include "queries.h"

#include "qbxml/jobrecords.h"
#include "qbxml/requestdocument.h"

namespace qbxml {

namespace {

QString queryName(NamedList list)
{
    switch (list) {
    case NamedList::Accounts:
        return QStringLiteral("AccountQueryRq");
    case NamedList::Customers:
        return QStringLiteral("CustomerQueryRq");
    case NamedList::Vendors:
        return QStringLiteral("VendorQueryRq");
    case NamedList::NonInventoryItems:
        return QStringLiteral("ItemNonInventoryQueryRq");
    case NamedList::SalesTaxItems:
        return QStringLiteral("ItemSalesTaxQueryRq");
    }
    return QString();
}

} // namespace

void addNamedQuery(RequestDocument &document, NamedList list, const QStringList &names)
{
    QStringList asked;
    for (const QString &name : names) {
        if (!name.isEmpty() && !asked.contains(name, Qt::CaseInsensitive))
            asked.append(name);
    }
    if (asked.isEmpty())
        return;
    QDomElement query = document.appendRequest(queryName(list));
    for (const QString &name : std::as_const(asked))
        document.appendText(query, QStringLiteral("FullName"), name);
}

void addItemQuery(RequestDocument &document, const ItemRecord &item)
{
    QDomElement query = document.appendRequest(QStringLiteral("ItemNonInventoryQueryRq"));
    document.note().recordName = item.fullName;
    document.appendText(query, QStringLiteral("FullName"), item.fullName);
}

void addEstimateQuery(RequestDocument &document, const QString &customerJobFullName)
{
    QDomElement query = document.appendRequest(QStringLiteral("EstimateQueryRq"));
    document.note().party = customerJobFullName;
    if (customerJobFullName.isEmpty())
        return;
    QDomElement entity = document.appendElement(query, QStringLiteral("EntityFilter"));
    document.appendText(entity, QStringLiteral("FullName"), customerJobFullName);
}

void addPOQuery(RequestDocument &document)
{
    QDomElement query = document.appendRequest(QStringLiteral("PurchaseOrderQueryRq"));
    document.appendText(query, QStringLiteral("IncludeLineItems"), QStringLiteral("true"));
}

void addCompanyStateQueries(RequestDocument &document)
{
    for (NamedList list : {NamedList::Accounts,
                           NamedList::Customers,
                           NamedList::Vendors,
                           NamedList::NonInventoryItems,
                           NamedList::SalesTaxItems}) {
        QDomElement request = document.appendRequest(queryName(list));
        // The items' custom values come back only when their owner is asked for.
        if (list == NamedList::NonInventoryItems)
            document.appendText(request, QStringLiteral("OwnerID"), QStringLiteral("0"));
    }
    QDomElement estimates = document.appendRequest(QStringLiteral("EstimateQueryRq"));
    document.appendText(estimates, QStringLiteral("IncludeLineItems"), QStringLiteral("true"));
    addPOQuery(document);
}

} // namespace qbxml
