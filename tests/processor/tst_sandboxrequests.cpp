// SPDX-License-Identifier: GPL-3.0-or-later
#include "sandboxtesting.h"

#include "processor/sandbox/companyfile.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using namespace sandboxtesting;
using processor::ProcessorError;
using processor::sandbox::CompanyFile;

namespace {

// The description that every whole-document refusal carries; below it always comes with code
// 0x80040400.
const QString parseErrorText
    = QStringLiteral("QuickBooks found an error when parsing the provided XML text stream.");

// The full names a list of the company holds, in the order QuickBooks lists them.
QStringList names(Exchange &exchange, const QString &query)
{
    // Sends the query as an empty element and collects one name per *Ret sibling: the FullName, or
    // Name where the record has no FullName. As the queries test shows, inactive records are left
    // out of such an answer.
    QStringList result;
    const auto answer = exchange.send(document(QStringLiteral("<%1/>").arg(query)));
    // A refused query gives no responses. This marker entry makes the result differ from every
    // real list, the empty list included.
    if (answer.isEmpty())
        return {QStringLiteral("(refused)")};
    // ret() is the first *Ret of the response; each following sibling element is another record.
    for (QDomElement ret = answer.first().ret(); !ret.isNull(); ret = ret.nextSiblingElement()) {
        const QDomElement fullName = ret.firstChildElement(QStringLiteral("FullName"));
        result.append(
            (fullName.isNull() ? ret.firstChildElement(QStringLiteral("Name")) : fullName).text());
    }
    return result;
}

// Sends a document that must be refused as a whole; returns the failure's code.
quint32 refusal(Exchange &exchange, const QString &request, QString *text = nullptr)
{
    // Returns the ProcessorError code, and its description through text when text is given. It
    // returns 0 when the document was answered, so comparing with an expected code also fails when
    // the document is accepted.
    try {
        exchange.sendText(request);
    } catch (const ProcessorError &error) {
        if (text)
            *text = error.description();
        return error.code();
    }
    return 0;
}

// The text inside the first response element (*Rs) of a response text: its *Ret as written.
QString firstResponseBody(const QString &text)
{
    // Works on the raw text rather than the parsed tree, so the comparison that uses it sees every
    // character, attribute and empty element exactly as written.
    const QList<Response> answer = responses(text);
    if (answer.isEmpty())
        return QString();
    const QString &name = answer.first().name;
    // Finds '<' plus the response name, then starts after the next '>', which skips the
    // attributes. For <HostQueryRs requestID="7" statusCode="0">… the body begins just after that
    // '>' and runs to the first </HostQueryRs>.
    const qsizetype start
        = text.indexOf(QLatin1Char('>'), text.indexOf(QLatin1Char('<') + name)) + 1;
    return text.mid(start, text.indexOf(QStringLiteral("</%1>").arg(name), start) - start);
}

// The request with IncludeRetElement elements for the names, at the end of the request.
QString withIncludes(const QString &request, const QStringList &includes)
{
    // Each name becomes one IncludeRetElement, kept in the order given; an empty list leaves the
    // request unchanged.
    QString elements;
    for (const QString &name : includes)
        elements += QStringLiteral("<IncludeRetElement>%1</IncludeRetElement>").arg(name);
    // The elements go before the last closing tag, inside the outer *Rq element. For
    // <VendorQueryRq><FullName>X</FullName></VendorQueryRq> they land before </VendorQueryRq>; for
    // an add they follow the *Add element.
    return QString(request).insert(request.lastIndexOf(QLatin1String("</")), elements);
}

} // namespace

// Drives the sandbox in-process through Exchange, one qbXML document per send. Checks status
// codes, severities, messages and what the company holds afterwards.
class tst_SandboxRequests : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls init before each test function and before each data row, so every run starts
    // from a new program folder, and cleanup drops it.
    void init() { m_home.reset(new ProgramFolder); }
    void cleanup() { m_home.reset(); }

    void hostQuery_data();
    void hostQuery();
    void addRequests_data();
    void addRequests();
    void addAnswersAsQueryDoes_data();
    void addAnswersAsQueryDoes();
    void valueRemovalNamesTheRecord();
    void listRules_data();
    void listRules();
    void onError();
    void documentsReadAnotherWayAreAppliedOnce_data();
    void documentsReadAnotherWayAreAppliedOnce();
    void wholeDocumentRefusals_data();
    void wholeDocumentRefusals();
    void valuesThatDoNotConvert_data();
    void valuesThatDoNotConvert();
    void versionAndRollbackRefusals();
    void interruptedExchangeChangesNothing();
    void queries();

private:
    // Held through a pointer so that init and cleanup can replace it; tests that need a second
    // company place its file under it.
    std::unique_ptr<ProgramFolder> m_home;
};

void tst_SandboxRequests::hostQuery_data()
{
    // requestId is a null string where the request carries no requestID; the answer must then
    // carry no such attribute either.
    QTest::addColumn<QString>("request");
    QTest::addColumn<bool>("fromVersion3");
    QTest::addColumn<QString>("requestId");

    QTest::newRow("qbXML 13.0") << document(QStringLiteral("<HostQueryRq requestID=\"7\"/>"))
                                << true << "7";
    // The importer's first request: the 1.0 DOCTYPE, stopOnError, no requestID.
    QTest::newRow("qbXML 1.0 DOCTYPE")
        << QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<!DOCTYPE QBXML "
                          "PUBLIC '-//INTUIT//DTD QBXML QBD 1.0//EN' 'http://developer.intuit.com'>"
                          "\r\n<QBXML><QBXMLMsgsRq onError=\"stopOnError\"><HostQueryRq/>"
                          "</QBXMLMsgsRq></QBXML>")
        << false << QString();
}

void tst_SandboxRequests::hostQuery()
{
    QFETCH(QString, request);
    QFETCH(bool, fromVersion3);
    QFETCH(QString, requestId);
    bool valid = false;
    // schemaCheck returns whether a schema check could be run; valid holds a result only then.
    if (schemaCheck(request, valid))
        QVERIFY(valid);

    Exchange exchange;
    const QString text = exchange.sendText(request);
    // The answer opens with an XML declaration that names no encoding.
    QVERIFY(text.startsWith(QLatin1String("<?xml version=\"1.0\" ?>")));
    QVERIFY(exchange.lastResponseValid());
    const auto answer = responses(text);
    QCOMPARE(answer.size(), 1);
    const Response &host = answer.first();
    QCOMPARE(host.name, QStringLiteral("HostQueryRs"));
    // attribute() returns an empty string when the attribute is absent, which QCOMPARE takes as
    // equal to the second row's null requestId. hasAttribute is what tells the two cases apart.
    QCOMPARE(host.element.hasAttribute(QStringLiteral("requestID")), !requestId.isNull());
    QCOMPARE(host.element.attribute(QStringLiteral("requestID")), requestId);
    QCOMPARE(host.statusCode(), 0);
    QCOMPARE(host.severity(), QStringLiteral("Info"));
    QCOMPARE(host.message(), QStringLiteral("Status OK"));

    QStringList versions;
    const QDomElement ret = host.ret();
    for (QDomElement version = ret.firstChildElement(QStringLiteral("SupportedQBXMLVersion"));
         !version.isNull();
         version = version.nextSiblingElement(QStringLiteral("SupportedQBXMLVersion")))
        versions.append(version.text());
    // The same list, 1.0 through 16.0, comes back for both the 13.0 request and the 1.0 request.
    QCOMPARE(versions,
             QString::fromLatin1("1.0 1.1 2.0 2.1 3.0 4.0 4.1 5.0 6.0 7.0 8.0 9.0 10.0 11.0 12.0 "
                                 "13.0 14.0 15.0 16.0")
                 .split(QLatin1Char(' ')));
    // Country, IsAutomaticLogin and QBFileMode came with qbXML 3.0.
    QCOMPARE(!ret.firstChildElement(QStringLiteral("Country")).isNull(), fromVersion3);
    // QBFileMode follows the same rule: it is present for the 13.0 request and absent for the 1.0
    // one.
    QCOMPARE(!ret.firstChildElement(QStringLiteral("QBFileMode")).isNull(), fromVersion3);
}

