// SPDX-License-Identifier: GPL-3.0-or-later
//
// An item that another QuickBooks user holds open cannot be modified: QuickBooks answers 3175,
// "... cannot be processed because it is already in use". Nothing was saved, so the import failed
// for that item, and every place that tells the outcome must say so alike: the summary line, the
// exit status, the lines the results window lists, the run journal and `history`. The sandbox
// company's hold stands in for the other user.
#include "import/importrun.h"
#include "import/outcomes.h"
#include "journal/journal.h"
#include "processor/processorfactory.h"
#include "qbxml/jobstate.h"
#include "settings/settingsstore.h"
#include "support/clirunner.h"
#include "support/recordinguserinterface.h"
#include "ui/frmresults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <memory>

using testsupport::runCli;

namespace {

const QString heldItem = QStringLiteral("Prairie Lumber & Supply:Framing:2x4 Stud 92-5/8");

void copyFile(const QString &from, const QString &to)
{
    QFile::remove(to);
    if (!QFile::copy(from, to))
        qFatal("cannot copy %s", qPrintable(from));
}

// Answers the re-run question with "import everything again", as --rerun all does.
class RerunAllUserInterface : public testsupport::RecordingUserInterface
{
public:
    int choose(common::Question question, const QString &, const QStringList &) override
    {
        return question == common::Question::Rerun ? int(common::RerunChoice::Everything) : -1;
    }
};

// The texts of a tree's lines, every level.
QStringList treeLines(const QTreeWidgetItem *parent)
{
    QStringList lines;
    for (int index = 0; index < parent->childCount(); ++index) {
        lines.append(parent->child(index)->text(0));
        lines += treeLines(parent->child(index));
    }
    return lines;
}

} // namespace

class tst_HeldRecord : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_home;
    QString m_job;

    testsupport::CliOutcome import(const QStringList &options = {})
    {
        return runCli(QStringList{QStringLiteral("--processor"),
                                  QStringLiteral("sandbox"),
                                  QStringLiteral("import"),
                                  m_job}
                      + options);
    }

private slots:
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        qputenv("CORVIX_HOME", m_home->path().toLocal8Bit());
        qputenv("CORVIX_PROCESSOR", "sandbox");
        qputenv("CORVIX_SETTINGS", m_home->filePath(QStringLiteral("settings.ini")).toLocal8Bit());
        copyFile(QStringLiteral(CORVIX_SOURCE_DIR "/examples/kitchen-remodel.ini"),
                 m_home->filePath(QStringLiteral("settings.ini")));
        m_job = m_home->filePath(QStringLiteral("kitchen-remodel.txt"));
        copyFile(QStringLiteral(CORVIX_SOURCE_DIR "/examples/kitchen-remodel.txt"), m_job);
    }

    void cleanup()
    {
        qunsetenv("CORVIX_HOME");
        qunsetenv("CORVIX_PROCESSOR");
        qunsetenv("CORVIX_SETTINGS");
    }

    void heldItemIsAFailureEverywhere()
    {
        const testsupport::CliOutcome first = import();
        QVERIFY2(first.status == 0, qPrintable(first.out + first.err));
        const testsupport::CliOutcome hold = runCli(
            {QStringLiteral("sandbox"), QStringLiteral("hold"), QStringLiteral("items"), heldItem});
        QVERIFY2(hold.status == 0, qPrintable(hold.out + hold.err));

        // The command line: the item's modification is an error that names it, the summary
        // counts it, and the exit status is 1.
        const testsupport::CliOutcome second
            = import({QStringLiteral("--rerun"), QStringLiteral("all")});
        QVERIFY2(second.out.contains(QStringLiteral("Error: Item ") + heldItem
                                     + QStringLiteral(": failed: ")),
                 qPrintable(second.out));
        QVERIFY2(second.out.contains(QLatin1String("; 1 failed.")), qPrintable(second.out));
        QCOMPARE(second.status, 1);

        // The journal and history: the run completed with errors, one of them the held item.
        const testsupport::CliOutcome list = runCli(
            {QStringLiteral("history"), QStringLiteral("--format"), QStringLiteral("json")});
        QCOMPARE(list.status, 0);
        const QJsonArray runs = QJsonDocument::fromJson(list.out.toUtf8()).array();
        QCOMPARE(runs.size(), 2);
        const QJsonObject run = runs.last().toObject();
        QCOMPARE(run.value(QStringLiteral("errors")).toInt(), 1);
        QCOMPARE(run.value(QStringLiteral("outcome")).toString(),
                 QStringLiteral("completed with errors"));
        QCOMPARE(runs.first().toObject().value(QStringLiteral("errors")).toInt(), 0);
        const auto journal = journal::Journal::open();
        QVERIFY(journal);
        const std::optional<journal::RunEntry> entry
            = journal.value()->run(qint64(run.value(QStringLiteral("number")).toInt()));
        QVERIFY(entry);
        int held = 0;
        for (const journal::RecordEntry &record : entry->records) {
            if (record.statusCode != QLatin1String("3175"))
                continue;
            ++held;
            QCOMPARE(record.name, heldItem);
            QVERIFY(record.isError());
            QCOMPARE(record.change, journal::Change::None);
        }
        QCOMPARE(held, 1);

        // The desktop program's run and its results window.
        settings::SettingsStore store;
        qbxml::JobState state;
        state.settings.load(store);
        RerunAllUserInterface ui;
        const auto factory = processor::requestProcessorFactory(QStringLiteral("sandbox"));
        QVERIFY(factory);
        importing::ImportRun importRun(state, store, ui, factory.value());
        importRun.setJournal(journal.value());
        QCOMPARE(importRun.run(m_job), importing::ImportOutcome::Completed);
        QVERIFY(importing::anyFailure(state.results));
        const QList<importing::OutcomeLine> lines = importing::outcomeLines(state.results);
        const auto failed = std::find_if(lines.begin(), lines.end(), [](const auto &line) {
            return line.text.startsWith(QStringLiteral("Item ") + heldItem
                                        + QStringLiteral(": failed: "));
        });
        QVERIFY(failed != lines.end());
        QCOMPARE(failed->kind, qbxml::ResultKind::Error);

        ui::FrmResults window(state);
        const auto *summary = window.findChild<QLabel *>(QStringLiteral("LblImportSummary"));
        QVERIFY(summary);
        QVERIFY2(summary->text().endsWith(QLatin1String("; 1 failed.")),
                 qPrintable(summary->text()));
        const auto *counts = window.findChild<QLabel *>(QStringLiteral("LblSummary"));
        QVERIFY(counts);
        QVERIFY2(counts->text().startsWith(QLatin1String("1 error,")), qPrintable(counts->text()));
        const auto *tree = window.findChild<QTreeWidget *>(QStringLiteral("TV"));
        QVERIFY(tree);
        const QStringList shown = treeLines(tree->invisibleRootItem());
        // The window names the held item on its line, with QuickBooks' reason.
        QVERIFY2(std::any_of(shown.begin(),
                             shown.end(),
                             [](const QString &line) {
                                 return line.contains(heldItem)
                                     && line.contains(QLatin1String("already in use"));
                             }),
                 qPrintable(shown.join(QLatin1Char('\n'))));
        QCOMPARE(journal.value()->run(importRun.recordedRun())->outcome,
                 QStringLiteral("completed with errors"));
    }
};

QTEST_MAIN(tst_HeldRecord)
#include "tst_heldrecord.moc"
