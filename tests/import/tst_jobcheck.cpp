// SPDX-License-Identifier: GPL-3.0-or-later
// The job's check before an import: bad files named by line and field (and the import sending
// nothing for them), warnings that let the import go ahead, UTF-8 files, the plan against a
// sandbox company holding part of the job, and the plan's totals against what the sandbox holds
// after the import.
#include "common/windows1252.h"
#include "import/importrun.h"
#include "import/jobcheck.h"
#include "processor/processorfactory.h"
#include "qbxml/jobstate.h"
#include "settings/programsettings.h"
#include "settings/settingsstore.h"
#include "support/clirunner.h"
#include "support/recordinguserinterface.h"
#include "support/testfiles.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using testsupport::CliOutcome;
using testsupport::runCli;

namespace {

// A small job: the master record (line 1), five detail records under two group lines (lines 2 to
// 6), the customer record (line 7). Each record is a list of fields, written quoted.
struct Job
{
    // Record i of the list is line i + 1 of the written file, so records[0] is the master line.
    // Inserting or removing records shifts every later line number that a test row expects.
    QList<QStringList> records;
    // Raw lines put in place of records (by index), for faults quoting cannot make.
    QHash<int, QByteArray> rawLines;

    // Takes the file's 1-based line number. For example, detail(3) is records[2], the Stud line of
    // baseJob. It returns a reference, so a spoil changes the job in place.
    QStringList &detail(int line) { return records[line - 1]; }