void tst_SandboxRequests::addRequests_data()
{
    // setup is sent first unless it is empty. Each expected path is checked twice: in the add's
    // answer and in the last record of the query's answer.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected"); // Ret paths and values: "Path=value"

    // OpenBalance given in the add comes back as Balance. The last three entries appear even
    // though the request names no tax line and no classification.
    QTest::newRow("account")
        << QString()
        << accountAdd(QStringLiteral("Job Materials"), QString(), QStringLiteral("CostOfGoodsSold"))
               .replace(QLatin1String("</AccountType>"),
                        QLatin1String("</AccountType><AccountNumber>5100</AccountNumber>"
                                      "<OpenBalance>12.50</OpenBalance>"))
        << "<AccountQueryRq/>"
        << QStringList{QStringLiteral("FullName=Job Materials"),
                       QStringLiteral("Sublevel=0"),
                       QStringLiteral("AccountType=CostOfGoodsSold"),
                       QStringLiteral("AccountNumber=5100"),
                       QStringLiteral("Balance=12.50"),
                       QStringLiteral("IsActive=true"),
                       // What QuickBooks returns of every account.
                       QStringLiteral("TaxLineInfoRet/TaxLineID=0"),
                       QStringLiteral("TaxLineInfoRet/TaxLineName=<Unassigned>"),
                       QStringLiteral("CashFlowClassification=NotApplicable")};
    // A tax line given in the request replaces the default one. A fixed-asset account is classed
    // Investing, where the cost-of-goods account above is NotApplicable.
    QTest::newRow("fixed-asset account with a tax line")
        << QString()
        << accountAdd(QStringLiteral("Truck"), QString(), QStringLiteral("FixedAsset"))
               .replace(QLatin1String("</AccountType>"),
                        QLatin1String("</AccountType><TaxLineID>1604</TaxLineID>"))
        << "<AccountQueryRq/>"
        << QStringList{QStringLiteral("TaxLineInfoRet/TaxLineID=1604"),
                       QStringLiteral("CashFlowClassification=Investing")};
    // The parent is named in upper case and resolves to the stored Materials, both in the full
    // name and in ParentRef.
    QTest::newRow("sub-account, empty parent reference elsewhere")
        << accountAdd(QStringLiteral("Materials"))
        << accountAdd(QStringLiteral("Lumber"), parentRef(QStringLiteral("MATERIALS")))
        << "<AccountQueryRq/>"
        << QStringList{QStringLiteral("FullName=Materials:Lumber"),
                       QStringLiteral("ParentRef/FullName=Materials"),
                       QStringLiteral("Sublevel=1")};
    // An empty ParentRef leaves the account at the top level rather than failing.
    QTest::newRow("account whose parent reference is empty")
        << QString() << accountAdd(QStringLiteral("Overhead"), parentRef(QString()))
        << "<AccountQueryRq/>"
        << QStringList{QStringLiteral("FullName=Overhead"), QStringLiteral("Sublevel=0")};
    // Character references and &amp; are resolved before the name is stored. A new customer
    // reports a balance of 0.00 and None for its status and delivery method.
    QTest::newRow("customer with address and character references")
        << QString()
        << customerAdd(QStringLiteral("Caf&#233; &#x4E2D; &amp; Co"),
                       QStringLiteral("<CompanyName>Caf&#233;</CompanyName><BillAddress><Addr1>1 "
                                      "Main</Addr1><City>Springfield</City></BillAddress>"
                                      "<Phone>555-0100</Phone>"))
        << "<CustomerQueryRq/>"
        << QStringList{QString::fromUtf8("FullName=Café 中 & Co"),
                       QStringLiteral("BillAddress/City=Springfield"),
                       QStringLiteral("Phone=555-0100"),
                       QStringLiteral("Balance=0.00"),
                       QStringLiteral("JobStatus=None"),
                       QStringLiteral("PreferredDeliveryMethod=None")};
    // The parent is named in lower case, and the job keeps the status it was given.
    QTest::newRow("job under a customer") << customerAdd(QStringLiteral("Acme"))
                                          << customerAdd(QStringLiteral("Kitchen"),
                                                         parentRef(QStringLiteral("acme"))
                                                             + QStringLiteral("<JobStatus>Pending"
                                                                              "</JobStatus>"))
                                          << "<CustomerQueryRq/>"
                                          << QStringList{QStringLiteral("FullName=Acme:Kitchen"),
                                                         QStringLiteral("ParentRef/FullName=Acme"),
                                                         QStringLiteral("Sublevel=1"),
                                                         QStringLiteral("JobStatus=Pending")};
    // IsActive 0 is read as false. The query asks for ActiveStatus All because an inactive vendor
    // is otherwise left out.
    QTest::newRow("vendor")
        << QString()
        << vendorAdd(QStringLiteral("State Board"),
                     QStringLiteral("<IsActive>0</IsActive><VendorAddress><Addr1>PO Box 1</Addr1>"
                                    "</VendorAddress>"))
        << "<VendorQueryRq><ActiveStatus>All</ActiveStatus></VendorQueryRq>"
        << QStringList{QStringLiteral("Name=State Board"),
                       QStringLiteral("IsActive=false"),
                       QStringLiteral("VendorAddress/Addr1=PO Box 1"),
                       QStringLiteral("IsVendorEligibleFor1099=false")};
    // The tax vendor is named in lower case and answered in its stored case.
    QTest::newRow("sales-tax item")
        << vendorAdd(QStringLiteral("State Board"))
        << QStringLiteral("<ItemSalesTaxAddRq><ItemSalesTaxAdd><Name>State Tax</Name>"
                          "<ItemDesc>Sales tax</ItemDesc><TaxRate>7.25</TaxRate><TaxVendorRef>"
                          "<FullName>state board</FullName></TaxVendorRef></ItemSalesTaxAdd>"
                          "</ItemSalesTaxAddRq>")
        << "<ItemSalesTaxQueryRq/>"
        << QStringList{QStringLiteral("Name=State Tax"),
                       QStringLiteral("TaxRate=7.25"),
                       QStringLiteral("TaxVendorRef/FullName=State Board")};
}

