// SPDX-License-Identifier: GPL-3.0-or-later
//
// A generated job of 200 lines (bench/jobgenerator.h, fixed seed, custom fields on with two
// slots) imported twice into a fresh sandbox company: the first import adds everything, the
// second finds the items and sends them as modifications. Every log file, the result records, the
// journal entry and the summary line of both imports must equal, byte for byte, the golden texts
// in tests/data/largejob/<run>/, made by the code before the import road was made faster, so that
// no speed-up can change a byte of what goes out, comes back, is recorded or is reported. Each
// import is recorded in a journal of its own, so that the second is not asked about the first
// (it answers "import everything again" where QuickBooks' estimate makes it ask). Only what changes
// from run to run is masked first: today's date, time stamps and the seconds in ListIDs, TxnIDs and
// edit sequences.
//
// When a text differs, the masked text is written to the temporary folder, and the failure names
// both files and where they first differ, for a diff.
#include "import/importrun.h"
#include "import/outcomes.h"
#include "jobgenerator.h"
#include "journal/journal.h"
#include "processor/processorfactory.h"
#include "qbxml/jobstate.h"
#include "qbxml/requests/datetext.h"
#include "settings/settingsstore.h"
#include "support/recordinguserinterface.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The text with what differs between runs replaced by fixed words.
QByteArray masked(QByteArray text)
{
    static const QRegularExpression timeStamp(
        QStringLiteral(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)"));
    static const QRegularExpression seconds(QStringLiteral(R"(\b\d{10}\b)"));
    // Logs are Windows-1252; Latin-1 maps every byte to one character and back unchanged.
    QString latin1 = QString::fromLatin1(text);
    latin1.replace(timeStamp, QStringLiteral("TIME"));
    latin1.replace(seconds, QStringLiteral("SECONDS"));
    latin1.replace(qbxml::todayDateText(), QStringLiteral("TODAY"));
    return latin1.toLatin1();
}

// Where two texts first differ: line and column (from 1), and a little of each text from there.
// The logs hold long lines (a request document is one line), so the place is spelled out.
QString firstDifference(const QByteArray &expected, const QByteArray &actual)
{
    const qsizetype length = std::min(expected.size(), actual.size());
    qsizetype index = 0;
    while (index < length && expected.at(index) == actual.at(index))
        ++index;
    const qsizetype lineStart = expected.lastIndexOf('\n', index - 1) + 1;
    const auto excerpt = [index](const QByteArray &text) {
        return QString::fromLatin1(text.mid(index, 60));
    };
    return QStringLiteral("line %1, column %2: expected \"%3\", found \"%4\"")
        .arg(expected.left(index).count('\n') + 1)
        .arg(index - lineStart + 1)
        .arg(excerpt(expected), excerpt(actual));
}

// Answers the re-run question with "import everything again".
class RerunAllUserInterface : public testsupport::RecordingUserInterface
{
public:
    int choose(common::Question question, const QString &, const QStringList &) override
    {
        return question == common::Question::Rerun ? int(common::RerunChoice::Everything) : -1;
    }
};

// The journal entry as text, one line per field of the run and one per record; paths below the
// test's folder are named from it.
QByteArray entryText(const journal::RunEntry &entry, const QString &home)
{
    QStringList lines{
        QStringLiteral("kind: ") + journal::runKindName(entry.kind),
        QStringLiteral("job file: ") + entry.jobPath,
        QStringLiteral("job sha256: ") + entry.jobSha256,
        QStringLiteral("job: ") + entry.jobName,
        QStringLiteral("company file: ") + entry.companyFile,
        QStringLiteral("company: ") + entry.companyName,
        QStringLiteral("settings: ") + entry.settings,
        QStringLiteral("outcome: ") + entry.outcome,
    };
    for (const journal::RecordEntry &record : entry.records) {
        lines.append(QStringList{record.requestKind,
                                 record.objectType,
                                 record.name,
                                 record.statusCode,
                                 record.statusSeverity,
                                 record.statusMessage,
                                 record.id,
                                 record.editSequence,
                                 journal::changeName(record.change),
                                 record.party,
                                 record.date,
                                 record.total,
                                 record.before,
                                 record.value}
                         .join(QLatin1Char('|')));
    }
    QString text = lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    text.replace(home, QStringLiteral("HOME"));
    return text.toUtf8();
}

} // namespace

class tst_LargeJob : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void importsAddThenModifyExactlyAsBefore();

private:
    // One import of the job; the result records and messages as text, one line each, and the
    // number of error records. The run's journal entry and summary line go to entry.
    QByteArray importJob(const QString &run, int &errors, QByteArray &entry);
    // Compares the masked bytes with the golden text <run>/<name> of tests/data/largejob/; a
    // difference is noted, with the masked bytes kept.
    void compareGolden(const QString &run, const QString &name, const QByteArray &bytes);
    void compareLog(const QString &run, const char *name)
    {
        compareGolden(run, QLatin1String(name), readBytes(m_home->filePath(QLatin1String(name))));
    }

    std::unique_ptr<QTemporaryDir> m_home;
    QString m_job;
    QStringList m_differences;
};

