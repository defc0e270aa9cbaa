// SPDX-License-Identifier: GPL-3.0-or-later
// The removal window against the sandbox company, after a real import of the example job: what it
// lists, marking, deleting and the reload, and how it behaves when QuickBooks cannot be reached.
#include "controlarrays.h"

#include "import/importrun.h"
#include "processor/processorfactory.h"
#include "qbxml/jobstate.h"
#include "settings/programsettings.h"
#include "settings/settingsstore.h"
#include "support/recordinguserinterface.h"
#include "support/testfiles.h"
#include "ui/frmdelitems.h"
#include "ui/frmstatus.h"
#include "ui/kit/messagebox.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <memory>

using common::MessageIcon;
using ui::FrmDelItems;
using ui::MessageBox;

namespace {

// A request processor that fails at once, as one does when QuickBooks cannot be started.
class UnreachableProcessor : public processor::RequestProcessor
{
public:
    // Each session call returns an empty string and does nothing else, because openConnection
    // throws before any of them can run.
    QString processRequest(const QString &, const QString &) override { return {}; }
    // Throws at connect time, so a load or a deletion fails before any request reaches a company.
    // failuresAreReportedAndTheWindowStays checks that the window turns this into the "Quickbooks
    // is not running" message and one "Program Error" record.
    void openConnection(const QString &, const QString &) override
    {
        throw processor::ProcessorError(
            QStringLiteral("Could not start QuickBooks. QuickBooks is not running."));
    }
    void closeConnection() override {}
    QString beginSession(const QString &, processor::FileMode) override { return {}; }
    void endSession(const QString &) override {}
};

// Reads the value each row keeps under Qt::UserRole in column 0, not its display text. Rows come
// in list order, so a comparison also checks order; an empty list gives an empty QStringList.
QStringList entries(const QTreeWidget *list)
{
    QStringList texts;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        texts.append(list->topLevelItem(row)->data(0, Qt::UserRole).toString());
    return texts;
}

// Only rows whose check state is exactly Qt::Checked count, so a partly checked row would be left
// out. The result is in list order, so it can be compared with entries() for a "select all".
QStringList marked(const QTreeWidget *list)
{
    QStringList texts;
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        if (list->topLevelItem(row)->checkState(0) == Qt::Checked)
            texts.append(list->topLevelItem(row)->data(0, Qt::UserRole).toString());
    }
    return texts;
}

// Sets the check state directly instead of clicking. The row must exist, since topLevelItem
// returns null past the end.
void tick(QTreeWidget *list, int row)
{
    list->topLevelItem(row)->setCheckState(0, Qt::Checked);
}

} // namespace

// Each test starts from init(): a fresh home folder, the example job imported into the sandbox,
// and an empty parent widget that the removal window is opened under.
class tst_FrmDelItems : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void showsAtOnceEmptyThenListsTheJobsRecords();
    void openingAgainOnlyBringsItToTheFront();
    void selectAllAndUnSelectAll_data();
    void selectAllAndUnSelectAll();
    void removeSelectedDeletesTheMarkedRecordsAndReloads();
    void nothingIsDeletedWithoutTheUsersYes();
    void nothingMarkedStillSendsAndReloads();
    void nothingHappensWhileNoItemIsListed();
    void failuresAreReportedAndTheWindowStays();