void tst_SandboxRequests::addRequests()
{
    QFETCH(QString, setup);
    QFETCH(QString, request);
    QFETCH(QString, query);
    QFETCH(QStringList, expected);

    Exchange exchange;
    if (!setup.isEmpty())
        QCOMPARE(exchange.send(document(setup)).value(0).statusCode(), 0);
    // Every "Rq>" gets the attribute, the closing tag's included, so only the head up to the first
    // '>' is taken from withId. For <AccountAddRq><AccountAdd>… the text becomes <AccountAddRq
    // requestID="42"><AccountAdd>…, with </AccountAddRq> left as it was.
    const QString withId
        = QString(request).replace(QLatin1String("Rq>"), QLatin1String("Rq requestID=\"42\">"));
    const QString text = document(withId.left(withId.indexOf(QLatin1Char('>')) + 1)
                                  + request.mid(request.indexOf(QLatin1Char('>')) + 1));
    bool valid = false;
    if (schemaCheck(text, valid))
        QVERIFY2(valid, qPrintable(text));

    const auto added = exchange.send(text);
    QVERIFY(exchange.lastResponseValid());
    QCOMPARE(added.size(), 1);
    QCOMPARE(added.first().statusCode(), 0);
    QCOMPARE(added.first().element.attribute(QStringLiteral("requestID")), QStringLiteral("42"));
    // A ListID is eight hexadecimal digits, a dash and a number.
    QVERIFY(added.first()
                .retText(QStringLiteral("ListID"))
                .contains(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9]+$"))));
    QVERIFY(!added.first().retText(QStringLiteral("EditSequence")).isEmpty());

    // The query answers the stored record as the add did.
    const auto queried = exchange.send(document(query));
    QVERIFY(exchange.lastResponseValid());
    QCOMPARE(queried.size(), 1);
    QDomElement ret = queried.first().ret();
    // The query answers every record. The last sibling is taken as the one just added, and the
    // ListID check at the end confirms it.
    while (ret.nextSiblingElement().isElement()) // the record added last
        ret = ret.nextSiblingElement();
    for (const QString &item : expected) {
        // The path ends at the first '='; section with only a start index keeps the rest, so the
        // value may itself contain '='.
        const QString path = item.section(QLatin1Char('='), 0, 0);
        const QString value = item.section(QLatin1Char('='), 1);
        QCOMPARE(added.first().retText(path), value);
        QDomElement node = ret;
        // Walks one child element per path part. A missing part gives a null element with empty
        // text, which fails unless the expected value is empty.
        for (const QString &part : path.split(QLatin1Char('/')))
            node = node.firstChildElement(part);
        QCOMPARE(node.text(), value);
    }
    // Equal ListIDs prove that the record read from the query is the one the add created.
    QCOMPARE(ret.firstChildElement(QStringLiteral("ListID")).text(),
             added.first().retText(QStringLiteral("ListID")));
}

void tst_SandboxRequests::addAnswersAsQueryDoes_data()
{
    // includes is empty in the rows where the whole Ret is compared.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("query"); // the added record by its full name
    QTest::addColumn<QStringList>("includes");

    // Two accounts, the vendor and a parent item Acme Supply, all of which the Stud item below
    // refers to.
    const QString items = accountAdd(QStringLiteral("Income"), QString(), QStringLiteral("Income"))
        + accountAdd(QStringLiteral("Materials"), QString(), QStringLiteral("CostOfGoodsSold"))
        + vendorAdd(QStringLiteral("Acme Supply"))
        + QStringLiteral("<ItemNonInventoryAddRq><ItemNonInventoryAdd><Name>Acme Supply</Name>"
                         "<SalesOrPurchase><Price>12</Price><AccountRef><FullName>Income</FullName>"
                         "</AccountRef></SalesOrPurchase></ItemNonInventoryAdd>"
                         "</ItemNonInventoryAddRq>");
    // The parent is written in lower case, the price as 5.4 and the cost as 4.150; the add and the
    // query must still write these alike.
    const QString item = QStringLiteral(
        "<ItemNonInventoryAddRq><ItemNonInventoryAdd><Name>Stud</Name><ParentRef><FullName>acme "
        "supply</FullName></ParentRef><SalesTaxCodeRef><FullName>Tax</FullName></SalesTaxCodeRef>"
        "<SalesAndPurchase><SalesDesc>2x4 stud &amp; nails</SalesDesc><SalesPrice>5.4"
        "</SalesPrice><IncomeAccountRef><FullName>Income</FullName></IncomeAccountRef>"
        "<PurchaseDesc>Stud</PurchaseDesc><PurchaseCost>4.150</PurchaseCost><ExpenseAccountRef>"
        "<FullName>Materials</FullName></ExpenseAccountRef><PrefVendorRef><FullName>Acme Supply"
        "</FullName></PrefVendorRef></SalesAndPurchase></ItemNonInventoryAdd>"
        "</ItemNonInventoryAddRq>");
    const QString itemQuery = QStringLiteral("<ItemNonInventoryQueryRq><FullName>Acme Supply:Stud"
                                             "</FullName></ItemNonInventoryQueryRq>");

    QTest::newRow("item with parent, references and prices")
        << items << item << itemQuery << QStringList();
    // The names are asked for in an order other than the Ret's own, and the two answers must still
    // agree.
    QTest::newRow("item, some elements asked for in another order")
        << items << item << itemQuery
        << QStringList{QStringLiteral("SalesAndPurchase"),
                       QStringLiteral("ParentRef"),
                       QStringLiteral("ListID")};
    // The parent is named in upper case, and the opening balance of 10 must appear as the same
    // Balance in both answers.
    QTest::newRow("job with an opening balance, some elements")
        << customerAdd(QStringLiteral("Acme"))
        << customerAdd(QStringLiteral("Kitchen"),
                       parentRef(QStringLiteral("ACME"))
                           + QStringLiteral("<OpenBalance>10</OpenBalance>"))
        << "<CustomerQueryRq><FullName>Acme:Kitchen</FullName></CustomerQueryRq>"
        << QStringList{QStringLiteral("Balance"),
                       QStringLiteral("JobStatus"),
                       QStringLiteral("Sublevel"),
                       QStringLiteral("ParentRef"),
                       QStringLiteral("FullName")};
    QTest::newRow("account, what QuickBooks always returns")
        << QString() << accountAdd(QStringLiteral("Truck"), QString(), QStringLiteral("FixedAsset"))
        << "<AccountQueryRq><FullName>Truck</FullName></AccountQueryRq>"
        << QStringList{QStringLiteral("TaxLineInfoRet"),
                       QStringLiteral("CashFlowClassification"),
                       QStringLiteral("IsActive")};
    QTest::newRow("inactive vendor, whole")
        << QString()
        << vendorAdd(QStringLiteral("State Board"),
                     QStringLiteral("<IsActive>0</IsActive><VendorAddress><Addr1>PO Box 1"
                                    "</Addr1></VendorAddress>"))
        << "<VendorQueryRq><FullName>State Board</FullName></VendorQueryRq>" << QStringList();
    // Notes was never set, so both answers carry a Ret holding none of the record's elements.
    QTest::newRow("vendor, nothing it has asked for")
        << QString() << vendorAdd(QStringLiteral("State Board"))
        << "<VendorQueryRq><FullName>State Board</FullName></VendorQueryRq>"
        << QStringList{QStringLiteral("Notes")};
    QTest::newRow("sales-tax item, whole")
        << vendorAdd(QStringLiteral("State Board"))
        << QStringLiteral("<ItemSalesTaxAddRq><ItemSalesTaxAdd><Name>State Tax</Name>"
                          "<ItemDesc>Sales tax</ItemDesc><TaxRate>7.25</TaxRate><TaxVendorRef>"
                          "<FullName>state board</FullName></TaxVendorRef></ItemSalesTaxAdd>"
                          "</ItemSalesTaxAddRq>")
        << "<ItemSalesTaxQueryRq><FullName>State Tax</FullName></ItemSalesTaxQueryRq>"
        << QStringList();
}

// An add answers with the record's *Ret written as it goes; a query makes the same Ret from the
// stored record. For the record just added the two agree to the character, with or without
// IncludeRetElement.
void tst_SandboxRequests::addAnswersAsQueryDoes()
{
    QFETCH(QString, setup);
    QFETCH(QString, request);
    QFETCH(QString, query);
    QFETCH(QStringList, includes);

    Exchange exchange;
    if (!setup.isEmpty()) {
        const auto answers = exchange.send(document(setup));
        // An empty answer list would skip the status loop entirely, so it is rejected first.
        QVERIFY(!answers.isEmpty());
        for (const Response &response : answers)
            QCOMPARE(response.statusCode(), 0);
    }
    const QString added = exchange.sendText(document(withIncludes(request, includes)));
    QVERIFY(exchange.lastResponseValid());
    QCOMPARE(responses(added).value(0).statusCode(), 0);
    const QString queried = exchange.sendText(document(withIncludes(query, includes)));
    QVERIFY(exchange.lastResponseValid());
    QCOMPARE(responses(queried).value(0).statusCode(), 0);
    // The first responses' raw bodies are compared as text. The body must contain a *Ret tag
    // ending in '>', so two answers without any Ret cannot pass by being equally empty.
    const QString ret = firstResponseBody(added);
    QVERIFY(ret.contains(QLatin1String("Ret>")));
    QCOMPARE(ret, firstResponseBody(queried));
}

// A removed value's answer names the record as the company holds it, whatever case the request
// named it in.
void tst_SandboxRequests::valueRemovalNamesTheRecord()
{
    Exchange exchange;
    // The setup adds an item, a string data-extension definition for items, and a value of that
    // definition on Acme Supply.
    const auto setup = exchange.send(document(
        QStringLiteral("<ItemNonInventoryAddRq><ItemNonInventoryAdd><Name>Acme Supply</Name>"
                       "<SalesOrPurchase><Desc>Supplies</Desc></SalesOrPurchase>"
                       "</ItemNonInventoryAdd></ItemNonInventoryAddRq>"
                       "<DataExtDefAddRq><DataExtDefAdd><OwnerID>0</OwnerID><DataExtName>Cost "
                       "Code</DataExtName><DataExtType>STR255TYPE</DataExtType><AssignToObject>"
                       "Item</AssignToObject></DataExtDefAdd></DataExtDefAddRq>"
                       "<DataExtAddRq><DataExtAdd><OwnerID>0</OwnerID><DataExtName>Cost Code"
                       "</DataExtName><ListDataExtType>Item</ListDataExtType><ListObjRef>"
                       "<FullName>Acme Supply</FullName></ListObjRef><DataExtValue>12-100"
                       "</DataExtValue></DataExtAdd></DataExtAddRq>")));
    QCOMPARE(setup.size(), 3);
    for (const Response &response : setup)
        QCOMPARE(response.statusCode(), 0);

    // The removal names both the definition and the item in cases other than the stored ones.
    const auto removed = exchange.send(
        document(QStringLiteral("<DataExtDelRq><DataExtDel><OwnerID>0</OwnerID><DataExtName>cost "
                                "code</DataExtName><ListDataExtType>Item</ListDataExtType>"
                                "<ListObjRef><FullName>ACME SUPPLY</FullName></ListObjRef>"
                                "</DataExtDel></DataExtDelRq>")));
    QVERIFY(exchange.lastResponseValid());
    QCOMPARE(removed.value(0).statusCode(), 0);
    QCOMPARE(removed.first().retText(QStringLiteral("DataExtName")), QStringLiteral("Cost Code"));
    QCOMPARE(removed.first().retText(QStringLiteral("ListDataExtType")), QStringLiteral("Item"));
    // ListObjRef identifies the item by the ListID that the item's add returned.
    QCOMPARE(removed.first().retText(QStringLiteral("ListObjRef/ListID")),
             setup.first().retText(QStringLiteral("ListID")));
    QCOMPARE(removed.first().retText(QStringLiteral("ListObjRef/FullName")),
             QStringLiteral("Acme Supply"));
    // The answer also records when the value was removed.
    QVERIFY(!removed.first().retText(QStringLiteral("TimeDeleted")).isEmpty());
}

void tst_SandboxRequests::listRules_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("request");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    // The in-use message quotes the name as the request wrote it, and for a job as its full name.
    // Acme:deck keeps the parent's stored case and the new job's own case.
    const QString inUse = QStringLiteral("The name \"%1\" of the list element is already in use.");
    // The placeholders are the list referred to, the name or ListID given, and the type of record
    // making the reference, as the tax-item row shows with ItemSalesTax.
    const QString invalid = QStringLiteral(
        "There is an invalid reference to QuickBooks %1 \"%2\" in the %3.  QuickBooks error "
        "message: Invalid argument.  The specified record does not exist in the list.");
    const QString colon = QStringLiteral(
        "There was an error when storing \"%1\" in the \"%2\" field.QuickBooks error message: "
        "Names in this list cannot contain a colon.The colon is a special character used to "
        "indicate a parent/child relationship.");
    const QString tooLong = QStringLiteral("The string \"%1\" in the field \"%2\" is too long.");
    // 31 characters is the longest account name accepted; 32 characters gives code 3070.
    const QString name31 = QString(31, QLatin1Char('a'));
    const QString name32 = QString(32, QLatin1Char('a'));

    QTest::newRow("account name in use, other case")
        << accountAdd(QStringLiteral("Materials")) << accountAdd(QStringLiteral("MATERIALS"))
        << 3100 << inUse.arg(QStringLiteral("MATERIALS"));
    // The accented capital and small letters compare as equal too, and the message repeats the
    // name as the request wrote it.
    QTest::newRow("non-ASCII names compare without case")
        << vendorAdd(QStringLiteral("Caf&#233;")) << vendorAdd(QStringLiteral("CAF&#201;")) << 3100
        << inUse.arg(QString::fromUtf8("CAFÉ"));
    // Customers and vendors share one name space, so this customer clashes with the vendor.
    QTest::newRow("customer named like a vendor")
        << vendorAdd(QStringLiteral("Smith Supply")) << customerAdd(QStringLiteral("smith supply"))
        << 3100 << inUse.arg(QStringLiteral("smith supply"));
    // A job is compared by its full name Acme:Deck, so a vendor named Deck does not clash with it.
    QTest::newRow("vendor named like a job's full name")
        << customerAdd(QStringLiteral("Acme"))
            + customerAdd(QStringLiteral("Deck"), parentRef(QStringLiteral("Acme")))
        << vendorAdd(QStringLiteral("Deck")) << 0 << QStringLiteral("Status OK");
    QTest::newRow("same job name under another customer")
        << customerAdd(QStringLiteral("Acme")) + customerAdd(QStringLiteral("Baker"))
            + customerAdd(QStringLiteral("Deck"), parentRef(QStringLiteral("Acme")))
        << customerAdd(QStringLiteral("Deck"), parentRef(QStringLiteral("Baker"))) << 0
        << QStringLiteral("Status OK");
    QTest::newRow("job name in use under its customer")
        << customerAdd(QStringLiteral("Acme"))
            + customerAdd(QStringLiteral("Deck"), parentRef(QStringLiteral("Acme")))
        << customerAdd(QStringLiteral("deck"), parentRef(QStringLiteral("Acme"))) << 3100
        << inUse.arg(QStringLiteral("Acme:deck"));
    // Accounts are checked only against accounts, so the vendor of the same name does not clash.
    QTest::newRow("accounts have a name space of their own")
        << vendorAdd(QStringLiteral("Utilities")) << accountAdd(QStringLiteral("Utilities")) << 0
        << QStringLiteral("Status OK");
    QTest::newRow("job of a missing customer")
        << QString() << customerAdd(QStringLiteral("Deck"), parentRef(QStringLiteral("Nobody")))
        << 3140
        << invalid.arg(QStringLiteral("Customer"),
                       QStringLiteral("Nobody"),
                       QStringLiteral("Customer"));
    QTest::newRow("sub-account of a missing account")
        << QString() << accountAdd(QStringLiteral("Lumber"), parentRef(QStringLiteral("Materials")))
        << 3140
        << invalid.arg(QStringLiteral("Account"),
                       QStringLiteral("Materials"),
                       QStringLiteral("Account"));
    // When both ListID and FullName are given, the ListID is looked up and quoted in the message,
    // even though Acme exists.
    QTest::newRow("parent named by a ListID that does not exist")
        << customerAdd(QStringLiteral("Acme"))
        << customerAdd(QStringLiteral("Deck"),
                       QStringLiteral("<ParentRef><ListID>80000999-1</ListID><FullName>Acme"
                                      "</FullName></ParentRef>"))
        << 3140
        << invalid.arg(QStringLiteral("Customer"),
                       QStringLiteral("80000999-1"),
                       QStringLiteral("Customer"));
    // A vendor reference looks only in the vendor list, so the customer of that name does not
    // satisfy it.
    QTest::newRow("tax agency that is a customer, not a vendor")
        << customerAdd(QStringLiteral("Tax Office"))
        << QStringLiteral("<ItemSalesTaxAddRq><ItemSalesTaxAdd><Name>State Tax</Name>"
                          "<TaxVendorRef><FullName>Tax Office</FullName></TaxVendorRef>"
                          "</ItemSalesTaxAdd></ItemSalesTaxAddRq>")
        << 3140
        << invalid.arg(QStringLiteral("Vendor"),
                       QStringLiteral("Tax Office"),
                       QStringLiteral("ItemSalesTax"));
    // A reference to any record of a list with no entries fails the same way as a missing parent.
    QTest::newRow("reference into a list the company leaves empty")
        << QString()
        << customerAdd(QStringLiteral("Acme"),
                       QStringLiteral("<TermsRef><FullName>Net 30</FullName></TermsRef>"))
        << 3140
        << invalid.arg(QStringLiteral("Terms"),
                       QStringLiteral("Net 30"),
                       QStringLiteral("Customer"));
    // A to E make five levels, the most a list allows. F would be the sixth level and is refused
    // with 3180.
    QTest::newRow("sixth level") << customerAdd(QStringLiteral("A"))
            + customerAdd(QStringLiteral("B"), parentRef(QStringLiteral("A")))
            + customerAdd(QStringLiteral("C"), parentRef(QStringLiteral("A:B")))
            + customerAdd(QStringLiteral("D"), parentRef(QStringLiteral("A:B:C")))
            + customerAdd(QStringLiteral("E"), parentRef(QStringLiteral("A:B:C:D")))
                                 << customerAdd(QStringLiteral("F"),
                                                parentRef(QStringLiteral("A:B:C:D:E")))
                                 << 3180
                                 << QStringLiteral("There was an error when saving a Customer "
                                                   "list, element \"F\". QuickBooks error "
                                                   "message: A list can have no more than five "
                                                   "levels.");
    QTest::newRow("account name of 31 characters")
        << QString() << accountAdd(name31) << 0 << QStringLiteral("Status OK");
    QTest::newRow("account name of 32 characters")
        << QString() << accountAdd(name32) << 3070 << tooLong.arg(name32, QStringLiteral("Name"));
    // An account number of eight digits is too long.
    QTest::newRow("account number too long")
        << QString()
        << QStringLiteral("<AccountAddRq><AccountAdd><Name>Materials</Name><AccountType>Expense"
                          "</AccountType><AccountNumber>12345678</AccountNumber></AccountAdd>"
                          "</AccountAddRq>")
        << 3070 << tooLong.arg(QStringLiteral("12345678"), QStringLiteral("AccountNumber"));
    // The message names the innermost element, State, rather than BillAddress; the value is 22
    // characters long.
    QTest::newRow("nested field too long")
        << QString()
        << customerAdd(QStringLiteral("Acme"),
                       QStringLiteral("<BillAddress><State>%1</State></BillAddress>")
                           .arg(QString(22, QLatin1Char('s'))))
        << 3070 << tooLong.arg(QString(22, QLatin1Char('s')), QStringLiteral("State"));
    // A colon is refused in names because it separates parent from child in full names. The
    // message names the field in words.
    QTest::newRow("colon in a customer name")
        << QString() << customerAdd(QStringLiteral("Acme:Deck")) << 3090
        << colon.arg(QStringLiteral("Acme:Deck"), QStringLiteral("customer name"));
    QTest::newRow("colon in an account name")
        << QString() << accountAdd(QStringLiteral("A:B")) << 3090
        << colon.arg(QStringLiteral("A:B"), QStringLiteral("account name"));
}