    // Writes each record as one line. The first field (the record letter) is left bare and every
    // other field is wrapped in double quotes; nothing inside a value is escaped. For example,
    // {"C", "", "Dana Henderson"} becomes C,"","Dana Henderson". Lines are Windows-1252 unless
    // utf8 is set, and the list of line bytes goes to testsupport::bidloLines for the file's
    // bytes.
    QByteArray bytes(bool utf8 = false) const
    {
        QList<QByteArray> lines;
        for (qsizetype index = 0; index < records.size(); ++index) {
            if (rawLines.contains(int(index))) {
                lines.append(rawLines.value(int(index)));
                continue;
            }
            QStringList fields;
            for (qsizetype field = 0; field < records.at(index).size(); ++field) {
                const QString &value = records.at(index).at(field);
                // Field 0 stays bare so the record letter (M, D or C) is read as a plain type
                // code.
                fields.append(field == 0 ? value : QLatin1Char('"') + value + QLatin1Char('"'));
            }
            const QString line = fields.join(QLatin1Char(','));
            // With utf8 set, the job can carry characters such as é as UTF-8 bytes; the default is
            // the Windows-1252 form the importer reads otherwise.
            lines.append(utf8 ? line.toUtf8() : common::encodeWindows1252(line));
        }
        return testsupport::bidloLines(lines);
    }
};

// Builds a 30-field detail record. The positions match the fields the check names in its errors: 5
// Vendor Name, 7 Item Name, 10 Line Kind ("B" marks a group line), 12 taxable flag, 14 Quantity,
// 17 Unit Purchase Cost, 18 Unit Sales Price, 29 description.
QStringList detailFields(const QString &vendor,
                         const QString &item,
                         const QString &kind,
                         const QString &quantity,
                         const QString &cost,
                         const QString &price,
                         const QString &taxable)
{
    // QStringList(30) holds 30 empty strings. The count itself is checked: the "detail line with
    // 29 fields" row drops one and expects a Record error.
    QStringList fields(30);
    fields[0] = QStringLiteral("D");
    fields[5] = vendor;
    fields[7] = item;
    fields[10] = kind;
    fields[12] = taxable;
    fields[14] = quantity;
    fields[17] = cost;
    fields[18] = price;
    // The description is derived from the item, so for example "Stud" gets "Stud for the kitchen".
    fields[29] = item + QStringLiteral(" for the kitchen");
    return fields;
}

Job baseJob()
{
    Job job;
    QStringList master(25);
    master[0] = QStringLiteral("M");
    // Master field 3 and customer field 2 make up the estimate's Customer:Job name, "Dana
    // Henderson:Kitchen Remodel", in the plan.
    master[1] = QStringLiteral("1047");
    master[2] = QStringLiteral("11/30/2026");
    master[3] = QStringLiteral("Kitchen Remodel");
    master[6] = QStringLiteral("Springfield");
    job.records.append(master);
    // Group lines carry quantity 1 and zero cost and price, so they add nothing to a
    // purchase-order total.
    job.records.append(detailFields(QStringLiteral("Prairie Lumber"),
                                    QStringLiteral("Framing"),
                                    QStringLiteral("B"),
                                    QStringLiteral("1"),
                                    QStringLiteral("0.00"),
                                    QStringLiteral("0.00"),
                                    QStringLiteral("N")));
    job.records.append(detailFields(QStringLiteral("Prairie Lumber"),
                                    QStringLiteral("Stud"),
                                    QString(),
                                    QStringLiteral("48"),
                                    QStringLiteral("4.15"),
                                    QStringLiteral("5.40"),
                                    QStringLiteral("Y")));
    job.records.append(detailFields(QStringLiteral("Prairie Lumber"),
                                    QStringLiteral("Drywall"),
                                    QString(),
                                    QStringLiteral("22"),
                                    QStringLiteral("13.80"),
                                    QStringLiteral("17.95"),
                                    QStringLiteral("Y")));
    job.records.append(detailFields(QStringLiteral("Midwest Cabinet"),
                                    QStringLiteral("Cabinets"),
                                    QStringLiteral("B"),
                                    QStringLiteral("1"),
                                    QStringLiteral("0.00"),
                                    QStringLiteral("0.00"),
                                    QStringLiteral("N")));
    // The cost "1,312.50" keeps its comma inside the quotes, so it stays one field. The check must
    // read the comma as a thousands separator: 4 × 1312.50 = 5250.00.
    job.records.append(detailFields(QStringLiteral("Midwest Cabinet"),
                                    QStringLiteral("Base Cabinet"),
                                    QString(),
                                    QStringLiteral("4"),
                                    QStringLiteral("1,312.50"),
                                    QStringLiteral("1,425.00"),
                                    QStringLiteral("N")));
    // The customer record has 11 fields: [2] Customer Name and [5] city. One field more is the
    // "customer record with 12 fields" error.
    QStringList customer(11);
    customer[0] = QStringLiteral("C");
    customer[2] = QStringLiteral("Dana Henderson");
    customer[5] = QStringLiteral("Springfield");
    job.records.append(customer);
    return job;
}

// QFile::copy does not overwrite an existing file, so the target is removed first. Owner read and
// write are set so later steps (setSetting, write) can change the copy even if the source file is
// read-only. A failed copy ends the whole test run through qFatal.
void copyFile(const QString &from, const QString &to)
{
    QFile::remove(to);
    if (!QFile::copy(from, to))
        qFatal("cannot copy %s", qPrintable(from));
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
}

// Every command runs against the sandbox processor, so no real company file is touched.
CliOutcome cli(QStringList arguments)
{
    return runCli(QStringList{QStringLiteral("--processor"), QStringLiteral("sandbox")} + arguments);
}

QString problemsText(const importing::JobCheck &report)
{
    QStringList lines;
    for (const importing::Problem &problem : report.problems)
        lines.append(importing::severityName(problem.severity) + QStringLiteral(": ")
                     + importing::problemText(problem));
    return lines.join(QLatin1Char('\n'));
}

// The "Total" column of a sandbox list, by its name column (Customer:Job or Vendor).
QHash<QString, QString> listedTotals(const QString &listing)
{
    // The party is the third column; the total is found by its heading, since the estimates'
    // listing has subtotal and tax columns before it.
    QHash<QString, QString> totals;
    // Columns are split on runs of two or more spaces, so single spaces inside a name like "Dana
    // Henderson:Kitchen Remodel" stay within one column.
    const QRegularExpression gap(QStringLiteral("\\s{2,}"));
    const QStringList lines = listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return totals;
    // The heading row gives the Total column's index. With no lines or no "Total" heading, an
    // empty map comes back and every lookup misses.
    const qsizetype totalColumn = lines.first().split(gap).indexOf(QStringLiteral("Total"));
    if (totalColumn < 0)
        return totals;
    // The heading is skipped. A row with too few columns to reach Total is left out. A later row
    // with the same name replaces an earlier one. Example: with Total at index 5, a row splitting
    // into six columns maps its column 2 to its column 5.
    for (const QString &line : lines.mid(1)) {
        const QStringList columns = line.split(gap);
        if (columns.size() > totalColumn)
            totals.insert(columns.at(2), columns.at(totalColumn));
    }
    return totals;
}

using Spoil = std::function<void(Job &)>;

} // namespace

