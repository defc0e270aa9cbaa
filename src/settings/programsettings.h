// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace settings {

class SettingsStore;

// The settings the rest of the program reads from memory. They are loaded from the store at
// start-up and change only when the settings dialog is saved; the seven import stage switches and
// the custom-field mapping are not here, because they are read from the store when needed.
struct ProgramSettings
{
    // The defaults of the settings table, as start-up loads them from an empty store.
    ProgramSettings();

    QString companyFile;
    QString incomeAccount;
    QString expenseAccount;
    QString incomeAccountType;
    QString expenseAccountType;
    bool newTax;
    QString taxVendor;
    QString taxRate;
    QString existingTaxName;
    bool useCustom;

    // Start-up reads the tax settings first, then (after the window has restored its drive and
    // folder) the account, company-file and custom-field settings.
    void loadTaxSettings(const SettingsStore &store);
    void loadAccountSettings(const SettingsStore &store);
    // Both, in start-up order: what a program without drive and folder pickers does.
    void load(const SettingsStore &store);
};

} // namespace settings
