// SPDX-License-Identifier: GPL-3.0-or-later
// The import preview: Import is disabled while an error stands, Cancel sends nothing, Import lets
// the run go on, and double-clicking a problem opens the file at its line.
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
#include <QPushButton>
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

// Clicks the named button of the preview once it is shown: the run lets events through while it
// reads the file, so the timer keeps looking until the preview is up.
void clickInPreviewLater(const QString &buttonName)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, buttonName] {
        auto *preview = qobject_cast<FrmCheck *>(QApplication::activeModalWidget());
        if (!preview)
            return;
        timer->stop();
        timer->deleteLater();
        auto *button = preview->findChild<QPushButton *>(buttonName);
        QVERIFY(button);
        QVERIFY(button->isEnabled());
        button->click();
    });
    timer->start();
}

} // namespace

class tst_FrmCheck : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;
    QString m_job;
    std::unique_ptr<settings::SettingsStore> m_store;
    qbxml::JobState m_state;
    testsupport::ProcessorScript m_script;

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
        qputenv("CORVIX_HOME", m_home.path().toLocal8Bit());
        m_job = m_home.filePath(QStringLiteral("job.txt"));
        QFile::copy(QStringLiteral(CORVIX_SOURCE_DIR "/examples/kitchen-remodel.txt"), m_job);
        ui::MessageBox::setAutoAnswer(QMessageBox::Ok);
    }

    void init()
    {
        m_store = std::make_unique<settings::SettingsStore>(
            m_home.filePath(QStringLiteral("%1.ini").arg(QTest::currentTestFunction())));
        m_store->write(keys::programSettings, keys::existingTaxName, QStringLiteral("IL Tax"));
        m_store->write(keys::programSettings, keys::modExistingItems, QStringLiteral("0"));
        m_state = qbxml::JobState();
        m_state.settings.existingTaxName = QStringLiteral("IL Tax");
        m_script = testsupport::ProcessorScript();
        m_script.responses = {testsupport::hostQueryResponse({QStringLiteral("13.0")})};
    }

    void importIsDisabledWhileAnErrorStands_data()
    {
        QTest::addColumn<int>("severity");
        QTest::addColumn<bool>("importEnabled");
        QTest::newRow("error") << int(importing::Severity::Error) << false;
        QTest::newRow("warning") << int(importing::Severity::Warning) << true;
    }
    void importIsDisabledWhileAnErrorStands()
    {
        QFETCH(int, severity);
        QFETCH(bool, importEnabled);
        FrmCheck preview(reportWith(importing::Severity(severity)),
                         QStringLiteral("job.txt"),
                         FrmCheck::Mode::Preview);
        auto *import = preview.findChild<QPushButton *>(QStringLiteral("CmdImport"));
        QVERIFY(import);
        QCOMPARE(import->isEnabled(), importEnabled);
        QVERIFY(preview.findChild<QPushButton *>(QStringLiteral("CmdCancel")));
        auto *problems = preview.findChild<QTreeWidget *>(QStringLiteral("LvProblems"));
        QCOMPARE(problems->topLevelItemCount(), 1);
        QCOMPARE(problems->topLevelItem(0)->text(0), QStringLiteral("3"));
        QCOMPARE(problems->topLevelItem(0)->text(1), QStringLiteral("Quantity"));
        auto *plan = preview.findChild<QTreeWidget *>(QStringLiteral("LvPlan"));
        QCOMPARE(plan->topLevelItem(0)->text(3), QStringLiteral("2 lines, total 10.00"));
        // An error cannot be imported past, whatever answer comes.
        FrmCheck::setAutoAnswer(FrmCheck::AutoAnswer::Import);
        QCOMPARE(preview.askToImport(), importEnabled);
        FrmCheck::setAutoAnswer(FrmCheck::AutoAnswer::None);
    }

    void doubleClickOpensTheLine()
    {
        FrmCheck preview(reportWith(importing::Severity::Error),
                         QStringLiteral("job.txt"),
                         FrmCheck::Mode::Preview);
        QList<int> opened;
        preview.setLineOpener([&opened](int line) { opened.append(line); });
        auto *problems = preview.findChild<QTreeWidget *>(QStringLiteral("LvProblems"));
        emit problems->itemDoubleClicked(problems->topLevelItem(0), 0);
        QCOMPARE(opened, QList<int>{3});
    }

    void cancelSendsNothing()
    {
        QWidget window;
        ui::WidgetUserInterface ui(&window);
        clickInPreviewLater(QStringLiteral("CmdCancel"));
        QCOMPARE(importThroughThePreview(ui), ImportOutcome::Stopped);
        QVERIFY2(m_script.calls.isEmpty(), qPrintable(m_script.calls.join(QLatin1Char('\n'))));
        QVERIFY(m_state.importRequest.isEmpty());
        QVERIFY(!QFile::exists(m_home.filePath(QStringLiteral("XMLreq.log"))));
    }

    void importGoesAhead()
    {
        QWidget window;
        ui::WidgetUserInterface ui(&window);
        clickInPreviewLater(QStringLiteral("CmdImport"));
        QCOMPARE(importThroughThePreview(ui), ImportOutcome::Completed);
        QVERIFY(m_script.requests.value(1).contains(QLatin1String("EstimateAddRq")));
    }
};

QTEST_MAIN(tst_FrmCheck)
#include "tst_frmcheck.moc"
