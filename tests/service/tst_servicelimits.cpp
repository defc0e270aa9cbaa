// SPDX-License-Identifier: GPL-3.0-or-later
// The service's guards taken one by one: the markup limits checked while a text arrives, the
// start of a SOAP call read piece by piece, the HTTP head's framing, the sign-in throttle, the
// log's escapes, QuickBooks' answers refused before the import reads them, and what the queue
// keeps of texts that came from outside.
#include "service/conversation.h"
#include "service/httprequest.h"
#include "service/httpserver.h"
#include "service/jobqueue.h"
#include "service/logtext.h"
#include "service/servicedatabase.h"
#include "service/signinthrottle.h"
#include "service/soapmessage.h"
#include "service/webconnectorservice.h"
#include "service/xmllimits.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using service::XmlLimits;
using service::XmlLimitScanner;

namespace {

QByteArray repeated(const QByteArray &piece, int count)
{
    QByteArray text;
    text.reserve(piece.size() * count);
    for (int index = 0; index < count; ++index)
        text += piece;
    return text;
}

QByteArray call(const QByteArray &method, const QByteArray &parameters)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><"
        + method + " xmlns=\"http://developer.intuit.com/\">" + parameters + "</" + method
        + "></soap:Body></soap:Envelope>";
}

// A connection to the server under test, from the given loopback address.
std::unique_ptr<QTcpSocket> connectFrom(const QString &source, quint16 port)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->bind(QHostAddress(source));
    socket->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    return socket;
}

QByteArray postHead(qint64 length)
{
    return "POST /qbwc HTTP/1.1\r\nHost: x\r\nContent-Length: " + QByteArray::number(length)
        + "\r\n\r\n";
}

// serverVersion, padded after its envelope to the given size.
QByteArray paddedCall(qsizetype size)
{
    QByteArray body = call("serverVersion", QByteArray());
    body.append(QByteArray(size - body.size(), ' '));
    return body;
}

} // namespace

class tst_ServiceLimits : public QObject
{
    Q_OBJECT

private slots:
    // What the scanner counts, and what it passes over: quotes, comments, CDATA sections and
    // processing instructions may hold '<', '=' and '>' without counting.
    void markupLimits_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error"); // empty: within the limits

