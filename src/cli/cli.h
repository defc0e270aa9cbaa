// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

class QTextStream;

namespace cli {

// Exit statuses of corvix-cli.
// NothingSent: an import ended before anything reached QuickBooks.
enum ExitStatus { Success = 0, Failure = 1, UsageError = 2, NothingSent = 2 };

// Where a command prints, and whether its error stream is a terminal.
struct Console
{
    QTextStream &out;
    QTextStream &err;
    bool errIsTerminal = false;
    // The request-processor backend named by --processor; empty means CORVIX_PROCESSOR or the
    // platform's default.
    QString processor = {};
};

// Runs corvix-cli with the arguments that follow the program name and returns its exit status.
int run(const QStringList &arguments, Console console);

} // namespace cli
