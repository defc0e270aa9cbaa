// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/importrecord.h"
#include "qbxml/existingqueries.h"
#include "qbxml/jobrecords.h"
#include "qbxml/jobstate.h"
#include "qbxml/requestdocument.h"
#include "qbxml/requests/queries.h"
#include "removal/existingrecords.h"
#include "settings/settingsstore.h"
#include "support/fakeprocessor.h"
#include "support/recordinguserinterface.h"
#include "support/schemacheck.h"
#include "support/testfiles.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace qbxml;
using testsupport::hostQueryResponse;

using testsupport::detailRecord;

namespace {

const QString statusOk
    = QStringLiteral("statusCode=\"0\" statusSeverity=\"Info\" statusMessage=\"Status OK\"");
const QString parseFailure = QStringLiteral(
    "Program Error: Error while parsing REQ response XML (During Request for existing QB Items!");

// Wraps one or more query answers in the envelope every QuickBooks response carries; the helpers
// below produce the bodies, which are concatenated before wrapping.
QString response(const QString &body)
{
    return QStringLiteral("<?xml version=\"1.0\" ?>\n<QBXML>\n<QBXMLMsgsRs>\n") + body
        + QStringLiteral("</QBXMLMsgsRs>\n</QBXML>\n");
}

// An item as QuickBooks lists it, indented as QuickBooks writes its responses.
QString itemRet(const QString &listId, const QString &editSequence, const QString &fullName)
{
    // The last colon-separated part is the item's own name and the rest is its parent:
    // "Prairie:Walls:Stud" gives name "Stud" and parent "Prairie:Walls", while "Prairie" gives an
    // empty parent.
    const QString name = fullName.section(QLatin1Char(':'), -1);
    const QString parent = fullName.section(QLatin1Char(':'), 0, -2);
    QString ret = QStringLiteral("<ItemNonInventoryRet>\n<ListID>%1</ListID>\n"
                                 "<TimeCreated>2026-01-09T10:15:00-06:00</TimeCreated>\n"
                                 "<TimeModified>2026-01-09T10:15:00-06:00</TimeModified>\n"
                                 "<EditSequence>%2</EditSequence>\n<Name>%3</Name>\n"
                                 "<FullName>%4</FullName>\n<IsActive>true</IsActive>\n")
                      .arg(listId, editSequence, name, fullName);
    // Only a sub-item carries a ParentRef, so a top-level item goes straight from IsActive to
    // Sublevel.
    if (!parent.isEmpty()) {
        ret += QStringLiteral("<ParentRef>\n<ListID>80000002-1767975300</ListID>\n"
                              "<FullName>%1</FullName>\n</ParentRef>\n")
                   .arg(parent);
    }
    // Sublevel is the number of colons in the full name: 0 for a top-level item, 2 for
    // "Prairie:Walls:Stud".
    ret += QStringLiteral("<Sublevel>%1</Sublevel>\n<SalesOrPurchase>\n<Price>0.00</Price>\n"
                          "<AccountRef>\n<ListID>80000010-1767975300</ListID>\n"
                          "<FullName>Income</FullName>\n</AccountRef>\n</SalesOrPurchase>\n"
                          "</ItemNonInventoryRet>\n")
               .arg(fullName.count(QLatin1Char(':')));
    return ret;
}

// An estimate as QuickBooks lists it: with its template, and with a class when one is given
// (which moves the later elements one place on).
QString estimateRet(const QString &txnId,
                    const QString &customerFullName,
                    const QString &refNumber,
                    const QString &className = QString())
{
    // Children before the optional class: TxnID 0, TimeCreated 1, TimeModified 2, EditSequence 3,
    // TxnNumber 4, CustomerRef 5; the schema test checks these positions.
    QString ret
        = QStringLiteral("<EstimateRet>\n<TxnID>%1</TxnID>\n"
                         "<TimeCreated>2026-01-09T10:16:00-06:00</TimeCreated>\n"
                         "<TimeModified>2026-01-09T10:16:00-06:00</TimeModified>\n"
                         "<EditSequence>1767975360</EditSequence>\n<TxnNumber>7</TxnNumber>\n"
                         "<CustomerRef>\n<ListID>80000004-1767975300</ListID>\n"
                         "<FullName>%2</FullName>\n</CustomerRef>\n")
              .arg(txnId, customerFullName);
    // ClassRef goes between CustomerRef and TemplateRef, so with a class RefNumber moves from
    // child 8 to child 9.
    if (!className.isEmpty()) {
        ret += QStringLiteral("<ClassRef>\n<ListID>80000001-1767975000</ListID>\n"
                              "<FullName>%1</FullName>\n</ClassRef>\n")
                   .arg(className);
    }
    ret += QStringLiteral("<TemplateRef>\n<ListID>80000003-1767975000</ListID>\n"
                          "<FullName>Custom Estimate</FullName>\n</TemplateRef>\n"
                          "<TxnDate>2026-11-30</TxnDate>\n<RefNumber>%1</RefNumber>\n"
                          "<IsActive>true</IsActive>\n<Subtotal>30.00</Subtotal>\n"
                          "<TotalAmount>30.00</TotalAmount>\n<EstimateLineRet>\n"
                          "<TxnLineID>5-1767975360</TxnLineID>\n<ItemRef>\n"
                          "<ListID>80000007-1767975300</ListID>\n<FullName>Prairie:Walls:Stud"
                          "</FullName>\n</ItemRef>\n<Quantity>3</Quantity>\n<Rate>10</Rate>\n"
                          "<Amount>30.00</Amount>\n</EstimateLineRet>\n</EstimateRet>\n")
               .arg(refNumber);
    return ret;
}

// The default gives one line for a single customer; an empty list gives an order with no lines,
// which the purchase order reader treats as belonging to no job.
QString purchaseOrderRet(const QString &txnId,
                         const QString &vendorFullName,
                         const QString &refNumber,
                         const QStringList &lineCustomers = {QStringLiteral("Dana Ruiz")})
{
    QString lines;
    // The lines differ only in their CustomerRef; item, quantity and line ID are repeated as they
    // are.
    for (const QString &customer : lineCustomers)
        lines += QStringLiteral("<PurchaseOrderLineRet>\n<TxnLineID>9-1767975361</TxnLineID>\n"
                                "<ItemRef>\n<ListID>80000007-1767975300</ListID>\n"
                                "<FullName>Prairie:Walls:Stud</FullName>\n</ItemRef>\n"
                                "<Quantity>3</Quantity>\n<Rate>10</Rate>\n<Amount>30.00</Amount>\n"
                                "<CustomerRef>\n<ListID>80000004-1767975300</ListID>\n"
                                "<FullName>%1</FullName>\n</CustomerRef>\n"
                                "</PurchaseOrderLineRet>\n")
                     .arg(customer);
    // Children: TxnID 0 through TxnNumber 4, VendorRef 5, TemplateRef 6, TxnDate 7, RefNumber 8,
    // then the flags and the lines.
    return QStringLiteral("<PurchaseOrderRet>\n<TxnID>%1</TxnID>\n"
                          "<TimeCreated>2026-01-09T10:16:00-06:00</TimeCreated>\n"
                          "<TimeModified>2026-01-09T10:16:00-06:00</TimeModified>\n"
                          "<EditSequence>1767975361</EditSequence>\n<TxnNumber>8</TxnNumber>\n"
                          "<VendorRef>\n<ListID>80000005-1767975300</ListID>\n"
                          "<FullName>%2</FullName>\n</VendorRef>\n<TemplateRef>\n"
                          "<ListID>80000004-1767975000</ListID>\n"
                          "<FullName>Custom Purchase Order</FullName>\n</TemplateRef>\n"
                          "<TxnDate>2026-01-09</TxnDate>\n<RefNumber>%3</RefNumber>\n"
                          "<TotalAmount>30.00</TotalAmount>\n<IsManuallyClosed>false"
                          "</IsManuallyClosed>\n<IsFullyReceived>false</IsFullyReceived>\n"
                          "%4</PurchaseOrderRet>\n")
        .arg(txnId, vendorFullName, refNumber, lines);
}

// An empty ret stands for an item QuickBooks does not have: the answer is a body-less status 500
// warning naming the item. The full name is used only in that case, so callers with a ret pass an
// empty name.
QString itemQueryRs(int requestId, const QString &fullName, const QString &ret)
{
    if (ret.isEmpty()) {
        // The name sits inside the message between escaped quotes, which the readers turn back
        // into plain quotes in their result records.
        return QStringLiteral("<ItemNonInventoryQueryRs requestID=\"%1\" statusCode=\"500\" "
                              "statusSeverity=\"Warn\" statusMessage=\"The query request has not "
                              "been fully completed. There was a required element (&quot;%2&quot;) "
                              "that could not be found in QuickBooks.\"/>\n")
            .arg(requestId)
            .arg(fullName);
    }
    return QStringLiteral(
               "<ItemNonInventoryQueryRs requestID=\"%1\" %2>\n%3</ItemNonInventoryQueryRs>\n")
        .arg(QString::number(requestId), statusOk, ret);
}

// An empty rets gives an OK answer that lists no estimates.
QString estimateQueryRs(int requestId, const QString &rets)
{
    return QStringLiteral("<EstimateQueryRs requestID=\"%1\" %2>\n%3</EstimateQueryRs>\n")
        .arg(QString::number(requestId), statusOk, rets);
}

QString purchaseOrderQueryRs(int requestId, const QString &rets)
{
    return QStringLiteral("<PurchaseOrderQueryRs requestID=\"%1\" %2>\n%3</PurchaseOrderQueryRs>\n")
        .arg(QString::number(requestId), statusOk, rets);
}

// Only the full name and its last part are set; listId and editSequence stay empty until a
// response fills them, so an empty pair marks an item QuickBooks did not list.
qbxml::ItemRecord item(const QString &fullName)
{
    qbxml::ItemRecord record;
    record.fullName = fullName;
    record.name = fullName.section(QLatin1Char(':'), -1);
    return record;
}

// Only the name is set, which is what the purchase order reader matches vendors by.
qbxml::VendorRecord vendor(const QString &name)
{
    qbxml::VendorRecord record;
    record.name = name;
    return record;
}

// Flattens transactions to "txnId/refNumber" so a whole list compares in one QCOMPARE and a
// failure prints readably.
QStringList transactions(const QList<qbxml::ExistingTransaction> &list)
{
    QStringList texts;
    for (const qbxml::ExistingTransaction &transaction : list)
        texts.append(transaction.txnId + QLatin1Char('/') + transaction.refNumber);
    return texts;
}

// Each record becomes its kind as an integer, a space and its message, so kind and text are
// checked together.
QStringList messages(const QList<qbxml::ResultRecord> &results)
{
    QStringList texts;
    for (const qbxml::ResultRecord &record : results)
        texts.append(QString::number(int(record.kind)) + QLatin1Char(' ') + record.message);
    return texts;
}

// The children of the first element of that name, by position, as the responses hold them.
QStringList childNames(const QString &text, const QString &elementName)
{
    // A text that does not load yields a single marker entry instead of names, so the position
    // checks do not pass on an empty list.
    QDomDocument document;
    if (!document.setContent(text))
        return {QStringLiteral("<does not load>")};
    QStringList names;
    // Only the first element of that name is inspected; if there is none, at(0) gives a null node
    // whose child list is empty.
    const QDomNodeList children = document.elementsByTagName(elementName).at(0).childNodes();
    for (int index = 0; index < children.size(); ++index)
        names.append(children.at(index).nodeName());
    return names;
}

} // namespace

