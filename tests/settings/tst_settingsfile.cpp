// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/programsettings.h"
#include "settings/settingsfile.h"
#include "settings/settingskeys.h"
#include "settings/settingsstore.h"
#include "support/clirunner.h"
#include "support/recordinguserinterface.h"
#include "support/testfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace settings;

namespace {

// One stored setting as section, key and value. Used to fill a store, and later to compare each
// value read back from another one.
struct StoredSetting
{
    QString section;
    QString key;
    QString value;
};

// Default for SettingsStore::read, so a missing key reads as this marker and differs from a stored
// empty value.
QString absentValue()
{
    return QStringLiteral("<absent>");
}

// Reads a whole file as bytes. A file that cannot be opened yields "<missing>", so a comparison
// fails with readable text instead of an empty array.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every key a settings file carries, with values that an export and import must keep whole:
// commas, "=", quotes inside, non-ASCII letters.
QList<StoredSetting> everySetting()
{
    const QString program = keys::programSettings;
    const QString custom = keys::customFields;
    // The 18 program settings in file order. The values mix commas, '=', quotes, a backslash path
    // and accented letters, all within Windows-1252, so an exact round trip is possible.
    QList<StoredSetting> settings{
        {program, keys::importAccounts, "0"},
        {program, keys::importCustomers, "1"},
        {program, keys::importVendors, "0"},
        {program, keys::importItems, "1"},
        {program, keys::modExistingItems, "0"},
        {program, keys::importEstimate, "0"},
        {program, keys::createPOs, "1"},
        {program, keys::useCustom, "1"},
        {program, keys::incomeAccount, "Revenue:Jobs, Kitchens & Baths"},
        {program, keys::incomeAccountType, "OtherIncome"},
        {program, keys::expenseAccount, "Coûts:Matériaux"},
        {program, keys::expenseAccountType, "CostOfGoodsSold"},
        {program, keys::useExistingTax, "False"},
        {program, keys::existingTaxName, "Tax = 7%, \"state\""},
        {program, keys::newTax, "True"},
        {program, keys::taxVendor, "Département = A = B"},
        {program, keys::taxRate, "8.25"},
        {program, keys::quickbooksFile, "C:\\Books\\Smith, Jones & Co.qbw"},
    };
    // Three keys per custom-field slot. slot + 10 gives each slot a distinct column: 11 for slot
    // 1, 14 for slot 4.
    for (int slot = 1; slot <= keys::customFieldSlots; ++slot) {
        settings.append({custom, keys::field(slot), QStringLiteral("Größe %1, a=b").arg(slot)});
        settings.append({custom, keys::mapCol(slot), QString::number(slot + 10)});
        settings.append({custom, keys::mapRow(slot), QStringLiteral("D")});
    }
    return settings;
}

} // namespace

// Tests the settings file: export from values and a store, import into a store, how values are
// loaded for the window, and the command-line "settings" subcommands. Each test gets a new
// temporary folder from init().
class tst_SettingsFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void exportOfAFreshStore();
    void roundTripKeepsEverySetting();
    void loadedValues_data();
    void loadedValues();
    void importLines_data();
    void importLines();
    void fileErrors();
    void exportRefusesWhatTheFileCannotCarry();
    void commandLine();
    void commandLineFileErrors();
    void fileWithoutSettings_data();
    void fileWithoutSettings();
    void commandLineExportOfAFreshStore();
    void commandLineSetChecksLikeTheWindow_data();
    void commandLineSetChecksLikeTheWindow();
    void commandLineSetWithAStrayLine();
    void commandLineList();

private:
    // Path of a file inside this test's temporary folder. Only valid after init() has created
    // m_folder.
    QString path(const QString &name) const { return m_folder->filePath(name); }
    // Replaced in init() before each test. Destroying the old QTemporaryDir removes it with its
    // files, so no test sees another's files.
    std::unique_ptr<QTemporaryDir> m_folder;
};

void tst_SettingsFile::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    // If the folder could not be created, every path() would point nowhere, so the test stops
    // here.
    QVERIFY(m_folder->isValid());
}

void tst_SettingsFile::cleanup()
{
    // Tests that point the command line at a settings file through the environment leave it set.
    // Clearing it here means a later test that does not set it cannot reach this test's file.
    qunsetenv("CORVIX_SETTINGS");
}

