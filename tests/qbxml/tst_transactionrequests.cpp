// SPDX-License-Identifier: GPL-3.0-or-later
#include "qbxml/jobrecords.h"
#include "qbxml/requestdocument.h"
#include "qbxml/requests/customfields.h"
#include "qbxml/requests/estimate.h"
#include "qbxml/requests/heldtransaction.h"
#include "qbxml/requests/items.h"
#include "qbxml/requests/purchaseorders.h"
#include "qbxml/versionnegotiation.h"
#include "settings/programsettings.h"
#include "support/recordinguserinterface.h"
#include "support/schemacheck.h"

#include <QDomDocument>
#include <QTest>

using namespace qbxml;
using namespace qbxml;

// Checks how the qbXML request builders write item adds and modifications, estimates, purchase
// orders, and custom-field definitions and values, and how held estimates are read back from a
// long answer. The helpers in the anonymous namespace build job records shaped like the
// preparation's output, with vendor items first and detail lines after. Other helpers either strip
// the envelope from a document's text or parse it as a tree, so tests compare exact request text
// or pick out single elements. Every RequestDocument is given a qint64 counter, and tests check it
// to learn how many requests were really appended and which request IDs they received. The
// metatype declaration lets ItemRecord serve as a column type in the data-driven item test.
Q_DECLARE_METATYPE(qbxml::ItemRecord)

namespace {

// The serialized requests of a document, without the envelope around them.
QString requestsOf(const RequestDocument &document)
{
    // Serializes the whole document once; the envelope strings below must match that output
    // exactly, the onError attribute included.
    QString text = document.toString();
    const QString start = QStringLiteral("<QBXML><QBXMLMsgsRq onError=\"continueOnError\">");
    const QString end = QStringLiteral("</QBXMLMsgsRq></QBXML>");
    // A document with no requests serializes as a self-closing element and maps to an empty
    // string, so tests can compare against QString(). Any other shape returns the whole text with
    // a prefix, so the failing comparison shows it.
    if (!text.startsWith(start) || !text.endsWith(end))
        return text == QStringLiteral("<QBXML><QBXMLMsgsRq onError=\"continueOnError\"/></QBXML>")
            ? QString()
            : QStringLiteral("unexpected envelope: ") + text;
    // Removes both envelope strings, leaving only the request elements in the order they were
    // added.
    return text.mid(start.size()).chopped(end.size());
}

// The document's text read back as a tree, for the tests that look at its elements.
QDomDocument parsed(const RequestDocument &document)
{
    QDomDocument tree;
    // On malformed text the warning is printed and the empty tree is still returned. Later lookups
    // then give null elements and empty text, so comparisons fail rather than crash.
    if (!tree.setContent(document.toString()))
        qWarning("The request document's text is not well-formed XML");
    return tree;
}

// A vendor's parent item, as the preparation makes it.
ItemRecord vendorItem(const QString &vendor)
{
    // Only name, full name and income account are set. With no parent, list id or edit sequence,
    // addItemRequest writes the top-level add form with an empty price.
    ItemRecord item;
    item.name = item.fullName = vendor;
    item.incomeAccount = QStringLiteral("Income");
    return item;
}

// The full name is always parent, colon, name, so an empty parent gives a leading colon, as in
// ":Permit". Both descriptions are the name plus " desc", and quantity, cost and price stay
// strings as the file would hold them.
ItemRecord lineItem(const QString &parent,
                    const QString &name,
                    const QString &vendor,
                    const QString &quantity,
                    const QString &cost,
                    const QString &price)
{
    ItemRecord item;
    item.name = name;
    item.parentFullName = parent;
    item.fullName = parent + QLatin1Char(':') + name;
    item.salesTaxCode = QStringLiteral("Non");
    item.incomeAccount = QStringLiteral("Income");
    item.expenseAccount = QStringLiteral("Job Costs:Materials");
    item.salesDesc = item.purchaseDesc = name + QStringLiteral(" desc");
    item.prefVendor = vendor;
    item.quantity = quantity;
    item.purchaseCost = cost;
    item.salesPrice = price;
    return item;
}

VendorRecord vendor(const QString &name)
{
    // Name, company name and first address line are the same text; purchase orders match lines to
    // a vendor through each item's prefVendor.
    VendorRecord record;
    record.name = record.companyName = record.addr1 = name;
    return record;
}

// A kitchen job as the preparation makes it: two vendor items, then a permit line before the
// first group line (no parent, and a full name that begins with the colon), a group line and two
// lines under it.
JobRecords kitchenJob()
{
    // The customerIndex entry carries the bill address and the customer:job full name that
    // estimateCustomerReference returns. The jobIndex entry names the job and points its parent at
    // the customer.
    JobRecords records;
    CustomerRecord &customer = records.customers[customerIndex];
    customer.name = QStringLiteral("Dana Ruiz");
    customer.billAddr1 = QStringLiteral("Dana Ruiz");
    customer.billAddr2 = QStringLiteral("12 Oak St");
    customer.billAddr3 = QStringLiteral("Apt 4");
    customer.billCity = QStringLiteral("Springfield");
    customer.billState = QStringLiteral("IL");
    customer.billPostalCode = QStringLiteral("62704");
    customer.jobName = QStringLiteral("Kitchen");
    customer.jobFullName = QStringLiteral("Dana Ruiz:Kitchen");
    records.customers[jobIndex].name = QStringLiteral("Kitchen");
    records.customers[jobIndex].parentName = customer.name;

    // The order of this list decides the order of the purchase orders, not the order of the lines.
    records.vendors = {vendor(QStringLiteral("Lakeside Paint")), vendor(QStringLiteral("Prairie"))};
    records.items
        = {vendorItem(QStringLiteral("Lakeside Paint")), vendorItem(QStringLiteral("Prairie"))};
    // Marks the first two items as vendor items, so estimates, purchase orders and custom values
    // begin at index 2. Other tests rely on these positions: 2 is the permit, 3 the group line, 4
    // the stud, 5 the primer.
    records.vendorItemCount = 2;
    // An empty parent makes the permit top-level, with full name ":Permit", even though it has a
    // vendor, cost and price like the other lines.
    ItemRecord permit = lineItem(QString(),
                                 QStringLiteral("Permit"),
                                 QStringLiteral("Lakeside Paint"),
                                 QStringLiteral("1"),
                                 QStringLiteral("75"),
                                 QStringLiteral("90"));
    records.items.append(permit);
    records.items.append(lineItem(QStringLiteral("Prairie"),
                                  QStringLiteral("Walls"),
                                  QStringLiteral("Prairie"),
                                  QStringLiteral("1"),
                                  QStringLiteral("0.00"),
                                  QStringLiteral("0.00")));
    records.items.append(lineItem(QStringLiteral("Prairie:Walls"),
                                  QStringLiteral("Stud"),
                                  QStringLiteral("Prairie"),
                                  QStringLiteral("3"),
                                  QStringLiteral("10"),
                                  QStringLiteral("12.5")));
    // The primer sits under the second vendor's group but names the first vendor, so it lands on
    // the first vendor's purchase order. Its empty price leaves no sales price.
    records.items.append(lineItem(QStringLiteral("Prairie:Walls"),
                                  QStringLiteral("Primer"),
                                  QStringLiteral("Lakeside Paint"),
                                  QStringLiteral("0.5"),
                                  QStringLiteral("1"),
                                  QStringLiteral("")));
    return records;
}

settings::ProgramSettings existingTax(const QString &name)
{
    // Points estimates at an existing sales-tax item by name instead of a new one.
    settings::ProgramSettings settings;
    settings.newTax = false;
    settings.existingTaxName = name;
    return settings;
}

} // namespace

