// SPDX-License-Identifier: GPL-3.0-or-later
// The Web Connector service, driven by a client that plays the Web Connector and runs what it is
// handed in a sandbox company: corvix-cli serve runs as a program of its own, so it can be killed.
#include "webconnectorclient.h"

#include "common/windows1252.h"
#include "processor/sandbox/companyfile.h"
#include "qbxml/exchange.h"
#include "service/conversation.h"
#include "support/clirunner.h"

#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSslCertificate>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using testsupport::runCli;
using testsupport::SoapAnswer;
using testsupport::WebConnectorClient;
using testsupport::WebConnectorSession;

namespace {

// CORVIX_BINARY_DIR names the build tree. The service runs as this separate program so tests can
// terminate or kill it.
const QString program = QStringLiteral(CORVIX_BINARY_DIR "/corvix-cli");
// init registers this user and password through serve --set-password, and sessions sign in with
// them.
const QString userName = QStringLiteral("corvix");
const QString password = QStringLiteral("correct horse battery");

// corvix-cli serve as a program of its own, on a free port of the loopback address.
class ServiceProcess
{
public:
    // Stops the service in every case, including a test that returns early from a failed check.
    ~ServiceProcess() { stop(); }

    bool start(const QStringList &extra = {})
    {
        m_process.setProgram(program);
        m_process.setArguments(QStringList{QStringLiteral("serve")} + extra);
        m_process.start();
        QString output;
        while (m_process.waitForReadyRead(20000)) {
            output += QString::fromUtf8(m_process.readAllStandardOutput());
            const QRegularExpressionMatch match
                = QRegularExpression(QStringLiteral("Listening on (\\S+)")).match(output);
            if (match.hasMatch()) {
                url = QUrl(match.captured(1));
                return true;
            }
        }
        qWarning("serve did not start: %s %s",
                 qPrintable(output),
                 qPrintable(QString::fromUtf8(m_process.readAllStandardError())));
        return false;
    }

    void kill()
    {
        // A kill cannot be caught, so the service gets no chance to finish anything;
        // killedBeforeTheAnswer relies on that.
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    void stop()
    {
        // Terminates first and kills only after ten seconds. Nothing happens when the process is
        // not running, so the destructor after kill or terminate does nothing.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(10000))
                kill();
        }
    }

    // SIGTERM, and the exit code (-1 when the service had to be killed).
    int terminate()
    {
        m_process.terminate();
        // Waits up to a minute, longer than stop does. A crash exit also gives -1.
        if (!m_process.waitForFinished(60000)) {
            kill();
            return -1;
        }
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

    bool running() const { return m_process.state() == QProcess::Running; }
    // readAllStandardError empties the process's buffer, so what is read is added to m_log. Each
    // call therefore returns everything written so far.
    QString log()
    {
        m_log += QString::fromUtf8(m_process.readAllStandardError());
        return m_log;
    }

    // Set by start from the service's own output; it stays empty if start failed.
    QUrl url;

private:
    QProcess m_process;
    QString m_log;
};

void copyFile(const QString &from, const QString &to)
{
    // QFile::copy does not overwrite, so the destination is removed first. Owner read and write
    // are set so a copy of a read-only source can be changed later. A failed copy ends the whole
    // test program.
    QFile::remove(to);
    if (!QFile::copy(from, to))
        qFatal("cannot copy %s", qPrintable(from));
    QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

// What a company holds, as `sandbox list` prints it, without the transaction ids each company
// gives on its own.
QString companyListing(const QString &company)
{
    // Lists each kind in a fixed order and joins the outputs. It then replaces every id made of
    // hex digits, a dash and eight or more digits, e.g. "80000012-1712345678" becomes "<id>", so
    // two companies built apart compare equal.
    QString listing;
    for (const char *kind :
         {"accounts", "customers", "vendors", "salestax", "items", "estimates", "pos"}) {
        const testsupport::CliOutcome outcome = runCli({QStringLiteral("sandbox"),
                                                        QStringLiteral("list"),
                                                        QString::fromLatin1(kind),
                                                        QStringLiteral("--company"),
                                                        company});
        listing += outcome.out;
    }
    listing.replace(QRegularExpression(QStringLiteral("[0-9A-F]+-[0-9]{8,}")),
                    QStringLiteral("<id>"));
    return listing;
}

// What came back on one connection: the status of each answer, the bytes, and whether the
// service closed the connection.
struct RawReply
{
    // Status codes of the whole answers read so far, in order.
    QList<int> statuses;
    QByteArray bytes;
    // True when the service closed the connection before the loop ended.
    bool closed = false;
};

// Sends bytes on a connection of its own from the source address and reads until the service
// has sent the given number of whole answers and, when asked, closed the connection (bounded:
// a service that does neither in time gives what came).
RawReply rawExchange(quint16 port,
                     const QByteArray &bytes,
                     const QHostAddress &source = QHostAddress(QHostAddress::LocalHost),
                     int answers = 1,
                     bool untilClosed = false)
{
    RawReply reply;
    QTcpSocket socket;
    // Binding to a chosen 127.0.0.x address lets one test act as several clients. A failed bind
    // ends the test program.
    if (!socket.bind(source))
        qFatal("cannot bind to %s", qPrintable(source.toString()));
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    // A connection not made within ten seconds gives an empty reply: no statuses and not closed.
    if (!socket.waitForConnected(10000))
        return reply;
    socket.write(bytes);
    QElapsedTimer clock;
    clock.start();
    // Each pass parses the whole buffer again from the start, so statuses counts only answers
    // whose head and body are both complete. A head ends at the blank line, and the body is as
    // long as its Content-Length, or empty without one. E.g. a 60-byte head with Content-Length:
    // 120 puts the next answer at 60 + 4 + 120 = 184; a shorter buffer stops the parse until more
    // bytes arrive.
    while (clock.elapsed() < 60000) {
        // Whole answers so far.
        reply.statuses.clear();
        qsizetype at = 0;
        while (true) {
            const qsizetype end = reply.bytes.indexOf("\r\n\r\n", at);
            if (end < 0)
                break;
            const QByteArray head = reply.bytes.mid(at, end - at);
            const QRegularExpressionMatch length
                = QRegularExpression(QStringLiteral("Content-Length: (\\d+)"))
                      .match(QString::fromLatin1(head));
            const qsizetype next = end + 4 + (length.hasMatch() ? length.captured(1).toInt() : 0);
            if (next > reply.bytes.size())
                break;
            // Characters 9 to 11 of the head are the status code after "HTTP/1.1 ", e.g. "HTTP/1.1
            // 413 ..." gives 413.
            reply.statuses.append(head.mid(9, 3).toInt());
            at = next;
        }
        // Bytes read on the previous pass are parsed before this check, so answers that came in
        // just before the close are still counted.
        if (socket.state() != QAbstractSocket::ConnectedState) {
            reply.closed = true;
            break;
        }
        // Without untilClosed, reading stops as soon as the wanted number of answers is in. With
        // it, reading goes on until the service closes or the minute runs out.
        if (reply.statuses.size() >= answers && !untilClosed)
            break;
        socket.waitForReadyRead(100);
        reply.bytes += socket.readAll();
    }
    return reply;
}

QByteArray postHead(qint64 length)
{
    // Announces the given length, which need not match what the caller sends after it;
    // hostileClients announces more than it sends.
    return "POST /qbwc HTTP/1.1\r\nHost: localhost\r\nContent-Type: text/xml\r\nContent-Length: "
        + QByteArray::number(length) + "\r\n\r\n";
}

// A whole SOAP call as one request, on a connection of its own from the source address.
RawReply rawCall(quint16 port,
                 const QString &method,
                 const QList<std::pair<QString, QString>> &parameters,
                 const QHostAddress &source = QHostAddress(QHostAddress::LocalHost))
{
    // A complete request: the head and the envelope, with the length taken from the envelope's
    // size.
    const QByteArray body = WebConnectorClient::envelope(method, parameters);
    return rawExchange(port, postHead(body.size()) + body, source);
}

} // namespace

class tst_Service : public QObject
{
    Q_OBJECT

private:
    // Replaced in each init, which deletes the previous test's folders, queue and companies.
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_job;