// Each slot runs with a fresh home directory from init; the scripted processor and recording
// interface come from the test support code.
class tst_ExistingQueries : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void fixturesHaveQuickBooksElementOrder();
    void queryRequests();
    void namedQueryAsksEachNameOnce();
    void readingItems();
    void readingEstimates();
    void readingPurchaseOrders();
    void unusualEstimateAnswers_data();
    void unusualEstimateAnswers();
    void unreadableResponseReadsNothing();
    void heldValuesAreReadWithTheItems();
    void itemQueryExchange();
    void estimateAndPurchaseOrderQueries();
    void unreadableQueryResponseGetsTheQueryFailureRecord();
    void processorFailureReachesTheCaller();
    void removalLoad();
    void removalLoadFailure_data();
    void removalLoadFailure();

private:
    // Owned per test so that files the code writes, such as the response log checked in
    // itemQueryExchange, land in a directory that is removed with it.
    std::unique_ptr<QTemporaryDir> m_home;
};

void tst_ExistingQueries::init()
{
    // Replacing the pointer deletes the previous test's directory before the environment is
    // pointed at the new one.
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    // The program's home variable is set to the temporary path so anything written under home
    // stays inside the test directory.
    qputenv("CORVIX_HOME", QFile::encodeName(m_home->path()));
}

