// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace settings {

class SettingsStore;

// The program settings in the forms a settings file carries them: check boxes as "0" or "1", the
// two tax options as the word True or False, texts as typed, account types as their text. The
// settings window fills one from its controls, so that an export writes what the user sees, saved
// or not; the command line fills one from the store. A new one holds the window's defaults.
struct SettingsValues
{
    SettingsValues();

    QString importAccounts;
    QString importCustomers;
    QString importVendors;
    QString importItems;
    QString modExistingItems;
    QString importEstimate;
    QString createPOs;
    QString useCustom;
    QString incomeAccount;
    QString incomeAccountType;
    QString expenseAccount;
    QString expenseAccountType;
    QString useExistingTax;
    QString existingTaxName;
    QString newTax;
    QString taxVendor;
    QString taxRate;
    QString quickbooksFile;
};

// The values an import uses: each program setting as the store holds it, or the import's default
// when it was never written.
SettingsValues storedSettingsValues(const SettingsStore &store);

} // namespace settings
