// SPDX-License-Identifier: GPL-3.0-or-later
//
// The removal end to end: the example job imported into a sandbox company of its own, then
// removed with corvix-cli remove, and the company asked afterwards, by a connection of the test's
// own, what is left.
#include "cli/cli.h"
#include "import/importrun.h"
#include "processor/processorfactory.h"
#include "processor/sandboxtesting.h"
#include "qbxml/jobstate.h"
#include "settings/settingsstore.h"
#include "support/clirunner.h"
#include "support/recordinguserinterface.h"
#include "support/testfiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#endif

namespace {

using Outcome = testsupport::CliOutcome;
using testsupport::runCli;

// CORVIX_SOURCE_DIR is a macro naming the source tree. A file that cannot be opened yields an
// empty array; the written settings or job are then empty, and the failure shows later in init
// rather than here.
QByteArray exampleFile(const char *name)
{
    QFile file(QStringLiteral(CORVIX_SOURCE_DIR "/examples/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Decodes the file as Latin-1. An absent log gives an empty string, so counts taken from it come
// out zero instead of failing here.
QString fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

// The job's vendors, the parents of its items and the names its purchase orders go to.
const QList<QByteArray> vendorNames{"Prairie Lumber & Supply",
                                    "Midwest Cabinet Co.",
                                    "Stone Crafters Countertops",
                                    "Lincoln Plumbing Supply",
                                    "Bright Spark Electric"};

#ifdef Q_OS_UNIX
// Standard input read from a pseudo-terminal while the object lives, with the given line already
// typed, so the command sees a terminal and reads its answer.
class TypedAnswer
{
public:
    // Opens the master side of a new pseudo-terminal and grants and unlocks it so its slave can be
    // opened. The slave goes onto descriptor 0, so the command finds that standard input is a
    // terminal. Writing the line to the master makes it readable on the slave as if typed. Any
    // failure before the swap returns with stdin untouched and m_saved still -1. ready() is true
    // only when the whole line was written.
    explicit TypedAnswer(const QByteArray &line)
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
            return;
        // O_NOCTTY keeps the slave from becoming the test process's controlling terminal.
        const int terminal = open(ptsname(m_master), O_RDWR | O_NOCTTY);
        if (terminal < 0)
            return;
        m_saved = dup(STDIN_FILENO);
        dup2(terminal, STDIN_FILENO);
        // Descriptor 0 now keeps the slave open, so the descriptor that open returned is no longer
        // needed.
        close(terminal);
        clearerr(stdin);
        m_ready = write(m_master, line.constData(), size_t(line.size())) == line.size();
    }
    // Restores descriptor 0 only if the constructor swapped it. The master is closed last, once
    // the slave is no longer standard input.
    ~TypedAnswer()
    {
        if (m_saved >= 0) {
            dup2(m_saved, STDIN_FILENO);
            close(m_saved);
            clearerr(stdin);
        }
        if (m_master >= 0)
            close(m_master);
    }
    TypedAnswer(const TypedAnswer &) = delete;
    TypedAnswer &operator=(const TypedAnswer &) = delete;

    bool ready() const { return m_ready; }

private:
    // -1 marks a descriptor that was never opened; the destructor checks for it before closing.
    int m_master = -1;
    int m_saved = -1;
    // Stays false on any failure in the constructor, including a short write.
    bool m_ready = false;
};
#endif

} // namespace

class tst_DeletionSandbox : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void listsWhatTheImportLeft();
    void allRemovesEverythingOfTheJob();
    void oneEstimateByItsReference();
    void confirmationOnATerminal_data();
    void confirmationOnATerminal();
    void nothingIsRemovedWithoutListedItems();
    void unlistedNamesRemoveNothing();

private:
    // Imports the example job once more; each import adds one estimate and five purchase orders.
    void importJob();
    // The full names, or the reference numbers, of what the company holds of one kind.
    QStringList held(const QString &queryRequest, const QString &retElement, const QString &field);
    // Full names of the non-inventory items, colon-separated below the vendor they belong to, as
    // the listing prints them.
    QStringList items()
    {
        return held(QStringLiteral("ItemNonInventoryQueryRq"),
                    QStringLiteral("ItemNonInventoryRet"),
                    QStringLiteral("FullName"));
    }
    // Estimates are named by reference number, as the remove command's --estimates takes them.
    QStringList estimates()
    {
        return held(QStringLiteral("EstimateQueryRq"),
                    QStringLiteral("EstimateRet"),
                    QStringLiteral("RefNumber"));
    }
    QStringList purchaseOrders()
    {
        return held(QStringLiteral("PurchaseOrderQueryRq"),
                    QStringLiteral("PurchaseOrderRet"),
                    QStringLiteral("RefNumber"));
    }
    // Paths in the current test's home, which also holds the command's request and delete logs.
    QString path(const QString &name) const { return m_home->filePath(name); }

    // A fresh temporary home is made in each init, so each test starts from its own company and
    // logs. Replacing the pointer deletes the previous folder.
    std::unique_ptr<QTemporaryDir> m_home;
    QString m_job;
};

// The order matters. The environment and the settings and job files come first, then the sales-tax
// item the settings need, then one import. Each test therefore starts with 23 items, one estimate
// and five purchase orders.
void tst_DeletionSandbox::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("CORVIX_HOME", QFile::encodeName(m_home->path()));
    qputenv("CORVIX_PROCESSOR", "sandbox");
    const QString settings
        = testsupport::writeFile(*m_home, "settings.ini", exampleFile("kitchen-remodel.ini"));
    qputenv("CORVIX_SETTINGS", QFile::encodeName(settings));
    m_job
        = testsupport::writeFile(*m_home, "kitchen-remodel.txt", exampleFile("kitchen-remodel.txt"));

