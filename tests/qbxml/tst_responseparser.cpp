// SPDX-License-Identifier: GPL-3.0-or-later
#include "qbxml/jobstate.h"
#include "qbxml/responseparser.h"

#include <QDomDocument>
#include <QTest>

using namespace qbxml;

// Needed so RequestNote and RecordAction can be used as QTest data columns.
Q_DECLARE_METATYPE(qbxml::RequestNote)
Q_DECLARE_METATYPE(qbxml::RecordAction)

namespace {

using Records = QList<ResultRecord>;

QString response(const QString &statuses)
{
    return QStringLiteral(
               "<?xml version=\"1.0\" ?><QBXML><QBXMLMsgsRs onError=\"continueOnError\">")
        + statuses + QStringLiteral("</QBXMLMsgsRs></QBXML>");
}

// statusCode is always "0" here. severity and message go into attributes unescaped, so callers
// pass only text that is already safe as an attribute value. The multi-argument arg fills %1 to %5
// in one pass, so a '%' inside content is not substituted again.
QString status(const QString &name,
               const QString &id,
               const QString &severity,
               const QString &message,
               const QString &content = QString())
{
    return QStringLiteral("<%1 requestID=\"%2\" statusCode=\"0\" statusSeverity=\"%3\" "
                          "statusMessage=\"%4\">%5</%1>")
        .arg(name, id, severity, message, content);
}

// These make a record with only a kind and a message, matching what shown() compares.
ResultRecord info(const QString &message)
{
    return {ResultKind::Information, message};
}
ResultRecord warning(const QString &message)
{
    return {ResultKind::Warning, message};
}
ResultRecord error(const QString &message)
{
    return {ResultKind::Error, message};
}

// What the result list shows of the records: severity and message, one line each.
QStringList shown(const Records &records)
{
    // Only kind, as its integer, and message are kept, so records built here compare equal to
    // parsed ones whatever else the parser filled in.
    QStringList lines;
    for (const ResultRecord &record : records)
        lines.append(QString::number(int(record.kind)) + QLatin1Char(' ') + record.message);
    return lines;
}

} // namespace

class tst_ResponseParser : public QObject
{
    Q_OBJECT

private slots:
    void addResponses_data();
    void addResponses();
    void severityOfStatusCodes_data();
    void severityOfStatusCodes();
    void queryResponsesAreGroupedInTheirOwnOrder();
    void responseThatDoesNotLoad_data();
    void responseThatDoesNotLoad();
    void doctypeWithoutInternalSubsetLoads();
    void recordsJoinStatusesWithRequestNotes_data();
    void recordsJoinStatusesWithRequestNotes();
    void oneRuleForFailure_data();
    void oneRuleForFailure();
    void plainReaderReadsAsTheOtherRoads_data();
    void plainReaderReadsAsTheOtherRoads();
    void manyStatusesKeepTheirTexts();
};

void tst_ResponseParser::addResponses_data()
{
    QTest::addColumn<QString>("statuses");
    QTest::addColumn<Records>("records");
    QTest::addColumn<QString>("estimateNumber");

    // The expected message is built from a label for the response kind, the request id in
    // brackets, and the status message, e.g. "Add Customer [RequestID:3] Status OK".
    QTest::newRow("message format")
        << status(QStringLiteral("CustomerAddRs"),
                  QStringLiteral("3"),
                  QStringLiteral("Info"),
                  QStringLiteral("Status OK"))
        << Records{info(QStringLiteral("Add Customer [RequestID:3] Status OK"))} << QString();
    // "Warn" gives a warning and only "Error" spelled exactly gives an error. "error" in lower
    // case falls back to information, like "Info".
    QTest::newRow("severities") << status(QStringLiteral("VendorAddRs"),
                                          QStringLiteral("1"),
                                          QStringLiteral("Warn"),
                                          QStringLiteral("w"))
            + status(QStringLiteral("VendorAddRs"),
                     QStringLiteral("2"),
                     QStringLiteral("Error"),
                     QStringLiteral("e"))
            + status(QStringLiteral("VendorAddRs"),
                     QStringLiteral("3"),
                     QStringLiteral("Info"),
                     QStringLiteral("i"))
            + status(QStringLiteral("VendorAddRs"),
                     QStringLiteral("4"),
                     QStringLiteral("error"),
                     QStringLiteral("lower case is not Error"))
                                << Records{warning(QStringLiteral("Add Vendor [RequestID:1] w")),
                                           error(QStringLiteral("Add Vendor [RequestID:2] e")),
                                           info(QStringLiteral("Add Vendor [RequestID:3] i")),
                                           info(QStringLiteral(
                                               "Add Vendor [RequestID:4] lower case is not Error"))}
                                << QString();
    // Records are grouped by response kind in a fixed order, not in document order.
    QTest::newRow("grouped by kind")
        << status(QStringLiteral("PurchaseOrderAddRs"),
                  QStringLiteral("9"),
                  QStringLiteral("Info"),
                  QStringLiteral("ok"))
            + status(QStringLiteral("VendorAddRs"),
                     QStringLiteral("5"),
                     QStringLiteral("Info"),
                     QStringLiteral("ok"))
            + status(QStringLiteral("AccountAddRs"),
                     QStringLiteral("6"),
                     QStringLiteral("Info"),
                     QStringLiteral("ok"))
            + status(QStringLiteral("ItemNonInventoryModRs"),
                     QStringLiteral("8"),
                     QStringLiteral("Info"),
                     QStringLiteral("ok"))
            + status(QStringLiteral("ItemNonInventoryAddRs"),
                     QStringLiteral("7"),
                     QStringLiteral("Info"),
                     QStringLiteral("ok"))
            + status(QStringLiteral("ItemSalesTaxAddRs"),
                     QStringLiteral("10"),
                     QStringLiteral("Info"),
                     QStringLiteral("ok"))
            + status(QStringLiteral("DataExtAddRs"),
                     QStringLiteral("11"),
                     QStringLiteral("Info"),
                     QStringLiteral("ok"))
            + status(QStringLiteral("InvoiceAddRs"),
                     QStringLiteral("12"),
                     QStringLiteral("Error"),
                     QStringLiteral("not read"))
        << Records{info(QStringLiteral("Add Account [RequestID:6] ok")),
                   info(QStringLiteral("Add Vendor [RequestID:5] ok")),
                   info(QStringLiteral("Add Item [RequestID:7] ok")),
                   info(QStringLiteral("Modify Existing Item [RequestID:8] ok")),
                   info(QStringLiteral("Add Sales Tax Item [RequestID:10] ok")),
                   info(QStringLiteral("Add Custom Data [RequestID:11] ok")),
                   info(QStringLiteral("Add PO [RequestID:9] ok"))}
        << QString();
    // The estimate number is the RefNumber inside EstimateRet; TxnID is not used for it.
    QTest::newRow("estimate number")
        << status(QStringLiteral("EstimateAddRs"),
                  QStringLiteral("4"),
                  QStringLiteral("Info"),
                  QStringLiteral("Status OK"),
                  QStringLiteral("<EstimateRet><TxnID>1-2</TxnID><RefNumber>57</RefNumber>"
                                 "</EstimateRet>"))
        << Records{info(QStringLiteral("Add Estimate [RequestID:4] Status OK"))}
        << QStringLiteral("57");
    // Only the four attributes are read; a missing one reads as empty text.
    QTest::newRow("missing attributes")
        << QStringLiteral("<AccountAddRs statusCode=\"3000\"/>")
        << Records{info(QStringLiteral("Add Account [RequestID:] "))} << QString();
    // An empty answer still parses successfully and gives no records and no estimate number.
    QTest::newRow("nothing expected") << QString() << Records{} << QString();
    // A hostile answer: statuses inside a field of another status, enough of them that the list
    // of statuses grows (and moves) while the outer field is still being read.
    QString nested;
    Records nestedRecords;
    // The 40 inner AccountAddRs statuses sit inside the vendor's ListID text. They are expected as
    // records of their own, ahead of the vendor's, because Account responses come before Vendor
    // ones.
    for (int at = 0; at < 40; ++at) {
        nested += status(QStringLiteral("AccountAddRs"),
                         QString::number(at + 2),
                         QStringLiteral("Info"),
                         QStringLiteral("inner"));
        nestedRecords.append(info(QStringLiteral("Add Account [RequestID:%1] inner").arg(at + 2)));
    }
    nestedRecords.append(info(QStringLiteral("Add Vendor [RequestID:1] ok")));
    QTest::newRow("statuses nested in a field")
        << status(QStringLiteral("VendorAddRs"),
                  QStringLiteral("1"),
                  QStringLiteral("Info"),
                  QStringLiteral("ok"),
                  QStringLiteral("<VendorRet><ListID>1-") + nested
                      + QStringLiteral("</ListID></VendorRet>"))
        << nestedRecords << QString();
}