// Registers std::function<void(Job &)> with the meta-type system; addColumn<Spoil> and QFETCH
// cannot carry it otherwise.
Q_DECLARE_METATYPE(Spoil)

class tst_JobCheck : public QObject
{
    Q_OBJECT

private:
    // Replaced in init for each test. The old QTemporaryDir removes its folder when destroyed, and
    // the sandbox company with it.
    std::unique_ptr<QTemporaryDir> m_home;

    QString settingsPath() const { return m_home->filePath(QStringLiteral("settings.ini")); }
    // Each call with the default name writes job.txt again. So successive checks within one test
    // read the latest job, and part.txt is kept apart.
    QString write(const QByteArray &bytes, const QString &name = QStringLiteral("job.txt"))
    {
        return testsupport::writeFile(*m_home, name, bytes);
    }
    // A new SettingsStore and ProgramSettings are loaded on each call, so settings written by
    // setSetting before the call are the ones checked. With askCompany the sandbox factory is
    // passed and the plan also reflects what the company holds; with nullptr only the file is
    // checked.
    importing::JobCheck checkFile(const QString &path, bool askCompany)
    {
        settings::SettingsStore store;
        settings::ProgramSettings programSettings;
        programSettings.load(store);
        const processor::RequestProcessorFactory factory
            = processor::requestProcessorFactory(QStringLiteral("sandbox")).value();
        return importing::checkJob(path, programSettings, store, askCompany ? &factory : nullptr);
    }
    // Writes under "Program Settings" in the file that CORVIX_SETTINGS names. sync flushes it to
    // disk before checkFile or a CLI run reads it. A failing QCOMPARE here only returns from this
    // helper: the test is marked failed, but the caller carries on.
    void setSetting(const QString &key, const QString &value)
    {
        // Written straight into the settings file: `settings set` refuses the bad values these
        // cases need, as the settings window does.
        QSettings ini(QString::fromLocal8Bit(qgetenv("CORVIX_SETTINGS")), QSettings::IniFormat);
        ini.beginGroup(QStringLiteral("Program Settings"));
        ini.setValue(key, value);
        ini.endGroup();
        ini.sync();
        QCOMPARE(ini.status(), QSettings::NoError);
    }

private slots:
    // Every test starts with a fresh program folder (so a new sandbox company) and the example's
    // settings.
    void init()
    {
        // Both environment variables point at the new folder, so in-process checks and CLI runs
        // share one settings file and one sandbox company.
        m_home = std::make_unique<QTemporaryDir>();
        qputenv("CORVIX_HOME", m_home->path().toLocal8Bit());
        qputenv("CORVIX_SETTINGS", settingsPath().toLocal8Bit());
        copyFile(QStringLiteral(CORVIX_SOURCE_DIR "/examples/kitchen-remodel.ini"), settingsPath());
        // customfields.inc is copied next to the settings as well, from the resources folder
        // rather than the examples.
        copyFile(QStringLiteral(CORVIX_SOURCE_DIR "/resources/customfields.inc"),
                 m_home->filePath(QStringLiteral("customfields.inc")));
    }

    // The file is checked alone, without the company. The plan is built from the file's lines and
    // prices.
    void goodJobPassesWithItsPlan()
    {
        const importing::JobCheck report = checkFile(write(baseJob().bytes()), false);
        QVERIFY2(!report.hasErrors(), qPrintable(problemsText(report)));
        QCOMPARE(report.count(importing::Severity::Warning), 0);
        QVERIFY(report.plan.estimate);
        QCOMPARE(report.plan.estimate->name, QStringLiteral("Dana Henderson:Kitchen Remodel"));
        // Five estimate lines: the two group lines count along with the three items.
        QCOMPARE(report.plan.estimate->lines, 5);
        QCOMPARE(report.plan.purchaseOrders.size(), 2);
        QCOMPARE(report.plan.purchaseOrders.at(0).name, QStringLiteral("Prairie Lumber"));
        // Prairie Lumber's order holds its group line and both items (Framing, Stud, Drywall), in
        // the order the file lists them.
        QCOMPARE(report.plan.purchaseOrders.at(0).lines, 3);
        // 48 x 4.15 + 22 x 13.80 = 199.20 + 303.60
        QCOMPARE(report.plan.purchaseOrders.at(0).total, QStringLiteral("502.80"));
        // The thousands separators are read as the import reads them: 4 x 1312.50.
        QCOMPARE(report.plan.purchaseOrders.at(1).total, QStringLiteral("5250.00"));
    }