void tst_ExistingQueries::fixturesHaveQuickBooksElementOrder()
{
    // The answers below are shaped as QuickBooks shapes them: they pass the schema, and the
    // fields the readers take stand where QuickBooks puts them (by position: ListID 0,
    // EditSequence 3, FullName 5 of an item; TxnID 0, reference 5, RefNumber 8 of a
    // transaction, unless a class moves them on).
    const QString text
        = response(itemQueryRs(1,
                               QStringLiteral("Prairie:Walls"),
                               itemRet(QStringLiteral("80000006-1767975300"),
                                       QStringLiteral("1767975300"),
                                       QStringLiteral("Prairie:Walls")))
                   + itemQueryRs(2, QStringLiteral("Prairie:Paint"), QString())
                   + estimateQueryRs(3,
                                     estimateRet(QStringLiteral("1A-1767975360"),
                                                 QStringLiteral("Dana Ruiz:Kitchen"),
                                                 QStringLiteral("1001"))
                                         + estimateRet(QStringLiteral("1B-1767975360"),
                                                       QStringLiteral("Dana Ruiz:Kitchen"),
                                                       QStringLiteral("1002"),
                                                       QStringLiteral("Remodel")))
                   + purchaseOrderQueryRs(4,
                                          purchaseOrderRet(QStringLiteral("2A-1767975361"),
                                                           QStringLiteral("Prairie"),
                                                           QStringLiteral("2001"))));
    // No value means the schema checker could not run; an empty string means the text passed the
    // schema, and any other text lists the errors.
    const std::optional<QString> errors = testsupport::qbxmlSchemaErrors(text);
    if (!errors)
        QSKIP("xmllint is not installed");
    QVERIFY2(errors->isEmpty(), qPrintable(*errors));

    // The first six children of the found item must be exactly these, which places ListID at 0,
    // EditSequence at 3 and FullName at 5.
    const QStringList item = childNames(text, QStringLiteral("ItemNonInventoryRet"));
    QCOMPARE(item.mid(0, 6),
             QStringList(
                 {"ListID", "TimeCreated", "TimeModified", "EditSequence", "Name", "FullName"}));
    // Only the first estimate, the one without a class, is checked, so RefNumber is expected at
    // position 8.
    const QStringList estimate = childNames(text, QStringLiteral("EstimateRet"));
    QCOMPARE(estimate.at(0), QStringLiteral("TxnID"));
    QCOMPARE(estimate.at(5), QStringLiteral("CustomerRef"));
    QCOMPARE(estimate.at(8), QStringLiteral("RefNumber"));
    const QStringList order = childNames(text, QStringLiteral("PurchaseOrderRet"));
    QCOMPARE(order.at(5), QStringLiteral("VendorRef"));
    QCOMPARE(order.at(8), QStringLiteral("RefNumber"));
}

void tst_ExistingQueries::queryRequests()
{
    // Request IDs start one past the counter: 6 gives IDs 7 to 10 for the four queries below.
    qint64 counter = 6;
    qbxml::RequestDocument document(counter);
    addItemQuery(document, item(QStringLiteral("Prairie")));
    // The ampersand in the name reaches the output as &amp;, so names are escaped rather than
    // written raw.
    addItemQuery(document, item(QStringLiteral("Prairie:Walls & Trim")));
    // The estimate query has no filter and writes an empty element, while the purchase order query
    // asks for line items so the reader can see each line's customer.
    addEstimateQuery(document);
    addPOQuery(document);
    QCOMPARE(document.toString(),
             QStringLiteral(
                 "<QBXML><QBXMLMsgsRq onError=\"continueOnError\">"
                 "<ItemNonInventoryQueryRq requestID=\"7\"><FullName>Prairie</FullName>"
                 "</ItemNonInventoryQueryRq><ItemNonInventoryQueryRq requestID=\"8\">"
                 "<FullName>Prairie:Walls &amp; Trim</FullName></ItemNonInventoryQueryRq>"
                 "<EstimateQueryRq requestID=\"9\"/><PurchaseOrderQueryRq requestID=\"10\">"
                 "<IncludeLineItems>true</IncludeLineItems></PurchaseOrderQueryRq>"
                 "</QBXMLMsgsRq></QBXML>"));

    // The XML and qbxml version declarations are added here because toString starts at the QBXML
    // element and the schema check wants a whole message.
    const std::optional<QString> errors = testsupport::qbxmlSchemaErrors(
        QStringLiteral("<?xml version=\"1.0\"?>\r\n<?qbxml version=\"16.0\"?>")
        + document.toString());
    if (!errors)
        QSKIP("xmllint is not installed");
    QVERIFY2(errors->isEmpty(), qPrintable(*errors));
}

// Names that compare equal without regard to case are asked once, in the spelling and place of
// the first; empty names are not asked, and a query without names is not written.
void tst_ExistingQueries::namedQueryAsksEachNameOnce()
{
    // Counter 0 makes the first written query request ID 1.
    qint64 counter = 0;
    qbxml::RequestDocument document(counter);
    // A list of empty names writes nothing and uses up no request ID: the vendor query that
    // follows still gets ID 1.
    addNamedQuery(document, qbxml::NamedList::Vendors, {QString(), QString()});
    // Case-insensitive duplicates are dropped after their first spelling: "ACME SUPPLY" and "éclat
    // tile" go, "Acme Supply Co" stays as a different name, and the two Deseret names differ only
    // by letter case outside the basic plane, so the comparison must fold characters that take
    // surrogate pairs.
    addNamedQuery(document,
                  qbxml::NamedList::Vendors,
                  {QStringLiteral("Acme Supply"),
                   QStringLiteral("Éclat Tile"),
                   QStringLiteral("ACME SUPPLY"),
                   QString(),
                   QStringLiteral("éclat tile"),
                   QStringLiteral("Acme Supply Co"),
                   QStringLiteral("\U00010400 Deseret"),
                   QStringLiteral("\U00010428 deseret")});
    QCOMPARE(document.toString(),
             QStringLiteral("<QBXML><QBXMLMsgsRq onError=\"continueOnError\">"
                            "<VendorQueryRq requestID=\"1\"><FullName>Acme Supply</FullName>"
                            "<FullName>Éclat Tile</FullName><FullName>Acme Supply Co</FullName>"
                            "<FullName>\U00010400 Deseret</FullName></VendorQueryRq>"
                            "</QBXMLMsgsRq></QBXML>"));
}

