// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands.h"
#include "commandsupport.h"
#include "resultlines.h"

#include "check/jobcheck.h"
#include "common/programfolder.h"
#include "shell/importrun.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace cli {

int runImport(const QStringList &arguments, Console console)
{
    const std::variant<QString, int> file = singleFileArgument(
        arguments,
        console,
        QStringLiteral("import"),
        QStringLiteral(
            "Imports a Bidlo import file into QuickBooks as the Import File button does: the start "
            "checks, the job's check (its problems are printed; an error stops the import before "
            "anything is sent), the import with its messages, then one line per result record "
            "and a summary.\n"
            "Exit status: 0 when every record is information or a warning, 1 when any record is "
            "an error or the check found an error, 2 when nothing was sent to QuickBooks."));
    if (const int *status = std::get_if<int>(&file))
        return *status;
    const std::unique_ptr<JobContext> job = openJobContext(console);
    if (!job)
        return UsageError;

    const QString path = std::get<QString>(file);
    shell::ImportRun importRun(job->state, job->store, job->ui, job->factory);
    importRun.setCompanyCheck(true);
    importRun.setApproval(
        [&job](const check::JobCheck &report) { return job->ui.approveImport(report); });
    const shell::ImportOutcome outcome = importRun.start(QFileInfo(path).fileName(), path);
    if (outcome == shell::ImportOutcome::Stopped)
        return Failure;

    const bool anyError = printResultLines(console.out, job->state.results);
    // The request and response logs are the record of what was sent; say where they are, since
    // an installed program keeps them in the user's data folder rather than beside itself.
    if (outcome != shell::ImportOutcome::Refused)
        console.out << "Log files: " << QDir::toNativeSeparators(common::dataFolder()) << '\n';
    if (outcome != shell::ImportOutcome::Completed)
        return NothingSent;
    printImportSummary(console.out, job->state.importResponse);
    return anyError ? Failure : Success;
}

} // namespace cli