void tst_SettingsFile::exportOfAFreshStore()
{
    // Only two custom-field keys are stored, and every program setting is left to its default.
    SettingsStore store(path("settings.ini"));
    store.write(keys::customFields, keys::field(2), "Room");
    store.write(keys::customFields, keys::mapCol(2), "12");
    // The in-memory settings are default-constructed. As loadedValues shows, the tax rate and the
    // company file come from them, so they are exported as 0.00 and as empty text.
    const SettingsValues values = loadedSettingsValues(store, ProgramSettings());
    QVERIFY(exportSettingsFile(path("out.cvx"), values, store));

    // Every declared setting in table order, one "Name = value" line ending in CRLF. Custom fields
    // that were never stored are written empty, and Create POs shows the window's 0, not the
    // import's 1.
    QByteArray expected = "Import Accounts = 1\r\n"
                          "Import Customers = 1\r\n"
                          "Import Vendors = 1\r\n"
                          "Import Items = 1\r\n"
                          "Mod Existing Items = 1\r\n"
                          "Import Estimate = 1\r\n"
                          "Create POs = 0\r\n"
                          "Use Custom = 0\r\n"
                          "Income Account = Income\r\n"
                          "Income Account Type = Income\r\n"
                          "Expense Account = Expense\r\n"
                          "Expense Account Type = Expense\r\n"
                          "Use Existing Tax = True\r\n"
                          "Existing Tax Name = \r\n"
                          "New Tax = False\r\n"
                          "Tax Vendor = State Department of Taxation\r\n"
                          "Tax Rate = 0.00\r\n"
                          "Quickbooks File = \r\n"
                          "CustomFields_Field1 = \r\n"
                          "CustomFields_Field2 = Room\r\n"
                          "CustomFields_Field3 = \r\n"
                          "CustomFields_Field4 = \r\n"
                          "CustomFields_MapCol1 = \r\n"
                          "CustomFields_MapCol2 = 12\r\n"
                          "CustomFields_MapCol3 = \r\n"
                          "CustomFields_MapCol4 = \r\n"
                          "CustomFields_MapRow1 = \r\n"
                          "CustomFields_MapRow2 = \r\n"
                          "CustomFields_MapRow3 = \r\n"
                          "CustomFields_MapRow4 = \r\n";
    QCOMPARE(readBytes(path("out.cvx")), expected);

    // An export replaces a file that is there.
    SettingsValues changed = values;
    // Only Create POs changes, so the second export must replace the file, not append to it.
    changed.createPOs = "1";
    QVERIFY(exportSettingsFile(path("out.cvx"), changed, store));
    QVERIFY(readBytes(path("out.cvx")).contains("\r\nCreate POs = 1\r\n"));
    // 30 line ends mean the file holds one copy of the 30 settings, not the old content plus the
    // new.
    QCOMPARE(readBytes(path("out.cvx")).count("\r\n"), 30);
}

void tst_SettingsFile::roundTripKeepsEverySetting()
{
    // The values as the window would show them after a load of a store holding them all.
    SettingsStore source(path("source.ini"));
    // Every setting is written to the source store before anything is loaded.
    for (const StoredSetting &setting : everySetting())
        source.write(setting.section, setting.key, setting.value);
    ProgramSettings memory;
    // The in-memory settings are loaded from the same store, so the texts loadedSettingsValues
    // takes from memory match the stored ones.
    memory.load(source);
    const SettingsValues values = loadedSettingsValues(source, memory);
    QVERIFY(exportSettingsFile(path("all.cvx"), values, source));
    // Single-byte text: "é" is one byte.
    QVERIFY(readBytes(path("all.cvx")).contains("Co\xFBts:Mat\xE9riaux\r\n"));

    SettingsStore target(path("target.ini"));
    testsupport::RecordingUserInterface ui;
    // importSettingsFile takes a user-interface object along with the target store. This test
    // checks only the Status it returns and the store.
    const common::Status imported = importSettingsFile(path("all.cvx"), target, ui);
    // On failure, the Status error text becomes the failure message.
    QVERIFY2(imported, qPrintable(imported.error()));
    for (const StoredSetting &setting : everySetting()) {
        // Reading with the "<absent>" default tells a missing key from an empty one. Each value
        // must come back whole, so no comma, '=' or quote cut it short.
        QCOMPARE(target.read(setting.section, setting.key, "<absent>"), setting.value);
    }
    // Read back from the INI file, not only from the object's memory.
    SettingsStore reopened(path("target.ini"));
    // A new SettingsStore on the same path shows that the import wrote the INI file itself.
    QCOMPARE(reopened.read(keys::programSettings, keys::incomeAccount),
             QStringLiteral("Revenue:Jobs, Kitchens & Baths"));
    QCOMPARE(reopened.read(keys::customFields, keys::field(4)), QStringLiteral("Größe 4, a=b"));
}

