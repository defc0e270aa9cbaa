// SPDX-License-Identifier: GPL-3.0-or-later
#include "qbxml/jobrecords.h"
#include "qbxml/requestdocument.h"
#include "qbxml/requests/lists.h"
#include "qbxml/versionnegotiation.h"
#include "support/recordinguserinterface.h"
#include "support/schemacheck.h"

#include <QDomDocument>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace qbxml;

namespace {

// The serialized requests of a document, without the envelope around them.
QString requestsOf(const RequestDocument &document)
{
    // Strips the fixed wrapper from the serialized document. The comparisons then need only the
    // request elements. toString() writes no declaration and no line breaks, as the empty-document
    // test shows.
    QString text = document.toString();
    const QString start = QStringLiteral("<QBXMLMsgsRq onError=\"continueOnError\">");
    const QString end = QStringLiteral("</QBXMLMsgsRq></QBXML>");
    // On an unexpected wrapper, the whole text is returned with a prefix. The comparison that uses
    // it then fails and shows what was produced.
    if (!text.startsWith(QStringLiteral("<QBXML>") + start) || !text.endsWith(end))
        return QStringLiteral("unexpected envelope: ") + text;
    // 7 is the length of "<QBXML>". Together with start, it skips both opening tags, and chopped
    // removes the closing pair.
    return text.mid(7 + start.size()).chopped(end.size());
}

// Every field gets a short, distinct value, so the expected XML shows which field lands in which
// element. The customer row's expected text shows jobName and jobFullName are not written for a
// customer without a parent.
CustomerRecord numberedCustomer()
{
    CustomerRecord customer;
    customer.name = QStringLiteral("John Public");
    customer.firstName = QStringLiteral("John");
    customer.lastName = QStringLiteral("Public");
    customer.billAddr1 = QStringLiteral("b1");
    customer.billAddr2 = QStringLiteral("b2");
    customer.billAddr3 = QStringLiteral("b3");
    customer.billCity = QStringLiteral("bc");
    customer.billState = QStringLiteral("bs");
    customer.billPostalCode = QStringLiteral("bp");
    customer.shipAddr1 = QStringLiteral("s1");
    customer.shipAddr2 = QStringLiteral("s2");
    customer.shipAddr3 = QStringLiteral("s3");
    customer.shipCity = QStringLiteral("sc");
    customer.shipState = QStringLiteral("ss");
    customer.shipPostalCode = QStringLiteral("sp");
    customer.phone = QStringLiteral("ph");
    customer.fax = QStringLiteral("fx");
    customer.jobName = QStringLiteral("Kitchen");
    customer.jobFullName = QStringLiteral("John Public:Kitchen");
    return customer;
}

} // namespace

// Checks how RequestDocument serializes requests and numbers them, and what the list builders
// addAccount, addCustomer, addVendor and addSalesTaxItem add to a document.
class tst_RequestBuilding : public QObject
{
    Q_OBJECT

private slots:
    void emptyDocumentIsTheEnvelopeOnOneLine();
    void requestIdsContinueAcrossDocuments();
    void textValuesAreEscapedAndKeptEvenWhenEmpty();
    void builders_data();
    void builders();
    void accountWithParentComesAfterItsParent();
    void builtDocumentPassesTheQbxmlSchema();
};

// A document with no requests writes QBXMLMsgsRq as an empty, self-closing tag. The counter stays
// at 0, so constructing a document uses no id.
void tst_RequestBuilding::emptyDocumentIsTheEnvelopeOnOneLine()
{
    qint64 counter = 0;
    RequestDocument document(counter);
    QCOMPARE(document.toString(),
             QStringLiteral("<QBXML><QBXMLMsgsRq onError=\"continueOnError\"/></QBXML>"));
    QCOMPARE(counter, 0);
}