void tst_ResponseParser::addResponses()
{
    QFETCH(QString, statuses);
    QFETCH(Records, records);
    QFETCH(QString, estimateNumber);

    qbxml::JobState state;
    state.importResponse = response(statuses);
    // This text is not XML, so the test would fail if the add parser read queryResponse.
    state.queryResponse = QStringLiteral("not read by the import's parser");
    QVERIFY(parseAddResponses(state));
    QCOMPARE(shown(state.results), shown(records));
    QCOMPARE(state.estimateNumber, estimateNumber);
}

void tst_ResponseParser::severityOfStatusCodes_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("severity");
    QTest::addColumn<QString>("message");
    QTest::addColumn<ResultKind>("kind");

    // Messages as QuickBooks words them. Only a name that exists already (3100) is downgraded:
    // the record is there. A record another user holds is "already in use" too, but nothing was
    // saved, so those stay errors.
    QTest::newRow("3100 name in use")
        << QStringLiteral("ItemNonInventoryAddRs") << QStringLiteral("3100")
        << QStringLiteral("Error")
        << QStringLiteral("The name \"SPREE-T-SHIRT697877\" of the list element is already in use.")
        << ResultKind::Warning;
    QTest::newRow("3100 repeated custom-field definition")
        << QStringLiteral("DataExtDefAddRs") << QStringLiteral("3100") << QStringLiteral("Error")
        << QStringLiteral("The name \"Cost Code\" of the list element is already in use.")
        << ResultKind::Warning;
    QTest::newRow("3170 modified by another user")
        << QStringLiteral("ItemNonInventoryModRs") << QStringLiteral("3170")
        << QStringLiteral("Error")
        << QStringLiteral("There was an error when modifying a Item list, element \"Acme:Stud\". "
                          "QuickBooks error message: This list has been modified by another user.")
        << ResultKind::Error;
    QTest::newRow("3175 list element in use")
        << QStringLiteral("ItemNonInventoryModRs") << QStringLiteral("3175")
        << QStringLiteral("Error")
        << QStringLiteral("Object \"80000001-1700000000\" specified in the request cannot be "
                          "processed because it is already in use. QuickBooks error message: The "
                          "list element is in use.")
        << ResultKind::Error;
    QTest::newRow("3176 lock not acquired")
        << QStringLiteral("EstimateAddRs") << QStringLiteral("3176") << QStringLiteral("Error")
        << QStringLiteral("Cannot save the Estimate because the Customer \"Smith:Kitchen\" is "
                          "already in use. QuickBooks error message: The application failed to "
                          "acquire the lock.")
        << ResultKind::Error;
    QTest::newRow("3180 saving while another user modified the list")
        << QStringLiteral("CustomerAddRs") << QStringLiteral("3180") << QStringLiteral("Error")
        << QStringLiteral("There was an error when saving a Customer list, element \"Newcastle "
                          "Tenants Federation\". QuickBooks error message: This list has been "
                          "modified by another user.")
        << ResultKind::Error;
    QTest::newRow("3200 out-of-date edit sequence")
        << QStringLiteral("ItemNonInventoryModRs") << QStringLiteral("3200")
        << QStringLiteral("Error")
        << QStringLiteral("The provided edit sequence \"1416315972\" is out-of-date. ")
        << ResultKind::Error;
    // The message says the field already exists, but the code is 3000, so it stays an error. The
    // code decides, not the wording.
    QTest::newRow("already exists under another code")
        << QStringLiteral("DataExtAddRs") << QStringLiteral("3000") << QStringLiteral("Error")
        << QStringLiteral("Field already exists") << ResultKind::Error;
    // 3100 is a warning even when the severity is Info, so a matching code can raise a record as
    // well as lower it.
    QTest::newRow("3100 without an error severity")
        << QStringLiteral("VendorAddRs") << QStringLiteral("3100") << QStringLiteral("Info")
        << QStringLiteral("The name \"Acme\" of the list element is already in use.")
        << ResultKind::Warning;
    QTest::newRow("500 warning") << QStringLiteral("AccountAddRs") << QStringLiteral("500")
                                 << QStringLiteral("Warn")
                                 << QStringLiteral(
                                        "The query request has not been fully completed.")
                                 << ResultKind::Warning;
    QTest::newRow("0 status OK") << QStringLiteral("AccountAddRs") << QStringLiteral("0")
                                 << QStringLiteral("Info") << QStringLiteral("Status OK")
                                 << ResultKind::Information;
}

