// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/windows1252.h"
#include "qbxml/exchange.h"
#include "qbxml/jobrecords.h"
#include "qbxml/jobstate.h"
#include "qbxml/requestdocument.h"
#include "qbxml/requests/lists.h"
#include "qbxml/responseparser.h"
#include "support/fakeprocessor.h"
#include "support/recordinguserinterface.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace qbxml;
using testsupport::hostQueryResponse;

namespace {

// Reads the raw bytes of a log in the current CORVIX_HOME. A missing file yields a visible marker,
// so a comparison fails with readable text instead of matching empty bytes.
QByteArray readLog(const QString &name)
{
    QFile file(QDir(qEnvironmentVariable("CORVIX_HOME")).filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<missing>");
    return file.readAll();
}

bool logExists(const QString &name)
{
    return QFile::exists(QDir(qEnvironmentVariable("CORVIX_HOME")).filePath(name));
}

} // namespace

// Drives ExchangeSession against a scripted processor backend, checking the calls made, the logs
// written and the texts kept in JobState.
class tst_Exchange : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void importExchangeLogsSendsAndCloses();
    void channelsKeepTheirOwnLogsAndTexts_data();
    void channelsKeepTheirOwnLogsAndTexts();
    void failureAfterBeginSessionStillEndsSessionAndConnection_data();
    void failureAfterBeginSessionStillEndsSessionAndConnection();
    void failureWhileTheCallerBuildsEndsTheSession();
    void logThatCannotBeWrittenIsAnError();
    void queryExchangeInsideAnOpenImportSession();
    void responseInPiecesIsLoggedAndReadAsAWhole_data();
    void responseInPiecesIsLoggedAndReadAsAWhole();
    void failureAfterAFirstPieceLeavesNoAnswer();
    void latin1BytesAreTheTextSent_data();
    void latin1BytesAreTheTextSent();
    void queryTextsKeptAsTheStateSays_data();
    void queryTextsKeptAsTheStateSays();

private:
    // Held by pointer so init() can replace it before each test function. Replacing it removes the
    // previous directory, and every test starts with an empty home, which the file count in
    // channelsKeepTheirOwnLogsAndTexts depends on.
    std::unique_ptr<QTemporaryDir> m_home;
};

void tst_Exchange::init()
{
    // QtTest calls init() before each test function.
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("CORVIX_HOME", QFile::encodeName(m_home->path()));
}