void tst_LargeJob::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("CORVIX_HOME", QFile::encodeName(m_home->path()));
    qputenv("CORVIX_PROCESSOR", "sandbox");
    const QString settings
        = testsupport::writeFile(*m_home, "large-job.ini", bench::largeJobSettings());
    qputenv("CORVIX_SETTINGS", QFile::encodeName(settings));
    m_job = testsupport::writeFile(*m_home, "large-job.txt", bench::generateJob(200));
}

void tst_LargeJob::cleanup()
{
    qunsetenv("CORVIX_HOME");
    qunsetenv("CORVIX_SETTINGS");
    qunsetenv("CORVIX_PROCESSOR");
}

QByteArray tst_LargeJob::importJob(const QString &run, int &errors, QByteArray &entry)
{
    errors = 0;
    settings::SettingsStore store;
    qbxml::JobState state;
    state.settings.load(store);
    RerunAllUserInterface ui;
    const auto factory = processor::requestProcessorFactory(QStringLiteral("sandbox"));
    if (!factory)
        return "no sandbox";
    const auto journal
        = journal::Journal::open(m_home->filePath(QStringLiteral("journal-%1.sqlite").arg(run)));
    if (!journal)
        return "no journal";
    importing::ImportRun importRun(state, store, ui, factory.value());
    importRun.setJournal(journal.value());
    if (importRun.run(m_job) != importing::ImportOutcome::Completed)
        return "not completed";
    const std::optional<journal::RunEntry> recorded = journal.value()->run(importRun.recordedRun());
    if (!recorded)
        return "not recorded";
    entry = entryText(*recorded, m_home->path())
        + "summary: " + importing::summaryLine(state.results).toUtf8() + '\n';
    QByteArray lines;
    for (const qbxml::ResultRecord &record : std::as_const(state.results)) {
        if (record.kind == qbxml::ResultKind::Error)
            ++errors;
        lines += QByteArray::number(int(record.kind)) + ' ' + record.message.toUtf8() + '\n';
    }
    for (const testsupport::RecordingUserInterface::Message &message : std::as_const(ui.messages))
        lines += "message: " + message.text.toUtf8() + '\n';
    return lines;
}

void tst_LargeJob::compareGolden(const QString &run, const QString &name, const QByteArray &bytes)
{
    const QByteArray text = masked(bytes);
    const QString golden = testsupport::dataPath(QStringLiteral("largejob/%1/%2").arg(run, name));
    const QByteArray expected = readBytes(golden);
    if (text == expected)
        return;
    const QString kept = QDir::temp().filePath(QStringLiteral("tst_largejob-%1-%2").arg(run, name));
    QFile file(kept);
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
    m_differences.append(
        QStringLiteral("%1 differs from %2 at %3; masked text in %4")
            .arg(run + QLatin1Char('/') + name, golden, firstDifference(expected, text), kept));
}

void tst_LargeJob::importsAddThenModifyExactlyAsBefore()
{
    const QString first = QStringLiteral("first");
    const QString second = QStringLiteral("second");
    int errors = -1;
    QByteArray entry;
    const QByteArray firstResults = importJob(first, errors, entry);
    // Every record of the job is new to the company, so nothing of the first import may fail.
    QCOMPARE(errors, 0);
    QVERIFY(firstResults.contains("Add Custom Data"));
    compareGolden(first, QStringLiteral("results.txt"), firstResults);
    compareGolden(first, QStringLiteral("journal.txt"), entry);
    compareLog(first, "XMLreq.log");
    compareLog(first, "XMLres.log");
    compareLog(first, "REQ_XMLreq.log");
    compareLog(first, "REQ_XMLres.log");

    const QByteArray secondResults = importJob(second, errors, entry);
    // The items are there now: every one goes out as a modification.
    const QByteArray request = readBytes(m_home->filePath("XMLreq.log"));
    QCOMPARE(request.count("<ItemNonInventoryAddRq"), 0);
    QVERIFY(request.count("<ItemNonInventoryModRq") > 200);
    compareGolden(second, QStringLiteral("results.txt"), secondResults);
    compareGolden(second, QStringLiteral("journal.txt"), entry);
    compareLog(second, "XMLreq.log");
    compareLog(second, "XMLres.log");
    compareLog(second, "REQ_XMLreq.log");
    compareLog(second, "REQ_XMLres.log");

    QVERIFY2(m_differences.isEmpty(), qPrintable(m_differences.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(tst_LargeJob)
#include "tst_largejob.moc"
