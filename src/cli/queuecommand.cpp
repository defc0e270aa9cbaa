// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands.h"
#include "consoleuserinterface.h"
#include "resultjson.h"
#include "resultlines.h"

#include "common/programfolder.h"

#include "import/importrun.h"
#include "import/jobcheck.h"
#include "import/outcomes.h"
#include "journal/journal.h"
#include "qbxml/jobstate.h"
#include "service/jobqueue.h"
#include "settings/settingsstore.h"
#include "source/bidloreader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTextStream>

namespace cli {

namespace {

// Printed for --help or -h and with every usage error; runQueue parses its arguments by hand, so
// this text is its only help.
const char *const queueHelp
    = "Usage: corvix-cli queue FILE [--rerun update|missing|all] [--company-changed-ok]\n"
      "       corvix-cli queue --list\n"
      "       corvix-cli queue --show N [--format text|json]\n"
      "       corvix-cli queue --retry N [--rerun update|missing|all] [--company-changed-ok]\n"
      "\n"
      "The jobs that the Web Connector service (corvix-cli serve) sends to QuickBooks the next\n"
      "time the QuickBooks Web Connector calls it. Every run is recorded in the run journal\n"
      "(see the history command) with the company file the Web Connector had open.\n"
      "\n"
      "FILE        Checks the Bidlo import file as an import would (the start checks, the\n"
      "            reader and the job's check of the file and the settings; QuickBooks itself\n"
      "            is not asked) and queues a copy of it. An error stops it.\n"
      "--list      Every job with its state and outcome. States: waiting; running (a session\n"
      "            has it, nothing sent yet); sent (handed to QuickBooks, but its answer never\n"
      "            came: check the company before sending it again); done; failed.\n"
      "--show N    The messages and result records of job N, as 'import' prints them.\n"
      "            With --format json: one JSON document with the job, its run in the\n"
      "            journal and that run's records (README.md describes it).\n"
      "--retry N   Sends a sent or failed job again at the next session, with the answers\n"
      "            given now (those given before are dropped).\n"
      "\n"
      "Nobody can answer the import's questions while the service runs a job, so the answers\n"
      "go with the job; a question without one stops the job before anything is sent, and\n"
      "'--show N' tells what was found:\n"
      "--rerun update|missing|all  When the job was imported into this company before (or\n"
      "            QuickBooks holds an estimate for its customer:job): 'update' changes the\n"
      "            estimate and purchase orders in place (it stops when one was edited in\n"
      "            QuickBooks since), 'missing' imports what is missing (no second estimate,\n"
      "            no second purchase order for a vendor that has one), 'all' imports\n"
      "            everything again.\n"
      "--company-changed-ok    Import even though the job's last import went into another\n"
      "            company file than the one the Web Connector has open.\n"
      "\n"
      "The queue lives in the user's data folder (CORVIX_HOME, when set).\n";

// The answers as the options that gave them, or empty.
QString answerOptions(const service::JobAnswers &answers)
{
    // For example, rerun "update" with the company change allowed gives "--rerun update
    // --company-changed-ok"; no answers give an empty string, which the callers use to leave out
    // the answers text.
    QStringList options;
    if (!answers.rerun.isEmpty())
        options.append(QStringLiteral("--rerun ") + answers.rerun);
    if (answers.companyChangedOk)
        options.append(QStringLiteral("--company-changed-ok"));
    return options.join(QLatin1Char(' '));
}

// Runs the checks an import would run, without QuickBooks: start checks, reading the file, then
// the job's check; only a file that passes all three is copied into the queue.
int queueFile(const QString &path, const service::JobAnswers &answers, Console console)
{
    // Every call works on its own interface, settings store and job state; the settings are loaded
    // into the state before any check reads them.
    ConsoleUserInterface ui(console.out, console.err, console.errIsTerminal);
    settings::SettingsStore store;
    qbxml::JobState state;
    state.settings.load(store);
    // The checks of the Import File button and the reader decide whether the job can go; the
    // request processor is not reached.
    importing::ImportRun importRun(state, store, ui, [] {
        return std::unique_ptr<processor::RequestProcessor>();
    });
    // A failed start check ends the command with Failure before the file is read.
    if (!importRun.passesStartChecks(QFileInfo(path).fileName(), path))
        return Failure;
    // The interface turns quiet only after the start checks, so the reading and the later steps
    // run quietly.
    ui.setQuiet(true);
    if (!source::readBidloFile(path, state.jobTable, ui))
        return Failure;
    // The job's check of the file and the settings, as an import runs it; the company is on
    // another computer, so it is not asked. Errors stop the job from being queued, since the
    // import would refuse it anyway; warnings are shown and the job goes in.
    const importing::JobCheck report = importing::checkJob(path, state.settings, store);
    // Problems of Error severity go to standard error and all others to standard output, each
    // printed as "severity: text".
    for (const importing::Problem &problem : report.problems) {
        QTextStream &stream
            = problem.severity == importing::Severity::Error ? console.err : console.out;
        stream << importing::severityName(problem.severity) << ": "
               << importing::problemText(problem) << Qt::endl;
    }
    if (report.hasErrors()) {
        console.err << "ERROR: The job was not queued: the check found "
                    << report.count(importing::Severity::Error) << " error(s)." << Qt::endl;
        return Failure;
    }

    // The file is opened again and its bytes are handed to the queue, so the queued job holds its
    // contents as they were now, whatever later happens to the file.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        console.err << "ERROR: Cannot read " << QDir::toNativeSeparators(path) << ": "
                    << file.errorString() << Qt::endl;
        return Failure;
    }
    // add returns the new job's id or an error text; the absolute path is stored with native
    // separators, for display.
    service::JobQueue queue;
    const common::Result<qint64> id
        = queue.add(QFileInfo(path).fileName(),
                    file.readAll(),
                    QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()),
                    answers);
    if (!id) {
        console.err << "ERROR: " << id.error() << Qt::endl;
        return Failure;
    }
    console.out << "Queued job " << *id << ": " << QFileInfo(path).fileName();
    if (const QString options = answerOptions(answers); !options.isEmpty())
        console.out << " (answers: " << options << ')';
    console.out << Qt::endl;
    return Success;
}