// Rows give Program Settings pairs to store, the in-memory income account type, and only the
// fields whose loaded value differs from the fresh-store baseline in loadedValues().
void tst_SettingsFile::loadedValues_data()
{
    QTest::addColumn<QStringList>("stored");   // key=value pairs of Program Settings
    QTest::addColumn<QString>("incomeType");   // in memory
    QTest::addColumn<QStringList>("expected"); // name=value of the values that differ

    QTest::newRow("fresh store: every default") << QStringList() << "Income" << QStringList();
    // Check boxes are read as numbers: blanks are trimmed (" 1 " gives 1) and "00" gives 0.
    QTest::newRow("check boxes read as numbers")
        << QStringList{"Import Items=0", "Create POs=1", "Use Custom= 1 ", "Import Vendors=00"}
        << "Income"
        << QStringList{"importItems=0", "createPOs=1", "useCustom=1", "importVendors=0"};
    // Values that are neither 0 nor 1 as numbers (text, 2, True, -1) leave each check box at its
    // fresh-store state.
    QTest::newRow("check-box values that cannot be set keep the initial state")
        << QStringList{"Import Items=yes",
                       "Import Accounts=2",
                       "Create POs=True",
                       "Mod Existing Items=-1"}
        << "Income" << QStringList();
    // Selecting New Tax needs Use Existing Tax stored False as well, as the next rows show how
    // each option is read.
    QTest::newRow("new tax selected clears the existing tax option")
        << QStringList{"New Tax=True", "Use Existing Tax=False"} << "Income"
        << QStringList{"newTax=True", "useExistingTax=False"};
    // For the two tax options, -1 counts as true and 0 as false. This differs from the check
    // boxes, where -1 is ignored.
    QTest::newRow("options read as truth values, -1 true")
        << QStringList{"New Tax=-1", "Use Existing Tax=0"} << "Income"
        << QStringList{"newTax=True", "useExistingTax=False"};
    // Both true: the result equals the baseline, with existing tax True and new tax False. So Use
    // Existing Tax is applied after New Tax and clears it.
    QTest::newRow("both stored true: the option loaded last wins")
        << QStringList{"New Tax=1", "Use Existing Tax=true"} << "Income" << QStringList();
    // Both false: New Tax stays at its default False, and Use Existing Tax becomes False, so
    // neither option is selected.
    QTest::newRow("both stored false: neither selected")
        << QStringList{"New Tax=False", "Use Existing Tax=False"} << "Income"
        << QStringList{"useExistingTax=False"};
    // Text that is no truth value changes neither option.
    QTest::newRow("an option value that is no truth value leaves the option as it was")
        << QStringList{"New Tax=maybe", "Use Existing Tax=perhaps"} << "Income" << QStringList();
    // The memory holds "income". The loaded type is empty, so a type that matches a known type
    // only without letter case loads as empty text.
    QTest::newRow("account type compared with letter case")
        << QStringList() << "income" << QStringList{"incomeAccountType="};
    QTest::newRow("existing tax name from the store")
        << QStringList{"Existing Tax Name=IL Sales Tax"} << "Income"
        << QStringList{"existingTaxName=IL Sales Tax"};
}