private:
    // Opens the removal window, or brings it forward, through a factory that counts and can hook
    // or replace each processor it makes.
    FrmDelItems *openWindow();
    // Finds one of the window's three lists by object name ("LstItems", "LstEstimates", "LstPOs");
    // null if the name is wrong.
    QTreeWidget *list(FrmDelItems *window, const char *name)
    {
        return window->findChild<QTreeWidget *>(QLatin1String(name));
    }
    // An empty result stands for "no deletion request was logged", and it is also what a missing
    // log file gives.
    QString deletionLog() const;

    // Temporary folders, recreated in init() so no settings, journal or log from one test is seen
    // by the next.
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QTemporaryDir> m_jobs;
    std::unique_ptr<qbxml::JobState> m_state;
    std::unique_ptr<settings::SettingsStore> m_store;
    // Parent of the removal window. Tests find the window with findChild, and destroying this in
    // cleanup() also destroys any window still open.
    std::unique_ptr<QWidget> m_main;
    QString m_jobPath;
    // What the window's source-path callback returns. It starts as the imported job, and
    // nothingHappensWhileNoItemIsListed points it at a changed copy before opening.
    QString m_sourcePath;
    // The same sandbox factory the import in init() used. openWindow's factory falls back to it,
    // which is how the window lists what that import created.
    processor::RequestProcessorFactory m_sandbox;
    // Processors made through the window's factory, and what happens when the next one is made.
    int m_processorsMade = 0;
    // When true, the factory hands out UnreachableProcessor instead of a sandbox one. It is read
    // at each call, so it can be flipped between the load and a deletion.
    bool m_unreachable = false;
    // Runs inside the factory after the count is raised and before the processor is returned, so
    // it sees the window exactly as an exchange begins.
    std::function<void()> m_onProcessorMade;
};

void tst_FrmDelItems::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    m_jobs = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid() && m_jobs->isValid());
    // Both variables are set before any SettingsStore is built, so the program reads and writes
    // only inside this test's temporary folder.
    qputenv("CORVIX_HOME", m_home->path().toLocal8Bit());
    const QString ini = m_home->filePath(QStringLiteral("settings.ini"));
    qputenv("CORVIX_SETTINGS", ini.toLocal8Bit());
    // The example's settings: they create a new sales-tax item, so the estimate is made in a
    // new sandbox company.
    QVERIFY(QFile::copy(QStringLiteral(CORVIX_SOURCE_DIR "/examples/kitchen-remodel.ini"), ini));
    // The copy can keep the source file's read-only permissions. Owner write is granted so the
    // store can save to it.
    QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner);

    m_state = std::make_unique<qbxml::JobState>();
    m_store = std::make_unique<settings::SettingsStore>();
    // The settings come from the store just created, which reads the copied example settings file.
    m_state->settings.load(*m_store);
    QFile job(QStringLiteral(CORVIX_SOURCE_DIR "/examples/kitchen-remodel.txt"));
    QVERIFY(job.open(QIODevice::ReadOnly));
    m_jobPath
        = testsupport::writeFile(*m_jobs, QStringLiteral("kitchen-remodel.txt"), job.readAll());
    // Starts as the imported job itself, so by default the window lists the records of the job
    // that was imported.
    m_sourcePath = m_jobPath;
    // value() takes the factory out of the lookup by backend name; the lookup for "sandbox" has to
    // succeed for any test to run.
    m_sandbox = processor::requestProcessorFactory(QStringLiteral("sandbox")).value();
    // The counter, the unreachable switch and the hook are reset for each test, because the
    // assertions count processors from zero.
    m_processorsMade = 0;
    m_unreachable = false;
    m_onProcessorMade = {};
    MessageBox::clearShownMessages();
    // Every message box is answered with Ok at once, so nothing blocks. A test that needs a Yes or
    // No sets it with setNextAnswer.
    MessageBox::setAutoAnswer(QMessageBox::Ok);

    testsupport::RecordingUserInterface importUi;
    // A real import run into the sandbox. If it does not complete, init() fails and the test does
    // not run.
    QCOMPARE(importing::ImportRun(*m_state, *m_store, importUi, m_sandbox)
                 .start(QStringLiteral("kitchen-remodel.txt"), m_jobPath),
             importing::ImportOutcome::Completed);
    QVERIFY(!m_state->estimateNumber.isEmpty());
    // Cleared so a test sees only the records the removal window adds.
    // failuresAreReportedAndTheWindowStays expects exactly one.
    m_state->results.clear();
    m_main = std::make_unique<QWidget>();
    // The parent is shown so the child window can become visible; isVisible() would stay false
    // under a hidden parent.
    m_main->show();
}