void tst_ExistingQueries::readingItems()
{
    // The stud item appears twice so the test shows that only one record takes a listed item.
    QList<qbxml::ItemRecord> items{item(QStringLiteral("Prairie")),
                                   item(QStringLiteral("Prairie:Walls")),
                                   item(QStringLiteral("Prairie:Walls:Stud")),
                                   item(QStringLiteral("Prairie:Walls:Stud")),
                                   item(QStringLiteral("Prairie:Walls:Paint"))};
    // What an item already holds stays when QuickBooks does not list it.
    items[4].listId = QStringLiteral("kept-id");
    items[4].editSequence = QStringLiteral("kept-sequence");

    // Four answers for five records: the second has different letter case, the fourth is a
    // not-found warning, and the duplicated stud has no answer of its own.
    const QString text
        = response(itemQueryRs(1,
                               QString(),
                               itemRet(QStringLiteral("80000002-1767975300"),
                                       QStringLiteral("1767975300"),
                                       QStringLiteral("Prairie")))
                   // Letter case counts: this is not the job's Prairie:Walls.
                   + itemQueryRs(2,
                                 QString(),
                                 itemRet(QStringLiteral("80000006-1767975300"),
                                         QStringLiteral("1767975301"),
                                         QStringLiteral("Prairie:WALLS")))
                   + itemQueryRs(3,
                                 QString(),
                                 itemRet(QStringLiteral("80000007-1767975300"),
                                         QStringLiteral("1767975302"),
                                         QStringLiteral("Prairie:Walls:Stud")))
                   + itemQueryRs(4, QStringLiteral("Prairie:Walls:Paint"), QString()));
    // Records are matched by exact full name, letter case included, and take the listed ListID and
    // EditSequence; unmatched records keep what they held.
    parseExistingItems(text, items);

    // "/" in the result means both fields are empty, so the item will be treated as new.
    QStringList marks;
    for (const qbxml::ItemRecord &record : std::as_const(items))
        marks.append(record.listId + QLatin1Char('/') + record.editSequence);
    // A repeated item: only its first entry is marked, so the copy is added (and refused).
    QCOMPARE(marks,
             QStringList({"80000002-1767975300/1767975300",
                          "/",
                          "80000007-1767975300/1767975302",
                          "/",
                          "kept-id/kept-sequence"}));
}

void tst_ExistingQueries::readingEstimates()
{
    // Five estimates for the same customer or a near name, one of which carries a class to test
    // that RefNumber is found by element rather than by position.
    const QString text = response(estimateQueryRs(
        1,
        estimateRet(QStringLiteral("1A"), QStringLiteral("Dana Ruiz:Kitchen"), QStringLiteral("1001"))
            + estimateRet(QStringLiteral("1B"),
                          QStringLiteral("Dana Ruiz:Bath"),
                          QStringLiteral("1002"))
            // Equality, not containment: another job whose name holds this one's is not taken;
            // letter case does not count, as QuickBooks compares names.
            + estimateRet(QStringLiteral("1C"),
                          QStringLiteral("Dana Ruiz:Kitchen Annex"),
                          QStringLiteral("1003"))
            + estimateRet(QStringLiteral("1D"),
                          QStringLiteral("dana ruiz:kitchen"),
                          QStringLiteral("1004"))
            // A class moves RefNumber to position 9; the number is still the estimate's number.
            + estimateRet(QStringLiteral("1E"),
                          QStringLiteral("Dana Ruiz:Kitchen"),
                          QStringLiteral("1005"),
                          QStringLiteral("Remodel"))));
    // Kept are 1A (exact name), 1D (same name, other case) and 1E (exact name with a class); 1B is
    // another job and 1C only contains the job's name.
    QCOMPARE(transactions(qbxml::parseExistingEstimates(text, QStringLiteral("Dana Ruiz:Kitchen"))),
             QStringList({"1A/1001", "1D/1004", "1E/1005"}));
    // An OK answer that lists nothing gives an empty list, not an error.
    QCOMPARE(transactions(qbxml::parseExistingEstimates(response(estimateQueryRs(1, QString())),
                                                        QStringLiteral("Dana Ruiz:Kitchen"))),
             QStringList());
}

void tst_ExistingQueries::readingPurchaseOrders()
{
    // Seven orders testing vendor matching, line customers and an order with no lines.
    const QString text = response(
        purchaseOrderQueryRs(1,
                             purchaseOrderRet(QStringLiteral("2A"),
                                              QStringLiteral("Prairie"),
                                              QStringLiteral("2001"))
                                 + purchaseOrderRet(QStringLiteral("2B"),
                                                    QStringLiteral("Other Supply"),
                                                    QStringLiteral("2002"))
                                 // Holds a job vendor's name but is another vendor.
                                 + purchaseOrderRet(QStringLiteral("2C"),
                                                    QStringLiteral("Prairie Lakeside Paint"),
                                                    QStringLiteral("2003"))
                                 + purchaseOrderRet(QStringLiteral("2D"),
                                                    QStringLiteral("lakeside paint"),
                                                    QStringLiteral("2004"))
                                 // A line for another customer: another job's order.
                                 + purchaseOrderRet(QStringLiteral("2E"),
                                                    QStringLiteral("Prairie"),
                                                    QStringLiteral("2005"),
                                                    {QStringLiteral("Dana Ruiz"),
                                                     QStringLiteral("Jones")})
                                 + purchaseOrderRet(QStringLiteral("2F"),
                                                    QStringLiteral("Prairie"),
                                                    QStringLiteral("2006"),
                                                    {QStringLiteral("dana ruiz:kitchen")})
                                 // No lines: nobody's in particular.
                                 + purchaseOrderRet(QStringLiteral("2G"),
                                                    QStringLiteral("Prairie"),
                                                    QStringLiteral("2007"),
                                                    {})));
    // The vendor with an empty name (a detail line without a vendor) must not take every order.
    const QList<qbxml::VendorRecord> vendors{vendor(QStringLiteral("Prairie")),
                                             vendor(QString()),
                                             vendor(QStringLiteral("Lakeside Paint"))};
    // Kept are 2A (listed vendor, line for the customer), 2D (vendor equal to a job vendor in
    // another case) and 2F (line names the job in another case); 2B's vendor is not listed, 2C
    // only contains vendor names, 2E has a line for another customer and 2G has no lines.
    QCOMPARE(transactions(qbxml::parseExistingPOs(text,
                                                  vendors,
                                                  QStringLiteral("Dana Ruiz"),
                                                  QStringLiteral("Dana Ruiz:Kitchen"))),
             QStringList({"2A/2001", "2D/2004", "2F/2006"}));
}