void tst_ResponseParser::severityOfStatusCodes()
{
    QFETCH(QString, element);
    QFETCH(QString, code);
    QFETCH(QString, severity);
    QFETCH(QString, message);
    QFETCH(ResultKind, kind);

    // The DOM writes the attributes so that quotes in the messages are escaped correctly. The
    // parser must give back exactly the original message at the end of the record's text.
    QDomDocument escaper;
    QDomElement status = escaper.createElement(element);
    status.setAttribute(QStringLiteral("requestID"), QStringLiteral("7"));
    status.setAttribute(QStringLiteral("statusCode"), code);
    status.setAttribute(QStringLiteral("statusSeverity"), severity);
    status.setAttribute(QStringLiteral("statusMessage"), message);
    escaper.appendChild(status);
    const QString statusText = escaper.toString(-1);

    // The streaming reader and the document parser (taken for a DOCTYPE) decide alike.
    for (const QString &prolog :
         {QString(),
          QStringLiteral("<!DOCTYPE QBXML PUBLIC '-//INTUIT//DTD QBXML QBD 1.0//EN' "
                         "'http://developer.intuit.com'>")}) {
        qbxml::JobState state;
        state.importResponse = prolog + QStringLiteral("<QBXML><QBXMLMsgsRs>") + statusText
            + QStringLiteral("</QBXMLMsgsRs></QBXML>");
        // Each prolog must load and yield exactly one record, whose kind and message tail are the
        // same on both roads.
        QVERIFY(parseAddResponses(state));
        QCOMPARE(state.results.size(), 1);
        QCOMPARE(state.results.first().kind, kind);
        QVERIFY(state.results.first().message.endsWith(QStringLiteral("[RequestID:7] ") + message));
    }
}

void tst_ResponseParser::queryResponsesAreGroupedInTheirOwnOrder()
{
    qbxml::JobState state;
    // The earlier record must stay first, so query results are appended after what is already
    // there.
    state.results = {error(QStringLiteral("an earlier record"))};
    state.estimateNumber = QStringLiteral("12");
    const auto estimate = [](const QString &number) {
        return QStringLiteral("<EstimateRet><RefNumber>%1</RefNumber></EstimateRet>").arg(number);
    };
    // The statuses arrive as PO, Estimate, Delete, Item and then EstimateAddRs. The expected
    // records are grouped Item, Delete, Estimate, PO, and the add status gives no record here.
    state.queryResponse
        = response(status(QStringLiteral("PurchaseOrderQueryRs"),
                          QStringLiteral("4"),
                          QStringLiteral("Info"),
                          QStringLiteral("ok"))
                   + status(QStringLiteral("EstimateQueryRs"),
                            QStringLiteral("3"),
                            QStringLiteral("Info"),
                            QStringLiteral("ok"),
                            estimate(QStringLiteral("58")) + estimate(QStringLiteral("60")))
                   + status(QStringLiteral("ListDelRs"),
                            QStringLiteral("2"),
                            QStringLiteral("Error"),
                            QStringLiteral("in use"))
                   + status(QStringLiteral("ItemNonInventoryQueryRs"),
                            QStringLiteral("1"),
                            QStringLiteral("Warn"),
                            QStringLiteral("no match"))
                   + status(QStringLiteral("EstimateAddRs"),
                            QStringLiteral("5"),
                            QStringLiteral("Info"),
                            QStringLiteral("not a query")));
    QVERIFY(parseQueryResponses(state));
    QCOMPARE(shown(state.results),
             shown(Records{error(QStringLiteral("an earlier record")),
                           warning(QStringLiteral("Item Query Request [RequestID:1] no match")),
                           error(QStringLiteral("Delete Request [RequestID:2] in use")),
                           info(QStringLiteral("Estimate Query Request [RequestID:3] ok")),
                           info(QStringLiteral("PO Query Request [RequestID:4] ok"))}));
    // The last estimate listed wins.
    QCOMPARE(state.estimateNumber, QStringLiteral("60"));
}