void tst_Exchange::importExchangeLogsSendsAndCloses()
{
    qbxml::JobState state;
    state.settings.companyFile = QStringLiteral("C:\\Jobs\\Company.qbw");
    testsupport::ProcessorScript script;
    const QString response = QStringLiteral(
        "<?xml version=\"1.0\" ?><QBXML><QBXMLMsgsRs><VendorAddRs requestID=\"1\" "
        "statusCode=\"0\" statusSeverity=\"Info\" statusMessage=\"Status OK\"><VendorRet>"
        "<Name>Caf\u00e9 \u2603</Name></VendorRet></VendorAddRs></QBXMLMsgsRs></QBXML>");
    // Two scripted answers: the host query listing the versions 2.0 and 13.0, then the import's
    // answer. The request header below carries 13.0.
    script.responses << hostQueryResponse({QStringLiteral("2.0"), QStringLiteral("13.0")})
                     << response;
    testsupport::RecordingUserInterface ui;

    ExchangeSession session(script.factory(), state.settings.companyFile, state, Channel::Import);
    RequestDocument document(state.requestCounter);
    VendorRecord vendor;
    // A Latin-1 letter, a Windows-1252-only letter, one outside both (also as a surrogate pair)
    // and the text the encoding rewrite looks for, all in the data.
    vendor.name = QStringLiteral("Caf\u00e9 \u20ac \u2603 ") + QString::fromUcs4(U"\U0001F600")
        + QStringLiteral(" xml version=\"1.0\"");
    addVendor(document, vendor);
    // send returns the backend's response text.
    QCOMPARE(session.send(document, ui), response);

    // The sequence is: open, begin on the company file, one processRequest for the version query
    // and one for the document, then end and close, in that order.
    QCOMPARE(script.calls,
             (QStringList{QStringLiteral("openConnection 330 Corvix"),
                          QStringLiteral("beginSession C:\\Jobs\\Company.qbw 2"),
                          QStringLiteral("processRequest ticket-1"),
                          QStringLiteral("processRequest ticket-1"),
                          QStringLiteral("endSession ticket-1"),
                          QStringLiteral("closeConnection")}));

    // The request text is the two declaration lines followed by the document's body.
    const QString body = document.toString();
    const QString requestText
        = QStringLiteral("<?xml version=\"1.0\"?>\r\n<?qbxml version=\"13.0\"?>") + body;
    // The log shows the text before the encoding declaration was added, in Windows-1252; only
    // what that code page cannot hold is a character reference.
    const QByteArray requestLog = readLog(QStringLiteral("XMLreq.log"));
    QVERIFY(!requestLog.contains("encoding"));
    // In Windows-1252, é is the byte E9 and € the byte 80. The snowman and the emoji are decimal
    // references, the emoji as one reference for its code point rather than one per surrogate
    // half.
    QVERIFY2(requestLog.contains("<Name>Caf\xE9 \x80 &#9731; &#128512; xml version=\"1.0\"</Name>"),
             requestLog.constData());
    QVERIFY(requestLog.startsWith("<?xml version=\"1.0\"?>\r\n<?qbxml version=\"13.0\"?><QBXML>"));
    // Each log ends with an added CRLF.
    QVERIFY(requestLog.endsWith("</QBXML>\r\n"));

    // The text sent declares ISO-8859-1, everywhere the declaration text occurs, and carries
    // every character beyond Latin-1 as a reference.
    QString sent = requestText;
    // Every occurrence is replaced, including the one inside the vendor's name, because the sender
    // rewrites them all and not only the header.
    sent.replace(QStringLiteral("xml version=\"1.0\""),
                 QStringLiteral("xml version=\"1.0\" encoding=\"ISO-8859-1\""));
    // € is in Windows-1252 but not in Latin-1, so the log keeps it as a byte while the text sent
    // carries it as a reference.
    sent.replace(QStringLiteral("\u20ac"), QStringLiteral("&#8364;"));
    sent.replace(QStringLiteral("\u2603"), QStringLiteral("&#9731;"));
    sent.replace(QString::fromUcs4(U"\U0001F600"), QStringLiteral("&#128512;"));
    QVERIFY(sent.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n")));
    QVERIFY(sent.contains(QStringLiteral(
        "Caf\u00e9 &#8364; &#9731; &#128512; xml version=\"1.0\" encoding=\"ISO-8859-1\"</Name>")));
    // Request 0 is the version query, so request 1 is the document. The state keeps exactly what
    // was sent.
    QCOMPARE(script.requests.value(1), sent);
    QCOMPARE(state.importRequest, sent);

    QCOMPARE(state.importResponse, response);
    // The response log applies the same Windows-1252 rule: é stays a byte, the snowman becomes a
    // reference.
    QCOMPARE(readLog(QStringLiteral("XMLres.log")),
             common::encodeWindows1252(
                 QString(response).replace(QStringLiteral("\u2603"), QStringLiteral("&#9731;")))
                 + "\r\n");
    // An import leaves the query channel's texts untouched.
    QVERIFY(state.queryRequest.isEmpty());
    QVERIFY(state.queryResponse.isEmpty());
    QVERIFY(ui.messages.isEmpty());
}

void tst_Exchange::channelsKeepTheirOwnLogsAndTexts_data()
{
    // Each channel writes its own pair of logs.
    QTest::addColumn<Channel>("channel");
    QTest::addColumn<QString>("requestLog");
    QTest::addColumn<QString>("responseLog");
    QTest::newRow("import") << Channel::Import << QStringLiteral("XMLreq.log")
                            << QStringLiteral("XMLres.log");
    QTest::newRow("query") << Channel::Query << QStringLiteral("REQ_XMLreq.log")
                           << QStringLiteral("REQ_XMLres.log");
    QTest::newRow("delete") << Channel::Delete << QStringLiteral("DEL_XMLreq.log")
                            << QStringLiteral("DEL_XMLres.log");
}

void tst_Exchange::channelsKeepTheirOwnLogsAndTexts()
{
    QFETCH(Channel, channel);
    QFETCH(QString, requestLog);
    QFETCH(QString, responseLog);

    qbxml::JobState state;
    testsupport::ProcessorScript script;
    testsupport::RecordingUserInterface ui;
    // The first response is longer than the second, so a log that was appended to, or overwritten
    // without being truncated, would show leftover bytes.
    const QString firstResponse = QStringLiteral("<QBXML><QBXMLMsgsRs>a long first response"
                                                 "</QBXMLMsgsRs></QBXML>");
    const QString secondResponse = QStringLiteral("<QBXML/>");
    // Each exchange uses two answers, the host query and the document's answer.
    script.responses << hostQueryResponse({QStringLiteral("16.0")}) << firstResponse
                     << hostQueryResponse({QStringLiteral("16.0")}) << secondResponse;

    {
        ExchangeSession session(script.factory(), state.settings.companyFile, state, channel);
        RequestDocument document(state.requestCounter);
        addVendor(document, {});
        session.send(document, ui);
    }
    // The second exchange sends a document without requests: it still goes out, and both logs
    // are replaced, not appended to.
    ExchangeSession session(script.factory(), state.settings.companyFile, state, channel);
    const RequestDocument empty(state.requestCounter);
    session.send(empty, ui);

    // Two spaces: the company file in a default JobState is empty.
    QVERIFY(script.calls.contains(QStringLiteral("beginSession  2")));
    const QString sent = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<?qbxml version=\"16.0\"?>"
        "<QBXML><QBXMLMsgsRq onError=\"continueOnError\"/></QBXML>");
    // Index 3 is the second exchange's document, after two version queries and the first document.
    QCOMPARE(script.requests.value(3), sent);
    QCOMPARE(readLog(requestLog),
             QByteArray("<?xml version=\"1.0\"?>\r\n<?qbxml version=\"16.0\"?>"
                        "<QBXML><QBXMLMsgsRq onError=\"continueOnError\"/></QBXML>\r\n"));
    QCOMPARE(readLog(responseLog), QByteArray("<QBXML/>\r\n"));

    // Only the import channel fills the import fields; query and delete both fill the query
    // fields.
    const bool import = channel == Channel::Import;
    QCOMPARE(import ? state.importRequest : state.queryRequest, sent);
    QCOMPARE(import ? state.importResponse : state.queryResponse, secondResponse);
    QVERIFY((import ? state.queryRequest : state.importRequest).isEmpty());
    QVERIFY((import ? state.queryResponse : state.importResponse).isEmpty());
    // Two files only: the second exchange replaced the first one's logs under the same names, and
    // no other channel's logs exist.
    QCOMPARE(QDir(m_home->path()).entryList(QDir::Files).size(), 2);
}