// Each appended request takes the next id from the caller's counter. With only a request name, an
// empty self-closing element is written. With a second name, a child element of that name is
// nested inside.
void tst_RequestBuilding::requestIdsContinueAcrossDocuments()
{
    qint64 counter = 0;
    RequestDocument first(counter);
    first.appendRequest(QStringLiteral("AccountAddRq"), QStringLiteral("AccountAdd"));
    first.appendRequest(QStringLiteral("ItemNonInventoryQueryRq"));
    QCOMPARE(requestsOf(first),
             QStringLiteral("<AccountAddRq requestID=\"1\"><AccountAdd/></AccountAddRq>"
                            "<ItemNonInventoryQueryRq requestID=\"2\"/>"));

    // A second import in the same program run goes on where the first stopped.
    RequestDocument second(counter);
    // This document was built on the same counter, left at 2, so its first request gets id 3.
    second.appendRequest(QStringLiteral("CustomerAddRq"), QStringLiteral("CustomerAdd"));
    QCOMPARE(requestsOf(second),
             QStringLiteral("<CustomerAddRq requestID=\"3\"><CustomerAdd/></CustomerAddRq>"));

    // Beyond 16 bits the ids keep counting instead of overflowing.
    counter = 32767;
    RequestDocument third(counter);
    third.appendRequest(QStringLiteral("ListDelRq"));
    QCOMPARE(requestsOf(third), QStringLiteral("<ListDelRq requestID=\"32768\"/>"));
}

// & and < are escaped, while > and quotes are left as they are. An empty value is still written as
// an open and close tag pair.
void tst_RequestBuilding::textValuesAreEscapedAndKeptEvenWhenEmpty()
{
    qint64 counter = 0;
    RequestDocument document(counter);
    const RequestElement add
        = document.appendRequest(QStringLiteral("VendorAddRq"), QStringLiteral("VendorAdd"));
    document.appendText(add, QStringLiteral("Name"), QStringLiteral("Smith & <Sons> \"Café\""));
    document.appendText(add, QStringLiteral("CompanyName"), QString());
    // A Ctrl-Z left at the end of a DOS text file, and a stray NUL, would make the document
    // unreadable for QuickBooks; they are dropped, the rest of the value stays.
    document.appendText(add,
                        QStringLiteral("Phone"),
                        QStringLiteral("555\x1A-01") + QChar(0) + QStringLiteral("\t"));
    // appendReference wraps the value in a FullName child, and does so even when the value is
    // empty.
    document.appendReference(add, QStringLiteral("ClassRef"), QString());

    const QString text = requestsOf(document);
    QVERIFY2(text.contains(QStringLiteral("<Name>Smith &amp; &lt;Sons> \"Café\"</Name>")),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("<CompanyName></CompanyName>")));
    QVERIFY(text.contains(QStringLiteral("<Phone>555-01\t</Phone>")));
    QVERIFY(text.contains(QStringLiteral("<ClassRef><FullName></FullName></ClassRef>")));

    // Parsing the output again with QDomDocument shows the escaped name reads back as the original
    // text.
    QDomDocument reread;
    QVERIFY(reread.setContent(document.toString()));
    QCOMPARE(reread.elementsByTagName(QStringLiteral("Name")).at(0).toElement().text(),
             QStringLiteral("Smith & <Sons> \"Café\""));
}

using Build = std::function<void(RequestDocument &)>;
// Registers the std::function as a metatype so it can serve as a QTest column. Each row then
// carries a lambda that fills the document.
Q_DECLARE_METATYPE(Build)

