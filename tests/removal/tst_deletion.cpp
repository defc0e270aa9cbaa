// SPDX-License-Identifier: GPL-3.0-or-later
#include "qbxml/jobrecords.h"
#include "qbxml/jobstate.h"
#include "qbxml/requestdocument.h"
#include "qbxml/requests/deletions.h"
#include "removal/deletionrequests.h"
#include "removal/jobremoval.h"
#include "settings/settingsstore.h"
#include "support/fakeprocessor.h"
#include "support/recordinguserinterface.h"
#include "support/schemacheck.h"
#include "support/testfiles.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace removal;
using testsupport::hostQueryResponse;

using testsupport::detailRecord;

namespace {

// Status attributes of a successful response, spliced into each success builder below through its
// %2 placeholder.
const QString statusOk
    = QStringLiteral("statusCode=\"0\" statusSeverity=\"Info\" statusMessage=\"Status OK\"");

// Wraps response elements in the QBXML response envelope. An empty body still yields a well-formed
// envelope with an empty QBXMLMsgsRs, which emptySelectionStillSendsTheDocument relies on.
QString response(const QString &body)
{
    return QStringLiteral("<?xml version=\"1.0\" ?>\n<QBXML>\n<QBXMLMsgsRs>\n") + body
        + QStringLiteral("</QBXMLMsgsRs>\n</QBXML>\n");
}

// The name is the last colon-separated section of the full name, so "Prairie:Walls:Stud" gets the
// name "Stud". An empty list id stands for an entry that holds no list id, and such an entry never
// appears in an expected deletion.
qbxml::ItemRecord item(const QString &fullName, const QString &listId = QString())
{
    qbxml::ItemRecord record;
    record.fullName = fullName;
    record.name = fullName.section(QLatin1Char(':'), -1);
    record.listId = listId;
    return record;
}

// The deletions of a document, one text each: "PurchaseOrder 2A", "Estimate 1A",
// "ItemNonInventory 80000007", in document order.
QStringList deletions(const QString &documentText)
{
    // An unloadable document becomes one marker text, so a comparison with an expected empty list
    // fails visibly instead of passing on an empty result.
    QDomDocument document;
    if (!document.setContent(documentText))
        return {QStringLiteral("<does not load>")};
    QStringList texts;
    const QDomElement messages
        = document.documentElement().firstChildElement(QStringLiteral("QBXMLMsgsRq"));
    // Each request is read as its first child (the deletion type) and the next sibling (the id).
    // Request ids are ignored, so callers compare only kind and order and check ids separately.
    for (QDomElement request = messages.firstChildElement(); !request.isNull();
         request = request.nextSiblingElement()) {
        const QDomElement type = request.firstChildElement();
        const QDomElement id = type.nextSiblingElement();
        texts.append(type.text() + QLatin1Char(' ') + id.text());
    }
    return texts;
}

// The job's records as a load leaves them: items with list ids where QuickBooks holds them,
// estimates and purchase orders in response order, some under one reference number.
qbxml::JobState loadedState()
{
    // List ids P, PW, PWS and PT are held; "Lakeside" and "Lakeside:Primer" have none. The
    // matching rows use them to show that such items produce no deletion.
    qbxml::JobState state;
    state.records.items = {item(QStringLiteral("Prairie"), QStringLiteral("P")),
                           item(QStringLiteral("Lakeside")),
                           item(QStringLiteral("Prairie:Walls"), QStringLiteral("PW")),
                           item(QStringLiteral("Prairie:Walls:Stud"), QStringLiteral("PWS")),
                           item(QStringLiteral("Prairie:Trim"), QStringLiteral("PT")),
                           // A repeated detail line: only the first entry holds the list id.
                           item(QStringLiteral("Prairie:Trim")),
                           item(QStringLiteral("Lakeside:Primer"))};
    // Each pair is a transaction id and then a reference number, the order addEstimateDelete takes
    // in deleteRequests. 1A and 1C share 1001, so one number can name two records.
    state.existingEstimates = {{QStringLiteral("1A"), QStringLiteral("1001")},
                               {QStringLiteral("1B"), QStringLiteral("1002")},
                               {QStringLiteral("1C"), QStringLiteral("1001")}};
    // Purchase orders 2A and 2B carry distinct reference numbers 2001 and 2002.
    state.existingPOs = {{QStringLiteral("2A"), QStringLiteral("2001")},
                         {QStringLiteral("2B"), QStringLiteral("2002")}};
    return state;
}

// A successful list-deletion answer echoing the list id and full name. Callers choose request ids
// that follow the counter; deletionExchange starts at 20, so its answers carry 21, 22 and 23.
QString listDelRs(int requestId, const QString &listId, const QString &fullName)
{
    return QStringLiteral("<ListDelRs requestID=\"%1\" %2>\n<ListDelType>ItemNonInventory"
                          "</ListDelType>\n<ListID>%3</ListID>\n<TimeDeleted>2026-01-10T09:00:00"
                          "-06:00</TimeDeleted>\n<FullName>%4</FullName>\n</ListDelRs>\n")
        .arg(QString::number(requestId), statusOk, listId, fullName);
}

// An error answer with no body. Its statusMessage, with &quot; read back as quotes, is the text
// that deletionExchange expects in the result record for this request.
QString refusedListDelRs(int requestId)
{
    return QStringLiteral(
               "<ListDelRs requestID=\"%1\" statusCode=\"3120\" statusSeverity=\"Error\" "
               "statusMessage=\"Object &quot;PW&quot; specified in the request cannot "
               "be found.\"/>\n")
        .arg(requestId);
}

// A successful transaction-deletion answer for one transaction type and id.
QString txnDelRs(int requestId, const QString &type, const QString &txnId)
{
    return QStringLiteral("<TxnDelRs requestID=\"%1\" %2>\n<TxnDelType>%3</TxnDelType>\n"
                          "<TxnID>%4</TxnID>\n<TimeDeleted>2026-01-10T09:00:00-06:00"
                          "</TimeDeleted>\n</TxnDelRs>\n")
        .arg(QString::number(requestId), statusOk, type, txnId);
}

// Flattens result records to "kind message" with the kind as its integer value. deletionExchange
// expects the preset Information record as "1 earlier record".
QStringList messages(const QList<qbxml::ResultRecord> &results)
{
    QStringList texts;
    for (const qbxml::ResultRecord &record : results)
        texts.append(QString::number(int(record.kind)) + QLatin1Char(' ') + record.message);
    return texts;
}

// A file that cannot be opened reads as "<missing>", so contains() checks on it fail rather than
// silently matching.
QString readLog(const QString &folder, const QString &name)
{
    QFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    return QString::fromLatin1(file.readAll());
}

// One found item in a query answer. Name is the last section of the full name, mirroring item().
QString itemFound(int requestId, const QString &listId, const QString &fullName)
{
    return QStringLiteral("<ItemNonInventoryQueryRs requestID=\"%1\" %2>\n<ItemNonInventoryRet>\n"
                          "<ListID>%3</ListID>\n<TimeCreated>2026-01-09T10:15:00-06:00"
                          "</TimeCreated>\n<TimeModified>2026-01-09T10:15:00-06:00</TimeModified>"
                          "\n<EditSequence>1767975300</EditSequence>\n<Name>%4</Name>\n"
                          "<FullName>%5</FullName>\n</ItemNonInventoryRet>\n"
                          "</ItemNonInventoryQueryRs>\n")
        .arg(QString::number(requestId), statusOk, listId, fullName.section(':', -1), fullName);
}

// A warning answer with no record, standing for an item QuickBooks does not hold.
QString itemMissing(int requestId)
{
    return QStringLiteral("<ItemNonInventoryQueryRs requestID=\"%1\" statusCode=\"500\" "
                          "statusSeverity=\"Warn\" statusMessage=\"The query request has not been "
                          "fully completed.\"/>\n")
        .arg(requestId);
}

// The arguments fill %1 to %6 in the order passed, so %3 (txnId) comes before %2's closing tag in
// the text. Lines default to empty, so estimates carry no line records.
QString transactionRet(const QString &element,
                       const QString &reference,
                       const QString &txnId,
                       const QString &name,
                       const QString &refNumber,
                       const QString &lines = {})
{
    return QStringLiteral("<%1>\n<TxnID>%3</TxnID>\n<TimeCreated>2026-01-09T10:16:00-06:00"
                          "</TimeCreated>\n<TimeModified>2026-01-09T10:16:00-06:00</TimeModified>"
                          "\n<EditSequence>1767975360</EditSequence>\n<TxnNumber>7</TxnNumber>\n"
                          "<%2>\n<FullName>%4</FullName>\n</%2>\n<TxnDate>2026-01-09</TxnDate>\n"
                          "<RefNumber>%5</RefNumber>\n%6</%1>\n")
        .arg(element, reference, txnId, name, refNumber, lines);
}

// The three answers of a load of the job below: the item query (the two vendor items, then the
// three detail items), the estimate query and the purchase-order query.
QStringList loadResponses(const QStringList &itemListIds,
                          const QStringList &estimates,
                          const QStringList &orders)
{
    // The list ids line up with these names by index; value() gives an empty id past the end. So
    // {"P"} finds only Prairie, and {} makes all five missing. Request ids run 1 to 5.
    const QStringList names{QStringLiteral("Prairie"),
                            QStringLiteral("Lakeside Paint"),
                            QStringLiteral("Prairie:Walls"),
                            QStringLiteral("Prairie:Walls:Stud"),
                            QStringLiteral("Prairie:Walls:Primer")};
    QString items;
    for (int index = 0; index < names.size(); ++index) {
        // An empty id makes that item a missing answer; any other id makes it a found record.
        const QString listId = itemListIds.value(index);
        items += listId.isEmpty() ? itemMissing(index + 1)
                                  : itemFound(index + 1, listId, names.at(index));
    }
    // Each estimate is written as "txnId/refNumber", so "1A/1001" yields TxnID 1A and RefNumber
    // 1001. Orders use the same form.
    QString estimateRets;
    for (const QString &estimate : estimates)
        estimateRets += transactionRet(QStringLiteral("EstimateRet"),
                                       QStringLiteral("CustomerRef"),
                                       estimate.section('/', 0, 0),
                                       QStringLiteral("C2:M3"),
                                       estimate.section('/', 1));
    QString orderRets;
    for (const QString &order : orders)
        orderRets += transactionRet(QStringLiteral("PurchaseOrderRet"),
                                    QStringLiteral("VendorRef"),
                                    order.section('/', 0, 0),
                                    QStringLiteral("Prairie"),
                                    order.section('/', 1),
                                    // The order's lines are for the job's customer.
                                    QStringLiteral("<PurchaseOrderLineRet>\n<CustomerRef>\n"
                                                   "<FullName>C2</FullName>\n</CustomerRef>\n"
                                                   "</PurchaseOrderLineRet>\n"));
    // Six answers: each query is preceded by a host-query answer, so one load uses three sessions
    // and six requests. The estimate and order queries answer request ids 6 and 7, after the five
    // item requests.
    return {hostQueryResponse({QStringLiteral("16.0")}),
            response(items),
            hostQueryResponse({QStringLiteral("16.0")}),
            response(QStringLiteral("<EstimateQueryRs requestID=\"6\" %1>\n%2</EstimateQueryRs>\n")
                         .arg(statusOk, estimateRets)),
            hostQueryResponse({QStringLiteral("16.0")}),
            response(QStringLiteral(
                         "<PurchaseOrderQueryRs requestID=\"7\" %1>\n%2</PurchaseOrderQueryRs>\n")
                         .arg(statusOk, orderRets))};
}

} // namespace

