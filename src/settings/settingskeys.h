// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Sections and keys of the settings store, written exactly as they are stored.
namespace settings::keys {

// The three section names. Only programSettings and customFields appear in the settings table;
// help is a section of its own outside it.
inline const QString programSettings = QStringLiteral("Program Settings");
inline const QString customFields = QStringLiteral("CustomFields");
inline const QString help = QStringLiteral("Help");

// Neither key is in the settings table, so they are never part of a settings file or of
// SettingsValues.
inline const QString drivePath = QStringLiteral("DrivePath");
inline const QString dirPath = QStringLiteral("DirPath");
// Keys may hold spaces and mixed case, and lookups compare them exactly, so a changed spelling
// reads a different key and its old value is no longer found.
inline const QString quickbooksFile = QStringLiteral("Quickbooks File");
inline const QString incomeAccount = QStringLiteral("Income Account");
inline const QString expenseAccount = QStringLiteral("Expense Account");
inline const QString incomeAccountType = QStringLiteral("Income Account Type");
inline const QString expenseAccountType = QStringLiteral("Expense Account Type");
inline const QString importAccounts = QStringLiteral("Import Accounts");
inline const QString importCustomers = QStringLiteral("Import Customers");
inline const QString importVendors = QStringLiteral("Import Vendors");
inline const QString importItems = QStringLiteral("Import Items");
inline const QString modExistingItems = QStringLiteral("Mod Existing Items");
inline const QString importEstimate = QStringLiteral("Import Estimate");
inline const QString createPOs = QStringLiteral("Create POs");
inline const QString newTax = QStringLiteral("New Tax");
inline const QString taxVendor = QStringLiteral("Tax Vendor");
inline const QString taxRate = QStringLiteral("Tax Rate");
inline const QString useExistingTax = QStringLiteral("Use Existing Tax");
inline const QString existingTaxName = QStringLiteral("Existing Tax Name");
inline const QString useCustom = QStringLiteral("Use Custom");

// Custom-field slots 1 to 4: "Field1", "MapCol1", "MapRow1" and so on.
inline QString field(int slot)
{
    // The slot is not range-checked: field(2) gives "Field2", and so would field(7). The table
    // only asks for 1 to customFieldSlots.
    return QStringLiteral("Field%1").arg(slot);
}
inline QString mapCol(int slot)
{
    return QStringLiteral("MapCol%1").arg(slot);
}
inline QString mapRow(int slot)
{
    return QStringLiteral("MapRow%1").arg(slot);
}
// makeTable loops each of the three key builders over slots 1 to this number, so the table holds 3
// × 4 = 12 custom-field keys.
inline constexpr int customFieldSlots = 4;

} // namespace settings::keys
