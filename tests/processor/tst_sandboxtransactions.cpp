// SPDX-License-Identifier: GPL-3.0-or-later
#include "sandboxtesting.h"

#include "processor/sandbox/companyfile.h"

#include "qbxml/existingqueries.h"
#include "qbxml/jobpreparation.h"
#include "qbxml/jobrecords.h"
#include "qbxml/jobstate.h"
#include "qbxml/requestdocument.h"
#include "qbxml/requests/customfields.h"
#include "qbxml/requests/datetext.h"
#include "qbxml/requests/estimate.h"
#include "qbxml/requests/items.h"
#include "qbxml/requests/lists.h"
#include "qbxml/requests/purchaseorders.h"
#include "qbxml/requests/queries.h"
#include "qbxml/versionnegotiation.h"
#include "settings/programsettings.h"
#include "settings/settingskeys.h"
#include "settings/settingsstore.h"
#include "source/bidloreader.h"
#include "source/jobtable.h"
#include "support/recordinguserinterface.h"

#include <QDate>
#include <QTest>

using namespace sandboxtesting;
using processor::sandbox::CompanyFile;

namespace {

// The company most tests start from: an income account, a vendor, a customer with a job.
const QString basics
    = QStringLiteral("<AccountAddRq><AccountAdd><Name>Income</Name><AccountType>Income"
                     "</AccountType></AccountAdd></AccountAddRq>")
    + vendorAdd(QStringLiteral("Acme Supply"))
    + customerAdd(QStringLiteral("Smith"),
                  QStringLiteral("<BillAddress><Addr1>1 Main St</Addr1><City>Springfield"
                                 "</City><State>IL</State><PostalCode>62704</PostalCode>"
                                 "</BillAddress>"))
    + customerAdd(QStringLiteral("Kitchen"), parentRef(QStringLiteral("Smith")));

// A top-level item (price and account) or, with a parent, a full one as the importer sends it.
QString itemAdd(const QString &name,
                const QString &parent = QString(),
                const QString &taxCode = QStringLiteral("Tax"))
{
    // An empty parent selects the short top-level form: an empty Price and the Income account
    // only, and the tax code argument goes unused.
    if (parent.isEmpty())
        return QStringLiteral("<ItemNonInventoryAddRq><ItemNonInventoryAdd><Name>%1</Name>"
                              "<IsActive>1</IsActive><SalesOrPurchase><Price></Price><AccountRef>"
                              "<FullName>Income</FullName></AccountRef></SalesOrPurchase>"
                              "</ItemNonInventoryAdd></ItemNonInventoryAddRq>")
            .arg(name);
    // The child form puts the parent reference before the tax code and sends an empty expense
    // account name, as the importer does; itemAddAndQuery checks that the empty reference is not
    // kept.
    return QStringLiteral("<ItemNonInventoryAddRq><ItemNonInventoryAdd><Name>%1</Name>"
                          "<IsActive>1</IsActive>%2<SalesTaxCodeRef><FullName>%3</FullName>"
                          "</SalesTaxCodeRef><SalesAndPurchase><SalesDesc>Stud</SalesDesc>"
                          "<SalesPrice>5.40</SalesPrice><IncomeAccountRef><FullName>Income"
                          "</FullName></IncomeAccountRef><PurchaseDesc>Stud</PurchaseDesc>"
                          "<PurchaseCost>4.15</PurchaseCost><ExpenseAccountRef><FullName>"
                          "</FullName></ExpenseAccountRef><PrefVendorRef><FullName>Acme Supply"
                          "</FullName></PrefVendorRef></SalesAndPurchase></ItemNonInventoryAdd>"
                          "</ItemNonInventoryAddRq>")
        .arg(name, parentRef(parent), taxCode);
}

// The vendor item Acme Supply with a taxable Stud and a non-taxable Labor below it, and the
// sales-tax item IL Tax at 6.25 %.
QString itemsWithTax()
{
    // Labor gets the Non code, so estimates built on these items have one taxable and one
    // non-taxable line.
    return itemAdd(QStringLiteral("Acme Supply"))
        + itemAdd(QStringLiteral("Stud"), QStringLiteral("Acme Supply"))
        + itemAdd(QStringLiteral("Labor"), QStringLiteral("Acme Supply"), QStringLiteral("Non"))
        + QStringLiteral("<ItemSalesTaxAddRq><ItemSalesTaxAdd><Name>IL Tax</Name><TaxRate>6.25"
                         "</TaxRate></ItemSalesTaxAdd></ItemSalesTaxAddRq>");
}

QString itemMod(const QString &listId, const QString &editSequence, const QString &content)
{
    // The content is pasted after EditSequence as it is, so callers give the fields in the order
    // the Mod expects.
    return QStringLiteral("<ItemNonInventoryModRq><ItemNonInventoryMod><ListID>%1</ListID>"
                          "<EditSequence>%2</EditSequence>%3</ItemNonInventoryMod>"
                          "</ItemNonInventoryModRq>")
        .arg(listId, editSequence, content);
}

QString estimateLine(const QString &item, const QString &quantity, const QString &rate)
{
    // No Amount is sent, so the sandbox has to work it out from quantity and rate.
    return QStringLiteral("<EstimateLineAdd><ItemRef><FullName>%1</FullName></ItemRef>"
                          "<Quantity>%2</Quantity><Rate>%3</Rate></EstimateLineAdd>")
        .arg(item, quantity, rate);
}

QString estimateAdd(const QString &customer, const QString &lines, const QString &header = QString())
{
    // The header fills %2 and so comes before the lines; an empty lines string makes an estimate
    // with no lines, which refusedRequestsLeaveNothing uses to break the schema.
    return QStringLiteral("<EstimateAddRq><EstimateAdd><CustomerRef><FullName>%1</FullName>"
                          "</CustomerRef>%2%3</EstimateAdd></EstimateAddRq>")
        .arg(customer, header, lines);
}

QString purchaseOrderAdd(const QString &vendor,
                         const QString &item,
                         const QString &customer = QStringLiteral("Smith"))
{
    // Every order has one line of 3 at 4.15 with the amount 12.45 stated, linked to a customer
    // that defaults to the top-level customer.
    return QStringLiteral("<PurchaseOrderAddRq><PurchaseOrderAdd><VendorRef><FullName>%1</FullName>"
                          "</VendorRef><Memo></Memo><PurchaseOrderLineAdd><ItemRef><FullName>%2"
                          "</FullName></ItemRef><Quantity>3</Quantity><Rate>4.15</Rate><Amount>"
                          "12.45</Amount><CustomerRef><FullName>%3</FullName></CustomerRef>"
                          "</PurchaseOrderLineAdd></PurchaseOrderAdd></PurchaseOrderAddRq>")
        .arg(vendor, item, customer);
}

QString dataExtDef(const QString &name,
                   const QString &type = QStringLiteral("STR255TYPE"),
                   const QString &object = QStringLiteral("Item"),
                   const QString &owner = QStringLiteral("0"))
{
    // The owner is written first although it is the last argument; owner "0" is the default, and
    // customFields_data gives another owner to reuse a name.
    return QStringLiteral("<DataExtDefAddRq><DataExtDefAdd><OwnerID>%4</OwnerID><DataExtName>%1"
                          "</DataExtName><DataExtType>%2</DataExtType><AssignToObject>%3"
                          "</AssignToObject></DataExtDefAdd></DataExtDefAddRq>")
        .arg(name, type, object, owner);
}

// A DataExtAddRq, or with kind "Mod" a DataExtModRq, of an item's value.
QString dataExtValue(const QString &name,
                     const QString &item,
                     const QString &value,
                     const QString &kind = QStringLiteral("Add"))
{
    // The kind fills both the request and the inner tag, so "Mod" yields DataExtModRq around
    // DataExtMod.
    return QStringLiteral("<DataExt%4Rq><DataExt%4><OwnerID>0</OwnerID><DataExtName>%1"
                          "</DataExtName><ListDataExtType>Item</ListDataExtType><ListObjRef>"
                          "<FullName>%2</FullName></ListObjRef><DataExtValue>%3</DataExtValue>"
                          "</DataExt%4></DataExt%4Rq>")
        .arg(name, item, value, kind);
}

QString dataExtRemoval(const QString &name, const QString &item)
{
    // Removes the value of one field from one item, both named by their names.
    return QStringLiteral("<DataExtDelRq><DataExtDel><OwnerID>0</OwnerID><DataExtName>%1"
                          "</DataExtName><ListDataExtType>Item</ListDataExtType><ListObjRef>"
                          "<FullName>%2</FullName></ListObjRef></DataExtDel></DataExtDelRq>")
        .arg(name, item);
}

// The tag names of a Ret element's children, in order.
QStringList childTags(const QDomElement &ret)
{
    QStringList tags;
    // Only element children are listed; text and comment nodes are skipped.
    for (QDomElement child = ret.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement())
        tags.append(child.tagName());
    return tags;
}

QDomElement childAt(const QDomElement &ret, int index)
{
    // An index past the last child yields a null element, whose empty tag name makes the caller's
    // compare fail instead of crashing.
    QDomElement child = ret.firstChildElement();
    for (int position = 0; position < index && !child.isNull(); ++position)
        child = child.nextSiblingElement();
    return child;
}

// Sends the setup and fails the test unless every request of it is accepted.
bool setUp(Exchange &exchange, const QString &requests)
{
    // All setup requests go in one document with the default onError.
    const auto answer = exchange.send(document(requests));
    for (const Response &response : answer) {
        // The first refused request ends the check and is logged by name and message, so a failing
        // setup shows which record was rejected.
        if (response.statusCode() != 0) {
            qWarning("setup refused: %s %s",
                     qPrintable(response.name),
                     qPrintable(response.message()));
            return false;
        }
    }
    // An empty answer counts as failure, so a setup that produced no responses is not taken as
    // accepted.
    return !answer.isEmpty();
}

int countOf(Exchange &exchange, const QString &query, const QString &retName)
{
    // ActiveStatus All makes inactive records count too, so the count is the whole list.
    const auto answer = exchange.send(
        document(QStringLiteral("<%1><ActiveStatus>All</ActiveStatus></%1>").arg(query)));
    // -1 marks a missing response, a value no real count can take.
    return answer.isEmpty() ? -1 : answer.first().element.elementsByTagName(retName).size();
}

int txnCount(Exchange &exchange, const QString &query, const QString &retName)
{
    // Transaction queries are sent with no filter at all.
    const auto answer = exchange.send(document(QStringLiteral("<%1/>").arg(query)));
    return answer.isEmpty() ? -1 : answer.first().element.elementsByTagName(retName).size();
}

// %1 is the record type, %2 the name given and %3 the request or line it came from; the double
// spaces are part of the text compared.
const QString invalidReference = QStringLiteral(
    "There is an invalid reference to QuickBooks %1 \"%2\" in the %3.  QuickBooks error "
    "message: Invalid argument.  The specified record does not exist in the list.");
// %1 is the ListID or name the request gave.
const QString notFound = QStringLiteral(
    "Object \"%1\" specified in the request cannot be found.  QuickBooks error message: Invalid "
    "argument.  The specified record does not exist in the list.");

} // namespace

// Tests of the sandbox's list and transaction requests: items, custom fields, estimates and
// purchase orders, their modification, records held by other users, queries, deletions, refusals,
// and the importer's own documents.
class tst_SandboxTransactions : public QObject
{
    Q_OBJECT

private slots:
    // Each test function gets its own ProgramFolder, made before it runs and dropped after, so no
    // test starts from another test's company.
    void init() { m_home.reset(new ProgramFolder); }
    void cleanup() { m_home.reset(); }