    // The example settings refer to an existing sales-tax item, which a new company lacks.
    sandboxtesting::Exchange exchange;
    // One request document with a single add request. One response with status code 0 means the
    // item was added.
    const QList<sandboxtesting::Response> added = exchange.send(sandboxtesting::document(
        "<ItemSalesTaxAddRq><ItemSalesTaxAdd><Name>IL Sales Tax</Name><TaxRate>6.25</TaxRate>"
        "</ItemSalesTaxAdd></ItemSalesTaxAddRq>"));
    QCOMPARE(added.size(), 1);
    QCOMPARE(added.at(0).statusCode(), 0);
    importJob();
}

// Only the environment is cleared here; the temporary home lasts until the next init replaces it.
void tst_DeletionSandbox::cleanup()
{
    qunsetenv("CORVIX_HOME");
    qunsetenv("CORVIX_SETTINGS");
    qunsetenv("CORVIX_PROCESSOR");
}

void tst_DeletionSandbox::importJob()
{
    // These are the same pieces the import command uses, with the recording interface in place of
    // a user, so no question can wait on the terminal.
    settings::SettingsStore store;
    qbxml::JobState state;
    state.settings.load(store);
    testsupport::RecordingUserInterface ui;
    const auto factory = processor::requestProcessorFactory(QStringLiteral("sandbox"));
    QVERIFY(factory);
    importing::ImportRun run(state, store, ui, factory.value());
    // The run must complete, and no result record may be an error. The failing record's message is
    // shown.
    QCOMPARE(run.run(m_job), importing::ImportOutcome::Completed);
    for (const qbxml::ResultRecord &record : std::as_const(state.results))
        QVERIFY2(record.kind != qbxml::ResultKind::Error, qPrintable(record.message));
}

// Sends a bare query element, e.g. "<EstimateQueryRq/>", and walks the Ret elements of the first
// response, collecting the text of each one's field child. A Ret without that child adds an empty
// string.
QStringList tst_DeletionSandbox::held(const QString &queryRequest,
                                      const QString &retElement,
                                      const QString &field)
{
    sandboxtesting::Exchange exchange;
    const QList<sandboxtesting::Response> answers
        = exchange.send(sandboxtesting::document(QStringLiteral("<%1/>").arg(queryRequest)));
    QStringList found;
    // With no response at all, a single "<no answer>" entry comes back, so a comparison with an
    // empty list fails instead of passing.
    if (answers.isEmpty())
        return {QStringLiteral("<no answer>")};
    for (QDomElement ret = answers.at(0).element.firstChildElement(retElement); !ret.isNull();
         ret = ret.nextSiblingElement(retElement)) {
        found.append(ret.firstChildElement(field).text());
    }
    return found;
}

