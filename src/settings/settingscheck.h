// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

namespace settings {

struct SettingsValues;

// One thing wrong with a setting: where it is stored, its value, and a message for the user that
// says what is wrong and what to do.
struct SettingProblem
{
    QString section;
    QString key;
    QString value;
    QString message;

    bool operator==(const SettingProblem &other) const = default;
};

// The problems of a set of program settings, in the order the settings window checks them (the
// window shows the first):
// - what the window's "OK" has always refused: a new tax without a tax vendor, an empty income or
//   expense account, an existing tax reference without a name;
// - what would make every import fail, where the import uses the value: a new tax's rate that is
//   not a number QuickBooks reads, and, when the import creates the accounts, an account type
//   outside QuickBooks' list or an account name deeper than the import can create.
// The values are read as the import reads them: a stage switch is on when it is exactly "1", an
// option when it is the word True or a number other than zero. No problems: the values are fine.
QList<SettingProblem> checkSettings(const SettingsValues &values);

// The problems of one setting's value on its own, whatever the other settings say: a tax rate
// that is not a number QuickBooks reads, an account type outside QuickBooks' list, a stage switch
// other than 1 or 0 (a check box; the import reads any other text as off), and, of the
// custom-field mapping, a column that is not a number from 0 to 29 (the columns of a Bidlo file;
// empty for a slot not in use) and a record other than 0, 1 or 2 (the custom-field window's master,
// detail and customer entries). Where one
// setting is changed by itself (the command line's "settings set"), a value that could never be
// used is refused even while the settings around it leave it unused. The tax rate's and the
// account types' messages are those of checkSettings.
QList<SettingProblem> checkSettingValue(const QString &section,
                                        const QString &key,
                                        const QString &value);

} // namespace settings
