// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <memory>

class QSettings;

namespace settings {

// The per-user settings store: application "Corvid", then a section, then a key; every value is
// text. Where it lives:
// - CORVIX_SETTINGS names an INI file: that file (tests, scripting, several configurations).
// - Windows: the registry, HKEY_CURRENT_USER\Software\VB and VBA Program Settings\Corvid, where
//   earlier installations kept their settings.
// - elsewhere: the INI file Corvid/Corvid.ini in the user's configuration folder.
class SettingsStore
{
public:
    SettingsStore();
    // A store kept in the given INI file, whatever the environment says.
    explicit SettingsStore(const QString &iniFilePath);
    ~SettingsStore();
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    // The stored text, or the caller's default when the key was never written.
    QString read(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    // Creates or overwrites the key.
    void write(const QString &section, const QString &key, const QString &value);

    // Writes pending changes out; false when the store cannot be written (a read-only INI file).
    bool flush();
    // Where the settings live, for the user: a file path or a registry path.
    QString location() const;

private:
    std::unique_ptr<QSettings> m_settings;
};

// Reads a stored text as a truth value: the word True (in any letter case) or a number other than
// zero is true; the word False, zero and every other text are false.
bool isTrue(const QString &text);

} // namespace settings
