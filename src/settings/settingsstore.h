// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMap>
#include <QString>

#include <memory>
#include <optional>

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
    // Whether the key was ever written.
    bool contains(const QString &section, const QString &key) const;
    // Creates or overwrites the key.
    void write(const QString &section, const QString &key, const QString &value);

    // Writes pending changes out; false when the store cannot be written (a read-only INI file).
    bool flush();
    // After flush: the INI file held lines that are not settings (a stray line typed by hand).
    // Every setting was still read and written; those lines were not kept.
    bool droppedUnreadableLines() const;
    // What to tell the user then: which file, and that those lines were left out.
    QString droppedLinesNote() const;
    // Where the settings live, for the user: a file path or a registry path.
    QString location() const;

private:
    std::unique_ptr<QSettings> m_settings;
    // What was written since the last flush, by "section/key": kept to tell whether a file with
    // unreadable lines was written all the same.
    QMap<QString, QString> m_pending;
};

// Reads a stored text as a truth value: the word True (in any letter case) or a number other than
// zero is true; the word False, zero and every other text are false.
bool isTrue(const QString &text);

// A stored check-box value as a two-state check box takes it: the whole number 0 or 1; nothing
// for any other text, which a check box cannot show.
std::optional<bool> checkBoxValue(const QString &text);
// A stored option value: the word True or False in any letter case, or a finite number (true when
// not zero); nothing for any other text.
std::optional<bool> optionValue(const QString &text);
// An option's stored form: the word True or False.
QString truthWord(bool value);

} // namespace settings
