// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli.h"

namespace cli {

// One function per command; each gets the arguments after the command's name.
int runView(const QStringList &arguments, Console console);
int runExisting(const QStringList &arguments, Console console);
int runRemove(const QStringList &arguments, Console console);
int runSettings(const QStringList &arguments, Console console);
int runSandbox(const QStringList &arguments, Console console);
int runImport(const QStringList &arguments, Console console);
int runCheck(const QStringList &arguments, Console console);
int runHistory(const QStringList &arguments, Console console);
int runUndo(const QStringList &arguments, Console console);
#ifdef CORVIX_WITH_SERVICE
int runServe(const QStringList &arguments, Console console);
int runQueue(const QStringList &arguments, Console console);
#endif

// Reports a usage error with the command's help and returns UsageError.
int usageError(Console console, const QString &message, const QString &helpText);

} // namespace cli