    void itemAddAndQuery();
    void itemRules_data();
    void itemRules();
    void itemModification();
    void customFields_data();
    void customFields();
    void estimatesAndOrders();
    void includeRetElementCutsTheEstimateRet();
    void markupCountsInEstimateTotals();
    void transactionModification();
    void heldRecordsAreInUse();
    void transactionRules_data();
    void transactionRules();
    void transactionQueries();
    void deletions();
    void refusedRequestsLeaveNothing();
    void importRoad();

private:
    // The running test's folder; importRoad also copies its job file and writes its settings
    // there.
    std::unique_ptr<ProgramFolder> m_home;
};

void tst_SandboxTransactions::itemAddAndQuery()
{
    Exchange exchange;
    QVERIFY(setUp(exchange, basics));
    // The child names its parent in lower case; it still resolves, and the stored full name keeps
    // the parent's own spelling.
    const auto added
        = exchange.send(document(itemAdd(QStringLiteral("Acme Supply"))
                                 + itemAdd(QStringLiteral("Stud"), QStringLiteral("acme supply"))));
    QVERIFY(exchange.lastResponseValid());
    QCOMPARE(added.size(), 2);
    QCOMPARE(added.at(1).statusCode(), 0);
    const QDomElement child = added.at(1).ret();
    // The readers take ListID, EditSequence and FullName by position.
    QCOMPARE(childAt(child, 0).tagName(), QStringLiteral("ListID"));
    QCOMPARE(childAt(child, 3).tagName(), QStringLiteral("EditSequence"));
    QCOMPARE(childAt(child, 5).tagName(), QStringLiteral("FullName"));
    QCOMPARE(childAt(child, 5).text(), QStringLiteral("Acme Supply:Stud"));
    // After those six come the child's elements in this fixed order, ParentRef and Sublevel among
    // them.
    QCOMPARE(childTags(child).mid(6),
             QString::fromLatin1("IsActive ParentRef Sublevel SalesTaxCodeRef SalesAndPurchase")
                 .split(QLatin1Char(' ')));
    // Sublevel is 1 for a direct child of a top-level item.
    QCOMPARE(added.at(1).retText(QStringLiteral("Sublevel")), QStringLiteral("1"));
    QCOMPARE(added.at(1).retText(QStringLiteral("SalesAndPurchase/PrefVendorRef/FullName")),
             QStringLiteral("Acme Supply"));
    // The empty expense account reference names nothing and is not kept, nor the empty price.
    QCOMPARE(childTags(added.at(1).ret().firstChildElement(QStringLiteral("SalesAndPurchase"))),
             QString::fromLatin1("SalesDesc SalesPrice IncomeAccountRef PurchaseDesc PurchaseCost "
                                 "PrefVendorRef")
                 .split(QLatin1Char(' ')));
    // The short form's empty Price is dropped as well, leaving only the account reference.
    QCOMPARE(childTags(added.at(0).ret().firstChildElement(QStringLiteral("SalesOrPurchase"))),
             QStringList{QStringLiteral("AccountRef")});

    // The queries the importer and the removal send: by full name (any letter case), by list id,
    // by name filter; a full name QuickBooks does not hold is answered with a warning.
    const QString queries
        = QStringLiteral("<ItemNonInventoryQueryRq><FullName>ACME SUPPLY:stud</FullName>"
                         "</ItemNonInventoryQueryRq>"
                         "<ItemNonInventoryQueryRq><ListID>%1</ListID></ItemNonInventoryQueryRq>"
                         "<ItemNonInventoryQueryRq><NameFilter><MatchCriterion>EndsWith"
                         "</MatchCriterion><Name>STUD</Name></NameFilter>"
                         "</ItemNonInventoryQueryRq>"
                         "<ItemNonInventoryQueryRq><FullName>Acme Supply:Nail</FullName>"
                         "</ItemNonInventoryQueryRq><ItemNonInventoryQueryRq/>")
              .arg(added.at(0).retText(QStringLiteral("ListID")));
    // continueOnError keeps the warning of the fourth query from stopping the fifth.
    const auto queried = exchange.send(document(queries, QStringLiteral("continueOnError")));
    QVERIFY(exchange.lastResponseValid());
    QCOMPARE(queried.size(), 5);
    // Full-name matching ignores case: "ACME SUPPLY:stud" finds the child added above.
    QCOMPARE(queried.at(0).retText(QStringLiteral("ListID")),
             added.at(1).retText(QStringLiteral("ListID")));
    QCOMPARE(queried.at(1).retText(QStringLiteral("FullName")), QStringLiteral("Acme Supply"));
    QCOMPARE(queried.at(2).retText(QStringLiteral("FullName")), QStringLiteral("Acme Supply:Stud"));
    // EndsWith "STUD" matches only the child, so no second Ret follows the first.
    QVERIFY(queried.at(2).ret().nextSiblingElement().isNull());
    // Status 500 answers the full name that is not held, and the document still goes on.
    QCOMPARE(queried.at(3).statusCode(), 500);
    // The unfiltered query lists both the parent and the child.
    QCOMPARE(queried.at(4).element.elementsByTagName(QStringLiteral("ItemNonInventoryRet")).size(),
             2);
    // Sales-tax items share the item name space but not the non-inventory list.
    QVERIFY(setUp(exchange,
                  QStringLiteral("<ItemSalesTaxAddRq><ItemSalesTaxAdd><Name>IL Tax</Name>"
                                 "</ItemSalesTaxAdd></ItemSalesTaxAddRq>")));
    // The sales-tax item takes the name but is not in the non-inventory list, so asking that list
    // for it answers 500.
    QCOMPARE(exchange
                 .send(document(QStringLiteral("<ItemNonInventoryQueryRq><FullName>IL Tax"
                                               "</FullName></ItemNonInventoryQueryRq>")))
                 .first()
                 .statusCode(),
             500);
}

void tst_SandboxTransactions::itemRules_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("request");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    // The vendor item and one child, shared as setup by several rows.
    const QString items = itemAdd(QStringLiteral("Acme Supply"))
        + itemAdd(QStringLiteral("Stud"), QStringLiteral("Acme Supply"));
    // STUD under the same parent clashes with Stud ignoring case; the message quotes the full name
    // as requested.
    QTest::newRow("name in use, other case")
        << items << itemAdd(QStringLiteral("STUD"), QStringLiteral("Acme Supply")) << 3100
        << QStringLiteral("The name \"Acme Supply:STUD\" of the list element is already in use.");
    // A non-inventory item cannot take a sales-tax item's name, in any letter case; the message
    // quotes the name as requested.
    QTest::newRow("name of a sales-tax item")
        << QStringLiteral("<ItemSalesTaxAddRq><ItemSalesTaxAdd><Name>IL Tax</Name>"
                          "</ItemSalesTaxAdd></ItemSalesTaxAddRq>")
        << itemAdd(QStringLiteral("il tax")) << 3100
        << QStringLiteral("The name \"il tax\" of the list element is already in use.");
    // Under another parent Stud is a different full name, so it is accepted with Status OK and
    // severity Info.
    QTest::newRow("same name under another parent")
        << items + itemAdd(QStringLiteral("Other"))
        << itemAdd(QStringLiteral("Stud"), QStringLiteral("Other")) << 0
        << QStringLiteral("Status OK");
    // A colon is refused in a name because it joins the parts of a full name.
    QTest::newRow("colon in the name")
        << QString() << itemAdd(QStringLiteral("2:4 Stud")) << 3090
        << QStringLiteral("There was an error when storing \"2:4 Stud\" in the \"item name\" "
                          "field.QuickBooks error message: Names in this list cannot contain a "
                          "colon.The colon is a special character used to indicate a "
                          "parent/child relationship.");
    // A name of 32 characters is refused as too long; the message quotes the whole name.
    QTest::newRow("name of 32 characters")
        << QString() << itemAdd(QString(32, QLatin1Char('x'))) << 3070
        << QStringLiteral("The string \"%1\" in the field \"Name\" is too long.")
               .arg(QString(32, QLatin1Char('x')));
    // The parent does not exist, so the reference is invalid and no item is added.
    QTest::newRow("missing parent")
        << QString() << itemAdd(QStringLiteral("Stud"), QStringLiteral("Nobody")) << 3140
        << invalidReference.arg(QStringLiteral("Item"),
                                QStringLiteral("Nobody"),
                                QStringLiteral("ItemNonInventory"));
    // A sales-tax item cannot be a parent of a non-inventory item.
    QTest::newRow("parent that is a sales-tax item")
        << QStringLiteral("<ItemSalesTaxAddRq><ItemSalesTaxAdd><Name>IL Tax</Name>"
                          "</ItemSalesTaxAdd></ItemSalesTaxAddRq>")
        << itemAdd(QStringLiteral("Stud"), QStringLiteral("IL Tax")) << 3140
        << invalidReference.arg(QStringLiteral("Item"),
                                QStringLiteral("IL Tax"),
                                QStringLiteral("ItemNonInventory"));
    // Replacing the account name in the request text points the item at an account basics does not
    // create.
    QTest::newRow("missing income account")
        << QString()
        << itemAdd(QStringLiteral("Stud"))
               .replace(QLatin1String(">Income<"), QLatin1String(">Sales<"))
        << 3140
        << invalidReference.arg(QStringLiteral("Account"),
                                QStringLiteral("Sales"),
                                QStringLiteral("ItemNonInventory"));
    // The preferred vendor reference is replaced by one naming a vendor that basics does not
    // create.
    QTest::newRow("missing preferred vendor")
        << itemAdd(QStringLiteral("Acme Supply"))
        << itemAdd(QStringLiteral("Stud"), QStringLiteral("Acme Supply"))
               .replace(QLatin1String("<PrefVendorRef><FullName>Acme Supply"),
                        QLatin1String("<PrefVendorRef><FullName>Bolt Co"))
        << 3140
        << invalidReference.arg(QStringLiteral("Vendor"),
                                QStringLiteral("Bolt Co"),
                                QStringLiteral("ItemNonInventory"));
    // A new company holds only the Tax and Non codes, so Exm names none.
    QTest::newRow("missing sales-tax code")
        << itemAdd(QStringLiteral("Acme Supply"))
        << itemAdd(QStringLiteral("Stud"), QStringLiteral("Acme Supply"), QStringLiteral("Exm"))
        << 3140
        << invalidReference.arg(QStringLiteral("SalesTaxCode"),
                                QStringLiteral("Exm"),
                                QStringLiteral("ItemNonInventory"));
    // A to E fill five levels; F under E would be the sixth and is refused with 3180.
    QTest::newRow("sixth level") << itemAdd(QStringLiteral("A"))
            + itemAdd(QStringLiteral("B"), QStringLiteral("A"))
            + itemAdd(QStringLiteral("C"), QStringLiteral("A:B"))
            + itemAdd(QStringLiteral("D"), QStringLiteral("A:B:C"))
            + itemAdd(QStringLiteral("E"), QStringLiteral("A:B:C:D"))
                                 << itemAdd(QStringLiteral("F"), QStringLiteral("A:B:C:D:E"))
                                 << 3180
                                 << QStringLiteral("There was an error when saving a "
                                                   "ItemNonInventory list, element \"F\". "
                                                   "QuickBooks error message: A list can have no "
                                                   "more than five levels.");
    // A ListID never issued in this company; the message quotes that ListID.
    QTest::newRow("modification of an unknown item")
        << QString() << itemMod(QStringLiteral("80000099-1"), QStringLiteral("1"), QString())
        << 3120 << notFound.arg(QStringLiteral("80000099-1"));
}