// QTest runs the private slots in declaration order. Each _data slot feeds rows to the slot of the
// same name without the suffix.
class tst_TransactionRequests : public QObject
{
    Q_OBJECT

private slots:
    void itemForms_data();
    void itemForms();
    void estimate();
    void estimateSalesTaxItem_data();
    void estimateSalesTaxItem();
    void estimateSkippedWithoutDetailLines();
    void estimateThatCannotBeComputedAppendsNothing();
    void purchaseOrders();
    void purchaseOrdersGroupByExactVendorName();
    void customFields();
    void everyFormPassesTheQbxmlSchema();
    void heldEstimateOfManyLines();
};

void tst_TransactionRequests::itemForms_data()
{
    // Each row pairs one item with the exact text of its single request. The request ID is always
    // 1 because every row starts from a counter of 0.
    QTest::addColumn<ItemRecord>("item");
    QTest::addColumn<QString>("expected");

    const ItemRecord vendorEntry = vendorItem(QStringLiteral("Prairie"));
    QTest::newRow("add, top-level vendor item")
        << vendorEntry
        << "<ItemNonInventoryAddRq requestID=\"1\"><ItemNonInventoryAdd><Name>Prairie</Name>"
           "<IsActive>1</IsActive><SalesOrPurchase><Price></Price><AccountRef>"
           "<FullName>Income</FullName></AccountRef></SalesOrPurchase></ItemNonInventoryAdd>"
           "</ItemNonInventoryAddRq>";

    // Setting both a list id and an edit sequence turns the same vendor item into a modify
    // request. The top-level modify form keeps the price but drops the account reference.
    ItemRecord existingVendor = vendorEntry;
    existingVendor.listId = QStringLiteral("80000001-1700000000");
    existingVendor.editSequence = QStringLiteral("1700000000");
    QTest::newRow("modify, top-level: price only, no account")
        << existingVendor
        << "<ItemNonInventoryModRq requestID=\"1\"><ItemNonInventoryMod>"
           "<ListID>80000001-1700000000</ListID><EditSequence>1700000000</EditSequence>"
           "<Name>Prairie</Name><IsActive>1</IsActive><SalesOrPurchaseMod><Price></Price>"
           "</SalesOrPurchaseMod></ItemNonInventoryMod></ItemNonInventoryModRq>";

    ItemRecord child = lineItem(QStringLiteral("Prairie:Walls"),
                                QStringLiteral("Stud"),
                                QStringLiteral("Prairie"),
                                QStringLiteral("48"),
                                QStringLiteral("4.15"),
                                QStringLiteral("5.40"));
    child.salesTaxCode = QStringLiteral("Tax");
    // The tax code is set, and the description holds quotes, an ampersand and angle brackets. In
    // the expected text only & and < are escaped, while " and > appear as written.
    child.salesDesc = child.purchaseDesc = QStringLiteral("2\"x4\" stud & <kiln dried>");
    QTest::newRow("add, child: seven sales-and-purchase elements, text escaped")
        << child
        << "<ItemNonInventoryAddRq requestID=\"1\"><ItemNonInventoryAdd><Name>Stud</Name>"
           "<IsActive>1</IsActive><ParentRef><FullName>Prairie:Walls</FullName></ParentRef>"
           "<SalesTaxCodeRef><FullName>Tax</FullName></SalesTaxCodeRef><SalesAndPurchase>"
           "<SalesDesc>2\"x4\" stud &amp; &lt;kiln dried></SalesDesc><SalesPrice>5.40</SalesPrice>"
           "<IncomeAccountRef><FullName>Income</FullName></IncomeAccountRef>"
           "<PurchaseDesc>2\"x4\" stud &amp; &lt;kiln dried></PurchaseDesc>"
           "<PurchaseCost>4.15</PurchaseCost><ExpenseAccountRef>"
           "<FullName>Job Costs:Materials</FullName></ExpenseAccountRef>"
           "<PrefVendorRef><FullName>Prairie</FullName></PrefVendorRef></SalesAndPurchase>"
           "</ItemNonInventoryAdd></ItemNonInventoryAddRq>";

    // The child's modify form keeps descriptions, price, cost and preferred vendor but omits the
    // income and expense account references. That leaves five elements instead of seven.
    ItemRecord existingChild = child;
    existingChild.listId = QStringLiteral("80000007-1700000001");
    existingChild.editSequence = QStringLiteral("1700000002");
    existingChild.salesDesc = existingChild.purchaseDesc = QStringLiteral("stud");
    QTest::newRow("modify, child: five sales-and-purchase elements, no accounts")
        << existingChild
        << "<ItemNonInventoryModRq requestID=\"1\"><ItemNonInventoryMod>"
           "<ListID>80000007-1700000001</ListID><EditSequence>1700000002</EditSequence>"
           "<Name>Stud</Name><IsActive>1</IsActive><ParentRef><FullName>Prairie:Walls</FullName>"
           "</ParentRef><SalesTaxCodeRef><FullName>Tax</FullName></SalesTaxCodeRef>"
           "<SalesAndPurchaseMod><SalesDesc>stud</SalesDesc><SalesPrice>5.40</SalesPrice>"
           "<PurchaseDesc>stud</PurchaseDesc><PurchaseCost>4.15</PurchaseCost>"
           "<PrefVendorRef><FullName>Prairie</FullName></PrefVendorRef></SalesAndPurchaseMod>"
           "</ItemNonInventoryMod></ItemNonInventoryModRq>";

    // Only the edit sequence makes a modification.
    ItemRecord listIdOnly = vendorEntry;
    // A list id alone still yields the add form, with no ListID element at all.
    listIdOnly.listId = QStringLiteral("80000001-1700000000");
    QTest::newRow("list id without edit sequence is added")
        << listIdOnly
        << "<ItemNonInventoryAddRq requestID=\"1\"><ItemNonInventoryAdd><Name>Prairie</Name>"
           "<IsActive>1</IsActive><SalesOrPurchase><Price></Price><AccountRef>"
           "<FullName>Income</FullName></AccountRef></SalesOrPurchase></ItemNonInventoryAdd>"
           "</ItemNonInventoryAddRq>";

    // Index 2 is the permit. With no parent it takes the top-level form, so its sales price 90
    // becomes Price, and its tax code, purchase fields and vendor are not sent.
    ItemRecord beforeFirstGroup = kitchenJob().items.at(2);
    QTest::newRow("detail line before the first group line is top-level")
        << beforeFirstGroup
        << "<ItemNonInventoryAddRq requestID=\"1\"><ItemNonInventoryAdd><Name>Permit</Name>"
           "<IsActive>1</IsActive><SalesOrPurchase><Price>90</Price><AccountRef>"
           "<FullName>Income</FullName></AccountRef></SalesOrPurchase></ItemNonInventoryAdd>"
           "</ItemNonInventoryAddRq>";
}

