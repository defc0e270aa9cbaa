// SPDX-License-Identifier: GPL-3.0-or-later
#include "clirunner.h"

#include "cli/cli.h"

#include <QTextStream>

namespace testsupport {

CliOutcome runCli(const QStringList &arguments)
{
    CliOutcome outcome;
    QTextStream out(&outcome.out);
    QTextStream err(&outcome.err);
    outcome.status = cli::run(arguments, {out, err, false});
    out.flush();
    err.flush();
    return outcome;
}

} // namespace testsupport