    QString path(const QString &name) const { return m_root->filePath(name); }

    // Creates an empty sandbox company file in the test's root. A failure ends the test program.
    QString freshCompany(const QString &name)
    {
        const QString company = path(name);
        if (!processor::sandbox::CompanyFile::create(company).ok())
            qFatal("cannot create %s", qPrintable(company));
        return company;
    }

    int setPassword(const QString &text, const QString &user = userName)
    {
        // The password goes in on standard input, and the write channel is closed so the program
        // sees the end of its input. The result is the program's exit code: 0 when the password is
        // taken, and 1 for the short one setUp tries.
        QProcess process;
        process.start(program,
                      {QStringLiteral("serve"),
                       QStringLiteral("--set-password"),
                       QStringLiteral("--user"),
                       user});
        process.write(text.toUtf8() + '\n');
        process.closeWriteChannel();
        process.waitForFinished(60000);
        return process.exitCode();
    }

    // Runs queue --list against the current home's queue.
    QString queueList() { return runCli({QStringLiteral("queue"), QStringLiteral("--list")}).out; }

    // The state column of job N in the queue's list.
    QString stateOf(int id)
    {
        // Lines are tab-separated, with the id first and the state second, e.g. "1\twaiting\t..."
        // gives "waiting" for 1. An id that is not listed gives an empty string.
        for (const QString &line : queueList().split(QLatin1Char('\n'))) {
            const QStringList columns = line.split(QLatin1Char('\t'));
            if (columns.value(0) == QString::number(id))
                return columns.value(1);
        }
        return QString();
    }

private slots:
    void init()
    {
        // Each test gets a fresh root: the service's home in "service", with copies of the example
        // settings and job beside it.
        m_root = std::make_unique<QTemporaryDir>();
        qputenv("CORVIX_HOME", path(QStringLiteral("service")).toLocal8Bit());
        QDir().mkpath(path(QStringLiteral("service")));
        qputenv("CORVIX_SETTINGS", path(QStringLiteral("settings.ini")).toLocal8Bit());
        copyFile(QStringLiteral(CORVIX_SOURCE_DIR "/examples/kitchen-remodel.ini"),
                 path(QStringLiteral("settings.ini")));
        m_job = path(QStringLiteral("kitchen-remodel.txt"));
        copyFile(QStringLiteral(CORVIX_SOURCE_DIR "/examples/kitchen-remodel.txt"), m_job);
        // A password is set for the user before every test, so each test can start the service and
        // sign in.
        QCOMPARE(setPassword(password), 0);
    }