void tst_SandboxRequests::listRules()
{
    QFETCH(QString, setup);
    QFETCH(QString, request);
    QFETCH(int, code);
    QFETCH(QString, message);

    Exchange exchange;
    // Every setup request must succeed, or the row's premise does not hold.
    if (!setup.isEmpty()) {
        for (const Response &response : exchange.send(document(setup)))
            QCOMPARE(response.statusCode(), 0);
    }
    // Names from all three lists, collected before the request, so the test can count what the
    // request adds.
    const QStringList before = names(exchange, QStringLiteral("CustomerQueryRq"))
        + names(exchange, QStringLiteral("VendorQueryRq"))
        + names(exchange, QStringLiteral("AccountQueryRq"));
    const auto answer = exchange.send(document(request));
    QVERIFY(exchange.lastResponseValid());
    QCOMPARE(answer.size(), 1);
    QCOMPARE(answer.first().statusCode(), code);
    QCOMPARE(answer.first().message(), message);
    // Severity follows the code: Info for 0, Error for anything else.
    QCOMPARE(answer.first().severity(),
             code == 0 ? QStringLiteral("Info") : QStringLiteral("Error"));
    const QStringList after = names(exchange, QStringLiteral("CustomerQueryRq"))
        + names(exchange, QStringLiteral("VendorQueryRq"))
        + names(exchange, QStringLiteral("AccountQueryRq"));
    // A refused request leaves nothing behind; an accepted one adds its record.
    QCOMPARE(after.size(), before.size() + (code == 0 ? 1 : 0));
    // A refused add answers with no Ret.
    if (code != 0)
        QVERIFY(answer.first().ret().isNull());
}