void tst_Exchange::failureAfterBeginSessionStillEndsSessionAndConnection_data()
{
    // An occurrence counts calls of that operation, so "processRequest 2" fails the second
    // processRequest, which is the document after the version query.
    QTest::addColumn<QStringList>("failing"); // "operation occurrence", each failing with its name
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("calls");

    const QString open = QStringLiteral("openConnection 330 Corvix");
    const QString begin = QStringLiteral("beginSession  2");
    const QString process = QStringLiteral("processRequest ticket-1");
    const QString end = QStringLiteral("endSession ticket-1");
    const QString close = QStringLiteral("closeConnection");

    QTest::newRow("request fails")
        << QStringList{QStringLiteral("processRequest 2")} << QStringLiteral("processRequest")
        << QStringList{open, begin, process, process, end, close};
    QTest::newRow("version query fails")
        << QStringList{QStringLiteral("processRequest 1")} << QStringLiteral("processRequest")
        << QStringList{open, begin, process, end, close};
    // The clean-up calls fail too: the error that started it is the one reported.
    QTest::newRow("request and clean-up fail")
        << QStringList{QStringLiteral("processRequest 2"),
                       QStringLiteral("endSession 1"),
                       QStringLiteral("closeConnection 1")}
        << QStringLiteral("processRequest")
        << QStringList{open, begin, process, process, end, close};
    QTest::newRow("ending the session fails")
        << QStringList{QStringLiteral("endSession 1")} << QStringLiteral("endSession")
        << QStringList{open, begin, process, process, end, close};
    QTest::newRow("closing the connection fails")
        << QStringList{QStringLiteral("closeConnection 1")} << QStringLiteral("closeConnection")
        << QStringList{open, begin, process, process, end, close};
    // A session that never began is not ended, but the connection is still closed.
    QTest::newRow("session does not begin")
        << QStringList{QStringLiteral("beginSession 1")} << QStringLiteral("beginSession")
        << QStringList{open, begin, close};
    // Without a connection nothing else is called.
    QTest::newRow("no connection") << QStringList{QStringLiteral("openConnection 1")}
                                   << QStringLiteral("openConnection") << QStringList{open};
}