    // The example job through the queue and a Web Connector session leaves the company exactly
    // as a direct import does, having been sent the same document.
    void exampleJobThroughTheQueue()
    {
        // The job is queued from the file and waits until a session takes it.
        const testsupport::CliOutcome queued = runCli({QStringLiteral("queue"), m_job});
        QCOMPARE(queued.status, 0);
        QVERIFY2(queued.out.contains(QLatin1String("Queued job 1")), qPrintable(queued.out));
        QCOMPARE(stateOf(1), QStringLiteral("waiting"));

        ServiceProcess service;
        QVERIFY(service.start({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")}));
        const QString company = freshCompany(QStringLiteral("through-service.qbsx"));
        WebConnectorClient client(service.url);
        // runSession plays a whole connector conversation against the service. It opens the given
        // company and carries out there what it is handed.
        const WebConnectorSession session = client.runSession(userName, password, company);

        // The ticket is the first value and the status the second. The status is empty here,
        // against "none" when nothing waits and "nvu" when the sign-in is refused, as
        // signInAndFaults shows.
        QCOMPARE(session.authenticate.value(1), QString());
        QCOMPARE(session.authenticate.value(0).size(), 64); // 256 random bits
        // The look for earlier imports of the job and the item query first, then the import
        // document; each answer moves the job on.
        QCOMPARE(session.requests.size(), 3);
        QVERIFY(session.requests.at(0).contains(QLatin1String("<EstimateQueryRq")));
        QVERIFY(session.requests.at(1).contains(QLatin1String("<ItemNonInventoryQueryRq")));
        QVERIFY(session.requests.at(2).contains(QLatin1String("<EstimateAddRq")));
        // One percentage for each answer received, reaching 100 when the job is done.
        QCOMPARE(session.percentages, (QList<int>{50, 66, 100}));
        // The exact order of calls, with one sendRequestXML and receiveResponseXML pair for each
        // of the three requests.
        QCOMPARE(session.calls,
                 (QStringList{"serverVersion",
                              "clientVersion",
                              "authenticate",
                              "sendRequestXML",
                              "receiveResponseXML",
                              "sendRequestXML",
                              "receiveResponseXML",
                              "sendRequestXML",
                              "receiveResponseXML",
                              "closeConnection"}));
        QVERIFY2(session.closeMessage.contains(QLatin1String("done")),
                 qPrintable(session.closeMessage));
        QCOMPARE(stateOf(1), QStringLiteral("done"));

        const testsupport::CliOutcome shown
            = runCli({QStringLiteral("queue"), QStringLiteral("--show"), QStringLiteral("1")});
        QCOMPARE(shown.status, 0);
        QVERIFY2(shown.out.contains(QLatin1String("Estimate #1 has been sucessfully created")),
                 qPrintable(shown.out));
        QVERIFY(shown.out.contains(QLatin1String("Information: Add PO [RequestID:")));
        QVERIFY(!shown.out.contains(QLatin1String("Error: ")));
        QVERIFY2(shown.out.contains(QLatin1String("Recorded as run 1 in the journal.")),
                 qPrintable(shown.out));
        // On record with the company the Web Connector had open and the file that was queued.
        const testsupport::CliOutcome history
            = runCli({QStringLiteral("history"), QStringLiteral("1")});
        QCOMPARE(history.status, 0);
        QVERIFY2(history.out.contains(QLatin1String("  Company:  ") + company),
                 qPrintable(history.out));
        QVERIFY(history.out.contains(QLatin1String("  File:     ") + QDir::toNativeSeparators(m_job)
                                     + QLatin1Char('\n')));
        QVERIFY(history.out.contains(
            QLatin1String("  Through:  the Web Connector service, queued job 1")));
        QVERIFY(history.out.contains(QLatin1String("created  EstimateAdd")));
        // Nothing of the job's qbXML is kept in the queue.
        QFile database(path(QStringLiteral("service/service.sqlite")));
        QVERIFY(database.open(QIODevice::ReadOnly));
        QVERIFY(!database.readAll().contains("EstimateAddRq"));
#ifndef Q_OS_WIN
        // The queue (with the password hashes), the journal and the logs of what was sent and
        // received are the owner's alone.
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        for (const char *name :
             {"service.sqlite", "journal.sqlite", "XMLreq.log", "XMLres.log", "REQ_XMLres.log"}) {
            const QString file = path(QStringLiteral("service/") + QLatin1String(name));
            QVERIFY2(QFile::exists(file), name);
            QVERIFY2((QFile::permissions(file) & others) == QFile::Permissions(), name);
        }
#endif

        // The direct import, into a company of its own.
        qputenv("CORVIX_HOME", path(QStringLiteral("direct")).toLocal8Bit());
        QDir().mkpath(path(QStringLiteral("direct")));
        const testsupport::CliOutcome direct = runCli({QStringLiteral("--processor"),
                                                       QStringLiteral("sandbox"),
                                                       QStringLiteral("import"),
                                                       m_job});
        QCOMPARE(direct.status, 0);
        QFile requestLog(path(QStringLiteral("direct/XMLreq.log")));
        QVERIFY(requestLog.open(QIODevice::ReadOnly));
        // The direct import's request log is decoded from Windows-1252 with its last two
        // characters cut off. It must equal the session's import document once
        // declareLatin1Encoding has added the encoding declaration.
        const QString directRequest = common::decodeWindows1252(requestLog.readAll()).chopped(2);
        QCOMPARE(session.requests.at(2), qbxml::declareLatin1Encoding(directRequest));

        const QString listing = companyListing(company);
        // The service's company and the direct import's default company hold the same records once
        // ids are masked.
        QCOMPARE(listing, companyListing(path(QStringLiteral("direct/Sandbox Company.qbsx"))));
        QVERIFY(listing.contains(QLatin1String("Kitchen")));
        QCOMPARE(runCli({QStringLiteral("sandbox"),
                         QStringLiteral("list"),
                         QStringLiteral("pos"),
                         QStringLiteral("--company"),
                         company})
                     .out.count(QLatin1Char('\n')),
                 6); // the heading and five purchase orders
    }

    // Signing in, and what the service does with calls it cannot serve: it answers each with a
    // fault and goes on serving.
    void signInAndFaults()
    {
        ServiceProcess service;
        QVERIFY(service.start({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")}));
        WebConnectorClient client(service.url);

        // A wrong password and an unknown user both get "nvu", so the answer does not tell which
        // one was wrong.
        SoapAnswer answer = client.call(QStringLiteral("authenticate"),
                                        {{QStringLiteral("strUserName"), userName},
                                         {QStringLiteral("strPassword"), QStringLiteral("wrong")}});
        QCOMPARE(answer.values.value(1), QStringLiteral("nvu"));
        answer = client.call(QStringLiteral("authenticate"),
                             {{QStringLiteral("strUserName"), QStringLiteral("nobody")},
                              {QStringLiteral("strPassword"), password}});
        QCOMPARE(answer.values.value(1), QStringLiteral("nvu"));
        // A user name that is no user's may be a password typed into the wrong field: it is not
        // written down, a known one is.
        QVERIFY2(service.log().contains(QLatin1String("as an unknown user name")),
                 qPrintable(service.log()));
        QVERIFY(!service.log().contains(QLatin1String("nobody")));
        QVERIFY(service.log().contains(QLatin1String("as the user \"corvix\"")));
        QVERIFY(!service.log().contains(password));
        // The right password with nothing queued.
        answer = client.call(QStringLiteral("authenticate"),
                             {{QStringLiteral("strUserName"), userName},
                              {QStringLiteral("strPassword"), password}});
        // A correct sign-in with nothing queued answers "none".
        QCOMPARE(answer.values.value(1), QStringLiteral("none"));

        // A body whose markup is refused while it arrives (a document type declaration) gets
        // 400; one that is read and refused as a call, a SOAP fault with 500.
        struct Case
        {
            const char *name;
            QByteArray body;
            int status;
            const char *fault;
        };
        const QList<Case> cases = {
            {"not XML", "<soap:Envelope", 500, ""},
            {"not SOAP", "<?xml version=\"1.0\"?><a/>", 500, "not a SOAP 1.1 envelope"},
            {"entity",
             "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
             "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
             "<getLastError xmlns=\"http://developer.intuit.com/\"><ticket>&e;</ticket>"
             "</getLastError></soap:Body></soap:Envelope>",
             400,
             "Document type declarations"},
            {"unknown method",
             "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
             "<dropTables xmlns=\"http://developer.intuit.com/\"/></soap:Body></soap:Envelope>",
             500,
             "Unknown method dropTables"},
            {"unknown ticket",
             "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
             "<sendRequestXML xmlns=\"http://developer.intuit.com/\"><ticket>0123</ticket>"
             "</sendRequestXML></soap:Body></soap:Envelope>",
             500,
             "Unknown or expired ticket"},
        };
        for (const Case &test : cases) {
            // post sends the body exactly as given, not built from a method and parameters.
            const SoapAnswer fault = client.post(test.body);
            QVERIFY2(fault.fault, test.name);
            QCOMPARE(fault.httpStatus, test.status);
            QVERIFY2(fault.faultString.contains(QLatin1String(test.fault)),
                     qPrintable(fault.faultString));
        }
        // A request above the size limit is refused before it is read.
        const SoapAnswer large = client.post(QByteArray(65 * 1024 * 1024, ' '));
        QVERIFY(large.httpStatus == 413 || large.httpStatus == 0);

        // After all these faults, the same process still serves calls.
        QVERIFY(service.running());
        QVERIFY(client.call(QStringLiteral("serverVersion"), {})
                    .text()
                    .startsWith(QLatin1String("Corvix")));

        // After a few failures an address's sign-ins are slowed down.
        for (int attempt = 0; attempt < 3; ++attempt)
            client.call(QStringLiteral("authenticate"),
                        {{QStringLiteral("strUserName"), userName},
                         {QStringLiteral("strPassword"), QStringLiteral("guess")}});
        QElapsedTimer clock;
        clock.start();
        answer = client.call(QStringLiteral("authenticate"),
                             {{QStringLiteral("strUserName"), userName},
                              {QStringLiteral("strPassword"), password}});
        QVERIFY2(clock.elapsed() >= 900, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(answer.values.value(1), QStringLiteral("none"));

        // Failures of one user name from several addresses slow that name down at a fourth.
        QCOMPARE(setPassword(password, QStringLiteral("estimator")), 0);
        const quint16 port = service.url.port();
        for (int address = 2; address <= 4; ++address)
            QCOMPARE(rawCall(port,
                             QStringLiteral("authenticate"),
                             {{QStringLiteral("strUserName"), QStringLiteral("estimator")},
                              {QStringLiteral("strPassword"), QStringLiteral("guess")}},
                             QHostAddress(QStringLiteral("127.0.0.%1").arg(address)))
                         .statuses,
                     QList<int>{200});
        clock.restart();
        const RawReply slowed
            = rawCall(port,
                      QStringLiteral("authenticate"),
                      {{QStringLiteral("strUserName"), QStringLiteral("estimator")},
                       {QStringLiteral("strPassword"), password}},
                      QHostAddress(QStringLiteral("127.0.0.5")));
        QVERIFY2(clock.elapsed() >= 900, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(slowed.bytes.contains("<string>none</string>"));
    }

    // Requests that could be read two ways are refused at once and their connection closed: what
    // follows them cannot be told apart from the next request.
    void httpFraming()
    {
        // Every case reads until the service closes, so closed proves the connection ended after a
        // single answer.
        ServiceProcess service;
        QVERIFY(service.start({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")}));
        const quint16 port = service.url.port();
        struct Case
        {
            const char *name;
            QByteArray bytes;
            int status;
        };
        // Line ends without CR, two lengths, a signed length and a folded header get 400; an
        // unknown version gets 505, and a chunked body 501. The GET carries a second request as
        // its body; answering that one too would give two statuses, not one.
        const QList<Case> cases = {
            {"bare LF", "GET /support HTTP/1.1\nHost: x\n\n", 400},
            {"two lengths",
             "POST /qbwc HTTP/1.1\r\nContent-Length: 4\r\nContent-Length: 40\r\n\r\n<a/>",
             400},
            {"signed length", "POST /qbwc HTTP/1.1\r\nContent-Length: +4\r\n\r\n<a/>", 400},
            {"unknown version", "POST /qbwc HTTP/1.7\r\nContent-Length: 4\r\n\r\n<a/>", 505},
            {"folded header", "POST /qbwc HTTP/1.1\r\nContent-Length: 4\r\n X: y\r\n\r\n<a/>", 400},
            {"chunked",
             "POST /qbwc HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n4\r\n<a/>\r\n0\r\n\r\n",
             501},
            {"body on GET",
             "GET /support HTTP/1.1\r\nContent-Length: 25\r\n\r\nGET /support HTTP/1.1\r\n\r\n",
             400},
        };
        for (const Case &test : cases) {
            const RawReply reply
                = rawExchange(port, test.bytes, QHostAddress(QHostAddress::LocalHost), 1, true);
            QVERIFY2(reply.statuses == QList<int>{test.status}, test.name);
            QVERIFY2(reply.closed, test.name);
        }
        // Two requests in a row on one connection are both answered.
        const RawReply both = rawExchange(port,
                                          "GET /support HTTP/1.1\r\nHost: x\r\n\r\n"
                                          "GET /support HTTP/1.1\r\nHost: x\r\nConnection: "
                                          "close\r\n\r\n",
                                          QHostAddress(QHostAddress::LocalHost),
                                          2,
                                          true);
        QCOMPARE(both.statuses, (QList<int>{200, 200}));
    }

    // One client's hostile requests leave the others served: a call whose markup would keep the
    // XML reader busy is refused as it arrives, a body that stops arriving holds only its own
    // connection, a large body is read only for a session waiting for QuickBooks' answer, idle
    // connections from one address make room for others, and while another program holds the
    // service's database only the calls that need it wait.
    void hostileClients()
    {
        ServiceProcess service;
        QVERIFY(service.start({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")}));
        const quint16 port = service.url.port();
        const QHostAddress local(QHostAddress::LocalHost);
        const QHostAddress other(QStringLiteral("127.0.0.2"));
        // One serverVersion call from the given address. It is true only for a single 200 answer
        // that names the program.
        auto serverVersionFrom = [port](const QHostAddress &source) {
            const RawReply reply = rawCall(port, QStringLiteral("serverVersion"), {}, source);
            return reply.statuses == QList<int>{200} && reply.bytes.contains("Corvix");
        };

        // 100000 attributes, a0="x", a1="x" and so on, go on the envelope element. Half the body
        // is already far past the limit of 16, so the answer must come while the rest is still
        // unsent.
        QByteArray attributes;
        for (int index = 0; index < 100000; ++index)
            attributes += " a" + QByteArray::number(index) + "=\"x\"";
        const QByteArray wide = "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/"
                                "envelope/\""
            + attributes + "><soap:Body/></soap:Envelope>";
        QTcpSocket attacker;
        attacker.connectToHost(local, port);
        QVERIFY(attacker.waitForConnected(10000));
        attacker.write(postHead(wide.size()) + wide.left(wide.size() / 2));
        QByteArray refused;
        // Reads for up to 600 waits of 100 ms each, until an answer head has arrived.
        for (int wait = 0; wait < 600 && !refused.contains("\r\n\r\n"); ++wait) {
            attacker.waitForReadyRead(100);
            refused += attacker.readAll();
        }
        QVERIFY2(refused.startsWith("HTTP/1.1 400"), refused.constData());
        QVERIFY(refused.contains("more than 16 attributes"));
        // The refused connection did not hold up a client on another address.
        QVERIFY(serverVersionFrom(other));

        QTcpSocket stalled;
        stalled.connectToHost(local, port);
        QVERIFY(stalled.waitForConnected(10000));
        // Announces 200000 body bytes, sends only the first 100 of an envelope and never sends
        // more. The socket stays open for the rest of the test while both addresses are still
        // served.
        stalled.write(postHead(200000)
                      + WebConnectorClient::envelope(QStringLiteral("serverVersion"), {}).left(100));
        QVERIFY(stalled.waitForBytesWritten(10000));
        QVERIFY(serverVersionFrom(other));
        QVERIFY(serverVersionFrom(local));

        // A 2 MiB response parameter with a ticket of 64 'f's that matches no session. Both
        // methods must be refused with 413, or closed without an answer, and the connection must
        // end.
        for (const QString &method :
             {QStringLiteral("clientVersion"), QStringLiteral("receiveResponseXML")}) {
            const QByteArray body
                = WebConnectorClient::envelope(method,
                                               {{QStringLiteral("ticket"),
                                                 QString(64, QLatin1Char('f'))},
                                                {QStringLiteral("response"),
                                                 QString(2 * 1024 * 1024, QLatin1Char('x'))}});
            const RawReply reply = rawExchange(port,
                                               postHead(body.size()) + body,
                                               QHostAddress(QHostAddress::LocalHost),
                                               1,
                                               true);
            QVERIFY2(reply.statuses == QList<int>{413} || reply.statuses.isEmpty(),
                     qPrintable(method));
            QVERIFY2(reply.closed, qPrintable(method));
        }

        std::vector<std::unique_ptr<QTcpSocket>> idle;
        for (int index = 0; index < 70; ++index) {
            idle.push_back(std::make_unique<QTcpSocket>());
            idle.back()->connectToHost(local, port);
            QVERIFY(idle.back()->waitForConnected(10000));
        }
        QVERIFY(serverVersionFrom(other));
        QVERIFY(serverVersionFrom(local));
        idle.clear();

        // Another program holds the database.
        {
            // A connection name of its own keeps this apart from Qt's default connection. BEGIN
            // EXCLUSIVE takes SQLite's exclusive lock on the service's database until COMMIT.
            QSqlDatabase database
                = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
            database.setDatabaseName(path(QStringLiteral("service/service.sqlite")));
            QVERIFY(database.open());
            QSqlQuery hold(database);
            QVERIFY(hold.exec(QStringLiteral("BEGIN EXCLUSIVE")));
            SoapAnswer signIn;
            // The sign-in runs on a thread because client.call blocks until it is answered. signIn
            // is written there and read only after wait.
            QThread *signingIn = QThread::create([&] {
                WebConnectorClient client(service.url);
                signIn = client.call(QStringLiteral("authenticate"),
                                     {{QStringLiteral("strUserName"), userName},
                                      {QStringLiteral("strPassword"), password}});
            });
            signingIn->start();
            // 300 ms gives the sign-in time to reach the service before the checks below.
            QTest::qWait(300);
            QVERIFY(serverVersionFrom(other));
            // The sign-in needs the database: it is still waiting.
            QVERIFY(!signingIn->isFinished());
            QVERIFY(hold.exec(QStringLiteral("COMMIT")));
            // Once the lock is released the sign-in completes; a minute is allowed for it.
            QVERIFY(signingIn->wait(60000));
            delete signingIn;
            QCOMPARE(signIn.values.value(1), QStringLiteral("none"));
        }
        // removeDatabase comes only after the QSqlDatabase above has gone out of scope at the
        // brace, as Qt requires.
        QSqlDatabase::removeDatabase(QStringLiteral("holder"));
        QVERIFY(service.running());
    }

    // QuickBooks' answers as large as a large job's pass; a broken one (100,000 levels deep)
    // ends the session with an error at once: the job failed, or, when it was the answer to the
    // import document, the job stays sent, since what QuickBooks did with the document is not
    // known.
    void answersThroughTheLimits()
    {
        // --company-changed-ok lets each job go into a fresh company without the question about a
        // changed company.
        for (int job = 0; job < 3; ++job)
            QCOMPARE(runCli({QStringLiteral("queue"), m_job, QStringLiteral("--company-changed-ok")})
                         .status,
                     0);
        ServiceProcess service;
        QVERIFY(service.start({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")}));
        WebConnectorClient client(service.url);

        // Each answer gets 300 KiB of spaces appended before it goes back to the service.
        client.answerFilter = [](const QString &, const QString &answer) {
            return answer + QString(300 * 1024, QLatin1Char(' '));
        };
        const WebConnectorSession padded
            = client.runSession(userName, password, freshCompany(QStringLiteral("first.qbsx")));
        // The last percentage is 100, so the padded answers passed.
        QCOMPARE(padded.percentages.value(padded.percentages.size() - 1), 100);
        QCOMPARE(stateOf(1), QStringLiteral("done"));

        // 100000 opening <a> tags and no closing ones.
        QString deep;
        for (int level = 0; level < 100000; ++level)
            deep += QStringLiteral("<a>");
        // The first pass breaks the answer to the query, failing job 2. The second breaks the
        // answer to the import document, leaving job 3 sent. Each session opens a fresh company.
        // The filter captures the request pointer by value, so each pass sees its own.
        for (const char *request : {"EstimateQueryRq", "EstimateAddRq"}) {
            client.answerFilter = [&deep, request](const QString &sent, const QString &answer) {
                return sent.contains(QLatin1String(request)) ? deep : answer;
            };
            const WebConnectorSession broken
                = client.runSession(userName,
                                    password,
                                    freshCompany(QLatin1String(request) + QStringLiteral(".qbsx")));
            QVERIFY(!broken.percentages.isEmpty());
            // A negative last percentage reports the error to the client.
            QVERIFY2(broken.percentages.last() < 0, request);
            QVERIFY2(broken.lastError.contains(QLatin1String("nests elements more than")),
                     qPrintable(broken.lastError));
        }
        // Job 2 failed on the broken answer to its query. Job 3 is sent, and the list says its
        // answer could not be read.
        QCOMPARE(stateOf(2), QStringLiteral("failed"));
        QCOMPARE(stateOf(3), QStringLiteral("sent"));
        QVERIFY2(queueList().contains(QLatin1String("its answer could not be read")),
                 qPrintable(queueList()));
    }

    // closeConnection answers every ticket the service handed out with a closing text; the log
    // keeps to one line for each event whatever a caller sends, and names no password.
    void closingAndLogs()
    {
        // Text shaped as a log line. Placed after a line break inside a user name or message, it
        // would start a log line of its own if written raw.
        const QString forgedLine = QStringLiteral("2026-01-01 00:00:00 forged line");
        // The second user's name holds a line break followed by the forged line.
        QCOMPARE(setPassword(password, QStringLiteral("estimator\n") + forgedLine), 0);
        ServiceProcess service;
        QVERIFY(service.start({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")}));
        WebConnectorClient client(service.url);
        // Closes the connection for a ticket and returns the service's answer.
        auto closing = [&client](const QString &ticket) {
            return client.call(QStringLiteral("closeConnection"),
                               {{QStringLiteral("ticket"), ticket}});
        };

        const SoapAnswer none = client.call(QStringLiteral("authenticate"),
                                            {{QStringLiteral("strUserName"), userName},
                                             {QStringLiteral("strPassword"), password}});
        QCOMPARE(none.values.value(1), QStringLiteral("none"));
        // The ticket from a sign-in that found nothing queued can still be closed.
        SoapAnswer closed = closing(none.values.value(0));
        QVERIFY2(!closed.fault, qPrintable(closed.faultString));
        QVERIFY(closed.text().contains(QLatin1String("no job waits")));

        const QString typedPassword = QStringLiteral("s3cret typed here");
        const SoapAnswer refused = client.call(QStringLiteral("authenticate"),
                                               {{QStringLiteral("strUserName"),
                                                 QStringLiteral("estimator\n") + forgedLine},
                                                {QStringLiteral("strPassword"), typedPassword}});
        QCOMPARE(refused.values.value(1), QStringLiteral("nvu"));
        // Even a refused sign-in's ticket is answered with a closing text.
        closed = closing(refused.values.value(0));
        QVERIFY2(!closed.fault, qPrintable(closed.faultString));
        QVERIFY(closed.text().contains(QLatin1String("not accepted")));
        // A password typed into the user name's field.
        QCOMPARE(client
                     .call(QStringLiteral("authenticate"),
                           {{QStringLiteral("strUserName"), typedPassword},
                            {QStringLiteral("strPassword"), QString()}})
                     .values.value(1),
                 QStringLiteral("nvu"));

        QCOMPARE(runCli({QStringLiteral("queue"), m_job}).status, 0);
        // No company is opened. The last argument is the error code and message the client reports
        // for the session, here with CR LF and the forged line inside the message.
        const WebConnectorSession unreachable
            = client.runSession(userName,
                                password,
                                QString(),
                                {},
                                {},
                                std::pair{QStringLiteral("0x80040408"),
                                          QStringLiteral("Could not start QuickBooks.\r\n")
                                              + forgedLine});
        QVERIFY2(unreachable.closeMessage.contains(QLatin1String("could not be reached")),
                 qPrintable(unreachable.closeMessage));
        // Closing the same ticket again returns exactly the session's closing message.
        QCOMPARE(closing(unreachable.authenticate.value(0)).text(), unreachable.closeMessage);

        // Terminating first makes the whole log available, and the service must stop with status
        // 0.
        QCOMPARE(service.terminate(), 0);
        const QString log = service.log();
        // No line may begin with the forged text. The user name is quoted with its line break
        // written as \n, and the message is written the same way.
        for (const QString &line : log.split(QLatin1Char('\n')))
            QVERIFY2(!line.startsWith(forgedLine), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("as the user \"estimator\\n") + forgedLine + u'"'),
                 qPrintable(log));
        // (XML reads a line break of CR LF as LF.)
        QVERIFY2(log.contains(QLatin1String("Could not start QuickBooks.\\n2026")), qPrintable(log));
        QVERIFY(!log.contains(password));
        QVERIFY(!log.contains(typedPassword));
    }

    // SIGTERM ends the service as closing it does: the session's run is stopped and recorded,
    // the job's temporary copy is removed, and the job waits for the next session.
    void stopsCleanly()
    {
        QCOMPARE(runCli({QStringLiteral("queue"), m_job}).status, 0);
        const QString temporary = path(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(temporary));
        const QByteArray savedTemporary = qgetenv("TMPDIR");
        // QProcess hands the test's environment to the service when it starts, so TMPDIR needs its
        // private value only for the start. It is restored before the check on started, so a
        // failed start does not leave it changed.
        qputenv("TMPDIR", temporary.toLocal8Bit());
        ServiceProcess service;
        const bool started
            = service.start({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
        qputenv("TMPDIR", savedTemporary);
        QVERIFY(started);

        WebConnectorClient client(service.url);
        QStringList copies;
        // -2 stays only if the hook never ran, which the comparison with 0 below would catch.
        int exitCode = -2;
        // The hook is called with each request the service hands out, and returning false stops
        // the client. At the first request it lists the private temporary folder while the job's
        // copy is there, then terminates the service.
        client.runSession(userName,
                          password,
                          freshCompany(QStringLiteral("company.qbsx")),
                          [&](const QString &) {
                              copies = QDir(temporary).entryList(QDir::NoDotAndDotDot
                                                                 | QDir::AllEntries);
                              exitCode = service.terminate();
                              return false;
                          });
        QVERIFY(!copies.isEmpty()); // the run's copy of the job, while it ran
        QCOMPARE(exitCode, 0);
        // After the service ends, the private temporary folder is empty.
        QCOMPARE(QDir(temporary).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
        // After SIGTERM the job is back to waiting, not sent or failed.
        QCOMPARE(stateOf(1), QStringLiteral("waiting"));
        QVERIFY(service.log().contains(QLatin1String("Stopping")));
    }

    // QuickBooks cannot be reached: the job waits for the next session. QuickBooks refuses a
    // request: a negative percentage, getLastError says why, the job failed.
    void quickBooksErrors()
    {
        QCOMPARE(runCli({QStringLiteral("queue"), m_job}).status, 0);
        ServiceProcess service;
        QVERIFY(service.start({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")}));
        WebConnectorClient client(service.url);
        const QString company = freshCompany(QStringLiteral("company.qbsx"));

        // No company is opened and the error pair is reported instead. No request is handed out,
        // and the job keeps waiting.
        const WebConnectorSession unreachable
            = client.runSession(userName,
                                password,
                                company,
                                {},
                                {},
                                std::pair{QStringLiteral("0x80040408"),
                                          QStringLiteral("Could not start QuickBooks.")});
        QVERIFY(unreachable.requests.isEmpty());
        QCOMPARE(stateOf(1), QStringLiteral("waiting"));

        const QString message = QStringLiteral("QuickBooks found an error when parsing the "
                                               "provided XML text stream.");
        // The fifth argument answers every request with the given error code and message, so the
        // first request fails. The result is one negative percentage, and getLastError carries the
        // message.
        const WebConnectorSession refused
            = client.runSession(userName, password, company, {}, [&message](const QString &) {
                  return std::optional{std::pair{QStringLiteral("0x80040400"), message}};
              });
        QCOMPARE(refused.percentages.size(), 1);
        QVERIFY(refused.percentages.first() < 0);
        QVERIFY2(refused.lastError.contains(message), qPrintable(refused.lastError));
        QCOMPARE(stateOf(1), QStringLiteral("failed"));
        const testsupport::CliOutcome shown
            = runCli({QStringLiteral("queue"), QStringLiteral("--show"), QStringLiteral("1")});
        // queue --show exits with 1 for a failed job.
        QCOMPARE(shown.status, 1);
        QVERIFY2(shown.out.contains(QLatin1String("Error: Program Error: ") + message),
                 qPrintable(shown.out));
    }

    // The service killed after handing over the import document and before its answer: the job
    // stays sent and is not sent again until the user says so.
    void killedBeforeTheAnswer()
    {
        QCOMPARE(runCli({QStringLiteral("queue"), m_job}).status, 0);
        const QString company = freshCompany(QStringLiteral("company.qbsx"));
        {
            ServiceProcess service;
            QVERIFY(service.start({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")}));
            WebConnectorClient client(service.url);
            // The hook lets requests through until the import document, then kills the service and
            // stops the client, so the third request never gets an answer.
            const WebConnectorSession session
                = client.runSession(userName, password, company, [&service](const QString &request) {
                      if (!request.contains(QLatin1String("EstimateAddRq")))
                          return true;
                      service.kill();
                      return false;
                  });
            QCOMPARE(session.requests.size(), 3);
        }
        // The job is sent, not waiting or failed: whether its document was carried out is not
        // known.
        QCOMPARE(stateOf(1), QStringLiteral("sent"));

        ServiceProcess restarted;
        QVERIFY(restarted.start({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")}));
        WebConnectorClient client(restarted.url);
        // A sent job is not handed out again, so the sign-in answers "none".
        QCOMPARE(client.runSession(userName, password, company).authenticate.value(1),
                 QStringLiteral("none"));
        QCOMPARE(stateOf(1), QStringLiteral("sent"));

        // The user's word sends it again.
        QCOMPARE(runCli({QStringLiteral("queue"), QStringLiteral("--retry"), QStringLiteral("1")})
                     .status,
                 0);
        const WebConnectorSession again = client.runSession(userName, password, company);
        QCOMPARE(again.percentages.value(again.percentages.size() - 1), 100);
        QCOMPARE(stateOf(1), QStringLiteral("done"));
    }

    // The service killed after QuickBooks carried out the import document, before its answer
    // came back: the run is in the journal already, with what it was about to create, so the
    // recovery the job's report names (--retry N --rerun missing) asks QuickBooks what the run
    // left and creates nothing twice. Also when the job was imported into the company before.
    void killedAfterQuickBooksCarriedItOut()
    {
        const QString company = freshCompany(QStringLiteral("company.qbsx"));
        // Counts one kind of record in the company: the lines of the listing less its heading.
        auto held = [&company](const char *kind) {
            return runCli({QStringLiteral("sandbox"),
                           QStringLiteral("list"),
                           QLatin1String(kind),
                           QStringLiteral("--company"),
                           company})
                       .out.count(QLatin1Char('\n'))
                - 1;
        };
        // Round 1 queues the job fresh. Round 2 queues it with --rerun all after round 1 left it
        // in the company. Each round kills the service only once the import document has been
        // carried out.
        for (int id = 1; id <= 2; ++id) {
            // The second time, the job was imported (and is on record) before.
            QStringList queue{QStringLiteral("queue"), m_job};
            if (id == 2)
                queue += {QStringLiteral("--rerun"), QStringLiteral("all")};
            QCOMPARE(runCli(queue).status, 0);
            {
                ServiceProcess service;
                QVERIFY(service.start({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")}));
                WebConnectorClient client(service.url);
                // The answer is handed on after the kill, but the service is gone, so it never
                // arrives.
                client.answerFilter = [&service](const QString &request, const QString &answer) {
                    if (request.contains(QLatin1String("EstimateAddRq")))
                        service.kill();
                    return answer;
                };
                client.runSession(userName, password, company);
            }
            QCOMPARE(stateOf(id), QStringLiteral("sent"));
            // Round id leaves id estimates and 5 × id purchase orders, e.g. 2 and 10 in round 2.
            // The same counts after the retry show that nothing was created twice.
            QCOMPARE(held("estimates"), id);
            QCOMPARE(held("pos"), 5 * id);

            QCOMPARE(runCli({QStringLiteral("queue"),
                             QStringLiteral("--retry"),
                             QString::number(id),
                             QStringLiteral("--rerun"),
                             QStringLiteral("missing")})
                         .status,
                     0);
            ServiceProcess restarted;
            QVERIFY(restarted.start({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")}));
            WebConnectorClient client(restarted.url);
            const WebConnectorSession again = client.runSession(userName, password, company);
            QCOMPARE(again.percentages.value(again.percentages.size() - 1), 100);
            QCOMPARE(stateOf(id), QStringLiteral("done"));
            QCOMPARE(held("estimates"), id);
            QCOMPARE(held("pos"), 5 * id);
        }
    }

    // Two Web Connectors at once, each with its own company, each get a job of their own. Either
    // may be recorded first, so each job may go into another company than the job's last import.
    void twoClientsAtOnce()
    {
        for (int job = 0; job < 2; ++job)
            QCOMPARE(runCli({QStringLiteral("queue"), m_job, QStringLiteral("--company-changed-ok")})
                         .status,
                     0);
        ServiceProcess service;
        QVERIFY(service.start({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")}));
        const QStringList companies = {freshCompany(QStringLiteral("first.qbsx")),
                                       freshCompany(QStringLiteral("second.qbsx"))};
        // Each thread writes only its own slot, sized up front, so neither thread resizes the list
        // under the other.
        QList<WebConnectorSession> sessions(2);
        QList<QThread *> threads;
        for (int index = 0; index < 2; ++index) {
            // Everything is captured by reference except index, which is captured by value because
            // the loop changes it before the thread runs.
            threads.append(QThread::create([&, index] {
                WebConnectorClient client(service.url);
                sessions[index] = client.runSession(userName, password, companies.at(index));
            }));
            threads.last()->start();
        }
        for (QThread *thread : threads) {
            // Four minutes are allowed for each session; an unfinished thread fails the test.
            QVERIFY(thread->wait(240000));
            delete thread;
        }
        for (int index = 0; index < 2; ++index) {
            // The third percentage is 100, so each session carried out its job.
            QCOMPARE(sessions.at(index).percentages.value(2), 100);
            QVERIFY(runCli({QStringLiteral("sandbox"),
                            QStringLiteral("list"),
                            QStringLiteral("estimates"),
                            QStringLiteral("--company"),
                            companies.at(index)})
                        .out.contains(QLatin1String("Kitchen")));
        }
        QCOMPARE(stateOf(1), QStringLiteral("done"));
        QCOMPARE(stateOf(2), QStringLiteral("done"));
    }

    // A job queued again once it is in the company: nobody can answer the re-run question, so
    // only queries go out and the report says what was found and how to go on; queued again with
    // --rerun missing it goes in without a second estimate or purchase order. The same for
    // another company than the job's last one, and --company-changed-ok. Every run is on record;
    // undo refuses them, since their company is the Web Connector's.
    void questionsThroughTheQueue()
    {
        const QString company = freshCompany(QStringLiteral("company.qbsx"));
        ServiceProcess service;
        QVERIFY(service.start({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")}));
        WebConnectorClient client(service.url);
        // Counts records of one kind in the given company: the listing's lines less the heading.
        auto held = [](const QString &kind, const QString &where) {
            return runCli({QStringLiteral("sandbox"),
                           QStringLiteral("list"),
                           kind,
                           QStringLiteral("--company"),
                           where})
                       .out.count(QLatin1Char('\n'))
                - 1;
        };
        auto show = [](int id) {
            return runCli({QStringLiteral("queue"), QStringLiteral("--show"), QString::number(id)});
        };

        // Job 1 goes in first, leaving one estimate and five purchase orders.
        QCOMPARE(runCli({QStringLiteral("queue"), m_job}).status, 0);
        QCOMPARE(client.runSession(userName, password, company).percentages.value(2), 100);
        QCOMPARE(stateOf(1), QStringLiteral("done"));
        QCOMPARE(held(QStringLiteral("estimates"), company), 1);
        QCOMPARE(held(QStringLiteral("pos"), company), 5);

        struct Case
        {
            const char *name;
            QString company;
            const char *found; // what the report says was found
            QString answer;    // the option that goes on
        };
        const QString other = freshCompany(QStringLiteral("other.qbsx"));
        // One case queues the job again for the same company, where it was already imported; the
        // other queues it for a fresh company. Each case then goes on through the retry option it
        // names.
        const QList<Case> cases = {
            {"imported before",
             company,
             "has been imported into this company before",
             QStringLiteral("--rerun update")},
            {"another company",
             other,
             "went into the company file",
             QStringLiteral("--company-changed-ok")},
        };
        // Job ids run 2 and 3 for the two cases, after job 1.
        int id = 1;
        for (const Case &test : cases) {
            ++id;
            QCOMPARE(runCli({QStringLiteral("queue"), m_job}).status, 0);
            const WebConnectorSession declined
                = client.runSession(userName, password, test.company);
            // onlyQueries must hold for every request of the declined session: nothing sent there
            // changes the company.
            for (const QString &request : declined.requests)
                QVERIFY2(service::onlyQueries(request), test.name);
            QCOMPARE(stateOf(id), QStringLiteral("failed"));
            // The exact command to go on, e.g. "queue --retry 2 --rerun update" for the first
            // case, must appear both in the last error and in the report.
            const QString retry = QStringLiteral("corvix-cli queue --retry %1 %2")
                                      .arg(QString::number(id), test.answer);
            QVERIFY2(declined.lastError.contains(retry), qPrintable(declined.lastError));
            const testsupport::CliOutcome report = show(id);
            QVERIFY2(report.err.contains(QLatin1String(test.found)), qPrintable(report.err));
            QVERIFY2(report.err.contains(QLatin1String("Nothing was sent to QuickBooks")),
                     qPrintable(report.err));
            QVERIFY2(report.err.contains(retry), qPrintable(report.err));

            QStringList arguments{QStringLiteral("queue"),
                                  QStringLiteral("--retry"),
                                  QString::number(id)};
            // The answer is split on spaces into separate arguments, e.g. "--rerun update" into
            // two.
            arguments += test.answer.split(QLatin1Char(' '));
            QCOMPARE(runCli(arguments).status, 0);
            const WebConnectorSession again = client.runSession(userName, password, test.company);
            QCOMPARE(again.percentages.value(again.percentages.size() - 1), 100);
            QCOMPARE(stateOf(id), QStringLiteral("done"));
            const QString shown = show(id).out;
            QVERIFY2(shown.contains(QStringLiteral("Recorded as run %1 in the journal.").arg(id)),
                     test.name);
            QVERIFY2(shown.contains(QLatin1String("Answers: ") + test.answer), qPrintable(shown));
            // One estimate and five purchase orders after the retry: the first case was updated in
            // place, and the second went into the other company for the first time.
            QCOMPARE(held(QStringLiteral("estimates"), test.company), 1);
            QCOMPARE(held(QStringLiteral("pos"), test.company), 5);
        }
        // The job imported before was updated in place: the same estimate and purchase orders.
        QVERIFY(show(2).out.contains(QLatin1String("Estimate #1 has been updated")));

        // The history knows which run went where; undo does not touch a service run.
        QVERIFY(runCli({QStringLiteral("history"), QStringLiteral("3")})
                    .out.contains(QLatin1String("  Company:  ") + other));
        // Undo of run 3 must refuse, naming the service and the company, and leave that company's
        // estimate in place.
        const testsupport::CliOutcome undo = runCli({QStringLiteral("--processor"),
                                                     QStringLiteral("sandbox"),
                                                     QStringLiteral("undo"),
                                                     QStringLiteral("3"),
                                                     QStringLiteral("--yes")});
        QCOMPARE(undo.status, 1);
        QVERIFY2(undo.err.contains(QLatin1String("went through the Web Connector service (queued "
                                                 "job 3) into the company file\n")
                                   + other),
                 qPrintable(undo.err));
        QCOMPARE(held(QStringLiteral("estimates"), other), 1);
    }

    // A queue made before jobs kept their path and answers: its waiting job still goes through
    // and is recorded, and new jobs take answers.
    void queueOfAnEarlierVersion()
    {
        // The database init made is deleted and rebuilt with an older jobs table that has no path
        // or answers columns. Its job is stored with a bare file name.
        const QString databasePath = path(QStringLiteral("service/service.sqlite"));
        QVERIFY(QFile::remove(databasePath));
        QFile job(m_job);
        QVERIFY(job.open(QIODevice::ReadOnly));
        {
            QSqlDatabase database
                = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("earlier"));
            database.setDatabaseName(databasePath);
            QVERIFY(database.open());
            QSqlQuery query(database);
            QVERIFY(query.exec(QStringLiteral(
                "CREATE TABLE jobs (id INTEGER PRIMARY KEY AUTOINCREMENT, file_name TEXT NOT NULL, "
                "content BLOB NOT NULL, state TEXT NOT NULL, queued_at TEXT NOT NULL, started_at "
                "TEXT, finished_at TEXT, outcome TEXT NOT NULL DEFAULT '', report TEXT NOT NULL "
                "DEFAULT '')")));
            QVERIFY(query.prepare(QStringLiteral(
                "INSERT INTO jobs (file_name, content, state, queued_at) VALUES (?, ?, ?, ?)")));
            query.addBindValue(QStringLiteral("kitchen-remodel.txt"));
            query.addBindValue(job.readAll());
            query.addBindValue(QStringLiteral("waiting"));
            query.addBindValue(QStringLiteral("2026-01-05T09:00:00Z"));
            QVERIFY(query.exec());
        }
        // Called after the connection object has gone out of scope at the brace.
        QSqlDatabase::removeDatabase(QStringLiteral("earlier"));

        QVERIFY(queueList().contains(QLatin1String("1\twaiting\t")));
        // Queuing a new job with answers must work on the old table.
        QCOMPARE(runCli({QStringLiteral("queue"),
                         m_job,
                         QStringLiteral("--rerun"),
                         QStringLiteral("all")})
                     .status,
                 0);
        // Deleting the database also removed the password hashes, so the user is set again.
        QCOMPARE(setPassword(password), 0);
        ServiceProcess service;
        QVERIFY(service.start({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")}));
        WebConnectorClient client(service.url);
        const QString company = freshCompany(QStringLiteral("company.qbsx"));
        QCOMPARE(client.runSession(userName, password, company).percentages.value(2), 100);
        QCOMPARE(stateOf(1), QStringLiteral("done"));
        // The old job is on record with only the bare file name it was stored with.
        QVERIFY(runCli({QStringLiteral("history"), QStringLiteral("1")})
                    .out.contains(QLatin1String("  File:     kitchen-remodel.txt\n")));
        // The job queued with --rerun all imports everything again.
        client.runSession(userName, password, company);
        QCOMPARE(stateOf(2), QStringLiteral("done"));
        QCOMPARE(runCli({QStringLiteral("sandbox"),
                         QStringLiteral("list"),
                         QStringLiteral("estimates"),
                         QStringLiteral("--company"),
                         company})
                     .out.count(QLatin1Char('\n')),
                 3); // the heading and two estimates
    }

    // A journal that cannot be opened does not stop the job; its report says so.
    void journalThatCannotBeOpened()
    {
        // A folder in place of the journal's file means the journal cannot be opened.
        QVERIFY(QDir().mkpath(path(QStringLiteral("service/journal.sqlite"))));
        QCOMPARE(runCli({QStringLiteral("queue"), m_job}).status, 0);
        ServiceProcess service;
        QVERIFY(service.start({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")}));
        WebConnectorClient client(service.url);
        const QString company = freshCompany(QStringLiteral("company.qbsx"));
        client.runSession(userName, password, company);
        QCOMPARE(stateOf(1), QStringLiteral("done"));
        const testsupport::CliOutcome shown
            = runCli({QStringLiteral("queue"), QStringLiteral("--show"), QStringLiteral("1")});
        QVERIFY2(shown.err.contains(QLatin1String("cannot be opened")), qPrintable(shown.err));
        QVERIFY(shown.err.contains(
            QLatin1String("The import goes ahead without a record in the journal.")));
        QVERIFY(!shown.out.contains(QLatin1String("Recorded as run")));
    }

    // Each bad case must be refused and leave the queue empty.
    void queueRefusesBadJobs()
    {
        // Answers are missing, all or nothing, and go with a job.
        for (const QStringList &arguments : {QStringList{QStringLiteral("queue"),
                                                         m_job,
                                                         QStringLiteral("--rerun"),
                                                         QStringLiteral("some")},
                                             QStringList{QStringLiteral("queue"),
                                                         QStringLiteral("--list"),
                                                         QStringLiteral("--company-changed-ok")}}) {
            const testsupport::CliOutcome refused = runCli(arguments);
            // Status 2 is a usage error, given for an unknown answer to --rerun and for an answer
            // with no job.
            QCOMPARE(refused.status, 2);
            QVERIFY(queueList().contains(QLatin1String("The queue is empty.")));
        }

        const QString notBidlo = path(QStringLiteral("notes.txt"));
        QFile file(notBidlo);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A one-line file that is not an import file; queuing it fails with status 1.
        file.write("X,not a job\r\n");
        file.close();
        const testsupport::CliOutcome refused = runCli({QStringLiteral("queue"), notBidlo});
        QCOMPARE(refused.status, 1);
        QVERIFY(refused.err.contains(QLatin1String("ERROR: Not a valid Bidlo Import File!")));
        QVERIFY(queueList().contains(QLatin1String("The queue is empty.")));

        // A job the import's check refuses (a quantity in words) is not queued either.
        QFile example(m_job);
        QVERIFY(example.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = example.readAll().split('\n');
        QList<QByteArray> fields = lines[2].split(',');
        fields[14] = "two";
        lines[2] = fields.join(',');
        const QString spoiled = path(QStringLiteral("spoiled.txt"));
        QFile out(spoiled);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(lines.join('\n'));
        out.close();
        const testsupport::CliOutcome checked = runCli({QStringLiteral("queue"), spoiled});
        QCOMPARE(checked.status, 1);
        QVERIFY2(checked.err.contains(QLatin1String("line 3, ")), qPrintable(checked.err));
        QVERIFY(checked.err.contains(QLatin1String("\"two\" is not a number.")));
        QVERIFY(queueList().contains(QLatin1String("The queue is empty.")));

        // Retrying a job that does not exist fails with status 1.
        QCOMPARE(runCli({QStringLiteral("queue"), QStringLiteral("--retry"), QStringLiteral("7")})
                     .status,
                 1);
    }

    // The Web Connector's application file, and where the service refuses to start.
    void setUp()
    {
        // serve --qwc writes the application file for the given URL and user, then exits.
        const QString qwc = path(QStringLiteral("corvix.qwc"));
        const testsupport::CliOutcome written
            = runCli({QStringLiteral("serve"),
                      QStringLiteral("--qwc"),
                      qwc,
                      QStringLiteral("--url"),
                      QStringLiteral("https://qb.example.com:8443/qbwc"),
                      QStringLiteral("--user"),
                      QStringLiteral("estimator")});
        QCOMPARE(written.status, 0);
        QFile file(qwc);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QDomDocument document;
        QVERIFY(document.setContent(&file));
        const QDomElement root = document.documentElement();
        QCOMPARE(root.tagName(), QStringLiteral("QBWCXML"));
        auto text = [&root](const char *name) {
            return root.firstChildElement(QString::fromLatin1(name)).text();
        };
        QCOMPARE(text("AppName"), QStringLiteral("Corvix"));
        QCOMPARE(text("AppURL"), QStringLiteral("https://qb.example.com:8443/qbwc"));
        // The support address is the service's own URL, same host and port, with /qbwc replaced by
        // /support.
        QCOMPARE(text("AppSupport"), QStringLiteral("https://qb.example.com:8443/support"));
        QCOMPARE(text("UserName"), QStringLiteral("estimator"));
        QCOMPARE(text("QBType"), QStringLiteral("QBFS"));
        // Braces around upper-case hex groups of 8, 4, 4, 4 and 12 digits. The two ids must
        // differ.
        const QRegularExpression guid(
            QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
        QVERIFY(guid.match(text("OwnerID")).hasMatch());
        QVERIFY(guid.match(text("FileID")).hasMatch());
        QVERIFY(text("OwnerID") != text("FileID"));
        // The scheduler entry must hold a number of minutes.
        QVERIFY(!root.firstChildElement(QStringLiteral("Scheduler"))
                     .firstChildElement(QStringLiteral("RunEveryNMinutes"))
                     .text()
                     .isEmpty());

        // Plain HTTP only to this computer, and never an http address for the Web Connector.
        QCOMPARE(runCli({QStringLiteral("serve"),
                         QStringLiteral("--qwc"),
                         qwc,
                         QStringLiteral("--url"),
                         QStringLiteral("http://qb.example.com/qbwc")})
                     .status,
                 1);
        // Listening on every address is refused as a usage error with 2. Earlier, an http URL for
        // a distant host was refused with 1; below, a short password is refused with 1.
        const testsupport::CliOutcome open = runCli(
            {QStringLiteral("serve"), QStringLiteral("--listen"), QStringLiteral("0.0.0.0:0")});
        QCOMPARE(open.status, 2);
        QVERIFY(open.err.contains(QLatin1String("only on the loopback address")));
        QCOMPARE(setPassword(QStringLiteral("short")), 1);
    }

    // HTTPS with a self-signed certificate made as the README shows.
    void servesHttps()
    {
        // Without openssl the test is skipped, not failed.
        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        if (openssl.isEmpty())
            QSKIP("openssl is not installed");
        const QString certificate = path(QStringLiteral("corvix.crt"));
        const QString key = path(QStringLiteral("corvix.key"));
        QProcess make;
        make.start(openssl,
                   {QStringLiteral("req"),
                    QStringLiteral("-x509"),
                    QStringLiteral("-newkey"),
                    QStringLiteral("rsa:2048"),
                    QStringLiteral("-nodes"),
                    QStringLiteral("-days"),
                    QStringLiteral("2"),
                    QStringLiteral("-subj"),
                    QStringLiteral("/CN=localhost"),
                    QStringLiteral("-addext"),
                    QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1"),
                    QStringLiteral("-keyout"),
                    key,
                    QStringLiteral("-out"),
                    certificate});
        QVERIFY(make.waitForFinished(60000));
        QCOMPARE(make.exitCode(), 0);

        ServiceProcess service;
        QVERIFY(service.start({QStringLiteral("--listen"),
                               QStringLiteral("127.0.0.1:0"),
                               QStringLiteral("--certificate"),
                               certificate,
                               QStringLiteral("--key"),
                               key}));
        // Given a certificate and a key, the service announces an https URL.
        QCOMPARE(service.url.scheme(), QStringLiteral("https"));
        const QList<QSslCertificate> authority = QSslCertificate::fromPath(certificate);
        QCOMPARE(authority.size(), 1);
        // The generated certificate is the client's only authority, so the connection succeeds
        // only if the service presents that certificate.
        WebConnectorClient client(service.url, authority.first());
        QVERIFY(client.call(QStringLiteral("serverVersion"), {})
                    .text()
                    .startsWith(QLatin1String("Corvix")));
        // With no company and nothing queued, the sign-in answers "none" over HTTPS too.
        QCOMPARE(client.runSession(userName, password, QString()).authenticate.value(1),
                 QStringLiteral("none"));
    }
};

QTEST_GUILESS_MAIN(tst_Service)
#include "tst_service.moc"
