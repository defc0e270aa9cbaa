// SPDX-License-Identifier: GPL-3.0-or-later
#include "sandboxtesting.h"

#include "processor/processorfactory.h"
#include "processor/sandbox/companyfile.h"
#include "processor/sandbox/sandboxhost.h"

#include <QFileInfo>
#include <QTest>

using namespace sandboxtesting;
using processor::FileMode;
using processor::ProcessorError;
using processor::sandbox::CompanyFile;
using processor::sandbox::SandboxProcessor;

namespace {

// Expected description when BeginSession gets no file name and no company is recorded as open;
// rows compare it verbatim, so any change of wording in the sandbox has to be made here as well.
const QString notRunningText = QStringLiteral(
    "If QuickBooks is not running, a call to the \"BeginSession\" method must include the name of "
    "the QuickBooks company data file.");
// Expected description shared by every row where the named or the open company cannot be read: a
// file that does not exist, a file that is not a company, or an open company whose file was
// removed from disk.
const QString versionText = QStringLiteral(
    "Could not determine the version of the QuickBooks company data file, or the data file has "
    "been modified and requires a newer version of QuickBooks.");
// Expected description when the connecting application's name is marked as refused in the company
// file.
const QString refusedText = QStringLiteral(
    "This application is not allowed to log into this QuickBooks company data file "
    "automatically. The QuickBooks administrator can grant permission for an automatic login "
    "through the Integrated Application preferences.");

// Runs the call and returns the failure's code and description ("" when it did not fail).
template<typename Call>
QPair<quint32, QString> failureOf(Call call)
{
    // Only ProcessorError is caught; any other exception leaves the test function and fails it as
    // an uncaught exception rather than as a compare.
    try {
        call();
    } catch (const ProcessorError &error) {
        return {error.code(), error.description()};
    }
    // Code 0 with an empty description is the no-failure value, which the data rows also use as
    // the expected result for calls that have to succeed.
    return {0, QString()};
}

} // namespace

// Tests of the sandbox processor's connection and session rules: the order calls must come in,
// failures when opening a company, companies shared by sessions, progress reports, Latin-1 input
// and the choice of backend.
class tst_SandboxSession : public QObject
{
    Q_OBJECT

private slots:
    void firstUseCreatesAndOpensTheDefaultCompany();
    void beginSessionFailures_data();
    void beginSessionFailures();
    void callsOutOfOrder();
    void sessionsShareACompany();
    void progressCountsTheRequestsCarriedOut_data();
    void progressCountsTheRequestsCarriedOut();
    void latin1BytesReadAsTheirCharacters_data();
    void latin1BytesReadAsTheirCharacters();
    void backendChoice_data();
    void backendChoice();
};

// Starting from an empty program folder, the first Exchange has to create the default company and
// record it as open before any request runs.
void tst_SandboxSession::firstUseCreatesAndOpensTheDefaultCompany()
{
    ProgramFolder home;
    const QString defaultCompany = home.path(QStringLiteral("Sandbox Company.qbsx"));
    // Guards the premise: if the default company already existed, the test could not show that
    // first use creates it.
    QVERIFY(!QFileInfo::exists(defaultCompany));

    // Making the Exchange opens the session; canonical paths are compared so differences in
    // separators or symbolic links do not make the same file look different.
    Exchange exchange;
    QCOMPARE(QFileInfo(exchange.processor().currentCompanyFile()).canonicalFilePath(),
             QFileInfo(defaultCompany).canonicalFilePath());
    // The sandbox keeps the open company as a file in the program folder; its presence shows the
    // first session also recorded the company it opened.
    QVERIFY(QFileInfo::exists(home.path(QStringLiteral("sandbox-open-company.txt"))));

    // A new company holds the two sales-tax codes and no other list record.
    const auto empty = exchange.send(document(QStringLiteral(
        "<AccountQueryRq/><CustomerQueryRq/><VendorQueryRq/><ItemSalesTaxQueryRq/>")));
    // The response document as a whole must be valid before its four answers are looked at.
    QVERIFY(exchange.lastResponseValid());
    QCOMPARE(empty.size(), 4);
    for (const Response &response : empty) {
        // Each list query answers status 1 with no Ret, so none of the four lists, not even the
        // sales-tax items, holds a record yet.
        QCOMPARE(response.statusCode(), 1);
        QVERIFY(response.ret().isNull());
    }
    // The company file is opened directly, beside the running session, because none of the four
    // queries lists sales-tax codes.
    auto company = CompanyFile::open(defaultCompany);
    QVERIFY(company);
    QStringList codes;
    for (const auto &record : company->listRecords({QStringLiteral("SalesTaxCode")}))
        codes.append(record.fullName);
    // The order is part of the check: Tax is stored before Non.
    QCOMPARE(codes, (QStringList{QStringLiteral("Tax"), QStringLiteral("Non")}));

    // The customer's sales-tax code reference resolves against them.
    const auto customer = exchange.send(
        document(customerAdd(QStringLiteral("Acme"),
                             QStringLiteral(
                                 "<SalesTaxCodeRef><FullName>non</FullName></SalesTaxCodeRef>"))));
    // The reference was sent as "non"; it resolves ignoring letter case and the answer carries the
    // stored spelling.
    QCOMPARE(customer.first().statusCode(), 0);
    QCOMPARE(customer.first().retText(QStringLiteral("SalesTaxCodeRef/FullName")),
             QStringLiteral("Non"));
}