void tst_Exchange::failureAfterBeginSessionStillEndsSessionAndConnection()
{
    QFETCH(QStringList, failing);
    QFETCH(QString, error);
    QFETCH(QStringList, calls);

    qbxml::JobState state;
    testsupport::ProcessorScript script;
    script.responses << hostQueryResponse({QStringLiteral("16.0")}) << QStringLiteral("<QBXML/>");
    for (const QString &failure : std::as_const(failing)) {
        const QString operation = failure.section(QLatin1Char(' '), 0, 0);
        // The failure's message is the operation's own name, so the description caught names the
        // call that failed.
        script.failOn(operation, operation, failure.section(QLatin1Char(' '), 1).toInt());
    }
    testsupport::RecordingUserInterface ui;

    try {
        ExchangeSession session(script.factory(),
                                state.settings.companyFile,
                                state,
                                Channel::Import);
        const RequestDocument document(state.requestCounter);
        session.send(document, ui);
        // Reached only if send returns normally.
        QFAIL("the failure did not reach the caller");
    } catch (const processor::ProcessorError &caught) {
        // When the clean-up calls fail too, the description is still that of the first failure.
        QCOMPARE(caught.description(), error);
    }
    QCOMPARE(script.calls, calls);
}

// An exception thrown by the caller between construction and send has to unwind the session: the
// recorded calls end the session and close the connection without any processRequest.
void tst_Exchange::failureWhileTheCallerBuildsEndsTheSession()
{
    qbxml::JobState state;
    testsupport::ProcessorScript script;
    try {
        ExchangeSession session(script.factory(),
                                state.settings.companyFile,
                                state,
                                Channel::Import);
        throw std::out_of_range("custom-field column out of range");
    } catch (const std::out_of_range &) {
    }
    QCOMPARE(script.calls,
             (QStringList{QStringLiteral("openConnection 330 Corvix"),
                          QStringLiteral("beginSession  2"),
                          QStringLiteral("endSession ticket-1"),
                          QStringLiteral("closeConnection")}));
}

void tst_Exchange::logThatCannotBeWrittenIsAnError()
{
    // The home points at a folder that does not exist, so the request log cannot be created.
    qputenv("CORVIX_HOME", QFile::encodeName(m_home->filePath(QStringLiteral("missing-folder"))));
    qbxml::JobState state;
    testsupport::ProcessorScript script;
    script.responses << hostQueryResponse({QStringLiteral("16.0")});
    testsupport::RecordingUserInterface ui;
    try {
        ExchangeSession session(script.factory(), state.settings.companyFile, state, Channel::Query);
        session.send(RequestDocument(state.requestCounter), ui);
        QFAIL("an unwritable log was not reported");
    } catch (const processor::ProcessorError &caught) {
        QVERIFY2(caught.description().contains(QStringLiteral("REQ_XMLreq.log")),
                 qPrintable(caught.description()));
    }
    // Nothing is sent without its log; the session is still closed.
    QCOMPARE(script.requests.size(), 1);
    // mid(3) skips open, begin and the version query.
    QCOMPARE(script.calls.mid(3),
             (QStringList{QStringLiteral("endSession ticket-1"),
                          QStringLiteral("closeConnection")}));
}