    void badFilesAreNamedByLineAndField_data()
    {
        QTest::addColumn<Spoil>("spoil");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("settingValue");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("field");

        // Fills the two setting columns with empty strings, so job-only rows need just a spoil, a
        // line and a field.
        auto row = [](const char *name, Spoil spoil, int line, const char *field) {
            QTest::newRow(name) << spoil << QString() << QString() << line
                                << QString::fromLatin1(field);
        };
        row(
            "quantity two",
            [](Job &job) { job.detail(3)[14] = QStringLiteral("two"); },
            3,
            "Quantity");
        // A currency sign makes the cost unreadable as a number, as with "two".
        row(
            "cost with a currency sign",
            [](Job &job) { job.detail(3)[17] = QStringLiteral("$10.00"); },
            3,
            "Unit Purchase Cost");
        row(
            "price with words",
            [](Job &job) { job.detail(4)[18] = QStringLiteral("17.95 each"); },
            4,
            "Unit Sales Price");
        // A colon would split the Item Name, as in the Vendor:Group:Item full names used in the
        // plan.
        row(
            "colon in an item name",
            [](Job &job) { job.detail(3)[7] = QStringLiteral("Stud: 2x4"); },
            3,
            "Item Name");
        row(
            "colon in a vendor name",
            [](Job &job) {
                for (int line : {5, 6})
                    job.detail(line)[5] = QStringLiteral("Midwest: Cabinets");
            },
            5,
            "Vendor Name");
        row(
            "blank line between detail lines",
            [](Job &job) { job.records.insert(3, QStringList{QString()}); },
            4,
            "Record");
        row(
            "description over two lines",
            [](Job &job) { job.detail(3)[29] = QStringLiteral("2x4 stud,\r\nkiln dried"); },
            3,
            "Record");
        row(
            "unbalanced quote",
            [](Job &job) {
                job.rawLines.insert(3, "D,,,,,\"Prairie Lumber\",,\"Drywall,,,,,,,,,,,,,,,,,,,,,,");
            },
            4,
            "Record");
        row(
            "two item names equal in their first 31 characters",
            [](Job &job) {
                job.detail(3)[7] = QStringLiteral("Stud 2x4 kiln dried premium grade A");
                job.detail(4)[7] = QStringLiteral("Stud 2x4 kiln dried premium grade B");
                job.detail(4)[5] = job.detail(3)[5];
            },
            4,
            "Item Name");
        row(
            "two vendor names equal in their first 31 characters",
            [](Job &job) {
                for (int line : {2, 3, 4})
                    job.detail(line)[5] = QStringLiteral("Prairie Lumber and Supply Company East");
                for (int line : {5, 6})
                    job.detail(line)[5] = QStringLiteral("Prairie Lumber and Supply Company West");
            },
            5,
            "Vendor Name");
        row(
            "detail line with 29 fields", [](Job &job) { job.detail(4).removeLast(); }, 4, "Record");
        row(
            "customer record with 12 fields",
            [](Job &job) { job.records.last().append(QStringLiteral("extra")); },
            7,
            "Record");
        row(
            "detail line before the first group line",
            [](Job &job) { job.detail(2)[10] = QString(); },
            2,
            "Line Kind (B = group)");
        row(
            "empty item name", [](Job &job) { job.detail(4)[7] = QString(); }, 4, "Item Name");
        row(
            "customer name too long for QuickBooks",
            [](Job &job) { job.records.last()[2] = QString(42, QLatin1Char('x')); },
            7,
            "Customer Name");
        // Quantity and cost of 9999999999 each give an amount near 1e20. The error is reported on
        // the Quantity field.
        row(
            "amount too large",
            [](Job &job) {
                job.detail(3)[14] = QStringLiteral("9999999999");
                job.detail(3)[17] = QStringLiteral("9999999999");
            },
            3,
            "Quantity");
        // Setting rows change nothing in the job. The fault is written into the settings file, and
        // it is reported under the setting's own name.
        QTest::newRow("tax rate with a percent sign")
            << Spoil([](Job &) {}) << QStringLiteral("Tax Rate") << QStringLiteral("6.25%") << 0
            << QStringLiteral("Tax Rate");
        QTest::newRow("account type outside QuickBooks' list")
            << Spoil([](Job &) {}) << QStringLiteral("Expense Account Type")
            << QStringLiteral("Expenses") << 0 << QStringLiteral("Expense Account Type");
    }
    // Each case checks three things: the in-process check names the field, the check command
    // prints the same place, and the import command refuses before anything is sent.
    void badFilesAreNamedByLineAndField()
    {
        QFETCH(Spoil, spoil);
        QFETCH(QString, setting);
        QFETCH(QString, settingValue);
        QFETCH(int, line);
        QFETCH(QString, field);
        if (!setting.isEmpty())
            setSetting(setting, settingValue);
        Job job = baseJob();
        spoil(job);
        const QString path = write(job.bytes());

        const importing::JobCheck report = checkFile(path, false);
        QVERIFY(report.hasErrors());
        // Only an Error counts here, and it must match both line and field; a warning on the same
        // place would not pass.
        const bool named = std::any_of(report.problems.begin(),
                                       report.problems.end(),
                                       [&](const importing::Problem &problem) {
                                           return problem.severity == importing::Severity::Error
                                               && problem.line == line && problem.field == field;
                                       });
        QVERIFY2(named, qPrintable(problemsText(report)));

        // The command says the same, and the import sends nothing: no request log, and the
        // company holds nothing of the job.
        const CliOutcome checked = cli({QStringLiteral("check"), path});
        QCOMPARE(checked.status, 1);
        const QString where = line > 0 ? QStringLiteral("error: line %1, %2: ").arg(line).arg(field)
                                       : QStringLiteral("error: %1: ").arg(field);
        QVERIFY2(checked.out.contains(where), qPrintable(checked.out));

        const CliOutcome imported = cli({QStringLiteral("import"), path});
        QCOMPARE(imported.status, 1);
        QVERIFY2(imported.err.contains(where), qPrintable(imported.err));
        // No request log and an empty vendors list show that not even the first request went out.
        QVERIFY(imported.err.contains(QLatin1String("Nothing was sent to QuickBooks.")));
        QVERIFY(!QFile::exists(m_home->filePath(QStringLiteral("XMLreq.log"))));
        QVERIFY(cli({QStringLiteral("sandbox"), QStringLiteral("list"), QStringLiteral("vendors")})
                    .out.contains(QLatin1String("holds no")));
    }