// Drives the deletion requests, the target matching and the JobRemoval flow against a scripted
// processor, with a fresh home directory per test function.
class tst_Deletion : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void deleteRequests();
    void matchingRules_data();
    void matchingRules();
    void deletionExchange();
    void unreadableDeletionResponse();
    void removeSelectedDeletesAndLoadsAgain();
    void nothingHappensWithoutListedItems();
    void emptySelectionStillSendsTheDocument();
    void deletionFailure_data();
    void deletionFailure();
    void failedReloadLeavesNothingToDeleteFrom();

private:
    // A job of two vendors (Prairie, Lakeside Paint) and three lines: Prairie:Walls (a group),
    // Prairie:Walls:Stud and Prairie:Walls:Primer; customer C2, job M3.
    QString writeJob();
    // Recreated in init() for every test function, so logs, settings and job files never leak
    // between tests; replacing it destroys the previous temporary directory.
    std::unique_ptr<QTemporaryDir> m_home;
};

void tst_Deletion::init()
{
    // A new directory for each test; the assignment releases the previous one.
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    // Points the program's home variable at the temporary directory. That is where the tests later
    // expect the DEL_ and REQ_ logs and the job's .out file.
    qputenv("CORVIX_HOME", QFile::encodeName(m_home->path()));
}