// Answers the stream reads as the tree does, and answers it leaves to the tree: each is read as
// the tree reads it.
void tst_ExistingQueries::unusualEstimateAnswers_data()
{
    // Each row replaces the text in "from" with the text in "to" in a one-estimate answer and
    // gives the "txnId/refNumber" list expected back.
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("expected");
    const QString job = QStringLiteral("<FullName>Dana Ruiz:Kitchen</FullName>");
    const QString number = QStringLiteral("<RefNumber>1001</RefNumber>");
    QTest::newRow("as written") << job << job << QStringList{"1A/1001"};
    // The references resolve and the name becomes the job's name followed by " & ", which is not
    // equal to it, so nothing is taken.
    QTest::newRow("character references")
        << job << QStringLiteral("<FullName>Dana Ruiz:&#x4B;itchen &amp; </FullName>")
        << QStringList();
    // With the character reference resolved the name equals the job's name, so the estimate is
    // found.
    QTest::newRow("entities in the name")
        << job << QStringLiteral("<FullName>Dana Ruiz:&#x4B;itchen</FullName>")
        << QStringList{"1A/1001"};
    // A comment splitting the name is ignored and the two text parts are joined, so the name still
    // matches.
    QTest::newRow("a comment inside a name")
        << job << QStringLiteral("<FullName>Dana Ruiz:Kit<!-- x -->chen</FullName>")
        << QStringList{"1A/1001"};
    // CDATA content counts as the name's text, so it matches like plain text.
    QTest::newRow("a name in CDATA")
        << job << QStringLiteral("<FullName><![CDATA[Dana Ruiz:Kitchen]]></FullName>")
        << QStringList{"1A/1001"};
    // A CDATA section holding only a blank is kept as the number " ".
    QTest::newRow("a blank CDATA number")
        << number << QStringLiteral("<RefNumber><![CDATA[ ]]></RefNumber>") << QStringList{"1A/ "};
    // Blanks and a newline around the number are kept, not trimmed: the number reads " 1001\n".
    QTest::newRow("blanks around a number")
        << number << QStringLiteral("<RefNumber> 1001\n</RefNumber>") << QStringList{"1A/ 1001\n"};
    // A number made only of plain blanks reads as empty, unlike the blank in CDATA above.
    QTest::newRow("a number of blanks only")
        << number << QStringLiteral("<RefNumber>  </RefNumber>") << QStringList{"1A/"};
    // A document that is not well-formed yields no estimates at all rather than the part read so
    // far.
    QTest::newRow("not well-formed")
        << number << QStringLiteral("<RefNumber>1001") << QStringList();
    // A document type declaring its own entity is not read, and no estimates are returned.
    QTest::newRow("an entity declared")
        << QStringLiteral("<QBXML>")
        << QStringLiteral("<!DOCTYPE QBXML [<!ENTITY k \"Kitchen\">]><QBXML>") << QStringList();
}

void tst_ExistingQueries::unusualEstimateAnswers()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, expected);
    QString text = response(estimateQueryRs(1,
                                            estimateRet(QStringLiteral("1A"),
                                                        QStringLiteral("Dana Ruiz:Kitchen"),
                                                        QStringLiteral("1001"))));
    // Each "from" must be present, otherwise the replacement would do nothing and the row would
    // only repeat "as written".
    QVERIFY(text.contains(from));
    // replace changes every occurrence; each "from" text appears once in this answer, so only the
    // intended element changes.
    text.replace(from, to);
    QCOMPARE(transactions(qbxml::parseExistingEstimates(text, QStringLiteral("Dana Ruiz:Kitchen"))),
             expected);
}

void tst_ExistingQueries::heldValuesAreReadWithTheItems()
{
    // A parent item (SalesOrPurchase), a detail item (SalesAndPurchase, a blank description and
    // an escaped one), and an item of another name, which no job item takes.
    QString detail = itemRet(QStringLiteral("80000007-1767975300"),
                             QStringLiteral("1767975302"),
                             QStringLiteral("Prairie:Walls:Stud"));
    // The purchase-or-sale block is swapped for a tax code and a sales-and-purchase block, giving
    // a description with escaped quotes and an ampersand and an empty purchase description.
    detail.replace(QRegularExpression(QStringLiteral("<SalesOrPurchase>.*</SalesOrPurchase>\n"),
                                      QRegularExpression::DotMatchesEverythingOption),
                   QStringLiteral("<SalesTaxCodeRef><FullName>Tax</FullName></SalesTaxCodeRef>\n"
                                  "<SalesAndPurchase>\n<SalesDesc>2&quot;x4&quot; &amp; more"
                                  "</SalesDesc>\n<SalesPrice>4.50</SalesPrice>\n<PurchaseDesc>"
                                  "</PurchaseDesc>\n<PurchaseCost>3.10</PurchaseCost>\n"
                                  "<PrefVendorRef><FullName>Lumber Co</FullName></PrefVendorRef>\n"
                                  "</SalesAndPurchase>\n"));
    // Three answers: the parent item, the changed detail item and an item whose name matches no
    // record.
    const QString text = response(itemQueryRs(1,
                                              QString(),
                                              itemRet(QStringLiteral("80000002-1767975300"),
                                                      QStringLiteral("1767975300"),
                                                      QStringLiteral("Prairie")))
                                  + itemQueryRs(2, QString(), detail)
                                  + itemQueryRs(3,
                                                QString(),
                                                itemRet(QStringLiteral("80000009-1767975300"),
                                                        QStringLiteral("1767975303"),
                                                        QStringLiteral("Other"))));
    // Two records for three answers; the answer named "Other" has no record and must leave both
    // untouched.
    QList<qbxml::ItemRecord> items(2);
    items[0].fullName = QStringLiteral("Prairie");
    items[1].fullName = QStringLiteral("Prairie:Walls:Stud");

    parseExistingItems(text, items);
    // Held values are element paths below the item, relative to its Ret element, in document
    // order, starting at Name; entities are decoded and an empty element is kept as an empty
    // string.
    QVERIFY(items[1].heldValues.has_value());
    const QList<std::pair<QString, QString>> expected{
        {QStringLiteral("Name"), QStringLiteral("Stud")},
        {QStringLiteral("SalesTaxCodeRef/FullName"), QStringLiteral("Tax")},
        {QStringLiteral("SalesAndPurchase/SalesDesc"), QStringLiteral("2\"x4\" & more")},
        {QStringLiteral("SalesAndPurchase/SalesPrice"), QStringLiteral("4.50")},
        {QStringLiteral("SalesAndPurchase/PurchaseDesc"), QString()},
        {QStringLiteral("SalesAndPurchase/PurchaseCost"), QStringLiteral("3.10")},
        {QStringLiteral("SalesAndPurchase/PrefVendorRef/FullName"), QStringLiteral("Lumber Co")},
    };
    QCOMPARE(*items[1].heldValues, expected);
    // What the journal keeps from the values read with the items is what it reads from the answer
    // itself, which it does where the items were read by the tree.
    const QHash<QString, QString> kept = journal::itemValuesBefore(items, QString());
    QList<qbxml::ItemRecord> byTree(2);
    byTree[0].fullName = items[0].fullName;
    byTree[1].fullName = items[1].fullName;
    // Reading with the tree only leaves heldValues unset, so the journal must take the values from
    // the answer text passed to it.
    parseExistingItems(text, byTree, qbxml::ResponseReading::TreeOnly);
    QVERIFY(!byTree[1].heldValues.has_value());
    const QHash<QString, QString> read = journal::itemValuesBefore(byTree, text);
    // Two entries, one per item that got a ListID; each must equal what the journal reads from the
    // answer for that key.
    QCOMPARE(kept.size(), 2);
    for (auto at = kept.cbegin(); at != kept.cend(); ++at)
        QCOMPARE(read.value(at.key()), at.value());
    // The empty purchase description is kept as an explicit empty string, not dropped.
    QVERIFY(kept.value(QStringLiteral("80000007-1767975300"))
                .contains(QStringLiteral("\"SalesAndPurchase/PurchaseDesc\":\"\"")));
}