void tst_SettingsFile::loadedValues()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, incomeType);
    QFETCH(QStringList, expected);

    SettingsStore store(path("settings.ini"));
    // Each pair is split at its first '=' only: section(..., 0, 0) is the key and section(..., 1)
    // the rest. So "Use Custom= 1 " stores " 1 " with its blanks.
    for (const QString &pair : stored)
        store.write(keys::programSettings, pair.section('=', 0, 0), pair.section('=', 1));
    ProgramSettings memory;
    memory.incomeAccountType = incomeType;
    memory.taxRate = "6.5";
    // The memory supplies the income account type, the tax rate and the company file. The baseline
    // below expects 6.5 and this path, though the store holds neither.
    memory.companyFile = "C:\\Books\\Company.qbw";
    const SettingsValues values = loadedSettingsValues(store, memory);

    // What the window shows on a fresh store, with the in-memory texts above.
    QMap<QString, QString> wanted{{"importAccounts", "1"},
                                  {"importCustomers", "1"},
                                  {"importVendors", "1"},
                                  {"importItems", "1"},
                                  {"modExistingItems", "1"},
                                  {"importEstimate", "1"},
                                  {"createPOs", "0"},
                                  {"useCustom", "0"},
                                  {"incomeAccount", "Income"},
                                  {"incomeAccountType", "Income"},
                                  {"expenseAccount", "Expense"},
                                  {"expenseAccountType", "Expense"},
                                  {"useExistingTax", "True"},
                                  {"existingTaxName", ""},
                                  {"newTax", "False"},
                                  {"taxVendor", "State Department of Taxation"},
                                  {"taxRate", "6.5"},
                                  {"quickbooksFile", "C:\\Books\\Company.qbw"}};
    // Rows replace only the names they list; every other field must still match the baseline.
    for (const QString &pair : expected)
        wanted[pair.section('=', 0, 0)] = pair.section('=', 1);
    // The same name-to-value map built from the loaded values, so one QCOMPARE shows every field
    // that differs.
    const QMap<QString, QString> actual{{"importAccounts", values.importAccounts},
                                        {"importCustomers", values.importCustomers},
                                        {"importVendors", values.importVendors},
                                        {"importItems", values.importItems},
                                        {"modExistingItems", values.modExistingItems},
                                        {"importEstimate", values.importEstimate},
                                        {"createPOs", values.createPOs},
                                        {"useCustom", values.useCustom},
                                        {"incomeAccount", values.incomeAccount},
                                        {"incomeAccountType", values.incomeAccountType},
                                        {"expenseAccount", values.expenseAccount},
                                        {"expenseAccountType", values.expenseAccountType},
                                        {"useExistingTax", values.useExistingTax},
                                        {"existingTaxName", values.existingTaxName},
                                        {"newTax", values.newTax},
                                        {"taxVendor", values.taxVendor},
                                        {"taxRate", values.taxRate},
                                        {"quickbooksFile", values.quickbooksFile}};
    QCOMPARE(actual, wanted);
}

// Each row is the raw bytes of a settings file and the "section/key=value" entries the INI store
// must hold after the import.
void tst_SettingsFile::importLines_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("expected"); // section/key=value, in the order read back

    // Only the first '=' splits the name from the value.
    QTest::newRow("a value with \"=\" is kept whole (the old reader cut it at the second \"=\")")
        << QByteArray("Tax Vendor = A = B\r\n") << QStringList{"Program Settings/Tax Vendor=A = B"};
    QTest::newRow("a value with commas is one value")
        << QByteArray("Income Account = Sales, Parts, Labor\r\n")
        << QStringList{"Program Settings/Income Account=Sales, Parts, Labor"};
    // Name and value are trimmed of blanks and tabs. Then one pair of surrounding quotes is
    // removed, and the blanks inside it are kept. A quote that does not enclose the whole value
    // stays.
    QTest::newRow("blanks around name and value removed, quotes around the value removed")
        << QByteArray("  Tax Rate\t=   \"  7.5 \"  \r\nExisting Tax Name = say \"hi\"\r\n")
        << QStringList{"Program Settings/Tax Rate=  7.5 ",
                       "Program Settings/Existing Tax Name=say \"hi\""};
    // The CustomFields_ prefix moves the key into the CustomFields section with the prefix
    // stripped, and the value may contain '='.
    QTest::newRow("the custom-field prefix picks the section")
        << QByteArray("CustomFields_MapRow3 = D\r\nCustomFields_Field1 = Room=A\r\n")
        << QStringList{"CustomFields/MapRow3=D", "CustomFields/Field1=Room=A"};
    // A line with no '=' or with an empty name is skipped. LF, a lone CR and CRLF all end a line,
    // and blank lines are ignored.
    QTest::newRow("lines without \"=\" or without a name are skipped, LF and CR line ends read")
        << QByteArray("just text\n= orphan\nNew Tax = True\rUse Custom = 1\n\n")
        << QStringList{"Program Settings/New Tax=True", "Program Settings/Use Custom=1"};
    QTest::newRow("an empty value is stored empty")
        << QByteArray("Quickbooks File = \r\n") << QStringList{"Program Settings/Quickbooks File="};
    // The bytes are decoded as Windows-1252, so 0xE9 and 0x80 become the accented e and the euro
    // sign.
    QTest::newRow("Windows-1252 text") << QByteArray("Tax Vendor = D\xE9partement \x80\r\n")
                                       << QStringList{"Program Settings/Tax Vendor=Département €"};
}