void tst_DeletionSandbox::listsWhatTheImportLeft()
{
    // With a file and no selection, remove only lists what the company holds for the job and
    // deletes nothing. No delete log appears, and all 23 items remain.
    const Outcome outcome = runCli({"remove", m_job});
    QCOMPARE(outcome.status, int(cli::Success));
    // Each entry with what it is: an item's price and cost, a transaction's date, customer:job or
    // vendor, total, and the run that made it (the journal knows none of these).
    QVERIFY2(outcome.out.startsWith("Items (23):\n  Prairie Lumber & Supply  (price "),
             qPrintable(outcome.out));
    QVERIFY(outcome.out.contains(
        "  Prairie Lumber & Supply:Framing:2x4 Stud 92-5/8  (price 5.40, cost 4.15)\n"));
    QVERIFY(outcome.out.contains("Estimates (1):\n  1  (2026-11-30, Renée Henderson:Henderson "
                                 "Kitchen Remodel, total "));
    QVERIFY(outcome.out.contains(", not in the journal)\nPurchase orders (5):\n  1  ("));
    QVERIFY(outcome.out.contains(
        "Prairie Lumber & Supply, total 1110.80, not in the journal)\n  2  ("));
    QVERIFY(!QFile::exists(path("DEL_XMLreq.log")));
    QCOMPARE(items().size(), 23);
}

void tst_DeletionSandbox::allRemovesEverythingOfTheJob()
{
    // A second import adds estimate 2 and five more purchase orders against the same 23 items.
    importJob();
    QCOMPARE(estimates(), QStringList({"1", "2"}));

    const Outcome outcome = runCli({"remove", m_job, "--all", "--yes"});
    QVERIFY2(outcome.status == int(cli::Success), qPrintable(outcome.err + outcome.out));
    QVERIFY2(outcome.out.contains("Left in QuickBooks:\nItems (0):\nEstimates (0):\n"
                                  "Purchase orders (0):\n"),
             qPrintable(outcome.out));
    QCOMPARE(items(), QStringList());
    QCOMPARE(estimates(), QStringList());
    QCOMPARE(purchaseOrders(), QStringList());

    // The delete log holds the one deletion, in its order; the query log the reload's last query.
    const QString request = fileText(path("DEL_XMLreq.log"));
    // 23 item deletions, ten purchase-order deletions and two estimate deletions: the transactions
    // of both imports go, and each item goes once.
    QCOMPARE(request.count("<ListDelRq "), 23);
    QCOMPARE(request.count("<TxnDelType>PurchaseOrder</TxnDelType>"), 10);
    QCOMPARE(request.count("<TxnDelType>Estimate</TxnDelType>"), 2);
    // The last transaction deletion comes before the first list deletion, so every transaction is
    // gone before any item is deleted.
    QVERIFY(request.lastIndexOf("<TxnDelRq ") < request.indexOf("<ListDelRq "));
    QCOMPARE(fileText(path("DEL_XMLres.log")).count("<ListDelRs "), 23);
    QVERIFY(fileText(path("REQ_XMLres.log")).contains("PurchaseOrderQueryRs"));
}

void tst_DeletionSandbox::oneEstimateByItsReference()
{
    importJob();
    const QStringList ordersBefore = purchaseOrders();
    // Two imports leave ten purchase orders, and all of them must survive the removal of estimate
    // 1.
    QCOMPARE(ordersBefore.size(), 10);

    const Outcome outcome = runCli({"remove", m_job, "--estimates", "1", "--yes"});
    QVERIFY2(outcome.status == int(cli::Success), qPrintable(outcome.err + outcome.out));
    QCOMPARE(estimates(), QStringList{"2"});
    QCOMPARE(purchaseOrders(), ordersBefore);
    QCOMPARE(items().size(), 23);

    const QString request = fileText(path("DEL_XMLreq.log"));
    // Exactly one transaction deletion and no list deletion: choosing one estimate removes nothing
    // else.
    QCOMPARE(request.count("<TxnDelRq "), 1);
    QVERIFY(request.contains("<TxnDelType>Estimate</TxnDelType>"));
    QVERIFY(!request.contains("<ListDelRq "));
}