void tst_ExistingQueries::unreadableResponseReadsNothing()
{
    QList<qbxml::ItemRecord> items{item(QStringLiteral("Prairie"))};
    // The answer is cut off after the first ListID, so it is not well-formed.
    const QString broken = QStringLiteral("<QBXML><ItemNonInventoryRet><ListID>1</ListID>");
    // A broken answer must not half-fill records: the record's listId stays empty.
    parseExistingItems(broken, items);
    QCOMPARE(items.at(0).listId, QString());
    QCOMPARE(qbxml::parseExistingEstimates(broken, QStringLiteral("A:B")).size(), 0);
    // An empty answer text yields no purchase orders even with a vendor to match.
    QCOMPARE(qbxml::parseExistingPOs(QString(), {vendor(QStringLiteral("Prairie"))}, {}, {}).size(),
             0);
}

void tst_ExistingQueries::itemQueryExchange()
{
    qbxml::JobState state;
    state.settings.companyFile = QStringLiteral("C:\\Books\\Company.qbw");
    // The counter is 10, so the two item queries are sent as IDs 11 and 12.
    state.requestCounter = 10;
    state.records.items = {item(QStringLiteral("Prairie")), item(QStringLiteral("Prairie:Walls"))};
    // Earlier results stay; the query appends its records after them.
    state.results.append({qbxml::ResultKind::Information, QStringLiteral("earlier record")});

    testsupport::ProcessorScript script;
    // The first answer serves the host query and the second the item query, in the order the
    // processor asks for them.
    script.responses << hostQueryResponse({QStringLiteral("13.0"), QStringLiteral("16.0")})
                     << response(itemQueryRs(11,
                                             QString(),
                                             itemRet(QStringLiteral("80000002-1767975300"),
                                                     QStringLiteral("1767975300"),
                                                     QStringLiteral("Prairie")))
                                 + itemQueryRs(12, QStringLiteral("Prairie:Walls"), QString()));
    testsupport::RecordingUserInterface ui;

    // The whole exchange runs against the scripted processor: connect, begin a session, two
    // requests, end and close, as the recorded calls show.
    requestExistingItems(script.factory(), state, ui);

    QCOMPARE(ui.statuses, QStringList{QStringLiteral("Gathering QB Items Info...")});
    QCOMPARE(script.calls,
             QStringList({"openConnection 330 Corvix",
                          "beginSession C:\\Books\\Company.qbw 2",
                          "processRequest ticket-1",
                          "processRequest ticket-1",
                          "endSession ticket-1",
                          "closeConnection"}));
    // All items in one document, numbered on from the program's counter.
    const QString sent = script.requests.at(1);
    QVERIFY2(sent.contains(QStringLiteral(
                 "<ItemNonInventoryQueryRq requestID=\"11\"><FullName>Prairie</FullName>"
                 "</ItemNonInventoryQueryRq><ItemNonInventoryQueryRq requestID=\"12\">"
                 "<FullName>Prairie:Walls</FullName></ItemNonInventoryQueryRq>")),
             qPrintable(sent));
    // The state keeps the item query document it sent, not the host query.
    QCOMPARE(state.queryRequest, sent);
    // The answer is written to a log in the program's home directory, here the test's temporary
    // one.
    QVERIFY(QFile::exists(QDir(m_home->path()).filePath(QStringLiteral("REQ_XMLres.log"))));

    QCOMPARE(state.records.items.at(0).listId, QStringLiteral("80000002-1767975300"));
    QCOMPARE(state.records.items.at(0).editSequence, QStringLiteral("1767975300"));
    // The item QuickBooks did not list keeps an empty EditSequence.
    QCOMPARE(state.records.items.at(1).editSequence, QString());
    // The OK and not-found answers each add a record with the request ID and the answer's message,
    // the escaped quotes turned back into plain ones.
    QCOMPARE(messages(state.results),
             QStringList({"1 earlier record",
                          "1 Item Query Request [RequestID:11] Status OK",
                          "2 Item Query Request [RequestID:12] The query request has not been "
                          "fully completed. There was a required element (\"Prairie:Walls\") that "
                          "could not be found in QuickBooks."}));
}