void tst_TransactionRequests::itemForms()
{
    QFETCH(ItemRecord, item);
    QFETCH(QString, expected);
    // Starting from 0, the single request gets requestID 1.
    qint64 counter = 0;
    RequestDocument document(counter);
    addItemRequest(document, item);
    QCOMPARE(requestsOf(document), expected);
}

void tst_TransactionRequests::estimate()
{
    const JobRecords records = kitchenJob();
    qint64 counter = 41;
    RequestDocument document(counter);
    QCOMPARE(estimateCustomerReference(records), QStringLiteral("Dana Ruiz:Kitchen"));
    // Each line's Amount is quantity times cost to two decimals, and its MarkupRate is quantity
    // times price minus cost. For the stud, 3×10 gives 30.00 and 3×(12.5−10) gives 7.5; for the
    // permit, 1×(90−75) gives 15.
    const common::Status status = addEstimateRequest(document,
                                                     estimateCustomerReference(records),
                                                     QStringLiteral("2026-11-30"),
                                                     records.customers[customerIndex],
                                                     records,
                                                     existingTax(QStringLiteral("IL Sales Tax")));
    QVERIFY2(status.ok(), qPrintable(status.error()));
    // Starting at 41, the estimate took ID 42 and left the counter at 42, so exactly one request
    // was appended.
    QCOMPARE(counter, 42);

    // Every detail line is a line, the group line too; the vendor items never are. Lines are at
    // cost, the markup carries the difference to the price (none for the primer: no price).
    QCOMPARE(requestsOf(document),
             QStringLiteral(
                 "<EstimateAddRq requestID=\"42\"><EstimateAdd><CustomerRef>"
                 "<FullName>Dana Ruiz:Kitchen</FullName></CustomerRef><TxnDate>2026-11-30</TxnDate>"
                 "<BillAddress><Addr1>Dana Ruiz</Addr1><Addr2>12 Oak St</Addr2><Addr3>Apt 4</Addr3>"
                 "<Addr4></Addr4><City>Springfield</City><State>IL</State>"
                 "<PostalCode>62704</PostalCode></BillAddress>"
                 "<ItemSalesTaxRef><FullName>IL Sales Tax</FullName></ItemSalesTaxRef><Memo></Memo>"
                 "<EstimateLineAdd><ItemRef><FullName>:Permit</FullName></ItemRef>"
                 "<Desc>Permit desc</Desc><Quantity>1</Quantity><Rate>75</Rate>"
                 "<Amount>75.00</Amount><MarkupRate>15</MarkupRate></EstimateLineAdd>"
                 "<EstimateLineAdd><ItemRef><FullName>Prairie:Walls</FullName></ItemRef>"
                 "<Desc>Walls desc</Desc><Quantity>1</Quantity><Rate>0.00</Rate>"
                 "<Amount>0.00</Amount><MarkupRate>0</MarkupRate></EstimateLineAdd>"
                 "<EstimateLineAdd><ItemRef><FullName>Prairie:Walls:Stud</FullName></ItemRef>"
                 "<Desc>Stud desc</Desc><Quantity>3</Quantity><Rate>10</Rate>"
                 "<Amount>30.00</Amount><MarkupRate>7.5</MarkupRate></EstimateLineAdd>"
                 "<EstimateLineAdd><ItemRef><FullName>Prairie:Walls:Primer</FullName></ItemRef>"
                 "<Desc>Primer desc</Desc><Quantity>0.5</Quantity><Rate>1</Rate>"
                 "<Amount>0.50</Amount><MarkupRate>-0.5</MarkupRate></EstimateLineAdd>"
                 "</EstimateAdd></EstimateAddRq>"));
}