void tst_FrmDelItems::cleanup()
{
    // Destroys the parent first, and with it any removal window, before the store and state it
    // refers to are released further down.
    m_main.reset();
    // NoButton turns the automatic answer off again after this test.
    MessageBox::setAutoAnswer(QMessageBox::NoButton);
    MessageBox::clearShownMessages();
    m_store.reset();
    m_state.reset();
}

FrmDelItems *tst_FrmDelItems::openWindow()
{
    // The factory is rebuilt on every call but always points at the same counter, switch and hook.
    // The window keeps this copy for all the exchanges it makes later.
    processor::RequestProcessorFactory factory
        = [this]() -> std::unique_ptr<processor::RequestProcessor> {
        ++m_processorsMade;
        if (m_onProcessorMade)
            m_onProcessorMade();
        // m_unreachable is checked after the hook, so a hook can still set it for the processor
        // being made.
        if (m_unreachable)
            return std::make_unique<UnreachableProcessor>();
        return m_sandbox();
    };
    // showFor returns the window that is already open instead of a second one
    // (openingAgainOnlyBringsItToTheFront). The source-path lambda reads m_sourcePath when called,
    // not when the window is opened.
    return FrmDelItems::showFor(
        *m_state, *m_store, factory, [this] { return m_sourcePath; }, m_main.get());
}

QString tst_FrmDelItems::deletionLog() const
{
    QFile log(m_home->filePath(QStringLiteral("DEL_XMLreq.log")));
    // Read as Latin-1, since the tests only search it for ASCII element names.
    return log.open(QIODevice::ReadOnly) ? QString::fromLatin1(log.readAll()) : QString();
}

// One processor per list, three in all, and the window is already shown and empty when the first
// one is made.
void tst_FrmDelItems::showsAtOnceEmptyThenListsTheJobsRecords()
{
    // The first query finds the window already up, with nothing listed yet.
    QStringList seenAtFirstQuery;
    // Fills the list only on the first call; later calls return at once, so the snapshot is taken
    // before any list is loaded.
    m_onProcessorMade = [this, &seenAtFirstQuery] {
        if (!seenAtFirstQuery.isEmpty())
            return;
        auto *window = m_main->findChild<FrmDelItems *>();
        // The window is found through the parent, because openWindow has not yet returned its
        // pointer at this point.
        seenAtFirstQuery.append(window && window->isVisible() ? "visible" : "not visible");
        for (const char *name : {"LstItems", "LstEstimates", "LstPOs"})
            seenAtFirstQuery.append(QString::number(list(window, name)->topLevelItemCount()));
    };
    FrmDelItems *window = openWindow();
    // Expected: "visible" and 0, 0, 0, meaning the window was shown before its lists were filled.
    QCOMPARE(seenAtFirstQuery, QStringList({"visible", "0", "0", "0"}));
    // One exchange per list.
    QCOMPARE(m_processorsMade, 3);

    QCOMPARE(window->windowTitle(), QStringLiteral("Remove QB Items..."));
    QVERIFY(window->isWindow() && !window->isModal());
    // entries() gives full names, so sub-items appear as "vendor:group:item" paths.
    const QStringList items = entries(list(window, "LstItems"));
    // Every item the import made, vendor groups first, in the job's order.
    QCOMPARE(items.first(), QStringLiteral("Prairie Lumber & Supply"));
    QVERIFY(items.contains(QStringLiteral("Prairie Lumber & Supply:Framing:2x4 Stud 92-5/8")));
    // The example's 18 lines under its 5 vendors: the import made every one of them.
    QCOMPARE(items.size(), 23);
    QCOMPARE(entries(list(window, "LstEstimates")), QStringList{m_state->estimateNumber});
    // One purchase order per vendor, so 5.
    QCOMPARE(entries(list(window, "LstPOs")).size(), 5);
    // Each entry says what it is in the table's columns: an item its price and cost, a
    // transaction its date, customer:job or vendor, total and the import that made it (this one
    // was not recorded in the journal).
    const QTreeWidgetItem *estimate = list(window, "LstEstimates")->topLevelItem(0);
    QCOMPARE(estimate->text(0), m_state->estimateNumber);
    QVERIFY2(estimate->text(2).endsWith(QLatin1String(":Henderson Kitchen Remodel")),
             qPrintable(estimate->text(2)));
    QVERIFY(!estimate->text(3).isEmpty());
    QCOMPARE(estimate->text(4), QStringLiteral("not in the journal"));
    QCOMPARE(list(window, "LstPOs")->topLevelItem(0)->text(2),
             QStringLiteral("Prairie Lumber & Supply"));
    // Row 6 holds the stud: the first vendor's entry comes first in row 0, and its other lines
    // come before the stud.
    const QTreeWidgetItem *stud = list(window, "LstItems")->topLevelItem(6);
    QCOMPARE(stud->text(0), QStringLiteral("Prairie Lumber & Supply:Framing:2x4 Stud 92-5/8"));
    // Column 1 holds the item's price, written with two decimals.
    QCOMPARE(stud->text(1), QStringLiteral("5.40"));
    // Only the first row of each list is checked here: it starts unmarked and can be checked by
    // the user.
    for (const char *name : {"LstItems", "LstEstimates", "LstPOs"}) {
        QCOMPARE(list(window, name)->topLevelItem(0)->checkState(0), Qt::Unchecked);
        QVERIFY(list(window, name)->topLevelItem(0)->flags() & Qt::ItemIsUserCheckable);
    }
    QVERIFY(window->findChild<QPushButton *>(QStringLiteral("CmdClose")));
    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("LblSource"))->text(),
             QStringLiteral("Job file: kitchen-remodel.txt"));
    QCOMPARE(window->findChild<QPushButton *>(QStringLiteral("CmdDel"))->text(),
             QStringLiteral("Remove Selected"));
    // A load that works shows no message at all.
    QVERIFY(MessageBox::shownMessages().isEmpty());
    window->close();
}