void tst_ExistingQueries::estimateAndPurchaseOrderQueries()
{
    qbxml::JobState state;
    // Only the customer at customerIndex is used: its name and job name decide which estimates and
    // orders belong to the job.
    state.records.customers[qbxml::customerIndex].name = QStringLiteral("Dana Ruiz");
    state.records.customers[qbxml::customerIndex].jobFullName = QStringLiteral("Dana Ruiz:Kitchen");
    state.records.vendors = {vendor(QStringLiteral("Prairie"))};
    // A stale estimate from an earlier run must be replaced, not added to.
    state.existingEstimates = {{QStringLiteral("stale"), QStringLiteral("9")}};
    state.queryRequest = QStringLiteral("the last exchange's");

    testsupport::ProcessorScript script;
    script.responses << hostQueryResponse({QStringLiteral("16.0")})
                     << response(estimateQueryRs(1,
                                                 estimateRet(QStringLiteral("1A"),
                                                             QStringLiteral("Dana Ruiz:Kitchen"),
                                                             QStringLiteral("1001"))
                                                     + estimateRet(QStringLiteral("1B"),
                                                                   QStringLiteral("Lee:Deck"),
                                                                   QStringLiteral("1002"))))
                     << hostQueryResponse({QStringLiteral("16.0")})
                     << response(purchaseOrderQueryRs(2,
                                                      purchaseOrderRet(QStringLiteral("2A"),
                                                                       QStringLiteral("Prairie"),
                                                                       QStringLiteral("2001"))));
    testsupport::RecordingUserInterface ui;

    // Each query opens its own session, which is why the script answers a host query before each.
    requestExistingEstimates(script.factory(), state, ui);
    QCOMPARE(transactions(state.existingEstimates), QStringList{"1A/1001"});
    // The estimate number is the last one the response lists, whoever's estimate it is.
    QCOMPARE(state.estimateNumber, QStringLiteral("1002"));
    // The estimate query is sent as ID 1 and the purchase order query below as ID 2, so the
    // counter carries over from one exchange to the next.
    QVERIFY(state.queryRequest.contains(QStringLiteral("<EstimateQueryRq requestID=\"1\"/>")));

    requestExistingPOs(script.factory(), state, ui);
    QCOMPARE(transactions(state.existingPOs), QStringList{"2A/2001"});
    QVERIFY(state.queryRequest.contains(QStringLiteral(
        "<PurchaseOrderQueryRq requestID=\"2\"><IncludeLineItems>true</IncludeLineItems>")));
    // queryRequest holds only the latest exchange's document.
    QVERIFY(!state.queryRequest.contains(QStringLiteral("EstimateQueryRq")));
    QCOMPARE(messages(state.results),
             QStringList({"1 Estimate Query Request [RequestID:1] Status OK",
                          "1 PO Query Request [RequestID:2] Status OK"}));
    // Unlike the item query, these queries show no status text.
    QVERIFY(ui.statuses.isEmpty());
}

void tst_ExistingQueries::unreadableQueryResponseGetsTheQueryFailureRecord()
{
    qbxml::JobState state;
    state.records.customers[qbxml::customerIndex].jobFullName = QStringLiteral("Dana Ruiz:Kitchen");
    state.existingEstimates = {{QStringLiteral("stale"), QStringLiteral("9")}};
    state.results.append({qbxml::ResultKind::Information, QStringLiteral("earlier record")});
    testsupport::ProcessorScript script;
    // The host query succeeds; the estimate answer is cut off and cannot be parsed.
    script.responses << hostQueryResponse({QStringLiteral("16.0")})
                     << QStringLiteral("<QBXML><QBXMLMsgsRs><EstimateQueryRs>");
    testsupport::RecordingUserInterface ui;

    requestExistingEstimates(script.factory(), state, ui);
    // The parse failure adds one error record after the earlier one, worded as the parseFailure
    // text.
    QCOMPARE(messages(state.results), QStringList({"1 earlier record", "3 " + parseFailure}));
    // The stale estimate list is cleared even though nothing could be read.
    QVERIFY(state.existingEstimates.isEmpty());
    // The failure is only recorded; no message is shown to the user.
    QVERIFY(ui.messages.isEmpty());
}

void tst_ExistingQueries::processorFailureReachesTheCaller()
{
    qbxml::JobState state;
    state.records.items = {item(QStringLiteral("Prairie"))};
    state.queryRequest = QStringLiteral("old request");
    state.queryResponse = QStringLiteral("old response");
    state.existingPOs = {{QStringLiteral("stale"), QStringLiteral("9")}};
    testsupport::ProcessorScript script;
    // The second processRequest call fails, the item query after the host query.
    script.failOn(QStringLiteral("processRequest"), QStringLiteral("The request failed"), 2);
    script.responses << hostQueryResponse({QStringLiteral("16.0")});
    testsupport::RecordingUserInterface ui;

    // The processor's error is rethrown to the caller rather than turned into a result record.
    QVERIFY_THROWS_EXCEPTION(processor::ProcessorError,
                             requestExistingItems(script.factory(), state, ui));
    // The session is still ended and the connection closed.
    QCOMPARE(script.calls.mid(script.calls.size() - 2),
             QStringList({"endSession ticket-1", "closeConnection"}));
    // The old response is cleared before the exchange, so a failed exchange does not leave it
    // behind.
    QCOMPARE(state.queryResponse, QString());
    QVERIFY(state.results.isEmpty());

    // Calls and failures are reset so that the second case starts from a clean script.
    script.calls.clear();
    script.failures.clear();
    // With no count given, the session fails to begin on its first call.
    script.failOn(QStringLiteral("beginSession"), QStringLiteral("QuickBooks is not running"));
    QVERIFY_THROWS_EXCEPTION(processor::ProcessorError,
                             requestExistingPOs(script.factory(), state, ui));
    QCOMPARE(script.calls.last(), QStringLiteral("closeConnection"));
    // The old request is cleared even though no new request was sent.
    QCOMPARE(state.queryRequest, QString());
    // No list of an earlier query is left to delete from.
    QVERIFY(state.existingPOs.isEmpty());
}