void tst_TransactionRequests::estimateSalesTaxItem_data()
{
    // The three settings columns feed ProgramSettings; expected is the text the estimate's
    // ItemSalesTaxRef must hold.
    QTest::addColumn<bool>("newTax");
    QTest::addColumn<QString>("taxRate");
    QTest::addColumn<QString>("existingTaxName");
    QTest::addColumn<QString>("expected");

    // With an existing tax, the configured name is passed through even though a rate is also set.
    QTest::newRow("existing tax") << false << "6.5"
                                  << "IL Sales Tax"
                                  << "IL Sales Tax";
    // With no name configured, ItemSalesTaxRef is still written, only empty.
    QTest::newRow("existing tax not set") << false << "6.5"
                                          << ""
                                          << "";
    // The name the new sales-tax item of the same import gets.
    QTest::newRow("new tax") << true << "6.5"
                             << "IL Sales Tax"
                             << "Sales Tax @ 6.5%";
    // A new tax item's name is "Sales Tax @ " plus the rate plus "%": 6.5 gives "Sales Tax @
    // 6.5%", and an empty rate gives "Sales Tax @ %".
    QTest::newRow("new tax without rate") << true << ""
                                          << ""
                                          << "Sales Tax @ %";
}

void tst_TransactionRequests::estimateSalesTaxItem()
{
    QFETCH(bool, newTax);
    QFETCH(QString, taxRate);
    QFETCH(QString, existingTaxName);
    QFETCH(QString, expected);

    settings::ProgramSettings settings;
    settings.newTax = newTax;
    settings.taxRate = taxRate;
    settings.existingTaxName = existingTaxName;
    JobRecords records = kitchenJob();
    if (newTax) {
        // The tax vendor comes last and has no item entry: the lines still start at the first
        // detail line.
        records.vendors.append(vendor(QStringLiteral("State Tax Office")));
    }
    qint64 counter = 0;
    RequestDocument document(counter);
    // The customer reference and empty date are arbitrary here; only the tax reference and the
    // first line are checked.
    QVERIFY(addEstimateRequest(document,
                               QStringLiteral("A:B"),
                               QString(),
                               records.customers[0],
                               records,
                               settings)
                .ok());

    const QDomDocument tree = parsed(document);
    // Walks QBXML → QBXMLMsgsRq → EstimateAddRq → EstimateAdd. The chain only works because the
    // estimate is the document's sole request.
    const QDomElement add
        = tree.documentElement().firstChildElement().firstChildElement().firstChildElement();
    QCOMPARE(add.firstChildElement(QStringLiteral("ItemSalesTaxRef")).text(), expected);
    // The first line must still be the permit, showing that an extra vendor did not shift where
    // the detail lines begin.
    QCOMPARE(add.firstChildElement(QStringLiteral("EstimateLineAdd"))
                 .firstChildElement(QStringLiteral("ItemRef"))
                 .text(),
             QStringLiteral(":Permit"));
}