void tst_SettingsFile::importLines()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, expected);

    const QString input = testsupport::writeFile(*m_folder, "in.cvx", file);
    SettingsStore store(path("settings.ini"));
    testsupport::RecordingUserInterface ui;
    QVERIFY(importSettingsFile(input, store, ui));

    // The keys are listed from the INI file on disk as "section/key", and each value is read back
    // through SettingsStore.
    QSettings ini(path("settings.ini"), QSettings::IniFormat);
    QStringList actual;
    for (const QString &key : ini.allKeys())
        actual.append(key + '=' + store.read(key.section('/', 0, 0), key.section('/', 1)));
    QStringList sortedExpected = expected;
    sortedExpected.sort();
    // Both lists are sorted, because allKeys() gives no order that follows the imported file.
    actual.sort();
    QCOMPARE(actual, sortedExpected);
}

void tst_SettingsFile::fileErrors()
{
    SettingsStore store(path("settings.ini"));
    testsupport::RecordingUserInterface ui;

    // A missing file fails with a message that names the path and says it could not be read.
    const common::Status missing = importSettingsFile(path("missing.cvx"), store, ui);
    QVERIFY(!missing);
    QVERIFY2(missing.error().contains(path("missing.cvx")), qPrintable(missing.error()));
    QVERIFY(missing.error().contains("could not be read"));

    // A folder in place of a file: it opens on some systems but cannot be read.
    const common::Status folder = importSettingsFile(m_folder->path(), store, ui);
    QVERIFY(!folder);
    QVERIFY(folder.error().contains(m_folder->path()));
    // A failed import must not create the settings INI file.
    QVERIFY(!QFile::exists(path("settings.ini")));

    const QString unwritable = path("no such folder/out.cvx");
    // An export into a folder that does not exist fails, and the message names the path and says
    // it could not be written.
    const common::Status notWritten = exportSettingsFile(unwritable, SettingsValues(), store);
    QVERIFY(!notWritten);
    QVERIFY2(notWritten.error().contains(unwritable), qPrintable(notWritten.error()));
    QVERIFY(notWritten.error().contains("could not be written"));
}

// A successful export comes first, so the later refusals can be shown to leave that file
// untouched.
void tst_SettingsFile::exportRefusesWhatTheFileCannotCarry()
{
    SettingsStore store(path("settings.ini"));
    QVERIFY(exportSettingsFile(path("kept.cvx"), SettingsValues(), store));
    const QByteArray before = readBytes(path("kept.cvx"));

    // A character outside Windows-1252 would come back as '?'; a line break would split the line.
    SettingsValues values;
    // These characters are outside Windows-1252, so the export is refused and the error quotes the
    // setting's file name.
    values.quickbooksFile = QStringLiteral("C:\\Books\\公司.qbw");
    common::Status refused = exportSettingsFile(path("kept.cvx"), values, store);
    QVERIFY(!refused);
    QVERIFY2(refused.error().contains("\"Quickbooks File\""), qPrintable(refused.error()));

    // A stored line break would turn the rest of the value into a second line, which an import
    // would read as Tax Rate = 99. The export refuses it and names the key as written in the file.
    store.write(keys::customFields, keys::field(1), "Room\nTax Rate = 99");
    refused = exportSettingsFile(path("kept.cvx"), SettingsValues(), store);
    QVERIFY(!refused);
    QVERIFY2(refused.error().contains("\"CustomFields_Field1\""), qPrintable(refused.error()));
    // Neither refusal changed the earlier file, so the checks run before anything is written.
    QCOMPARE(readBytes(path("kept.cvx")), before);
}

// Runs the command-line export and import against stores chosen through the environment, then
// checks the usage error and the help text.
void tst_SettingsFile::commandLine()
{
    using testsupport::runCli;
    const QString sourceIni = path("source.ini");
    {
        // The store lives in a block, so it is destroyed before the command line opens the same
        // file.
        SettingsStore source(sourceIni);
        for (const StoredSetting &setting : everySetting())
            source.write(setting.section, setting.key, setting.value);
    }
    // The command line finds its settings INI file through this environment variable.
    qputenv("CORVIX_SETTINGS", QFile::encodeName(sourceIni));
    testsupport::CliOutcome outcome = runCli({"settings", "export", path("cli.cvx")});
    QCOMPARE(outcome.status, 0);
    QCOMPARE(outcome.out, QStringLiteral("Export Complete!\n"));
    // The export follows table order, so it starts with the first two program settings from
    // everySetting().
    QVERIFY(
        readBytes(path("cli.cvx")).startsWith("Import Accounts = 0\r\nImport Customers = 1\r\n"));

    // A second, empty store as the target makes a full round trip through the command line.
    qputenv("CORVIX_SETTINGS", QFile::encodeName(path("target.ini")));
    outcome = runCli({"settings", "import", path("cli.cvx")});
    QCOMPARE(outcome.status, 0);
    QCOMPARE(outcome.out, QStringLiteral("Import Complete\n"));
    SettingsStore target(path("target.ini"));
    for (const StoredSetting &setting : everySetting())
        QCOMPARE(target.read(setting.section, setting.key, "<absent>"), setting.value);

    // A missing FILE argument is a usage error with exit status 2, while the file errors tested
    // below give 1.
    outcome = runCli({"settings", "export"});
    QCOMPARE(outcome.status, 2);
    QVERIFY(outcome.err.contains("settings export takes FILE"));
    outcome = runCli({"settings", "--help"});
    QCOMPARE(outcome.status, 0);
    QVERIFY(outcome.out.contains("corvix-cli settings import FILE"));
}