void tst_SandboxTransactions::itemRules()
{
    QFETCH(QString, setup);
    QFETCH(QString, request);
    QFETCH(int, code);
    QFETCH(QString, message);

    Exchange exchange;
    // basics and the row's setup go in one document; a row with an empty setup gets basics alone.
    QVERIFY(setUp(exchange, basics + setup));
    // Counting before and after shows that a refused request adds no item and an accepted one adds
    // exactly one.
    const int before = countOf(exchange,
                               QStringLiteral("ItemNonInventoryQueryRq"),
                               QStringLiteral("ItemNonInventoryRet"));
    const auto answer = exchange.send(document(request));
    QVERIFY(exchange.lastResponseValid());
    QCOMPARE(answer.size(), 1);
    QCOMPARE(answer.first().statusCode(), code);
    QCOMPARE(answer.first().message(), message);
    // The severity follows the status: Info for 0, Error for each refusal here.
    QCOMPARE(answer.first().severity(),
             code == 0 ? QStringLiteral("Info") : QStringLiteral("Error"));
    QCOMPARE(countOf(exchange,
                     QStringLiteral("ItemNonInventoryQueryRq"),
                     QStringLiteral("ItemNonInventoryRet")),
             before + (code == 0 ? 1 : 0));
}

void tst_SandboxTransactions::itemModification()
{
    Exchange exchange;
    QVERIFY(setUp(exchange,
                  basics + itemAdd(QStringLiteral("Acme Supply"))
                      + itemAdd(QStringLiteral("Framing"), QStringLiteral("Acme Supply"))
                      + itemAdd(QStringLiteral("Stud"), QStringLiteral("Acme Supply:Framing"))
                      + itemAdd(QStringLiteral("Lumber"))));
    // One query with two FullName filters answers both items in one response, the Framing item
    // first; the Stud item's ListID is read later from the second Ret.
    const auto found = exchange.send(document(
        QStringLiteral("<ItemNonInventoryQueryRq><FullName>Acme Supply:Framing</FullName>"
                       "<FullName>Acme Supply:Framing:Stud</FullName></ItemNonInventoryQueryRq>")));
    const QDomElement framing = found.first().ret();
    const QString listId = framing.firstChildElement(QStringLiteral("ListID")).text();
    const QString sequence = framing.firstChildElement(QStringLiteral("EditSequence")).text();

    // The importer's modification of a child item: the new values replace the old, an empty
    // description clears it, the accounts stay.
    const auto modified = exchange.send(document(
        itemMod(listId,
                sequence,
                QStringLiteral(
                    "<Name>Framing</Name><IsActive>1</IsActive><ParentRef><FullName>Acme "
                    "Supply</FullName></ParentRef><SalesTaxCodeRef><FullName>Non</FullName>"
                    "</SalesTaxCodeRef><SalesAndPurchaseMod><SalesDesc></SalesDesc>"
                    "<SalesPrice>6.00</SalesPrice><PurchaseDesc>Wall framing</PurchaseDesc>"
                    "<PurchaseCost>4.50</PurchaseCost><PrefVendorRef><FullName>Acme Supply"
                    "</FullName></PrefVendorRef></SalesAndPurchaseMod>"))));
    QVERIFY(exchange.lastResponseValid());
    QCOMPARE(modified.first().statusCode(), 0);
    const Response &mod = modified.first();
    QCOMPARE(mod.retText(QStringLiteral("ListID")), listId);
    // An accepted Mod issues a new EditSequence; the old one is used below to show it has gone
    // stale.
    QVERIFY(mod.retText(QStringLiteral("EditSequence")) != sequence);
    QCOMPARE(mod.retText(QStringLiteral("SalesTaxCodeRef/FullName")), QStringLiteral("Non"));
    // SalesDesc, sent empty, is gone; IncomeAccountRef, absent from the Mod, is kept; the rest
    // take the new values.
    QCOMPARE(childTags(mod.ret().firstChildElement(QStringLiteral("SalesAndPurchase"))),
             QString::fromLatin1("SalesPrice IncomeAccountRef PurchaseDesc PurchaseCost "
                                 "PrefVendorRef")
                 .split(QLatin1Char(' ')));
    QCOMPARE(mod.retText(QStringLiteral("SalesAndPurchase/SalesPrice")), QStringLiteral("6.00"));

    // The old edit sequence is stale now.
    const auto stale = exchange.send(
        document(itemMod(listId, sequence, QStringLiteral("<Name>Framing</Name>"))));
    // Status 3200 refuses the old sequence; the message ends with a space, compared as it is.
    QCOMPARE(stale.first().statusCode(), 3200);
    QCOMPARE(stale.first().message(),
             QStringLiteral("The provided edit sequence \"%1\" is out-of-date. ").arg(sequence));

    // A rename is refused when the new full name is in use, and otherwise carries the
    // sub-items along; a top-level modification in the short form keeps its account.
    const QString current = mod.retText(QStringLiteral("EditSequence"));
    // Both Mods carry the same sequence: the first succeeds and replaces it, so the second is
    // stale although its new name would be free.
    const auto renamed = exchange.send(
        document(itemMod(listId,
                         current,
                         QStringLiteral(
                             "<Name>Lumber</Name><ParentRef><FullName></FullName></ParentRef>"))
                     + itemMod(listId, current, QStringLiteral("<Name>Rough Framing</Name>")),
                 QStringLiteral("continueOnError")));
    QCOMPARE(renamed.at(0).statusCode(), 0); // the empty parent reference changes nothing
    // Acme Supply:Lumber does not clash with the top-level Lumber, because names are compared as
    // whole full names.
    QCOMPARE(renamed.at(0).retText(QStringLiteral("FullName")),
             QStringLiteral("Acme Supply:Lumber"));
    QCOMPARE(renamed.at(1).statusCode(), 3200);
    const QString afterRename = renamed.at(0).retText(QStringLiteral("EditSequence"));
    // Moving under the top-level Lumber makes the item Lumber:Lumber, and its child moves along
    // without being named.
    const auto moved = exchange.send(
        document(itemMod(listId,
                         afterRename,
                         QStringLiteral("<Name>Lumber</Name><ParentRef><FullName>Lumber</FullName>"
                                        "</ParentRef>"))));
    QCOMPARE(moved.first().statusCode(), 0);
    const auto stud = exchange.send(document(
        QStringLiteral("<ItemNonInventoryQueryRq><ListID>%1</ListID></ItemNonInventoryQueryRq>")
            .arg(found.first()
                     .ret()
                     .nextSiblingElement()
                     .firstChildElement(QStringLiteral("ListID"))
                     .text())));
    // The child is now two levels down: Lumber:Lumber:Stud at Sublevel 2.
    QCOMPARE(stud.first().retText(QStringLiteral("FullName")), QStringLiteral("Lumber:Lumber:Stud"));
    QCOMPARE(stud.first().retText(QStringLiteral("Sublevel")), QStringLiteral("2"));

    // Adds Lumber:Stud, a name the moved item's rename will clash with.
    const auto taken
        = exchange.send(document(itemAdd(QStringLiteral("Stud"), QStringLiteral("Lumber"))));
    QCOMPARE(taken.first().statusCode(), 0);
    // Renaming the moved item to "stud" would make Lumber:stud, which matches Lumber:Stud ignoring
    // case, so 3100 refuses it.
    const auto clash
        = exchange.send(document(itemMod(listId,
                                         moved.first().retText(QStringLiteral("EditSequence")),
                                         QStringLiteral("<Name>stud</Name>"))));
    QCOMPARE(clash.first().statusCode(), 3100);
    QCOMPARE(clash.first().message(),
             QStringLiteral("The name \"Lumber:stud\" of the list element is already in use."));
}

void tst_SandboxTransactions::customFields_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("request");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("held"); // the item's value afterwards; none when empty

    // A string field on items under the default owner, used as setup by most rows.
    const QString definition = dataExtDef(QStringLiteral("Cost Code"));
    const QString saving = QStringLiteral("There was an error when saving a DataExtDef list, "
                                          "element \"Cost Code\". QuickBooks error message: %1");
    // The definition alone succeeds, and the item holds no value afterwards.
    QTest::newRow("definition") << QString() << definition << 0 << QStringLiteral("Status OK")
                                << QString();
    // QuickBooks' answer to a repeated definition is not published; the sandbox answers it like
    // a list name in use.
    QTest::newRow("repeated definition, other case")
        << definition << dataExtDef(QStringLiteral("COST CODE")) << 3100
        << QStringLiteral("The name \"COST CODE\" of the list element is already in use.")
        << QString();
    // With another owner the same name is accepted, though the object and type differ too.
    QTest::newRow("same name, private owner")
        << definition
        << dataExtDef(QStringLiteral("Cost Code"),
                      QStringLiteral("INTTYPE"),
                      QStringLiteral("Estimate"),
                      QStringLiteral("{6B063959-81B0-4622-A6D9-5C9A4A8F2C1D}"))
        << 0 << QStringLiteral("Status OK") << QString();
    // Under the default owner a field of another type is refused with 3180.
    QTest::newRow("custom field of another type")
        << QString() << dataExtDef(QStringLiteral("Cost Code"), QStringLiteral("AMTTYPE")) << 3180
        << saving.arg(QStringLiteral("A custom field must be of type STR255TYPE.")) << QString();
    // Under the default owner a field on estimates is refused; only customers, employees, items
    // and vendors take one.
    QTest::newRow("custom field on estimates")
        << QString()
        << dataExtDef(QStringLiteral("Cost Code"),
                      QStringLiteral("STR255TYPE"),
                      QStringLiteral("Estimate"))
        << 3180
        << saving.arg(
               QStringLiteral("A custom field belongs to customers, employees, items or vendors."))
        << QString();
    // The value names the field in lower case and still finds it; the item then holds the value.
    QTest::newRow("value") << definition
                           << dataExtValue(QStringLiteral("cost code"),
                                           QStringLiteral("Acme Supply"),
                                           QStringLiteral("06-100"))
                           << 0 << QStringLiteral("Status OK") << QStringLiteral("06-100");
    QTest::newRow("value of an undefined field")
        << QString()
        << dataExtValue(QStringLiteral("Cost Code"),
                        QStringLiteral("Acme Supply"),
                        QStringLiteral("06-100"))
        << 3120 << notFound.arg(QStringLiteral("Cost Code")) << QString();
    // A field defined for customers does not exist for items, so it is not found, as if undefined.
    QTest::newRow("value of a field for customers")
        << dataExtDef(QStringLiteral("Cost Code"),
                      QStringLiteral("STR255TYPE"),
                      QStringLiteral("Customer"))
        << dataExtValue(QStringLiteral("Cost Code"),
                        QStringLiteral("Acme Supply"),
                        QStringLiteral("06-100"))
        << 3120 << notFound.arg(QStringLiteral("Cost Code")) << QString();
    // The item does not exist, so the reference in the value request is invalid.
    QTest::newRow("value of a missing item")
        << definition
        << dataExtValue(QStringLiteral("Cost Code"), QStringLiteral("Nail"), QStringLiteral("1"))
        << 3140
        << invalidReference.arg(QStringLiteral("Item"),
                                QStringLiteral("Nail"),
                                QStringLiteral("DataExt"))
        << QString();
    // A second Add for the same item and field is refused and the first value stays held.
    QTest::newRow("second value for the item and field")
        << definition
            + dataExtValue(QStringLiteral("Cost Code"),
                           QStringLiteral("Acme Supply"),
                           QStringLiteral("06-100"))
        << dataExtValue(QStringLiteral("Cost Code"),
                        QStringLiteral("Acme Supply"),
                        QStringLiteral("06-200"))
        << 3180
        << QStringLiteral("There was an error when saving a data extension value, element "
                          "\"Cost Code\". QuickBooks error message: The object has a value for "
                          "this field already.")
        << QStringLiteral("06-100");
    // A value of 256 characters is refused as too long and none is stored.
    QTest::newRow("value of 256 characters")
        << definition
        << dataExtValue(QStringLiteral("Cost Code"),
                        QStringLiteral("Acme Supply"),
                        QString(256, QLatin1Char('v')))
        << 3070
        << QStringLiteral("The string \"%1\" in the field \"DataExtValue\" is too long.")
               .arg(QString(256, QLatin1Char('v')))
        << QString();
    // A Mod replaces the held value.
    QTest::newRow("changed value") << definition
            + dataExtValue(QStringLiteral("Cost Code"),
                           QStringLiteral("Acme Supply"),
                           QStringLiteral("06-100"))
                                   << dataExtValue(QStringLiteral("Cost Code"),
                                                   QStringLiteral("Acme Supply"),
                                                   QStringLiteral("06-200"),
                                                   QStringLiteral("Mod"))
                                   << 0 << QStringLiteral("Status OK") << QStringLiteral("06-200");
    // A Mod does not add a value the item lacks; it answers not found.
    QTest::newRow("change of a value the item does not hold")
        << definition
        << dataExtValue(QStringLiteral("Cost Code"),
                        QStringLiteral("Acme Supply"),
                        QStringLiteral("06-200"),
                        QStringLiteral("Mod"))
        << 3120 << notFound.arg(QStringLiteral("Cost Code")) << QString();
    // Removal finds the field ignoring case and leaves the item with no value.
    QTest::newRow("removed value")
        << definition
            + dataExtValue(QStringLiteral("Cost Code"),
                           QStringLiteral("Acme Supply"),
                           QStringLiteral("06-100"))
        << dataExtRemoval(QStringLiteral("cost code"), QStringLiteral("Acme Supply")) << 0
        << QStringLiteral("Status OK") << QString();
    // Removing a value the item does not hold answers not found.
    QTest::newRow("removal of a value the item does not hold")
        << definition << dataExtRemoval(QStringLiteral("Cost Code"), QStringLiteral("Acme Supply"))
        << 3120 << notFound.arg(QStringLiteral("Cost Code")) << QString();
}

