// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settingscheck.h"
#include "settings/settingskeys.h"
#include "settings/settingsstore.h"
#include "settings/settingstable.h"
#include "settings/settingsvalues.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace settings;

// Registers the std::function type with Qt's meta-type system, so QTest::addColumn<Change> and
// QFETCH can carry a per-row change to the values. Without it the data table in problems_data()
// would not compile.
Q_DECLARE_METATYPE(std::function<void(SettingsValues &)>)

namespace {

using Change = std::function<void(SettingsValues &)>;

// Values the window would accept: an existing tax name is set, everything else as on a fresh
// store.
SettingsValues acceptedValues()
{
    SettingsValues values;
    // Without this name, checkSettings reports Existing Tax Name, as the "existing tax without
    // name" row shows. Every row that expects no problem depends on it being set, so that the
    // row's own change is the only thing under test.
    values.existingTaxName = QStringLiteral("State Tax");
    return values;
}

} // namespace

// Data-driven tests of the settings checks: checkSettings on a whole set of values, and
// checkSettingValue on one section, key and value. They also cover the declaration table and the
// defaults a store is read with. Each _data slot fills a table whose rows QtTest runs through the
// slot of the same name.
class tst_SettingsCheck : public QObject
{
    Q_OBJECT

private slots:
    void problems_data();
    void problems();
    void oneValueOnItsOwn_data();
    void oneValueOnItsOwn();
    void controlValues_data();
    void controlValues();
    void tableDeclaresEverySettingOnce();
    void storedValuesUseTheImportsDefaults();
};