// A query session opens and closes while an import session stays open, and both draw request ids
// from the same counter.
void tst_Exchange::queryExchangeInsideAnOpenImportSession()
{
    qbxml::JobState state;
    testsupport::ProcessorScript script;
    script.responses << hostQueryResponse({QStringLiteral("16.0")}) << QStringLiteral("<Q/>")
                     << hostQueryResponse({QStringLiteral("16.0")}) << QStringLiteral("<I/>");
    testsupport::RecordingUserInterface ui;

    ExchangeSession import(script.factory(), state.settings.companyFile, state, Channel::Import);
    RequestDocument importDocument(state.requestCounter);
    addVendor(importDocument, {});
    {
        ExchangeSession query(script.factory(), state.settings.companyFile, state, Channel::Query);
        RequestDocument queryDocument(state.requestCounter);
        queryDocument.appendRequest(QStringLiteral("ItemNonInventoryQueryRq"));
        query.send(queryDocument, ui);
    }
    addVendor(importDocument, {});
    import.send(importDocument, ui);

    QCOMPARE(state.queryResponse, QStringLiteral("<Q/>"));
    QCOMPARE(state.importResponse, QStringLiteral("<I/>"));
    // Ids follow the order of building, across both documents.
    QVERIFY(
        state.queryRequest.contains(QStringLiteral("<ItemNonInventoryQueryRq requestID=\"2\"/>")));
    QVERIFY(state.importRequest.contains(QStringLiteral("<VendorAddRq requestID=\"3\">")));
    // endSession appears twice, once per session, and closeConnection comes last.
    QCOMPARE(script.calls.count(QStringLiteral("endSession ticket-1")), 2);
    QCOMPARE(script.calls.last(), QStringLiteral("closeConnection"));
    QCOMPARE(readLog(QStringLiteral("REQ_XMLres.log")), QByteArray("<Q/>\r\n"));
    QCOMPARE(readLog(QStringLiteral("XMLres.log")), QByteArray("<I/>\r\n"));
    // No delete exchange took place, so its logs are absent.
    QVERIFY(!logExists(QStringLiteral("DEL_XMLreq.log")));
}

namespace {

// An import's answer: a vendor whose name holds a Windows-1252 letter, one beyond the code page
// and a surrogate pair, and an estimate; fullName is the vendor's FullName.
QString importAnswer(const QString &fullName)
{
    // The estimate's RefNumber 12 is what the tests expect to find as the estimate number.
    return QStringLiteral(
               "<?xml version=\"1.0\" ?>\n<QBXML><QBXMLMsgsRs>\n<VendorAddRs requestID=\"1\" "
               "statusCode=\"0\" statusSeverity=\"Info\" statusMessage=\"Status OK\">"
               "<VendorRet><ListID>80000001-1</ListID><EditSequence>17</EditSequence>"
               "<FullName>%1</FullName></VendorRet></VendorAddRs>\n<EstimateAddRs "
               "requestID=\"2\" statusCode=\"0\" statusSeverity=\"Info\" statusMessage="
               "\"Status OK\"><EstimateRet><TxnID>1-2</TxnID><RefNumber>12</RefNumber>"
               "<CustomerRef><FullName>Smith:Kitchen</FullName></CustomerRef>"
               "<TotalAmount>10.00</TotalAmount></EstimateRet></EstimateAddRs>\n"
               "</QBXMLMsgsRs></QBXML>\n")
        .arg(fullName);
}

// The response log and the records of one import exchange whose answer comes as the script says.
struct PiecesOutcome
{
    QByteArray log;
    QList<ResultRecord> results;
    QString estimateNumber;
    QString keptResponse;
    QStringList requests; // as the backend was handed them
    QString keptRequest;
};

// Runs one import exchange whose answer the script hands over in pieces of pieceSize characters (0
// hands it over whole), optionally after a falseStart text that is taken back. Import texts are
// not kept, so the response is read from the stream and from the log.
PiecesOutcome importInPieces(const QString &answer, int pieceSize, const QString &falseStart)
{
    qbxml::JobState state;
    state.keepImportTexts = false;
    testsupport::ProcessorScript script;
    script.pieceSize = pieceSize;
    script.falseStart = falseStart;
    script.responses << hostQueryResponse({QStringLiteral("16.0")}) << answer;
    testsupport::RecordingUserInterface ui;
    ExchangeSession session(script.factory(), state.settings.companyFile, state, Channel::Import);
    RequestDocument document(state.requestCounter);
    addVendor(document, {});
    // Notes are set from the document before parsing, as the reference below does too.
    state.importNotes = document.notes();
    ResponseStatusReader reader;
    session.sendText(document.toString(), ui, &reader);
    // The callback supplies the logged import response for the case where the streamed text is not
    // enough, as in the row of blank names.
    const bool read
        = parseAddResponses(state, reader, [] { return loggedResponse(Channel::Import); });
    // Only a warning: the comparisons in the caller then fail on the missing results.
    if (!read)
        qWarning("the response was not read");
    return {readLog(QStringLiteral("XMLres.log")),
            state.results,
            state.estimateNumber,
            state.importResponse,
            script.requests,
            state.importRequest};
}

} // namespace