// Prints one tab-separated line per job: id, state name, local queue time to the minute, file
// name, and the outcome only when there is one.
int listJobs(Console console)
{
    service::JobQueue queue;
    const common::Result<QList<service::QueuedJob>> jobs = queue.list();
    if (!jobs) {
        console.err << "ERROR: " << jobs.error() << Qt::endl;
        return Failure;
    }
    if (jobs->isEmpty()) {
        console.out << "The queue is empty." << Qt::endl;
        return Success;
    }
    for (const service::QueuedJob &job : *jobs) {
        console.out << job.id << '\t' << service::jobStateName(job.state) << '\t'
                    << job.queuedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                    << '\t' << job.fileName;
        if (!job.outcome.isEmpty())
            console.out << '\t' << job.outcome;
        console.out << '\n';
    }
    console.out.flush();
    return Success;
}

// The job's latest run in the journal, with its records; nothing when the journal has none (a
// job that was not sent, or a journal that cannot be read).
std::optional<journal::RunEntry> runOfJob(qint64 id)
{
    const auto opened = journal::Journal::open();
    if (!opened)
        return std::nullopt;
    qint64 number = 0;
    // The loop keeps the last matching run in the order runs() gives, so when runs 4 and 9 both
    // came from job 3, the result is whichever of them is listed later. Zero marks that no run
    // matched.
    for (const journal::RunEntry &run : opened.value()->runs()) {
        if (run.serviceJob == id)
            number = run.number;
    }
    return number ? opened.value()->run(number) : std::nullopt;
}

