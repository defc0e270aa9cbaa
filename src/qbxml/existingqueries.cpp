// SPDX-License-Identifier: GPL-3.0-or-later
#include "existingqueries.h"

#include "common/userinterface.h"
#include "exchange.h"
#include "jobrecords.h"
#include "jobstate.h"
#include "piecewisefeeder.h"
#include "requestdocument.h"
#include "requests/queries.h"
#include "responseparser.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNodeList>
#include <QHash>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>

namespace qbxml {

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

// Hands each element of that name in the response to `take` as a small tree of its own, in one
// pass of a stream reader fed in pieces, and lets it go: the company's estimates and purchase
// orders with their lines are tens of megabytes of text, and a tree of the whole answer several
// times that. False when the text holds what this pass does not read exactly as the document
// tree would (what `take` was handed until then is then no answer): a document not well-formed, a
// document type (entity declarations), an entity it does not know, an element of that name within
// another, a text inside one that begins or ends with blanks (the document parser drops a text of
// blanks only, and a text may come in several parts).
bool streamResponseElements(const QString &response,
                            const QString &name,
                            const std::function<void(const QDomElement &)> &take)
{
    QXmlStreamReader reader;
    reader.setNamespaceProcessing(false);
    qbxml::PiecewiseFeeder feeder(response, reader);
    feeder.feed();

    QDomDocument document; // owns the element being read
    QDomElement top;       // the element of that name being read; null outside one
    QDomElement current;   // the open element inside it
    QString text;          // the characters since the last tag
    int depth = 0;
    bool seenElement = false;
    // The characters since the last tag go into the open element as the tree would take them.
    const auto flushText = [&]() -> bool {
        if (text.isEmpty())
            return true;
        const bool blankOnly = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
            return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
        });
        if (!current.isNull() && !blankOnly) {
            if (text.front().isSpace() || text.back().isSpace())
                return false;
            current.appendChild(document.createTextNode(text));
        }
        text.clear();
        return true;
    };
    for (;;) {
        switch (reader.readNext()) {
        case QXmlStreamReader::Invalid:
            if (reader.error() != QXmlStreamReader::PrematureEndOfDocumentError)
                return false;
            if (feeder.feed())
                continue;
            return seenElement && depth == 0;
        case QXmlStreamReader::EndDocument:
            return true;
        case QXmlStreamReader::StartElement: {
            seenElement = true;
            ++depth;
            if (!flushText())
                return false;
            const QString elementName = reader.qualifiedName().toString();
            if (current.isNull()) {
                if (elementName != name)
                    break;
                document = QDomDocument();
                top = document.createElement(elementName);
                document.appendChild(top);
                current = top;
            } else {
                if (elementName == name)
                    return false;
                current = current.appendChild(document.createElement(elementName)).toElement();
            }
            for (const QXmlStreamAttribute &attribute : reader.attributes())
                current.setAttribute(attribute.qualifiedName().toString(),
                                     attribute.value().toString());
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            if (!flushText())
                return false;
            if (current.isNull())
                break;
            if (current == top) {
                take(top);
                top = current = QDomElement();
                document = QDomDocument();
            } else {
                current = current.parentNode().toElement();
            }
            break;
        case QXmlStreamReader::Characters:
            // The tree keeps a CDATA section of blanks only, which this pass would drop.
            if (reader.isCDATA())
                return false;
            text += reader.text();
            break;
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            return false;
        default:
            break;
        }
    }
}

// What `read` makes of each element of that name in the response, in document order: read by the
// stream where it reads them as the tree does, by the tree of the whole answer otherwise.
template<typename T>
QList<T> readResponseElements(const QString &response,
                              const QString &name,
                              const std::function<std::optional<T>(const QDomElement &)> &read)
{
    QList<T> found;
    const auto take = [&found, &read](const QDomElement &element) {
        if (std::optional<T> value = read(element))
            found.append(std::move(*value));
    };
    if (!streamResponseElements(response, name, take)) {
        found.clear();
        for (const QDomElement &element : responseElements(response, name))
            take(element);
    }
    return found;
}

qbxml::ExistingTransaction transactionOf(const QDomElement &ret, const QString &partyReference)
{
    return {childText(ret, QStringLiteral("TxnID")),
            childText(ret, QStringLiteral("RefNumber")),
            childText(ret, QStringLiteral("TxnDate")),
            referenceFullName(ret, partyReference),
            childText(ret, QStringLiteral("TotalAmount"))};
}

// Names compare as QuickBooks compares them: the whole name, without letter case.
bool sameName(const QString &left, const QString &right)
{
    return left.compare(right, Qt::CaseInsensitive) == 0;
}

} // namespace

const QStringList &itemModificationPaths()
{
    static const QStringList paths = {
        QStringLiteral("Name"),
        QStringLiteral("SalesTaxCodeRef/FullName"),
        QStringLiteral("SalesOrPurchase/Desc"),
        QStringLiteral("SalesOrPurchase/Price"),
        QStringLiteral("SalesAndPurchase/SalesDesc"),
        QStringLiteral("SalesAndPurchase/SalesPrice"),
        QStringLiteral("SalesAndPurchase/PurchaseDesc"),
        QStringLiteral("SalesAndPurchase/PurchaseCost"),
        QStringLiteral("SalesAndPurchase/PrefVendorRef/FullName"),
    };
    return paths;
}