void tst_Exchange::responseInPiecesIsLoggedAndReadAsAWhole_data()
{
    QTest::addColumn<QString>("fullName");
    QTest::addColumn<int>("pieceSize");
    QTest::addColumn<QString>("falseStart");
    const QString name
        = QStringLiteral("Caf\u00e9 \u20ac \u2603 ") + QString::fromUcs4(U"\U0001F600");
    // Pieces of 7 cut the surrogate pair of the name between two pieces somewhere.
    QTest::newRow("small pieces") << name << 7 << QString();
    // Pieces of one character cut every multi-byte and surrogate boundary.
    QTest::newRow("one character a piece") << name << 1 << QString();
    QTest::newRow("taken back and begun again") << name << 64 << QStringLiteral("<QBXML><Vend");
    // A name of blanks is a text the document tree drops, which the stream leaves to the tree:
    // the tree reads the text back from its log.
    QTest::newRow("read again from the log") << QStringLiteral("   ") << 5 << QString();
}

void tst_Exchange::responseInPiecesIsLoggedAndReadAsAWhole()
{
    QFETCH(QString, fullName);
    QFETCH(int, pieceSize);
    QFETCH(QString, falseStart);
    const QString answer = importAnswer(fullName);

    // The same answer handed over whole, and read whole, as the reference.
    const PiecesOutcome whole = importInPieces(answer, 0, QString());
    // The reference parses the plain answer set straight into the state, with no exchange
    // involved.
    qbxml::JobState reference;
    reference.importResponse = answer;
    {
        RequestDocument document(reference.requestCounter);
        addVendor(document, {});
        reference.importNotes = document.notes();
    }
    QVERIFY(parseAddResponses(reference));
    QCOMPARE(whole.results, reference.results);
    QCOMPARE(whole.estimateNumber, QStringLiteral("12"));
    // The snowman and the emoji become references; é and € stay Windows-1252 bytes.
    QCOMPARE(whole.log,
             common::encodeWindows1252(
                 QString(answer)
                     .replace(QStringLiteral("\u2603"), QStringLiteral("&#9731;"))
                     .replace(QString::fromUcs4(U"\U0001F600"), QStringLiteral("&#128512;")))
                 + "\r\n");

    // Whatever the piece size or false start, the log bytes and the parsed results have to equal
    // the whole answer's.
    const PiecesOutcome pieces = importInPieces(answer, pieceSize, falseStart);
    QCOMPARE(pieces.log, whole.log);
    QCOMPARE(pieces.results, reference.results);
    QCOMPARE(pieces.estimateNumber, QStringLiteral("12"));
    // The import's texts are in the logs only; a backend that reads only characters is handed
    // the text sent as characters.
    QVERIFY(pieces.keptResponse.isEmpty());
    QVERIFY(pieces.keptRequest.isEmpty());
    QCOMPARE(pieces.requests.size(), 2);
    QVERIFY(pieces.requests.last().startsWith(
        QLatin1String("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>")));
    QVERIFY(pieces.requests.last().contains(QLatin1String("<VendorAddRq")));
}

void tst_Exchange::failureAfterAFirstPieceLeavesNoAnswer()
{
    qbxml::JobState state;
    state.keepImportTexts = false;
    testsupport::ProcessorScript script;
    script.pieceSize = 20;
    script.responses << hostQueryResponse({QStringLiteral("16.0")})
                     << importAnswer(QStringLiteral("Acme"));
    // The second processRequest, the document, fails after its first 20-character piece has been
    // handed over.
    script.failOn(QStringLiteral("processRequest"), QStringLiteral("The connection was lost"), 2);
    testsupport::RecordingUserInterface ui;
    ResponseStatusReader reader;
    try {
        ExchangeSession session(script.factory(),
                                state.settings.companyFile,
                                state,
                                Channel::Import);
        RequestDocument document(state.requestCounter);
        addVendor(document, {});
        session.sendText(document.toString(), ui, &reader);
        QFAIL("the processor's failure did not reach the caller");
    } catch (const processor::ProcessorError &error) {
        QCOMPARE(error.description(), QStringLiteral("The connection was lost"));
    }
    // The piece handed over before the failure is no answer: the log says why there is none.
    QCOMPARE(readLog(QStringLiteral("XMLres.log")),
             QByteArray("No answer from QuickBooks: The connection was lost\r\n"));
    // The partial piece is not kept as a response.
    QVERIFY(state.importResponse.isEmpty());
}

