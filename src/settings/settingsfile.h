// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/result.h"

#include <QString>

namespace shell {
class UserInterface;
}

namespace settings {

class SettingsStore;
struct ProgramSettings;

// The values the settings window shows, in the forms a settings file carries them: check boxes
// as "0" or "1", the two tax options as the word True or False, texts as typed, account types as
// the selected entry's text (empty when none). The window fills one from its controls, so that an
// export writes what the user sees, saved or not; the command line fills one from the store.
struct SettingsValues
{
    QString importAccounts = QStringLiteral("1");
    QString importCustomers = QStringLiteral("1");
    QString importVendors = QStringLiteral("1");
    QString importItems = QStringLiteral("1");
    QString modExistingItems = QStringLiteral("1");
    QString importEstimate = QStringLiteral("1");
    QString createPOs = QStringLiteral("0");
    QString useCustom = QStringLiteral("0");
    QString incomeAccount = QStringLiteral("Income");
    QString incomeAccountType;
    QString expenseAccount = QStringLiteral("Expense");
    QString expenseAccountType;
    QString useExistingTax = QStringLiteral("True");
    QString existingTaxName;
    QString newTax = QStringLiteral("False");
    QString taxVendor = QStringLiteral("State Department of Taxation");
    QString taxRate = QStringLiteral("0.00");
    QString quickbooksFile;
};

// What the settings window shows right after it has loaded the store and the settings in memory.
SettingsValues loadedSettingsValues(const SettingsStore &store, const ProgramSettings &memory);

// Writes the settings file: the 30 lines "Name = value" of the values and of the store's custom
// field mapping, CR LF, Windows-1252. The failure names the file and says why it was not written.
common::Status exportSettingsFile(const QString &path,
                                  const SettingsValues &values,
                                  const SettingsStore &store);

// Reads a settings file into the store, one setting per line: the name before the first "=", the
// value after it, blanks around both removed, quotes around the value removed. Names that start
// with "CustomFields" go to that section without the "CustomFields_" prefix, all others to the
// program settings. Lines without "=" are skipped. The failure names the file and says why it was
// not read; nothing is stored then.
common::Status importSettingsFile(const QString &path,
                                  SettingsStore &store,
                                  shell::UserInterface &ui);

} // namespace settings
