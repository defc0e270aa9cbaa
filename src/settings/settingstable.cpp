// SPDX-License-Identifier: GPL-3.0-or-later
#include "settingstable.h"

#include "settingskeys.h"
#include "settingsstore.h"
#include "settingsvalues.h"

namespace settings {

namespace {

// Builds the declarations in file order: the 18 program settings in the braced list, then the 12
// custom-field keys appended below.
QList<SettingDeclaration> makeTable()
{
    using Kind = SettingKind;
    const QString &program = keys::programSettings;
    // Check-box defaults must be the text "1" or "0": ImportRun::stageEnabled treats a switch as
    // on only when its text is exactly "1".
    const QString one = QStringLiteral("1");
    const QString zero = QStringLiteral("0");
    // The two tax options, useExistingTax and newTax, default to the words True and False rather
    // than "1" and "0".
    const QString yes = QStringLiteral("True");
    const QString no = QStringLiteral("False");
    // Each entry lists, in order: section, key, import default, window default, kind and the
    // SettingsValues member that carries it.
    QList<SettingDeclaration> table{
        {program, keys::importAccounts, one, one, Kind::TruthValue, &SettingsValues::importAccounts},
        {program, keys::importCustomers, one, one, Kind::TruthValue, &SettingsValues::importCustomers},
        {program, keys::importVendors, one, one, Kind::TruthValue, &SettingsValues::importVendors},
        {program, keys::importItems, one, one, Kind::TruthValue, &SettingsValues::importItems},
        {program,
         keys::modExistingItems,
         one,
         one,
         Kind::TruthValue,
         &SettingsValues::modExistingItems},
        {program, keys::importEstimate, one, one, Kind::TruthValue, &SettingsValues::importEstimate},
        // The two defaults differ on purpose: an import on an untouched store creates purchase
        // orders, as it always has, while the settings window offers them unchecked, so that a
        // user who saves the window for the first time creates them only by choosing to. Once
        // the window has been saved, both read the stored value.
        {program, keys::createPOs, one, zero, Kind::TruthValue, &SettingsValues::createPOs},
        {program, keys::useCustom, zero, zero, Kind::TruthValue, &SettingsValues::useCustom},
        {program,
         keys::incomeAccount,
         QStringLiteral("Income"),
         QStringLiteral("Income"),
         Kind::Text,
         &SettingsValues::incomeAccount},
        {program,
         keys::incomeAccountType,
         QStringLiteral("Income"),
         QStringLiteral("Income"),
         Kind::AccountType,
         &SettingsValues::incomeAccountType},
        {program,
         keys::expenseAccount,
         QStringLiteral("Expense"),
         QStringLiteral("Expense"),
         Kind::Text,
         &SettingsValues::expenseAccount},
        {program,
         keys::expenseAccountType,
         QStringLiteral("Expense"),
         QStringLiteral("Expense"),
         Kind::AccountType,
         &SettingsValues::expenseAccountType},
        {program, keys::useExistingTax, yes, yes, Kind::TruthValue, &SettingsValues::useExistingTax},
        {program, keys::existingTaxName, {}, {}, Kind::Text, &SettingsValues::existingTaxName},
        {program, keys::newTax, no, no, Kind::TruthValue, &SettingsValues::newTax},
        {program,
         keys::taxVendor,
         QStringLiteral("State Department of Taxation"),
         QStringLiteral("State Department of Taxation"),
         Kind::Text,
         &SettingsValues::taxVendor},
        {program,
         keys::taxRate,
         QStringLiteral("0.00"),
         QStringLiteral("0.00"),
         Kind::Number,
         &SettingsValues::taxRate},
        {program, keys::quickbooksFile, {}, {}, Kind::Text, &SettingsValues::quickbooksFile},
    };
    // The custom-field mapping: the field names, then the column and the row each value is taken
    // from, for the four slots.
    using KeyOfSlot = QString (*)(int);
    // Each key builder is paired with the kind of its values: field names are text, while the
    // column and row to read from are numbers.
    const std::pair<KeyOfSlot, Kind> mapping[]
        = {{&keys::field, Kind::Text}, {&keys::mapCol, Kind::Number}, {&keys::mapRow, Kind::Number}};
    // The kind loop is outside the slot loop, so the order is Field1 to Field4, then MapCol1 to
    // MapCol4, then MapRow1 to MapRow4. These entries have no member pointer, so the
    // SettingsValues loops skip them.
    for (const auto &[keyOfSlot, kind] : mapping) {
        for (int slot = 1; slot <= keys::customFieldSlots; ++slot)
            table.append({keys::customFields, keyOfSlot(slot), {}, {}, kind});
    }
    return table;
}

} // namespace

// Custom-field keys get their section as a prefix, so "Field1" becomes "CustomFields_Field1". A
// program key such as "Import Accounts" is used as it stands.
QString SettingDeclaration::fileName() const
{
    if (section == keys::customFields)
        return keys::customFields + QLatin1Char('_') + key;
    return key;
}

const QList<SettingDeclaration> &settingsTable()
{
    // Built on the first call and never changed afterwards, so the references and pointers that
    // findSetting and programSetting hand out stay valid.
    static const QList<SettingDeclaration> table = makeTable();
    return table;
}

const SettingDeclaration *findSetting(const QString &section, const QString &key)
{
    // A linear search over the 30 entries. Both section and key must match exactly, letter case
    // included.
    for (const SettingDeclaration &setting : settingsTable()) {
        if (setting.section == section && setting.key == key)
            return &setting;
    }
    return nullptr;
}

const SettingDeclaration &programSetting(const QString &key)
{
    // Looks only in the program section, so a custom-field key such as "Field1" is not found here.
    const SettingDeclaration *setting = findSetting(keys::programSettings, key);
    Q_ASSERT(setting);
    return *setting;
}

QString readProgramSetting(const SettingsStore &store, const QString &key)
{
    const SettingDeclaration &setting = programSetting(key);
    // Uses the import default, not the window default: a createPOs key that was never written
    // reads as "1" here.
    return store.read(setting.section, setting.key, setting.importDefault);
}

QStringList accountTypes()
{
    // The order is the window's, not alphabetical: NonPosting comes last.
    return {QStringLiteral("AccountsPayable"),
            QStringLiteral("AccountsReceivable"),
            QStringLiteral("Bank"),
            QStringLiteral("CostOfGoodsSold"),
            QStringLiteral("CreditCard"),
            QStringLiteral("Equity"),
            QStringLiteral("Expense"),
            QStringLiteral("FixedAsset"),
            QStringLiteral("Income"),
            QStringLiteral("LongTermLiability"),
            QStringLiteral("OtherAsset"),
            QStringLiteral("OtherCurrentAsset"),
            QStringLiteral("OtherCurrentLiability"),
            QStringLiteral("OtherExpense"),
            QStringLiteral("OtherIncome"),
            QStringLiteral("NonPosting")};
}

QString kindName(SettingKind kind)
{
    switch (kind) {
    case SettingKind::TruthValue:
        return QStringLiteral("truth value");
    case SettingKind::Number:
        return QStringLiteral("number");
    case SettingKind::AccountType:
        return QStringLiteral("account type");
    case SettingKind::Text:
        // Text leaves the switch, so the return after it gives "text" for that kind and for any
        // value outside the enum.
        break;
    }
    return QStringLiteral("text");
}

SettingsValues::SettingsValues()
{
    // Fills each carried member from the window default, so a new SettingsValues holds "0" for
    // createPOs.
    for (const SettingDeclaration &setting : settingsTable()) {
        if (setting.value)
            this->*setting.value = setting.windowDefault;
    }
}

SettingsValues storedSettingsValues(const SettingsStore &store)
{
    SettingsValues values;
    // The same walk as the constructor, but each value is the stored text or the import default.
    // On an untouched store, createPOs therefore reads "1" here.
    for (const SettingDeclaration &setting : settingsTable()) {
        if (setting.value)
            values.*setting.value = store.read(setting.section, setting.key, setting.importDefault);
    }
    return values;
}

} // namespace settings