void tst_FrmDelItems::openingAgainOnlyBringsItToTheFront()
{
    FrmDelItems *window = openWindow();
    // Row 1 is marked so the test can show that reopening keeps marks that a reload would lose.
    tick(list(window, "LstPOs"), 1);
    // The same pointer comes back: showFor found the open window instead of building another.
    QCOMPARE(openWindow(), window);
    // No second load: no queries, and the marks stay.
    QCOMPARE(m_processorsMade, 3);
    QCOMPARE(marked(list(window, "LstPOs")).size(), 1);
    QCOMPARE(m_main->findChildren<FrmDelItems *>().size(), 1);

    window->close();
    // Closing deletes the window later, so posted deferred deletes are handled here before
    // checking that it is gone from the parent.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(m_main->findChildren<FrmDelItems *>().isEmpty());
    QVERIFY(openWindow() != nullptr);
    // A new window loads again: 3 + 3 = 6 processors.
    QCOMPARE(m_processorsMade, 6);
}

// One row per list, naming the list and the control array that holds its two selection buttons.
void tst_FrmDelItems::selectAllAndUnSelectAll_data()
{
    QTest::addColumn<QString>("listName");
    QTest::addColumn<QString>("buttonName");
    QTest::newRow("items") << "LstItems"
                           << "CmdItemSelect";
    QTest::newRow("estimates") << "LstEstimates"
                               << "CmdEstSelect";
    QTest::newRow("purchase orders") << "LstPOs"
                                     << "CmdPOSelect";
}

void tst_FrmDelItems::selectAllAndUnSelectAll()
{
    QFETCH(QString, listName);
    QFETCH(QString, buttonName);
    FrmDelItems *window = openWindow();
    // Index 1 of the array is "Select All" and index 0 is "Un-Select All", as the text checks
    // below confirm.
    auto *selectAll = uitest::arrayControl<QPushButton>(window, buttonName, 1);
    auto *unselectAll = uitest::arrayControl<QPushButton>(window, buttonName, 0);
    QVERIFY(selectAll && unselectAll);
    QCOMPARE(selectAll->text(), QStringLiteral("Select All"));
    QCOMPARE(unselectAll->text(), QStringLiteral("Un-Select All"));

    QTreeWidget *target = window->findChild<QTreeWidget *>(listName);
    QTest::mouseClick(selectAll, Qt::LeftButton);
    // Every row marked, in list order, which is the same as all entries.
    QCOMPARE(marked(target), entries(target));
    // The other lists are left alone.
    int markedElsewhere = 0;
    // Every other QTreeWidget in the window must still have no marks after the click.
    for (const QTreeWidget *other : window->findChildren<QTreeWidget *>()) {
        if (other != target)
            markedElsewhere += int(marked(other).size());
    }
    QCOMPARE(markedElsewhere, 0);
    QTest::mouseClick(unselectAll, Qt::LeftButton);
    // "Un-Select All" clears every mark in the target list.
    QVERIFY(marked(target).isEmpty());
    window->close();
}