QString tst_Deletion::writeJob()
{
    // The job file is written into the home directory, and its path is returned for the
    // source-path callbacks.
    return testsupport::writeFile(*m_home,
                                  QStringLiteral("job.txt"),
                                  testsupport::bidloLines(
                                      {testsupport::numberedRecord('M', 25),
                                       detailRecord(1, "Prairie", "Walls", "B"),
                                       detailRecord(2, "Prairie", "Stud", ""),
                                       detailRecord(3, "Lakeside Paint", "Primer", ""),
                                       testsupport::numberedRecord('C', 11)}));
}

void tst_Deletion::deleteRequests()
{
    // The document advances the caller's counter itself: starting at 41 it gives ids 42, 43 and 44
    // and leaves the counter at 44.
    qint64 counter = 41;
    qbxml::RequestDocument document(counter);
    // Added as purchase order, estimate, item; the expected text keeps this order, since
    // addDeletions' type ordering is not involved here.
    addPODelete(document, {QStringLiteral("2A-1767975361"), QStringLiteral("2001")});
    addEstimateDelete(document, {QStringLiteral("1A-1767975360"), QStringLiteral("1001")});
    addItemDelete(document, item(QStringLiteral("Prairie:Walls"), QStringLiteral("80000006-1")));
    QCOMPARE(document.toString(),
             QStringLiteral("<QBXML><QBXMLMsgsRq onError=\"continueOnError\">"
                            "<TxnDelRq requestID=\"42\"><TxnDelType>PurchaseOrder</TxnDelType>"
                            "<TxnID>2A-1767975361</TxnID></TxnDelRq>"
                            "<TxnDelRq requestID=\"43\"><TxnDelType>Estimate</TxnDelType>"
                            "<TxnID>1A-1767975360</TxnID></TxnDelRq>"
                            "<ListDelRq requestID=\"44\"><ListDelType>ItemNonInventory"
                            "</ListDelType><ListID>80000006-1</ListID></ListDelRq>"
                            "</QBXMLMsgsRq></QBXML>"));
    QCOMPARE(counter, qint64(44));

    // The schema of the newest version and of the one QuickBooks 2013 and later all accept.
    for (const QString &version : {QStringLiteral("16.0"), QStringLiteral("13.0")}) {
        const std::optional<QString> errors = testsupport::qbxmlSchemaErrors(
            QStringLiteral("<?xml version=\"1.0\"?>\r\n<?qbxml version=\"%1\"?>").arg(version)
            + document.toString());
        // An empty optional means the checker could not run; an empty string means no schema
        // errors.
        if (!errors)
            QSKIP("xmllint is not installed");
        QVERIFY2(errors->isEmpty(), qPrintable(*errors));
    }
}

