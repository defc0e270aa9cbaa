// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands.h"
#include "commandsupport.h"
#include "resultjson.h"
#include "resultlines.h"

#include "common/programfolder.h"
#include "import/importrun.h"
#include "import/jobcheck.h"
#include "import/outcomes.h"
#include "journal/journal.h"
#include "qbxml/jobrecords.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace cli {

namespace {

QString outcomeName(importing::ImportOutcome outcome)
{
    // Completed breaks out of the switch into the shared final return, which also answers any
    // value the cases do not name.
    switch (outcome) {
    case importing::ImportOutcome::Refused:
        return QStringLiteral("refused");
    case importing::ImportOutcome::Stopped:
        return QStringLiteral("stopped");
    case importing::ImportOutcome::NotSent:
        return QStringLiteral("notSent");
    case importing::ImportOutcome::Declined:
        return QStringLiteral("declined");
    case importing::ImportOutcome::Completed:
        break;
    }
    return QStringLiteral("completed");
}

// The exit status of an import, as its help documents it.
int exitStatus(importing::ImportOutcome outcome, const QList<qbxml::ResultRecord> &results)
{
    // Only a completed import looks at its records: a completed run with one failed record gives
    // Failure. Stopped and Declined give Failure and Refused and NotSent give NothingSent,
    // whatever the records hold.
    switch (outcome) {
    case importing::ImportOutcome::Stopped:
    case importing::ImportOutcome::Declined:
        return Failure;
    case importing::ImportOutcome::Refused:
    case importing::ImportOutcome::NotSent:
        return NothingSent;
    case importing::ImportOutcome::Completed:
        break;
    }
    return importing::anyFailure(results) ? Failure : Success;
}

} // namespace