void tst_SandboxRequests::onError()
{
    // The second add differs from the first only in case, so it fails with 3100.
    const QString requests = accountAdd(QStringLiteral("Materials"))
        + accountAdd(QStringLiteral("materials")) + accountAdd(QStringLiteral("Labor"));
    {
        Exchange exchange;
        const auto answer = exchange.send(document(requests, QStringLiteral("stopOnError")));
        QVERIFY(exchange.lastResponseValid());
        QCOMPARE(answer.size(), 3);
        QCOMPARE(answer.at(0).statusCode(), 0);
        QCOMPARE(answer.at(1).statusCode(), 3100);
        // Under stopOnError the requests after the failure are still answered, each with 3231.
        QCOMPARE(answer.at(2).statusCode(), 3231);
        QCOMPARE(answer.at(2).severity(), QStringLiteral("Error"));
        QCOMPARE(answer.at(2).message(), QStringLiteral("The request has not been processed."));
        // The request before the failure stays: stopOnError does not roll back.
        QCOMPARE(names(exchange, QStringLiteral("AccountQueryRq")),
                 QStringList{QStringLiteral("Materials")});
    }
    // A separate company file, so the Materials account stored above does not make the second
    // run's first add fail.
    const QString other = m_home->path(QStringLiteral("Other.qbsx"));
    QVERIFY(CompanyFile::create(other).ok());
    Exchange exchange(other);
    const auto answer = exchange.send(document(requests, QStringLiteral("continueOnError")));
    QCOMPARE(answer.size(), 3);
    QCOMPARE(answer.at(0).statusCode(), 0);
    QCOMPARE(answer.at(1).statusCode(), 3100);
    QCOMPARE(answer.at(2).statusCode(), 0);
    // Both accounts are present, listed by name with Labor before Materials.
    QCOMPARE(names(exchange, QStringLiteral("AccountQueryRq")),
             (QStringList{QStringLiteral("Labor"), QStringLiteral("Materials")}));
}