void tst_FrmDelItems::removeSelectedDeletesTheMarkedRecordsAndReloads()
{
    FrmDelItems *window = openWindow();
    QTreeWidget *items = list(window, "LstItems");
    const QStringList itemsBefore = entries(items);
    const QStringList ordersBefore = entries(list(window, "LstPOs"));
    // The estimate, the first and the last purchase order, and the job's last item, which only
    // the estimate and the last vendor's order use: the transactions go first, so the item is
    // free to go in the same request.
    const QString item = itemsBefore.last();
    // The last item is used because the comment above says only the estimate and the last vendor's
    // order use it; marking those as well lets the item be deleted in the same request.
    tick(items, items->topLevelItemCount() - 1);
    tick(list(window, "LstEstimates"), 0);
    const QString party = list(window, "LstEstimates")->topLevelItem(0)->text(2);
    tick(list(window, "LstPOs"), 0);
    // Rows 0 and 4 are the first and fifth of the five orders, named in the question as "Prairie
    // Lumber & Supply" and "Bright Spark Electric".
    tick(list(window, "LstPOs"), 4);

    QString statusDuringDeletion;
    // The fourth processor is the first one after the three loading queries, that is the deletion
    // exchange. The hook records the status window's text at that moment.
    m_onProcessorMade = [this, window, &statusDuringDeletion] {
        if (m_processorsMade == 4) {
            auto *status = window->findChild<ui::FrmStatus *>();
            statusDuringDeletion = status && status->isVisible() ? status->statusText()
                                                                 : QStringLiteral("<no window>");
        }
    };
    // The next confirmation is answered Yes; later boxes fall back to the automatic Ok.
    MessageBox::setNextAnswer(QMessageBox::Yes);
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("CmdDel")), Qt::LeftButton);

    // One box only: the confirmation. No box follows a deletion that worked.
    QCOMPARE(MessageBox::shownMessages().size(), 1);
    // The question names what goes, in the order it goes.
    QCOMPARE(MessageBox::shownMessages().first().text,
             QStringLiteral("Remove these 4 records from QuickBooks?\n\n"
                            "Purchase order %1 (Prairie Lumber & Supply)\n"
                            "Purchase order %2 (Bright Spark Electric)\n"
                            "Estimate %3 (%4)\n"
                            "Item %5\n\n"
                            "This cannot be undone.")
                 .arg(ordersBefore.at(0), ordersBefore.at(4), m_state->estimateNumber, party, item));
    // The status window was up with this text while the deletion's processor was being made.
    QCOMPARE(statusDuringDeletion, QStringLiteral("Deleting Items from QB..."));
    // One deletion exchange, then the three queries of the reload.
    QCOMPARE(m_processorsMade, 7);
    QVERIFY(!window->findChild<ui::FrmStatus *>()
            || !window->findChild<ui::FrmStatus *>()->isVisible());

    QStringList itemsLeft = itemsBefore;
    itemsLeft.removeAll(item);
    QCOMPARE(entries(items), itemsLeft);
    QVERIFY(entries(list(window, "LstEstimates")).isEmpty());
    // The orders left are rows 1 to 3 of the list before, in their old order.
    QCOMPARE(entries(list(window, "LstPOs")),
             QStringList({ordersBefore.at(1), ordersBefore.at(2), ordersBefore.at(3)}));
    // The reload builds the lists again, so no mark survives it.
    QVERIFY(marked(items).isEmpty());

    const QString log = deletionLog();
    // The request log holds one deletion element per marked record: 2 orders, 1 estimate and 1
    // item.
    QCOMPARE(log.count(QStringLiteral("<TxnDelType>PurchaseOrder</TxnDelType>")), 2);
    QCOMPARE(log.count(QStringLiteral("<TxnDelType>Estimate</TxnDelType>")), 1);
    QCOMPARE(log.count(QStringLiteral("<ListDelType>ItemNonInventory</ListDelType>")), 1);
    // The item's deletion is reported among the results.
    bool deletionRecorded = false;
    // At least one result message has to mention a "Delete Request"; the loop only ORs the matches
    // together.
    for (const qbxml::ResultRecord &record : std::as_const(m_state->results))
        deletionRecorded
            = deletionRecorded || record.message.contains(QStringLiteral("Delete Request"));
    QVERIFY(deletionRecorded);
    window->close();
}