void tst_Deletion::matchingRules_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QStringList>("estimates");
    QTest::addColumn<QStringList>("orders");
    QTest::addColumn<QStringList>("expected");

    // Types are always ordered as orders, estimates, items. Within orders the marks' order is
    // kept: 2002 marked first gives 2B before 2A.
    QTest::newRow("purchase orders, then estimates, then items, whatever the marking order")
        << QStringList{"Prairie:Trim"} << QStringList{"1002"} << QStringList{"2002", "2001"}
        << QStringList{"PurchaseOrder 2B", "PurchaseOrder 2A", "Estimate 1B", "ItemNonInventory PT"};
    // Deeper items come first: PWS (three levels), then PW and PT (two levels, in list order),
    // then P.
    QTest::newRow("sub-items before their parents, one depth in list order")
        << QStringList{"Prairie", "Prairie:Walls", "Prairie:Trim", "Prairie:Walls:Stud"}
        << QStringList() << QStringList()
        << QStringList{"ItemNonInventory PWS",
                       "ItemNonInventory PW",
                       "ItemNonInventory PT",
                       "ItemNonInventory P"};
    // One mark of 1001 takes only the first record with that number, 1A, and leaves 1C.
    QTest::newRow("one of two estimates of one number marked: the first record")
        << QStringList() << QStringList{"1001"} << QStringList() << QStringList{"Estimate 1A"};
    // Each mark of 1001 takes the next unused record with that number, so marks 1001, 1002, 1001
    // give 1A, 1B, 1C.
    QTest::newRow("both marked: each record once")
        << QStringList() << QStringList{"1001", "1002", "1001"} << QStringList()
        << QStringList{"Estimate 1A", "Estimate 1B", "Estimate 1C"};
    // The second Prairie:Trim entry has no list id, and 2001 has only one record, so the repeated
    // marks add nothing.
    QTest::newRow("marked more often than listed: the extra mark adds nothing")
        << QStringList{"Prairie:Trim", "Prairie:Trim"} << QStringList()
        << QStringList{"2001", "2001"} << QStringList{"PurchaseOrder 2A", "ItemNonInventory PT"};
    // Matching is on exact text: lower case, leading or trailing blanks, partial numbers and items
    // without list ids all yield nothing.
    QTest::newRow("exact texts only: letter case, blanks and unlisted items match nothing")
        << QStringList{"prairie:walls", "Lakeside", "Lakeside:Primer", "Prairie:Walls "}
        << QStringList{" 1002", "100"} << QStringList{"2001x"} << QStringList();
}