void tst_ResponseParser::responseThatDoesNotLoad_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("not well-formed") << QStringLiteral("<QBXML><QBXMLMsgsRs></QBXML>");
    // A DOCTYPE with an internal subset declaring an entity must be refused even though the entity
    // is harmless, as the DOCTYPE-only case below still loads.
    QTest::newRow("internal entity")
        << QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE QBXML [<!ENTITY name \"Evil\">]>"
                          "<QBXML><QBXMLMsgsRs>")
            + status(QStringLiteral("AccountAddRs"),
                     QStringLiteral("1"),
                     QStringLiteral("Info"),
                     QStringLiteral("&name;"))
            + QStringLiteral("</QBXMLMsgsRs></QBXML>");
    QTest::newRow("external entity")
        << QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE QBXML [<!ENTITY secret SYSTEM "
                          "\"file:///etc/passwd\">]><QBXML><QBXMLMsgsRs><EstimateAddRs "
                          "statusSeverity=\"Info\"><EstimateRet><RefNumber>&secret;</RefNumber>"
                          "</EstimateRet></EstimateAddRs></QBXMLMsgsRs></QBXML>");
    // Each level holds ten references to the level below, so &l9; would expand to 10^9 copies of
    // "lol". The document must be refused rather than expanded.
    QString laughs = QStringLiteral("<!ENTITY l0 \"lol\">");
    for (int level = 1; level < 10; ++level)
        laughs += QStringLiteral("<!ENTITY l%1 \"%2\">")
                      .arg(level)
                      .arg(QStringLiteral("&l%1;").arg(level - 1).repeated(10));
    QTest::newRow("billion laughs") << QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE QBXML [")
            + laughs
            + QStringLiteral("]><QBXML><QBXMLMsgsRs><AccountAddRs statusSeverity=\"Info\" "
                             "statusMessage=\"&l9;\"/></QBXMLMsgsRs></QBXML>");
}

void tst_ResponseParser::responseThatDoesNotLoad()
{
    QFETCH(QString, text);
    qbxml::JobState state;
    state.results = {info(QStringLiteral("an earlier record"))};
    state.importResponse = text;
    // A refused answer returns false and appends a single error record after the earlier one. Its
    // message carries the fixed prefix and a non-empty reason, and no estimate number is set.
    QVERIFY(!parseAddResponses(state));
    QCOMPARE(state.results.size(), 2);
    QCOMPARE(state.results.first(), info(QStringLiteral("an earlier record")));
    QCOMPARE(state.results.last().kind, ResultKind::Error);
    const QString prefix = QStringLiteral("XML Document Response failed to load, reason: ");
    QVERIFY2(state.results.last().message.startsWith(prefix),
             qPrintable(state.results.last().message));
    QVERIFY(state.results.last().message.size() > prefix.size());
    QVERIFY(state.estimateNumber.isEmpty());
}

// Refusing entity declarations must not refuse the declarations a qbXML 1.x answer carries.
void tst_ResponseParser::doctypeWithoutInternalSubsetLoads()
{
    qbxml::JobState state;
    // This has an ISO-8859-1 declaration, a CRLF after it, and a public DOCTYPE with no internal
    // subset. The character reference &#233; must come through as é and &amp; as &.
    state.importResponse = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<!DOCTYPE QBXML PUBLIC "
        "'-//INTUIT//DTD QBXML QBD 1.0//EN' 'http://developer.intuit.com'><QBXML><QBXMLMsgsRs>"
        "<VendorAddRs requestID=\"2\" statusCode=\"0\" statusSeverity=\"Info\" "
        "statusMessage=\"Caf&#233; &amp; Co\"/></QBXMLMsgsRs></QBXML>");
    QVERIFY(parseAddResponses(state));
    QCOMPARE(shown(state.results),
             shown(Records{info(QStringLiteral("Add Vendor [RequestID:2] Caf\u00e9 & Co"))}));
}