// queue --show N --format json: the job, its messages, and the records of its run as the
// journal keeps them (the stored report's records where the journal has no run of it).
int showJobJson(const service::QueuedJob &job, Console console)
{
    const std::optional<journal::RunEntry> run = runOfJob(job.id);
    // The journal's records are used when a run exists, otherwise the report stored with the job.
    const QList<qbxml::ResultRecord> records = run ? resultRecords(*run) : job.report.results;
    // The exit status comes from the stored report's results, even when the records printed are
    // the journal's.
    const int status = importing::anyFailure(job.report.results) ? Failure : Success;
    QJsonArray messages;
    for (const service::JobMessage &message : job.report.messages) {
        // Critical and exclamation icons mark a message as a problem; every other icon gives
        // false.
        const bool problem = message.icon == common::MessageIcon::Critical
            || message.icon == common::MessageIcon::Exclamation;
        messages.append(QJsonObject{{QStringLiteral("text"), message.text},
                                    {QStringLiteral("problem"), problem}});
    }
    // The estimate is whatever the records show as created, or null in the JSON when they hold
    // none.
    const QString estimate = createdEstimate(records);
    printJson(console.out,
              {{QStringLiteral("version"), jsonVersion},
               {QStringLiteral("command"), QStringLiteral("queue --show")},
               {QStringLiteral("queued"), job.id},
               {QStringLiteral("file"), job.sourcePath.isEmpty() ? job.fileName : job.sourcePath},
               {QStringLiteral("state"), service::jobStateName(job.state)},
               {QStringLiteral("answers"), answerOptions(job.answers)},
               {QStringLiteral("outcome"), job.outcome},
               {QStringLiteral("run"), run ? QJsonValue(run->number) : QJsonValue()},
               {QStringLiteral("job"), run ? QJsonValue(run->jobName) : QJsonValue()},
               {QStringLiteral("company"), run ? QJsonValue(run->companyFile) : QJsonValue()},
               {QStringLiteral("estimate"),
                estimate.isEmpty() ? QJsonValue() : QJsonValue(estimate)},
               {QStringLiteral("counts"), countsJson(records)},
               {QStringLiteral("messages"), messages},
               {QStringLiteral("records"), recordsJson(records)},
               {QStringLiteral("logFolder"), QDir::toNativeSeparators(common::dataFolder())},
               {QStringLiteral("exitStatus"), status}});
    return status;
}

int showJob(qint64 id, bool json, Console console)
{
    service::JobQueue queue;
    // The outer result fails when the queue cannot be read; an empty inner optional means the
    // queue holds no job with this id.
    const common::Result<std::optional<service::QueuedJob>> found = queue.job(id);
    if (!found) {
        console.err << "ERROR: " << found.error() << Qt::endl;
        return Failure;
    }
    if (!found->has_value()) {
        console.err << "ERROR: There is no job " << id << " in the queue." << Qt::endl;
        return Failure;
    }
    const service::QueuedJob &job = **found;
    if (json)
        return showJobJson(job, console);
    console.out << "Job " << job.id << ": " << job.fileName << " ("
                << service::jobStateName(job.state);
    if (!job.outcome.isEmpty())
        console.out << ": " << job.outcome;
    console.out << ')' << Qt::endl;
    if (const QString options = answerOptions(job.answers); !options.isEmpty())
        console.out << "Answers: " << options << Qt::endl;
    // The messages the import showed, then its records, as 'import' prints them.
    ConsoleUserInterface ui(console.out, console.err, console.errIsTerminal);
    for (const service::JobMessage &message : job.report.messages)
        ui.showMessage(message.text, message.icon, message.title);
    // The status follows printResultLines, true when a record is an error, as for the other
    // commands.
    return printResultLines(console.out, job.report.results) ? Failure : Success;
}

int retryJob(qint64 id, const service::JobAnswers &answers, Console console)
{
    service::JobQueue queue;
    // The outer result fails when the queue cannot be changed; a false value means the job's state
    // was neither sent nor failed, so nothing changed.
    const common::Result<bool> retried = queue.retry(id, answers);
    if (!retried) {
        console.err << "ERROR: " << retried.error() << Qt::endl;
        return Failure;
    }
    if (!*retried) {
        console.err << "ERROR: Job " << id
                    << " is not sent or failed; only those can be queued again." << Qt::endl;
        return Failure;
    }
    console.out << "Job " << id << " waits to be sent again";
    if (const QString options = answerOptions(answers); !options.isEmpty())
        console.out << " (answers: " << options << ')';
    console.out << '.' << Qt::endl;
    return Success;
}

} // namespace