void tst_SandboxTransactions::customFields()
{
    QFETCH(QString, setup);
    QFETCH(QString, request);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(QString, held);

    Exchange exchange;
    // Every row starts from basics plus the top-level vendor item, the item that values attach to.
    QVERIFY(setUp(exchange, basics + itemAdd(QStringLiteral("Acme Supply")) + setup));
    const auto answer = exchange.send(document(request));
    QVERIFY(exchange.lastResponseValid());
    QCOMPARE(answer.size(), 1);
    QCOMPARE(answer.first().statusCode(), code);
    QCOMPARE(answer.first().message(), message);
    // A refused request carries no Ret.
    if (code != 0)
        QVERIFY(answer.first().ret().isNull());

    // The values an item holds come back with its query when the owner is asked for.
    const auto item = exchange.send(
        document(QStringLiteral("<ItemNonInventoryQueryRq><FullName>Acme Supply</FullName>"
                                "<OwnerID>0</OwnerID></ItemNonInventoryQueryRq>")));
    // The OwnerID filter asks for values of the default owner; elementsByTagName searches the
    // whole response.
    const QDomNodeList values
        = item.first().element.elementsByTagName(QStringLiteral("DataExtRet"));
    QCOMPARE(values.size(), held.isEmpty() ? 0 : 1);
    if (!held.isEmpty()) {
        // The name reported is the definition's spelling, even where the value was added as "cost
        // code".
        QCOMPARE(values.at(0).firstChildElement(QStringLiteral("DataExtName")).text(),
                 QStringLiteral("Cost Code"));
        QCOMPARE(values.at(0).firstChildElement(QStringLiteral("DataExtValue")).text(), held);
    }
}

void tst_SandboxTransactions::estimatesAndOrders()
{
    Exchange exchange;
    QVERIFY(setUp(exchange, basics + itemsWithTax()));
    // Two lines, one taxable item and one non-taxable, reused by all three estimates in this test.
    const QString lines = estimateLine(QStringLiteral("Acme Supply:Stud"),
                                       QStringLiteral("48"),
                                       QStringLiteral("4.15"))
        + estimateLine(QStringLiteral("Acme Supply:Labor"),
                       QStringLiteral("2.5"),
                       QStringLiteral("38.10"));
    // As the importer sends it: an empty date (today), an empty sales-tax reference (none).
    const QString importerHeader = QStringLiteral(
        "<TxnDate></TxnDate><BillAddress><Addr1>Smith</Addr1><Addr4></Addr4><City>Springfield"
        "</City><State>IL</State><PostalCode>62704</PostalCode></BillAddress><ItemSalesTaxRef>"
        "<FullName></FullName></ItemSalesTaxRef><Memo></Memo>");
    // One document: the estimate as the importer sends it, a second with the job in lower case, a
    // given date and the tax item, then a purchase order.
    const auto first = exchange.send(document(
        estimateAdd(QStringLiteral("Smith:Kitchen"), lines, importerHeader)
        + estimateAdd(QStringLiteral("smith:kitchen"),
                      lines,
                      QStringLiteral("<TxnDate>2024-03-01</TxnDate><ItemSalesTaxRef>"
                                     "<FullName>IL Tax</FullName></ItemSalesTaxRef>"))
        + purchaseOrderAdd(QStringLiteral("Acme Supply"), QStringLiteral("Acme Supply:Stud"))));
    QVERIFY(exchange.lastResponseValid());
    QCOMPARE(first.size(), 3);
    for (const Response &response : first)
        QCOMPARE(response.statusCode(), 0);

    const QDomElement estimate = first.at(0).ret();
    QCOMPARE(estimate.tagName(), QStringLiteral("EstimateRet"));
    // The readers take TxnID at 0, the customer at 5 and RefNumber at 8.
    QCOMPARE(childTags(estimate).mid(0, 9),
             QString::fromLatin1("TxnID TimeCreated TimeModified EditSequence TxnNumber "
                                 "CustomerRef TemplateRef TxnDate RefNumber")
                 .split(QLatin1Char(' ')));
    // The first estimate of the company gets RefNumber 1.
    QCOMPARE(childAt(estimate, 8).text(), QStringLiteral("1"));
    QCOMPARE(first.at(0).retText(QStringLiteral("CustomerRef/FullName")),
             QStringLiteral("Smith:Kitchen"));
    // The empty TxnDate is filled with today's date.
    QCOMPARE(first.at(0).retText(QStringLiteral("TxnDate")),
             QDate::currentDate().toString(Qt::ISODate));
    // Addr1 holds the name, Addr4 was empty, and city, state and postal code are joined into one
    // line in Addr2.
    QCOMPARE(first.at(0).retText(QStringLiteral("BillAddressBlock/Addr2")),
             QStringLiteral("Springfield, IL 62704"));
    // The empty sales-tax reference names nothing and is not kept.
    QVERIFY(estimate.firstChildElement(QStringLiteral("ItemSalesTaxRef")).isNull());
    // 48 x 4.15 = 199.20 and 2.5 x 38.10 = 95.25; the item's tax code marks the first taxable.
    const QDomNodeList estimateLines
        = estimate.elementsByTagName(QStringLiteral("EstimateLineRet"));
    QCOMPARE(estimateLines.size(), 2);
    QCOMPARE(estimateLines.at(1).firstChildElement(QStringLiteral("Amount")).text(),
             QStringLiteral("95.25"));
    QCOMPARE(estimateLines.at(0)
                 .firstChildElement(QStringLiteral("SalesTaxCodeRef"))
                 .text()
                 .contains(QLatin1String("Tax")),
             true);
    // 199.20 + 95.25 = 294.45; with no tax item the tax is 0.00 and the total equals the subtotal.
    QCOMPARE(first.at(0).retText(QStringLiteral("Subtotal")), QStringLiteral("294.45"));
    QCOMPARE(first.at(0).retText(QStringLiteral("SalesTaxTotal")), QStringLiteral("0.00"));
    QCOMPARE(first.at(0).retText(QStringLiteral("TotalAmount")), QStringLiteral("294.45"));
    // With the tax item: 6.25 % of the taxable 199.20 is 12.45.
    QCOMPARE(first.at(1).retText(QStringLiteral("RefNumber")), QStringLiteral("2"));
    QCOMPARE(first.at(1).retText(QStringLiteral("TxnDate")), QStringLiteral("2024-03-01"));
    QCOMPARE(first.at(1).retText(QStringLiteral("ItemSalesTaxRef/FullName")),
             QStringLiteral("IL Tax"));
    QCOMPARE(first.at(1).retText(QStringLiteral("SalesTaxPercentage")), QStringLiteral("6.25"));
    QCOMPARE(first.at(1).retText(QStringLiteral("SalesTaxTotal")), QStringLiteral("12.45"));
    // 294.45 + 12.45 = 306.90.
    QCOMPARE(first.at(1).retText(QStringLiteral("TotalAmount")), QStringLiteral("306.90"));
    // TxnNumber grows across transactions and each gets its own TxnID.
    QVERIFY(first.at(1).retText(QStringLiteral("TxnNumber")).toInt()
            > first.at(0).retText(QStringLiteral("TxnNumber")).toInt());
    QVERIFY(first.at(1).retText(QStringLiteral("TxnID"))
            != first.at(0).retText(QStringLiteral("TxnID")));

    // Purchase orders count on their own; the vendor is child 5 and RefNumber child 8.
    const QDomElement order = first.at(2).ret();
    QCOMPARE(childAt(order, 5).tagName(), QStringLiteral("VendorRef"));
    QCOMPARE(childAt(order, 8).tagName(), QStringLiteral("RefNumber"));
    // Purchase orders count apart from estimates, so this first order is 1 although two estimates
    // came before.
    QCOMPARE(childAt(order, 8).text(), QStringLiteral("1"));
    QCOMPARE(first.at(2).retText(QStringLiteral("PurchaseOrderLineRet/CustomerRef/FullName")),
             QStringLiteral("Smith"));
    // The order's total is its one stated line amount, 12.45.
    QCOMPARE(first.at(2).retText(QStringLiteral("TotalAmount")), QStringLiteral("12.45"));

    // A number given by the request is kept, and the count goes on from it.
    const auto more = exchange.send(document(
        estimateAdd(QStringLiteral("Smith:Kitchen"),
                    lines,
                    QStringLiteral("<RefNumber>E-0099</RefNumber>"))
        + estimateAdd(QStringLiteral("Smith:Kitchen"), lines)
        + purchaseOrderAdd(QStringLiteral("Acme Supply"), QStringLiteral("Acme Supply:Stud"))));
    // A RefNumber the request gives is kept as it is.
    QCOMPARE(more.at(0).retText(QStringLiteral("RefNumber")), QStringLiteral("E-0099"));
    // The next estimate with no number continues from the given one: E-0099 is followed by E-0100,
    // prefix and width kept.
    QCOMPARE(more.at(1).retText(QStringLiteral("RefNumber")), QStringLiteral("E-0100"));
    // The order count was left alone by the estimates: the second order is 2.
    QCOMPARE(more.at(2).retText(QStringLiteral("RefNumber")), QStringLiteral("2"));
}