// Each record takes its status and what QuickBooks answered of the record from the response, and
// what the request was about from the writer's note of the same request id: a refused request
// returns no record, so only the note can name it. Both roads (stream and tree) must agree.
void tst_ResponseParser::recordsJoinStatusesWithRequestNotes_data()
{
    QTest::addColumn<bool>("query");
    QTest::addColumn<QString>("element");
    QTest::addColumn<RequestNote>("note");
    // requestKind, recordType, recordName, party, recordId, editSequence, total, action
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<RecordAction>("action");
    QTest::addColumn<bool>("failure");

    // The note lambda fills only the fields a request's builder sets: id, kind, type, name, party
    // and record id.
    const auto note = [](qint64 id,
                         const QString &kind,
                         const QString &type,
                         const QString &name,
                         const QString &party = {},
                         const QString &recordId = {}) {
        RequestNote made;
        made.requestId = id;
        made.requestKind = kind;
        made.recordType = type;
        made.recordName = name;
        made.party = party;
        made.recordId = recordId;
        return made;
    };
    // The response's FullName "Acme" replaces the note's "acme", and ListID and EditSequence come
    // from VendorRet.
    QTest::newRow("vendor created")
        << false
        << "<VendorAddRs requestID=\"3\" statusCode=\"0\" statusSeverity=\"Info\" "
           "statusMessage=\"Status OK\"><VendorRet><ListID>80000004-1</ListID>"
           "<EditSequence>1700000000</EditSequence><Name>Acme</Name><FullName>Acme</FullName>"
           "</VendorRet></VendorAddRs>"
        << note(3, "VendorAdd", "Vendor", "acme")
        << QStringList{"VendorAdd", "Vendor", "Acme", "", "80000004-1", "1700000000", ""}
        << RecordAction::Created << false;
    // A refused request answers no record, so name and type come from the note. recordId stays
    // empty although the note holds "80000009-1": the record id is taken only from the response.
    QTest::newRow("held item refused")
        << false
        << "<ItemNonInventoryModRs requestID=\"9\" statusCode=\"3175\" "
           "statusSeverity=\"Error\" statusMessage=\"Object &quot;80000009-1&quot; specified in "
           "the request cannot be processed because it is already in use.\"/>"
        << note(9, "ItemNonInventoryMod", "ItemNonInventory", "Cabinets:Base", {}, "80000009-1")
        << QStringList{"ItemNonInventoryMod", "ItemNonInventory", "Cabinets:Base", "", "", "", ""}
        << RecordAction::Failed << true;
    // Code 3100 with severity Error gives the action Found and does not count as a failure.
    QTest::newRow("name in use")
        << false
        << "<CustomerAddRs requestID=\"2\" statusCode=\"3100\" statusSeverity=\"Error\" "
           "statusMessage=\"The name &quot;Smith&quot; of the list element is already in "
           "use.\"/>"
        << note(2, "CustomerAdd", "Customer", "Smith")
        << QStringList{"CustomerAdd", "Customer", "Smith", "", "", "", ""} << RecordAction::Found
        << false;
    // An estimate's recordName is its RefNumber, 57. Its party is the header CustomerRef's
    // FullName, Smith:Kitchen, not the line's ItemRef FullName, Tile. Its total is TotalAmount.
    QTest::newRow("estimate numbered")
        << false
        << "<EstimateAddRs requestID=\"20\" statusCode=\"0\" statusSeverity=\"Info\" "
           "statusMessage=\"Status OK\"><EstimateRet><TxnID>1A-1</TxnID><EditSequence>17"
           "</EditSequence><TxnDate>2024-03-01</TxnDate><RefNumber>57</RefNumber><CustomerRef>"
           "<ListID>8-1</ListID><FullName>Smith:Kitchen</FullName></CustomerRef><TotalAmount>"
           "1250.00</TotalAmount><EstimateLineRet><TxnLineID>L</TxnLineID><ItemRef><FullName>"
           "Tile</FullName></ItemRef></EstimateLineRet></EstimateRet></EstimateAddRs>"
        << note(20, "EstimateAdd", "Estimate", "smith:kitchen", "smith:kitchen")
        << QStringList{"EstimateAdd", "Estimate", "57", "Smith:Kitchen", "1A-1", "17", "1250.00"}
        << RecordAction::Created << false;
    QTest::newRow("purchase order refused")
        << false
        << "<PurchaseOrderAddRs requestID=\"21\" statusCode=\"3140\" "
           "statusSeverity=\"Error\" statusMessage=\"There is an invalid reference\"/>"
        << note(21, "PurchaseOrderAdd", "PurchaseOrder", "Acme", "Acme")
        << QStringList{"PurchaseOrderAdd", "PurchaseOrder", "Acme", "Acme", "", "", ""}
        << RecordAction::Failed << true;
    // DataExtRet carries no name or id fields, so the name and party come from the note, and
    // recordId and editSequence stay empty.
    QTest::newRow("custom value")
        << false
        << "<DataExtAddRs requestID=\"12\" statusCode=\"0\" statusSeverity=\"Info\" "
           "statusMessage=\"Status OK\"><DataExtRet><OwnerID>0</OwnerID><DataExtName>Cost Code"
           "</DataExtName><DataExtType>STR255TYPE</DataExtType><DataExtValue>7</DataExtValue>"
           "</DataExtRet></DataExtAddRs>"
        << note(12, "DataExtAdd", "DataExt", "Cost Code of Tile", "Tile")
        << QStringList{"DataExtAdd", "DataExt", "Cost Code of Tile", "Tile", "", "", ""}
        << RecordAction::Created << false;
    // With no note for id 40, kind and type come from the response element's name. Severity Warn
    // with code 530 still counts as Created.
    QTest::newRow("warning without a note")
        << false
        << "<ItemNonInventoryAddRs requestID=\"40\" statusCode=\"530\" "
           "statusSeverity=\"Warn\" statusMessage=\"Something to note\"><ItemNonInventoryRet>"
           "<ListID>80000010-1</ListID><FullName>Grout</FullName></ItemNonInventoryRet>"
           "</ItemNonInventoryAddRs>"
        << RequestNote()
        << QStringList{"ItemNonInventoryAdd", "ItemNonInventory", "Grout", "", "80000010-1", "", ""}
        << RecordAction::Created << false;
    // A query answered with code 500 and no record gives NotFound, not Failed, and keeps the
    // note's name.
    QTest::newRow("item not found")
        << true
        << "<ItemNonInventoryQueryRs requestID=\"5\" statusCode=\"500\" "
           "statusSeverity=\"Warn\" statusMessage=\"could not be found\"/>"
        << note(5, "ItemNonInventoryQuery", "ItemNonInventory", "Tile")
        << QStringList{"ItemNonInventoryQuery", "ItemNonInventory", "Tile", "", "", "", ""}
        << RecordAction::NotFound << false;
    QTest::newRow("item found")
        << true
        << "<ItemNonInventoryQueryRs requestID=\"6\" statusCode=\"0\" statusSeverity=\"Info\" "
           "statusMessage=\"Status OK\"><ItemNonInventoryRet><ListID>8-2</ListID><EditSequence>5"
           "</EditSequence><FullName>Tile</FullName></ItemNonInventoryRet>"
           "</ItemNonInventoryQueryRs>"
        << note(6, "ItemNonInventoryQuery", "ItemNonInventory", "tile")
        << QStringList{"ItemNonInventoryQuery", "ItemNonInventory", "Tile", "", "8-2", "5", ""}
        << RecordAction::Found << false;
    // ListDelRs carries ListID and FullName directly beside its status attributes rather than
    // inside a Ret element, and the parser must read them there. The type comes from the note, and
    // the name becomes Grout instead of the note's id.
    QTest::newRow("deletion answers beside its status")
        << true
        << "<ListDelRs requestID=\"7\" statusCode=\"0\" statusSeverity=\"Info\" "
           "statusMessage=\"Status OK\"><ListDelType>ItemNonInventory</ListDelType><ListID>8-3"
           "</ListID><TimeDeleted>2024-03-01T10:00:00</TimeDeleted><FullName>Grout</FullName>"
           "</ListDelRs>"
        << note(7, "ListDel", "ItemNonInventory", "8-3", {}, "8-3")
        << QStringList{"ListDel", "ItemNonInventory", "Grout", "", "8-3", "", ""}
        << RecordAction::Deleted << false;
    // An update of a job imported before: its estimate modified in place, and refused where
    // QuickBooks holds a newer edit sequence (somebody changed it in between): a failure of that
    // record, never a success.
    QTest::newRow("estimate modified")
        << false
        << "<EstimateModRs requestID=\"8\" statusCode=\"0\" statusSeverity=\"Info\" "
           "statusMessage=\"Status OK\"><EstimateRet><TxnID>13-1</TxnID><EditSequence>1700000001"
           "</EditSequence><RefNumber>12</RefNumber><CustomerRef><FullName>A:B</FullName>"
           "</CustomerRef><TotalAmount>120.00</TotalAmount></EstimateRet></EstimateModRs>"
        << note(8, "EstimateMod", "Estimate", "A:B", "A:B", "13-1")
        << QStringList{"EstimateMod", "Estimate", "12", "A:B", "13-1", "1700000001", "120.00"}
        << RecordAction::Modified << false;
    // With code 3200 nothing of the record comes back, so recordId is empty although the note has
    // 13-1.
    QTest::newRow("estimate modification with a stale edit sequence")
        << false
        << "<EstimateModRs requestID=\"9\" statusCode=\"3200\" statusSeverity=\"Error\" "
           "statusMessage=\"The provided edit sequence &quot;1700000000&quot; is out-of-date. \"/>"
        << note(9, "EstimateMod", "Estimate", "A:B", "A:B", "13-1")
        << QStringList{"EstimateMod", "Estimate", "A:B", "A:B", "", "", ""} << RecordAction::Failed
        << true;
    // The deleted PO's RefNumber, 7, becomes its name. The party, Stone Co, comes only from the
    // note.
    QTest::newRow("purchase order of a dropped vendor deleted")
        << false
        << "<TxnDelRs requestID=\"10\" statusCode=\"0\" statusSeverity=\"Info\" "
           "statusMessage=\"Status OK\"><TxnDelType>PurchaseOrder</TxnDelType><TxnID>20-1</TxnID>"
           "<TimeDeleted>2024-03-01T10:00:00</TimeDeleted><RefNumber>7</RefNumber></TxnDelRs>"
        << note(10, "TxnDel", "PurchaseOrder", "20-1", "Stone Co", "20-1")
        << QStringList{"TxnDel", "PurchaseOrder", "7", "Stone Co", "20-1", "", ""}
        << RecordAction::Deleted << false;
    // A note is found by the request id as the request wrote it.
    QTest::newRow("request id spelled otherwise")
        << false
        << "<DataExtAddRs requestID=\"012\" statusCode=\"0\" statusSeverity=\"Info\" "
           "statusMessage=\"Status OK\"/>"
        << note(12, "DataExtAdd", "DataExt", "Cost Code of Tile", "Tile")
        << QStringList{"DataExtAdd", "DataExt", "", "", "", "", ""} << RecordAction::Created
        << false;
}

