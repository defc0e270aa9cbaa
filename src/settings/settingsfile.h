// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/result.h"
#include "settingsvalues.h"

#include <QString>

namespace common {
class UserInterface;
}

namespace settings {

class SettingsStore;
struct ProgramSettings;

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
// not read, or that it names no setting of the program; nothing is stored then.
common::Status importSettingsFile(const QString &path,
                                  SettingsStore &store,
                                  common::UserInterface &ui);

} // namespace settings
