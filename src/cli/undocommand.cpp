// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands.h"
#include "commandsupport.h"

#include "resultjson.h"

#include "common/programfolder.h"
#include "journal/journal.h"
#include "undo/undo.h"

#include <QCommandLineParser>
#include <QDir>
#include <QJsonArray>
#include <QTextStream>

namespace cli {

namespace {

// Shown as the application description when undo is run with --help.
const char *const undoDescription
    = "Undoes one import recorded in the run journal (the last import when no RUN is given): "
      "shows what it will do and asks, then deletes what that run created (purchase orders, the "
      "estimate, items deepest first, the sales-tax item, vendors, the job, the customer, "
      "accounts), each only while nothing else uses it, puts back the values of the items it "
      "modified, and takes back the custom values it added, changed or removed on items it did "
      "not create. A record changed in QuickBooks since the run is left as it is. The undo is "
      "recorded in the journal; a run is undone once.\n"
      "Exit status: 0 when everything planned was done, 1 when the undo could not be done or "
      "QuickBooks refused a part of it, 2 for a usage error.";

// What an undo planned and did, for its JSON document.
struct UndoReport
{
    // Stays "failed" when planning fails or a ProcessorError stops the undo; the other paths set
    // nothingToUndo, declined, partlyUndone or undone.
    QString outcome = QStringLiteral("failed");
    // The plan's description text, split into lines when the JSON document is built.
    QString plan;
    QStringList lines;
    // The journal number the undo itself was recorded as; 0 means it was not recorded, which gives
    // the outcome partlyUndone and a null "run" in the JSON.
    qint64 run = 0;
};

} // namespace

int runUndo(const QStringList &arguments, Console console)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(undoDescription));
    parser.addHelpOption();
    const QCommandLineOption yes({QStringLiteral("yes"), QStringLiteral("y")},
                                 QStringLiteral("Do not ask before undoing (needed without a "
                                                "terminal)."));
    parser.addOption(yes);
    const QCommandLineOption format(QStringLiteral("format"),
                                    QStringLiteral(
                                        "text (the default) or json: one JSON document on "
                                        "standard output with the run undone, the undo's own run, "
                                        "the plan, what was done and every record (README.md "
                                        "describes it); the question and messages go to standard "
                                        "error."),
                                    QStringLiteral("text|json"),
                                    QStringLiteral("text"));
    parser.addOption(format);
    parser.addPositionalArgument(QStringLiteral("RUN"),
                                 QStringLiteral("The number of the import to undo."),
                                 QStringLiteral("[RUN]"));
    QString help;
    // A returned status ends the command with that status; otherwise help holds the text that
    // later usage errors print.
    if (const std::optional<int> status
        = parseCommandLine(parser,
                           arguments,
                           console,
                           QStringLiteral("Usage: corvix-cli [--processor NAME] undo [RUN] [--yes] "
                                          "[--format text|json]"),
                           help))
        return *status;
    const QString formatName = parser.value(format);
    if (formatName != QLatin1String("text") && formatName != QLatin1String("json"))
        return usageError(console, QStringLiteral("--format takes text or json"), help);
    const bool json = formatName == QLatin1String("json");
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1)
        return usageError(console, QStringLiteral("undo takes at most one RUN"), help);
    // 0 means no RUN was given; it is passed to runToUndo as is, which picks the run when none was
    // named.
    qint64 number = 0;
    if (!positional.isEmpty()) {
        bool ok = false;
        number = positional.first().toLongLong(&ok);
        // toLongLong fails on anything but a whole number, and zero and negatives are refused, so
        // 0 can only mean RUN was absent.
        if (!ok || number <= 0)
            return usageError(console,
                              QStringLiteral("RUN is a run's number, as history lists it"),
                              help);
    }
    // Deleting cannot be undone in turn: without a terminal to ask on, only --yes lets it go.
    if (!parser.isSet(yes) && !isTerminal(stdin)) {
        // Refused with exit status 2 before the journal or QuickBooks is opened.
        console.err << "corvix-cli: undo deletes records from QuickBooks and asks before it does; "
                       "without a terminal to ask on, give --yes to go ahead."
                    << Qt::endl;
        return UsageError;
    }

    const auto opened = journal::Journal::open();
    if (!opened) {
        console.err << opened.error() << Qt::endl;
        return Failure;
    }
    // The reference lives on what opened holds, which lasts until the function returns.
    journal::Journal &journal = *opened.value();
    const common::Result<journal::RunEntry> run = undo::runToUndo(journal, number);
    if (!run) {
        console.err << run.error() << Qt::endl;
        return Failure;
    }
    const std::unique_ptr<JobContext> job = openJobContext(console);
    if (!job)
        return UsageError;
    // In JSON mode the job's messages go to standard error so standard output holds only the
    // document.
    job->ui.setMessagesToErrorStream(json);
    // With --format json, the plan and the lines a person reads go into the document instead.
    QString discarded;
    // discard takes in and drops what text mode would print; report keeps the same content for the
    // document.
    QTextStream discard(&discarded);
    QTextStream &out = json ? discard : console.out;

    UndoReport report;
    // An immediately invoked lambda lets every early return give a status while report keeps what
    // was reached, so the JSON document is still printed on every path, a ProcessorError included.
    const int status = [&] {
        try {
            const common::Result<undo::UndoPlan> plan
                = undo::planUndo(*run, job->factory, job->state, job->ui);
            if (!plan) {
                console.err << plan.error() << Qt::endl;
                return Failure;
            }
            report.plan = plan->description();
            out << report.plan << Qt::flush;
            // An empty plan ends with status 1, not 0, and asks nothing.
            if (plan->isEmpty()) {
                report.outcome = QStringLiteral("nothingToUndo");
                console.err << "Nothing was undone." << Qt::endl;
                return Failure;
            }
            // askYes is reached only without --yes, and the check above has by then ensured a
            // terminal.
            if (!parser.isSet(yes) && !askYes(console, QStringLiteral("Undo this import?"))) {
                report.outcome = QStringLiteral("declined");
                console.err << "Nothing was undone." << Qt::endl;
                return Failure;
            }
            // carryOutUndo writes the undo's own run number into report.run; it stays 0 when the
            // undo was not recorded.
            report.lines
                = undo::carryOutUndo(*plan, journal, job->factory, job->state, job->ui, &report.run);
            bool refused = false;
            // A refused part is recognised only by the prefix of its line: "Kept ", "Not put back"
            // or "Not removed"; other wording for a refusal would not be counted here.
            for (const QString &line : std::as_const(report.lines)) {
                out << line << '\n';
                refused = refused || line.startsWith(QLatin1String("Kept "))
                    || line.startsWith(QLatin1String("Not put back"))
                    || line.startsWith(QLatin1String("Not removed"));
            }
            if (report.run)
                out << "Recorded as run " << report.run << " in the journal.\n";
            out.flush();
            // For example, plain lines and run 7 recorded give undone and status 0; one line
            // starting "Kept " gives partlyUndone and status 1.
            report.outcome = refused || !report.run ? QStringLiteral("partlyUndone")
                                                    : QStringLiteral("undone");
            return refused || !report.run ? Failure : Success;
        } catch (const processor::ProcessorError &error) {
            console.err << "The undo stopped: " << error.description()
                        << "\nThe journal's history and the company show what was done."
                        << Qt::endl;
            return Failure;
        }
    }();
    // Text mode ends here; the rest builds the JSON document.
    if (!json)
        return status;

    // The undo's records are its journal entry's, as QuickBooks answered them.
    QList<qbxml::ResultRecord> records;
    // Records come only from the undo's own journal entry; with run 0 the counts and records are
    // built from an empty list.
    if (report.run) {
        if (const std::optional<journal::RunEntry> entry = journal.run(report.run))
            records = resultRecords(*entry);
    }
    // "plan" splits the description on newlines and drops empty lines; "run" is null when the undo
    // was not recorded.
    printJson(console.out,
              {{QStringLiteral("version"), jsonVersion},
               {QStringLiteral("command"), QStringLiteral("undo")},
               {QStringLiteral("undoes"), run->number},
               {QStringLiteral("job"), run->jobName},
               {QStringLiteral("outcome"), report.outcome},
               {QStringLiteral("run"), report.run ? QJsonValue(report.run) : QJsonValue()},
               {QStringLiteral("company"), run->companyFile},
               {QStringLiteral("plan"),
                QJsonArray::fromStringList(
                    report.plan.split(QLatin1Char('\n'), Qt::SkipEmptyParts))},
               {QStringLiteral("lines"), QJsonArray::fromStringList(report.lines)},
               {QStringLiteral("counts"), countsJson(records)},
               {QStringLiteral("records"), recordsJson(records)},
               {QStringLiteral("logFolder"), QDir::toNativeSeparators(common::dataFolder())},
               {QStringLiteral("exitStatus"), status}});
    return status;
}

} // namespace cli