void tst_ResponseParser::recordsJoinStatusesWithRequestNotes()
{
    QFETCH(bool, query);
    QFETCH(QString, element);
    QFETCH(RequestNote, note);
    QFETCH(QStringList, fields);
    QFETCH(RecordAction, action);
    QFETCH(bool, failure);

    // A note of another request beside it must not be taken.
    RequestNote other;
    other.requestId = 99;
    other.requestKind = QStringLiteral("AccountAdd");
    other.recordName = QStringLiteral("not this one");
    for (const ResponseReading reading : {ResponseReading::StreamOnly, ResponseReading::TreeOnly}) {
        qbxml::ExchangeState state;
        (query ? state.queryResponse : state.importResponse) = response(element);
        (query ? state.queryNotes : state.importNotes) = {other, note};
        QVERIFY(query ? parseQueryResponses(state, reading) : parseAddResponses(state, reading));
        QCOMPARE(state.results.size(), 1);
        const ResultRecord &record = state.results.first();
        QCOMPARE((QStringList{record.requestKind,
                              record.recordType,
                              record.recordName,
                              record.party,
                              record.recordId,
                              record.editSequence,
                              record.total}),
                 fields);
        QCOMPARE(record.action, action);
        QCOMPARE(isFailure(record), failure);
        // The record's kind is Error exactly when it is a failure. A 3100 status therefore has a
        // non-Error kind although its severity says Error.
        QCOMPARE(record.kind == ResultKind::Error, failure);
        QVERIFY(record.requestId > 0);
        // The displayed message must still contain the raw statusMessage, alongside the separate
        // fields checked above.
        QVERIFY(record.message.contains(record.statusMessage));
    }
}

void tst_ResponseParser::oneRuleForFailure_data()
{
    QTest::addColumn<QString>("severity");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("failure");
    QTest::newRow("ok") << "Info"
                        << "0" << false;
    QTest::newRow("warning") << "Warn"
                             << "530" << false;
    QTest::newRow("name in use") << "Error"
                                 << "3100" << false;
    // QuickBooks says "already in use" of a record another user holds: nothing was saved.
    QTest::newRow("held list record") << "Error"
                                      << "3175" << true;
    QTest::newRow("held customer of a transaction") << "Error"
                                                    << "3176" << true;
    QTest::newRow("modified by another user") << "Error"
                                              << "3180" << true;
    QTest::newRow("out-of-date edit sequence") << "Error"
                                               << "3200" << true;
}

void tst_ResponseParser::oneRuleForFailure()
{
    QFETCH(QString, severity);
    QFETCH(QString, code);
    QFETCH(bool, failure);
    // Failure is decided four ways: from severity and code, from a record whose kind comes from
    // statusKind, from recordAction, and for a run record from kind alone. All must agree in each
    // row.
    QCOMPARE(isFailureStatus(severity, code), failure);
    ResultRecord record;
    record.requestId = 4;
    record.statusSeverity = severity;
    record.statusCode = code;
    record.kind = statusKind(severity, code);
    QCOMPARE(isFailure(record), failure);
    QCOMPARE(recordAction(u"ItemNonInventoryMod", severity, code) == RecordAction::Failed, failure);

    // A record of the run itself fails by its kind alone.
    const ResultRecord run{failure ? ResultKind::Error : ResultKind::Warning, "Program Error: x"};
    QCOMPARE(isFailure(run), failure);
}