void tst_SandboxTransactions::includeRetElementCutsTheEstimateRet()
{
    Exchange exchange;
    QVERIFY(setUp(exchange, basics + itemsWithTax()));
    const QString lines = estimateLine(QStringLiteral("Acme Supply:Stud"),
                                       QStringLiteral("48"),
                                       QStringLiteral("4.15"));
    // Builds the first estimate's request and appends one IncludeRetElement per name inside the
    // request, after EstimateAdd.
    const auto including = [&lines](const QStringList &names) {
        QString request = estimateAdd(QStringLiteral("Smith:Kitchen"), lines);
        QString includes;
        for (const QString &name : names)
            includes += QStringLiteral("<IncludeRetElement>%1</IncludeRetElement>").arg(name);
        return request.replace(QLatin1String("</EstimateAdd>"),
                               QLatin1String("</EstimateAdd>") + includes);
    };
    // The raw text is kept, because the last check looks at how the empty Ret is written.
    const QString response
        = exchange.sendText(document(including({QStringLiteral("TxnID"),
                                                QStringLiteral("EstimateLineRet"),
                                                QStringLiteral("RefNumber")})
                                     + including({QStringLiteral("NoSuchElement")})));
    QVERIFY(exchange.lastResponseValid());
    const QList<Response> answers = responses(response);
    QCOMPARE(answers.size(), 2);
    // The children asked for, in the Ret's order, references completed with their names.
    QCOMPARE(answers.at(0).statusCode(), 0);
    // Asked for as TxnID, EstimateLineRet, RefNumber, the elements come back in the Ret's own
    // order, RefNumber before the lines.
    QCOMPARE(childTags(answers.at(0).ret()),
             QString::fromLatin1("TxnID RefNumber EstimateLineRet").split(QLatin1Char(' ')));
    // The request named the item by full name only; the returned line's reference carries the name
    // too.
    QCOMPARE(answers.at(0).retText(QStringLiteral("EstimateLineRet/ItemRef/FullName")),
             QStringLiteral("Acme Supply:Stud"));
    // None of them: the Ret is there, empty, on one line.
    QCOMPARE(answers.at(1).statusCode(), 0);
    QVERIFY(childTags(answers.at(1).ret()).isEmpty());
    // The empty Ret is written as an open and a close tag on one line at that indent, not as a
    // self-closing tag.
    QVERIFY2(response.contains(QLatin1String("\n            <EstimateRet></EstimateRet>\n")),
             qPrintable(response));
}

void tst_SandboxTransactions::markupCountsInEstimateTotals()
{
    Exchange exchange;
    QVERIFY(setUp(exchange, basics + itemsWithTax()));
    // As the importer states a line: at cost, the whole line's markup in MarkupRate.
    const auto line = [](const char *item,
                         const char *quantity,
                         const char *rate,
                         const char *amount,
                         const char *markup) {
        // An empty markup string leaves the line with no markup element at all.
        return QStringLiteral("<EstimateLineAdd><ItemRef><FullName>%1</FullName></ItemRef>"
                              "<Desc>d</Desc><Quantity>%2</Quantity><Rate>%3</Rate><Amount>%4"
                              "</Amount>%5</EstimateLineAdd>")
            .arg(QLatin1String(item),
                 QLatin1String(quantity),
                 QLatin1String(rate),
                 QLatin1String(amount),
                 QLatin1String(markup));
    };
    const QString lines
        // 48 x 4.15 = 199.20 at cost, 60 markup: 259.20 = 48 x 5.40, taxable.
        = line("Acme Supply:Stud", "48", "4.15", "199.20", "<MarkupRate>60</MarkupRate>")
        // 3 x 10.333 = 31.00 at cost (30.999), 6.501 markup: 37.501, to cents 37.50, taxable.
        + line("Acme Supply:Stud", "3", "10.333", "31.00", "<MarkupRate>6.501</MarkupRate>")
        // 2.5 x 38.10 = 95.25 at cost, 20 % markup 19.05: 114.30, not taxable.
        + line("Acme Supply:Labor",
               "2.5",
               "38.10",
               "95.25",
               "<MarkupRatePercent>20</MarkupRatePercent>")
        // A rate written without decimals comes back as QuickBooks writes it.
        + line("Acme Supply:Stud", "1", "12", "12.00", "")
        // A line with only a description carries no amount and counts for nothing.
        + QStringLiteral("<EstimateLineAdd><Desc>Framing</Desc></EstimateLineAdd>");
    const auto answer = exchange.send(
        document(estimateAdd(QStringLiteral("Smith:Kitchen"),
                             lines,
                             QStringLiteral("<ItemSalesTaxRef><FullName>IL Tax</FullName>"
                                            "</ItemSalesTaxRef>"))));
    QVERIFY(exchange.lastResponseValid());
    QCOMPARE(answer.size(), 1);
    QCOMPARE(answer.first().statusCode(), 0);
    const QDomNodeList retLines
        = answer.first().element.elementsByTagName(QStringLiteral("EstimateLineRet"));
    // All five lines come back, the description-only line included.
    QCOMPARE(retLines.size(), 5);
    // The lines keep their cost amounts; the markup shows in the totals.
    QCOMPARE(retLines.at(0).firstChildElement(QStringLiteral("Amount")).text(),
             QStringLiteral("199.20"));
    // The markup given as 60 is written with two decimals.
    QCOMPARE(retLines.at(0).firstChildElement(QStringLiteral("MarkupRate")).text(),
             QStringLiteral("60.00"));
    QCOMPARE(retLines.at(3).firstChildElement(QStringLiteral("Rate")).text(),
             QStringLiteral("12.00"));
    // The description-only line has no Amount but keeps its Desc.
    QVERIFY(retLines.at(4).firstChildElement(QStringLiteral("Amount")).isNull());
    QCOMPARE(retLines.at(4).firstChildElement(QStringLiteral("Desc")).text(),
             QStringLiteral("Framing"));
    // 259.20 + 37.50 + 114.30 + 12.00; tax 6.25 % of 259.20 + 37.50 + 12.00 = 19.29375.
    QCOMPARE(answer.first().retText(QStringLiteral("Subtotal")), QStringLiteral("423.00"));
    // 19.29375 rounds to 19.29.
    QCOMPARE(answer.first().retText(QStringLiteral("SalesTaxTotal")), QStringLiteral("19.29"));
    // 423.00 + 19.29 = 442.29.
    QCOMPARE(answer.first().retText(QStringLiteral("TotalAmount")), QStringLiteral("442.29"));

    // The query answers the same totals from what the company keeps.
    const auto queried = exchange.send(document(QStringLiteral("<EstimateQueryRq/>")));
    // The query works out the same total from what the company stores, so the markup is kept with
    // the lines and not only in the Add's answer.
    QCOMPARE(queried.first().retText(QStringLiteral("TotalAmount")), QStringLiteral("442.29"));
}

// A Mod of an estimate and of a purchase order: kept lines by TxnLineID (changed by what they
// give), new lines with -1, lines left out dropped, totals computed again, a new edit sequence;
// a stale edit sequence or an unknown line refused and nothing changed.
void tst_SandboxTransactions::transactionModification()
{
    Exchange exchange;
    QVERIFY(setUp(exchange, basics + itemsWithTax()));
    // A third, taxable line of 1 at 9, which the Mod below leaves out.
    const QString lines = estimateLine(QStringLiteral("Acme Supply:Stud"),
                                       QStringLiteral("48"),
                                       QStringLiteral("4.15"))
        + estimateLine(QStringLiteral("Acme Supply:Labor"),
                       QStringLiteral("2.5"),
                       QStringLiteral("38.10"))
        + estimateLine(QStringLiteral("Acme Supply:Stud"), QStringLiteral("1"), QStringLiteral("9"));
    // The estimate carries the tax item and a memo; the purchase order is modified at the end.
    const auto added = exchange.send(document(
        estimateAdd(QStringLiteral("Smith:Kitchen"),
                    lines,
                    QStringLiteral("<ItemSalesTaxRef><FullName>IL Tax</FullName>"
                                   "</ItemSalesTaxRef><Memo>first</Memo>"))
        + purchaseOrderAdd(QStringLiteral("Acme Supply"), QStringLiteral("Acme Supply:Stud"))));
    QCOMPARE(added.size(), 2);
    const QString txnId = added.at(0).retText(QStringLiteral("TxnID"));
    const QString sequence = added.at(0).retText(QStringLiteral("EditSequence"));
    const QDomNodeList addedLines
        = added.at(0).element.elementsByTagName(QStringLiteral("EstimateLineRet"));
    QCOMPARE(addedLines.size(), 3);
    // Reads a line's TxnLineID from the Add's answer; the node list is captured by reference.
    const auto lineId = [&addedLines](int index) {
        return addedLines.at(index).firstChildElement(QStringLiteral("TxnLineID")).text();
    };
    // Wraps content in an EstimateMod of this estimate with the given edit sequence.
    const auto estimateMod = [&txnId](const QString &editSequence, const QString &content) {
        return QStringLiteral("<EstimateModRq><EstimateMod><TxnID>%1</TxnID><EditSequence>%2"
                              "</EditSequence>%3</EstimateMod></EstimateModRq>")
            .arg(txnId, editSequence, content);
    };
    // The first line kept as it is, the second's quantity changed, the third left out, one new.
    const QString modification = QStringLiteral("<Memo>revised</Memo>")
        + QStringLiteral("<EstimateLineMod><TxnLineID>%1</TxnLineID></EstimateLineMod>"
                         "<EstimateLineMod><TxnLineID>%2</TxnLineID><Quantity>4</Quantity>"
                         "</EstimateLineMod>")
              .arg(lineId(0), lineId(1))
        + QStringLiteral("<EstimateLineMod><TxnLineID>-1</TxnLineID><ItemRef><FullName>"
                         "Acme Supply:Stud</FullName></ItemRef><Quantity>2</Quantity><Rate>10"
                         "</Rate></EstimateLineMod>");

    // Refused: a stale edit sequence (3200), a line the estimate does not have (3120).
    const auto stale = exchange.send(document(estimateMod(QStringLiteral("1"), modification)));
    QCOMPARE(stale.size(), 1);
    // The answer is the Mod's own, though it is refused.
    QCOMPARE(stale.first().name, QStringLiteral("EstimateModRs"));
    QCOMPARE(stale.first().statusCode(), 3200);
    QCOMPARE(stale.first().message(),
             QStringLiteral("The provided edit sequence \"1\" is out-of-date. "));
    const auto unknownLine = exchange.send(document(
        estimateMod(sequence,
                    QStringLiteral(
                        "<EstimateLineMod><TxnLineID>99-1</TxnLineID></EstimateLineMod>"))));
    // TxnLineID 99-1 is not a line of this estimate, so the Mod is refused with 3120.
    QCOMPARE(unknownLine.first().statusCode(), 3120);
    // After both refusals the estimate keeps its sequence and all three lines, so neither refused
    // Mod changed any part of it.
    const auto unchanged = exchange.send(document(QStringLiteral("<EstimateQueryRq>"
                                                                 "<IncludeLineItems>true"
                                                                 "</IncludeLineItems>"
                                                                 "</EstimateQueryRq>")));
    QCOMPARE(unchanged.first().retText(QStringLiteral("EditSequence")), sequence);
    QCOMPARE(unchanged.first().element.elementsByTagName(QStringLiteral("EstimateLineRet")).size(),
             3);

    const auto modified = exchange.send(document(estimateMod(sequence, modification)));
    QVERIFY(exchange.lastResponseValid());
    QCOMPARE(modified.size(), 1);
    QCOMPARE(modified.first().statusCode(), 0);
    const Response &answer = modified.first();
    QCOMPARE(answer.ret().tagName(), QStringLiteral("EstimateRet"));
    QCOMPARE(answer.retText(QStringLiteral("TxnID")), txnId);
    QCOMPARE(answer.retText(QStringLiteral("RefNumber")),
             added.at(0).retText(QStringLiteral("RefNumber")));
    // EditSequence is compared as a number, and it has grown.
    QVERIFY(answer.retText(QStringLiteral("EditSequence")).toLongLong() > sequence.toLongLong());
    QCOMPARE(answer.retText(QStringLiteral("Memo")), QStringLiteral("revised"));
    const QDomNodeList retLines
        = answer.element.elementsByTagName(QStringLiteral("EstimateLineRet"));
    // Three lines: the two kept, then the new one; the third line was left out and is gone.
    QCOMPARE(retLines.size(), 3);
    QCOMPARE(retLines.at(0).firstChildElement(QStringLiteral("TxnLineID")).text(), lineId(0));
    // A line named only by its TxnLineID keeps its amount, 48 x 4.15 = 199.20.
    QCOMPARE(retLines.at(0).firstChildElement(QStringLiteral("Amount")).text(),
             QStringLiteral("199.20"));
    QCOMPARE(retLines.at(1).firstChildElement(QStringLiteral("TxnLineID")).text(), lineId(1));
    // 4 x 38.10, the amount computed again from the new quantity.
    QCOMPARE(retLines.at(1).firstChildElement(QStringLiteral("Amount")).text(),
             QStringLiteral("152.40"));
    const QString newLineId = retLines.at(2).firstChildElement(QStringLiteral("TxnLineID")).text();
    // The new line gets an id of its own: neither the dropped line's nor -1.
    QVERIFY(newLineId != lineId(2) && newLineId != QLatin1String("-1"));
    // 2 x 10 = 20.00.
    QCOMPARE(retLines.at(2).firstChildElement(QStringLiteral("Amount")).text(),
             QStringLiteral("20.00"));
    // 199.20 + 152.40 + 20.00; tax 6.25 % of the taxable 219.20 is 13.70.
    QCOMPARE(answer.retText(QStringLiteral("Subtotal")), QStringLiteral("371.60"));
    QCOMPARE(answer.retText(QStringLiteral("SalesTaxTotal")), QStringLiteral("13.70"));
    QCOMPARE(answer.retText(QStringLiteral("TotalAmount")), QStringLiteral("385.30"));

    // A modification naming no line keeps every line; the totals stay.
    const auto headerOnly
        = exchange.send(document(estimateMod(answer.retText(QStringLiteral("EditSequence")),
                                             QStringLiteral("<Memo>header only</Memo>"))));
    // The Mod carries only a memo and the current sequence, so every line stays.
    QCOMPARE(headerOnly.first().statusCode(), 0);
    QCOMPARE(headerOnly.first().element.elementsByTagName(QStringLiteral("EstimateLineRet")).size(),
             3);
    QCOMPARE(headerOnly.first().retText(QStringLiteral("TotalAmount")), QStringLiteral("385.30"));

    // A purchase order: its line changed, one added; the total is their sum.
    const QString orderId = added.at(1).retText(QStringLiteral("TxnID"));
    // The order's single line id, needed to change that line.
    const QString orderLine = added.at(1).retText(QStringLiteral("PurchaseOrderLineRet/TxnLineID"));
    // The kept line is given Quantity 5 and Amount 20.75; the new line is 1 of Labor at 3.
    const auto order = exchange.send(document(
        QStringLiteral("<PurchaseOrderModRq><PurchaseOrderMod><TxnID>%1</TxnID><EditSequence>%2"
                       "</EditSequence><PurchaseOrderLineMod><TxnLineID>%3</TxnLineID><Quantity>"
                       "5</Quantity><Amount>20.75</Amount></PurchaseOrderLineMod>"
                       "<PurchaseOrderLineMod><TxnLineID>-1</TxnLineID><ItemRef><FullName>"
                       "Acme Supply:Labor</FullName></ItemRef><Quantity>1</Quantity><Rate>3"
                       "</Rate></PurchaseOrderLineMod></PurchaseOrderMod></PurchaseOrderModRq>")
            .arg(orderId, added.at(1).retText(QStringLiteral("EditSequence")), orderLine)));
    QVERIFY(exchange.lastResponseValid());
    QCOMPARE(order.first().statusCode(), 0);
    QCOMPARE(order.first().element.elementsByTagName(QStringLiteral("PurchaseOrderLineRet")).size(),
             2);
    // 20.75 + 1 x 3 = 23.75.
    QCOMPARE(order.first().retText(QStringLiteral("TotalAmount")), QStringLiteral("23.75"));
    // The Mod changes the order in place; there is still one purchase order.
    QCOMPARE(txnCount(exchange,
                      QStringLiteral("PurchaseOrderQueryRq"),
                      QStringLiteral("PurchaseOrderRet")),
             1);
}