void tst_RequestBuilding::builders_data()
{
    // Each row's lambda fills a fresh document whose counter starts at 0, so its requests are
    // numbered from 1.
    QTest::addColumn<Build>("build");
    QTest::addColumn<QString>("expected");

    // The four values are name, parent, account type and description, as the expected elements
    // show. An empty parent is still written as an empty ParentRef.
    QTest::newRow("account without parent")
        << Build([](RequestDocument &document) {
               addAccount(document,
                          {QStringLiteral("Expense"),
                           QString(),
                           QStringLiteral("Expense"),
                           QStringLiteral("Expense")});
           })
        << QStringLiteral("<AccountAddRq requestID=\"1\"><AccountAdd><Name>Expense</Name>"
                          "<IsActive>1</IsActive><ParentRef><FullName></FullName></ParentRef>"
                          "<AccountType>Expense</AccountType><Desc>Expense</Desc></AccountAdd>"
                          "</AccountAddRq>");

    // CompanyName and Addr4 have no source in the record and are written empty. jobName and
    // jobFullName do not appear.
    QTest::newRow("customer")
        << Build([](RequestDocument &document) { addCustomer(document, numberedCustomer()); })
        << QStringLiteral("<CustomerAddRq requestID=\"1\"><CustomerAdd><Name>John Public</Name>"
                          "<IsActive>1</IsActive><CompanyName></CompanyName>"
                          "<FirstName>John</FirstName><LastName>Public</LastName>"
                          "<BillAddress><Addr1>b1</Addr1><Addr2>b2</Addr2><Addr3>b3</Addr3>"
                          "<Addr4></Addr4><City>bc</City><State>bs</State>"
                          "<PostalCode>bp</PostalCode></BillAddress>"
                          "<ShipAddress><Addr1>s1</Addr1><Addr2>s2</Addr2><Addr3>s3</Addr3>"
                          "<Addr4></Addr4><City>sc</City><State>ss</State>"
                          "<PostalCode>sp</PostalCode></ShipAddress>"
                          "<Phone>ph</Phone><Fax>fx</Fax></CustomerAdd></CustomerAddRq>");

    // The job refers to its customer and carries nothing else, whatever the record holds.
    QTest::newRow("job") << Build([](RequestDocument &document) {
        // Once parentName is set, only Name, IsActive and ParentRef are written. The addresses,
        // phone and fax copied from numberedCustomer are left out.
        CustomerRecord job = numberedCustomer();
        job.name = QStringLiteral("Kitchen");
        job.parentName = QStringLiteral("John Public");
        addCustomer(document, job);
    })
                         << QStringLiteral(
                                "<CustomerAddRq requestID=\"1\"><CustomerAdd><Name>Kitchen</Name>"
                                "<IsActive>1</IsActive><ParentRef><FullName>John Public</FullName>"
                                "</ParentRef></CustomerAdd></CustomerAddRq>");

    // Vendor fields that were never set still appear, as empty elements.
    QTest::newRow("vendor")
        << Build([](RequestDocument &document) {
               VendorRecord vendor;
               vendor.name = vendor.companyName = vendor.addr1 = QStringLiteral("ABC Supply");
               addVendor(document, vendor);
           })
        << QStringLiteral("<VendorAddRq requestID=\"1\"><VendorAdd><Name>ABC Supply</Name>"
                          "<IsActive>1</IsActive><CompanyName>ABC Supply</CompanyName>"
                          "<FirstName></FirstName><LastName></LastName><VendorAddress>"
                          "<Addr1>ABC Supply</Addr1><Addr2></Addr2><Addr3></Addr3><Addr4></Addr4>"
                          "<City></City><State></State><PostalCode></PostalCode></VendorAddress>"
                          "<Phone></Phone><Fax></Fax></VendorAdd></VendorAddRq>");

    // The values map in order to Name, ItemDesc, TaxRate and TaxVendorRef.
    QTest::newRow("sales-tax item")
        << Build([](RequestDocument &document) {
               addSalesTaxItem(document,
                               {QStringLiteral("Sales Tax @ 6%"),
                                QStringLiteral("Sales Tax @ 6%"),
                                QStringLiteral("6"),
                                QStringLiteral("State Tax Office")});
           })
        << QStringLiteral("<ItemSalesTaxAddRq requestID=\"1\"><ItemSalesTaxAdd>"
                          "<Name>Sales Tax @ 6%</Name><IsActive>1</IsActive>"
                          "<ItemDesc>Sales Tax @ 6%</ItemDesc><TaxRate>6</TaxRate>"
                          "<TaxVendorRef><FullName>State Tax Office</FullName></TaxVendorRef>"
                          "</ItemSalesTaxAdd></ItemSalesTaxAddRq>");
}