    // The check and the import write the document with one writer, so the value the check
    // refuses is the value the import would have sent: with the check overruled, the import's
    // own last guard refuses the same value in its document, and nothing is sent.
    void refusedValueIsTheValueTheImportWouldSend_data()
    {
        QTest::addColumn<Spoil>("spoil");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("settingValue");
        QTest::addColumn<QString>("value");
        QTest::newRow("quantity with a unit")
            << Spoil([](Job &job) { job.detail(3)[14] = QStringLiteral("22 sheets"); }) << QString()
            << QString() << QStringLiteral("22 sheets");
        // A 39-character city goes into customer field 5; the check must refuse the same text the
        // import would have sent.
        QTest::newRow("city longer than QuickBooks takes") << Spoil([](Job &job) {
            job.records.last()[5] = QStringLiteral("Springfield Township of Sangamon County");
        }) << QString() << QString() << QStringLiteral("Springfield Township of Sangamon County");
        QTest::newRow("tax rate with a percent sign")
            << Spoil([](Job &) {}) << QStringLiteral("Tax Rate") << QStringLiteral("6.25%")
            << QStringLiteral("6.25%");
    }
    // First the check must refuse the exact value. Then a full ImportRun is approved anyway, and
    // its own guard must refuse the same value. The result is NotSent with no request log.
    void refusedValueIsTheValueTheImportWouldSend()
    {
        QFETCH(Spoil, spoil);
        QFETCH(QString, setting);
        QFETCH(QString, settingValue);
        QFETCH(QString, value);
        if (!setting.isEmpty())
            setSetting(setting, settingValue);
        Job job = baseJob();
        spoil(job);
        const QString path = write(job.bytes());

        const importing::JobCheck report = checkFile(path, false);
        const bool refused = std::any_of(report.problems.begin(),
                                         report.problems.end(),
                                         [&value](const importing::Problem &problem) {
                                             return problem.severity == importing::Severity::Error
                                                 && problem.value == value;
                                         });
        QVERIFY2(refused, qPrintable(problemsText(report)));

        settings::SettingsStore store;
        qbxml::JobState state;
        state.settings.load(store);
        testsupport::RecordingUserInterface ui;
        // The run uses its own JobState, with settings loaded from a new store, a
        // RecordingUserInterface, and the sandbox factory.
        importing::ImportRun run(state,
                                 store,
                                 ui,
                                 processor::requestProcessorFactory(QStringLiteral("sandbox"))
                                     .value());
        // The user goes ahead whatever the check says.
        run.setApproval([](const importing::JobCheck &) { return true; });
        // setApproval receives the check report; returning true overrules its errors, so the
        // import's own last guard is what stops it.
        QCOMPARE(run.run(path), importing::ImportOutcome::NotSent);
        QVERIFY(!state.results.isEmpty());
        const QString failure = state.results.last().message;
        QVERIFY2(failure.contains(QLatin1String("breaks the qbXML schema")), qPrintable(failure));
        // The failure message must quote the value and follow it with a space, for example "22
        // sheets" followed by a space.
        QVERIFY2(failure.contains(QLatin1Char('"') + value + QStringLiteral("\" ")),
                 qPrintable(failure));
        QVERIFY(!QFile::exists(m_home->filePath(QStringLiteral("XMLreq.log"))));
    }