// Import and export failures exit with 1. They write "ERROR: " and the library's message to
// standard error, and nothing to standard output.
void tst_SettingsFile::commandLineFileErrors()
{
    using testsupport::runCli;
    qputenv("CORVIX_SETTINGS", QFile::encodeName(path("settings.ini")));
    testsupport::CliOutcome outcome = runCli({"settings", "import", path("missing.cvx")});
    QCOMPARE(outcome.status, 1);
    QVERIFY2(outcome.err.startsWith("ERROR: The settings file " + path("missing.cvx")),
             qPrintable(outcome.err));
    QVERIFY(outcome.out.isEmpty());

    outcome = runCli({"settings", "export", path("none/out.cvx")});
    QCOMPARE(outcome.status, 1);
    QVERIFY2(outcome.err.contains(path("none/out.cvx") + " could not be written"),
             qPrintable(outcome.err));
}

// Files with no line naming a known setting: empty, binary, a job import file whose lines hold '='
// inside values, and a line with an unknown name.
void tst_SettingsFile::fileWithoutSettings_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("empty") << QByteArray();
    // The explicit length of 20 keeps the embedded zero bytes, which would end a plain C string,
    // and the trailing zero.
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0=\xff\xfe a = b\0", 20);
    QTest::newRow("Bidlo import file")
        << QByteArray("M,Kitchen Remodel,1001,12 Oak St,,,Springfield,IL,62701\r\n"
                      "D,1,Cabinets,1,ea,100.00,Cabinet=Maple\r\n"
                      "C,1001,Jane Smith,12 Oak St\r\n");
    QTest::newRow("names no setting of the program") << QByteArray("Colour = Blue\r\n");
}

void tst_SettingsFile::fileWithoutSettings()
{
    QFETCH(QByteArray, file);
    const QString input = testsupport::writeFile(*m_folder, "in.cvx", file);
    SettingsStore store(path("settings.ini"));
    testsupport::RecordingUserInterface ui;
    const common::Status imported = importSettingsFile(input, store, ui);
    // Such a file is refused as a whole, with one fixed message naming the path.
    QVERIFY(!imported);
    QCOMPARE(imported.error(),
             QStringLiteral("The file %1 holds no settings; nothing was imported.").arg(input));
    // Nothing was written, so the settings INI file was never created.
    QVERIFY(!QFile::exists(path("settings.ini")));

    qputenv("CORVIX_SETTINGS", QFile::encodeName(path("settings.ini")));
    const testsupport::CliOutcome outcome = testsupport::runCli({"settings", "import", input});
    QCOMPARE(outcome.status, 1);
    // The command line prints the library's text after "ERROR: ", and a failed import creates no
    // file this way either.
    QCOMPARE(outcome.err, "ERROR: " + imported.error() + "\n");
    QVERIFY(outcome.out.isEmpty());
    QVERIFY(!QFile::exists(path("settings.ini")));
}

void tst_SettingsFile::commandLineExportOfAFreshStore()
{
    // The values an import would use: it creates purchase orders when "Create POs" was never
    // stored, so the file says 1 (the settings window, which offers them unchecked, writes 0).
    qputenv("CORVIX_SETTINGS", QFile::encodeName(path("settings.ini")));
    const testsupport::CliOutcome outcome
        = testsupport::runCli({"settings", "export", path("fresh.cvx")});
    QCOMPARE(outcome.status, 0);
    const QByteArray file = readBytes(path("fresh.cvx"));
    QVERIFY(file.startsWith("Import Accounts = 1\r\nImport Customers = 1\r\nImport Vendors = 1\r\n"
                            "Import Items = 1\r\nMod Existing Items = 1\r\nImport Estimate = 1\r\n"
                            "Create POs = 1\r\nUse Custom = 0\r\n"));
    QVERIFY(file.contains("\r\nUse Existing Tax = True\r\nExisting Tax Name = \r\nNew Tax = "
                          "False\r\n"));
    // 30 CRLF line ends: one line for each declared setting.
    QCOMPARE(file.count("\r\n"), 30);
}