// Each row holds a Change applied to acceptedValues(), the keys checkSettings must report in
// order, and the start of the first message. Comparing only a prefix keeps a row valid when the
// tail of a long message changes.
void tst_SettingsCheck::problems_data()
{
    QTest::addColumn<Change>("change");
    // The keys of the problems found, in order; empty when the values pass.
    QTest::addColumn<QStringList>("keys");
    // The start of the first problem's message.
    QTest::addColumn<QString>("message");

    // Builds a Change that selects the new-tax option, clears the existing-tax option and sets the
    // rate. The rate is captured by value, so each returned lambda keeps its own copy after newTax
    // returns. The rate check only applies with the new-tax option, as the "existing tax, rate
    // 6.25%" row shows.
    const auto newTax = [](const QString &rate) {
        return [rate](SettingsValues &values) {
            values.newTax = QStringLiteral("True");
            values.useExistingTax = QStringLiteral("False");
            values.taxRate = rate;
        };
    };
    // The empty change is the baseline: acceptedValues() alone must pass, or every other row's
    // expected key list would be off.
    QTest::newRow("accepted") << Change([](SettingsValues &) {}) << QStringList() << QString();
    QTest::newRow("new tax, rate 6.25") << Change(newTax("6.25")) << QStringList() << QString();
    // An empty rate passes with the new-tax option, so the rate check accepts blank text rather
    // than demanding a number.
    QTest::newRow("new tax, empty rate") << Change(newTax("")) << QStringList() << QString();
    // Five decimals pass and six do not (see the row below), so up to five digits may follow the
    // point. A leading minus sign is accepted as well.
    QTest::newRow("new tax, rate with five decimals")
        << Change(newTax("-0.12345")) << QStringList() << QString();
    // The % sign makes the rate unreadable. The expected prefix includes the hint that tells the
    // user to type the number without it.
    QTest::newRow("new tax, rate 6.25%")
        << Change(newTax("6.25%")) << QStringList{"Tax Rate"}
        << "The tax rate \"6.25%\" is not a number QuickBooks reads. Type the rate as a number "
           "without the % sign";
    // A rate with no digit before the point is refused, and the message quotes the rate as typed.
    QTest::newRow("new tax, rate .5")
        << Change(newTax(".5")) << QStringList{"Tax Rate"} << "The tax rate \".5\"";
    QTest::newRow("new tax, rate with six decimals")
        << Change(newTax("1.123456")) << QStringList{"Tax Rate"} << "The tax rate";
    // A leading blank is refused: the rate is checked as typed, not trimmed first.
    QTest::newRow("new tax, rate with a blank")
        << Change(newTax(" 6.25")) << QStringList{"Tax Rate"} << "The tax rate";
    // The rate is not sent for an existing tax item: a stale rate stops no import.
    QTest::newRow("existing tax, rate 6.25%")
        << Change([](SettingsValues &values) { values.taxRate = QStringLiteral("6.25%"); })
        << QStringList() << QString();

    // The window's three checks keep their texts and their order.
    QTest::newRow("new tax without vendor, no accounts")
        << Change([newTax](SettingsValues &values) {
               // Runs the newTax change first, so the rate "0.00" is valid and only the cleared
               // fields can cause problems. The expected keys show that the vendor check comes
               // before the account check. They also show that the account check reports only the
               // first empty account, Income, although Expense is empty too.
               newTax("0.00")(values);
               values.taxVendor.clear();
               values.incomeAccount.clear();
               values.expenseAccount.clear();
           })
        << QStringList{"Tax Vendor", "Income Account"}
        << "When selecting the option to import tax, you must specify a tax vendor.";
    // With only the expense account empty, the same account message is keyed on Expense Account
    // instead.
    QTest::newRow("no expense account")
        << Change([](SettingsValues &values) { values.expenseAccount.clear(); })
        << QStringList{"Expense Account"} << "You must specify an Income and Expense account";
    // A name made only of blanks is not treated as empty: the account check looks for empty text
    // and does not trim.
    QTest::newRow("blanks count as an account")
        << Change([](SettingsValues &values) { values.expenseAccount = QStringLiteral(" "); })
        << QStringList() << QString();
    // With the existing-tax option selected by default, an empty name is reported under its own
    // key.
    QTest::newRow("existing tax without name")
        << Change([](SettingsValues &values) { values.existingTaxName.clear(); })
        << QStringList{"Existing Tax Name"}
        << "You must specify an existing tax name if using existing tax reference.";
    // "1" stored for Use Existing Tax counts as selected, so the name check also runs for numeric
    // truth values, not only for "True".
    QTest::newRow("stored 1 reads as the existing tax option") << Change([](SettingsValues &values) {
        values.useExistingTax = QStringLiteral("1");
        values.existingTaxName.clear();
    }) << QStringList{"Existing Tax Name"} << "You must specify an existing tax name";

    // Account types and levels, when the import creates the accounts.
    QTest::newRow("account type in lower case")
        << Change(
               [](SettingsValues &values) { values.incomeAccountType = QStringLiteral("income"); })
        << QStringList{"Income Account Type"}
        << "The income account type \"income\" is not one of QuickBooks' account types, so "
           "QuickBooks would refuse to create the income account. Choose one of these, written "
           "exactly so: AccountsPayable, AccountsReceivable,";
    // An empty type gets its own message. The row above shows that type names are compared with
    // letter case, so "income" is refused where "Income" passes.
    QTest::newRow("no expense account type")
        << Change([](SettingsValues &values) { values.expenseAccountType.clear(); })
        << QStringList{"Expense Account Type"} << "No expense account type is chosen";
    // A parent and one sub-account, two levels split at ':', are within what the import can
    // create, so nothing is reported.
    QTest::newRow("sub-account") << Change([](SettingsValues &values) {
        values.incomeAccount = QStringLiteral("Revenue:Kitchens");
    }) << QStringList() << QString();
    QTest::newRow("three levels")
        << Change([](SettingsValues &values) {
               // Three ':'-separated levels are one more than the import can create, and the
               // message states the counted depth: 3.
               values.expenseAccount = QStringLiteral("Costs:Jobs:Materials");
           })
        << QStringList{"Expense Account"}
        << "The expense account \"Costs:Jobs:Materials\" has 3 levels, but the import can create "
           "only an account or a parent and one sub-account";
    // Accounts the import does not create may be any type and depth QuickBooks already holds.
    QTest::newRow("accounts not imported") << Change([](SettingsValues &values) {
        // With Import Accounts at "0", neither the type check nor the depth check runs. The two
        // refusals above therefore rely on acceptedValues() leaving account import switched on.
        values.importAccounts = QStringLiteral("0");
        values.incomeAccountType = QStringLiteral("income");
        values.expenseAccount = QStringLiteral("Costs:Jobs:Materials");
    }) << QStringList() << QString();
}

// Applies the row's change to acceptedValues() and runs checkSettings. Each problem must come from
// the Program Settings section and must quote the value of the field its key names. The keys must
// then equal the row's list, in order.
void tst_SettingsCheck::problems()
{
    QFETCH(Change, change);
    QFETCH(QStringList, keys);
    QFETCH(QString, message);

    SettingsValues values = acceptedValues();
    change(values);
    const QList<SettingProblem> problems = checkSettings(values);
    QStringList found;
    for (const SettingProblem &problem : problems) {
        QCOMPARE(problem.section, keys::programSettings);
        // programSetting(key).value is a pointer to a SettingsValues member, and ".*" reads that
        // member of values. So each problem must carry the current text of the field it names: for
        // the "6.25%" row, the value is "6.25%".
        QCOMPARE(problem.value, values.*programSetting(problem.key).value);
        found.append(problem.key);
    }
    // Comparing whole lists checks which keys are reported, their order, and that no extra problem
    // appears.
    QCOMPARE(found, keys);
    // Skipped when nothing is reported: the message column is then empty and unused. Otherwise, on
    // a mismatch the actual message is printed so the difference can be read.
    if (!problems.isEmpty())
        QVERIFY2(problems.first().message.startsWith(message), qPrintable(problems.first().message));
}

