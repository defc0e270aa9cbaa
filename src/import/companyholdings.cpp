// SPDX-License-Identifier: GPL-3.0-or-later
#include "companyholdings.h"

#include "common/quietuserinterface.h"
#include "qbxml/exchange.h"
#include "qbxml/jobstate.h"
#include "qbxml/requestdocument.h"
#include "qbxml/requests/queries.h"
#include "qbxml/responseparser.h"
#include "settings/programsettings.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNodeList>

namespace importing {

namespace {

// The full names of the response's records of one kind, in lower case. Vendors have no levels:
// their Name is their full name.
QSet<QString> fullNames(const QDomDocument &response,
                        const QString &retName,
                        const QString &nameElement = QStringLiteral("FullName"))
{
    QSet<QString> names;
    const QDomNodeList rets = response.elementsByTagName(retName);
    for (int index = 0; index < rets.size(); ++index) {
        // A record without the element gives a null element, whose text is empty, so an empty key
        // is added. Keys go through key(), so lookups must lower-case too.
        const QString name = rets.at(index).toElement().firstChildElement(nameElement).text();
        names.insert(CompanyHoldings::key(name));
    }
    return names;
}

} // namespace

CompanyHoldings askCompany(const processor::RequestProcessorFactory &factory,
                           const settings::ProgramSettings &settings,
                           const CompanyQuestions &questions)
{
    // The holdings start with reached false; both failure paths return them that way with only the
    // failure text set.
    CompanyHoldings holdings;
    // The exchange's texts and request ids are the check's own: the import's stay as they are.
    qbxml::ExchangeState scratch;
    // Messages and status texts sent to this interface are dropped, so the check shows nothing
    // while it runs.
    common::QuietUserInterface quiet;
    QString response;
    try {
        qbxml::ExchangeSession session(factory,
                                       settings.companyFile,
                                       scratch,
                                       qbxml::Channel::Query);
        // The document numbers its requests from the scratch state's counter, which leaves the
        // import's counter untouched.
        qbxml::RequestDocument document(scratch.requestCounter);
        qbxml::addNamedQuery(document, qbxml::NamedList::Accounts, questions.accounts);
        qbxml::addNamedQuery(document, qbxml::NamedList::Customers, questions.customers);
        qbxml::addNamedQuery(document, qbxml::NamedList::Vendors, questions.vendors);
        qbxml::addNamedQuery(document, qbxml::NamedList::NonInventoryItems, questions.items);
        qbxml::addNamedQuery(document, qbxml::NamedList::SalesTaxItems, questions.salesTaxItems);
        // With no customer:job named, no estimate query goes out and estimateNumbers stays empty.
        if (!questions.estimatesOf.isEmpty())
            qbxml::addEstimateQuery(document, questions.estimatesOf);
        // A ProcessorError thrown anywhere in this block, when the session opens or when the
        // document is sent, ends up in the catch below.
        response = session.send(document, quiet);
    } catch (const processor::ProcessorError &error) {
        holdings.failure = error.description();
        return holdings;
    }

    QDomDocument document;
    QString reason;
    if (!qbxml::loadResponse(response, document, &reason)) {
        holdings.failure = QStringLiteral("QuickBooks' answer could not be read: ") + reason;
        return holdings;
    }
    // Reached means QuickBooks answered readably; the sets may still be empty when it holds none
    // of the names.
    holdings.reached = true;
    holdings.accounts = fullNames(document, QStringLiteral("AccountRet"));
    holdings.customers = fullNames(document, QStringLiteral("CustomerRet"));
    holdings.vendors = fullNames(document, QStringLiteral("VendorRet"), QStringLiteral("Name"));
    holdings.items = fullNames(document, QStringLiteral("ItemNonInventoryRet"));
    // The rate is kept as the response's text, unparsed, and is empty without a TaxRate. A
    // repeated name keeps the later rate.
    const QDomNodeList taxItems = document.elementsByTagName(QStringLiteral("ItemSalesTaxRet"));
    for (int index = 0; index < taxItems.size(); ++index) {
        const QDomElement ret = taxItems.at(index).toElement();
        // A sales-tax item's Name is its full name: sales-tax items have no parents.
        holdings.salesTaxRates.insert(CompanyHoldings::key(
                                          ret.firstChildElement(QStringLiteral("Name")).text()),
                                      ret.firstChildElement(QStringLiteral("TaxRate")).text());
    }
    const QDomNodeList items = document.elementsByTagName(QStringLiteral("ItemNonInventoryRet"));
    for (int index = 0; index < items.size(); ++index) {
        const QDomElement ret = items.at(index).toElement();
        QHash<QString, QString> values;
        // The record itself and its two price groups are each walked once. A missing group is a
        // null element with no children, so its walk does nothing.
        for (const QDomElement &group :
             {ret,
              ret.firstChildElement(QStringLiteral("SalesOrPurchase")),
              ret.firstChildElement(QStringLiteral("SalesAndPurchase"))}) {
            for (QDomElement child = group.firstChildElement(); !child.isNull();
                 child = child.nextSiblingElement()) {
                // Paths of the record's own children are their bare tag names. Children of a group
                // carry the group's tag first, as in "SalesAndPurchase/SalesPrice".
                const QString path = group == ret
                    ? child.tagName()
                    : group.tagName() + QLatin1Char('/') + child.tagName();
                // A reference is known by its full name.
                const QDomElement fullName = child.firstChildElement(QStringLiteral("FullName"));
                // A child with a FullName child is stored as a reference ("ParentRef/FullName"). A
                // childless child is stored with its text. A child with other children is skipped
                // here, and a group's values come from its own walk.
                if (!fullName.isNull())
                    values.insert(path + QStringLiteral("/FullName"), fullName.text());
                else if (child.firstChildElement().isNull())
                    values.insert(path, child.text());
            }
        }
        // Items are keyed by their lower-cased full name, so a repeated name keeps the later
        // item's values.
        holdings.itemValues.insert(CompanyHoldings::key(
                                       ret.firstChildElement(QStringLiteral("FullName")).text()),
                                   values);
    }
    const QDomNodeList estimates = document.elementsByTagName(QStringLiteral("EstimateRet"));
    for (int index = 0; index < estimates.size(); ++index) {
        // Reference numbers are listed in the response's order; an estimate without RefNumber adds
        // an empty entry.
        holdings.estimateNumbers.append(
            estimates.at(index).toElement().firstChildElement(QStringLiteral("RefNumber")).text());
    }
    return holdings;
}

} // namespace importing