void tst_ExistingQueries::removalLoad()
{
    QTemporaryDir folder;
    // A job file with a header record, three detail lines across two vendors, and a customer
    // record.
    const QString path
        = testsupport::writeFile(folder,
                                 QStringLiteral("job.txt"),
                                 testsupport::bidloLines(
                                     {testsupport::numberedRecord('M', 25),
                                      detailRecord(1, "Prairie", "Walls", "B"),
                                      detailRecord(2, "Prairie", "Stud", ""),
                                      detailRecord(3, "Lakeside Paint", "Primer", ""),
                                      testsupport::numberedRecord('C', 11)}));
    settings::SettingsStore store(folder.filePath(QStringLiteral("settings.ini")));
    qbxml::JobState state;
    testsupport::ProcessorScript script;
    // Three exchanges, each preceded by a host query: items (two vendor names not found, two items
    // found, one not), estimates, and purchase orders.
    script.responses << hostQueryResponse({QStringLiteral("16.0")})
                     << response(itemQueryRs(1, QStringLiteral("Prairie"), QString())
                                 + itemQueryRs(2, QStringLiteral("Lakeside Paint"), QString())
                                 + itemQueryRs(3,
                                               QString(),
                                               itemRet(QStringLiteral("80000006-1767975300"),
                                                       QStringLiteral("1767975300"),
                                                       QStringLiteral("Prairie:Walls")))
                                 + itemQueryRs(4,
                                               QString(),
                                               itemRet(QStringLiteral("80000007-1767975300"),
                                                       QStringLiteral("1767975300"),
                                                       QStringLiteral("Prairie:Walls:Stud")))
                                 + itemQueryRs(5, QStringLiteral("Prairie:Walls:Primer"), QString()))
                     << hostQueryResponse({QStringLiteral("16.0")})
                     // The numbered records name the customer C2 and the job M3.
                     << response(estimateQueryRs(6,
                                                 estimateRet(QStringLiteral("1A"),
                                                             QStringLiteral("C2:M3"),
                                                             QStringLiteral("1001"))))
                     << hostQueryResponse({QStringLiteral("16.0")})
                     << response(
                            purchaseOrderQueryRs(7,
                                                 purchaseOrderRet(QStringLiteral("2A"),
                                                                  QStringLiteral("Lakeside Paint"),
                                                                  QStringLiteral("2001"),
                                                                  {QStringLiteral("C2")})
                                                     + purchaseOrderRet(QStringLiteral("2B"),
                                                                        QStringLiteral("Prairie"),
                                                                        QStringLiteral("2002"),
                                                                        {QStringLiteral("C2")})));
    testsupport::RecordingUserInterface ui;

    // A value comes back only when every exchange succeeded; the lists hold what exists in
    // QuickBooks and can be removed.
    const std::optional<removal::ExistingRecordLists> lists
        = removal::loadExistingRecords(path, state, store, ui, script.factory());
    QVERIFY(lists.has_value());
    // Only items QuickBooks listed are offered; the three not-found answers are left out.
    QCOMPARE(lists->items, QStringList({"Prairie:Walls", "Prairie:Walls:Stud"}));
    QCOMPARE(lists->estimates, QStringList{"1001"});
    // Both orders are kept: each has a job vendor and a line for the job's customer.
    QCOMPARE(lists->purchaseOrders, QStringList({"2001", "2002"}));
    // The vendor items are asked for by the vendor's name alone.
    QVERIFY(script.requests.at(1).contains(
        QStringLiteral("<ItemNonInventoryQueryRq requestID=\"1\"><FullName>Prairie</FullName>")));
    // Five item records, one estimate record and one purchase order record make seven.
    QCOMPARE(state.results.size(), 7);
    // A successful load shows no message.
    QVERIFY(ui.messages.isEmpty());
}

void tst_ExistingQueries::removalLoadFailure_data()
{
    // Each row names the call to fail, the processor's description, and the start, icon and title
    // of the single message the user is shown.
    QTest::addColumn<QString>("failingCall");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("messageStart");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("title");

    QTest::newRow("QuickBooks not running")
        << "beginSession"
        << "If QuickBooks is not running, a call to the \"BeginSession\" method must include the "
           "name of the QuickBooks company data file."
        << "Quickbooks is not running.\nPlease specify" << int(common::MessageIcon::Critical)
        << "Corvix";
    QTest::newRow("company file not found")
        << "beginSession"
        << "Could not determine the version of the QuickBooks company data file, or the data "
           "file has been modified and requires a newer version of QuickBooks."
        << "Could not connect to Quickbooks file\n\nC:\\Books\\Company.qbw\n\nPlease verify"
        << int(common::MessageIcon::Critical) << "Corvix";
    QTest::newRow("access not granted")
        << "openConnection"
        << "This application is not allowed to log into this QuickBooks company data file "
           "automatically."
        << "Corvid has not been granted access" << int(common::MessageIcon::Critical) << "Corvix";
    // The end-of-session failure fails on the second session, so the item query completes and the
    // failure happens during the estimate query.
    QTest::newRow("anything else, during the estimate query")
        << "endSession"
        << "The session could not be ended."
        << "The session could not be ended." << int(common::MessageIcon::Exclamation) << "Error";
}

void tst_ExistingQueries::removalLoadFailure()
{
    QFETCH(QString, failingCall);
    QFETCH(QString, description);
    QFETCH(QString, messageStart);
    QFETCH(int, icon);
    QFETCH(QString, title);

    QTemporaryDir folder;
    const QString path
        = testsupport::writeFile(folder,
                                 QStringLiteral("job.txt"),
                                 testsupport::bidloLines({testsupport::numberedRecord('M', 25),
                                                          detailRecord(1, "Prairie", "Walls", "B"),
                                                          testsupport::numberedRecord('C', 11)}));
    settings::SettingsStore store(folder.filePath(QStringLiteral("settings.ini")));
    qbxml::JobState state;
    state.settings.companyFile = QStringLiteral("C:\\Books\\Company.qbw");
    testsupport::ProcessorScript script;
    // The item query succeeds; an end-of-session failure hits the second exchange.
    script.responses << hostQueryResponse({QStringLiteral("16.0")})
                     << response(itemQueryRs(1, QStringLiteral("Prairie"), QString())
                                 + itemQueryRs(2, QStringLiteral("Prairie:Walls"), QString()))
                     << hostQueryResponse({QStringLiteral("16.0")})
                     << response(estimateQueryRs(3, QString()));
    // Only endSession is failed on its second call; the others fail on their first.
    script.failOn(failingCall, description, failingCall == QLatin1String("endSession") ? 2 : 1);
    testsupport::RecordingUserInterface ui;

    // Any of these failures makes the load return no lists.
    QVERIFY(!removal::loadExistingRecords(path, state, store, ui, script.factory()).has_value());
    QCOMPARE(ui.messages.size(), 1);
    QVERIFY2(ui.messages.at(0).text.startsWith(messageStart), qPrintable(ui.messages.at(0).text));
    QCOMPARE(int(ui.messages.at(0).icon), icon);
    QCOMPARE(ui.messages.at(0).title, title);
    // The last result records the failure as an error with the processor's description prefixed by
    // "Program Error: ".
    QCOMPARE(state.results.last(),
             (qbxml::ResultRecord{qbxml::ResultKind::Error, "Program Error: " + description}));
}

// The tests run without a GUI application object, since the recording interface stands in for any
// dialogs.
QTEST_GUILESS_MAIN(tst_ExistingQueries)
#include "tst_existingqueries.moc"
