// SPDX-License-Identifier: GPL-3.0-or-later
#include "queries.h"

#include "qbxml/jobrecords.h"
#include "qbxml/requestdocument.h"

#include <QSet>

namespace qbxml {

namespace {

// Maps each list to its query request name, so a caller picks a list rather than spelling the
// request.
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
    // Reached only by a value outside the five enumerators, which gives an empty request name.
    return QString();
}

// A key equal for two names exactly when they compare equal without regard to case: each
// character folded as QString::compare folds it.
QString caseInsensitiveKey(const QString &name)
{
    QString key;
    key.reserve(name.size());
    for (qsizetype index = 0; index < name.size(); ++index) {
        // A surrogate pair is joined into one code point so that it is folded whole; a lone
        // surrogate is folded on its own.
        char32_t code = name.at(index).unicode();
        if (name.at(index).isHighSurrogate() && index + 1 < name.size()
            && name.at(index + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(name.at(index), name.at(index + 1));
            ++index;
        }
        // Folding maps both "Lumber" and "LUMBER" to "lumber", so either key finds the other.
        const char32_t folded = QChar::toCaseFolded(code);
        // A folded code point above the basic plane is split back into a high and a low surrogate,
        // keeping the key valid UTF-16.
        if (QChar::requiresSurrogates(folded)) {
            key.append(QChar(QChar::highSurrogate(folded)));
            key.append(QChar(QChar::lowSurrogate(folded)));
        } else {
            key.append(QChar(char16_t(folded)));
        }
    }
    return key;
}

} // namespace

void addNamedQuery(RequestDocument &document, NamedList list, const QStringList &names)
{
    // Each name once, whatever its case; a large job names tens of thousands of items, which a
    // search of the names asked so far for each would make quadratic.
    QStringList asked;
    QSet<QString> askedKeys;
    // The first spelling seen is the one asked: ["Nails", "", "nails"] asks for "Nails" once, and
    // an empty name is never asked.
    for (const QString &name : names) {
        if (!name.isEmpty() && !askedKeys.contains(caseInsensitiveKey(name))) {
            askedKeys.insert(caseInsensitiveKey(name));
            asked.append(name);
        }
    }
    if (asked.isEmpty())
        return;
    // One request whose FullName children follow the order in which each name was first seen.
    RequestElement query = document.appendRequest(queryName(list));
    for (const QString &name : std::as_const(asked))
        document.appendText(query, QStringLiteral("FullName"), name);
}

void addItemQuery(RequestDocument &document, const ItemRecord &item)
{
    RequestElement query = document.appendRequest(QStringLiteral("ItemNonInventoryQueryRq"));
    // The note carries the item's full name with its query.
    document.note().recordName = item.fullName;
    document.appendText(query, QStringLiteral("FullName"), item.fullName);
}

void addEstimateQuery(RequestDocument &document, const QString &customerJobFullName)
{
    RequestElement query = document.appendRequest(QStringLiteral("EstimateQueryRq"));
    // The party is noted even when empty, before the early return; an empty name leaves out the
    // EntityFilter, so the query asks for every estimate.
    document.note().party = customerJobFullName;
    if (customerJobFullName.isEmpty())
        return;
    RequestElement entity = document.appendElement(query, QStringLiteral("EntityFilter"));
    document.appendText(entity, QStringLiteral("FullName"), customerJobFullName);
}

void addPOQuery(RequestDocument &document)
{
    RequestElement query = document.appendRequest(QStringLiteral("PurchaseOrderQueryRq"));
    document.appendText(query, QStringLiteral("IncludeLineItems"), QStringLiteral("true"));
}

void addCompanyStateQueries(RequestDocument &document)
{
    for (NamedList list : {NamedList::Accounts,
                           NamedList::Customers,
                           NamedList::Vendors,
                           NamedList::NonInventoryItems,
                           NamedList::SalesTaxItems}) {
        RequestElement request = document.appendRequest(queryName(list));
        // The items' custom values come back only when their owner is asked for.
        if (list == NamedList::NonInventoryItems)
            document.appendText(request, QStringLiteral("OwnerID"), QStringLiteral("0"));
    }
    // Built here rather than through addEstimateQuery, which sends no IncludeLineItems: an undo
    // compares the lines too.
    RequestElement estimates = document.appendRequest(QStringLiteral("EstimateQueryRq"));
    document.appendText(estimates, QStringLiteral("IncludeLineItems"), QStringLiteral("true"));
    // The purchase orders come last, after the estimates, again with their lines.
    addPOQuery(document);
}

} // namespace qbxml
