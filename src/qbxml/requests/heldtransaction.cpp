// SPDX-License-Identifier: GPL-3.0-or-later
#include "heldtransaction.h"

#include "amounts.h"
#include "common/numbers.h"
#include "qbxml/piecewisefeeder.h"
#include "qbxml/requestdocument.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>

namespace qbxml {

namespace {

// MarkupRate and Customer are written only when present. lineOf reads a missing key as empty, so a
// line read back has the same texts.
QJsonObject lineJson(const HeldLine &line)
{
    QJsonObject object{{QStringLiteral("TxnLineID"), line.txnLineId},
                       {QStringLiteral("Item"), line.item},
                       {QStringLiteral("Desc"), line.desc},
                       {QStringLiteral("Quantity"), line.quantity},
                       {QStringLiteral("Rate"), line.rate},
                       {QStringLiteral("Amount"), line.amount}};
    if (!line.markupRate.isEmpty())
        object.insert(QStringLiteral("MarkupRate"), line.markupRate);
    if (!line.customer.isEmpty())
        object.insert(QStringLiteral("Customer"), line.customer);
    return object;
}

// Braced initialization fills HeldLine in member order, so the keys here must follow the order of
// its fields; an absent key gives an empty text.
HeldLine lineOf(const QJsonObject &object)
{
    const auto text = [&object](const char *key) {
        return object.value(QLatin1String(key)).toString();
    };
    return {text("TxnLineID"),
            text("Item"),
            text("Desc"),
            text("Quantity"),
            text("Rate"),
            text("Amount"),
            text("MarkupRate"),
            text("Customer")};
}

// The field of a line or header that an element's path below the transaction fills.
QString *lineField(HeldLine &line, QStringView path)
{
    // The path is relative to the line element, for example "ItemRef/FullName". A null result
    // tells the parser to drop that element's text.
    if (path == u"TxnLineID")
        return &line.txnLineId;
    if (path == u"ItemRef/FullName")
        return &line.item;
    if (path == u"Desc")
        return &line.desc;
    if (path == u"Quantity")
        return &line.quantity;
    if (path == u"Rate")
        return &line.rate;
    if (path == u"Amount")
        return &line.amount;
    if (path == u"MarkupRate")
        return &line.markupRate;
    if (path == u"CustomerRef/FullName")
        return &line.customer;
    return nullptr;
}

// The path is relative to the ...Ret element. CustomerRef and VendorRef both fill party, one for
// estimates and one for purchase orders.
QString *headerField(HeldTransaction &txn, QStringView path)
{
    if (path == u"TxnID")
        return &txn.txnId;
    if (path == u"EditSequence")
        return &txn.editSequence;
    if (path == u"RefNumber")
        return &txn.refNumber;
    if (path == u"CustomerRef/FullName" || path == u"VendorRef/FullName")
        return &txn.party;
    if (path == u"TxnDate")
        return &txn.txnDate;
    if (path == u"Memo")
        return &txn.memo;
    if (path == u"ItemSalesTaxRef/FullName")
        return &txn.salesTaxItem;
    if (path == u"TotalAmount")
        return &txn.total;
    if (path.startsWith(u"BillAddress/")) {
        // mid(12) cuts off the 12 characters of "BillAddress/": "BillAddress/City" gives "City",
        // index 4, and so billAddress[4].
        const qsizetype index = billAddressFields().indexOf(path.mid(12).toString());
        if (index >= 0)
            return &txn.billAddress[index];
    }
    return nullptr;
}

} // namespace

const QStringList &billAddressFields()
{
    // The position of a field in this list is its index in HeldTransaction::billAddress; the list
    // is built once and shared.
    static const QStringList fields = {QStringLiteral("Addr1"),
                                       QStringLiteral("Addr2"),
                                       QStringLiteral("Addr3"),
                                       QStringLiteral("Addr4"),
                                       QStringLiteral("City"),
                                       QStringLiteral("State"),
                                       QStringLiteral("PostalCode")};
    return fields;
}

QString HeldTransaction::lineTotal() const
{
    // Sums each line's amount as numericValue reads it; for example "10.00" and "2.50" give
    // "12.50", and no lines gives "0.00".
    double sum = 0;
    for (const HeldLine &line : lines)
        sum += common::numericValue(line.amount);
    return amountText(sum);
}

QString HeldTransaction::toJson() const
{
    QJsonArray lineArray;
    for (const HeldLine &line : lines)
        lineArray.append(lineJson(line));
    QJsonObject object{{QStringLiteral("TxnType"), txnType},
                       {QStringLiteral("TxnID"), txnId},
                       {QStringLiteral("EditSequence"), editSequence},
                       {QStringLiteral("RefNumber"), refNumber},
                       {QStringLiteral("Party"), party},
                       {QStringLiteral("TxnDate"), txnDate},
                       {QStringLiteral("Memo"), memo},
                       {QStringLiteral("TotalAmount"), total},
                       {QStringLiteral("Lines"), lineArray}};
    // The sales-tax item and the bill address are written only for an estimate.
    if (isEstimate()) {
        object.insert(QStringLiteral("ItemSalesTax"), salesTaxItem);
        object.insert(QStringLiteral("BillAddress"), QJsonArray::fromStringList(billAddress));
    }
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

HeldTransaction HeldTransaction::fromJson(const QString &text)
{
    // Text that is not a JSON object yields an empty object, and then every field is left empty.
    const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
    const auto value = [&object](const char *key) {
        return object.value(QLatin1String(key)).toString();
    };
    HeldTransaction txn;
    txn.txnType = value("TxnType");
    txn.txnId = value("TxnID");
    txn.editSequence = value("EditSequence");
    txn.refNumber = value("RefNumber");
    txn.party = value("Party");
    txn.txnDate = value("TxnDate");
    txn.memo = value("Memo");
    txn.total = value("TotalAmount");
    txn.salesTaxItem = value("ItemSalesTax");
    for (const QJsonValue &field : object.value(QStringLiteral("BillAddress")).toArray())
        txn.billAddress.append(field.toString());
    for (const QJsonValue &line : object.value(QStringLiteral("Lines")).toArray())
        txn.lines.append(lineOf(line.toObject()));
    return txn;
}

// Collects every EstimateRet and PurchaseOrderRet in the answer, each with its header fields and
// lines; any XML error yields an empty list.
QList<HeldTransaction> parseHeldTransactions(const QString &response)
{
    QList<HeldTransaction> found;
    // Fed in pieces: given the whole answer (an estimate of thousands of lines), the reader would
    // hold it twice more, as UTF-8 and decoded again.
    QXmlStreamReader reader;
    PiecewiseFeeder feeder(response, reader);
    // Only the first piece is given here; more are fed each time the reader reaches the end of
    // what it holds.
    feeder.feed();
    // The path of the open elements below the transaction's ...Ret, and below its line.
    QStringList path;
    // lineDepth is 1 while a line element is open, since that element is path[0]; outside a line
    // it is -1.
    qsizetype lineDepth = -1;
    HeldTransaction *txn = nullptr;
    QString text;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // A premature end only means the current piece has run out. The loop goes on when the
        // feeder could add more; otherwise the error stays, and the result is empty.
        if (token == QXmlStreamReader::Invalid
            && reader.error() == QXmlStreamReader::PrematureEndOfDocumentError && feeder.feed())
            continue;
        switch (token) {
        case QXmlStreamReader::StartElement: {
            const QString name = reader.name().toString();
            text.clear();
            // Between transactions only a ...Ret element opens one; wrapper elements and
            // everything else are passed over.
            if (!txn) {
                if (name == u"EstimateRet" || name == u"PurchaseOrderRet") {
                    // txn points into found only from this append until the Ret closes; the next
                    // append happens only when txn is null again, so no append runs while it
                    // points into the list.
                    found.append(HeldTransaction{});
                    txn = &found.last();
                    // Dropping the "Ret" suffix gives the type: "EstimateRet" becomes "Estimate".
                    txn->txnType = name.chopped(3);
                    if (txn->isEstimate())
                        txn->billAddress = QStringList(billAddressFields().size(), QString());
                    path.clear();
                }
                break;
            }
            // A line element directly under the Ret, such as "EstimateLineRet", starts a new line.
            if (path.isEmpty() && name == txn->txnType + QStringLiteral("LineRet")) {
                txn->lines.append(HeldLine{});
                lineDepth = 1;
            }
            path.append(name);
            break;
        }
        case QXmlStreamReader::Characters:
            // Characters can arrive in more than one token, so the text is gathered until the
            // element ends.
            text += reader.text();
            break;
        case QXmlStreamReader::EndElement: {
            if (!txn)
                break;
            // An empty path at an end element means the Ret itself has closed, which ends the
            // transaction.
            if (path.isEmpty()) {
                txn = nullptr;
                break;
            }
            if (lineDepth > 0 && path.size() > lineDepth) {
                // The part of the path below the line element:
                // ["EstimateLineRet","ItemRef","FullName"] gives "ItemRef/FullName". When the line
                // element itself closes, the path is only lineDepth long, and nothing is assigned.
                const QString below = path.mid(lineDepth).join(QLatin1Char('/'));
                if (QString *field = lineField(txn->lines.last(), below))
                    *field = text;
            } else if (lineDepth < 0) {
                // Outside a line the whole path is matched against the header fields.
                if (QString *field = headerField(*txn, path.join(QLatin1Char('/'))))
                    *field = text;
            }
            path.removeLast();
            // Closing the line element brings the path below depth 1, which ends the line.
            if (lineDepth > 0 && path.size() < lineDepth)
                lineDepth = -1;
            text.clear();
            break;
        }
        default:
            break;
        }
    }
    if (reader.hasError())
        return {};
    return found;
}

void addHeldTransactionQuery(RequestDocument &document,
                             const QString &txnType,
                             const QStringList &txnIds)
{
    // One TxnID element per id. IncludeLineItems makes each Ret carry the line elements that
    // parseHeldTransactions reads.
    RequestElement query = document.appendRequest(txnType + QStringLiteral("QueryRq"));
    for (const QString &id : txnIds)
        document.appendText(query, QStringLiteral("TxnID"), id);
    document.appendText(query, QStringLiteral("IncludeLineItems"), QStringLiteral("true"));
}

} // namespace qbxml