// Rows include malformed documents as well as valid variations. Only agreement is checked, so a
// document the tree road refuses must be refused by the stream reader too, with the same records.
void tst_ResponseParser::plainReaderReadsAsTheOtherRoads_data()
{
    QTest::addColumn<QString>("text");
    const QString vendor = QStringLiteral(
        "<VendorAddRs requestID=\"1\" statusCode=\"0\" statusSeverity=\"Info\" "
        "statusMessage=\"Status OK\">\n  <VendorRet>\n    <ListID>80-1</ListID>\n    "
        "<EditSequence>17</EditSequence>\n    <FullName>Acme &amp; Sons</FullName>\n  "
        "</VendorRet>\n</VendorAddRs>\n");
    const QString estimate = QStringLiteral(
        "<EstimateAddRs requestID=\"2\" statusCode=\"0\" statusSeverity=\"Info\" "
        "statusMessage=\"Status OK\"><EstimateRet><TxnID>1-2</TxnID><RefNumber>57</RefNumber>"
        "<CustomerRef><FullName>Smith:Kitchen</FullName></CustomerRef><TotalAmount>9.50"
        "</TotalAmount></EstimateRet></EstimateAddRs>\n");
    const QString held = QStringLiteral(
        "<ItemNonInventoryModRs requestID=\"3\" statusCode=\"3175\" statusSeverity=\"Error\" "
        "statusMessage=\"There was an error when modifying &quot;Cab&quot; &lt;in use&gt;\"/>\n");
    // The default declaration has a blank before "?>" and a line break after it. Rows below drop
    // it or vary it.
    auto document = [](const QString &body,
                       const QString &declaration = QStringLiteral("<?xml version=\"1.0\" ?>\n")) {
        return declaration + QStringLiteral("<QBXML>\n<QBXMLMsgsRs>\n") + body
            + QStringLiteral("</QBXMLMsgsRs>\n</QBXML>\n");
    };
    const QString plain = vendor + estimate + held;
    QTest::newRow("as the sandbox writes it") << document(plain);
    QTest::newRow("no declaration") << document(plain, QString());
    QTest::newRow("declaration without a blank")
        << document(plain, QStringLiteral("<?xml version=\"1.0\"?>"));
    QTest::newRow("declaration with an encoding")
        << document(plain, QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"));
    QTest::newRow("comment between statuses")
        << document(vendor + QStringLiteral("<!-- x -->") + estimate + held);
    QTest::newRow("comment inside a record") << document(
        QString(vendor).replace(QStringLiteral("<FullName>"), QStringLiteral("<!--c--><FullName>"))
        + estimate);
    QTest::newRow("CDATA in a field")
        << document(vendor
                    + QString(estimate).replace(QStringLiteral("<RefNumber>57"),
                                                QStringLiteral("<RefNumber><![CDATA[5<7]]>")));
    QTest::newRow("carriage returns")
        << document(plain).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    // This mixes predefined entities with decimal and hexadecimal references, including one
    // outside the basic plane written both ways, and literal non-ASCII characters.
    QTest::newRow("references") << document(
        QString(vendor).replace(QStringLiteral("Acme &amp; Sons"),
                                QStringLiteral(
                                    "A&lt;&gt;&apos;&#233;&#xE9;&#x1F600;&#128512;\u00e9\u20ac"))
        + estimate);
    QTest::newRow("a character outside the basic plane as it stands") << document(
        QString(vendor).replace(QStringLiteral("Acme"), QString::fromUcs4(U"\U0001F600")));
    // nbsp is not among XML's predefined entities, and &#1; refers to a character XML 1.0 forbids.
    QTest::newRow("unknown entity")
        << document(QString(vendor).replace(QStringLiteral("&amp;"), QStringLiteral("&nbsp;")));
    QTest::newRow("reference to a character XML forbids")
        << document(QString(vendor).replace(QStringLiteral("&amp;"), QStringLiteral("&#1;")));
    QTest::newRow("mismatched end tag") << document(
        QString(vendor).replace(QStringLiteral("</FullName>"), QStringLiteral("</Fullname>")));
    QTest::newRow("attribute given twice")
        << document(QString(held).replace(QStringLiteral("requestID=\"3\""),
                                          QStringLiteral("requestID=\"3\" requestID=\"4\"")));
    // Text, a comment, or a second root after the closing QBXML tag are each tried; whether the
    // document is accepted or refused, all roads must agree.
    QTest::newRow("text after the document") << document(plain) + QStringLiteral("x");
    QTest::newRow("comment after the document")
        << document(plain) + QStringLiteral("<!-- end -->\n");
    QTest::newRow("second document element") << document(plain) + QStringLiteral("<QBXML/>");
    QTest::newRow("blank field") << document(
        QString(vendor).replace(QStringLiteral("Acme &amp; Sons"), QStringLiteral("  ")));
    QTest::newRow("blanks inside tags and single quotes") << document(
        QStringLiteral("<VendorAddRs\trequestID = '1'\n statusCode='0' statusSeverity=\"Info\" "
                       "statusMessage='a \"q\" &gt; b' >\n<VendorRet ><FullName "
                       ">V</FullName\n></VendorRet></VendorAddRs >\n")
        + held);
    QTest::newRow("tab in an attribute value") << document(
        QString(held).replace(QStringLiteral("There was"), QStringLiteral("There\twas")));
    QTest::newRow("]]> in a text")
        << document(QString(vendor).replace(QStringLiteral("Acme"), QStringLiteral("A]]>")));
    QTest::newRow("] alone in a text")
        << document(QString(vendor).replace(QStringLiteral("Acme"), QStringLiteral("A]] ]")));
    QTest::newRow("name beyond ASCII") << document(
        QString(vendor).replace(QStringLiteral("EditSequence"), QStringLiteral("\u00c9dit")));
    QTest::newRow("status inside a status") << document(
        QString(vendor).replace(QStringLiteral("<ListID>80-1"),
                                QStringLiteral("<ListID>") + held + QStringLiteral("80-1")));
    // Twelve characters are cut off the end, so the closing tags are incomplete.
    QTest::newRow("truncated") << document(plain).chopped(12);
    QTest::newRow("empty") << QString();
}

void tst_ResponseParser::plainReaderReadsAsTheOtherRoads()
{
    QFETCH(QString, text);
    struct Read
    {
        bool read;
        Records results;
        QString estimateNumber;
    };
    auto notes = [] {
        RequestNote note;
        note.requestId = 1;
        note.requestKind = QStringLiteral("VendorAdd");
        note.recordType = QStringLiteral("Vendor");
        note.recordName = QStringLiteral("Acme");
        return RequestNotes{note};
    };
    auto whole = [&](ResponseReading reading) {
        JobState state;
        state.importResponse = text;
        state.importNotes = notes();
        const bool read = parseAddResponses(state, reading);
        return Read{read, state.results, state.estimateNumber};
    };
    // The tree road is the reference; StreamReaderFirst must match it in success, records and
    // estimate number.
    const Read tree = whole(ResponseReading::TreeOnly);
    const Read streamReader = whole(ResponseReading::StreamReaderFirst);
    QCOMPARE(streamReader.read, tree.read);
    QCOMPARE(streamReader.results, tree.results);
    QCOMPARE(streamReader.estimateNumber, tree.estimateNumber);

    // The program's road, the text in pieces of every size from one character.
    for (const qsizetype pieceSize :
         {qsizetype(1), qsizetype(2), qsizetype(7), qsizetype(64), text.size() + 1}) {
        JobState state;
        state.importNotes = notes();
        ResponseStatusReader reader;
        for (qsizetype at = 0; at < text.size(); at += pieceSize)
            reader.receive(QStringView(text).mid(at, pieceSize));
        const bool read
            = parseAddResponses(state, reader, [&text] { return common::Result<QString>(text); });
        const QByteArray where = "pieces of " + QByteArray::number(pieceSize);
        QVERIFY2(read == tree.read, where.constData());
        QVERIFY2(state.results == tree.results, where.constData());
        QVERIFY2(state.estimateNumber == tree.estimateNumber, where.constData());
    }
}

// A large answer's statuses are kept compactly while the exchange runs; each must come back with
// the texts it was answered with, across many statuses of interleaved kinds, texts beyond Latin-1,
// a text longer than the room statuses are kept in, messages repeated and not.
void tst_ResponseParser::manyStatusesKeepTheirTexts()
{
    QString body;
    Records items;
    Records values;
    // Ids not divisible by 3 are item adds (600) and the rest custom values (300), interleaved.
    // Every seventh item is a warning with code 530, and every fifth has its own message.
    for (int id = 1; id <= 900; ++id) {
        const QString number = QString::number(id);
        if (id % 3 != 0) {
            QString name = QStringLiteral("Caf\u00e9 \U0001F600 Item ") + number;
            // Id 500 is an item (500 % 3 == 2). Its name is over 40000 characters, longer than one
            // 4096-character piece below.
            if (id == 500)
                name += QString(40000, QLatin1Char('x'));
            const QString message
                = id % 5 == 0 ? QStringLiteral("Note ") + number : QStringLiteral("Status OK");
            body += QStringLiteral("<ItemNonInventoryAddRs requestID=\"%1\" statusCode=\"%2\" "
                                   "statusSeverity=\"%3\" statusMessage=\"%4\">"
                                   "<ItemNonInventoryRet><ListID>80-%1</ListID><EditSequence>%5"
                                   "</EditSequence><FullName>%6</FullName></ItemNonInventoryRet>"
                                   "</ItemNonInventoryAddRs>")
                        .arg(number,
                             id % 7 == 0 ? QStringLiteral("530") : QStringLiteral("0"),
                             id % 7 == 0 ? QStringLiteral("Warn") : QStringLiteral("Info"),
                             message,
                             QString::number(1700000000 + id / 10),
                             name);
            ResultRecord record{id % 7 == 0 ? ResultKind::Warning : ResultKind::Information,
                                QStringLiteral("Add Item [RequestID:") + number
                                    + QStringLiteral("] ") + message};
            record.requestId = id;
            record.requestKind = QStringLiteral("ItemNonInventoryAdd");
            record.statusCode = id % 7 == 0 ? QStringLiteral("530") : QStringLiteral("0");
            record.statusSeverity = id % 7 == 0 ? QStringLiteral("Warn") : QStringLiteral("Info");
            record.statusMessage = message;
            record.recordType = QStringLiteral("ItemNonInventory");
            record.recordName = name;
            record.recordId = QStringLiteral("80-") + number;
            // id / 10 makes ten neighbouring ids share an edit sequence, e.g. ids 10 to 19 all
            // give 1700000001.
            record.editSequence = QString::number(1700000000 + id / 10);
            record.action = RecordAction::Created;
            items.append(record);
        } else {
            body += status(QStringLiteral("DataExtAddRs"),
                           number,
                           QStringLiteral("Info"),
                           QStringLiteral("Status OK"));
            ResultRecord record{ResultKind::Information,
                                QStringLiteral("Add Custom Data [RequestID:") + number
                                    + QStringLiteral("] Status OK")};
            record.requestId = id;
            record.requestKind = QStringLiteral("DataExtAdd");
            record.statusCode = QStringLiteral("0");
            record.statusSeverity = QStringLiteral("Info");
            record.statusMessage = QStringLiteral("Status OK");
            record.recordType = QStringLiteral("DataExt");
            record.action = RecordAction::Created;
            values.append(record);
        }
    }
    const QString text = response(body);
    // Item records come before custom-value records because results are grouped by response kind,
    // even though the statuses alternate.
    const Records expected = items + values;

    JobState tree;
    tree.importResponse = text;
    QVERIFY(parseAddResponses(tree, ResponseReading::TreeOnly));
    QCOMPARE(tree.results.size(), expected.size());
    for (qsizetype index = 0; index < expected.size(); ++index)
        QVERIFY2(tree.results.at(index) == expected.at(index), qPrintable(QString::number(index)));

    JobState streamed;
    ResponseStatusReader reader;
    // 4096-character pieces split statuses, and the long name spans several pieces.
    for (qsizetype at = 0; at < text.size(); at += 4096)
        reader.receive(QStringView(text).mid(at, 4096));
    // The fallback supplies empty text, so the results can only come from what the reader kept
    // while receiving.
    QVERIFY(parseAddResponses(streamed, reader, [] { return common::Result<QString>(QString()); }));
    QCOMPARE(streamed.results, expected);
}

QTEST_GUILESS_MAIN(tst_ResponseParser)
#include "tst_responseparser.moc"