    // The import sends the bytes its check read: a file changed while the user looks at the
    // check is not read again behind the check's back.
    void theImportSendsWhatItsCheckRead()
    {
        const QString path = write(baseJob().bytes());
        Job changed = baseJob();
        changed.detail(3)[7] = QStringLiteral("Written after the check");

        settings::SettingsStore store;
        qbxml::JobState state;
        state.settings.load(store);
        testsupport::RecordingUserInterface ui;
        importing::ImportRun run(state,
                                 store,
                                 ui,
                                 processor::requestProcessorFactory(QStringLiteral("sandbox"))
                                     .value());
        QString checkedSha256;
        // Inside the approval, after the check has read the file, the callback keeps the check's
        // hash and overwrites the file. It approves only if that write succeeded.
        run.setApproval([&](const importing::JobCheck &report) {
            // If the report has no source, the empty hash fails the check below.
            checkedSha256 = report.source ? report.source->sha256 : QString();
            QFile file(path);
            return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
                && file.write(changed.bytes()) > 0;
        });
        QCOMPARE(run.run(path), importing::ImportOutcome::Completed);
        QVERIFY(!checkedSha256.isEmpty());
        QFile log(m_home->filePath(QStringLiteral("XMLreq.log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray sent = log.readAll();
        // The log holds "Stud", the name read before approval, and none of the text written
        // afterwards.
        QVERIFY(sent.contains(baseJob().detail(3)[7].toLatin1()));
        QVERIFY(!sent.contains("Written after the check"));
    }

    void warningsLetTheImportGoAhead()
    {
        Job job = baseJob();
        // A day-first date and a single 35-character item name each give only a warning.
        job.records[0][2] = QStringLiteral("30/11/2026");
        job.detail(3)[7] = QStringLiteral("Stud 2x4 kiln dried premium grade A");
        const QString path = write(job.bytes());

        const importing::JobCheck report = checkFile(path, false);
        QVERIFY2(!report.hasErrors(), qPrintable(problemsText(report)));
        const QString text = problemsText(report);
        QVERIFY2(text.contains(QLatin1String("warning: line 1, Estimate Date: \"30/11/2026\" does "
                                             "not read as a date")),
                 qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("warning: line 3, Item Name: The item name is cut to "
                                             "QuickBooks' 31 characters")),
                 qPrintable(text));

        // The import command goes ahead despite the warnings. It prints them on the error stream
        // and its results and summary on output.
        const CliOutcome imported = cli({QStringLiteral("import"), path});
        QCOMPARE(imported.status, 0);
        QVERIFY(imported.err.contains(QLatin1String("warning: line 1, Estimate Date:")));
        QVERIFY(imported.out.contains(QLatin1String("Estimate #1 has been sucessfully created")));
        QVERIFY2(imported.out.contains(QLatin1String(
                     "Created 3 accounts, 2 customers, 3 vendors, 1 sales-tax item, 7 items, "
                     "1 estimate, 2 purchase orders; modified 0; 0 failed.")),
                 qPrintable(imported.out));
    }

    // The tax vendor equal to a line vendor is reported as a warning, not an error.
    void taxVendorAmongTheLineVendorsIsAWarning()
    {
        setSetting(QStringLiteral("Tax Vendor"), QStringLiteral("Prairie Lumber"));
        const importing::JobCheck report = checkFile(write(baseJob().bytes()), false);
        QVERIFY(!report.hasErrors());
        QVERIFY2(problemsText(report).contains(
                     QLatin1String("warning: Tax Vendor: The tax vendor is also a vendor of the "
                                   "detail lines")),
                 qPrintable(problemsText(report)));
    }

    void utf8FileImportsAsUtf8_data()
    {
        QTest::addColumn<QByteArray>("mark");
        QTest::newRow("without byte-order mark") << QByteArray();
        // These three bytes are the UTF-8 byte-order mark. Both cases must be recognised as UTF-8.
        QTest::newRow("with byte-order mark") << QByteArray("\xEF\xBB\xBF");
    }
    void utf8FileImportsAsUtf8()
    {
        QFETCH(QByteArray, mark);
        Job job = baseJob();
        // é is written as UTF-8 bytes. Read as Windows-1252 it would become "RenÃ©e", the text
        // checked as absent below.
        job.records.last()[2] = QStringLiteral("Renée Henderson");
        const QString path = write(mark + job.bytes(true));

        const importing::JobCheck report = checkFile(path, false);
        QVERIFY2(!report.hasErrors(), qPrintable(problemsText(report)));
        // Two information notes: one that the file is read as UTF-8, one about the tax vendor.
        QCOMPARE(report.count(importing::Severity::Information), 2); // UTF-8, and the tax vendor
        QVERIFY(problemsText(report).contains(QLatin1String("information: File: The file is read "
                                                            "as UTF-8")));
        QCOMPARE(report.plan.estimate->name, QStringLiteral("Renée Henderson:Kitchen Remodel"));

        QCOMPARE(cli({QStringLiteral("import"), path}).status, 0);
        const CliOutcome customers
            = cli({QStringLiteral("sandbox"), QStringLiteral("list"), QStringLiteral("customers")});
        QVERIFY2(customers.out.contains(QStringLiteral("Renée Henderson")),
                 qPrintable(customers.out));
        QVERIFY(!customers.out.contains(QStringLiteral("RenÃ©e")));
    }

    void planAgainstACompanyHoldingPartOfTheJob()
    {
        // The first vendor's lines were imported before.
        Job part = baseJob();
        // Removes record indexes 4 and 5 (the Cabinets group and Base Cabinet). What is left is
        // Prairie Lumber's lines and the customer, which are imported first as part.txt.
        part.records.remove(4, 2);
        QCOMPARE(cli({QStringLiteral("import"), write(part.bytes(), QStringLiteral("part.txt"))})
                     .status,
                 0);

        // The full job is now checked against the company, so each planned record gets Use, Create
        // or Modify.
        const importing::JobCheck report = checkFile(write(baseJob().bytes()), true);
        QVERIFY(report.plan.companyAsked);
        // Keys join kind and name, for example "Vendor Prairie Lumber" or "Item Prairie
        // Lumber:Framing:Stud".
        QHash<QString, importing::Action> actions;
        for (const importing::PlannedRecord &record : report.plan.records)
            actions.insert(record.kind + QLatin1Char(' ') + record.name, record.action);
        QCOMPARE(actions.value(QStringLiteral("Customer Dana Henderson")), importing::Action::Use);
        QCOMPARE(actions.value(QStringLiteral("Job Dana Henderson:Kitchen Remodel")),
                 importing::Action::Use);
        QCOMPARE(actions.value(QStringLiteral("Vendor Prairie Lumber")), importing::Action::Use);
        QCOMPARE(actions.value(QStringLiteral("Vendor Midwest Cabinet")), importing::Action::Create);
        // Stud is already held and the settings allow changing existing items, so it is planned as
        // Modify rather than Use.
        QCOMPARE(actions.value(QStringLiteral("Item Prairie Lumber:Framing:Stud")),
                 importing::Action::Modify);
        QCOMPARE(actions.value(QStringLiteral("Item Midwest Cabinet:Cabinets:Base Cabinet")),
                 importing::Action::Create);
        QCOMPARE(actions.value(QStringLiteral("Account Job Costs:Materials")),
                 importing::Action::Use);
        QCOMPARE(actions.value(QStringLiteral("Sales-tax item Sales Tax @ 6.25%")),
                 importing::Action::Use);
        QVERIFY2(problemsText(report).contains(QLatin1String(
                     "warning: Customer:Job: QuickBooks already holds an estimate for this "
                     "customer:job (#1): this job may have been imported before.")),
                 qPrintable(problemsText(report)));
        QVERIFY(!report.hasErrors());

        // With "Mod Existing Items" off, the items QuickBooks holds are used as they are.
        setSetting(QStringLiteral("Mod Existing Items"), QStringLiteral("0"));
        // Checked again with the setting at 0. Only the Stud item's planned action is compared.
        const importing::JobCheck unmodified = checkFile(write(baseJob().bytes()), true);
        for (const importing::PlannedRecord &record : unmodified.plan.records) {
            if (record.name == QLatin1String("Prairie Lumber:Framing:Stud"))
                QCOMPARE(record.action, importing::Action::Use);
        }

        // A customer named like a vendor QuickBooks holds would be refused.
        Job clash = baseJob();
        clash.records.last()[2] = QStringLiteral("Prairie Lumber");
        const importing::JobCheck refused = checkFile(write(clash.bytes()), true);
        QVERIFY2(problemsText(refused).contains(
                     QLatin1String("error: line 7, Customer Name: QuickBooks already holds a "
                                   "vendor named \"Prairie Lumber\"")),
                 qPrintable(problemsText(refused)));
    }

    void unreachableCompanyStillReportsTheFile()
    {
        // Closing the sandbox company leaves the company unreachable for the check that follows.
        QCOMPARE(runCli({QStringLiteral("sandbox"), QStringLiteral("close")}).status, 0);
        Job job = baseJob();
        job.detail(3)[14] = QStringLiteral("two");
        const importing::JobCheck report = checkFile(write(job.bytes()), true);
        QVERIFY(!report.plan.companyAsked);
        const QString text = problemsText(report);
        QVERIFY2(text.contains(QLatin1String("warning: QuickBooks: QuickBooks could not be asked")),
                 qPrintable(text));
        QVERIFY(text.contains(QLatin1String("error: line 3, Quantity: \"two\" is not a number.")));
    }

    // Checks the example job with JSON output, then imports it. The estimate and purchase-order
    // totals in the plan must equal the Total column of the sandbox lists.
    void jsonTotalsEqualWhatTheSandboxHolds()
    {
        const QString job = m_home->filePath(QStringLiteral("kitchen-remodel.txt"));
        copyFile(QStringLiteral(CORVIX_SOURCE_DIR "/examples/kitchen-remodel.txt"), job);
        const CliOutcome checked = cli(
            {QStringLiteral("check"), job, QStringLiteral("--format"), QStringLiteral("json")});
        QCOMPARE(checked.status, 0);
        const QJsonObject json = QJsonDocument::fromJson(checked.out.toUtf8()).object();
        const QJsonObject plan = json.value(QLatin1String("plan")).toObject();
        const QJsonObject estimate = plan.value(QLatin1String("estimate")).toObject();
        // The example job plans 18 estimate lines and 5 purchase orders, and has no problem of
        // severity "error".
        QCOMPARE(estimate.value(QLatin1String("lines")).toInt(), 18);
        const QJsonArray orders = plan.value(QLatin1String("purchaseOrders")).toArray();
        QCOMPARE(orders.size(), 5);
        for (const QJsonValue problem : json.value(QLatin1String("problems")).toArray())
            QVERIFY(problem.toObject().value(QLatin1String("severity")).toString()
                    != QLatin1String("error"));

        QCOMPARE(cli({QStringLiteral("import"), job}).status, 0);
        // The estimate list is keyed by its third column, Customer:Job, and compared with the
        // plan's customerJob and total.
        const QHash<QString, QString> estimates = listedTotals(
            cli({QStringLiteral("sandbox"), QStringLiteral("list"), QStringLiteral("estimates")})
                .out);
        QCOMPARE(estimates.value(estimate.value(QLatin1String("customerJob")).toString()),
                 estimate.value(QLatin1String("total")).toString());
        const QHash<QString, QString> pos = listedTotals(
            cli({QStringLiteral("sandbox"), QStringLiteral("list"), QStringLiteral("pos")}).out);
        // One listed order per planned order. Each vendor's listed total must equal the plan's
        // total string exactly.
        QCOMPARE(pos.size(), orders.size());
        for (const QJsonValue order : orders) {
            const QJsonObject object = order.toObject();
            QCOMPARE(pos.value(object.value(QLatin1String("vendor")).toString()),
                     object.value(QLatin1String("total")).toString());
        }
    }
};

// Runs the slots under a QCoreApplication with no GUI. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_JobCheck)
#include "tst_jobcheck.moc"
