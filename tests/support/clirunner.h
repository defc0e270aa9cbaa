// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace testsupport {

// What one in-process run of corvix-cli printed and returned.
struct CliOutcome
{
    int status = -1;
    QString out;
    QString err;
};

// Runs corvix-cli in this process with the arguments after the program name; standard error is
// not a terminal.
CliOutcome runCli(const QStringList &arguments);

// Turns custom fields on and maps the slot's field to a column of the detail lines, through
// corvix-cli's settings command; false when a setting was refused.
bool mapCustomField(int slot, const QString &fieldName, int column);

} // namespace testsupport