void tst_SandboxRequests::documentsReadAnotherWayAreAppliedOnce_data()
{
    // The sandbox reads the import's documents without a stream reader and gives up on anything
    // else after it has applied what came before; the document is then read again from the start
    // by another road. Whatever the road, every request is applied once.
    QTest::addColumn<QString>("request");
    QTest::addColumn<QList<int>>("statuses"); // empty: refused as a whole
    QTest::addColumn<QStringList>("accounts");

    const QString materials
        = accountAdd(QStringLiteral("Materials")) + accountAdd(QStringLiteral("materials"));
    // The middle add repeats Materials in lower case and fails with 3100; under continueOnError
    // the third add still goes through.
    const QList<int> applied{0, 3100, 0};
    const QStringList both{QStringLiteral("Labor"), QStringLiteral("Materials")};
    const QString continueOnError = QStringLiteral("continueOnError");
    QTest::newRow("as the import writes it")
        << document(materials + accountAdd(QStringLiteral("Labor")), continueOnError) << applied
        << both;
    // Each row after the first adds one construct that the plain reading does not handle, and the
    // answers must stay exactly the same.
    QTest::newRow("comment before the last request")
        << document(materials + QStringLiteral("<!-- last -->")
                        + accountAdd(QStringLiteral("Labor")),
                    continueOnError)
        << applied << both;
    QTest::newRow("CDATA in the last request")
        << document(materials + accountAdd(QStringLiteral("<![CDATA[Labor]]>")), continueOnError)
        << applied << both;
    QTest::newRow("carriage return after the message set")
        << document(materials + accountAdd(QStringLiteral("Labor")), continueOnError)
               .replace(QLatin1String("</QBXMLMsgsRq>"), QLatin1String("</QBXMLMsgsRq>\r\n"))
        << applied << both;
    // A malformed request follows the comment, so the whole document is refused and the two adds
    // read before it leave no account behind.
    QTest::newRow("refused after a comment")
        << document(materials + QStringLiteral("<!-- last --><AccountAddRq><Bogus/></AccountAddRq>"),
                    continueOnError)
        << QList<int>() << QStringList();
    // The same fault without the comment is refused as a whole too.
    QTest::newRow("refused on the plain road")
        << document(materials + QStringLiteral("<AccountAddRq><Bogus/></AccountAddRq>"),
                    continueOnError)
        << QList<int>() << QStringList();
}

void tst_SandboxRequests::documentsReadAnotherWayAreAppliedOnce()
{
    QFETCH(QString, request);
    QFETCH(QList<int>, statuses);
    QFETCH(QStringList, accounts);

    Exchange exchange;
    // Empty statuses mean the document must be refused as a whole with the parse-error code.
    if (statuses.isEmpty()) {
        QCOMPARE(refusal(exchange, request), 0x80040400u);
    } else {
        QList<int> answered;
        for (const Response &response : exchange.send(request))
            answered.append(response.statusCode());
        QCOMPARE(answered, statuses);
        QVERIFY(exchange.lastResponseValid());
    }
    QCOMPARE(names(exchange, QStringLiteral("AccountQueryRq")), accounts);
}

void tst_SandboxRequests::wholeDocumentRefusals_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<bool>("schemaInvalid"); // xmllint must refuse it too

    // Every row leads with this valid add, so the test can show that nothing from the document was
    // applied.
    const QString good = accountAdd(QStringLiteral("Materials"));
    const QString header = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n");
    // VendorAdd is closed while Name is still open.
    QTest::newRow("not well-formed") << document(good
                                                 + QStringLiteral("<VendorAddRq><VendorAdd>"
                                                                  "<Name>X</VendorAdd>"
                                                                  "</VendorAddRq>"))
                                     << true;
    // Name must come before AccountType.
    QTest::newRow("elements out of order")
        << document(good
                    + QStringLiteral("<AccountAddRq><AccountAdd><AccountType>Bank"
                                     "</AccountType><Name>Checking</Name></AccountAdd>"
                                     "</AccountAddRq>"))
        << true;
    // AccountType is missing.
    QTest::newRow("required element missing")
        << document(good
                    + QStringLiteral("<AccountAddRq><AccountAdd><Name>Checking</Name>"
                                     "</AccountAdd></AccountAddRq>"))
        << true;
    // Checking is not one of the account types.
    QTest::newRow("value outside the enumeration") << document(
        good + accountAdd(QStringLiteral("Checking"), QString(), QStringLiteral("Checking")))
                                                   << true;
    QTest::newRow("unknown element")
        << document(good + vendorAdd(QStringLiteral("X"), QStringLiteral("<Nickname>Y</Nickname>")))
        << true;
    QTest::newRow("unknown attribute")
        << document(good + QStringLiteral("<HostQueryRq id=\"1\"/>")) << true;
    // document() writes onError="stopOnError" unless told otherwise. Removing it leaves the
    // message set without the attribute.
    QTest::newRow("message set without onError")
        << QString(document(good)).replace(QLatin1String(" onError=\"stopOnError\""), QString())
        << true;
    // Text sits directly inside VendorAddRq, where only elements may appear.
    QTest::newRow("text where elements belong")
        << document(good
                    + QStringLiteral("<VendorAddRq>Acme<VendorAdd><Name>X</Name>"
                                     "</VendorAdd></VendorAddRq>"))
        << true;
    // The vendor's ShipAddress is refused under 10.0 but accepted under 11.0 in
    // versionAndRollbackRefusals.
    QTest::newRow("element newer than the declared version")
        << document(good
                        + vendorAdd(QStringLiteral("X"),
                                    QStringLiteral("<ShipAddress><Addr1>1 Main</Addr1>"
                                                   "</ShipAddress>")),
                    QStringLiteral("stopOnError"),
                    QStringLiteral("10.0"))
        << false;
    // The request is valid against the schema, but the sandbox refuses the whole document rather
    // than answering the rest.
    QTest::newRow("request type the sandbox does not support")
        << document(good
                    + QStringLiteral("<ClassAddRq><ClassAdd><Name>West</Name></ClassAdd>"
                                     "</ClassAddRq>"))
        << false;
    // Without a qbxml processing instruction or a DOCTYPE, the document declares no version.
    QTest::newRow("no version declared")
        << header + QStringLiteral("<QBXML><QBXMLMsgsRq onError=\"stopOnError\">") + good
            + QStringLiteral("</QBXMLMsgsRq></QBXML>")
        << false;
    // Each entity repeats the one before it ten times. The declarations refuse the document
    // instead of being expanded into the account name.
    QTest::newRow("entity declarations") << header
            + QStringLiteral("<!DOCTYPE QBXML [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
                             "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c "
                             "\"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>\r\n<?qbxml version=\"13.0\"?>"
                             "<QBXML><QBXMLMsgsRq onError=\"stopOnError\">")
            + accountAdd(QStringLiteral("&c;")) + QStringLiteral("</QBXMLMsgsRq></QBXML>")
                                         << false;
    // An entity that would be read from outside the document is refused the same way.
    QTest::newRow("external entity") << header
            + QStringLiteral("<!DOCTYPE QBXML [<!ENTITY secret SYSTEM \"file:///etc/passwd\">]>"
                             "\r\n<?qbxml version=\"13.0\"?><QBXML><QBXMLMsgsRq "
                             "onError=\"stopOnError\">")
            + accountAdd(QStringLiteral("&secret;")) + QStringLiteral("</QBXMLMsgsRq></QBXML>")
                                     << false;
    // The public DOCTYPE on its own is accepted, as hostQuery shows, but not with an internal
    // subset added.
    QTest::newRow("qbXML DOCTYPE with an internal subset") << header
            + QStringLiteral("<!DOCTYPE QBXML PUBLIC '-//INTUIT//DTD QBXML QBD 1.0//EN' "
                             "'http://developer.intuit.com' [<!ENTITY x \"y\">]>\r\n"
                             "<QBXML><QBXMLMsgsRq onError=\"stopOnError\">")
            + good
            + QStringLiteral("</QBXMLMsgsRq></QBXML>") << false;
    // A DOCTYPE other than the public one is refused.
    QTest::newRow("another DOCTYPE") << header
            + QStringLiteral("<!DOCTYPE QBXML SYSTEM \"qbxml.dtd\">\r\n<QBXML>"
                             "<QBXMLMsgsRq onError=\"stopOnError\">")
            + good + QStringLiteral("</QBXMLMsgsRq></QBXML>")
                                     << false;
}