void tst_TransactionRequests::estimateSkippedWithoutDetailLines()
{
    // QuickBooks refuses an estimate without lines, and with it the whole document.
    JobRecords records = kitchenJob();
    // Truncating to vendorItemCount keeps only the two vendor items, so no detail line is left.
    records.items.resize(records.vendorItemCount);
    qint64 counter = 3;
    RequestDocument document(counter);
    // The call still reports success: skipping an estimate with no lines is not an error.
    QVERIFY(addEstimateRequest(document,
                               QStringLiteral("Dana Ruiz:Kitchen"),
                               QString(),
                               records.customers[0],
                               records,
                               existingTax(QStringLiteral("T")))
                .ok());
    QCOMPARE(requestsOf(document), QString());
    // The counter stays at 3, so no request ID was used.
    QCOMPARE(counter, 3);
}

void tst_TransactionRequests::estimateThatCannotBeComputedAppendsNothing()
{
    JobRecords records = kitchenJob();
    // Gives the primer, the last item, a 401-digit quantity that the estimate arithmetic cannot
    // compute.
    records.items.last().quantity = QStringLiteral("9") + QString(400, QLatin1Char('9'));
    qint64 counter = 0;
    RequestDocument document(counter);
    const common::Status status = addEstimateRequest(document,
                                                     QStringLiteral("A:B"),
                                                     QString(),
                                                     records.customers[0],
                                                     records,
                                                     existingTax(QStringLiteral("T")));
    QVERIFY(!status.ok());
    // The error names the failing line by its full name, so it can be traced back to the file.
    QVERIFY2(status.error().contains(QStringLiteral("Prairie:Walls:Primer")),
             qPrintable(status.error()));
    // A failed estimate leaves the document empty and the counter at 0, with no partial request
    // kept.
    QCOMPARE(requestsOf(document), QString());
    QCOMPARE(counter, 0);

    // The purchase order of that line's vendor fails the same way; the other vendor's does not.
    QVERIFY(!addPurchaseOrderRequest(document,
                                     records.vendors[0],
                                     records.customers[0],
                                     QString(),
                                     records)
                 .ok());
    // The first vendor's failing purchase order also appends nothing.
    QCOMPARE(requestsOf(document), QString());
    QVERIFY(addPurchaseOrderRequest(document,
                                    records.vendors[1],
                                    records.customers[0],
                                    QString(),
                                    records)
                .ok());
    // Only the second vendor's order was appended, taking requestID 1.
    QCOMPARE(counter, 1);
}

void tst_TransactionRequests::purchaseOrders()
{
    const JobRecords records = kitchenJob();
    qint64 counter = 0;
    RequestDocument document(counter);
    // Orders follow the vendor list. The first vendor gets ID 1 with the permit and primer, and
    // the second gets ID 2 with the group line and stud.
    for (const VendorRecord &vendor : records.vendors) {
        QVERIFY(addPurchaseOrderRequest(document,
                                        vendor,
                                        records.customers[customerIndex],
                                        QStringLiteral("2026-01-09"),
                                        records)
                    .ok());
    }
    // Lines at cost, each for the customer alone (not customer:job).
    QCOMPARE(requestsOf(document),
             QStringLiteral(
                 "<PurchaseOrderAddRq requestID=\"1\"><PurchaseOrderAdd><VendorRef>"
                 "<FullName>Lakeside Paint</FullName></VendorRef><TxnDate>2026-01-09</TxnDate>"
                 "<Memo></Memo>"
                 "<PurchaseOrderLineAdd><ItemRef><FullName>:Permit</FullName></ItemRef>"
                 "<Desc>Permit desc</Desc><Quantity>1</Quantity><Rate>75</Rate>"
                 "<Amount>75.00</Amount><CustomerRef><FullName>Dana Ruiz</FullName></CustomerRef>"
                 "</PurchaseOrderLineAdd>"
                 "<PurchaseOrderLineAdd><ItemRef><FullName>Prairie:Walls:Primer</FullName>"
                 "</ItemRef><Desc>Primer desc</Desc><Quantity>0.5</Quantity><Rate>1</Rate>"
                 "<Amount>0.50</Amount><CustomerRef><FullName>Dana Ruiz</FullName></CustomerRef>"
                 "</PurchaseOrderLineAdd></PurchaseOrderAdd></PurchaseOrderAddRq>"
                 "<PurchaseOrderAddRq requestID=\"2\"><PurchaseOrderAdd><VendorRef>"
                 "<FullName>Prairie</FullName></VendorRef><TxnDate>2026-01-09</TxnDate>"
                 "<Memo></Memo>"
                 "<PurchaseOrderLineAdd><ItemRef><FullName>Prairie:Walls</FullName></ItemRef>"
                 "<Desc>Walls desc</Desc><Quantity>1</Quantity><Rate>0.00</Rate>"
                 "<Amount>0.00</Amount><CustomerRef><FullName>Dana Ruiz</FullName></CustomerRef>"
                 "</PurchaseOrderLineAdd>"
                 "<PurchaseOrderLineAdd><ItemRef><FullName>Prairie:Walls:Stud</FullName></ItemRef>"
                 "<Desc>Stud desc</Desc><Quantity>3</Quantity><Rate>10</Rate>"
                 "<Amount>30.00</Amount><CustomerRef><FullName>Dana Ruiz</FullName></CustomerRef>"
                 "</PurchaseOrderLineAdd></PurchaseOrderAdd></PurchaseOrderAddRq>"));
}

