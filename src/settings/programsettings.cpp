// SPDX-License-Identifier: GPL-3.0-or-later
#include "programsettings.h"

#include "settingskeys.h"
#include "settingsstore.h"
#include "settingstable.h"

namespace settings {

// Holds the settings the program keeps in memory. The constructor takes each field's import
// default from the settings table. The two load methods then overwrite those fields with what the
// store holds, looking up every key through the same table. The two switches, newTax and
// useCustom, are read from text through isTrue; every other field is kept as text.
ProgramSettings::ProgramSettings()
    : companyFile(programSetting(keys::quickbooksFile).importDefault)
    , incomeAccount(programSetting(keys::incomeAccount).importDefault)
    , expenseAccount(programSetting(keys::expenseAccount).importDefault)
    , incomeAccountType(programSetting(keys::incomeAccountType).importDefault)
    , expenseAccountType(programSetting(keys::expenseAccountType).importDefault)
    , newTax(isTrue(programSetting(keys::newTax).importDefault))
    , taxVendor(programSetting(keys::taxVendor).importDefault)
    , taxRate(programSetting(keys::taxRate).importDefault)
    , existingTaxName(programSetting(keys::existingTaxName).importDefault)
    , useCustom(isTrue(programSetting(keys::useCustom).importDefault))
{}

void ProgramSettings::loadTaxSettings(const SettingsStore &store)
{
    // Stored as text: the bool is whatever isTrue makes of it, so text it does not read as true
    // leaves the tax option off.
    newTax = isTrue(readProgramSetting(store, keys::newTax));
    taxVendor = readProgramSetting(store, keys::taxVendor);
    taxRate = readProgramSetting(store, keys::taxRate);
    existingTaxName = readProgramSetting(store, keys::existingTaxName);
}

void ProgramSettings::loadAccountSettings(const SettingsStore &store)
{
    incomeAccount = readProgramSetting(store, keys::incomeAccount);
    expenseAccount = readProgramSetting(store, keys::expenseAccount);
    incomeAccountType = readProgramSetting(store, keys::incomeAccountType);
    expenseAccountType = readProgramSetting(store, keys::expenseAccountType);
    // The company file is loaded in this second stage with the accounts, not with the tax
    // settings.
    companyFile = readProgramSetting(store, keys::quickbooksFile);
    useCustom = isTrue(readProgramSetting(store, keys::useCustom));
}

void ProgramSettings::load(const SettingsStore &store)
{
    // The two methods set disjoint fields, so this order changes no value; it only mirrors
    // start-up.
    loadTaxSettings(store);
    loadAccountSettings(store);
}

} // namespace settings