void tst_SandboxRequests::wholeDocumentRefusals()
{
    QFETCH(QString, request);
    QFETCH(bool, schemaInvalid);
    if (schemaInvalid) {
        // valid starts as true, so a check that did run must actively report the document as
        // invalid.
        bool valid = true;
        if (schemaCheck(request, valid))
            QVERIFY2(!valid, "xmllint accepts the document the sandbox refuses");
    }

    Exchange exchange;
    QString text;
    // The exchange is still usable after the refusal; the last step sends a new document through
    // it.
    QCOMPARE(refusal(exchange, request, &text), 0x80040400u);
    QCOMPARE(text, parseErrorText);
    // The processor keeps a detail of the refusal beyond the fixed description.
    QVERIFY(!exchange.processor().lastErrorDetail().isEmpty());
    // The document's valid first request was not applied either.
    QCOMPARE(names(exchange, QStringLiteral("AccountQueryRq")), QStringList());

    // The same valid request alone is accepted: the refusal was the document's fault.
    QCOMPARE(exchange.send(document(accountAdd(QStringLiteral("Materials")))).first().statusCode(),
             0);
}

void tst_SandboxRequests::valuesThatDoNotConvert_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    // Builds the conversion message, which ends in a period and a space.
    const auto converting = [](const char *what, const char *value, const char *field) {
        return QStringLiteral("There was an error when converting the %1 \"%2\" in the field "
                              "\"%3\". ")
            .arg(QLatin1String(what), QLatin1String(value), QLatin1String(field));
    };
    // An amount with one decimal is refused, while a whole opening balance of 10 is accepted in
    // addAnswersAsQueryDoes.
    QTest::newRow("amount with one decimal")
        << vendorAdd(QStringLiteral("X"), QStringLiteral("<OpenBalance>97.5</OpenBalance>")) << 3040
        << converting("amount", "97.5", "OpenBalance");
    // A thousands separator is not read.
    QTest::newRow("amount with a separator")
        << vendorAdd(QStringLiteral("X"), QStringLiteral("<CreditLimit>1,250.00</CreditLimit>"))
        << 3040 << converting("amount", "1,250.00", "CreditLimit");
    // A price with six decimals is refused, where a sales price of 5.4 is accepted elsewhere.
    QTest::newRow("price with six decimals")
        << QStringLiteral("<ItemNonInventoryAddRq><ItemNonInventoryAdd><Name>X</Name>"
                          "<SalesOrPurchase><Price>1.123456</Price></SalesOrPurchase>"
                          "</ItemNonInventoryAdd></ItemNonInventoryAddRq>")
        << 3040 << converting("price", "1.123456", "Price");
    // Exponent notation is not read as a percentage.
    QTest::newRow("percentage in exponent form")
        << QStringLiteral("<ItemSalesTaxAddRq><ItemSalesTaxAdd><Name>X</Name><TaxRate>1e2"
                          "</TaxRate></ItemSalesTaxAdd></ItemSalesTaxAddRq>")
        << 3040 << converting("percentage", "1e2", "TaxRate");
    // Booleans are accepted as 0 or false elsewhere, but a word such as yes is refused with 3010.
    QTest::newRow("truth value as a word")
        << vendorAdd(QStringLiteral("X"), QStringLiteral("<IsActive>yes</IsActive>")) << 3010
        << converting("boolean value", "yes", "IsActive");
    // A day past the end of its month is refused with 3020.
    QTest::newRow("date that does not exist")
        << vendorAdd(QStringLiteral("X"),
                     QStringLiteral("<OpenBalance>1.00</OpenBalance><OpenBalanceDate>2024-02-30"
                                    "</OpenBalanceDate>"))
        << 3020 << converting("date value", "2024-02-30", "OpenBalanceDate");
    // The first value at fault in document order answers for the request.
    QTest::newRow("first fault of two")
        << vendorAdd(QStringLiteral("X"),
                     QStringLiteral("<IsActive>no</IsActive><CompanyName>%1</CompanyName>")
                         .arg(QString(42, QLatin1Char('c'))))
        << 3010 << converting("boolean value", "no", "IsActive");
}

void tst_SandboxRequests::valuesThatDoNotConvert()
{
    QFETCH(QString, request);
    QFETCH(int, code);
    QFETCH(QString, message);

    // QuickBooks checks the document's structure as a whole but converts values request by
    // request: the request at fault fails alone and, under continueOnError, the others are
    // carried out.
    Exchange exchange;
    // The faulty request sits between two valid adds, so the test can see which of them are
    // carried out.
    const auto answer = exchange.send(document(accountAdd(QStringLiteral("Materials")) + request
                                                   + accountAdd(QStringLiteral("Labor")),
                                               QStringLiteral("continueOnError")));
    QVERIFY(exchange.lastResponseValid());
    // Each of the three requests gets its own answer, whatever its outcome.
    QCOMPARE(answer.size(), 3);
    QCOMPARE(answer.at(0).statusCode(), 0);
    QCOMPARE(answer.at(1).statusCode(), code);
    QCOMPARE(answer.at(1).severity(), QStringLiteral("Error"));
    QCOMPARE(answer.at(1).message(), message);
    // The request at fault answers with no Ret and leaves no vendor behind.
    QVERIFY(answer.at(1).ret().isNull());
    QCOMPARE(answer.at(2).statusCode(), 0);
    QCOMPARE(names(exchange, QStringLiteral("AccountQueryRq")),
             (QStringList{QStringLiteral("Labor"), QStringLiteral("Materials")}));
    QCOMPARE(names(exchange, QStringLiteral("VendorQueryRq")), QStringList());

    // Under stopOnError the requests after it are not processed, and the one before stays.
    const QString other = m_home->path(QStringLiteral("Other.qbsx"));
    QVERIFY(CompanyFile::create(other).ok());
    Exchange stopping(other);
    // Without a mode, document() uses stopOnError.
    const auto stopped = stopping.send(document(accountAdd(QStringLiteral("Materials")) + request
                                                + accountAdd(QStringLiteral("Labor"))));
    QCOMPARE(stopped.size(), 3);
    QCOMPARE(stopped.at(1).statusCode(), code);
    QCOMPARE(stopped.at(2).statusCode(), 3231);
    QCOMPARE(names(stopping, QStringLiteral("AccountQueryRq")),
             QStringList{QStringLiteral("Materials")});

    // A structural fault anywhere still refuses the whole document, conversion faults or not.
    QCOMPARE(refusal(stopping,
                     document(request
                              + QStringLiteral("<AccountAddRq><AccountAdd><Name>Checking</Name>"
                                               "</AccountAdd></AccountAddRq>"))),
             0x80040400u);
}