// Rows for checkSettingValue: a section, key and value tested alone, and whether that one value is
// refused no matter what the other settings hold.
void tst_SettingsCheck::oneValueOnItsOwn_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("refused");

    QTest::newRow("rate 6.25%") << keys::programSettings << "Tax Rate"
                                << "6.25%" << true;
    QTest::newRow("rate 6.25") << keys::programSettings << "Tax Rate"
                               << "6.25" << false;
    QTest::newRow("type income") << keys::programSettings << "Income Account Type"
                                 << "income" << true;
    QTest::newRow("type Income") << keys::programSettings << "Income Account Type"
                                 << "Income" << false;
    // Whether a deep account can be used depends on Import Accounts: not refused on its own.
    QTest::newRow("deep account") << keys::programSettings << "Income Account"
                                  << "A:B:C" << false;
    // The same key and the same refused value pass under the custom-fields section, so the check
    // is chosen by section as well as by key.
    QTest::newRow("another section") << keys::customFields << "Tax Rate"
                                     << "6.25%" << false;
}

// Checks that checkSettingValue refuses exactly the refused rows. When it refuses, it must return
// the same problem list as a whole-set check with that one value put in, so both paths share a
// single set of messages.
void tst_SettingsCheck::oneValueOnItsOwn()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, refused);

    const QList<SettingProblem> problems = checkSettingValue(section, key, value);
    // Only emptiness is compared here; the content is compared with checkSettings below.
    QCOMPARE(!problems.isEmpty(), refused);
    if (!refused)
        return;
    // The same message as the check of a whole set of values, so the window and the command line
    // say the same.
    SettingsValues values = acceptedValues();
    values.newTax = QStringLiteral("True");
    // The new-tax option is switched on so that the whole-set check also looks at Tax Rate. With
    // the existing-tax option the rate is skipped, and the two lists would differ for the rate
    // rows.
    values.useExistingTax = QStringLiteral("False");
    // Writes the value into the field its key names, through the same member pointer problems()
    // reads. Every refused row names a program setting, so the pointer is set.
    values.*programSetting(key).value = value;
    // Equal lists require the same number of problems, in the same order, each equal under
    // SettingProblem's ==.
    QCOMPARE(problems, checkSettings(values));
}

// The values that the settings window's controls cannot hold, refused on their own: the stage
// switches are check boxes, and the custom-field mapping is a column of the job's table and one of
// the three records.
void tst_SettingsCheck::controlValues_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message"); // the start of the message; empty: accepted

    const QString program = keys::programSettings;
    const QString custom = keys::customFields;
    // For a check-box switch only "1" and "0" are accepted. "yes" and "True" each give one message
    // that names the key and says it is a check box.
    QTest::newRow("switch 1") << program << "Import Items"
                              << "1" << QString();
    QTest::newRow("switch 0") << program << "Create POs"
                              << "0" << QString();
    QTest::newRow("switch yes") << program << "Import Items"
                                << "yes"
                                << "\"Import Items\" is a check box: 1 (checked)";
    QTest::newRow("switch True") << program << "Mod Existing Items"
                                 << "True"
                                 << "\"Mod Existing Items\" is a check box";
    // Columns 0 to 29 are accepted, according to the refusal message below, and an empty column is
    // accepted too.
    QTest::newRow("column 14") << custom << "MapCol1"
                               << "14" << QString();
    QTest::newRow("column empty") << custom << "MapCol2"
                                  << "" << QString();
    // Accepted: its leading digits, 29, name a valid column and the fraction is ignored, as the
    // comment on the "1e1" row explains.
    QTest::newRow("column 29.4") << custom << "MapCol3"
                                 << "29.4" << QString();
    // Refused in exponent form. The message takes the slot number from the key, so MapCol1 reads
    // as custom field 1 and MapCol4 as custom field 4.
    QTest::newRow("column 1e20") << custom << "MapCol1"
                                 << "1e20"
                                 << "The column 1e20 of custom field 1 is not a column of a Bidlo "
                                    "import file: give a number from 0 to 29.";
    // The import reads the digits it begins with: "1e1" would be column 1, not 10.
    QTest::newRow("column 1e1") << custom << "MapCol4"
                                << "1e1"
                                << "The column 1e1 of custom field 4";
    // 30 is one past the last column, 29.
    QTest::newRow("column 30") << custom << "MapCol1"
                               << "30"
                               << "The column 30 of custom field 1";
    // -1 is below the first column, 0.
    QTest::newRow("column -1") << custom << "MapCol1"
                               << "-1"
                               << "The column -1 of custom field 1";
    // Text with no digits gets the mapping window's own message instead of the range message.
    QTest::newRow("column words") << custom << "MapCol2"
                                  << "Quantity"
                                  << "Only numbers can be entered into Map Data Columns";
    // A record index of 2 is accepted and 3 is refused. The message lists the choices, starting
    // with 0 for the master record.
    QTest::newRow("record 2") << custom << "MapRow3"
                              << "2" << QString();
    QTest::newRow("record 3") << custom << "MapRow3"
                              << "3"
                              << "The record of custom field 3 is 0 (Master (M)), 1";
    // A field name is free text, so even a value refused as a column is accepted here.
    QTest::newRow("field name") << custom << "Field1"
                                << "1e20" << QString();
}

