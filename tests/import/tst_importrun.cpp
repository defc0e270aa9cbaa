// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/importrun.h"
#include "import/jobcheck.h"
#include "qbxml/jobstate.h"
#include "settings/settingskeys.h"
#include "settings/settingsstore.h"
#include "support/fakeprocessor.h"
#include "support/recordinguserinterface.h"
#include "support/testfiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace keys = settings::keys;
using common::MessageIcon;
using importing::ImportOutcome;
using testsupport::RecordingUserInterface;

namespace {

// Wraps the given response elements in a QBXML envelope with an XML declaration, so a test can
// hand the fake processor a whole reply built from one or more status() pieces.
QString response(const QString &body)
{
    return QStringLiteral("<?xml version=\"1.0\" ?><QBXML><QBXMLMsgsRs>") + body
        + QStringLiteral("</QBXMLMsgsRs></QBXML>");
}

// Builds one response element carrying requestID, statusCode, statusSeverity and statusMessage,
// with optional inner content; code defaults to 0 and content to empty.
QString status(const QString &element,
               int id,
               const QString &severity,
               const QString &message,
               const QString &content = {},
               int code = 0)
{
    // %6 sits early in the text but is filled last: arg(element) and arg(id) take %1 and %2, the
    // three-string arg fills %3 to %5 at once, and arg(code) then takes the lowest placeholder
    // left, %6; status("AccountAddRs", 1, "Info", "Status OK") thus gives statusCode="0" and an
    // empty body.
    return QStringLiteral("<%1 requestID=\"%2\" statusCode=\"%6\" statusSeverity=\"%3\" "
                          "statusMessage=\"%4\">%5</%1>")
        .arg(element)
        .arg(id)
        .arg(severity, message, content)
        .arg(code);
}

// A successful estimate reply with requestID 9 whose RefNumber 57 is what successfulRun expects
// the run to report as the estimate number.
const QString estimateAdded = status(QStringLiteral("EstimateAddRs"),
                                     9,
                                     QStringLiteral("Info"),
                                     QStringLiteral("Status OK"),
                                     QStringLiteral("<EstimateRet><TxnID>1-1</TxnID><RefNumber>57"
                                                    "</RefNumber></EstimateRet>"));

} // namespace

// Drives importing::ImportRun end to end against a scripted fake processor and a recording user
// interface, checking the refusals before any contact, the calls and documents sent, and the
// messages and results left behind.
class tst_ImportRun : public QObject
{
    Q_OBJECT

private:
    // Temporary home whose path initTestCase exports as CORVIX_HOME; it holds the copied example
    // job, the per-test settings files and the REQ_XMLres.log read in one test.
    QTemporaryDir m_home;
    // Path of the example job copied once in initTestCase; init restores m_job from it before each
    // test.
    QString m_exampleJob;
    // Path handed to the run as the job file; tests that need another file overwrite it after
    // init.
    QString m_job;
    // Recreated in init on an ini file named after the current test function, so settings written
    // by one test function are not seen by the next.
    std::unique_ptr<settings::SettingsStore> m_store;
    // Shared job state the run reads from and writes into; tests inspect its results,
    // estimateNumber and queryResponse afterwards.
    qbxml::JobState m_state;
    // Scripted processor: responses are listed in the order the run's processRequest calls will
    // use them, while calls and requests record what the run did and sent.
    testsupport::ProcessorScript m_script;
    // Captures message boxes, status lines and window events so tests can assert on exactly what a
    // user would have seen.
    RecordingUserInterface m_ui;

    // Builds a fresh ImportRun over the fixture members for every call and starts it on m_job;
    // selected is the file name as chosen, and an empty one triggers the nothing-selected refusal.
    ImportOutcome start(const QString &selected = QStringLiteral("job.txt"))
    {
        importing::ImportRun run(m_state, *m_store, m_ui, m_script.factory());
        return run.start(selected, m_job);
    }