void tst_Deletion::matchingRules()
{
    QFETCH(QStringList, items);
    QFETCH(QStringList, estimates);
    QFETCH(QStringList, orders);
    QFETCH(QStringList, expected);

    // Each row starts from the same loaded state, so rows cannot affect one another.
    const qbxml::JobState state = loadedState();
    qint64 counter = 0;
    qbxml::RequestDocument document(counter);
    // Only the resulting document is compared, through deletions(), which ignores request ids.
    addDeletions(document, deletionTargets({items, estimates, orders}, state));
    QCOMPARE(deletions(document.toString()), expected);
}

void tst_Deletion::deletionExchange()
{
    // The preset counter makes the first deletion id 21. The preset result shows results are
    // appended, and the preset query text shows it is replaced.
    qbxml::JobState state = loadedState();
    state.settings.companyFile = QStringLiteral("C:\\Books\\Company.qbw");
    state.requestCounter = 20;
    state.results.append({qbxml::ResultKind::Information, QStringLiteral("earlier record")});
    state.queryRequest = QStringLiteral("the last query's");

    testsupport::ProcessorScript script;
    // One host query answer, then one answer holding all three deletion responses; request 23, the
    // deletion of PW, is refused.
    script.responses << hostQueryResponse({QStringLiteral("13.0"), QStringLiteral("16.0")})
                     << response(txnDelRs(21, QStringLiteral("Estimate"), QStringLiteral("1B"))
                                 + listDelRs(22, QStringLiteral("PWS"), QStringLiteral("Stud"))
                                 + refusedListDelRs(23));
    testsupport::RecordingUserInterface ui;

    // Walls, Stud and estimate 1002 are marked; the matching rules order them as estimate 1B, then
    // PWS before its parent PW.
    requestDeletions(script.factory(),
                     deletionTargets({{"Prairie:Walls", "Prairie:Walls:Stud"}, {"1002"}, {}}, state),
                     state,
                     ui);

    // One session carries both requests, the version query and the deletion, and is ended and
    // closed afterwards.
    QCOMPARE(script.calls,
             QStringList({"openConnection 330 Corvix",
                          "beginSession C:\\Books\\Company.qbw 2",
                          "processRequest ticket-1",
                          "processRequest ticket-1",
                          "endSession ticket-1",
                          "closeConnection"}));
    // Request 0 is the host query. Parsing starts at <QBXML>, skipping the prolog.
    const QString sent = script.requests.at(1);
    QCOMPARE(deletions(sent.mid(sent.indexOf(QLatin1String("<QBXML>")))),
             QStringList({"Estimate 1B", "ItemNonInventory PWS", "ItemNonInventory PW"}));
    QVERIFY2(sent.contains(QLatin1String("<TxnDelRq requestID=\"21\">")), qPrintable(sent));
    // The state keeps the deletion document as its last request text.
    QCOMPARE(state.queryRequest, sent);

    // The delete channel's own logs hold this exchange; the query logs are not touched.
    QVERIFY(readLog(m_home->path(), QStringLiteral("DEL_XMLreq.log"))
                .contains(QLatin1String("<ListDelRq requestID=\"22\">")));
    QVERIFY(readLog(m_home->path(), QStringLiteral("DEL_XMLres.log"))
                .contains(QLatin1String("<ListDelRs requestID=\"23\"")));
    // No query log is created by a deletion exchange.
    QVERIFY(!QFile::exists(QDir(m_home->path()).filePath(QStringLiteral("REQ_XMLreq.log"))));

    // The logged request is schema-checked when xmllint is available; otherwise the check is
    // skipped without failing.
    const std::optional<QString> errors
        = testsupport::qbxmlSchemaErrors(readLog(m_home->path(), QStringLiteral("DEL_XMLreq.log")));
    if (errors)
        QVERIFY2(errors->isEmpty(), qPrintable(*errors));

    // Item deletions are recorded, transaction deletions are not.
    QCOMPARE(messages(state.results),
             QStringList({"1 earlier record",
                          "1 Delete Request [RequestID:22] Status OK",
                          "3 Delete Request [RequestID:23] Object \"PW\" specified in the request "
                          "cannot be found."}));
}