// Accepted rows must yield no problem. A refused row must yield exactly one problem on the same
// section and key, whose message starts with the expected text.
void tst_SettingsCheck::controlValues()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, message);

    const QList<SettingProblem> problems = checkSettingValue(section, key, value);
    if (message.isEmpty()) {
        QVERIFY(problems.isEmpty());
        return;
    }
    QCOMPARE(problems.size(), 1);
    QCOMPARE(problems.first().section, section);
    QCOMPARE(problems.first().key, key);
    QVERIFY2(problems.first().message.startsWith(message), qPrintable(problems.first().message));
}

// The declaration table has 30 entries: the 18 program settings and the 12 custom-field keys that
// an export writes. Each entry must be reachable by findSetting, and fileName() must not repeat.
void tst_SettingsCheck::tableDeclaresEverySettingOnce()
{
    const QList<SettingDeclaration> &table = settingsTable();
    QCOMPARE(table.size(), 30);
    QSet<QString> names;
    for (const SettingDeclaration &setting : table) {
        // fileName() is the name an exported line carries: a program key as it stands, a custom
        // key with the CustomFields_ prefix (see the first and last checks below). A repeated name
        // would make two settings share one line.
        QVERIFY2(!names.contains(setting.fileName()), qPrintable(setting.fileName()));
        names.insert(setting.fileName());
        // findSetting must return the table's own entry, compared by address, so a lookup hands
        // out a pointer into this list rather than a copy.
        QCOMPARE(findSetting(setting.section, setting.key), &setting);
        // Every program setting is carried by the window's values; the mapping is not.
        QCOMPARE(setting.value != nullptr, setting.section == keys::programSettings);
        // Only "Create POs" has a window default of its own.
        if (setting.key != keys::createPOs)
            QCOMPARE(setting.windowDefault, setting.importDefault);
    }
    // The first and last entries fix the order an export writes: Import Accounts first,
    // CustomFields_MapRow4 last, as in tst_SettingsFile's expected file.
    QCOMPARE(table.first().fileName(), QStringLiteral("Import Accounts"));
    QCOMPARE(table.last().fileName(), QStringLiteral("CustomFields_MapRow4"));
    // Drive Path has a key constant but no declaration, so findSetting returns nullptr for it.
    QCOMPARE(findSetting(keys::programSettings, keys::drivePath), nullptr);
}

// storedSettingsValues fills the values from a store, falling back to the import's defaults. On an
// empty store this gives a createPOs of "1", while a default-constructed SettingsValues, the
// window's state, holds "0".
void tst_SettingsCheck::storedValuesUseTheImportsDefaults()
{
    // A new temporary folder means the INI file does not exist yet, so every read falls back to a
    // default.
    QTemporaryDir folder;
    SettingsStore store(folder.filePath("settings.ini"));
    SettingsValues values = storedSettingsValues(store);
    // An import on an untouched store creates purchase orders; the window offers them unchecked.
    QCOMPARE(values.createPOs, QStringLiteral("1"));
    QCOMPARE(SettingsValues().createPOs, QStringLiteral("0"));
    QCOMPARE(values.useExistingTax, QStringLiteral("True"));
    QCOMPARE(values.taxRate, QStringLiteral("0.00"));

    // Stored values replace the defaults on the next read. Values that are already written are not
    // affected by later changes to the defaults.
    store.write(keys::programSettings, keys::createPOs, "0");
    store.write(keys::programSettings, keys::taxRate, "7.5");
    values = storedSettingsValues(store);
    QCOMPARE(values.createPOs, QStringLiteral("0"));
    QCOMPARE(values.taxRate, QStringLiteral("7.5"));
}

QTEST_GUILESS_MAIN(tst_SettingsCheck)
#include "tst_settingscheck.moc"