void tst_FrmDelItems::nothingIsDeletedWithoutTheUsersYes()
{
    FrmDelItems *window = openWindow();
    tick(list(window, "LstEstimates"), 0);
    const QString party = list(window, "LstEstimates")->topLevelItem(0)->text(2);
    // No answers the confirmation. No processor may be made after that.
    MessageBox::setNextAnswer(QMessageBox::No);
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("CmdDel")), Qt::LeftButton);
    QCOMPARE(MessageBox::shownMessages().size(), 1);
    // With one record the question uses the singular "this record", in the same layout as the
    // plural form.
    QCOMPARE(MessageBox::shownMessages().first().text,
             QStringLiteral("Remove this record from QuickBooks?\n\nEstimate %1 (%2)\n\n"
                            "This cannot be undone.")
                 .arg(m_state->estimateNumber, party));
    QCOMPARE(MessageBox::shownMessages().first().icon, MessageIcon::Exclamation);
    // Still only the 3 loading queries.
    QCOMPARE(m_processorsMade, 3);
    QVERIFY(deletionLog().isEmpty());
    // The marks stay for another try.
    QCOMPARE(marked(list(window, "LstEstimates")), QStringList{m_state->estimateNumber});
    window->close();
}

void tst_FrmDelItems::nothingMarkedStillSendsAndReloads()
{
    FrmDelItems *window = openWindow();
    const QStringList items = entries(list(window, "LstItems"));
    // With nothing marked, Remove Selected asks no question, sends an empty request and then
    // reloads.
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("CmdDel")), Qt::LeftButton);
    // Nothing to confirm: an empty request goes, and the lists are read again.
    QVERIFY(MessageBox::shownMessages().isEmpty());
    // 7 = 3 loads + 1 empty exchange + 3 reload queries.
    QCOMPARE(m_processorsMade, 7);
    const QString log = deletionLog();
    QVERIFY(log.contains(QStringLiteral("QBXMLMsgsRq")));
    // The logged request has the QBXML message envelope but no element containing "DelRq", so
    // nothing is deleted.
    QVERIFY(!log.contains(QStringLiteral("DelRq")));
    QCOMPARE(entries(list(window, "LstItems")), items);
    // The reload still lists the estimate, since nothing was removed.
    QCOMPARE(entries(list(window, "LstEstimates")), QStringList{m_state->estimateNumber});
    window->close();
}