void tst_SandboxSession::beginSessionFailures_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<quint32>("code");
    QTest::addColumn<QString>("text");

    // Each row names a setup step for beginSessionFailures; the expected code and description are
    // those of the failure, or 0 and an empty string when BeginSession must succeed.
    QTest::newRow("no company open, none named") << "close" << 0x80040416u << notRunningText;
    QTest::newRow("named file missing") << "missing" << 0x80040406u << versionText;
    QTest::newRow("named file not a company") << "text file" << 0x80040406u << versionText;
    QTest::newRow("open company file deleted") << "deleted" << 0x80040406u << versionText;
    QTest::newRow("application refused") << "deny" << 0x8004041Du << refusedText;
    // This row refuses the application and then lifts the refusal, so BeginSession has to succeed
    // again.
    QTest::newRow("refused, then allowed again") << "deny allow" << 0u << QString();
}

void tst_SandboxSession::beginSessionFailures()
{
    QFETCH(QString, setup);
    QFETCH(quint32, code);
    QFETCH(QString, text);
    // Every row starts from a fresh folder with one company created and recorded as open, so rows
    // differ only in the step taken below.
    ProgramFolder home;
    const QString company = home.path(QStringLiteral("Job Company.qbsx"));
    QVERIFY(CompanyFile::create(company).ok());
    QVERIFY(processor::sandbox::setOpenCompany(company).ok());

    // An empty name makes BeginSession use the open company; only the missing-file and text-file
    // rows name a file.
    QString named;
    if (setup == QLatin1String("close")) {
        // Clearing the open company leaves BeginSession with nothing to open when it is given no
        // name.
        QVERIFY(processor::sandbox::setOpenCompany(QString()).ok());
    } else if (setup == QLatin1String("missing")) {
        named = home.path(QStringLiteral("Nowhere.qbsx"));
    } else if (setup == QLatin1String("text file")) {
        named = home.path(QStringLiteral("notes.qbsx"));
        // The file carries the company extension but plain text, so the sandbox has to reject it
        // by its contents and not by its name.
        QFile file(named);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("This is not a company file.\n");
    } else if (setup == QLatin1String("deleted")) {
        // The company stays recorded as open although its file is gone.
        QVERIFY(QFile::remove(company));
    } else {
        // Reached for both "deny" rows; the refusal is stored under a lower-case name while the
        // connection below uses a capitalised one.
        auto file = CompanyFile::open(company);
        file->setApplicationRefused(QStringLiteral("corvix"), true); // names ignore case
        if (setup.endsWith(QLatin1String("allow")))
            file->setApplicationRefused(QStringLiteral("Corvix"), false);
    }

    SandboxProcessor sandbox;
    // Connects under the application name the refusal was stored for, differing from it only in
    // letter case.
    sandbox.openConnection(QStringLiteral("330"), QStringLiteral("Corvix"));
    // A successful BeginSession gives {0, ""}, the value the last row expects.
    const auto failure = failureOf([&] { sandbox.beginSession(named, FileMode::DoNotCare); });
    QCOMPARE(failure.first, code);
    QCOMPARE(failure.second, text);
    // A missing company is never created by a failed attempt to open it.
    if (setup == QLatin1String("missing"))
        QVERIFY(!QFileInfo::exists(named));
    // Another application is still let in.
    if (setup == QLatin1String("deny")) {
        // A second processor with another application name still gets a non-empty ticket on the
        // same company, so the refusal binds one application only.
        SandboxProcessor other;
        other.openConnection(QString(), QStringLiteral("Other Tool"));
        QVERIFY(!other.beginSession(QString(), FileMode::DoNotCare).isEmpty());
    }
}