void tst_TransactionRequests::purchaseOrdersGroupByExactVendorName()
{
    // Lines of vendors B, A, B, b in file order; a tax vendor without lines at the end.
    JobRecords records;
    // Only the customer name is set, since purchase-order lines refer to the customer alone.
    records.customers[customerIndex].name = QStringLiteral("Dana Ruiz");
    // "B" and "b" are separate vendors, so lines must be matched to vendors by exact,
    // case-sensitive name.
    records.vendors = {vendor(QStringLiteral("B")),
                       vendor(QStringLiteral("A")),
                       vendor(QStringLiteral("b")),
                       vendor(QStringLiteral("Tax Office"))};
    // With no vendor items, every item from index 0 on is a detail line.
    records.vendorItemCount = 0;
    const QStringList lineVendors{QStringLiteral("B"),
                                  QStringLiteral("A"),
                                  QStringLiteral("B"),
                                  QStringLiteral("b")};
    // Builds G:L1 to G:L4, each with quantity, cost and price 1, taking their preferred vendors
    // from lineVendors in order.
    for (qsizetype index = 0; index < lineVendors.size(); ++index) {
        records.items.append(lineItem(QStringLiteral("G"),
                                      QStringLiteral("L%1").arg(index + 1),
                                      lineVendors.at(index),
                                      QStringLiteral("1"),
                                      QStringLiteral("1"),
                                      QStringLiteral("1")));
    }

    qint64 counter = 0;
    RequestDocument document(counter);
    // One call per vendor in list order, the tax vendor included; that call must succeed while
    // appending nothing.
    for (const VendorRecord &vendor : records.vendors)
        QVERIFY(addPurchaseOrderRequest(document, vendor, records.customers[0], QString(), records)
                    .ok());

    QStringList orders;
    const QDomDocument tree = parsed(document);
    const QDomNodeList adds = tree.elementsByTagName(QStringLiteral("PurchaseOrderAdd"));
    // Reduces each order to "vendor: item item", so grouping and order compare as one string list.
    for (int index = 0; index < adds.size(); ++index) {
        const QDomElement add = adds.at(index).toElement();
        QStringList items;
        const QDomNodeList lines = add.elementsByTagName(QStringLiteral("PurchaseOrderLineAdd"));
        for (int line = 0; line < lines.size(); ++line)
            items.append(lines.at(line).firstChildElement(QStringLiteral("ItemRef")).text());
        orders.append(add.firstChildElement(QStringLiteral("VendorRef")).text()
                      + QStringLiteral(": ") + items.join(QLatin1Char(' ')));
    }
    // No purchase order for the tax vendor: it has no lines.
    QCOMPARE(orders,
             QStringList({QStringLiteral("B: G:L1 G:L3"),
                          QStringLiteral("A: G:L2"),
                          QStringLiteral("b: G:L4")}));
    // Three IDs were used, one per vendor with lines; the tax vendor's call took none.
    QCOMPARE(counter, 3);
}

