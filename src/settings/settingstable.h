// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace settings {

class SettingsStore;
struct SettingsValues;

// What a setting's text means.
enum class SettingKind {
    TruthValue,  // "1" or "0" for a check box, the word True or False for an option
    Number,      // a decimal number
    AccountType, // one of QuickBooks' account types
    Text,        // a name, a path or other text, taken as typed
};

// One setting as the store keeps it and as a settings file carries it.
struct SettingDeclaration
{
    QString section;
    QString key;
    // What the import run and start-up read when the key was never written.
    QString importDefault;
    // What the settings window shows when the key was never written.
    QString windowDefault;
    SettingKind kind;
    // The member of SettingsValues that carries it; none for the custom-field mapping, which the
    // settings window does not show.
    QString SettingsValues::*value = nullptr;

    // The name of the setting in a settings file: the key, or "CustomFields_" and the key.
    QString fileName() const;
};

// Every setting, once: the 18 program settings and the 12 keys of the custom-field mapping, in
// the order a settings file lists them. (The main window's drive and folder and the help
// document's address are the windows' own state, not settings the user edits or carries.)
const QList<SettingDeclaration> &settingsTable();

// The declaration of a key, or nullptr when no setting has that section and key.
const SettingDeclaration *findSetting(const QString &section, const QString &key);
// The declaration of a program setting; the key must be one of the table's.
const SettingDeclaration &programSetting(const QString &key);

// A program setting as the import reads it: the stored text, or the import's default when the key
// was never written. The key must be one of the table's.
QString readProgramSetting(const SettingsStore &store, const QString &key);

// The QuickBooks account types (the qbXML AccountType values), in the settings window's order.
QStringList accountTypes();

// The name of a kind, as the command line shows it.
QString kindName(SettingKind kind);

} // namespace settings