// Rows for "settings set": Program Settings pairs stored first, the key and value to set, and the
// start of the refusal (empty when the value must be stored).
void tst_SettingsFile::commandLineSetChecksLikeTheWindow_data()
{
    QTest::addColumn<QStringList>("stored"); // key=value pairs of Program Settings, stored first
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("refusal"); // start of the message; empty: stored

    QTest::newRow("tax rate 6.25%") << QStringList() << "Tax Rate"
                                    << "6.25%"
                                    << "The tax rate \"6.25%\" is not a number QuickBooks reads.";
    QTest::newRow("tax rate 6.25") << QStringList() << "Tax Rate"
                                   << "6.25" << QString();
    QTest::newRow("account type income")
        << QStringList() << "Income Account Type"
        << "income"
        << "The income account type \"income\" is not one of QuickBooks' account types";
    QTest::newRow("account type OtherIncome") << QStringList() << "Income Account Type"
                                              << "OtherIncome" << QString();
    QTest::newRow("an account three levels deep") << QStringList() << "Expense Account"
                                                  << "A:B:C"
                                                  << "The expense account \"A:B:C\" has 3";
    // With Import Accounts at 0, a three-level account is stored without complaint.
    QTest::newRow("a deep account the import does not create")
        << QStringList{"Import Accounts=0"} << "Expense Account"
        << "A:B:C" << QString();
    QTest::newRow("an empty account") << QStringList() << "Income Account"
                                      << ""
                                      << "You must specify an Income and Expense account";
    // New Tax set to True is refused because the vendor is empty, although True is a valid value.
    // The check looks at the whole set with the new value in place.
    QTest::newRow("a new tax without a vendor")
        << QStringList{"Tax Vendor="} << "New Tax"
        << "True"
        << "When selecting the option to import tax, you must specify a tax vendor.";
    // A fresh store already lacks the existing tax name: that is not this value's doing.
    QTest::newRow("a problem that was there before") << QStringList() << "Import Items"
                                                     << "0" << QString();
    // A key that names no setting is stored without any check.
    QTest::newRow("a key of no setting") << QStringList() << "Colour"
                                         << "Blue" << QString();
}

void tst_SettingsFile::commandLineSetChecksLikeTheWindow()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, refusal);

    qputenv("CORVIX_SETTINGS", QFile::encodeName(path("settings.ini")));
    {
        // SettingsStore() with no path uses the file named by the environment variable, as the
        // byte read of path("settings.ini") below depends on.
        SettingsStore store;
        for (const QString &pair : stored)
            store.write(keys::programSettings, pair.section('=', 0, 0), pair.section('=', 1));
    }
    // The file's bytes before the command, to show that a refusal leaves it untouched.
    const QByteArray before = readBytes(path("settings.ini"));
    const testsupport::CliOutcome outcome
        = testsupport::runCli({"settings", "set", keys::programSettings, key, value});
    if (refusal.isEmpty()) {
        QCOMPARE(outcome.status, 0);
        QCOMPARE(outcome.err, QString());
        // The stored value is read through another default store, so it comes from the file on
        // disk.
        QCOMPARE(SettingsStore().read(keys::programSettings, key, absentValue()), value);
        return;
    }
    QCOMPARE(outcome.status, 1);
    QVERIFY2(outcome.err.startsWith(refusal), qPrintable(outcome.err));
    // A refusal is a single line on standard error.
    QCOMPARE(outcome.err.count('\n'), 1);
    QVERIFY(outcome.out.isEmpty());
    QCOMPARE(readBytes(path("settings.ini")), before);
}