// Parses its arguments by hand rather than with QCommandLineParser, since the answers may stand
// anywhere and the first remaining argument picks the action.
int runQueue(const QStringList &arguments, Console console)
{
    const QString help = QString::fromLatin1(queueHelp);
    // Help anywhere among the arguments wins over everything else, even after FILE or with options
    // that are wrong.
    if (arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"))) {
        console.out << help << Qt::flush;
        return Success;
    }
    // The answers may stand anywhere after the command; the rest is FILE, or one of the options
    // with its job number.
    service::JobAnswers answers;
    bool anyAnswer = false;
    std::optional<QString> format;
    QStringList rest;
    for (qsizetype index = 0; index < arguments.size(); ++index) {
        const QString &argument = arguments.at(index);
        if (argument == QLatin1String("--format")
            || argument.startsWith(QLatin1String("--format="))) {
            // Both "--format json" and "--format=json" are accepted; when --format is the last
            // argument, arguments.value past the end gives an empty string, which fails the check
            // below.
            format = argument.contains(QLatin1Char('=')) ? argument.section(QLatin1Char('='), 1)
                                                         : arguments.value(++index);
            if (format != QLatin1String("text") && format != QLatin1String("json"))
                return usageError(console, QStringLiteral("--format takes text or json"), help);
        } else if (argument == QLatin1String("--company-changed-ok")) {
            answers.companyChangedOk = true;
            anyAnswer = true;
        } else if (argument == QLatin1String("--rerun")
                   || argument.startsWith(QLatin1String("--rerun="))) {
            // The value is checked through rerunChoiceNamed but stored as the text given, so
            // answerOptions repeats it as the user wrote it: "--rerun=update" stores "update".
            const QString value = argument.contains(QLatin1Char('='))
                ? argument.section(QLatin1Char('='), 1)
                : arguments.value(++index);
            if (!common::rerunChoiceNamed(value))
                return usageError(console,
                                  QStringLiteral("--rerun takes update, missing or all"),
                                  help);
            answers.rerun = value;
            anyAnswer = true;
        } else {
            // Everything else, unknown options included, is kept in order and judged by its
            // position below.
            rest.append(argument);
        }
    }
    const QString first = rest.value(0);
    // --format is accepted only with --show; with FILE, --list or --retry it is a usage error.
    if (format && first != QLatin1String("--show"))
        return usageError(console, QStringLiteral("--format goes with --show N"), help);
    if (first == QLatin1String("--list") || first == QLatin1String("--show")) {
        // The answers belong only to actions that send a job, so --list and --show refuse them.
        if (anyAnswer)
            return usageError(console,
                              QStringLiteral("--rerun and --company-changed-ok go with FILE or "
                                             "--retry N"),
                              help);
    }
    if (first == QLatin1String("--list")) {
        if (rest.size() != 1)
            return usageError(console, QStringLiteral("queue --list takes nothing more"), help);
        return listJobs(console);
    }
    if (first == QLatin1String("--show") || first == QLatin1String("--retry")) {
        bool read = false;
        // A missing job number gives an empty string, which does not parse, so "queue --show"
        // alone is a usage error, and so is "queue --retry 0".
        const qint64 id = rest.value(1).toLongLong(&read);
        if (rest.size() != 2 || !read || id <= 0)
            return usageError(console,
                              QStringLiteral("queue %1 takes a job number").arg(first),
                              help);
        return first == QLatin1String("--show")
            ? showJob(id, format == QLatin1String("json"), console)
            : retryJob(id, answers, console);
    }
    // FILE must be the only argument left and must not start with '-', so an unknown option such
    // as "--lst" is a usage error rather than a file name.
    if (rest.size() != 1 || first.startsWith(QLatin1Char('-')))
        return usageError(console,
                          QStringLiteral("queue takes FILE, --list, --show N or "
                                         "--retry N"),
                          help);
    return queueFile(first, answers, console);
}

} // namespace cli