int runImport(const QStringList &arguments, Console console)
{
    // --rerun takes a value and has no default, so parser.value returns an empty string when the
    // option is absent.
    const QCommandLineOption
        rerun(QStringLiteral("rerun"),
              QStringLiteral(
                  "When the job was imported into this company before (or QuickBooks holds "
                  "an estimate for its customer:job): 'update' changes the estimate and "
                  "purchase orders in place (same numbers; a vendor no longer in the job has "
                  "its purchase order deleted, a new one gets one), 'missing' imports what is "
                  "missing (no second estimate, no second purchase order for a vendor that has "
                  "one), 'all' imports everything again. Without it such an import lists what "
                  "earlier runs created and sends nothing."),
              QStringLiteral("update|missing|all"));
    const QCommandLineOption overwriteEdited(
        QStringLiteral("overwrite-edited"),
        QStringLiteral("With --rerun update: update the estimate and purchase orders even where "
                       "they were edited in QuickBooks since the last import (those edits are "
                       "lost). Without it such an update names them and sends nothing."));
    const QCommandLineOption
        companyChanged(QStringLiteral("company-changed-ok"),
                       QStringLiteral(
                           "Import even though the job's last import went into another company "
                           "file than the one open now."));
    const QCommandLineOption verbose(QStringLiteral("verbose"),
                                     QStringLiteral(
                                         "Print every result record as the result list shows it "
                                         "(\"Information: Add Vendor [RequestID:8] Status OK\")."));
    const QCommandLineOption quiet(QStringLiteral("quiet"),
                                   QStringLiteral("Print only errors and the summary: no progress, "
                                                  "no messages or warnings."));
    const QCommandLineOption format(QStringLiteral("format"),
                                    QStringLiteral(
                                        "text (the default) or json: one JSON document on "
                                        "standard output with the run, the company, the "
                                        "estimate, the counts and every result record "
                                        "(README.md describes it); progress and messages go to "
                                        "standard error."),
                                    QStringLiteral("text|json"),
                                    QStringLiteral("text"));
    QCommandLineParser parser;
    // The options are registered on parser, and the file argument is parsed into it, so
    // parser.isSet and parser.value can be read once a path comes back.
    const std::variant<QString, int> file = singleFileArgument(
        arguments,
        console,
        QStringLiteral("import"),
        QStringLiteral(
            "Imports a Bidlo import file into QuickBooks as the Import File button does: the start "
            "checks, the job's check (its problems are printed; an error stops the import before "
            "anything is sent), the import with its messages, then a line for each record that "
            "matters (\"Vendor Midwest Cabinet Co.: created\", the item query in one line; "
            "--verbose prints every result record) and a summary. Every import is recorded in the "
            "run journal (see the history command). Progress goes to standard error: on a "
            "terminal it rewrites one line, elsewhere it takes a line per stage.\n"
            "Exit status: 0 when no request failed, 1 when a request failed, the check found an "
            "error, or the import was not done because of an earlier import or another company, "
            "2 when nothing was sent to QuickBooks otherwise."),
        {rerun, overwriteEdited, companyChanged, verbose, quiet, format},
        &parser);
    if (const int *status = std::get_if<int>(&file))
        return *status;
    // A name that rerunChoiceNamed does not know is a usage error only when --rerun was actually
    // given.
    const QString rerunChoice = parser.value(rerun);
    const std::optional<common::RerunChoice> choice = common::rerunChoiceNamed(rerunChoice);
    if (parser.isSet(rerun) && !choice)
        return usageError(console,
                          QStringLiteral("--rerun takes update, missing or all"),
                          parser.helpText());
    const QString formatName = parser.value(format);
    if (formatName != QLatin1String("text") && formatName != QLatin1String("json"))
        return usageError(console, QStringLiteral("--format takes text or json"), parser.helpText());
    const bool json = formatName == QLatin1String("json");
    if (parser.isSet(verbose) && parser.isSet(quiet))
        return usageError(console,
                          QStringLiteral("--verbose and --quiet exclude each other"),
                          parser.helpText());
    // The earlier check means at most one of quiet and verbose is set here; with neither, the
    // detail is Normal.
    const Detail detail = parser.isSet(quiet) ? Detail::Quiet
        : parser.isSet(verbose)               ? Detail::Verbose
                                              : Detail::Normal;

    const std::unique_ptr<JobContext> job = openJobContext(console);
    if (!job)
        return UsageError;
    ConsoleUserInterface &ui = job->ui;
    // The options answer the import's questions ahead of time, so the console interface does not
    // ask them; the rerun choice is stored as its enum's integer, and the other two questions get
    // a fixed answer.
    if (choice)
        ui.setAnswer(common::Question::Rerun, int(*choice));
    if (parser.isSet(overwriteEdited))
        ui.setAnswer(common::Question::EditedSince, 0);
    if (parser.isSet(companyChanged))
        ui.setAnswer(common::Question::CompanyChanged, 0);
    // In JSON mode messages go to standard error, so standard output holds nothing but the JSON
    // document; quiet makes the interface both quiet and errors-only.
    ui.setStagesOnly(true);
    ui.setMessagesToErrorStream(json);
    ui.setQuiet(detail == Detail::Quiet);
    ui.setErrorsOnly(detail == Detail::Quiet);

    const QString path = std::get<QString>(file);
    // The request and response are in the logs; nothing here shows them again.
    job->state.keepImportTexts = false;
    // The company check, the check in the import's session, the approval and the journal are all
    // set before start, which runs the import from these settings.
    importing::ImportRun importRun(job->state, job->store, ui, job->factory);
    importRun.setCompanyCheck(true);
    // The command line prints the check and goes on: the check asks in the import's session.
    importRun.setCheckInImportSession(true);
    // The console interface decides from the job check's report whether the import goes ahead; ui
    // is captured by reference and lives in job, which outlives importRun in this function.
    importRun.setApproval(
        [&ui](const importing::JobCheck &report) { return ui.approveImport(report); });
    // A journal that cannot be opened does not stop the import; the run is then not recorded, and
    // recordedRun stays zero below.
    const auto journal = journal::Journal::open();
    if (journal)
        importRun.setJournal(journal.value());
    else
        console.err << journal.error() << "\nThe import goes ahead without a record in the journal."
                    << Qt::endl;
    ui.setStage(QStringLiteral("Checking the job..."));
    // start takes the file's bare name for display and its full path for reading, and returns how
    // far the import got.
    const importing::ImportOutcome outcome = importRun.start(QFileInfo(path).fileName(), path);
    if (outcome == importing::ImportOutcome::Completed)
        ui.setStage(QStringLiteral("Done."));
    // Ends the rewritten progress line before anything else is printed, so later output does not
    // land on the status line.
    ui.endStatusLine();

    const QList<qbxml::ResultRecord> &results = job->state.results;
    const int status = exitStatus(outcome, results);
    // The hint follows the question that was declined; any question other than Rerun and
    // EditedSince gets the company-changed hint.
    if (outcome == importing::ImportOutcome::Declined) {
        if (ui.declined() == common::Question::Rerun)
            console.err << "Nothing was sent. To import the job again, give --rerun update "
                           "(change what was imported in place), --rerun missing (import what "
                           "is missing) or --rerun all (import everything again)."
                        << Qt::endl;
        else if (ui.declined() == common::Question::EditedSince)
            console.err << "Nothing was sent. Give --overwrite-edited to update them anyway."
                        << Qt::endl;
        else
            console.err << "Nothing was sent. Give --company-changed-ok to import into the "
                           "company file that is open now."
                        << Qt::endl;
    }
    // The request and response logs are the record of what was sent; say where they are, since
    // an installed program keeps them in the user's data folder rather than beside itself.
    const bool logsWritten = outcome != importing::ImportOutcome::Refused
        && outcome != importing::ImportOutcome::Stopped;
    // The folder is computed for every outcome, but it is printed only where logs are written: in
    // JSON through logsWritten, in text only for NotSent and Completed.
    const QString logFolder = QDir::toNativeSeparators(common::dataFolder());
    // recordedRun is nonzero only when the journal recorded this run, and quiet output leaves the
    // line out.
    if (importRun.recordedRun() && detail != Detail::Quiet)
        console.err << "Recorded as run " << importRun.recordedRun() << " in the journal."
                    << Qt::endl;

    // In the JSON document every unknown value is null rather than an empty string: the job, the
    // run, the company, the estimate, the summary for an import that did not complete, and the log
    // folder where no logs were written.
    if (json) {
        QJsonArray problems;
        for (const importing::Problem &problem : ui.checkProblems())
            problems.append(problemJson(problem));
        // The job name is read from the customer record at customerIndex; the company shown is the
        // one open in QuickBooks, or the configured company file when none was read.
        const QString &jobName = job->state.records.customers[qbxml::customerIndex].jobFullName;
        const QString company = job->state.openCompanyFile.isEmpty()
            ? job->state.settings.companyFile
            : job->state.openCompanyFile;
        printJson(console.out,
                  {{QStringLiteral("version"), jsonVersion},
                   {QStringLiteral("command"), QStringLiteral("import")},
                   {QStringLiteral("file"), QFileInfo(path).absoluteFilePath()},
                   {QStringLiteral("job"), jobName.isEmpty() ? QJsonValue() : QJsonValue(jobName)},
                   {QStringLiteral("outcome"), outcomeName(outcome)},
                   {QStringLiteral("run"),
                    importRun.recordedRun() ? QJsonValue(importRun.recordedRun()) : QJsonValue()},
                   {QStringLiteral("company"),
                    company.isEmpty() ? QJsonValue() : QJsonValue(company)},
                   {QStringLiteral("estimate"),
                    job->state.estimateNumber.isEmpty() ? QJsonValue()
                                                        : QJsonValue(job->state.estimateNumber)},
                   {QStringLiteral("counts"), countsJson(results)},
                   {QStringLiteral("summary"),
                    outcome == importing::ImportOutcome::Completed
                        ? QJsonValue(importing::summaryLine(results))
                        : QJsonValue()},
                   {QStringLiteral("problems"), problems},
                   {QStringLiteral("records"), recordsJson(results)},
                   {QStringLiteral("logFolder"), logsWritten ? QJsonValue(logFolder) : QJsonValue()},
                   {QStringLiteral("exitStatus"), status}});
        return status;
    }

    // In text mode a stopped import prints no result lines, and a declined one prints them but no
    // log folder and no summary, since the hint was already given on standard error.
    if (outcome == importing::ImportOutcome::Stopped)
        return status;
    printResultLines(console.out, results, detail);
    if (outcome == importing::ImportOutcome::Declined)
        return status;
    // A refused import prints its result lines but no log folder, since nothing was sent and no
    // logs were written.
    if (outcome != importing::ImportOutcome::Refused && detail != Detail::Quiet)
        console.out << "Log files: " << logFolder << '\n';
    if (outcome == importing::ImportOutcome::Completed)
        printImportSummary(console.out, results);
    console.out.flush();
    return status;
}

} // namespace cli