void tst_SandboxRequests::versionAndRollbackRefusals()
{
    Exchange exchange;
    const QString good = accountAdd(QStringLiteral("Materials"));
    QString text;
    // 17.0 is beyond 16.0, the highest version that HostQuery lists, and is refused with its own
    // code.
    QCOMPARE(refusal(exchange,
                     document(good, QStringLiteral("stopOnError"), QStringLiteral("17.0")),
                     &text),
             0x80040423u);
    QCOMPARE(text,
             QStringLiteral("The version of QBXML that was requested is not supported or is "
                            "unknown."));
    // rollbackOnError refuses the whole document rather than being treated as either of the other
    // modes.
    QCOMPARE(refusal(exchange, document(good, QStringLiteral("rollbackOnError")), &text),
             0x80040413u);
    QCOMPARE(text,
             QStringLiteral("QuickBooks does not support the \"rollbackOnError\" value of the "
                            "\"onError\" attribute."));
    // Neither refused document added an account.
    QCOMPARE(names(exchange, QStringLiteral("AccountQueryRq")), QStringList());

    // Older headers still work for what they contain; a version's own elements are accepted.
    QCOMPARE(exchange
                 .send(document(vendorAdd(QStringLiteral("X"),
                                          QStringLiteral("<ShipAddress><Addr1>1</Addr1>"
                                                         "</ShipAddress>")),
                                QStringLiteral("stopOnError"),
                                QStringLiteral("11.0")))
                 .first()
                 .statusCode(),
             0);
}

void tst_SandboxRequests::interruptedExchangeChangesNothing()
{
    const QString company = m_home->path(QStringLiteral("Busy.qbsx"));
    QVERIFY(CompanyFile::create(company).ok());
    Exchange exchange(company);
    {
        // Another program holds a read lock, so the document's changes cannot be committed.
        QSqlDatabase other
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        // Company files are SQLite databases, so a second connection under its own name can open
        // the same file.
        other.setDatabaseName(company);
        QVERIFY(other.open());
        QSqlQuery lock(other);
        // BEGIN alone takes no lock. The SELECT, kept active after next(), holds a shared lock
        // while the exchange tries to commit.
        QVERIFY(lock.exec(QStringLiteral("BEGIN")));
        QVERIFY(lock.exec(QStringLiteral("SELECT count(*) FROM list_record")));
        QVERIFY(lock.next());
        QString text;
        // 0x80040402 refuses the whole document, so the first add is not kept either.
        QCOMPARE(refusal(exchange,
                         document(accountAdd(QStringLiteral("Materials"))
                                  + accountAdd(QStringLiteral("Labor"))),
                         &text),
                 0x80040402u);
        // finish ends the active statement; ROLLBACK then ends the transaction and its lock.
        lock.finish();
        QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
        other.close();
    }
    // Qt requires that removeDatabase comes only after the QSqlDatabase and QSqlQuery using the
    // connection are gone, hence after the block.
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    // With the lock gone, the company still holds no account.
    QCOMPARE(names(exchange, QStringLiteral("AccountQueryRq")), QStringList());
}

void tst_SandboxRequests::queries()
{
    Exchange exchange;
    // Old is added as inactive, and the answers to these adds go unchecked. Acme:Deck comes before
    // Acme2 although ':' sorts after '2' in plain text order, because each parent is followed
    // directly by its jobs.
    exchange.send(document(customerAdd(QStringLiteral("Baker")) + customerAdd(QStringLiteral("Acme"))
                           + customerAdd(QStringLiteral("Deck"), parentRef(QStringLiteral("Acme")))
                           + customerAdd(QStringLiteral("Acme2"))
                           + customerAdd(QStringLiteral("Old"),
                                         QStringLiteral("<IsActive>false"
                                                        "</IsActive>"))));
    // Each parent directly followed by its jobs; inactive records only when asked for.
    QCOMPARE(names(exchange, QStringLiteral("CustomerQueryRq")),
             (QStringList{QStringLiteral("Acme"),
                          QStringLiteral("Acme:Deck"),
                          QStringLiteral("Acme2"),
                          QStringLiteral("Baker")}));
    // Three requests go in one document. The first is a filtered query over all records, the
    // second a query by two full names that keeps only FullName, and the third a vendor query on
    // an empty vendor list.
    const auto filtered = exchange.send(document(QStringLiteral(
        "<CustomerQueryRq><MaxReturned>2</MaxReturned><ActiveStatus>All</ActiveStatus>"
        "<NameFilter><MatchCriterion>Contains</MatchCriterion><Name>O</Name></NameFilter>"
        "</CustomerQueryRq>"
        "<CustomerQueryRq><FullName>acme:deck</FullName><FullName>Nobody</FullName>"
        "<IncludeRetElement>FullName</IncludeRetElement></CustomerQueryRq>"
        "<VendorQueryRq requestID=\"v\"/>")));
    QVERIFY(exchange.lastResponseValid());
    QCOMPARE(filtered.size(), 3);
    // Only Old contains an O, in either case, so the limit of two cuts nothing and exactly one Ret
    // comes back.
    QCOMPARE(filtered.at(0).ret().firstChildElement(QStringLiteral("FullName")).text(),
             QStringLiteral("Old"));
    QVERIFY(filtered.at(0).ret().nextSiblingElement().isNull());
    // A named record that does not exist: the others come back with a warning.
    QCOMPARE(filtered.at(1).statusCode(), 500);
    QCOMPARE(filtered.at(1).severity(), QStringLiteral("Warn"));
    QCOMPARE(filtered.at(1).message(),
             QStringLiteral("The query request has not been fully completed. There was a "
                            "required element (\"Nobody\") that could not be found in "
                            "QuickBooks."));
    // The record found answers with only the element asked for, FullName, in its stored case,
    // though the request wrote it in lower case.
    const QDomElement only = filtered.at(1).ret();
    QCOMPARE(only.firstChildElement().tagName(), QStringLiteral("FullName"));
    QCOMPARE(only.firstChildElement().text(), QStringLiteral("Acme:Deck"));
    QVERIFY(only.firstChildElement().nextSiblingElement().isNull());
    // An empty result is status 1 with its own message.
    QCOMPARE(filtered.at(2).statusCode(), 1);
    QCOMPARE(filtered.at(2).message(),
             QStringLiteral("A query request did not find a matching object in QuickBooks"));
}

QTEST_GUILESS_MAIN(tst_SandboxRequests)
#include "tst_sandboxrequests.moc"