void tst_Deletion::unreadableDeletionResponse()
{
    qbxml::JobState state = loadedState();
    testsupport::ProcessorScript script;
    // The deletion answer is cut off mid-element, so it cannot be parsed.
    script.responses << hostQueryResponse({QStringLiteral("16.0")})
                     << QStringLiteral("<QBXML><QBXMLMsgsRs><ListDelRs>");
    testsupport::RecordingUserInterface ui;
    requestDeletions(script.factory(), deletionTargets({{"Prairie"}, {}, {}}, state), state, ui);
    // The parse failure becomes one Error record with this fixed text, and nothing is shown to the
    // user.
    QCOMPARE(messages(state.results),
             QStringList{"3 Program Error: Error while parsing REQ response XML (During Request "
                         "for existing QB Items!"});
    QVERIFY(ui.messages.isEmpty());
}

void tst_Deletion::removeSelectedDeletesAndLoadsAgain()
{
    // The job file lives in the home directory, next to the settings file the store uses.
    const QString path = writeJob();
    settings::SettingsStore store(m_home->filePath(QStringLiteral("settings.ini")));
    qbxml::JobState state;
    testsupport::ProcessorScript script;
    // The two vendors are missing and the three detail items are found; estimates 1001 and 1002
    // exist, plus order 2001.
    script.responses << loadResponses({"", "", "PW", "PWS", "PWP"},
                                      {"1A/1001", "1B/1002"},
                                      {"2A/2001"});
    testsupport::RecordingUserInterface ui;
    QString sourcePath = path;
    // The callback captures sourcePath by reference, so each load reads whatever path it holds at
    // that moment.
    JobRemoval removal(state, store, ui, script.factory(), [&sourcePath] { return sourcePath; });

    QVERIFY(removal.load());
    // Only found items are listed, in load order; estimates are listed by reference number.
    QCOMPARE(removal.lists().items,
             QStringList({"Prairie:Walls", "Prairie:Walls:Stud", "Prairie:Walls:Primer"}));
    QCOMPARE(removal.lists().estimates, QStringList({"1001", "1002"}));

    // The user picks another file in the main window meanwhile: the reload reads that one.
    QFile::copy(path, m_home->filePath(QStringLiteral("other.txt")));
    sourcePath = m_home->filePath(QStringLiteral("other.txt"));
    // The deletion's session answers, then a whole reload in which only Primer, estimate 1A and no
    // orders remain.
    script.responses << hostQueryResponse({QStringLiteral("16.0")})
                     << response(txnDelRs(9, QStringLiteral("PurchaseOrder"), QStringLiteral("2A"))
                                 + txnDelRs(10, QStringLiteral("Estimate"), QStringLiteral("1B"))
                                 + listDelRs(11, QStringLiteral("PWS"), QStringLiteral("Stud"))
                                 + listDelRs(12, QStringLiteral("PW"), QStringLiteral("Walls")))
                     << loadResponses({"", "", "", "", "PWP"}, {"1A/1001"}, {});
    ui.statuses.clear();
    // Counts from here isolate the requests of removeSelected from those of the first load.
    const qsizetype requestsBefore = script.requests.size();

    QCOMPARE(removal.removeSelected({{"Prairie:Walls", "Prairie:Walls:Stud"}, {"1002"}, {"2001"}}),
             JobRemoval::Outcome::Removed);

    // The +1 skips the deletion session's host query.
    const QString sent = script.requests.at(requestsBefore + 1);
    QCOMPARE(deletions(sent.mid(sent.indexOf(QLatin1String("<QBXML>")))),
             QStringList(
                 {"PurchaseOrder 2A", "Estimate 1B", "ItemNonInventory PWS", "ItemNonInventory PW"}));
    // One deletion exchange, then the three queries of the reload.
    QCOMPARE(script.requests.size(), requestsBefore + 8);
    QCOMPARE(ui.windowEvents, QStringList({"status shown", "status closed"}));
    QCOMPARE(ui.statuses.first(), QStringLiteral("Deleting Items from QB..."));
    // The .out file appears next to the newly chosen path, showing the reload used the current
    // source.
    QVERIFY(QFile::exists(sourcePath + QStringLiteral(".out")));

    // The lists now reflect the reload's answers, not the earlier load.
    QCOMPARE(removal.lists().items, QStringList{"Prairie:Walls:Primer"});
    QCOMPARE(removal.lists().estimates, QStringList{"1001"});
    QCOMPARE(removal.lists().purchaseOrders, QStringList());
    // The delete log holds the deletion, the query log the purchase-order query of the reload.
    QVERIFY(readLog(m_home->path(), QStringLiteral("DEL_XMLreq.log"))
                .contains(QLatin1String("<TxnDelType>PurchaseOrder</TxnDelType>")));
    QVERIFY(readLog(m_home->path(), QStringLiteral("REQ_XMLres.log"))
                .contains(QLatin1String("PurchaseOrderQueryRs")));
    // Item deletion 12 is recorded as Information, like deletion 22 in deletionExchange.
    QVERIFY(messages(state.results).contains("1 Delete Request [RequestID:12] Status OK"));
    QVERIFY(ui.messages.isEmpty());
}