void tst_SandboxTransactions::heldRecordsAreInUse()
{
    Exchange exchange;
    QVERIFY(setUp(exchange,
                  basics + itemAdd(QStringLiteral("Acme Supply"))
                      + itemAdd(QStringLiteral("Stud"), QStringLiteral("Acme Supply"))));
    const auto items
        = exchange.send(document(QStringLiteral("<ItemNonInventoryQueryRq><FullName>Acme Supply:"
                                                "Stud</FullName></ItemNonInventoryQueryRq>")));
    // The item's id and sequence, used for the Mods below.
    const QString listId = items.first().retText(QStringLiteral("ListID"));
    const QString editSequence = items.first().retText(QStringLiteral("EditSequence"));
    {
        // Another user opens the item and the job for editing.
        std::unique_ptr<CompanyFile> company
            = CompanyFile::open(exchange.processor().currentCompanyFile());
        // The file is opened in its own block, so the CompanyFile is gone before the Exchange
        // sends again.
        QVERIFY(company);
        company->setHeld(listId, true);
        // The job is held too, found by its full name in the customer list.
        company->setHeld(company
                             ->findByFullName({QStringLiteral("Customer")},
                                              QStringLiteral("Smith:Kitchen"))
                             ->listId,
                         true);
    }
    // The in-use message names the item's ListID.
    const QString inUse = QStringLiteral("Object \"%1\" specified in the request cannot be "
                                         "processed because it is already in use. QuickBooks "
                                         "error message: The list element is in use.")
                              .arg(listId);
    // Four requests under continueOnError, so each is answered even after refusals.
    const auto answer = exchange.send(
        document(itemMod(listId, editSequence, QStringLiteral("<Name>Stud 2</Name>"))
                     + estimateAdd(QStringLiteral("Smith:Kitchen"),
                                   estimateLine(QStringLiteral("Acme Supply:Stud"),
                                                QStringLiteral("1"),
                                                QStringLiteral("4.15")))
                     + QStringLiteral(
                           "<ListDelRq><ListDelType>ItemNonInventory</ListDelType><ListID>%1"
                           "</ListID></ListDelRq>")
                           .arg(listId)
                     + estimateAdd(QStringLiteral("Smith"),
                                   estimateLine(QStringLiteral("Acme Supply:Stud"),
                                                QStringLiteral("1"),
                                                QStringLiteral("4.15"))),
                 QStringLiteral("continueOnError")));
    QVERIFY(exchange.lastResponseValid());
    QCOMPARE(answer.size(), 4);
    // Modifying the held item is refused with 3175.
    QCOMPARE(answer.at(0).statusCode(), 3175);
    QCOMPARE(answer.at(0).severity(), QStringLiteral("Error"));
    QCOMPARE(answer.at(0).message(), inUse);
    // An estimate for the held job is refused with 3176.
    QCOMPARE(answer.at(1).statusCode(), 3176);
    QCOMPARE(answer.at(1).message(),
             QStringLiteral("Cannot save the Estimate because the Customer \"Smith:Kitchen\" is "
                            "already in use. QuickBooks error message: The application failed to "
                            "acquire the lock."));
    // Deleting the held item is refused with the same 3175 as its Mod.
    QCOMPARE(answer.at(2).statusCode(), 3175);
    // Using a held item on another customer's estimate is allowed.
    QCOMPARE(answer.at(3).statusCode(), 0);

    {
        // Only the item is released; the job stays held.
        std::unique_ptr<CompanyFile> company
            = CompanyFile::open(exchange.processor().currentCompanyFile());
        company->setHeld(listId, false);
    }
    // The old edit sequence still works: the refused Mod left the item unchanged.
    const auto released = exchange.send(
        document(itemMod(listId, editSequence, QStringLiteral("<Name>Stud 2</Name>"))));
    QCOMPARE(released.first().statusCode(), 0);
}

void tst_SandboxTransactions::transactionRules_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    // A line on the top-level vendor item, the one item every row's setup holds.
    const QString line
        = estimateLine(QStringLiteral("Acme Supply"), QStringLiteral("1"), QStringLiteral("1.00"));
    // The customer has no job of that name.
    QTest::newRow("estimate for a missing job")
        << estimateAdd(QStringLiteral("Smith:Bath"), line) << 3140
        << invalidReference.arg(QStringLiteral("Customer"),
                                QStringLiteral("Smith:Bath"),
                                QStringLiteral("Estimate"));
    // An empty customer name is still reported as an invalid reference, with empty quotes.
    QTest::newRow("estimate with an empty customer reference")
        << estimateAdd(QString(), line) << 3140
        << invalidReference.arg(QStringLiteral("Customer"), QString(), QStringLiteral("Estimate"));
    // One good line and one naming a missing item: the whole estimate is refused, and the message
    // places the reference in the estimate line.
    QTest::newRow("estimate line with a missing item")
        << estimateAdd(QStringLiteral("Smith:Kitchen"),
                       line
                           + estimateLine(QStringLiteral("Acme Supply:Nail"),
                                          QStringLiteral("1"),
                                          QStringLiteral("1.00")))
        << 3140
        << invalidReference.arg(QStringLiteral("Item"),
                                QStringLiteral("Acme Supply:Nail"),
                                QStringLiteral("Estimate line"));
    // This setup has no sales-tax item, so the reference is invalid.
    QTest::newRow("estimate with a missing sales-tax item")
        << estimateAdd(QStringLiteral("Smith:Kitchen"),
                       line,
                       QStringLiteral("<ItemSalesTaxRef><FullName>IL Tax</FullName>"
                                      "</ItemSalesTaxRef>"))
        << 3140
        << invalidReference.arg(QStringLiteral("Item"),
                                QStringLiteral("IL Tax"),
                                QStringLiteral("Estimate"));
    // The vendor does not exist, so the order is refused.
    QTest::newRow("purchase order of a missing vendor")
        << purchaseOrderAdd(QStringLiteral("Bolt Co"), QStringLiteral("Acme Supply")) << 3140
        << invalidReference.arg(QStringLiteral("Vendor"),
                                QStringLiteral("Bolt Co"),
                                QStringLiteral("PurchaseOrder"));
    // The line's customer does not exist; the message places it in the purchase-order line.
    QTest::newRow("purchase-order line for a missing customer")
        << purchaseOrderAdd(QStringLiteral("Acme Supply"),
                            QStringLiteral("Acme Supply"),
                            QStringLiteral("Jones"))
        << 3140
        << invalidReference.arg(QStringLiteral("Customer"),
                                QStringLiteral("Jones"),
                                QStringLiteral("PurchaseOrder line"));
    // A line value for a field that was never defined is not found.
    QTest::newRow("estimate line with an undefined custom field")
        << estimateAdd(QStringLiteral("Smith:Kitchen"),
                       QStringLiteral("<EstimateLineAdd><ItemRef><FullName>Acme Supply</FullName>"
                                      "</ItemRef><Quantity>1</Quantity><DataExt><OwnerID>0"
                                      "</OwnerID><DataExtName>Color</DataExtName><DataExtValue>"
                                      "Red</DataExtValue></DataExt></EstimateLineAdd>"))
        << 3120 << notFound.arg(QStringLiteral("Color"));
    // A RefNumber of 12 characters is refused as too long.
    QTest::newRow("reference number of 12 characters")
        << estimateAdd(QStringLiteral("Smith:Kitchen"),
                       line,
                       QStringLiteral("<RefNumber>123456789012</RefNumber>"))
        << 3070
        << QStringLiteral("The string \"123456789012\" in the field \"RefNumber\" is too long.");
}