// Runs the row's lambda on a new document and compares only the requests inside the wrapper.
void tst_RequestBuilding::builders()
{
    QFETCH(Build, build);
    QFETCH(QString, expected);
    qint64 counter = 0;
    RequestDocument document(counter);
    build(document);
    QCOMPARE(requestsOf(document), expected);
}

// addAccount first adds the parent "Job Costs" with the child's type and the parent name as its
// description, then adds the child. The parent's request has no ParentRef element at all. Starting
// from 4, the ids are 5 and 6, and the counter ends at 6.
void tst_RequestBuilding::accountWithParentComesAfterItsParent()
{
    qint64 counter = 4;
    RequestDocument document(counter);
    addAccount(document,
               {QStringLiteral("Materials"),
                QStringLiteral("Job Costs"),
                QStringLiteral("CostOfGoodsSold"),
                QStringLiteral("Job Costs:Materials")});
    QCOMPARE(requestsOf(document),
             QStringLiteral("<AccountAddRq requestID=\"5\"><AccountAdd><Name>Job Costs</Name>"
                            "<IsActive>1</IsActive><AccountType>CostOfGoodsSold</AccountType>"
                            "<Desc>Job Costs</Desc></AccountAdd></AccountAddRq>"
                            "<AccountAddRq requestID=\"6\"><AccountAdd><Name>Materials</Name>"
                            "<IsActive>1</IsActive><ParentRef><FullName>Job Costs</FullName>"
                            "</ParentRef><AccountType>CostOfGoodsSold</AccountType>"
                            "<Desc>Job Costs:Materials</Desc></AccountAdd></AccountAddRq>"));
    QCOMPARE(counter, 6);
}

// Builds one document of every kind and wraps it with buildRequestText for version "16.0". The
// result is then checked against the qbXML schema with xmllint.
void tst_RequestBuilding::builtDocumentPassesTheQbxmlSchema()
{
    qint64 counter = 0;
    RequestDocument document(counter);
    addAccount(document,
               {QStringLiteral("Materials"),
                QStringLiteral("Job Costs"),
                QStringLiteral("Expense"),
                QStringLiteral("Job Costs:Materials")});
    addAccount(document,
               {QStringLiteral("Income"),
                QString(),
                QStringLiteral("Income"),
                QStringLiteral("Income")});
    CustomerRecord customer = numberedCustomer();
    addCustomer(document, customer);
    // The job starts from a blank record. Only its name and parent are set, both taken from the
    // customer.
    CustomerRecord job;
    job.name = customer.jobName;
    job.parentName = customer.name;
    addCustomer(document, job);
    VendorRecord vendor;
    vendor.name = vendor.companyName = vendor.addr1 = QStringLiteral("ABC Supply");
    addVendor(document, vendor);
    addSalesTaxItem(document,
                    {QStringLiteral("Sales Tax @ 8.25%"),
                     QStringLiteral("Sales Tax @ 8.25%"),
                     QStringLiteral("8.25"),
                     QStringLiteral("ABC Supply")});

    testsupport::RecordingUserInterface ui;
    const QString request = buildRequestText(QStringLiteral("16.0"), document.toString(), ui);

    // No value means xmllint is not available, so the test is skipped. An empty string means the
    // request passed the schema, and any other text lists the errors.
    const std::optional<QString> errors = testsupport::qbxmlSchemaErrors(request);
    if (!errors)
        QSKIP("xmllint is not installed");
    QVERIFY2(errors->isEmpty(), qPrintable(*errors));
}

QTEST_GUILESS_MAIN(tst_RequestBuilding)
#include "tst_requestbuilding.moc"