void tst_Deletion::nothingHappensWithoutListedItems()
{
    settings::SettingsStore store(m_home->filePath(QStringLiteral("settings.ini")));
    qbxml::JobState state;
    testsupport::ProcessorScript script;
    // With no item ids given, all five items are missing, while an estimate and an order still
    // exist.
    script.responses << loadResponses({}, {"1A/1001"}, {"2A/2001"});
    testsupport::RecordingUserInterface ui;
    const QString path = writeJob();
    JobRemoval removal(state, store, ui, script.factory(), [path] { return path; });
    QVERIFY(removal.load());
    QVERIFY(removal.lists().items.isEmpty());
    const QStringList callsAfterLoad = script.calls;
    const qsizetype recordsAfterLoad = state.results.size();

    // With no items listed, marked estimates and orders are not deleted either: no call is made,
    // no record added and no window shown.
    QCOMPARE(removal.removeSelected({{}, {"1001"}, {"2001"}}), JobRemoval::Outcome::NothingListed);
    QCOMPARE(script.calls, callsAfterLoad);
    QCOMPARE(state.results.size(), recordsAfterLoad);
    QVERIFY(ui.windowEvents.isEmpty());
    QVERIFY(!QFile::exists(m_home->filePath(QStringLiteral("DEL_XMLreq.log"))));
    // The earlier load's lists are left as they were.
    QCOMPARE(removal.lists().estimates, QStringList{"1001"});
}

void tst_Deletion::emptySelectionStillSendsTheDocument()
{
    settings::SettingsStore store(m_home->filePath(QStringLiteral("settings.ini")));
    qbxml::JobState state;
    testsupport::ProcessorScript script;
    // Answers in order: a load, one deletion session with an empty body, and a second load.
    script.responses << loadResponses({"P"}, {}, {}) << hostQueryResponse({QStringLiteral("16.0")})
                     << response(QString()) << loadResponses({"P"}, {}, {});
    testsupport::RecordingUserInterface ui;
    const QString path = writeJob();
    JobRemoval removal(state, store, ui, script.factory(), [path] { return path; });
    QVERIFY(removal.load());
    // An empty selection still counts as Removed and runs a full exchange and reload.
    QCOMPARE(removal.removeSelected({}), JobRemoval::Outcome::Removed);
    // The sent document is an empty, self-closed QBXMLMsgsRq.
    QVERIFY(readLog(m_home->path(), QStringLiteral("DEL_XMLreq.log"))
                .contains(QLatin1String("<QBXMLMsgsRq onError=\"continueOnError\"/>")));
    QCOMPARE(removal.lists().items, QStringList{"Prairie"});
}

void tst_Deletion::deletionFailure_data()
{
    QTest::addColumn<QString>("failingCall");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("messageStart");
    QTest::addColumn<int>("icon");

    // A failing beginSession produces a Critical message with its own opening text rather than the
    // description.
    QTest::newRow("QuickBooks not running")
        << "beginSession"
        << "If QuickBooks is not running, a call to the \"BeginSession\" method must include the "
           "name of the QuickBooks company data file."
        << "Quickbooks is not running." << int(common::MessageIcon::Critical);
    // A failing processRequest shows the description itself with an Exclamation icon.
    QTest::newRow("the request itself")
        << "processRequest"
        << "The request could not be processed."
        << "The request could not be processed." << int(common::MessageIcon::Exclamation);
}

