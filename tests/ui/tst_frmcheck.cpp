// SPDX-License-Identifier: GPL-3.0-or-later
// The decision window: Import in both of its modes, disabled while an error stands and otherwise
// the default with the focus; Cancel sends nothing, Import lets the run go on; a problem opens the
// file at its cell; the plan shows what a modification changes; a job imported before is offered
// what to send again, and that choice answers the import's question.
#include "import/importrun.h"
#include "qbxml/jobstate.h"
#include "settings/settingskeys.h"
#include "settings/settingsstore.h"
#include "support/fakeprocessor.h"
#include "support/testfiles.h"
#include "ui/frmcheck.h"
#include "ui/kit/messagebox.h"
#include "ui/widgetuserinterface.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace keys = settings::keys;
using importing::ImportOutcome;
using ui::FrmCheck;

namespace {

importing::JobCheck reportWith(importing::Severity severity)
{
    importing::JobCheck report;
    report.path = QStringLiteral("job.txt");
    report.problems.append({severity,
                            3,
                            QStringLiteral("Quantity"),
                            QStringLiteral("two"),
                            QStringLiteral("\"two\" is not a number.")});
    report.plan.estimate
        = importing::PlannedTransaction{QStringLiteral("A:B"), 2, QStringLiteral("10.00")};
    return report;
}

// Returns null until the run has opened a visible preview, which tells the polling timer to keep
// waiting.
FrmCheck *shownPreview()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *preview = qobject_cast<FrmCheck *>(window); preview && preview->isVisible())
            return preview;
    }
    return nullptr;
}

// Clicks the named button of the preview once it is shown: the run lets events through while it
// reads the file, so the timer keeps looking until the preview is up.
void clickInPreviewLater(const QString &buttonName)
{
    // The timer has no parent, so it outlives this function. It deletes itself through deleteLater
    // once it has found the preview.
    auto *timer = new QTimer;
    timer->setInterval(10);
    // The timer and the button name are captured by value because the lambda runs after
    // clickInPreviewLater has returned.
    QObject::connect(timer, &QTimer::timeout, [timer, buttonName] {
        FrmCheck *preview = shownPreview();
        if (!preview)
            return;
        // The timer stops before the click so the button is pressed only once, even if the click
        // lets more events through.
        timer->stop();
        timer->deleteLater();
        auto *button = preview->findChild<QPushButton *>(buttonName);
        // Inside the lambda QVERIFY returns from the lambda, not from the test function; the
        // failure is still recorded.
        QVERIFY(button);
        QVERIFY(button->isEnabled());
        button->click();
    });
    timer->start();
}

} // namespace

// Each test gets its own settings file named after the test function, a fresh JobState and a fresh
// scripted processor. All of them sit under one temporary home that lasts for the whole run.
class tst_FrmCheck : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;
    QString m_job;
    std::unique_ptr<settings::SettingsStore> m_store;
    qbxml::JobState m_state;
    // m_script answers processor calls from its responses list and records the calls and requests
    // it receives; the tests check those records.
    testsupport::ProcessorScript m_script;

    // Runs a real import whose approval goes through the user interface's approveImport. The
    // preview that clickInPreviewLater waits for is the one this run opens. The run reads the
    // copied example job under the name "job.txt".
    ImportOutcome importThroughThePreview(ui::WidgetUserInterface &ui)
    {
        importing::ImportRun run(m_state, *m_store, ui, m_script.factory());
        run.setApproval(
            [&ui](const importing::JobCheck &report) { return ui.approveImport(report); });
        return run.start(QStringLiteral("job.txt"), m_job);
    }

