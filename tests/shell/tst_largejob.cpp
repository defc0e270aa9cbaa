// SPDX-License-Identifier: GPL-3.0-or-later
//
// A generated job of 200 lines (bench/jobgenerator.h, fixed seed, custom fields on with two
// slots) imported twice into a fresh sandbox company: the first import adds everything, the
// second finds the items and sends them as modifications. Every log file and the result records
// of both imports are pinned by their SHA-256, taken from the code before the import road was
// made faster, so that no speed-up can change a byte of what goes out, comes back or is reported.
// Only what changes from run to run is masked first: today's date, time stamps and the seconds
// in ListIDs, TxnIDs and edit sequences.
//
// When a hash differs, the masked text is written to the temporary folder for a diff.
#include "jobgenerator.h"
#include "processor/processorfactory.h"
#include "settings/settingsstore.h"
#include "shell/appstate.h"
#include "shell/importrun.h"
#include "support/recordinguserinterface.h"
#include "support/testfiles.h"
#include "transactions/datetext.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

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
    latin1.replace(transactions::todayDateText(), QStringLiteral("TODAY"));
    return latin1.toLatin1();
}

QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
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
    // number of error records.
    QByteArray importJob(int &errors);
    // Compares the masked bytes' hash; a difference is noted, with the masked bytes kept.
    void compareHash(const QString &what, const QByteArray &bytes, const char *expected);
    void compareLog(const QString &run, const char *name, const char *expected)
    {
        compareHash(run + QLatin1Char('-') + QLatin1String(name),
                    readBytes(m_home->filePath(QLatin1String(name))),
                    expected);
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

QByteArray tst_LargeJob::importJob(int &errors)
{
    errors = 0;
    settings::SettingsStore store;
    shell::AppState state;
    state.settings.load(store);
    testsupport::RecordingUserInterface ui;
    const auto factory = processor::requestProcessorFactory(QStringLiteral("sandbox"));
    if (!factory)
        return "no sandbox";
    shell::ImportRun run(state, store, ui, factory.value());
    if (run.run(m_job) != shell::ImportOutcome::Completed)
        return "not completed";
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

void tst_LargeJob::compareHash(const QString &what, const QByteArray &bytes, const char *expected)
{
    const QByteArray text = masked(bytes);
    const QString actual = sha256(text);
    if (actual == QLatin1String(expected))
        return;
    const QString kept = QDir::temp().filePath(QStringLiteral("tst_largejob-") + what);
    QFile file(kept);
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
    m_differences.append(
        QStringLiteral("%1 differs: SHA-256 %2, masked text in %3").arg(what, actual, kept));
}

void tst_LargeJob::importsAddThenModifyExactlyAsBefore()
{
    const QString first = QStringLiteral("first");
    const QString second = QStringLiteral("second");
    int errors = -1;
    const QByteArray firstResults = importJob(errors);
    // Every record of the job is new to the company, so nothing of the first import may fail.
    QCOMPARE(errors, 0);
    QVERIFY(firstResults.contains("Add Custom Data"));
    compareHash(first + QStringLiteral("-results"),
                firstResults,
                "1cc8aba54d5d6a02a0e8e0e03f3b0031d64545972a867b4d66d92fce68c41229");
    compareLog(first,
               "XMLreq.log",
               "2168f6e1ead54649ab61edb884939078f6dcdcb26a15d743c2b51208deb4b5ff");
    compareLog(first,
               "XMLres.log",
               "31d3381b25e726606b04e0a99f3944973c88e99be393d9e9244fa3ffb79737e9");
    compareLog(first,
               "REQ_XMLreq.log",
               "eb9408eb9339d702bbae00639b465537de6c5744d3835d8c68f9801f780473e1");
    compareLog(first,
               "REQ_XMLres.log",
               "c11d9b2064da55be5762b4c7df745c1b0e1b7726269b4add188433314662ff26");

    const QByteArray secondResults = importJob(errors);
    // The items are there now: every one goes out as a modification.
    const QByteArray request = readBytes(m_home->filePath("XMLreq.log"));
    QCOMPARE(request.count("<ItemNonInventoryAddRq"), 0);
    QVERIFY(request.count("<ItemNonInventoryModRq") > 200);
    compareHash(second + QStringLiteral("-results"),
                secondResults,
                "4f5316e12bfae9350381f98504af5751a2597a598bf36c4d794500b00b518926");
    compareLog(second,
               "XMLreq.log",
               "93d7415fb348abd5fbb1fb97164fb6ad609fb9d4908b2338abc37f632e903db2");
    compareLog(second,
               "XMLres.log",
               "87296c0dee336c50dd6da52fdd0df027e4b8366b3f0a4d247759fecfeab7b93f");
    compareLog(second,
               "REQ_XMLreq.log",
               "eb9408eb9339d702bbae00639b465537de6c5744d3835d8c68f9801f780473e1");
    compareLog(second,
               "REQ_XMLres.log",
               "bf394a9d1bc74187761506869f9cc2412dfab04079b232e53c00a73a03fe0621");

    QVERIFY2(m_differences.isEmpty(), qPrintable(m_differences.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(tst_LargeJob)
#include "tst_largejob.moc"
