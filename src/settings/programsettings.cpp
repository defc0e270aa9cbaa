// SPDX-License-Identifier: GPL-3.0-or-later
#include "programsettings.h"

#include "settingskeys.h"
#include "settingsstore.h"

namespace settings {

void ProgramSettings::loadTaxSettings(const SettingsStore &store)
{
    const QString &section = keys::programSettings;
    newTax = isTrue(store.read(section, keys::newTax, QStringLiteral("false")));
    taxVendor
        = store.read(section, keys::taxVendor, QStringLiteral("State Department of Taxation"));
    taxRate = store.read(section, keys::taxRate, QStringLiteral("0.00"));
    existingTaxName = store.read(section, keys::existingTaxName);
}

void ProgramSettings::loadAccountSettings(const SettingsStore &store)
{
    const QString &section = keys::programSettings;
    incomeAccount = store.read(section, keys::incomeAccount, QStringLiteral("Income"));
    expenseAccount = store.read(section, keys::expenseAccount, QStringLiteral("Expense"));
    incomeAccountType = store.read(section, keys::incomeAccountType, QStringLiteral("Income"));
    expenseAccountType = store.read(section, keys::expenseAccountType, QStringLiteral("Expense"));
    companyFile = store.read(section, keys::quickbooksFile);
    useCustom = isTrue(store.read(section, keys::useCustom, QStringLiteral("0")));
}

void ProgramSettings::load(const SettingsStore &store)
{
    loadTaxSettings(store);
    loadAccountSettings(store);
}

} // namespace settings