    // The request document the run sent (the second processRequest: the first asks the version).
    QString sentDocument() const { return m_script.requests.value(1); }

private slots:
    // Runs once before all tests, so the environment variable is set before any run or settings
    // store looks for its home folder.
    void initTestCase()
    {
        qputenv("CORVIX_HOME", m_home.path().toLocal8Bit());
        // The example kitchen remodel job from the source tree is read inline and written into the
        // home folder as job.txt, which every default start() uses.
        m_exampleJob = testsupport::writeFile(m_home, QStringLiteral("job.txt"), [] {
            QFile file(QStringLiteral(CORVIX_SOURCE_DIR "/examples/kitchen-remodel.txt"));
            file.open(QIODevice::ReadOnly);
            return file.readAll();
        }());
    }

    // Resets all fixture state before each test function and each data row, so no run sees
    // another's settings, results, script or recorded UI.
    void init()
    {
        m_job = m_exampleJob;
        m_store = std::make_unique<settings::SettingsStore>(
            m_home.filePath(QStringLiteral("%1.ini").arg(QTest::currentTestFunction())));
        // A tax name is stored by default so the start checks pass unless a test clears it.
        m_store->write(keys::programSettings, keys::existingTaxName, QStringLiteral("IL Tax"));
        // The item query has an exchange of its own; the tests that want it switch it on.
        m_store->write(keys::programSettings, keys::modExistingItems, QStringLiteral("0"));
        // Assigned afresh so results, estimate number and flags from the previous test are gone.
        m_state = qbxml::JobState();
        // This company file path reappears in the expected beginSession call and in the
        // company-file error message.
        m_state.settings.companyFile = QStringLiteral("C:\\Books\\Henderson.qbw");
        m_script = testsupport::ProcessorScript();
        // Only the version answer is queued; each test appends the answer its import document
        // needs, or replaces the list when more exchanges are expected.
        m_script.responses = {testsupport::hostQueryResponse({QStringLiteral("13.0")})};
        m_ui = RecordingUserInterface();
    }