void tst_TransactionRequests::customFields()
{
    JobRecords records = kitchenJob();
    // Custom fields pair a number with a name. The numbers 1 and 3 leave a gap, yet the
    // definitions come out as consecutive requests.
    records.customFields = {{1, QStringLiteral("Cost Code")}, {3, QStringLiteral("Phase")}};
    // Each detail line gets a Cost Code value of "C" plus its item index, C2 to C5, and an empty
    // Phase value. The vendor items at 0 and 1 get none.
    for (qsizetype index = records.vendorItemCount; index < records.items.size(); ++index) {
        ItemRecord &item = records.items[index];
        item.customValues
            = {{QStringLiteral("Cost Code"), item.fullName, QStringLiteral("C%1").arg(index)},
               {QStringLiteral("Phase"), item.fullName, QString()}};
    }
    // A value without a field name is not sent.
    records.items[3].customValues[1].fieldName.clear();

    qint64 counter = 0;
    RequestDocument document(counter);
    // Writes one definition per custom field, each with owner 0, a string type and assignment to
    // items, using IDs 1 and 2.
    addDataExtDefs(document, records);
    QCOMPARE(requestsOf(document),
             QStringLiteral("<DataExtDefAddRq requestID=\"1\"><DataExtDefAdd><OwnerID>0</OwnerID>"
                            "<DataExtName>Cost Code</DataExtName><DataExtType>STR255TYPE"
                            "</DataExtType><AssignToObject>Item</AssignToObject></DataExtDefAdd>"
                            "</DataExtDefAddRq><DataExtDefAddRq requestID=\"2\"><DataExtDefAdd>"
                            "<OwnerID>0</OwnerID><DataExtName>Phase</DataExtName><DataExtType>"
                            "STR255TYPE</DataExtType><AssignToObject>Item</AssignToObject>"
                            "</DataExtDefAdd></DataExtDefAddRq>"));

    // The values document shares the counter, so its IDs continue at 3.
    RequestDocument values(counter);
    // Seven values are sent, since the group line's Phase has no field name, using IDs 3 through
    // 9.
    addDataExtValues(values, records);
    const QDomDocument valuesTree = parsed(values);
    const QDomNodeList adds = valuesTree.elementsByTagName(QStringLiteral("DataExtAdd"));
    QStringList sent;
    for (int index = 0; index < adds.size(); ++index) {
        const QDomElement add = adds.at(index).toElement();
        sent.append(add.firstChildElement(QStringLiteral("ListObjRef")).text() + QLatin1Char('/')
                    + add.firstChildElement(QStringLiteral("DataExtName")).text() + QLatin1Char('=')
                    + add.firstChildElement(QStringLiteral("DataExtValue")).text());
    }
    // Detail lines in file order, slots in order within a line; vendor items get no values.
    QCOMPARE(sent,
             QStringList({QStringLiteral(":Permit/Cost Code=C2"),
                          QStringLiteral(":Permit/Phase="),
                          QStringLiteral("Prairie:Walls/Cost Code=C3"),
                          QStringLiteral("Prairie:Walls:Stud/Cost Code=C4"),
                          QStringLiteral("Prairie:Walls:Stud/Phase="),
                          QStringLiteral("Prairie:Walls:Primer/Cost Code=C5"),
                          QStringLiteral("Prairie:Walls:Primer/Phase=")}));
    // The first value request is Cost Code C2 on the permit, with ID 3.
    QVERIFY(requestsOf(values).startsWith(
        QStringLiteral("<DataExtAddRq requestID=\"3\"><DataExtAdd><OwnerID>0</OwnerID>"
                       "<DataExtName>Cost Code</DataExtName><ListDataExtType>Item"
                       "</ListDataExtType><ListObjRef><FullName>:Permit</FullName></ListObjRef>"
                       "<DataExtValue>C2</DataExtValue></DataExtAdd></DataExtAddRq>")));

    // A re-run: a value the item holds already is changed, the same value is not sent again.
    RequestDocument again(counter);
    // The callback decides for each value. It returns Skip for the group line's unchanged C3,
    // Modify for the other Cost Code values, and Add for every Phase value.
    addDataExtValues(again, records, [](const CustomValue &value) {
        if (value.fieldName != QLatin1String("Cost Code"))
            return qbxml::ValueRequest::Add;
        return value.value == QLatin1String("C3") ? qbxml::ValueRequest::Skip
                                                  : qbxml::ValueRequest::Modify;
    });
    QStringList kinds;
    const QDomDocument againTree = parsed(again);
    // Walks the request elements directly under QBXMLMsgsRq, keeping each tag name and the value
    // inside its first child.
    for (QDomElement request = againTree.documentElement().firstChildElement().firstChildElement();
         !request.isNull();
         request = request.nextSiblingElement()) {
        kinds.append(
            request.tagName() + QLatin1Char(' ')
            + request.firstChildElement().firstChildElement(QStringLiteral("DataExtValue")).text());
    }
    // Six requests remain, because the skipped C3 and the nameless Phase value are missing. Within
    // each line, the Cost Code modify comes before the Phase add.
    QCOMPARE(kinds,
             QStringList({QStringLiteral("DataExtModRq C2"),
                          QStringLiteral("DataExtAddRq "),
                          QStringLiteral("DataExtModRq C4"),
                          QStringLiteral("DataExtAddRq "),
                          QStringLiteral("DataExtModRq C5"),
                          QStringLiteral("DataExtAddRq ")}));
    // The counter was 9 after the previous document, so the first request here has ID 10. A modify
    // carries the same elements as an add, under DataExtMod.
    QVERIFY(requestsOf(again).startsWith(
        QStringLiteral("<DataExtModRq requestID=\"10\"><DataExtMod><OwnerID>0</OwnerID>"
                       "<DataExtName>Cost Code</DataExtName><ListDataExtType>Item"
                       "</ListDataExtType><ListObjRef><FullName>:Permit</FullName></ListObjRef>"
                       "<DataExtValue>C2</DataExtValue></DataExtMod></DataExtModRq>")));
}