        const QString tooDeep = QStringLiteral("more than 4 deep");
        const QString tooManyAttributes = QStringLiteral("more than 3 attributes");
        const QString tooManyElements = QStringLiteral("more than 8 elements");
        QTest::newRow("within") << QByteArray("<?xml version=\"1.0\"?><a x=\"1\" y='2' z=\"3\">"
                                              "<b><c><d/></c></b></a>")
                                << QString();
        QTest::newRow("deep") << QByteArray("<a><b><c><d><e></e></d></c></b></a>") << tooDeep;
        QTest::newRow("empty elements open no level")
            << QByteArray("<a><b><c><d/><d/><d/></c></b></a>") << QString();
        QTest::newRow("closed levels are left")
            << QByteArray("<a><b><c></c></b><b><c></c></b></a>") << QString();
        QTest::newRow("attributes")
            << QByteArray("<a w=\"1\" x=\"2\" y=\"3\" z=\"4\"/>") << tooManyAttributes;
        QTest::newRow("'=' and '/>' in values count nothing")
            << QByteArray("<a x=\"a=b=c=d\" y='/>'><b/></a>") << QString();
        QTest::newRow("elements") << repeated("<a/>", 9) << tooManyElements;
        QTest::newRow("comments, CDATA and instructions hold markup")
            << QByteArray("<a><!-- <b><b><b><b><b> x=1 y=2 z=3 w=4 --><![CDATA[<b><b><b><b><b>]]>"
                          "<?pi <b><b><b><b><b> ?></a>")
            << QString();
        QTest::newRow("document type")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>")
            << QStringLiteral("Document type declarations");
        QTest::newRow("entity declaration alone")
            << QByteArray("<a><!ENTITY e \"x\"></a>") << QStringLiteral("Document type");
        QTest::newRow("UTF-16") << QByteArray("<\0a\0/\0>\0", 8) << QStringLiteral("not UTF-8");
    }
    void markupLimits()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        const XmlLimits limits{4, 3, 8};

        XmlLimitScanner whole(limits);
        QCOMPARE(whole.feed(text), error.isEmpty());
        QVERIFY2(whole.error().contains(error), qPrintable(whole.error()));
        // Fed a byte at a time, and as text, it finds the same.
        XmlLimitScanner pieces(limits);
        for (const char byte : std::as_const(text))
            pieces.feed(QByteArrayView(&byte, 1));
        QCOMPARE(pieces.error(), whole.error());
        XmlLimitScanner characters(limits);
        characters.feed(QString::fromLatin1(text));
        QCOMPARE(characters.error(), whole.error());
    }

    // A call with 100,000 attributes is refused by its markup, before the XML reader would
    // compare each attribute with all the others; so is one that hides them in many elements.
    void soapCallsWithTooMuchMarkup()
    {
        const QByteArray attributes = repeated(" a=\"x\"", 100000);
        const common::Result<service::SoapCall> wide = service::parseSoapCall(
            "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"" + attributes
            + "><soap:Body/></soap:Envelope>");
        QVERIFY(!wide.ok());
        QVERIFY2(wide.error().contains(QLatin1String("attributes")), qPrintable(wide.error()));

        const common::Result<service::SoapCall> many
            = service::parseSoapCall(call("authenticate", repeated("<p a=\"1\" b=\"2\"/>", 50000)));
        QVERIFY(!many.ok());
        QVERIFY2(many.error().contains(QLatin1String("elements")), qPrintable(many.error()));

        const common::Result<service::SoapCall> deep
            = service::parseSoapCall(call("authenticate", repeated("<p>", 100000)));
        QVERIFY(!deep.ok());
        QVERIFY2(deep.error().contains(QLatin1String("deep")), qPrintable(deep.error()));

        // A Web Connector's call passes.
        const common::Result<service::SoapCall> fine = service::parseSoapCall(
            call("authenticate", "<strUserName>corvix</strUserName><strPassword>x</strPassword>"));
        QVERIFY2(fine.ok(), qPrintable(fine.error()));
        QCOMPARE(fine->parameter(QStringLiteral("strUserName")), QStringLiteral("corvix"));
    }

    // The start of a call, read as its bytes arrive: the method, and for receiveResponseXML the
    // ticket when it comes first, as the Web Connector sends it.
    void startOfACall_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("method"); // empty: unreadable
        QTest::addColumn<QString>("ticket");

        const QByteArray answer = "<response>&lt;QBXML/&gt;</response><hresult/><message/>";
        QTest::newRow("answer") << call("receiveResponseXML", "<ticket>ab12</ticket>" + answer)
                                << QStringLiteral("receiveResponseXML") << QStringLiteral("ab12");
        QTest::newRow("ticket after the answer")
            << call("receiveResponseXML", answer + "<ticket>ab12</ticket>")
            << QStringLiteral("receiveResponseXML") << QString();
        QTest::newRow("other method") << call("sendRequestXML", "<ticket>ab12</ticket>")
                                      << QStringLiteral("sendRequestXML") << QString();
        QTest::newRow("ticket that is not one")
            << call("receiveResponseXML", "<ticket><a/>x</ticket>")
            << QStringLiteral("receiveResponseXML") << QString();
        QTest::newRow("not XML") << QByteArray("<soap:Envelope <<") << QString() << QString();
    }
    void startOfACall()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, method);
        QFETCH(QString, ticket);
        service::SoapCallHead head;
        for (qsizetype at = 0;
             at < body.size() && head.state() == service::SoapCallHead::State::Reading;
             at += 7)
            head.feed(body.mid(at, 7));
        if (method.isEmpty()) {
            QCOMPARE(head.state(), service::SoapCallHead::State::Unreadable);
            return;
        }
        QCOMPARE(head.state(), service::SoapCallHead::State::Known);
        QCOMPARE(head.method(), method);
        QCOMPARE(head.ticket(), ticket);
    }

    // Heads that leave no doubt where the request ends are read; every other one is refused,
    // with the status it gets.
    void requestHeads_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<int>("refusal");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<bool>("keepAlive");

        const QByteArray post = "POST /qbwc HTTP/1.1\r\nHost: x\r\n";
        QTest::newRow("post") << post + "Content-Length: 12\r\n\r\n" << 0 << qint64(12) << true;
        QTest::newRow("HTTP/1.0") << QByteArray("POST /qbwc HTTP/1.0\r\nContent-Length: 1\r\n\r\n")
                                  << 0 << qint64(1) << false;
        QTest::newRow("close") << post + "Content-Length: 1\r\nConnection: close\r\n\r\n"
                               << 0 << qint64(1) << false;
        QTest::newRow("get") << QByteArray("GET /support?x=1 HTTP/1.1\r\n\r\n") << 0 << qint64(-1)
                             << true;
        QTest::newRow("get, length 0")
            << QByteArray("GET /support HTTP/1.1\r\nContent-Length: 0\r\n\r\n") << 0 << qint64(0)
            << true;
        QTest::newRow("get with a body")
            << QByteArray("GET /support HTTP/1.1\r\nContent-Length: 5\r\n\r\n") << 400 << qint64(0)
            << false;
        QTest::newRow("get with a coding")
            << QByteArray("GET /support HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n") << 400
            << qint64(0) << false;
        QTest::newRow("two lengths") << post + "Content-Length: 5\r\nContent-Length: 5\r\n\r\n"
                                     << 400 << qint64(0) << false;
        QTest::newRow("signed length") << post + "Content-Length: +5\r\n\r\n"
                                       << 400 << qint64(0) << false;
        QTest::newRow("negative length") << post + "Content-Length: -1\r\n\r\n"
                                         << 400 << qint64(0) << false;
        QTest::newRow("length list") << post + "Content-Length: 5, 5\r\n\r\n"
                                     << 400 << qint64(0) << false;
        QTest::newRow("endless length") << post + "Content-Length: 99999999999999999999\r\n\r\n"
                                        << 400 << qint64(0) << false;
        QTest::newRow("no length") << post + "\r\n" << 411 << qint64(0) << false;
        QTest::newRow("chunked") << post + "Transfer-Encoding: chunked\r\n\r\n"
                                 << 501 << qint64(0) << false;
        QTest::newRow("length and coding")
            << post + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n"
            << 400 << qint64(0) << false;
        QTest::newRow("folded line") << post + "Content-Length: 5\r\n X-Folded: y\r\n\r\n"
                                     << 400 << qint64(0) << false;
        QTest::newRow("space before the colon") << post + "Content-Length : 5\r\n\r\n"
                                                << 400 << qint64(0) << false;
        QTest::newRow("HTTP/2.0") << QByteArray("POST /qbwc HTTP/2.0\r\nContent-Length: 1\r\n\r\n")
                                  << 505 << qint64(0) << false;
        QTest::newRow("HTTP/1.2") << QByteArray("POST /qbwc HTTP/1.2\r\nContent-Length: 1\r\n\r\n")
                                  << 505 << qint64(0) << false;
        QTest::newRow("not HTTP") << QByteArray("POST /qbwc SMTP\r\n\r\n") << 400 << qint64(0)
                                  << false;
        QTest::newRow("two spaces")
            << QByteArray("POST  /qbwc HTTP/1.1\r\n\r\n") << 400 << qint64(0) << false;
        QTest::newRow("whole address") << QByteArray("POST http://host:8080/qbwc?x HTTP/1.1\r\n"
                                                     "Content-Length: 1\r\n\r\n")
                                       << 0 << qint64(1) << true;
        QTest::newRow("target not a path")
            << QByteArray("POST ?x/qbwc HTTP/1.1\r\nContent-Length: 1\r\n\r\n") << 400 << qint64(0)
            << false;
    }
    void requestHeads()
    {
        QFETCH(QByteArray, head);
        QFETCH(int, refusal);
        QFETCH(qint64, length);
        QFETCH(bool, keepAlive);
        const service::HeadEnd end = service::findHeadEnd(head + "body");
        QVERIFY(!end.bareLineFeed);
        QCOMPARE(end.length, head.size());
        const service::HttpRequestHead read = service::readRequestHead(head);
        QCOMPARE(read.refusal, refusal);
        if (refusal != 0) {
            QVERIFY(!read.refusalReason.isEmpty());
            return;
        }
        QCOMPARE(read.contentLength, length);
        QCOMPARE(read.keepAlive, keepAlive);
        QVERIFY(read.path == "/qbwc" || read.path == "/support");
    }

    // A line ending in LF alone is found at once, before the head is complete.
    void bareLineFeeds()
    {
        for (const QByteArray &head : {QByteArray("POST /qbwc HTTP/1.1\n"),
                                       QByteArray("GET /support HTTP/1.1\r\nA: b\n\n")}) {
            const service::HeadEnd end = service::findHeadEnd(head);
            QVERIFY(end.bareLineFeed);
            QCOMPARE(end.length, -1);
        }
        QCOMPARE(service::findHeadEnd("POST /qbwc HTTP/1.1\r\nA: b\r\n").length, -1);
    }

    // Failures of one user name from many addresses slow that name down everywhere, failures
    // from one address slow every name from it; the wait never grows past 8 s and never queues
    // behind other sign-ins; failures are forgotten after 15 minutes.
    void signInThrottle()
    {
        service::SignInThrottle throttle;
        qint64 now = 1000;
        for (int address = 1; address <= 3; ++address) {
            QCOMPARE(throttle.delayMilliseconds(QStringLiteral("10.0.0.%1").arg(address),
                                                QStringLiteral("corvix"),
                                                now),
                     0);
            throttle.failed(QStringLiteral("10.0.0.%1").arg(address), QStringLiteral("corvix"), now);
        }
        // A fourth address, and the name spelled another way: slowed down.
        QCOMPARE(throttle.delayMilliseconds(QStringLiteral("10.0.0.4"),
                                            QStringLiteral("Corvix"),
                                            now),
                 1000);
        // Another name from a fresh address: not.
        QCOMPARE(throttle.delayMilliseconds(QStringLiteral("10.0.0.4"),
                                            QStringLiteral("other"),
                                            now),
                 0);

        QList<qint64> delays;
        for (int failure = 0; failure < 40; ++failure) {
            throttle.failed(QStringLiteral("10.0.0.9"), QStringLiteral("guess"), now);
            delays.append(throttle.delayMilliseconds(QStringLiteral("10.0.0.9"),
                                                     QStringLiteral("fresh"),
                                                     now));
        }
        QCOMPARE(delays.mid(0, 6), (QList<qint64>{0, 0, 1000, 2000, 4000, 8000}));
        QCOMPARE(delays.last(), 8000);
        const service::SignInThrottle::Failures counts
            = throttle.failures(QStringLiteral("10.0.0.9"), QStringLiteral("guess"), now);
        QCOMPARE(counts.ofAddress, 40);
        QCOMPARE(counts.ofUserName, 40);

        // The right password from that address clears its failures; the name's stay.
        throttle.succeeded(QStringLiteral("10.0.0.9"));
        QCOMPARE(throttle.delayMilliseconds(QStringLiteral("10.0.0.9"), QStringLiteral("x"), now),
                 0);
        QCOMPARE(throttle.delayMilliseconds(QStringLiteral("10.0.0.9"),
                                            QStringLiteral("guess"),
                                            now),
                 8000);

        now += service::SignInThrottle::memoryMilliseconds + 1;
        QCOMPARE(throttle.delayMilliseconds(QStringLiteral("10.0.0.9"),
                                            QStringLiteral("guess"),
                                            now),
                 0);
        QCOMPARE(throttle.delayMilliseconds(QStringLiteral("10.0.0.4"),
                                            QStringLiteral("corvix"),
                                            now),
                 0);
    }

    void logLines_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("logged");
        QTest::newRow("plain") << QStringLiteral("corvix") << QStringLiteral("corvix");
        QTest::newRow("line breaks") << QStringLiteral("a\r\n2026-01-01 forged")
                                     << QStringLiteral("a\\r\\n2026-01-01 forged");
        QTest::newRow("control bytes")
            << QStringLiteral("a\x1b[2Jb\tc\x7f") << QStringLiteral("a\\x1B[2Jb\\tc\\x7F");
        QTest::newRow("other line ends") << QString::fromUtf16(u"a\u0085b\u2028c\u2029")
                                         << QStringLiteral("a\\x85b\\u2028c\\u2029");
        QTest::newRow("writing direction")
            << QString::fromUtf16(u"abc\u202Efed") << QStringLiteral("abc\\u202Efed");
        QTest::newRow("backslash") << QStringLiteral("a\\nb") << QStringLiteral("a\\\\nb");
        QTest::newRow("long") << QString(150, QLatin1Char('x'))
                              << QString(100, QLatin1Char('x')) + QStringLiteral("...");
    }
    void logLines()
    {
        QFETCH(QString, value);
        QFETCH(QString, logged);
        QCOMPARE(service::loggedValue(value), logged);
        const QString line = service::oneLogLine(QStringLiteral("x ") + value);
        QVERIFY(!line.contains(QLatin1Char('\n')) && !line.contains(QLatin1Char('\r')));
    }

    // QuickBooks' answer (and the host answer the Web Connector passes on) with more structure
    // than any real one has is refused before the import reads it: the run gets an error at
    // once, and the conversation knows that answer went unread.
    void answersBeyondTheLimits()
    {
        auto conversation = std::make_shared<service::Conversation>(
            service::HostAnswer{QStringLiteral("<QBXML>") + QString(100000, QLatin1Char(' '))
                                    + QStringLiteral("<SupportedQBXMLVersion>13.0"
                                                     "</SupportedQBXMLVersion></QBXML>"),
                                {},
                                {},
                                {}});
        QVERIFY(conversation->hostQueryResponse().contains(QLatin1String("13.0")));

        QString error;
        QThread *run = QThread::create([&] {
            try {
                conversation->exchange(QStringLiteral(
                    "<?xml version=\"1.0\"?><QBXML><QBXMLMsgsRq onError=\"stopOnError\">"
                    "<EstimateQueryRq requestID=\"1\"/></QBXMLMsgsRq></QBXML>"));
            } catch (const processor::ProcessorError &failure) {
                error = failure.description();
            }
        });
        run->start();
        QTRY_VERIFY(conversation->requestWaiting());
        const std::optional<service::OutgoingRequest> request = conversation->takeRequest();
        QVERIFY(request);
        QVERIFY(!request->changesCompany);
        QVERIFY(request->answer.contains("EstimateQueryRq"));
        QString deep;
        for (int level = 0; level < 100000; ++level)
            deep += QStringLiteral("<a>");
        conversation->deliverResponse(deep);
        QVERIFY(run->wait(60000));
        delete run;
        QVERIFY2(error.contains(QLatin1String("nests elements more than")), qPrintable(error));
        QVERIFY(conversation->lastAnswerRefused());

        const service::Conversation wideHost(
            service::HostAnswer{QStringLiteral("<QBXML><SupportedQBXMLVersion")
                                    + QString::fromLatin1(repeated(" a=\"x\"", 100000))
                                    + QStringLiteral(">13.0</SupportedQBXMLVersion></QBXML>"),
                                {},
                                {},
                                {}});
        QVERIFY_THROWS_EXCEPTION(processor::ProcessorError, wideHost.hostQueryResponse());
    }

    // The HTTP side's limits, with small figures: a head that does not arrive in time and a body
    // that stops arriving get 408, while an idle connection lives past the head's time; each
    // address's share and the whole make room by closing idle connections, and refuse when none
    // is idle; a body that does not fit the memory budget waits until another lets go.
    void httpServerLimits()
    {
        QTemporaryDir folder;
        QStringList log;
        auto logLine = [&log](const QString &line) {
            log.append(line);
        };
        service::WebConnectorService webConnector(folder.filePath(QStringLiteral("service.sqlite")),
                                                  logLine);
        QVERIFY(webConnector.start().ok());
        // Waits (at most 10 s) for the start of an answer.
        auto answered = [](QTcpSocket &socket, const QByteArray &status) {
            QElapsedTimer clock;
            clock.start();
            QByteArray bytes;
            while (!bytes.contains("\r\n") && clock.elapsed() < 10000) {
                QTest::qWait(20);
                bytes += socket.readAll();
            }
            return bytes.startsWith("HTTP/1.1 " + status);
        };

        // The timers.
        service::HttpLimits limits;
        limits.headerTimeoutMilliseconds = 300;
        limits.bodyStallMilliseconds = 300;
        limits.idleTimeoutMilliseconds = 4000;
        service::HttpServer timed(webConnector, std::nullopt, logLine, limits);
        QVERIFY(timed.listen(QHostAddress(QHostAddress::LocalHost), 0));
        auto slowHead = connectFrom(QStringLiteral("127.0.0.1"), timed.serverPort());
        QVERIFY(slowHead->waitForConnected(5000));
        slowHead->write("POST /qbwc HTTP/1.1\r\nHost: x\r\n");
        QVERIFY(answered(*slowHead, "408"));
        auto stalled = connectFrom(QStringLiteral("127.0.0.1"), timed.serverPort());
        QVERIFY(stalled->waitForConnected(5000));
        stalled->write(postHead(100) + "<soap:");
        QVERIFY(answered(*stalled, "408"));
        // Idle after an answer: still open well past the head's time.
        auto idle = connectFrom(QStringLiteral("127.0.0.1"), timed.serverPort());
        QVERIFY(idle->waitForConnected(5000));
        idle->write("GET /support HTTP/1.1\r\nHost: x\r\n\r\n");
        QVERIFY(answered(*idle, "200"));
        QTest::qWait(1000);
        QCOMPARE(idle->state(), QAbstractSocket::ConnectedState);
        idle->abort();

        // Shares and the budget, on a server whose timers leave them alone.
        limits = service::HttpLimits();
        limits.maxConnectionsPerAddress = 2;
        limits.maxConnections = 3;
        limits.memoryBudget = 300 * 1024;
        service::HttpServer server(webConnector, std::nullopt, logLine, limits);
        QVERIFY(server.listen(QHostAddress(QHostAddress::LocalHost), 0));
        const quint16 port = server.serverPort();

        // The address's share: a third connection from it closes its oldest idle one.
        auto first = connectFrom(QStringLiteral("127.0.0.1"), port);
        QVERIFY(first->waitForConnected(5000));
        QTRY_COMPARE(server.connectionCount(), 1);
        QTest::qWait(50);
        auto second = connectFrom(QStringLiteral("127.0.0.1"), port);
        QVERIFY(second->waitForConnected(5000));
        QTRY_COMPARE(server.connectionCount(), 2);
        QTest::qWait(50);
        auto third = connectFrom(QStringLiteral("127.0.0.1"), port);
        QVERIFY(third->waitForConnected(5000));
        QTRY_COMPARE_WITH_TIMEOUT(first->state(), QAbstractSocket::UnconnectedState, 10000);
        // The whole: another address's connection closes the oldest idle one of all.
        auto other = connectFrom(QStringLiteral("127.0.0.2"), port);
        QVERIFY(other->waitForConnected(5000));
        QTRY_COMPARE(server.connectionCount(), 3);
        auto fourth = connectFrom(QStringLiteral("127.0.0.3"), port);
        QVERIFY(fourth->waitForConnected(5000));
        QTRY_COMPARE_WITH_TIMEOUT(second->state(), QAbstractSocket::UnconnectedState, 10000);
        QCOMPARE(server.connectionCount(), 3);
        // None idle (each in the middle of a head): a new one is refused.
        for (QTcpSocket *busy : {third.get(), other.get(), fourth.get()})
            busy->write("GET /support HTTP/1.1\r\n");
        QTest::qWait(100);
        auto refused = connectFrom(QStringLiteral("127.0.0.4"), port);
        QTRY_COMPARE_WITH_TIMEOUT(refused->state(), QAbstractSocket::UnconnectedState, 10000);
        QVERIFY(log.join(QLatin1Char('\n')).contains(QLatin1String("all 3 connections are busy")));
        for (QTcpSocket *busy : {third.get(), other.get(), fourth.get()})
            busy->abort();
        QTRY_COMPARE_WITH_TIMEOUT(server.connectionCount(), 0, 10000);

        // Two bodies of 200 KB within a budget of 300 KB: the second waits for the first.
        const QByteArray body = paddedCall(200 * 1024);
        auto holding = connectFrom(QStringLiteral("127.0.0.1"), port);
        QVERIFY(holding->waitForConnected(5000));
        holding->write(postHead(body.size()) + body.left(1000));
        QTRY_VERIFY(server.heldBytes() >= body.size());
        auto waiting = connectFrom(QStringLiteral("127.0.0.2"), port);
        QVERIFY(waiting->waitForConnected(5000));
        waiting->write(postHead(body.size()) + body);
        QTest::qWait(500);
        QCOMPARE(waiting->bytesAvailable(), 0);
        QVERIFY(server.heldBytes() <= limits.memoryBudget);
        holding->write(body.mid(1000));
        QVERIFY(answered(*holding, "200"));
        QVERIFY(answered(*waiting, "200"));
        QTRY_COMPARE(server.heldBytes(), 0);
    }

    // A forged answer's texts are kept only so long; and the queue's file is its owner's alone,
    // also when it was made before with wider permissions.
    void queueKeepsTextsShortAndPrivate()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("service.sqlite"));
        {
            QFile earlier(path);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther
                                   | QFile::ReadGroup);
        }
        service::JobQueue queue(path);
        QVERIFY(queue.open().ok());
#ifndef Q_OS_WIN
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFile::permissions(path) & others, QFile::Permissions());
#endif
        const common::Result<qint64> id = queue.add(QStringLiteral("job.txt"), "M,job\r\n");
        QVERIFY(id.ok());
        QVERIFY(queue.takeNext().ok());
        service::JobReport report;
        report.results.append({qbxml::ResultKind::Information, QString(50000, QLatin1Char('7'))});
        QVERIFY(queue.finish(*id, service::JobState::Done, QString(5000, QLatin1Char('9')), report)
                    .ok());
        const auto stored = queue.job(*id);
        QVERIFY(stored.ok() && stored->has_value());
        QCOMPARE((*stored)->outcome.size(), 400);
        QVERIFY((*stored)->outcome.endsWith(QLatin1String("...")));
        QCOMPARE((*stored)->report.results.size(), 1);
        QCOMPARE((*stored)->report.results.first().message.size(), 16000);
    }
};

QTEST_GUILESS_MAIN(tst_ServiceLimits)
#include "tst_servicelimits.moc"