void recordQueryStatuses(qbxml::ExchangeState &state)
{
    if (qbxml::parseQueryResponses(state))
        return;
    qbxml::ResultRecord &failure = state.results.last();
    failure.kind = qbxml::ResultKind::Error;
    failure.message = QStringLiteral("Program Error: Error while parsing REQ response XML (During "
                                     "Request for existing QB Items!");
}

namespace {

// What an ItemNonInventoryRet tells of the item.
struct ExistingItem
{
    QString fullName;
    QString listId;
    QString editSequence;
    // The first text at each of the modification's paths present: the characters after the
    // element's last tag inside it, as the run journal has always read them.
    QList<std::pair<QString, QString>> held = {};
};

// The ItemNonInventoryRet elements of the response in one pass without a tree, fed in pieces:
// a query for a large job's items is answered by thousands of them. Nothing when the text holds
// what this pass does not read exactly as the document parser: a document not well-formed, a
// document type declaration, an entity reference, a Ret within a Ret, a text of blanks only in
// one of the three fields (the document parser drops such texts).
std::optional<QList<ExistingItem>> streamExistingItems(const QString &response)
{
    QXmlStreamReader reader;
    reader.setNamespaceProcessing(false);
    qbxml::PiecewiseFeeder feeder(response, reader);
    feeder.feed();

    QList<ExistingItem> found;
    QStringList path;   // element names below the Ret being read
    QString characters; // since the last tag
    int depth = 0;
    int retDepth = -1;        // depth of the Ret being read, -1 outside one
    QString *field = nullptr; // the field of the Ret being read, begun at fieldDepth
    int fieldDepth = -1;
    bool seen[3] = {false, false, false};
    bool seenElement = false;
    for (;;) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::Invalid) {
            if (reader.error() != QXmlStreamReader::PrematureEndOfDocumentError)
                return std::nullopt;
            if (feeder.feed())
                continue;
            if (!seenElement || depth != 0)
                return std::nullopt;
            return found;
        }
        switch (token) {
        case QXmlStreamReader::EndDocument:
            return found;
        case QXmlStreamReader::StartElement: {
            seenElement = true;
            ++depth;
            characters.clear();
            const QStringView name = reader.qualifiedName();
            if (retDepth >= 0)
                path.append(name.toString());
            if (name == QLatin1String("ItemNonInventoryRet")) {
                if (retDepth >= 0)
                    return std::nullopt;
                retDepth = depth;
                found.append(ExistingItem());
                seen[0] = seen[1] = seen[2] = false;
            } else if (retDepth >= 0 && depth == retDepth + 1 && !field) {
                // The first child of each name counts, as firstChildElement finds it.
                static const std::array<QLatin1String, 3> names = {QLatin1String("FullName"),
                                                                   QLatin1String("ListID"),
                                                                   QLatin1String("EditSequence")};
                for (std::size_t index = 0; index < names.size(); ++index) {
                    if (name == names[index] && !seen[index]) {
                        seen[index] = true;
                        ExistingItem &item = found.last();
                        field = index == 0 ? &item.fullName
                            : index == 1   ? &item.listId
                                           : &item.editSequence;
                        fieldDepth = depth;
                    }
                }
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            if (field && depth == fieldDepth)
                field = nullptr;
            // The modification's paths run three deep at most: deeper elements are not looked up.
            if (retDepth >= 0 && depth > retDepth && path.size() <= 3) {
                const QString at = path.join(QLatin1Char('/'));
                QList<std::pair<QString, QString>> &held = found.last().held;
                if (itemModificationPaths().contains(at)
                    && std::none_of(held.cbegin(), held.cend(), [&at](const auto &value) {
                           return value.first == at;
                       }))
                    held.append({at, characters});
            }
            if (retDepth >= 0 && depth > retDepth)
                path.removeLast();
            characters.clear();
            if (depth == retDepth)
                retDepth = -1;
            --depth;
            break;
        case QXmlStreamReader::Characters:
            characters += reader.text();
            if (field) {
                if (reader.isWhitespace() && !reader.isCDATA())
                    return std::nullopt;
                *field += reader.text();
            }
            break;
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            return std::nullopt;
        default:
            break;
        }
    }
}

} // namespace