void tst_SandboxSession::callsOutOfOrder()
{
    ProgramFolder home;
    const QString request = document(QStringLiteral("<HostQueryRq/>"));

    // Before OpenConnection, BeginSession, ProcessRequest and CloseConnection all fail with the
    // same code.
    SandboxProcessor sandbox;
    QCOMPARE(failureOf([&] { sandbox.beginSession(QString(), FileMode::DoNotCare); }),
             qMakePair(0x8004040Fu,
                       QStringLiteral("The \"OpenConnection\" method has not been called.")));
    QCOMPARE(failureOf([&] { sandbox.processRequest(QStringLiteral("x"), request); }).first,
             0x8004040Fu);
    QCOMPARE(failureOf([&] { sandbox.closeConnection(); }).first, 0x8004040Fu);
    // OpenConnection without an application name fails with a code of its own and leaves the
    // processor unconnected, so the next call can still connect.
    QCOMPARE(failureOf([&] { sandbox.openConnection(QStringLiteral("330"), QString()); }),
             qMakePair(0x80040415u,
                       QStringLiteral("A call to the \"OpenConnection\" method must include the "
                                      "name of your application.")));

    // Once connected, a second OpenConnection is refused until CloseConnection, and requests are
    // refused until BeginSession succeeds.
    sandbox.openConnection(QStringLiteral("330"), QStringLiteral("Corvix"));
    QCOMPARE(failureOf(
                 [&] { sandbox.openConnection(QStringLiteral("330"), QStringLiteral("Corvix")); }),
             qMakePair(0x80040412u,
                       QStringLiteral("You cannot make multiple successive calls to the "
                                      "\"OpenConnection\" method. Call \"CloseConnection\" before "
                                      "calling \"OpenConnection\" again.")));
    QCOMPARE(failureOf([&] { sandbox.processRequest(QString(), request); }),
             qMakePair(0x8004040Cu,
                       QStringLiteral("The \"BeginSession\" method has not been called or it did "
                                      "not succeed.")));

    // A second BeginSession while a session is open is refused; it does not replace the first
    // session or its ticket.
    const QString ticket = sandbox.beginSession(QString(), FileMode::DoNotCare);
    QCOMPARE(failureOf([&] { sandbox.beginSession(QString(), FileMode::DoNotCare); }),
             qMakePair(0x80040411u,
                       QStringLiteral("Before calling the \"BeginSession\" method, you must call "
                                      "the \"EndSession\" method to terminate the current "
                                      "session.")));
    // A ticket with one extra character is invalid even while a session is open; only the exact
    // ticket runs a request.
    QCOMPARE(failureOf([&] { sandbox.processRequest(ticket + QLatin1Char('x'), request); }),
             qMakePair(0x8004040Du, QStringLiteral("The ticket parameter is invalid.")));
    // EndSession checks the ticket the same way.
    QCOMPARE(failureOf([&] { sandbox.endSession(QStringLiteral("{bogus}")); }).first, 0x8004040Du);
    QVERIFY(sandbox.processRequest(ticket, request).contains(QLatin1String("<HostRet>")));

    // After EndSession no session is open, so the old ticket meets the missing-session failure
    // rather than the invalid-ticket one.
    sandbox.endSession(ticket);
    QCOMPARE(failureOf([&] { sandbox.processRequest(ticket, request); }).first, 0x8004040Cu);
    QCOMPARE(failureOf([&] { sandbox.endSession(ticket); }).first, 0x8004040Cu);

    // After CloseConnection the cycle starts again; the new session has a new ticket.
    sandbox.closeConnection();
    sandbox.openConnection(QStringLiteral("330"), QStringLiteral("Corvix"));
    const QString second = sandbox.beginSession(QString(), FileMode::SingleUser);
    QVERIFY(second != ticket);
    // With a new session open, the first ticket is now an invalid ticket instead of a
    // missing-session failure.
    QCOMPARE(failureOf([&] { sandbox.processRequest(ticket, request); }).first, 0x8004040Du);
    sandbox.closeConnection(); // ends the session too
    // After CloseConnection the not-connected failure comes before any ticket check.
    QCOMPARE(failureOf([&] { sandbox.processRequest(second, request); }).first, 0x8004040Fu);
}