// A look on the query channel keeps its response for the reader that asked; its request text
// only where the import's texts are kept (the results window shows them).
void tst_Exchange::queryTextsKeptAsTheStateSays_data()
{
    QTest::addColumn<bool>("keepTexts");
    QTest::newRow("results window") << true;
    QTest::newRow("command line") << false;
}

void tst_Exchange::queryTextsKeptAsTheStateSays()
{
    QFETCH(bool, keepTexts);
    qbxml::JobState state;
    state.keepImportTexts = keepTexts;
    testsupport::ProcessorScript script;
    const QString answer = importAnswer(QStringLiteral("Acme"));
    script.responses << hostQueryResponse({QStringLiteral("16.0")}) << answer;
    testsupport::RecordingUserInterface ui;
    // exchangeQuery builds the document through the callback, with an empty company file.
    exchangeQuery(script.factory(), QString(), state, ui, [](RequestDocument &document) {
        addVendor(document, {});
    });
    QCOMPARE(state.queryResponse, answer);
    // The request is kept in the state only when import texts are kept; the log is written either
    // way.
    QCOMPARE(state.queryRequest.contains(QLatin1String("<VendorAddRq")), keepTexts);
    QVERIFY(readLog(QStringLiteral("REQ_XMLreq.log")).contains("<VendorAddRq"));
}

// The main function runs tst_Exchange without a GUI application object.
QTEST_GUILESS_MAIN(tst_Exchange)
void tst_Exchange::latin1BytesAreTheTextSent_data()
{
    QTest::addColumn<QString>("text");
    const QString declaration = QStringLiteral("<?xml version=\"1.0\"?>");
    QTest::newRow("plain") << declaration + QStringLiteral("<A>Caf\u00e9 \u00ff</A>");
    QTest::newRow("beyond Latin-1") << declaration + QStringLiteral("<A>\u20ac\u0100")
            + QString::fromUcs4(U"\U0001F600") + QStringLiteral("</A>");
    // A lone high surrogate, a lone low surrogate and a high surrogate as the last character.
    QTest::newRow("unpaired surrogates") << declaration + QStringLiteral("<A>") + QChar(0xD800)
            + QStringLiteral("x") + QChar(0xDC00) + QStringLiteral("</A>") + QChar(0xD800);
    // Declaration text inside a value, a truncated one, and one that ends exactly at the text's
    // last character, where a scan for the declaration must still find it.
    QTest::newRow("declaration in a value, and at the very end") << declaration
            + QStringLiteral("<A>&lt;?xml version=\"1.0\"?&gt;xml version=\"1.0")
            + QStringLiteral("</A>xml version=\"1.0\"");
    QTest::newRow("empty") << QString();
}

void tst_Exchange::latin1BytesAreTheTextSent()
{
    QFETCH(QString, text);
    // The oracle first adds the encoding declaration, then replaces what Latin-1 cannot hold with
    // references.
    const QString sent = latin1CharacterReferences(declareLatin1Encoding(text));
    QCOMPARE(latin1RequestBytes(text), sent.toLatin1());
    // Read back as Latin-1 the bytes give the same characters, one character per byte.
    QCOMPARE(QString::fromLatin1(latin1RequestBytes(text)), sent);
    // Given as the head the exchange writes before the body, and the body, not joined.
    const qsizetype headSize = qMin(text.size(), qsizetype(21));
    QCOMPARE(latin1RequestBytes(QStringView(text).first(headSize),
                                QStringView(text).sliced(headSize)),
             sent.toLatin1());
}

#include "tst_exchange.moc"