void tst_SettingsFile::commandLineSetWithAStrayLine()
{
    // A hand-edited INI file holding one line that is neither a section heading nor a key=value
    // pair.
    const QString ini = testsupport::writeFile(*m_folder,
                                               "settings.ini",
                                               "[Program%20Settings]\nTax%20Rate=1.5\n"
                                               "a line typed by hand\n");
    qputenv("CORVIX_SETTINGS", QFile::encodeName(ini));
    testsupport::CliOutcome outcome
        = testsupport::runCli({"settings", "set", keys::programSettings, "Tax Rate", "8.25"});
    QCOMPARE(outcome.status, 0);
    // The value is stored and the stray line is dropped on save. The command warns about it on
    // standard error but still exits 0.
    QCOMPARE(outcome.err,
             "The setting was stored. The settings file " + ini
                 + " held lines that are not settings; they were left out when it was saved.\n");
    QCOMPARE(SettingsStore(ini).read(keys::programSettings, keys::taxRate), QStringLiteral("8.25"));

    // Unwritable, with the stray line still in it: nothing was stored, and the command says so.
    testsupport::writeFile(*m_folder,
                           "settings.ini",
                           "[Program%20Settings]\nTax%20Rate=1.5\na line typed by hand\n");
    // The file is made read-only. When the test runs with rights that still write it, the
    // read-only case cannot be shown, so write rights are restored and the rest is skipped.
    QFile::setPermissions(ini, QFile::ReadOwner);
    if (testsupport::canStillWrite(ini)) {
        QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner);
        QSKIP("running with rights that write read-only files");
    }
    outcome = testsupport::runCli({"settings", "set", keys::programSettings, "Tax Rate", "9"});
    // Rights are restored before any QCOMPARE, so a failing check does not leave the file
    // read-only for the folder's removal.
    QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(outcome.status, 1);
    QVERIFY2(outcome.err.contains("could not be saved"), qPrintable(outcome.err));
    // The old 1.5 remains: a save that fails stores nothing.
    QCOMPARE(SettingsStore(ini).read(keys::programSettings, keys::taxRate), QStringLiteral("1.5"));
}

// Lists every declared setting, as text and as JSON. Values that were never stored are marked as
// defaults.
void tst_SettingsFile::commandLineList()
{
    qputenv("CORVIX_SETTINGS", QFile::encodeName(path("settings.ini")));
    {
        SettingsStore store;
        store.write(keys::programSettings, keys::taxRate, "8.25");
        store.write(keys::customFields, keys::mapCol(2), "12");
    }
    testsupport::CliOutcome outcome = testsupport::runCli({"settings", "list"});
    QCOMPARE(outcome.status, 0);
    // Output lines split on LF, with empty lines dropped.
    const QStringList lines = outcome.out.split('\n', Qt::SkipEmptyParts);
    // Two section headings and the 30 settings.
    QCOMPARE(lines.size(), 32);
    QCOMPARE(lines.first(), QStringLiteral("[Program Settings]"));
    // Create POs was never stored, so it shows the import's 1, marked as the default.
    QVERIFY(lines.contains("Create POs = 1  (default)"));
    QVERIFY(lines.contains("Tax Rate = 8.25"));
    QVERIFY(lines.contains("[CustomFields]"));
    QVERIFY(lines.contains("MapCol2 = 12"));
    // A custom field that was never stored prints its empty value followed by the default marker.
    QVERIFY(lines.contains("MapRow4 =   (default)"));

    outcome = testsupport::runCli({"settings", "list", "--format", "json"});
    QCOMPARE(outcome.status, 0);
    const QJsonArray listed
        = QJsonDocument::fromJson(outcome.out.toUtf8()).object().value("settings").toArray();
    QCOMPARE(listed.size(), 30);
    QMap<QString, QJsonObject> byKey;
    for (const QJsonValue &entry : listed)
        byKey.insert(entry["section"].toString() + '/' + entry["key"].toString(), entry.toObject());
    // The Create POs entry carries the value the import uses, whether it was stored, the window's
    // own default and its kind of value.
    const QJsonObject createPOs = byKey.value("Program Settings/Create POs");
    QCOMPARE(createPOs["value"].toString(), QStringLiteral("1"));
    QCOMPARE(createPOs["stored"].toBool(), false);
    QCOMPARE(createPOs["windowDefault"].toString(), QStringLiteral("0"));
    QCOMPARE(createPOs["kind"].toString(), QStringLiteral("truth value"));
    QCOMPARE(byKey.value("Program Settings/Tax Rate")["value"].toString(), QStringLiteral("8.25"));
    QCOMPARE(byKey.value("Program Settings/Tax Rate")["stored"].toBool(), true);
    QCOMPARE(byKey.value("Program Settings/Income Account Type")["kind"].toString(),
             QStringLiteral("account type"));

    // An unknown format is a usage error with exit status 2.
    outcome = testsupport::runCli({"settings", "list", "--format", "xml"});
    QCOMPARE(outcome.status, 2);
}

QTEST_GUILESS_MAIN(tst_SettingsFile)
#include "tst_settingsfile.moc"