void tst_Deletion::deletionFailure()
{
    QFETCH(QString, failingCall);
    QFETCH(QString, description);
    QFETCH(QString, messageStart);
    QFETCH(int, icon);

    settings::SettingsStore store(m_home->filePath(QStringLiteral("settings.ini")));
    qbxml::JobState state;
    testsupport::ProcessorScript script;
    // Prairie and Walls are found and Lakeside Paint is missing; one estimate exists and no
    // orders.
    script.responses << loadResponses({"P", "", "PW"}, {"1A/1001"}, {});
    testsupport::RecordingUserInterface ui;
    const QString path = writeJob();
    JobRemoval removal(state, store, ui, script.factory(), [path] { return path; });
    QVERIFY(removal.load());
    // A copy of the lists taken after the load, compared after the failure.
    const ExistingRecordLists listed = removal.lists();

    // The load made three sessions; the deletion's is the fourth. Its version query is the
    // seventh request, the deletion itself the eighth.
    script.failOn(failingCall, description, failingCall == QLatin1String("beginSession") ? 4 : 8);
    script.responses << hostQueryResponse({QStringLiteral("16.0")});
    QCOMPARE(removal.removeSelected({{"Prairie:Walls"}, {"1001"}, {}}),
             JobRemoval::Outcome::DeletionFailed);

    QCOMPARE(ui.messages.size(), 1);
    QVERIFY2(ui.messages.at(0).text.startsWith(messageStart), qPrintable(ui.messages.at(0).text));
    QCOMPARE(int(ui.messages.at(0).icon), icon);
    // The description is recorded as an Error prefixed with "Program Error: ", whatever the
    // message shown.
    QCOMPARE(state.results.last(),
             (qbxml::ResultRecord{qbxml::ResultKind::Error, "Program Error: " + description}));
    // The progress window is closed before the message, the session ended, and no load follows:
    // the window stays as it was.
    QCOMPARE(ui.windowEvents, QStringList({"status shown", "status closed"}));
    QCOMPARE(script.calls.last(), QStringLiteral("closeConnection"));
    // Three connections for the load plus one for the deletion; a failure inside the session still
    // closes the connection.
    QCOMPARE(script.calls.count(QStringLiteral("openConnection 330 Corvix")), 4);
    // No reload follows a failed deletion, so the listed records stay as loaded.
    QCOMPARE(removal.lists().items, listed.items);
    QCOMPARE(removal.lists().estimates, listed.estimates);
}

void tst_Deletion::failedReloadLeavesNothingToDeleteFrom()
{
    settings::SettingsStore store(m_home->filePath(QStringLiteral("settings.ini")));
    qbxml::JobState state;
    testsupport::ProcessorScript script;
    // Answers cover only the load and the deletion (request 8 answered); nothing is scripted for
    // the reload.
    script.responses << loadResponses({"P"}, {"1A/1001"}, {}) << hostQueryResponse({"16.0"})
                     << response(listDelRs(8, QStringLiteral("P"), QStringLiteral("Prairie")));
    testsupport::RecordingUserInterface ui;
    const QString path = writeJob();
    JobRemoval removal(state, store, ui, script.factory(), [path] { return path; });
    QVERIFY(removal.load());

    // The item query of the reload cannot begin its session.
    script.failOn(QStringLiteral("beginSession"), QStringLiteral("QuickBooks is not running"), 5);
    // A failed reload reports one message and clears every list.
    QCOMPARE(removal.removeSelected({{"Prairie"}, {}, {}}), JobRemoval::Outcome::ReloadFailed);
    QCOMPARE(ui.messages.size(), 1);
    QVERIFY(removal.lists().items.isEmpty());
    QVERIFY(removal.lists().estimates.isEmpty());
    // With no items listed after the failure, even a marked estimate yields NothingListed, as in
    // nothingHappensWithoutListedItems.
    QCOMPARE(removal.removeSelected({{"Prairie"}, {"1001"}, {}}),
             JobRemoval::Outcome::NothingListed);
}

// Runs the tests without a GUI application object; user-facing output goes to the recording
// interface.
QTEST_GUILESS_MAIN(tst_Deletion)
#include "tst_deletion.moc"