void tst_SandboxSession::sessionsShareACompany()
{
    ProgramFolder home;
    // The import's own session, and inside it a second one for a query on the same company.
    Exchange import;
    // Two Exchanges in one folder open the same default company, as an import and a query nested
    // inside it do.
    Exchange nested;
    QCOMPARE(nested.processor().currentCompanyFile(), import.processor().currentCompanyFile());

    QCOMPARE(import.send(document(vendorAdd(QStringLiteral("Lumber Yard")))).first().statusCode(),
             0);
    // The nested session sees the vendor the other session has just added, without reopening
    // anything.
    const auto seen = nested.send(document(QStringLiteral("<VendorQueryRq/>")));
    QCOMPARE(seen.first().retText(QStringLiteral("Name")), QStringLiteral("Lumber Yard"));
    // A customer named like that vendor in other letter case is refused with 3100, the name-in-use
    // status: customers and vendors share one name space and names ignore case.
    QCOMPARE(nested.send(document(customerAdd(QStringLiteral("lumber yard")))).first().statusCode(),
             3100);
    // The refused request in the nested session does not stop the import's session from adding
    // records.
    QCOMPARE(import.send(document(customerAdd(QStringLiteral("Acme")))).first().statusCode(), 0);
}

void tst_SandboxSession::progressCountsTheRequestsCarriedOut_data()
{
    QTest::addColumn<QString>("onError");
    // The import's documents are applied as they are read; others are read whole first.
    QTest::newRow("read as applied") << "continueOnError";
    // The two rows differ only in the onError attribute, which decides which of the two reading
    // roads the document takes.
    QTest::newRow("read whole") << "stopOnError";
}

void tst_SandboxSession::progressCountsTheRequestsCarriedOut()
{
    QFETCH(QString, onError);
    ProgramFolder home;
    SandboxProcessor sandbox;
    sandbox.openConnection(QStringLiteral("330"), QStringLiteral("Corvix"));
    const QString ticket = sandbox.beginSession(QString(), FileMode::DoNotCare);
    QList<qint64> told;
    // The callback is given the running count of requests carried out so far.
    sandbox.setRequestProgress([&told](qint64 done) { told.append(done); });
    sandbox.processRequest(ticket,
                           document(vendorAdd(QStringLiteral("A")) + vendorAdd(QStringLiteral("B"))
                                        + customerAdd(QStringLiteral("C")),
                                    onError));
    // Three requests in the document give three reports, 1, 2 and 3, on either road; none for zero
    // and none repeated.
    QCOMPARE(told, QList<qint64>({1, 2, 3}));
    // Without a listener nothing is told.
    sandbox.setRequestProgress({});
    // An empty callback removes the listener: this request still runs, but the list keeps its
    // three entries.
    sandbox.processRequest(ticket, document(vendorAdd(QStringLiteral("D")), onError));
    QCOMPARE(told.size(), 3);
    sandbox.endSession(ticket);
    sandbox.closeConnection();
}

void tst_SandboxSession::latin1BytesReadAsTheirCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("failure");
    // The name mixes characters above 127 that still fit in Latin-1 with an XML character
    // reference, which the XML reading has to expand.
    const QString vendor = vendorAdd(QString::fromUtf8("Caf\u00e9 \u00bd\u00ff &#8211;"));
    // The plain road, the stream road (a comment), and a document read whole and refused.
    QTest::newRow("as the import writes it")
        << document(vendor, QStringLiteral("continueOnError")) << 0u;
    // The comment holds a Latin-1 character too, so the bytes before the request are read on the
    // stream road as well.
    QTest::newRow("with a comment")
        << document(QStringLiteral("<!-- \u00e9 -->") + vendor, QStringLiteral("continueOnError"))
        << 0u;
    // With rollbackOnError the document is read whole; this row expects that call to throw with
    // the listed code, and nothing more is checked.
    QTest::newRow("refused as a whole")
        << document(vendor, QStringLiteral("rollbackOnError")) << 0x80040413u;
}

