// SPDX-License-Identifier: GPL-3.0-or-later
#include "existingqueries.h"

#include "qbxml/exchange.h"
#include "qbxml/jobrecords.h"
#include "qbxml/requestdocument.h"
#include "qbxml/responseparser.h"
#include "shell/appstate.h"
#include "shell/userinterface.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNodeList>
#include <QHash>

namespace removal {

namespace {

// The text of the named child element; empty when there is none.
QString childText(const QDomElement &parent, const QString &name)
{
    return parent.firstChildElement(name).text();
}

// The full name a reference element such as CustomerRef holds.
QString referenceFullName(const QDomElement &parent, const QString &referenceName)
{
    return parent.firstChildElement(referenceName)
        .firstChildElement(QStringLiteral("FullName"))
        .text();
}

// Every element of that name in the response, in document order; none when it does not load.
QList<QDomElement> responseElements(const QString &response, const QString &name)
{
    QList<QDomElement> elements;
    QDomDocument document;
    if (!qbxml::loadResponse(response, document))
        return elements;
    const QDomNodeList nodes = document.elementsByTagName(name);
    for (int index = 0; index < nodes.size(); ++index)
        elements.append(nodes.at(index).toElement());
    return elements;
}

shell::ExistingTransaction transactionOf(const QDomElement &ret)
{
    return {childText(ret, QStringLiteral("TxnID")), childText(ret, QStringLiteral("RefNumber"))};
}

// One exchange on the query channel: the kept query texts emptied, the document built and sent,
// the session closed again (also when building or sending fails).
template<typename Build>
void exchangeQuery(const processor::RequestProcessorFactory &factory,
                   shell::AppState &state,
                   shell::UserInterface &ui,
                   Build build)
{
    state.queryRequest.clear();
    state.queryResponse.clear();
    qbxml::ExchangeSession session(factory, state, qbxml::Channel::Query);
    qbxml::RequestDocument document(state.requestCounter);
    build(document);
    session.send(document, ui);
}

} // namespace

void recordQueryStatuses(shell::AppState &state)
{
    if (qbxml::parseQueryResponses(state))
        return;
    qbxml::ResultRecord &failure = state.results.last();
    failure.kind = qbxml::ResultKind::Error;
    failure.message = QStringLiteral("Program Error: Error while parsing REQ response XML (During "
                                     "Request for existing QB Items!");
}

void addItemQuery(qbxml::RequestDocument &document, const qbxml::ItemRecord &item)
{
    QDomElement query = document.appendRequest(QStringLiteral("ItemNonInventoryQueryRq"));
    document.appendText(query, QStringLiteral("FullName"), item.fullName);
}

void addEstimateQuery(qbxml::RequestDocument &document)
{
    document.appendRequest(QStringLiteral("EstimateQueryRq"));
}

void addPOQuery(qbxml::RequestDocument &document)
{
    document.appendRequest(QStringLiteral("PurchaseOrderQueryRq"));
}

void parseExistingItems(const QString &response, QList<qbxml::ItemRecord> &items)
{
    // The first item of each full name takes what QuickBooks holds under that name; looked up
    // by name, so that a job of thousands of items is not searched once per answer.
    QHash<QString, qsizetype> firstByFullName;
    firstByFullName.reserve(items.size());
    for (qsizetype index = 0; index < items.size(); ++index) {
        if (!firstByFullName.contains(items.at(index).fullName))
            firstByFullName.insert(items.at(index).fullName, index);
    }
    for (const QDomElement &ret :
         responseElements(response, QStringLiteral("ItemNonInventoryRet"))) {
        const auto found = firstByFullName.constFind(childText(ret, QStringLiteral("FullName")));
        if (found == firstByFullName.constEnd())
            continue;
        qbxml::ItemRecord &item = items[found.value()];
        item.listId = childText(ret, QStringLiteral("ListID"));
        item.editSequence = childText(ret, QStringLiteral("EditSequence"));
    }
}

QList<shell::ExistingTransaction> parseExistingEstimates(const QString &response,
                                                         const QString &jobFullName)
{
    QList<shell::ExistingTransaction> estimates;
    for (const QDomElement &ret : responseElements(response, QStringLiteral("EstimateRet"))) {
        if (referenceFullName(ret, QStringLiteral("CustomerRef")).contains(jobFullName))
            estimates.append(transactionOf(ret));
    }
    return estimates;
}

QList<shell::ExistingTransaction> parseExistingPOs(const QString &response,
                                                   const QList<qbxml::VendorRecord> &vendors)
{
    QList<shell::ExistingTransaction> orders;
    for (const QDomElement &ret : responseElements(response, QStringLiteral("PurchaseOrderRet"))) {
        const QString vendorName = referenceFullName(ret, QStringLiteral("VendorRef"));
        for (const qbxml::VendorRecord &vendor : vendors) {
            if (!vendor.name.isEmpty() && vendorName.contains(vendor.name)) {
                orders.append(transactionOf(ret));
                break;
            }
        }
    }
    return orders;
}

void requestExistingItems(const processor::RequestProcessorFactory &factory,
                          shell::AppState &state,
                          shell::UserInterface &ui)
{
    ui.setStatus(QStringLiteral("Gathering QB Items Info..."));
    // All items travel in one document; QuickBooks goes on after an item it does not hold.
    exchangeQuery(factory, state, ui, [&state](qbxml::RequestDocument &document) {
        for (const qbxml::ItemRecord &item : std::as_const(state.records.items))
            addItemQuery(document, item);
    });
    parseExistingItems(state.queryResponse, state.records.items);
    recordQueryStatuses(state);
}

void requestExistingEstimates(const processor::RequestProcessorFactory &factory,
                              shell::AppState &state,
                              shell::UserInterface &ui)
{
    // A failed exchange leaves no list of an earlier job or query behind to delete from.
    state.existingEstimates.clear();
    exchangeQuery(factory, state, ui, addEstimateQuery);
    state.existingEstimates
        = parseExistingEstimates(state.queryResponse,
                                 state.records.customers[qbxml::customerIndex].jobFullName);
    recordQueryStatuses(state);
}

void requestExistingPOs(const processor::RequestProcessorFactory &factory,
                        shell::AppState &state,
                        shell::UserInterface &ui)
{
    state.existingPOs.clear();
    exchangeQuery(factory, state, ui, addPOQuery);
    state.existingPOs = parseExistingPOs(state.queryResponse, state.records.vendors);
    recordQueryStatuses(state);
}

} // namespace removal