    // One row per refusal of the start checks, with the expected message text and icon.
    void startChecks_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("useExistingTax");
        QTest::addColumn<QString>("taxName");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("icon");
        // The selected name is empty even though a valid-looking file exists, so the refusal
        // depends on the selection alone.
        QTest::newRow("nothing selected")
            << "" << QByteArray("M,1") << "1"
            << "IL Tax"
            << "Please select a file to import" << int(MessageIcon::Information);
        // Same file shape as the other rows except the first field is D instead of M, which makes
        // the run reject the file.
        QTest::newRow("not a Bidlo file")
            << "x.txt" << QByteArray("D,1") << "1"
            << "IL Tax"
            << "ERROR: Not a valid Bidlo Import File!" << int(MessageIcon::Critical);
        // An empty useExistingTax is not written at all, so the stored default for the switch
        // decides; with no tax name the run still refuses.
        QTest::newRow("no tax name, default switch")
            << "x.txt" << QByteArray("M,1") << ""
            << ""
            << "Please specify your existing tax name under program settings."
            << int(MessageIcon::Information);
        // The settings window stores the word True: the check still asks for a name.
        QTest::newRow("no tax name, switch saved as True")
            << "x.txt" << QByteArray("M,1") << "True"
            << ""
            << "Please specify your existing tax name under program settings."
            << int(MessageIcon::Information);
    }
    // Every row must be refused with exactly one message titled Corvix and without a single
    // processor call.
    void startChecks()
    {
        QFETCH(QString, selected);
        QFETCH(QByteArray, file);
        QFETCH(QString, useExistingTax);
        QFETCH(QString, taxName);
        QFETCH(QString, message);
        QFETCH(int, icon);
        QTemporaryDir folder;
        m_job = testsupport::writeFile(folder, QStringLiteral("x.txt"), file);
        // Skipping the write leaves the switch at its default rather than storing an empty value.
        if (!useExistingTax.isEmpty())
            m_store->write(keys::programSettings, keys::useExistingTax, useExistingTax);
        m_store->write(keys::programSettings, keys::existingTaxName, taxName);

        QCOMPARE(start(selected), ImportOutcome::Refused);
        QCOMPARE(m_ui.messages.size(), 1);
        QCOMPARE(m_ui.messages.first().text, message);
        QCOMPARE(int(m_ui.messages.first().icon), icon);
        QCOMPARE(m_ui.messages.first().title, QStringLiteral("Corvix"));
        QVERIFY(m_script.calls.isEmpty());
        // The settings window is opened only for the tax-name refusals, which are the rows whose
        // message begins with Please specify.
        QCOMPARE(m_ui.windowEvents.contains(QStringLiteral("settings shown")),
                 message.startsWith(QLatin1String("Please specify")));
    }

    // With the switch stored as False an empty tax name is accepted; the check is called directly
    // so no import runs.
    void taxNameNotNeededWithoutExistingTax()
    {
        m_store->write(keys::programSettings, keys::useExistingTax, QStringLiteral("False"));
        m_store->write(keys::programSettings, keys::existingTaxName, QString());
        importing::ImportRun run(m_state, *m_store, m_ui, m_script.factory());
        QVERIFY(run.passesStartChecks(QStringLiteral("job.txt"), m_job));
    }

    // The reply lists the customer error before the account and estimate, out of requestID order,
    // to show results are regrouped rather than kept in reply order.
    void successfulRun()
    {
        m_script.responses.append(response(
            status(QStringLiteral("CustomerAddRs"),
                   3,
                   QStringLiteral("Error"),
                   QStringLiteral("The name &quot;Ren&#233;e Henderson&quot; of the list element "
                                  "is already in use."),
                   {},
                   3100)
            + status(QStringLiteral("AccountAddRs"),
                     1,
                     QStringLiteral("Info"),
                     QStringLiteral("Status OK"))
            + estimateAdded));
        // A stale result is planted first; the count of three afterwards shows it was dropped.
        m_state.results.append({qbxml::ResultKind::Error, QStringLiteral("from an earlier run")});

        QCOMPARE(start(), ImportOutcome::Completed);

        // The connection is opened and the session begun before anything else, and the session
        // ended and the connection closed as the last two calls.
        QCOMPARE(m_script.calls.first(), QStringLiteral("openConnection 330 Corvix"));
        QCOMPARE(m_script.calls.at(1), QStringLiteral("beginSession C:\\Books\\Henderson.qbw 2"));
        QCOMPARE(m_script.calls.mid(m_script.calls.size() - 2),
                 (QStringList{"endSession ticket-1", "closeConnection"}));
        // The first status line is the bare reading message; the completed form with 100% comes
        // later.
        QCOMPARE(m_ui.statuses.first(), QStringLiteral("Reading Bidlo File..."));
        const QStringList steps{"Reading Bidlo File...100%",
                                "Gathering Account info...",
                                "Gathering Customer info...",
                                "Gathering Vendor info...",
                                "Gathering Custom Def info...",
                                "Gathering Items info...",
                                "Creating Account Requests...",
                                "Creating Customer Requests...",
                                "Creating Vendor Requests...",
                                "Creating Item Requests...",
                                "Creating Custom Def Request...",
                                "Creating Custom Data Request...",
                                "Creating Estimate Request...",
                                "Creating PO Request(s)...",
                                "Importing Data into Quickbooks..."};
        // Earlier progress lines may precede the completed reading line, so the comparison starts
        // from where it appears and then demands the next fifteen lines exactly in order.
        const qsizetype first = m_ui.statuses.indexOf(steps.first());
        QCOMPARE(m_ui.statuses.mid(first, steps.size()), steps);
        // The status window is shown once and closed once, with nothing else in between.
        QCOMPARE(m_ui.windowEvents, (QStringList{"status shown", "status closed"}));

        // Results are re-created: the duplicate customer is a warning, grouped after the account.
        QCOMPARE(m_state.results.size(), 3);
        QCOMPARE(m_state.results.at(0).message,
                 QStringLiteral("Add Account [RequestID:1] Status OK"));
        QCOMPARE(m_state.results.at(1).kind, qbxml::ResultKind::Warning);
        QCOMPARE(m_state.estimateNumber, QStringLiteral("57"));
        QCOMPARE(m_ui.messages.size(), 1);
        QCOMPARE(m_ui.messages.first().text,
                 QStringLiteral("Estimate #57 has been sucessfully created"));
        QCOMPARE(m_ui.messages.first().title, QStringLiteral("Success"));
        // The success message has its own title and no icon, unlike the Corvix-titled failure
        // messages.
        QCOMPARE(m_ui.messages.first().icon, MessageIcon::None);

        // Accounts (expense, income), customer and job, then one vendor per distinct vendor.
        const QString document = sentDocument();
        // These counts come from the example job: two accounts, a customer plus its job, and five
        // distinct vendors.
        QCOMPARE(document.count(QLatin1String("<AccountAddRq ")), 2);
        QCOMPARE(document.count(QLatin1String("<CustomerAddRq ")), 2);
        QCOMPARE(document.count(QLatin1String("<VendorAddRq ")), 5);
        // No sales-tax item is requested because newTax is not set in the default state.
        QVERIFY(!document.contains(QLatin1String("ItemSalesTaxAddRq")));
        // Five vendor items and eighteen line items, then the estimate and one order per vendor.
        QCOMPARE(document.count(QLatin1String("<ItemNonInventoryAddRq ")), 23);
        QCOMPARE(document.count(QLatin1String("<EstimateAddRq ")), 1);
        QCOMPARE(document.count(QLatin1String("<PurchaseOrderAddRq ")), 5);
        // Custom data is not sent because useCustom is off by default.
        QVERIFY(!document.contains(QLatin1String("DataExt")));
        const QStringList order{"<AccountAddRq ",
                                "<CustomerAddRq ",
                                "<VendorAddRq ",
                                "<ItemNonInventoryAddRq ",
                                "<EstimateAddRq ",
                                "<PurchaseOrderAddRq "};
        // For each adjacent pair the last request of the earlier kind must come before the first
        // of the later kind, so kinds never interleave; the counts above guarantee each kind is
        // present.
        for (qsizetype index = 1; index < order.size(); ++index) {
            QVERIFY2(document.lastIndexOf(order.at(index - 1)) < document.indexOf(order.at(index)),
                     qPrintable(order.at(index)));
        }
        // The transaction date is taken from the example job.
        QVERIFY(document.contains(QLatin1String("<TxnDate>2026-11-30</TxnDate>")));
    }

    // With the switch on, the items QuickBooks holds are looked up in the import's own session
    // (the company is opened once), and those found go out as modifications.
    void existingItemsAreModified()
    {
        // Turning the switch on adds a second exchange, so the script is replaced with four
        // answers: version, item query, version, import document.
        m_store->write(keys::programSettings, keys::modExistingItems, QStringLiteral("1"));
        m_script.responses
            = {testsupport::hostQueryResponse({QStringLiteral("13.0")}),
               response(
                   status(QStringLiteral("ItemNonInventoryQueryRs"),
                          1,
                          QStringLiteral("Info"),
                          QStringLiteral("Status OK"),
                          QStringLiteral("<ItemNonInventoryRet><ListID>80000009-1</ListID>"
                                         "<TimeCreated>2026-12-01T10:00:00+00:00</TimeCreated>"
                                         "<TimeModified>2026-12-01T10:00:00+00:00</TimeModified>"
                                         "<EditSequence>1700</EditSequence><Name>Framing</Name>"
                                         "<FullName>Prairie Lumber &amp; Supply:Framing"
                                         "</FullName></ItemNonInventoryRet>"))),
               testsupport::hostQueryResponse({QStringLiteral("13.0")}),
               response(estimateAdded)};
        QCOMPARE(start(), ImportOutcome::Completed);
        // Two documents went out, yet only one connection was opened and one session begun and
        // ended.
        QCOMPARE(m_script.calls.count(QStringLiteral("openConnection 330 Corvix")), 1);
        QCOMPARE(m_script.calls.filter(QStringLiteral("beginSession")).size(), 1);
        QCOMPARE(m_script.calls.filter(QStringLiteral("endSession")).size(), 1);
        // Both documents and their version queries went in on the session's ticket.
        QCOMPARE(m_script.calls.count(QStringLiteral("processRequest ticket-1")), 4);
        QVERIFY(m_script.requests.at(1).contains(QLatin1String("<ItemNonInventoryQueryRq ")));
        // The fourth request is the import document; the item found by the query moves from add to
        // modify, so the 23 adds of the plain run become 22 plus one modification that carries the
        // queried ListID.
        const QString document = m_script.requests.at(3);
        QCOMPARE(document.count(QLatin1String("<ItemNonInventoryModRq ")), 1);
        QVERIFY(document.contains(QLatin1String("<ListID>80000009-1</ListID>")));
        QCOMPARE(document.count(QLatin1String("<ItemNonInventoryAddRq ")), 22);
    }

    // The item query's answer stays for the results window only; where the texts are not kept
    // (the command line, the service) the log holds it.
    void itemQueryAnswerKeptOnlyForTheResultsWindow_data()
    {
        QTest::addColumn<bool>("keepTexts");
        QTest::newRow("results window") << true;
        QTest::newRow("command line") << false;
    }

    // The item query answers with a Warn status, and the run must still complete.
    void itemQueryAnswerKeptOnlyForTheResultsWindow()
    {
        QFETCH(bool, keepTexts);
        m_store->write(keys::programSettings, keys::modExistingItems, QStringLiteral("1"));
        const QString version = testsupport::hostQueryResponse({QStringLiteral("13.0")});
        const QString itemAnswer = response(status(QStringLiteral("ItemNonInventoryQueryRs"),
                                                   1,
                                                   QStringLiteral("Warn"),
                                                   QStringLiteral("Not found"),
                                                   {},
                                                   500));
        m_script.responses = {version, itemAnswer, version, response(estimateAdded)};
        // The flag decides whether the raw query answer is kept on the state.
        m_state.keepImportTexts = keepTexts;
        QCOMPARE(start(), ImportOutcome::Completed);
        // When kept, the stored text equals the reply string exactly; otherwise it stays empty.
        QCOMPARE(m_state.queryResponse, keepTexts ? itemAnswer : QString());
        // The log sits in the home folder set by initTestCase and must hold the answer in both
        // rows.
        QFile log(m_home.filePath(QStringLiteral("REQ_XMLres.log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("ItemNonInventoryQueryRs"));
    }

    // The check's look at what the company holds goes into the import's session where the caller
    // says so (the command line), and into one of its own otherwise (a preview waits for a
    // person); either way the document goes out on the session that asked last.
    void checkAsksInTheImportSession_data()
    {
        QTest::addColumn<bool>("inImportSession");
        QTest::addColumn<int>("sessions");
        QTest::newRow("command line") << true << 1;
        QTest::newRow("preview") << false << 2;
    }

    // Six answers in three pairs: the check's version and account query, the item query's pair,
    // and the import's pair, each version answer preceding its own request.
    void checkAsksInTheImportSession()
    {
        QFETCH(bool, inImportSession);
        QFETCH(int, sessions);
        m_store->write(keys::programSettings, keys::modExistingItems, QStringLiteral("1"));
        const QString version = testsupport::hostQueryResponse({QStringLiteral("13.0")});
        // The check's answer, the item query's (QuickBooks holds none) and the import's.
        m_script.responses
            = {version, response({}), version, response({}), version, response(estimateAdded)};
        importing::ImportRun run(m_state, *m_store, m_ui, m_script.factory());
        // Turns on the company check and tells the run whether that check shares the import's
        // session.
        run.setCompanyCheck(true);
        run.setCheckInImportSession(inImportSession);
        // The approval callback receives the check's report; returning true here lets every run go
        // on to the import.
        run.setApproval([](const importing::JobCheck &) { return true; });
        QCOMPARE(run.start(QStringLiteral("job.txt"), m_job), ImportOutcome::Completed);
        // Each session also closes its own connection, so both counts equal the sessions column.
        QCOMPARE(m_script.calls.filter(QStringLiteral("beginSession")).size(), sessions);
        QCOMPARE(m_script.calls.filter(QStringLiteral("closeConnection")).size(), sessions);
        // Requests at odd positions are the documents, since every even position is a version
        // query.
        QVERIFY(m_script.requests.at(1).contains(QLatin1String("<AccountQueryRq ")));
        QVERIFY(m_script.requests.at(3).contains(QLatin1String("<ItemNonInventoryQueryRq ")));
        QVERIFY(m_script.requests.at(5).contains(QLatin1String("<EstimateAddRq ")));
        // Sessions begun (B) and ended (E) around the requests (P): each request went in while a
        // session was open.
        QString pattern;
        for (const QString &call : std::as_const(m_script.calls)) {
            if (call.startsWith(QLatin1String("beginSession")))
                pattern += QLatin1Char('B');
            else if (call.startsWith(QLatin1String("endSession")))
                pattern += QLatin1Char('E');
            else if (call.startsWith(QLatin1String("processRequest")))
                pattern += QLatin1Char('P');
        }
        // Sharing the session gives one B, six P and one E; the preview's own session gives BPPE
        // for the check and then BPPPPE for the item query and import.
        QCOMPARE(pattern,
                 inImportSession ? QStringLiteral("BPPPPPPE") : QStringLiteral("BPPEBPPPPE"));
    }

    // A file the check refuses before it asks QuickBooks opens no session at all.
    void refusedFileOpensNoSession()
    {
        // The second line is a lone X, which the check reports as an error.
        m_job = testsupport::writeFile(m_home, QStringLiteral("broken.txt"), "M,1\r\nX\r\n");
        importing::ImportRun run(m_state, *m_store, m_ui, m_script.factory());
        run.setCompanyCheck(true);
        run.setCheckInImportSession(true);
        // Approval is withheld whenever the report has errors, so the run stops before any
        // session.
        run.setApproval([](const importing::JobCheck &report) { return !report.hasErrors(); });
        QCOMPARE(run.start(QStringLiteral("broken.txt"), m_job), ImportOutcome::Stopped);
        QVERIFY(m_script.calls.filter(QStringLiteral("beginSession")).isEmpty());
    }

    // With accounts, customers, vendors and the estimate off, only item requests remain in the
    // document, and an empty reply is enough for the run to complete.
    void switchedOffStagesSendNothing()
    {
        // Each of these three switches is stored as the string 0.
        for (const QString &key : {keys::importAccounts, keys::importCustomers, keys::importVendors})
            m_store->write(keys::programSettings, key, QStringLiteral("0"));
        m_store->write(keys::programSettings, keys::importEstimate, QStringLiteral("0"));
        m_script.responses.append(response({}));
        QCOMPARE(start(), ImportOutcome::Completed);
        for (const char *request : {"AccountAddRq", "CustomerAddRq", "VendorAddRq", "EstimateAddRq"})
            QVERIFY2(!sentDocument().contains(QLatin1String(request)), request);
        QVERIFY(sentDocument().contains(QLatin1String("ItemNonInventoryAddRq")));
        // Status lines for a switched-off stage are not shown either.
        QVERIFY(!m_ui.statuses.contains(QStringLiteral("Creating Account Requests...")));
        QVERIFY(m_ui.messages.isEmpty()); // no estimate asked for, so no final message
    }

    // Anything but exactly "1" switches a stage off.
    void stageSwitchMustBeExactlyOne()
    {
        // True is stored for accounts only; customers keep their default and are still requested.
        m_store->write(keys::programSettings, keys::importAccounts, QStringLiteral("True"));
        m_script.responses.append(response({}));
        // The outcome is not checked; only the document sent matters here.
        start();
        QVERIFY(!sentDocument().contains(QLatin1String("AccountAddRq")));
        QVERIFY(sentDocument().contains(QLatin1String("CustomerAddRq")));
    }

    // With a new tax at rate 6 the run requests a sales-tax item named from the rate, as Sales Tax
    // @ 6%.
    void newSalesTaxItem()
    {
        m_state.settings.newTax = true;
        m_state.settings.taxRate = QStringLiteral("6");
        m_script.responses.append(response(estimateAdded));
        start();
        const QString document = sentDocument();
        QVERIFY(document.contains(QLatin1String("<Name>Sales Tax @ 6%</Name>")));
        // The tax vendor is requested before the sales-tax item that refers to it.
        QVERIFY(document.lastIndexOf(QLatin1String("<VendorAddRq "))
                < document.indexOf(QLatin1String("<ItemSalesTaxAddRq ")));
        // One more vendor than the plain run's five: the vendor the tax item refers to.
        QCOMPARE(document.count(QLatin1String("<VendorAddRq ")), 6);
    }

    // The estimate request fails, so no RefNumber comes back.
    void noEstimateNumber()
    {
        m_script.responses.append(
            response(status(QStringLiteral("EstimateAddRs"),
                            9,
                            QStringLiteral("Error"),
                            QStringLiteral("There is an invalid reference"))));
        // A number left by an earlier run must not be reported as this run's estimate.
        m_state.estimateNumber = QStringLiteral("56"); // from an earlier run
        start();
        QCOMPARE(m_ui.messages.size(), 1);
        QCOMPARE(m_ui.messages.first().text,
                 QStringLiteral("Could not locate Estimate #.\nThis may have been the result of "
                                "possible errors during import\nPlease check the status log for "
                                "more details."));
        // The failure message uses the Corvix title, not the Success title of a created estimate.
        QCOMPARE(m_ui.messages.first().title, QStringLiteral("Corvix"));
    }

    // An unclosed element makes the reply unparsable.
    void unreadableResponse()
    {
        m_script.responses.append(QStringLiteral("<QBXML><unclosed>"));
        start();
        // Parsing fails before any status is read, so the single result is the program error.
        QCOMPARE(m_state.results.size(), 1);
        QCOMPARE(m_state.results.last().kind, qbxml::ResultKind::Error);
        QCOMPARE(m_state.results.last().message,
                 QStringLiteral("Program Error: Error while parsing response XML!"));
        // The status window is still closed after the failure.
        QCOMPARE(m_ui.windowEvents.last(), QStringLiteral("status closed"));
    }

    // Each row fails one processor operation with a description and gives the start of the
    // expected message, its icon and title; the three session rows map known descriptions to
    // Critical advice, while others are shown as is under Error.
    void errorHandler_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("messageStart");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("title");
        QTest::newRow("not running")
            << "beginSession"
            << "If QuickBooks is not running, a call to the \"BeginSession\" method must include "
               "the name of the QuickBooks company data file."
            << "Quickbooks is not running.\nPlease specify the name and path to your quickbooks "
               "company file under the settings section.\nIf you leave that setting blank"
            << int(MessageIcon::Critical) << "Corvix";
        QTest::newRow("company file")
            << "beginSession"
            << "Could not determine the version of the QuickBooks company data file."
            << "Could not connect to Quickbooks file\n\nC:\\Books\\Henderson.qbw\n\nPlease verify"
            << int(MessageIcon::Critical) << "Corvix";
        QTest::newRow("not allowed")
            << "beginSession"
            << "This application is not allowed to log into this QuickBooks company data file "
               "automatically."
            << "Corvid has not been granted access to your Quickbooks data file.\n\nYou must open"
            << int(MessageIcon::Critical) << "Corvix";
        QTest::newRow("anything else")
            << "processRequest"
            << "QuickBooks found an error when parsing the provided XML text stream."
            << "QuickBooks found an error when parsing the provided XML text stream."
            << int(MessageIcon::Exclamation) << "Error";
        QTest::newRow("connection")
            << "openConnection"
            << "Could not start QuickBooks."
            << "Could not start QuickBooks." << int(MessageIcon::Exclamation) << "Error";
    }
    // Every failure ends in exactly one message and one result that quotes the description after
    // Program Error.
    void errorHandler()
    {
        QFETCH(QString, operation);
        QFETCH(QString, description);
        QFETCH(QString, messageStart);
        QFETCH(int, icon);
        QFETCH(QString, title);
        // The version query is the first processRequest; fail the document's own.
        m_script.failOn(operation,
                        description,
                        operation == QLatin1String("processRequest") ? 2 : 1);

        // The outcome is not checked; the messages, results and calls are.
        start();
        QCOMPARE(m_ui.messages.size(), 1);
        QVERIFY2(m_ui.messages.first().text.startsWith(messageStart),
                 qPrintable(m_ui.messages.first().text));
        QCOMPARE(int(m_ui.messages.first().icon), icon);
        QCOMPARE(m_ui.messages.first().title, title);
        QCOMPARE(m_state.results.size(), 1);
        QCOMPARE(m_state.results.last().message, QStringLiteral("Program Error: ") + description);
        QCOMPARE(m_ui.windowEvents.last(), QStringLiteral("status closed"));
        // A session that began is ended and its connection closed, even after a failure.
        if (m_script.calls.contains(QStringLiteral("beginSession C:\\Books\\Henderson.qbw 2"))
            && operation != QLatin1String("beginSession")) {
            QVERIFY(m_script.calls.contains(QStringLiteral("endSession ticket-1")));
        }
        // Unless opening itself failed, closing the connection is the very last call.
        if (operation != QLatin1String("openConnection"))
            QCOMPARE(m_script.calls.last(), QStringLiteral("closeConnection"));
    }

    // Custom field 1 is mapped to column 45, which the check rejects.
    void badCustomFieldMappingEndsInTheHandler()
    {
        m_state.settings.useCustom = true;
        m_store->write(keys::customFields, keys::field(1), QStringLiteral("Cost Code"));
        m_store->write(keys::customFields, keys::mapCol(1), QStringLiteral("45"));
        // The job's check finds it before QuickBooks is contacted.
        QCOMPARE(start(), ImportOutcome::Stopped);
        QCOMPARE(m_ui.messages.size(), 1);
        QCOMPARE(m_ui.messages.first().icon, MessageIcon::Critical);
        QVERIFY2(m_ui.messages.first().text.contains(QLatin1String("mapped to column 45")),
                 qPrintable(m_ui.messages.first().text));
        // No processor call at all, since the check runs first.
        QVERIFY(m_script.calls.isEmpty());
    }

    // A single line holding just M,1,2 cannot be read as a job.
    void unreadableFileContactsNobody()
    {
        QTemporaryDir folder;
        m_job = testsupport::writeFile(folder, QStringLiteral("cut.txt"), QByteArray("M,1,2\r\n"));
        // The run stops without any processor call, after one message.
        QCOMPARE(start(QStringLiteral("cut.txt")), ImportOutcome::Stopped);
        QVERIFY(m_script.calls.isEmpty());
        QCOMPARE(m_ui.messages.size(), 1);
        // Reading had begun, so the status window was shown and then closed.
        QCOMPARE(m_ui.windowEvents, (QStringList{"status shown", "status closed"}));
    }
};

// Runs the tests without a GUI application; the moc include below is required because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(tst_ImportRun)
#include "tst_importrun.moc"