void tst_SandboxSession::latin1BytesReadAsTheirCharacters()
{
    QFETCH(QString, text);
    QFETCH(quint32, failure);
    ProgramFolder home;
    SandboxProcessor sandbox;
    sandbox.openConnection(QStringLiteral("330"), QStringLiteral("Corvix"));
    const QString ticket = sandbox.beginSession(QString(), FileMode::DoNotCare);
    // Joins the pieces; a restart starts over.
    struct Joined : processor::ResponseReceiver
    {
        // Appends each piece as it arrives; restart discards what came before, so text holds only
        // the last complete attempt.
        void receive(QStringView piece) override { text += piece; }
        void restart() override { text.clear(); }
        QString text;
    } joined;
    // The request is handed over as Latin-1 bytes, one byte per character.
    const QByteArray bytes = text.toLatin1();
    QCOMPARE(QString::fromLatin1(bytes), text); // every character is Latin-1
    // failureOf reports 0 when the call returns normally, so the successful rows compare against
    // 0u.
    QCOMPARE(failureOf([&] { sandbox.processLatin1RequestInPieces(ticket, bytes, joined); }).first,
             failure);
    if (failure == 0) {
        // The joined pieces have to form one whole response document whose first answer succeeded.
        QCOMPARE(responses(joined.text).first().statusCode(), 0);
        // A later plain query shows the stored name: each byte read as its Latin-1 character and
        // the reference turned into the character it names.
        const auto seen = responses(
            sandbox.processRequest(ticket, document(QStringLiteral("<VendorQueryRq/>"))));
        QCOMPARE(seen.first().retText(QStringLiteral("Name")),
                 QString::fromUtf8("Caf\u00e9 \u00bd\u00ff \u2013"));
    }
    sandbox.endSession(ticket);
    sandbox.closeConnection();
}

void tst_SandboxSession::backendChoice_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("failure"); // part of the message, empty when the choice works

    // Each row gives the name option, the environment value and a fragment of the expected error;
    // an empty string means unset, or success for the last column.
    QTest::newRow("platform default") << ""
                                      << ""
                                      << "";
    QTest::newRow("named") << "sandbox"
                           << ""
                           << "";
    QTest::newRow("environment") << ""
                                 << "Sandbox"
                                 << "";
    // The environment value is nonsense here, so success shows the option is used and the
    // environment never read.
    QTest::newRow("option wins over environment") << "sandbox"
                                                  << "nonsense"
                                                  << "";
    QTest::newRow("unknown name") << "quickbook"
                                  << ""
                                  << "Unknown request processor \"quickbook\"";
    QTest::newRow("unknown in environment") << ""
                                            << "mock"
                                            << "Unknown request processor \"mock\"";
#ifndef Q_OS_WIN
    // Only off Windows is this name refused; on Windows it selects a backend this test does not
    // build.
    QTest::newRow("quickbooks off Windows") << "quickbooks"
                                            << ""
                                            << "QuickBooks Desktop can only be reached on Windows";
#endif
}

void tst_SandboxSession::backendChoice()
{
    QFETCH(QString, name);
    QFETCH(QString, environment);
    QFETCH(QString, failure);
    ProgramFolder home;
    // The variable is set only around the factory call and unset right after, so it can sway only
    // that choice and never a later row.
    qputenv("CORVIX_PROCESSOR", environment.toUtf8());
    const auto factory = processor::requestProcessorFactory(name);
    qunsetenv("CORVIX_PROCESSOR");
    if (!failure.isEmpty()) {
        QVERIFY(!factory.ok());
        // The error only has to contain the fragment; on failure the whole error text is printed.
        QVERIFY2(factory.error().contains(failure), qPrintable(factory.error()));
        return;
    }
#ifdef Q_OS_WIN
    // With neither option nor variable, Windows picks a different backend, so that row has nothing
    // to check there.
    if (name.isEmpty() && environment.isEmpty())
        QSKIP("the Windows default is QuickBooks");
#endif
    QVERIFY2(factory.ok(), qPrintable(factory.error()));
    // The factory's value is a callable that makes a processor; the cast shows the sandbox
    // processor was chosen.
    std::unique_ptr<processor::RequestProcessor> made = factory.value()();
    QVERIFY(dynamic_cast<SandboxProcessor *>(made.get()));
}

QTEST_GUILESS_MAIN(tst_SandboxSession)
#include "tst_sandboxsession.moc"