void tst_TransactionRequests::everyFormPassesTheQbxmlSchema()
{
    // Puts every request kind into one document so a single schema check covers them all.
    JobRecords records = kitchenJob();
    records.customFields = {{1, QStringLiteral("Cost Code")}};
    // An empty value on the group line checks that an empty DataExtValue validates; the same value
    // is used for the modify request below.
    records.items[3].customValues
        = {{QStringLiteral("Cost Code"), records.items[3].fullName, QString()}};
    // Gives the stud and the first vendor item a list id and edit sequence, so both modify forms,
    // child and top-level, are produced.
    ItemRecord existing = records.items[4];
    existing.listId = QStringLiteral("80000007-1700000001");
    existing.editSequence = QStringLiteral("1700000002");
    ItemRecord existingVendor = records.items[0];
    existingVendor.listId = QStringLiteral("80000001-1700000000");
    existingVendor.editSequence = QStringLiteral("1700000000");
    // Numbers that need rounding or have no digit before the point must still fit the schema.
    records.items[5].quantity = QStringLiteral("0.33333");
    // For the primer, 0.33333 times 0.125 is 0.04166625, so the Amount needs rounding to two
    // decimals; 0.125 also has no digit before the point.
    records.items[5].purchaseCost = QStringLiteral("0.125");
    records.items[5].salesPrice = QStringLiteral("12");

    qint64 counter = 0;
    RequestDocument document(counter);
    // Writes add requests for all six items, vendor items included.
    for (const ItemRecord &item : std::as_const(records.items))
        addItemRequest(document, item);
    addItemRequest(document, existing);
    addItemRequest(document, existingVendor);
    addDataExtDefs(document, records);
    addDataExtValues(document, records);
    // A modify request for the group line's empty Cost Code value.
    addDataExtValueMod(document, records.items[3].customValues[0]);
    // An existing-tax setting with an empty name must still produce an estimate that validates.
    QVERIFY(addEstimateRequest(document,
                               estimateCustomerReference(records),
                               QString(),
                               records.customers[0],
                               records,
                               existingTax(QString()))
                .ok());
    for (const VendorRecord &vendor : std::as_const(records.vendors)) {
        QVERIFY(addPurchaseOrderRequest(document,
                                        vendor,
                                        records.customers[0],
                                        QStringLiteral("2026-01-09"),
                                        records)
                    .ok());
    }

    testsupport::RecordingUserInterface ui;
    // Wraps the requests in the full envelope for qbXML version 16.0 before validating them.
    const std::optional<QString> errors = testsupport::qbxmlSchemaErrors(
        buildRequestText(QStringLiteral("16.0"), document.toString(), ui));
    // An empty optional means xmllint could not be run; the test is skipped rather than failed.
    if (!errors)
        QSKIP("xmllint is not installed");
    // Empty error text means the document validated; otherwise the errors are printed with the
    // failure.
    QVERIFY2(errors->isEmpty(), qPrintable(*errors));
}

// An estimate of thousands of lines is read whole, though its answer is read in pieces: values
// cut between pieces (a name beyond the first plane among them) are read as written.
void tst_TransactionRequests::heldEstimateOfManyLines()
{
    // The name mixes a Latin-1 letter, a character beyond the Basic Multilingual Plane (a
    // surrogate pair in QString) and an escaped ampersand.
    const QString name = QStringLiteral("Caf\u00e9 ") + QString::fromUcs4(U"\U0001F600")
        + QStringLiteral(" &amp; Stud");
    QString answer = QStringLiteral("<?xml version=\"1.0\" ?><QBXML><QBXMLMsgsRs>"
                                    "<EstimateQueryRs statusCode=\"0\"><EstimateRet>"
                                    "<TxnID>7-1</TxnID><RefNumber>12</RefNumber>");
    // 3000 lines make the answer far longer than one piece, so values are cut across piece
    // boundaries.
    const int lines = 3000;
    for (int line = 0; line < lines; ++line) {
        // Each line's index is used as its ID suffix, its description number and its quantity.
        answer += QStringLiteral("<EstimateLineRet><TxnLineID>L%1</TxnLineID><ItemRef><FullName>"
                                 "%2</FullName></ItemRef><Desc>Line %1</Desc>"
                                 "<Quantity>%1</Quantity></EstimateLineRet>")
                      .arg(line)
                      .arg(name);
    }
    answer += QStringLiteral("</EstimateRet></EstimateQueryRs></QBXMLMsgsRs></QBXML>");
    // 4 × 64 × 1024 is 262144 characters; the check proves the answer exceeds that.
    QVERIFY(answer.size() > 4 * 64 * 1024);

    const QList<qbxml::HeldTransaction> held = qbxml::parseHeldTransactions(answer);
    QCOMPARE(held.size(), 1);
    QCOMPARE(held.at(0).refNumber, QStringLiteral("12"));
    QCOMPARE(held.at(0).lines.size(), lines);
    for (int line = 0; line < lines; ++line) {
        const qbxml::HeldLine &read = held.at(0).lines.at(line);
        QCOMPARE(read.txnLineId, QStringLiteral("L%1").arg(line));
        // The entity in the answer must be read as one ampersand. A copy is needed because replace
        // changes its string and name is const.
        QCOMPARE(read.item, QString(name).replace(QStringLiteral("&amp;"), QStringLiteral("&")));
        // The quantity text must equal the line index exactly.
        QCOMPARE(read.quantity, QString::number(line));
    }
    // Cut short, the answer reads as nothing.
    QVERIFY(qbxml::parseHeldTransactions(answer.first(answer.size() - 20)).isEmpty());
}

// Runs the tests without a GUI application. The moc include supplies the meta-object code for the
// Q_OBJECT class defined in this .cpp.
QTEST_GUILESS_MAIN(tst_TransactionRequests)
#include "tst_transactionrequests.moc"