void tst_FrmDelItems::nothingHappensWhileNoItemIsListed()
{
    // The same job under other vendors: none of its items is in QuickBooks, its estimate is.
    QFile job(m_jobPath);
    QVERIFY(job.open(QIODevice::ReadOnly));
    QString text = QString::fromLatin1(job.readAll());
    // Multiline regex: on every line starting with D, a number and three quoted fields, "Other "
    // is put after the opening quote of the fourth field. So "D,2,"a","b","c","Prairie" becomes
    // "D,2,"a","b","c","Other Prairie"".
    text.replace(QRegularExpression(QStringLiteral("^(D,\\d+,\"[^\"]*\",\"[^\"]*\",\"[^\"]*\",\")"),
                                    QRegularExpression::MultilineOption),
                 QStringLiteral("\\1Other "));
    // The window reads this path through the callback when it opens, so the lists follow
    // renamed.txt.
    m_sourcePath = testsupport::writeFile(*m_jobs, QStringLiteral("renamed.txt"), text.toLatin1());

    FrmDelItems *window = openWindow();
    // The item list is empty because no item name in the changed job exists in the company, while
    // the estimate is still found.
    QVERIFY(entries(list(window, "LstItems")).isEmpty());
    QCOMPARE(entries(list(window, "LstEstimates")), QStringList{m_state->estimateNumber});
    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("LblSource"))->text(),
             QStringLiteral("Job file: renamed.txt"));

    tick(list(window, "LstEstimates"), 0);
    MessageBox::setNextAnswer(QMessageBox::Yes);
    // Even with a Yes ready, Remove Selected does nothing while the item list is empty.
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("CmdDel")), Qt::LeftButton);
    // Still only the 3 loading queries: no deletion exchange.
    QCOMPARE(m_processorsMade, 3);
    QVERIFY(deletionLog().isEmpty());
    QCOMPARE(marked(list(window, "LstEstimates")).size(), 1);
    // Cleared because Yes was queued but no box used it.
    MessageBox::clearShownMessages();
    window->close();
}

void tst_FrmDelItems::failuresAreReportedAndTheWindowStays()
{
    const QString notRunning = QStringLiteral(
        "Quickbooks is not running.\nPlease specify the name and path to your quickbooks company "
        "file under the settings section.\nIf you leave that setting blank, you must have "
        "Quickbooks running whenever you attempt an import.");

    // A failed load: the message an import shows, its error record, and an open, empty window.
    m_unreachable = true;
    // The unreachable switch is set before opening, so each of the window's loading exchanges gets
    // an UnreachableProcessor.
    FrmDelItems *window = openWindow();
    QVERIFY(window->isVisible());
    // One message even though there are three lists, so the failure is reported once for the load.
    QCOMPARE(MessageBox::shownMessages().size(), 1);
    QCOMPARE(MessageBox::shownMessages().first().text, notRunning);
    QCOMPARE(MessageBox::shownMessages().first().icon, MessageIcon::Critical);
    QCOMPARE(m_state->results.size(), 1);
    // The error record is written with the "Program Error: " prefix.
    QVERIFY(m_state->results.first().message.startsWith(QStringLiteral("Program Error: ")));
    for (const char *name : {"LstItems", "LstEstimates", "LstPOs"})
        QVERIFY(entries(list(window, name)).isEmpty());
    window->close();
    // Handles the deferred deletion of the closed window, so the next openWindow builds and loads
    // a new window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A failed deletion: reported the same way; the lists and their marks stay for another try.
    m_unreachable = false;
    MessageBox::clearShownMessages();
    window = openWindow();
    // Cleared after the good reload, so the single record checked below comes only from the failed
    // deletion.
    m_state->results.clear();
    const QStringList items = entries(list(window, "LstItems"));
    QVERIFY(!items.isEmpty());
    tick(list(window, "LstPOs"), 0);
    // Switched on only after the load worked, so only the deletion exchange fails.
    m_unreachable = true;
    MessageBox::setNextAnswer(QMessageBox::Yes);
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("CmdDel")), Qt::LeftButton);
    // Two boxes: the confirmation answered Yes, then the "not running" message.
    QCOMPARE(MessageBox::shownMessages().size(), 2);
    QCOMPARE(MessageBox::shownMessages().last().text, notRunning);
    QCOMPARE(m_state->results.size(), 1);
    QVERIFY(window->isVisible());
    // No reload after the failure: the list is the same as before and the PO mark is kept.
    QCOMPARE(entries(list(window, "LstItems")), items);
    QCOMPARE(marked(list(window, "LstPOs")).size(), 1);
    // Remove Selected is enabled again, so the user can retry.
    QVERIFY(window->findChild<QPushButton *>(QStringLiteral("CmdDel"))->isEnabled());
    window->close();
}

QTEST_MAIN(tst_FrmDelItems)
#include "tst_frmdelitems.moc"