void tst_SandboxTransactions::transactionRules()
{
    QFETCH(QString, request);
    QFETCH(int, code);
    QFETCH(QString, message);

    Exchange exchange;
    // basics plus the top-level vendor item only.
    QVERIFY(setUp(exchange, basics + itemAdd(QStringLiteral("Acme Supply"))));
    const auto answer = exchange.send(document(request));
    QVERIFY(exchange.lastResponseValid());
    QCOMPARE(answer.size(), 1);
    QCOMPARE(answer.first().statusCode(), code);
    QCOMPARE(answer.first().message(), message);
    // A refused transaction has no Ret, and the counts show no estimate or order was kept.
    QVERIFY(answer.first().ret().isNull());
    QCOMPARE(txnCount(exchange, QStringLiteral("EstimateQueryRq"), QStringLiteral("EstimateRet")),
             0);
    QCOMPARE(txnCount(exchange,
                      QStringLiteral("PurchaseOrderQueryRq"),
                      QStringLiteral("PurchaseOrderRet")),
             0);
}

void tst_SandboxTransactions::transactionQueries()
{
    Exchange exchange;
    const QString line
        = estimateLine(QStringLiteral("Acme Supply"), QStringLiteral("1"), QStringLiteral("1.00"));
    // The estimates get RefNumbers 1, 2 and 3: the job under the first customer in January, the
    // job under the second in February, the first customer itself in March.
    QVERIFY(setUp(exchange,
                  basics + customerAdd(QStringLiteral("Jones"))
                      + customerAdd(QStringLiteral("Kitchen"), parentRef(QStringLiteral("Jones")))
                      + itemAdd(QStringLiteral("Acme Supply"))
                      + estimateAdd(QStringLiteral("Smith:Kitchen"),
                                    line,
                                    QStringLiteral("<TxnDate>2024-01-15</TxnDate>"))
                      + estimateAdd(QStringLiteral("Jones:Kitchen"),
                                    line,
                                    QStringLiteral("<TxnDate>2024-02-15</TxnDate>"))
                      + estimateAdd(QStringLiteral("Smith"),
                                    line,
                                    QStringLiteral("<TxnDate>2024-03-15</TxnDate>"))));
    // Lists the RefNumbers of the estimates in one answer, in the order given.
    auto refNumbers = [](const Response &response) {
        QStringList numbers;
        const QDomNodeList rets = response.element.elementsByTagName(QStringLiteral("EstimateRet"));
        for (int index = 0; index < rets.size(); ++index)
            numbers.append(rets.at(index).firstChildElement(QStringLiteral("RefNumber")).text());
        return numbers;
    };
    const auto answer = exchange.send(document(
        QStringLiteral(
            "<EstimateQueryRq/>"
            "<EstimateQueryRq><EntityFilter><FullNameWithChildren>smith</FullNameWithChildren>"
            "</EntityFilter></EstimateQueryRq>"
            "<EstimateQueryRq><EntityFilter><FullName>Smith</FullName></EntityFilter>"
            "</EstimateQueryRq>"
            "<EstimateQueryRq><TxnDateRangeFilter><FromTxnDate>2024-02-01</FromTxnDate>"
            "</TxnDateRangeFilter><IncludeLineItems>true</IncludeLineItems></EstimateQueryRq>"
            "<EstimateQueryRq><RefNumber>2</RefNumber><RefNumber>7</RefNumber></EstimateQueryRq>"
            "<EstimateQueryRq><MaxReturned>1</MaxReturned><RefNumberRangeFilter><FromRefNumber>2"
            "</FromRefNumber></RefNumberRangeFilter></EstimateQueryRq>"
            "<PurchaseOrderQueryRq/>"),
        QStringLiteral("continueOnError")));
    QVERIFY(exchange.lastResponseValid());
    QCOMPARE(answer.size(), 7);
    // With no filter, all three come back in creation order.
    QCOMPARE(refNumbers(answer.at(0)),
             (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    // Lines only when asked for.
    QVERIFY(answer.at(0).element.elementsByTagName(QStringLiteral("EstimateLineRet")).isEmpty());
    // FullNameWithChildren matches ignoring case and takes the customer with its job: 1 and 3.
    QCOMPARE(refNumbers(answer.at(1)), (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
    // FullName takes the named customer alone, not its job: only 3.
    QCOMPARE(refNumbers(answer.at(2)), QStringList{QStringLiteral("3")});
    // From 1 February on: 2 and 3, with their lines because IncludeLineItems was set.
    QCOMPARE(refNumbers(answer.at(3)), (QStringList{QStringLiteral("2"), QStringLiteral("3")}));
    QCOMPARE(answer.at(3).element.elementsByTagName(QStringLiteral("EstimateLineRet")).size(), 2);
    // RefNumber 2 is found and 7 is not: the found estimate comes back with status 500.
    QCOMPARE(refNumbers(answer.at(4)), QStringList{QStringLiteral("2")});
    QCOMPARE(answer.at(4).statusCode(), 500);
    // MaxReturned 1 cuts the range from 2 on to its first estimate.
    QCOMPARE(refNumbers(answer.at(5)), QStringList{QStringLiteral("2")});
    // No purchase order exists, so status 1 with the no-match message.
    QCOMPARE(answer.at(6).statusCode(), 1);
    QCOMPARE(answer.at(6).message(),
             QStringLiteral("A query request did not find a matching object in QuickBooks"));
}

void tst_SandboxTransactions::deletions()
{
    Exchange exchange;
    QVERIFY(setUp(exchange,
                  basics + itemAdd(QStringLiteral("Acme Supply"))
                      + itemAdd(QStringLiteral("Stud"), QStringLiteral("Acme Supply"))
                      + itemAdd(QStringLiteral("Nail"), QStringLiteral("Acme Supply"))));
    // The three items' ids are read from one unfiltered query.
    const auto items = exchange.send(document(QStringLiteral("<ItemNonInventoryQueryRq/>")));
    const QDomNodeList rets
        = items.first().element.elementsByTagName(QStringLiteral("ItemNonInventoryRet"));
    QCOMPARE(rets.size(), 3);
    auto idOf = [&rets](int index) {
        return rets.at(index).firstChildElement(QStringLiteral("ListID")).text();
    };
    // The test takes the answer in full-name order: the parent, then Nail, then Stud, though Stud
    // was added first.
    const QString vendorItem = idOf(0);
    const QString stud = idOf(2);
    const QString nail = idOf(1);
    // Both transactions use Stud, so deleting Stud has to be refused until they are gone.
    const auto added = exchange.send(document(
        estimateAdd(QStringLiteral("Smith:Kitchen"),
                    estimateLine(QStringLiteral("Acme Supply:Stud"),
                                 QStringLiteral("1"),
                                 QStringLiteral("1.00")))
        + purchaseOrderAdd(QStringLiteral("Acme Supply"), QStringLiteral("Acme Supply:Stud"))));
    const QString estimateId = added.at(0).retText(QStringLiteral("TxnID"));
    const QString orderId = added.at(1).retText(QStringLiteral("TxnID"));

    auto listDel = [](const QString &id) {
        return QStringLiteral("<ListDelRq><ListDelType>ItemNonInventory</ListDelType><ListID>%1"
                              "</ListID></ListDelRq>")
            .arg(id);
    };
    auto txnDel = [](const QString &type, const QString &id) {
        return QStringLiteral("<TxnDelRq><TxnDelType>%1</TxnDelType><TxnID>%2</TxnID></TxnDelRq>")
            .arg(type, id);
    };
    // Five deletions under continueOnError, so every one is answered.
    const auto refused = exchange.send(
        document(listDel(vendorItem) + listDel(stud) + listDel(QStringLiteral("80000999-1"))
                     + txnDel(QStringLiteral("Estimate"), orderId) + listDel(nail),
                 QStringLiteral("continueOnError")));
    QVERIFY(exchange.lastResponseValid());
    // A parent with sub-items and an item a transaction uses stay; the sandbox answers both with
    // 3180 and a reason of its own.
    QCOMPARE(refused.at(0).statusCode(), 3180);
    QCOMPARE(refused.at(0).message(),
             QStringLiteral("There was an error when deleting a ItemNonInventory list, element "
                            "\"Acme Supply\". QuickBooks error message: This item has sub-items "
                            "and cannot be deleted."));
    QCOMPARE(refused.at(1).statusCode(), 3180);
    QVERIFY(refused.at(1).message().contains(QLatin1String("used in one or more transactions")));
    // A ListID never issued answers not found.
    QCOMPARE(refused.at(2).statusCode(), 3120);
    QCOMPARE(refused.at(2).message(), notFound.arg(QStringLiteral("80000999-1")));
    // A purchase order's id is no estimate's.
    QCOMPARE(refused.at(3).statusCode(), 3120);
    // Nail has no children and no transaction, so it is deleted; its ListID and FullName come
    // straight under the response element, with no Ret.
    QCOMPARE(refused.at(4).statusCode(), 0);
    QCOMPARE(refused.at(4).element.firstChildElement(QStringLiteral("FullName")).text(),
             QStringLiteral("Acme Supply:Nail"));
    QCOMPARE(refused.at(4).element.firstChildElement(QStringLiteral("ListID")).text(), nail);

    // Names and accounts are deleted the same way; a vendor a purchase order names stays.
    QString customer, job, vendor;
    {
        // The company file is read directly for ids that no request above returned.
        const std::unique_ptr<CompanyFile> company
            = CompanyFile::open(exchange.processor().currentCompanyFile());
        QVERIFY(company);
        customer
            = company->findByFullName({QStringLiteral("Customer")}, QStringLiteral("Smith"))->listId;
        job = company->findByFullName({QStringLiteral("Customer")}, QStringLiteral("Smith:Kitchen"))
                  ->listId;
        vendor = company->findByFullName({QStringLiteral("Vendor")}, QStringLiteral("Acme Supply"))
                     ->listId;
    }
    auto nameDel = [](const QString &type, const QString &id) {
        return QStringLiteral("<ListDelRq><ListDelType>%1</ListDelType><ListID>%2</ListID>"
                              "</ListDelRq>")
            .arg(type, id);
    };
    const auto kept = exchange.send(document(nameDel(QStringLiteral("Vendor"), vendor)
                                                 + nameDel(QStringLiteral("Customer"), customer),
                                             QStringLiteral("continueOnError")));
    QVERIFY(exchange.lastResponseValid());
    // The vendor named by the purchase order is refused, like the item.
    QCOMPARE(kept.at(0).statusCode(), 3180);
    QVERIFY(kept.at(0).message().contains(QLatin1String("used in one or more")));
    // A customer with a job is a parent with a sub-record.
    QCOMPARE(kept.at(1).statusCode(), 3180);
    QVERIFY(kept.at(1).message().contains(QLatin1String("sub-records")));

    // In the removal's order: purchase orders, estimates, then items deepest first.
    const auto removed = exchange.send(document(txnDel(QStringLiteral("PurchaseOrder"), orderId)
                                                    + txnDel(QStringLiteral("Estimate"), estimateId)
                                                    + listDel(stud) + listDel(vendorItem),
                                                QStringLiteral("continueOnError")));
    QVERIFY(exchange.lastResponseValid());
    // Each deletion succeeds once what used the record is gone first.
    QCOMPARE(removed.size(), 4);
    for (const Response &response : removed)
        QCOMPARE(response.statusCode(), 0);
    // The estimate's deletion answers with its RefNumber, 1.
    QCOMPARE(removed.at(1).element.firstChildElement(QStringLiteral("RefNumber")).text(),
             QStringLiteral("1"));
    QCOMPARE(txnCount(exchange, QStringLiteral("EstimateQueryRq"), QStringLiteral("EstimateRet")),
             0);
    // Both items are gone: Stud first, then its parent, which by then has no sub-items.
    QCOMPARE(countOf(exchange,
                     QStringLiteral("ItemNonInventoryQueryRq"),
                     QStringLiteral("ItemNonInventoryRet")),
             0);
    // With the transactions and items gone, nothing uses the job, the customer or the vendor.
    const auto names = exchange.send(document(nameDel(QStringLiteral("Customer"), job)
                                                  + nameDel(QStringLiteral("Customer"), customer)
                                                  + nameDel(QStringLiteral("Vendor"), vendor),
                                              QStringLiteral("continueOnError")));
    QVERIFY(exchange.lastResponseValid());
    // The job goes first, so the customer has no sub-record by the time it is deleted.
    QCOMPARE(names.size(), 3);
    for (const Response &response : names)
        QCOMPARE(response.statusCode(), 0);
    // Deleting again finds nothing.
    QCOMPARE(exchange.send(document(txnDel(QStringLiteral("Estimate"), estimateId)))
                 .first()
                 .statusCode(),
             3120);
}

void tst_SandboxTransactions::refusedRequestsLeaveNothing()
{
    Exchange exchange;
    QVERIFY(setUp(exchange, basics + itemAdd(QStringLiteral("Acme Supply"))));
    // A refused estimate takes no reference number and leaves no transaction behind.
    const QString good
        = estimateLine(QStringLiteral("Acme Supply"), QStringLiteral("1"), QStringLiteral("1.00"));
    // The first estimate's second line names a top-level Nail, which does not exist.
    const auto answer
        = exchange.send(document(estimateAdd(QStringLiteral("Smith:Kitchen"),
                                             good
                                                 + estimateLine(QStringLiteral("Nail"),
                                                                QStringLiteral("1"),
                                                                QStringLiteral("1.00")))
                                     + estimateAdd(QStringLiteral("Smith:Kitchen"), good),
                                 QStringLiteral("continueOnError")));
    QCOMPARE(answer.at(0).statusCode(), 3140);
    // The second estimate gets RefNumber 1, so the refused one took no number.
    QCOMPARE(answer.at(1).retText(QStringLiteral("RefNumber")), QStringLiteral("1"));

    // A document that breaks the schema (an estimate without lines) changes nothing at all, not
    // even its valid item request.
    try {
        // A valid item request followed by an estimate with no lines, which the schema does not
        // allow.
        exchange.sendText(document(itemAdd(QStringLiteral("Bolt Co"))
                                   + estimateAdd(QStringLiteral("Smith:Kitchen"), QString())));
        // Reached only if sendText returns instead of throwing.
        QFAIL("the document was accepted");
    } catch (const processor::ProcessorError &error) {
        // The whole document is refused with this code before any of its requests runs.
        QCOMPARE(error.code(), 0x80040400u);
    }
    // Only the setup's vendor item is there; the document's valid item was not added.
    QCOMPARE(countOf(exchange,
                     QStringLiteral("ItemNonInventoryQueryRq"),
                     QStringLiteral("ItemNonInventoryRet")),
             1);
    // The one estimate is the one from the first document.
    QCOMPARE(txnCount(exchange, QStringLiteral("EstimateQueryRq"), QStringLiteral("EstimateRet")),
             1);
}

void tst_SandboxTransactions::importRoad()
{
    testsupport::RecordingUserInterface ui;
    source::JobTable table;
    const QString job = m_home->path(QStringLiteral("kitchen-remodel.txt"));
    // The example job is copied into the test's folder so the reader works on a copy.
    QVERIFY(QFile::copy(QStringLiteral(CORVIX_SOURCE_DIR "/examples/kitchen-remodel.txt"), job));
    QVERIFY(source::readBidloFile(job, table, ui));

    // Two custom fields are mapped to a column and row of the job table, numbered 1 and 2.
    settings::SettingsStore store(m_home->path(QStringLiteral("settings.ini")));
    store.write(settings::keys::customFields, settings::keys::field(1), QStringLiteral("Cost Code"));
    store.write(settings::keys::customFields, settings::keys::mapCol(1), QStringLiteral("2"));
    store.write(settings::keys::customFields, settings::keys::mapRow(1), QStringLiteral("1"));
    store.write(settings::keys::customFields, settings::keys::field(2), QStringLiteral("Unit"));
    store.write(settings::keys::customFields, settings::keys::mapCol(2), QStringLiteral("15"));
    store.write(settings::keys::customFields, settings::keys::mapRow(2), QStringLiteral("1"));
    // Settings ask for a new tax item with its vendor and a rate of 6.25.
    settings::ProgramSettings programSettings;
    programSettings.incomeAccount = QStringLiteral("Construction Income");
    programSettings.expenseAccount = QStringLiteral("Job Costs:Materials");
    programSettings.expenseAccountType = QStringLiteral("CostOfGoodsSold");
    programSettings.newTax = true;
    programSettings.taxVendor = QStringLiteral("Illinois Department of Revenue");
    programSettings.taxRate = QStringLiteral("6.25");
    programSettings.useCustom = true;

    qbxml::JobRecords records;
    qbxml::gatherAccounts(records, programSettings);
    qbxml::gatherCustomers(records, table);
    qbxml::gatherVendors(records, table);
    qbxml::gatherCustomFieldNames(records, programSettings, store);
    // Only gatherItems returns a result, and the import cannot go on without its items.
    QVERIFY(qbxml::gatherItems(records, table, programSettings, store).ok());
    qbxml::gatherSalesTax(records, programSettings);
    // Both mapped custom fields were gathered.
    QCOMPARE(records.customFields.size(), 2);

    // Every RequestDocument here is made from this one counter.
    qint64 counter = 0;
    Exchange exchange;
    // Wraps a document's requests into full request text for version 16.0 and sends it.
    auto send = [&](qbxml::RequestDocument &requests) {
        const QString text
            = qbxml::buildRequestText(QStringLiteral("16.0"), requests.toString(), ui);
        return exchange.send(text);
    };
    // The import's document: lists, items, custom fields, estimate, purchase orders.
    auto importDocument = [&](bool firstRun) {
        // Builds the import's document in its own order: lists, tax item, items, custom fields,
        // estimate, purchase orders.
        qbxml::RequestDocument requests(counter);
        // Lists and the tax item are sent only on the first run.
        if (firstRun) {
            for (const qbxml::AccountRecord &account : records.accounts)
                qbxml::addAccount(requests, account);
            for (const qbxml::CustomerRecord &customer : records.customers)
                qbxml::addCustomer(requests, customer);
            for (const qbxml::VendorRecord &vendor : std::as_const(records.vendors))
                qbxml::addVendor(requests, vendor);
            qbxml::addSalesTaxItem(requests, records.salesTax);
        }
        // Items are sent on every run; on the second, after parseExistingItems, they come back as
        // Mod answers.
        for (const qbxml::ItemRecord &item : std::as_const(records.items))
            qbxml::addItemRequest(requests, item);
        if (firstRun) {
            // Definitions and values go only on the first run; customFields_data shows that a
            // repeated definition, or a second value for an item, is refused.
            qbxml::addDataExtDefs(requests, records);
            qbxml::addDataExtValues(requests, records);
        }
        // A failed build only logs a warning; the size and status checks below then fail.
        if (!qbxml::addEstimateRequest(requests,
                                       qbxml::estimateCustomerReference(records),
                                       qbxml::estimateDateText(table.value(0, 2)),
                                       records.customers[qbxml::customerIndex],
                                       records,
                                       programSettings)
                 .ok())
            qWarning("estimate not built");
        // One purchase order per vendor; by the first run's count only five of the six vendors
        // produce one.
        for (const qbxml::VendorRecord &vendor : std::as_const(records.vendors)) {
            if (!qbxml::addPurchaseOrderRequest(requests,
                                                vendor,
                                                records.customers[qbxml::customerIndex],
                                                qbxml::todayDateText(),
                                                records)
                     .ok())
                qWarning("purchase order not built");
        }
        return send(requests);
    };

    const QList<Response> first = importDocument(true);
    QVERIFY(exchange.lastResponseValid());
    // 2 accounts with the expense account's parent, customer and job, 5 vendors and the tax
    // vendor, the tax item, 5 vendor items and 18 detail items, 2 definitions, 36 values, one
    // estimate and 5 purchase orders (the tax vendor has no lines).
    QCOMPARE(first.size(), 3 + 2 + 6 + 1 + 23 + 2 + 36 + 1 + 5);
    for (const Response &response : first)
        QVERIFY2(response.statusCode() == 0,
                 qPrintable(response.name + QLatin1Char(' ') + response.message()));
    // The last five answers are the purchase orders, so the estimate is sixth from the end.
    const Response &estimate = first.at(first.size() - 6);
    QCOMPARE(estimate.name, QStringLiteral("EstimateAddRs"));
    // The estimate is the company's first, RefNumber 1 at child 8.
    QCOMPARE(childAt(estimate.ret(), 8).text(), QStringLiteral("1"));
    // One line for each of the 18 detail items.
    QCOMPARE(estimate.element.elementsByTagName(QStringLiteral("EstimateLineRet")).size(), 18);

    // The existing-item query finds every item, which then goes out as a modification.
    qbxml::RequestDocument query(counter);
    // One existing-item query per item, all in one document.
    for (const qbxml::ItemRecord &item : std::as_const(records.items))
        qbxml::addItemQuery(query, item);
    const QString queryText = qbxml::buildRequestText(QStringLiteral("16.0"), query.toString(), ui);
    const QString queryResponse = exchange.sendText(queryText);
    QVERIFY(exchange.lastResponseValid());
    // Parsing the answer fills each item's edit sequence, which makes the next run send
    // modifications.
    qbxml::parseExistingItems(queryResponse, records.items);
    for (const qbxml::ItemRecord &item : std::as_const(records.items))
        QVERIFY2(!item.editSequence.isEmpty(), qPrintable(item.fullName));

    const QList<Response> second = importDocument(false);
    QVERIFY(exchange.lastResponseValid());
    // 23 item Mods, the estimate and five purchase orders: 29.
    QCOMPARE(second.size(), 23 + 1 + 5);
    for (qsizetype index = 0; index < 23; ++index) {
        QCOMPARE(second.at(index).name, QStringLiteral("ItemNonInventoryModRs"));
        QVERIFY2(second.at(index).statusCode() == 0, qPrintable(second.at(index).message()));
    }
    QCOMPARE(second.at(23).statusCode(), 0);
    // The second run's estimate is the company's second.
    QCOMPARE(second.at(23).retText(QStringLiteral("RefNumber")), QStringLiteral("2"));
    // The first run's orders took 1 to 5, so the second run's first order is 6.
    QCOMPARE(second.at(24).retText(QStringLiteral("RefNumber")), QStringLiteral("6"));

    // The removal's queries see both estimates of the job and all ten purchase orders.
    const QString estimates = exchange.sendText(document(QStringLiteral(
        "<EstimateQueryRq/><PurchaseOrderQueryRq><IncludeLineItems>true</IncludeLineItems>"
        "</PurchaseOrderQueryRq>")));
    // Both estimates of the first customer's job are found.
    const auto found = qbxml::parseExistingEstimates(estimates, records.customers[0].jobFullName);
    QCOMPARE(found.size(), 2);
    // 5 orders from each run: 10.
    QCOMPARE(qbxml::parseExistingPOs(estimates,
                                     records.vendors,
                                     records.customers[0].name,
                                     records.customers[0].jobFullName)
                 .size(),
             10);
}

QTEST_GUILESS_MAIN(tst_SandboxTransactions)
#include "tst_sandboxtransactions.moc"