bool parseExistingItems(const QString &response,
                        QList<qbxml::ItemRecord> &items,
                        qbxml::ResponseReading reading)
{
    // The first item of each full name takes what QuickBooks holds under that name; looked up
    // by name, so that a job of thousands of items is not searched once per answer.
    QHash<QString, qsizetype> firstByFullName;
    firstByFullName.reserve(items.size());
    for (qsizetype index = 0; index < items.size(); ++index) {
        if (!firstByFullName.contains(items.at(index).fullName))
            firstByFullName.insert(items.at(index).fullName, index);
    }
    QList<ExistingItem> existing;
    std::optional<QList<ExistingItem>> streamed;
    if (reading != qbxml::ResponseReading::TreeOnly)
        streamed = streamExistingItems(response);
    if (streamed) {
        existing = std::move(*streamed);
    } else if (reading == qbxml::ResponseReading::StreamOnly) {
        return false;
    } else {
        for (const QDomElement &ret :
             responseElements(response, QStringLiteral("ItemNonInventoryRet"))) {
            existing.append({childText(ret, QStringLiteral("FullName")),
                             childText(ret, QStringLiteral("ListID")),
                             childText(ret, QStringLiteral("EditSequence"))});
        }
    }
    for (const ExistingItem &ret : std::as_const(existing)) {
        const auto found = firstByFullName.constFind(ret.fullName);
        if (found == firstByFullName.constEnd())
            continue;
        qbxml::ItemRecord &item = items[found.value()];
        item.listId = ret.listId;
        item.editSequence = ret.editSequence;
        // The tree's road reads no held values; their reader then reads the answer itself.
        if (streamed)
            item.heldValues = ret.held;
        else
            item.heldValues.reset();
    }
    return true;
}

QList<qbxml::ExistingTransaction> parseExistingEstimates(const QString &response,
                                                         const QString &jobFullName)
{
    return readResponseElements<qbxml::ExistingTransaction>(
        response,
        QStringLiteral("EstimateRet"),
        [&jobFullName](const QDomElement &ret) -> std::optional<qbxml::ExistingTransaction> {
            if (!sameName(referenceFullName(ret, QStringLiteral("CustomerRef")), jobFullName))
                return std::nullopt;
            return transactionOf(ret, QStringLiteral("CustomerRef"));
        });
}

QList<qbxml::ExistingTransaction> parseExistingPOs(const QString &response,
                                                   const QList<qbxml::VendorRecord> &vendors,
                                                   const QString &customerName,
                                                   const QString &jobFullName)
{
    const auto orderOfJob
        = [&](const QDomElement &ret) -> std::optional<qbxml::ExistingTransaction> {
        const QString vendorName = referenceFullName(ret, QStringLiteral("VendorRef"));
        const bool jobVendor = std::any_of(vendors.cbegin(),
                                           vendors.cend(),
                                           [&vendorName](const qbxml::VendorRecord &vendor) {
                                               return sameName(vendor.name, vendorName);
                                           });
        if (!jobVendor)
            return std::nullopt;
        // Every line names the job's customer (or the job itself); an order without lines is
        // nobody's in particular and is left alone.
        bool linesOfJob = false;
        for (QDomElement line = ret.firstChildElement(QStringLiteral("PurchaseOrderLineRet"));
             !line.isNull();
             line = line.nextSiblingElement(QStringLiteral("PurchaseOrderLineRet"))) {
            const QString customer = referenceFullName(line, QStringLiteral("CustomerRef"));
            linesOfJob = sameName(customer, customerName) || sameName(customer, jobFullName);
            if (!linesOfJob)
                break;
        }
        if (!linesOfJob)
            return std::nullopt;
        return transactionOf(ret, QStringLiteral("VendorRef"));
    };
    return readResponseElements<qbxml::ExistingTransaction>(response,
                                                            QStringLiteral("PurchaseOrderRet"),
                                                            orderOfJob);
}

void requestExistingItems(const processor::RequestProcessorFactory &factory,
                          qbxml::JobState &state,
                          common::UserInterface &ui)
{
    ui.setStatus(QStringLiteral("Gathering QB Items Info..."));
    // All items travel in one document; QuickBooks goes on after an item it does not hold.
    qbxml::exchangeQuery(factory,
                         state.settings.companyFile,
                         state,
                         ui,
                         [&state](qbxml::RequestDocument &document) {
                             for (const qbxml::ItemRecord &item : std::as_const(state.records.items))
                                 addItemQuery(document, item);
                         });
    parseExistingItems(state.queryResponse, state.records.items);
    recordQueryStatuses(state);
}

void requestExistingEstimates(const processor::RequestProcessorFactory &factory,
                              qbxml::JobState &state,
                              common::UserInterface &ui)
{
    // A failed exchange leaves no list of an earlier job or query behind to delete from.
    state.existingEstimates.clear();
    qbxml::exchangeQuery(factory,
                         state.settings.companyFile,
                         state,
                         ui,
                         [](qbxml::RequestDocument &document) { addEstimateQuery(document); });
    state.existingEstimates
        = parseExistingEstimates(state.queryResponse,
                                 state.records.customers[qbxml::customerIndex].jobFullName);
    recordQueryStatuses(state);
}

void requestExistingPOs(const processor::RequestProcessorFactory &factory,
                        qbxml::JobState &state,
                        common::UserInterface &ui)
{
    state.existingPOs.clear();
    qbxml::exchangeQuery(factory, state.settings.companyFile, state, ui, addPOQuery);
    const qbxml::CustomerRecord &customer = state.records.customers[qbxml::customerIndex];
    state.existingPOs = parseExistingPOs(state.queryResponse,
                                         state.records.vendors,
                                         customer.name,
                                         customer.jobFullName);
    recordQueryStatuses(state);
}

} // namespace qbxml
