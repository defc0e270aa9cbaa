// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands.h"
#include "commandsupport.h"
#include "resultlines.h"

#include "common/programfolder.h"
#include "import/importrun.h"
#include "import/jobcheck.h"
#include "journal/journal.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace cli {

int runImport(const QStringList &arguments, Console console)
{
    const QCommandLineOption
        rerun(QStringLiteral("rerun"),
              QStringLiteral(
                  "When the job was imported into this company before (or QuickBooks holds "
                  "an estimate for its customer:job): 'missing' imports what is missing (no "
                  "second estimate, no second purchase order for a vendor that has one), "
                  "'all' imports everything again. Without it such an import lists what "
                  "earlier runs created and sends nothing."),
              QStringLiteral("missing|all"));
    const QCommandLineOption
        companyChanged(QStringLiteral("company-changed-ok"),
                       QStringLiteral(
                           "Import even though the job's last import went into another company "
                           "file than the one open now."));
    QCommandLineParser parser;
    const std::variant<QString, int> file = singleFileArgument(
        arguments,
        console,
        QStringLiteral("import"),
        QStringLiteral(
            "Imports a Bidlo import file into QuickBooks as the Import File button does: the start "
            "checks, the job's check (its problems are printed; an error stops the import before "
            "anything is sent), the import with its messages, then one line per result record "
            "and a summary. Every import is recorded in the run journal (see the history "
            "command).\n"
            "Exit status: 0 when every record is information or a warning, 1 when any record is "
            "an error, the check found an error, or the import was not done because of an "
            "earlier import or another company, 2 when nothing was sent to QuickBooks otherwise."),
        {rerun, companyChanged},
        &parser);
    if (const int *status = std::get_if<int>(&file))
        return *status;
    const QString rerunChoice = parser.value(rerun);
    if (parser.isSet(rerun) && rerunChoice != QLatin1String("missing")
        && rerunChoice != QLatin1String("all"))
        return usageError(console,
                          QStringLiteral("--rerun takes missing or all"),
                          parser.helpText());
    const std::unique_ptr<JobContext> job = openJobContext(console);
    if (!job)
        return UsageError;
    if (parser.isSet(rerun))
        job->ui.setAnswer(common::Question::Rerun, rerunChoice == QLatin1String("missing") ? 0 : 1);
    if (parser.isSet(companyChanged))
        job->ui.setAnswer(common::Question::CompanyChanged, 0);

    const QString path = std::get<QString>(file);
    job->ui.setStagesOnly(true);
    importing::ImportRun importRun(job->state, job->store, job->ui, job->factory);
    importRun.setCompanyCheck(true);
    importRun.setApproval(
        [&job](const importing::JobCheck &report) { return job->ui.approveImport(report); });
    const auto journal = journal::Journal::open();
    if (journal)
        importRun.setJournal(journal.value());
    else
        console.err << journal.error() << "\nThe import goes ahead without a record in the journal."
                    << Qt::endl;
    job->ui.setStage(QStringLiteral("Checking the job..."));
    const importing::ImportOutcome outcome = importRun.start(QFileInfo(path).fileName(), path);
    if (outcome == importing::ImportOutcome::Completed)
        job->ui.setStage(QStringLiteral("Done."));
    job->ui.endStatusLine();
    if (outcome == importing::ImportOutcome::Stopped)
        return Failure;

    if (outcome == importing::ImportOutcome::Declined) {
        if (job->ui.declined() == common::Question::Rerun)
            console.err << "Nothing was sent. To import the job again, give --rerun missing "
                           "(import what is missing) or --rerun all (import everything again)."
                        << Qt::endl;
        else
            console.err << "Nothing was sent. Give --company-changed-ok to import into the "
                           "company file that is open now."
                        << Qt::endl;
        printResultLines(console.out, job->state.results);
        return Failure;
    }
    const bool anyError = printResultLines(console.out, job->state.results);
    // The request and response logs are the record of what was sent; say where they are, since
    // an installed program keeps them in the user's data folder rather than beside itself.
    if (outcome != importing::ImportOutcome::Refused)
        console.out << "Log files: " << QDir::toNativeSeparators(common::dataFolder()) << '\n';
    if (importRun.recordedRun())
        console.err << "Recorded as run " << importRun.recordedRun() << " in the journal."
                    << Qt::endl;
    if (outcome != importing::ImportOutcome::Completed)
        return NothingSent;
    printImportSummary(console.out, job->state.results);
    return anyError ? Failure : Success;
}

} // namespace cli