void tst_DeletionSandbox::confirmationOnATerminal_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("removed");
    // The rows show which answers count as yes. "yes" and "Y" do; "n", other words and an empty
    // line do not, which matches the default shown as [y/N].
    QTest::newRow("yes") << QByteArray("yes\n") << true;
    QTest::newRow("Y") << QByteArray("Y\n") << true;
    QTest::newRow("no") << QByteArray("n\n") << false;
    QTest::newRow("anything else") << QByteArray("sure\n") << false;
    QTest::newRow("an empty line") << QByteArray("\n") << false;
}

void tst_DeletionSandbox::confirmationOnATerminal()
{
#ifdef Q_OS_UNIX
    QFETCH(QByteArray, answer);
    QFETCH(bool, removed);
    // The answer is typed before the command runs, so it is already waiting when the prompt is
    // written.
    TypedAnswer typed(answer);
    QVERIFY(typed.ready());
    // There is no --yes here, so the command asks. The listing and the prompt go to standard
    // error.
    const Outcome outcome = runCli({"remove", m_job, "--pos", "1", "3"});
    QVERIFY2(outcome.err.contains("About to delete from QuickBooks:\n  Purchase orders: 1, 3\n"
                                  "Delete these records? [y/N] "),
             qPrintable(outcome.err));
    if (removed) {
        QCOMPARE(outcome.status, int(cli::Success));
        // Purchase orders 1 and 3 of the five are gone, leaving 2, 4 and 5.
        QCOMPARE(purchaseOrders(), QStringList({"2", "4", "5"}));
    } else {
        QCOMPARE(outcome.status, int(cli::Failure));
        QVERIFY(outcome.err.contains("Nothing was removed."));
        QCOMPARE(purchaseOrders().size(), 5);
        QVERIFY(!QFile::exists(path("DEL_XMLreq.log")));
    }
#else
    QSKIP("the terminal is made with POSIX calls");
#endif
}

void tst_DeletionSandbox::nothingIsRemovedWithoutListedItems()
{
    // The same customer and job with other vendors: none of its items are in the company, but
    // the job's estimate is listed.
    QByteArray other = exampleFile("kitchen-remodel.txt");
    // Each vendor name is replaced only where it stands in double quotes, e.g. "Midwest Cabinet
    // Co." becomes "Other Midwest Cabinet Co.". Items' full names begin with their vendor's name,
    // so none of the changed job's items match the company's.
    for (const QByteArray &vendor : vendorNames)
        other.replace('"' + vendor + '"', "\"Other " + vendor + '"');
    const QString otherJob = testsupport::writeFile(*m_home, "other-vendors.txt", other);

    const Outcome listed = runCli({"remove", otherJob});
    QVERIFY2(listed.out.contains("Items (0):\nEstimates (1):\n  1  ("), qPrintable(listed.out));
    QVERIFY(listed.out.contains("not in the journal)\nPurchase orders (0):\n"));

    // The estimate is listed but still refused, because the company holds none of the changed
    // job's items; it is left in place, and no delete log is written.
    const Outcome outcome = runCli({"remove", otherJob, "--estimates", "1", "--yes"});
    QCOMPARE(outcome.status, int(cli::Failure));
    QVERIFY2(outcome.err.contains("QuickBooks holds none of the job's items"),
             qPrintable(outcome.err));
    QCOMPARE(estimates(), QStringList{"1"});
    QVERIFY(!QFile::exists(path("DEL_XMLreq.log")));
}

void tst_DeletionSandbox::unlistedNamesRemoveNothing()
{
    // Estimate 1 is listed, but the item name and purchase order 9 are not. All unlisted names are
    // reported in one message, and nothing is removed, not even the listed estimate.
    const Outcome outcome = runCli({"remove",
                                    m_job,
                                    "--estimates",
                                    "1",
                                    "--items",
                                    "Prairie Lumber & Supply:framing",
                                    "--pos",
                                    "9",
                                    "--yes"});
    QCOMPARE(outcome.status, int(cli::Failure));
    QVERIFY2(outcome.err.contains("Not listed for this job: item \"Prairie Lumber & "
                                  "Supply:framing\", purchase order \"9\""),
             qPrintable(outcome.err));
    QCOMPARE(estimates(), QStringList{"1"});
    QVERIFY(!QFile::exists(path("DEL_XMLreq.log")));
}

QTEST_GUILESS_MAIN(tst_DeletionSandbox)
#include "tst_deletionsandbox.moc"