private slots:
    void initTestCase()
    {
        // CORVIX_HOME points into the temporary folder before any store or run is made, which is
        // why cancelSendsNothing looks for XMLreq.log there.
        qputenv("CORVIX_HOME", m_home.path().toLocal8Bit());
        m_job = m_home.filePath(QStringLiteral("job.txt"));
        // One copy of the example job serves every test.
        QFile::copy(QStringLiteral(CORVIX_SOURCE_DIR "/examples/kitchen-remodel.txt"), m_job);
        // Message boxes answer Ok on their own, so no test waits on a modal message.
        ui::MessageBox::setAutoAnswer(QMessageBox::Ok);
    }

    void init()
    {
        // A file per test, such as "cancelSendsNothing.ini", keeps settings written by one test
        // from being read by the next.
        m_store = std::make_unique<settings::SettingsStore>(
            m_home.filePath(QStringLiteral("%1.ini").arg(QTest::currentTestFunction())));
        // The tax name is written both to the store and to the job state, so the run sees the same
        // name from either source.
        m_store->write(keys::programSettings, keys::existingTaxName, QStringLiteral("IL Tax"));
        m_store->write(keys::programSettings, keys::modExistingItems, QStringLiteral("0"));
        m_state = qbxml::JobState();
        m_state.settings.existingTaxName = QStringLiteral("IL Tax");
        m_script = testsupport::ProcessorScript();
        // The script holds a single response, which answers the host query with the version list
        // {"13.0"}.
        m_script.responses = {testsupport::hostQueryResponse({QStringLiteral("13.0")})};
    }

    // The four rows cross severity with mode. The cancel button is named CmdCancel in Preview and
    // CmdClose in CheckOnly, and only an error disables Import.
    void importIsDisabledWhileAnErrorStands_data()
    {
        QTest::addColumn<int>("severity");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("importEnabled");
        QTest::addColumn<QString>("cancelName");
        QTest::newRow("preview, error") << int(importing::Severity::Error)
                                        << int(FrmCheck::Mode::Preview) << false << "CmdCancel";
        QTest::newRow("preview, warning") << int(importing::Severity::Warning)
                                          << int(FrmCheck::Mode::Preview) << true << "CmdCancel";
        QTest::newRow("check, error") << int(importing::Severity::Error)
                                      << int(FrmCheck::Mode::CheckOnly) << false << "CmdClose";
        QTest::newRow("check, warning") << int(importing::Severity::Warning)
                                        << int(FrmCheck::Mode::CheckOnly) << true << "CmdClose";
    }
    void importIsDisabledWhileAnErrorStands()
    {
        QFETCH(int, severity);
        QFETCH(int, mode);
        QFETCH(bool, importEnabled);
        QFETCH(QString, cancelName);
        // The table stores severity and mode as int, so they are cast back to their enums here.
        FrmCheck window(reportWith(importing::Severity(severity)),
                        QStringLiteral("job.txt"),
                        FrmCheck::Mode(mode));
        window.show();
        // The test waits for activation because the focus widget checked below is set only in the
        // active window.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *import = window.findChild<QPushButton *>(QStringLiteral("CmdImport"));
        auto *cancel = window.findChild<QPushButton *>(cancelName);
        QVERIFY(import && cancel);
        QCOMPARE(import->isEnabled(), importEnabled);
        // The window opens ready for Enter: on Import, or on Cancel while an error stands.
        QPushButton *expected = importEnabled ? import : cancel;
        QVERIFY(expected->isDefault());
        QCOMPARE(QApplication::focusWidget(), expected);
        auto *problems = window.findChild<QTreeWidget *>(QStringLiteral("LvProblems"));
        QCOMPARE(problems->topLevelItemCount(), 1);
        // Column 0 shows the problem's line number and column 1 its field.
        QCOMPARE(problems->topLevelItem(0)->text(0), QStringLiteral("3"));
        QCOMPARE(problems->topLevelItem(0)->text(1), QStringLiteral("Quantity"));
        auto *plan = window.findChild<QTreeWidget *>(QStringLiteral("LvPlan"));
        QCOMPARE(plan->topLevelItem(0)->text(3), QStringLiteral("2 lines, total 10.00"));
        // An error cannot be imported past, whatever answer comes.
        FrmCheck::setAutoAnswer(FrmCheck::AutoAnswer::Import);
        // With an error, askToImport returns false even when the automatic answer is Import.
        QCOMPARE(window.askToImport(), importEnabled);
        FrmCheck::setAutoAnswer(FrmCheck::AutoAnswer::None);
    }

    void checkWindowImportsOnItsOwn()
    {
        // Opened by Check File, Import hands the decision to the caller and closes the window.
        FrmCheck window(reportWith(importing::Severity::Warning),
                        QStringLiteral("job.txt"),
                        FrmCheck::Mode::CheckOnly);
        int chosen = 0;
        // Counting emissions shows that one key press gives exactly one importChosen.
        connect(&window, &FrmCheck::importChosen, this, [&chosen] { ++chosen; });
        window.show();
        // Space on a push button clicks it, as a user pressing it would.
        QTest::keyClick(window.findChild<QPushButton *>(QStringLiteral("CmdImport")), Qt::Key_Space);
        QCOMPARE(chosen, 1);
        QVERIFY(!window.isVisible());
    }

    void problemOpensItsCell()
    {
        FrmCheck preview(reportWith(importing::Severity::Error),
                         QStringLiteral("job.txt"),
                         FrmCheck::Mode::Preview);
        QList<std::pair<int, QString>> opened;
        // The opener is swapped for a recorder, so activating a problem records its line and field
        // instead of opening the file.
        preview.setLineOpener([&opened](int line, const QString &field) {
            opened.append({line, field});
        });
        auto *problems = preview.findChild<QTreeWidget *>(QStringLiteral("LvProblems"));
        // Emitting itemActivated directly does what a double-click or Enter on the first row would
        // do.
        emit problems->itemActivated(problems->topLevelItem(0), 0);
        QCOMPARE(opened, (QList<std::pair<int, QString>>{{3, QStringLiteral("Quantity")}}));
    }

    void modifyRowsSayWhatChanges()
    {
        importing::JobCheck report;
        report.path = QStringLiteral("job.txt");
        // The first record changes two fields, one of them from an empty old value. The second
        // record carries no changes, which the window reports as "no value changes".
        report.plan.companyAsked = true;
        report.plan.records = {
            {QStringLiteral("Item"),
             QStringLiteral("Lumber:Stud"),
             importing::Action::Modify,
             {{QStringLiteral("Sales price"), QStringLiteral("4.25"), QStringLiteral("4.75")},
              {QStringLiteral("Purchase description"), QString(), QStringLiteral("Stud 8 ft")}}},
            {QStringLiteral("Item"), QStringLiteral("Lumber:Plate"), importing::Action::Modify},
        };
        FrmCheck window(report, QStringLiteral("job.txt"), FrmCheck::Mode::Preview);
        auto *plan = window.findChild<QTreeWidget *>(QStringLiteral("LvPlan"));
        QCOMPARE(plan->topLevelItem(0)->text(0), QStringLiteral("modify"));
        QCOMPARE(plan->topLevelItem(0)->text(3),
                 QStringLiteral("Sales price: 4.25 \u2192 4.75\n"
                                "Purchase description: (empty) \u2192 Stud 8 ft"));
        QCOMPARE(plan->topLevelItem(1)->text(3), QStringLiteral("no value changes"));
    }

    void rerunChoiceIsMadeInTheWindow()
    {
        importing::JobCheck report = reportWith(importing::Severity::Warning);
        // The check's own warning of a held estimate: the re-run choice stands in its place.
        report.problems.append({importing::Severity::Warning,
                                0,
                                QStringLiteral("Customer:Job"),
                                QStringLiteral("A:B"),
                                QStringLiteral("QuickBooks already holds an estimate ...")});
        report.plan.heldEstimates = {QStringLiteral("12")};
        FrmCheck window(report, QStringLiteral("job.txt"), FrmCheck::Mode::Preview);
        auto *rerun = window.findChild<QWidget *>(QStringLiteral("GrpRerun"));
        // Before setRerunFacts the group is hidden and rerunAnswer is -1, meaning no choice has
        // been made.
        QVERIFY(rerun->isHidden());
        QCOMPARE(window.rerunAnswer(), -1);

        // The facts give the job, a description of each earlier run and the held estimate numbers.
        // The label repeats the run text as given.
        window.setRerunFacts({QStringLiteral("A:B"),
                              {QStringLiteral("Run 1, 2026-01-02 10:00: estimate #12")},
                              {QStringLiteral("12")}});
        QVERIFY(!rerun->isHidden());
        QVERIFY(window.findChild<QLabel *>(QStringLiteral("LblRerun"))
                    ->text()
                    .contains(QLatin1String("Run 1, 2026-01-02 10:00: estimate #12")));
        auto *problems = window.findChild<QTreeWidget *>(QStringLiteral("LvProblems"));
        QCOMPARE(problems->topLevelItemCount(), 1);
        QVERIFY(window.findChild<QLabel *>(QStringLiteral("LblVerdict"))
                    ->text()
                    .startsWith(QLatin1String("0 errors, 1 warning.")));

        // Updating what was imported is the first choice, and the one made unless the user
        // picks another; what is missing keeps the estimate rather than making it again.
        auto *plan = window.findChild<QTreeWidget *>(QStringLiteral("LvPlan"));
        QCOMPARE(window.rerunAnswer(), int(ui::RerunAnswer::Update));
        window.findChild<QRadioButton *>(QStringLiteral("OptRerunMissing"))->click();
        QCOMPARE(window.rerunAnswer(), int(ui::RerunAnswer::Missing));
        // Choosing Missing turns the estimate's plan row into "keep"; choosing Everything turns it
        // into "create".
        QCOMPARE(plan->topLevelItem(0)->text(0), QStringLiteral("keep"));
        window.findChild<QRadioButton *>(QStringLiteral("OptRerunEverything"))->click();
        QCOMPARE(window.rerunAnswer(), int(ui::RerunAnswer::Everything));
        QCOMPARE(plan->topLevelItem(0)->text(0), QStringLiteral("create"));
    }

    // Updating what was imported shows, in the plan, each transaction with its lines and totals
    // before and after, and the records edited in QuickBooks since.
    void updateShowsTheDifference()
    {
        FrmCheck window(reportWith(importing::Severity::Warning),
                        QStringLiteral("job.txt"),
                        FrmCheck::Mode::Preview);
        using Line = importing::LineDifference;
        // The estimate keeps one line, changes another and removes a third, and its total goes
        // from 100.00 to 120.00. The second difference deletes a purchase order, so it has no
        // lines and an empty new total.
        importing::TransactionDifference
            estimate{QStringLiteral("Estimate"),
                     importing::TransactionDifference::Change::Modified,
                     QStringLiteral("12"),
                     QStringLiteral("A:B"),
                     {{Line::Change::Kept, QStringLiteral("Lumber:Stud"), {}},
                      {Line::Change::Changed,
                       QStringLiteral("Lumber:Plate"),
                       {{QStringLiteral("Quantity"), {QStringLiteral("48"), QStringLiteral("60")}}}},
                      {Line::Change::Removed, QStringLiteral("Lumber:Nails"), {}}},
                     QStringLiteral("100.00"),
                     QStringLiteral("120.00")};
        importing::TransactionDifference dropped{QStringLiteral("PurchaseOrder"),
                                                 importing::TransactionDifference::Change::Deleted,
                                                 QStringLiteral("7"),
                                                 QStringLiteral("Stone Co"),
                                                 {},
                                                 QStringLiteral("50.00"),
                                                 QString()};
        ui::RerunFacts facts{QStringLiteral("A:B"), {QStringLiteral("Run 1: estimate #12")}, {}};
        facts.update = {estimate, dropped};
        // A non-empty editedSince puts a "stop" row carrying that text at the top of the plan,
        // ahead of the differences.
        facts.editedSince
            = QStringLiteral("Purchase order #7 for Stone Co (run 1): memo is now \"x\"");
        window.setRerunFacts(facts);

        auto *plan = window.findChild<QTreeWidget *>(QStringLiteral("LvPlan"));
        QCOMPARE(window.rerunAnswer(), int(ui::RerunAnswer::Update));
        // Row 0 is the stop row, and rows 1 and 2 are the differences in the order they were
        // given.
        QCOMPARE(plan->topLevelItem(0)->text(0), QStringLiteral("stop"));
        QVERIFY(plan->topLevelItem(0)->text(3).contains(QLatin1String("memo is now")));
        const QTreeWidgetItem *modified = plan->topLevelItem(1);
        QCOMPARE(modified->text(1), QStringLiteral("Estimate #12"));
        QCOMPARE(modified->text(3), QStringLiteral("total 100.00 \u2192 120.00"));
        // The three line changes become child rows in order: child 0 kept, child 1 "change" with
        // the quantity going from 48 to 60, child 2 "remove".
        QCOMPARE(modified->childCount(), 3);
        QCOMPARE(modified->child(1)->text(0), QStringLiteral("change"));
        QCOMPARE(modified->child(1)->text(3), QStringLiteral("Quantity: 48 \u2192 60"));
        QCOMPARE(modified->child(2)->text(0), QStringLiteral("remove"));
        QCOMPARE(plan->topLevelItem(2)->text(0), QStringLiteral("delete"));

        // Another choice shows the plan of an import again.
        window.findChild<QRadioButton *>(QStringLiteral("OptRerunEverything"))->click();
        QVERIFY(plan->topLevelItem(0)->text(0) != QLatin1String("stop"));
    }

    // The choice made in the window answers the Rerun question without showing a box. Everything
    // is index 2 of the answers list.
    void rerunChoiceAnswersTheImportsQuestion()
    {
        QWidget window;
        ui::WidgetUserInterface ui(&window);
        const QStringList answers = {QStringLiteral("Update"),
                                     QStringLiteral("Missing"),
                                     QStringLiteral("Everything"),
                                     QStringLiteral("Cancel")};
        // The choice is stored as the int of RerunAnswer, and Everything maps to index 2 of the
        // answers list.
        ui.setRerunAnswer(int(ui::RerunAnswer::Everything));
        ui::MessageBox::clearShownMessages();
        QCOMPARE(ui.choose(common::Question::Rerun, QStringLiteral("Imported before."), answers), 2);
        QVERIFY(ui::MessageBox::shownMessages().isEmpty());
        // Once: a later question is asked again (the box's third button).
        ui::MessageBox::setNextAnswer(QMessageBox::Cancel);
        QCOMPARE(ui.choose(common::Question::Rerun, QStringLiteral("Imported before."), answers), 2);
        QCOMPARE(ui::MessageBox::shownMessages().size(), 1);
    }

    void cancelSendsNothing()
    {
        QWidget window;
        ui::WidgetUserInterface ui(&window);
        // The click is queued before the import starts, because importThroughThePreview returns
        // only after the preview has been answered.
        clickInPreviewLater(QStringLiteral("CmdCancel"));
        QCOMPARE(importThroughThePreview(ui), ImportOutcome::Stopped);
        // On failure, the message lists every call the processor received.
        QVERIFY2(m_script.calls.isEmpty(), qPrintable(m_script.calls.join(QLatin1Char('\n'))));
        QVERIFY(m_state.importRequest.isEmpty());
        // No request log exists, because nothing was sent.
        QVERIFY(!QFile::exists(m_home.filePath(QStringLiteral("XMLreq.log"))));
    }

    void importGoesAhead()
    {
        QWidget window;
        ui::WidgetUserInterface ui(&window);
        clickInPreviewLater(QStringLiteral("CmdImport"));
        QCOMPARE(importThroughThePreview(ui), ImportOutcome::Completed);
        // requests.value(1) is an empty string when fewer than two requests were sent, so the
        // check then fails instead of reading out of range.
        QVERIFY(m_script.requests.value(1).contains(QLatin1String("EstimateAddRq")));
    }
};

// QTEST_MAIN builds a QApplication here because the test links the widgets module.
QTEST_MAIN(tst_FrmCheck)
#include "tst_frmcheck.moc"
