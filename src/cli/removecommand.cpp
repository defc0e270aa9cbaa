// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands.h"
#include "commandsupport.h"
#include "resultjson.h"
#include "resultlines.h"

#include "common/programfolder.h"

#include "journal/journal.h"
#include "removal/jobremoval.h"
#include "removal/removaljournal.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

namespace cli {

namespace {

// Runs the remove command: it reads the arguments, loads the job's items, estimates and purchase
// orders through removal::JobRemoval, and then either lists them or deletes a selection of them.
// runRemove parses the arguments, refuses to delete without a terminal unless --yes is given,
// opens the job context and calls removeRecords. removeRecords loads the lists, checks the
// selection against them, asks for confirmation, deletes, and compares the lists loaded before and
// after. A RemoveReport is filled along that path; with --format json it becomes one JSON
// document, and the text that would otherwise be printed goes to a discarded stream. When the
// journal opens, it supplies the lookup and the recorder for the deletions, and the new removal
// run's records are added to the report.
const char *const removeHelp
    = "Usage: corvix-cli [--processor NAME] remove FILE [--items NAME...] [--estimates REF...]\n"
      "                  [--pos REF...] [--all] [--yes] [--format text|json]\n"
      "\n"
      "Removes records of a job from QuickBooks, as the removal window does. Reads the Bidlo\n"
      "import file and asks QuickBooks for the job's items, estimates and purchase orders.\n"
      "Without a selection it lists them, as the window lists them. With one it deletes the\n"
      "records named, in one request document (purchase orders, then estimates, then items,\n"
      "sub-items before their parents), and lists what is left.\n"
      "\n"
      "Options:\n"
      "  --items NAME...      Items by full name, as listed (e.g. \"Prairie:Walls:Stud\").\n"
      "  --estimates REF...   Estimates by reference number.\n"
      "  --pos REF...         Purchase orders by reference number.\n"
      "  --all                Everything listed.\n"
      "  --yes, -y            Do not ask before deleting (needed without a terminal).\n"
      "  --format FORMAT      text (the default) or json: one JSON document on standard\n"
      "                       output with the lists, what was deleted and left, the run and\n"
      "                       every result record (README.md describes it).\n"
      "  --help, -h           Show this help.\n"
      "\n"
      "A selection option takes every following argument up to the next option; FILE comes\n"
      "first. A name that starts with '-' is given as --items=NAME. Nothing is deleted while\n"
      "QuickBooks holds none of the job's items (the removal window does nothing then).\n"
      "\n"
      "Exit status: 0 when everything named was deleted (or, without a selection, the lists\n"
      "were read); 1 when the load or the deletion failed, a named record is not listed or is\n"
      "still listed afterwards, or any result record is an error; 2 for a usage error.\n";

// Filled by parseArguments: named collects the --items, --estimates and --pos values, and json is
// true only for --format json.
struct RemoveOptions
{
    // The single positional argument; it stays empty when --help is given, because parsing returns
    // before FILE is checked.
    QString path;
    removal::RemovalSelection named;
    // When set, it overrides the names in named: chosenSelection then takes every listed entry.
    bool all = false;
    // Skips the prompt in confirmed, and lets runRemove go ahead without a terminal.
    bool yes = false;
    bool help = false;
    bool json = false;
};

// What a removal found and did, for its JSON document.
struct RemoveReport
{
    // Starts as failed. removeRecords sets listed, nothingSelected, refused, declined or removed
    // on the paths that reach them, so a failed load keeps failed.
    QString outcome = QStringLiteral("failed");
    // The lists loaded before any deletion; left holds those loaded after it. Each stays empty,
    // and is written as null, when its stage is not reached.
    std::optional<removal::ExistingRecordLists> listed;
    std::optional<removal::RemovalSelection> selected;
    std::optional<removal::ExistingRecordLists> left;
    QStringList notDeleted;
    // Number of the journal's removal run; 0 means none was found, and the JSON then writes null.
    qint64 run = 0;
    // The records of the lists' queries and, from the journal's entry, of the deletions; none
    // when nothing was deleted.
    std::optional<QList<qbxml::ResultRecord>> records;
};

// Reads the arguments; returns the usage error's message, or nothing when they are sound.
std::optional<QString> parseArguments(const QStringList &arguments, RemoveOptions &options)
{
    // Points at the list that bare arguments are appended to after a selection option given
    // without '='; it is null while bare arguments are positional.
    QStringList *values = nullptr;
    QString valueOption;
    // Rejects a selection option that collected nothing, as in "--items --all" or "--estimates" at
    // the end; it is checked at the next option and after the loop.
    const auto checkValuesGiven = [&]() -> std::optional<QString> {
        if (values && values->isEmpty())
            return QStringLiteral("%1 needs at least one value").arg(valueOption);
        return std::nullopt;
    };
    QStringList positional;
    std::optional<QString> format;
    // Set by a bare --format, so the next argument becomes its value even when it starts with '-'.
    bool formatNext = false;
    for (const QString &argument : arguments) {
        if (formatNext) {
            format = argument;
            formatNext = false;
            continue;
        }
        // A lone '-' counts as a value. Any other argument starting with '-' ends the running
        // selection, which is why a name starting with '-' has to be given as --items=NAME.
        if (!argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            if (values)
                values->append(argument);
            else
                positional.append(argument);
            continue;
        }
        if (const std::optional<QString> error = checkValuesGiven())
            return error;
        values = nullptr;

        // For "--items=A=B" the name is "--items", and section 1 onward gives the value "A=B".
        const QString name = argument.section(QLatin1Char('='), 0, 0);
        const bool hasValue = argument.contains(QLatin1Char('='));
        QStringList *list = nullptr;
        if (name == QLatin1String("--items"))
            list = &options.named.items;
        else if (name == QLatin1String("--estimates"))
            list = &options.named.estimates;
        else if (name == QLatin1String("--pos"))
            list = &options.named.purchaseOrders;

        if (name == QLatin1String("--format")) {
            if (hasValue)
                format = argument.section(QLatin1Char('='), 1);
            else
                formatNext = true;
        } else if (list) {
            if (hasValue) {
                list->append(argument.section(QLatin1Char('='), 1));
            } else {
                values = list;
                valueOption = name;
            }
        } else if (hasValue) {
            // Non-selection flags and unknown options that carry '=' end here: "--foo=1" reports
            // "--foo takes no value" rather than an unknown option.
            return QStringLiteral("%1 takes no value").arg(name);
        } else if (argument == QLatin1String("--all")) {
            options.all = true;
        } else if (argument == QLatin1String("--yes") || argument == QLatin1String("-y")) {
            options.yes = true;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            // Help does not stop the parse, so a later unknown option still reports a usage error.
            options.help = true;
        } else {
            return QStringLiteral("unknown option '%1'").arg(argument);
        }
    }
    if (const std::optional<QString> error = checkValuesGiven())
        return error;
    // A bare --format as the last argument leaves formatNext set.
    if (formatNext)
        return QStringLiteral("--format needs text or json");
    if (format && *format != QLatin1String("text") && *format != QLatin1String("json"))
        return QStringLiteral("--format takes text or json");
    // Comparing the optional gives false when no format was given, so text is the default.
    options.json = format == QLatin1String("json");
    // With --help the FILE check is skipped.
    if (options.help)
        return std::nullopt;
    // Bare arguments after a selection option go into that option's list. So "remove --all FILE"
    // works, because --all takes no values, but "remove --items A FILE" makes FILE an item and
    // reports a missing FILE.
    if (positional.size() != 1)
        return QStringLiteral("remove takes exactly one FILE, before the selection options");
    options.path = positional.first();
    return std::nullopt;
}

// Each entry with what it is beside it: "1  (2026-12-12, Smith:Kitchen, total 1250.00, run 3)".
void printList(QTextStream &out,
               const QString &heading,
               const QStringList &entries,
               const QStringList &descriptions)
{
    // Prints the heading with the count, e.g. "Items (2):", even when the list is empty.
    out << heading << " (" << entries.size() << "):\n";
    for (qsizetype index = 0; index < entries.size(); ++index) {
        out << "  " << entries.at(index);
        // value() gives an empty string past the end, so a shorter descriptions list just prints
        // no parenthesis.
        const QString description = descriptions.value(index);
        if (!description.isEmpty())
            out << "  (" << description << ')';
        out << '\n';
    }
}

void printLists(QTextStream &out, const removal::ExistingRecordLists &lists)
{
    printList(out, QStringLiteral("Items"), lists.items, lists.itemDescriptions);
    printList(out, QStringLiteral("Estimates"), lists.estimates, lists.estimateDescriptions);
    printList(out,
              QStringLiteral("Purchase orders"),
              lists.purchaseOrders,
              lists.purchaseOrderDescriptions);
    out.flush();
}

// The named entries that the list does not show (as often as they are named), with a label.
QStringList unlisted(const QString &label, const QStringList &named, const QStringList &listed)
{
    // Works on a copy and removes one match per name, so a name given twice needs two listed
    // entries: named [A, A] against listed [A] reports one missing "A".
    QStringList missing;
    QStringList available = listed;
    for (const QString &name : named) {
        if (!available.removeOne(name))
            missing.append(QStringLiteral("%1 \"%2\"").arg(label, name));
    }
    return missing;
}

// The named entries still listed after the deletion: more entries of the text are left than
// the list held before minus the times it was named.
QStringList stillListed(const QString &label,
                        const QStringList &named,
                        const QStringList &before,
                        const QStringList &after)
{
    QStringList left;
    QStringList seen;
    for (const QString &name : named) {
        // Each distinct name is judged once, with all its repetitions counted together.
        if (seen.contains(name))
            continue;
        seen.append(name);
        // A name listed 3 times before and named twice may leave 1 entry; 2 left means it is
        // reported. The clamp at 0 keeps the expected count from going negative.
        const qsizetype expected = std::max<qsizetype>(0, before.count(name) - named.count(name));
        if (after.count(name) > expected)
            left.append(QStringLiteral("%1 \"%2\"").arg(label, name));
    }
    return left;
}

void printSelection(QTextStream &err, const removal::RemovalSelection &selection)
{
    // Categories with no entries print no line.
    const auto line = [&err](const char *label, const QStringList &entries) {
        if (!entries.isEmpty())
            err << "  " << label << ": " << entries.join(QStringLiteral(", ")) << '\n';
    };
    // Printed in the order the help gives for the deletion: purchase orders, then estimates, then
    // items.
    line("Purchase orders", selection.purchaseOrders);
    line("Estimates", selection.estimates);
    line("Items", selection.items);
}

// The selection the options name: everything listed for --all.
removal::RemovalSelection chosenSelection(const RemoveOptions &options,
                                          const removal::ExistingRecordLists &listed)
{
    // --all takes the whole lists loaded before, even when names were given as well.
    if (options.all)
        return {listed.items, listed.estimates, listed.purchaseOrders};
    return options.named;
}

// Whether the selection can be deleted as it stands; prints why not, with the lists.
bool selectionDeletable(Console console,
                        const removal::RemovalSelection &selection,
                        const removal::ExistingRecordLists &before,
                        RemoveReport &report)
{
    // Setting refused first makes both early returns leave it. failed is put back only when the
    // deletion may go ahead, so a later failure reads as failed.
    report.outcome = QStringLiteral("refused");
    const QStringList missing = unlisted(QStringLiteral("item"), selection.items, before.items)
        + unlisted(QStringLiteral("estimate"), selection.estimates, before.estimates)
        + unlisted(QStringLiteral("purchase order"),
                   selection.purchaseOrders,
                   before.purchaseOrders);
    if (!missing.isEmpty()) {
        console.err << "ERROR: Nothing was removed. Not listed for this job: "
                    << missing.join(QStringLiteral(", ")) << Qt::endl;
        printLists(console.out, before);
        return false;
    }
    // Checked after the names, so an estimate or purchase order that is listed is still refused
    // while the item list is empty.
    if (before.items.isEmpty()) {
        console.err << "ERROR: Nothing was removed. QuickBooks holds none of the job's items, and "
                       "the removal only runs while it holds at least one."
                    << Qt::endl;
        printLists(console.out, before);
        return false;
    }
    report.outcome = QStringLiteral("failed");
    return true;
}

// Asks before deleting, unless --yes said so already.
bool confirmed(Console console,
               const RemoveOptions &options,
               const removal::RemovalSelection &selection)
{
    // Without --yes, runRemove has already required a terminal, so askYes has one to ask on.
    if (options.yes)
        return true;
    console.err << "About to delete from QuickBooks:\n";
    // The selection goes to the error stream, which keeps standard output for the lists or the
    // JSON document.
    printSelection(console.err, selection);
    if (askYes(console, QStringLiteral("Delete these records?")))
        return true;
    console.err << "Nothing was removed." << Qt::endl;
    return false;
}

// What QuickBooks did not delete of the selection, from the lists before and after; prints
// what is left. True when everything named is gone.
bool reportWhatIsLeft(Console console,
                      const removal::RemovalSelection &selection,
                      const removal::ExistingRecordLists &before,
                      const removal::ExistingRecordLists &after,
                      RemoveReport &report)
{
    const QStringList left
        = stillListed(QStringLiteral("item"), selection.items, before.items, after.items)
        + stillListed(QStringLiteral("estimate"),
                      selection.estimates,
                      before.estimates,
                      after.estimates)
        + stillListed(QStringLiteral("purchase order"),
                      selection.purchaseOrders,
                      before.purchaseOrders,
                      after.purchaseOrders);
    // The after lists are stored even when some named entries remain, so the JSON shows both left
    // and notDeleted.
    report.left = after;
    report.notDeleted = left;
    if (!left.isEmpty())
        console.err << "ERROR: QuickBooks did not delete: " << left.join(QStringLiteral(", "))
                    << Qt::endl;
    // The remaining lists are printed on success and on failure alike.
    console.out << "Left in QuickBooks:\n";
    printLists(console.out, after);
    return left.isEmpty();
}

// The removal itself, printing on the console's streams and noting what it did in the report.
int removeRecords(const RemoveOptions &options,
                  Console console,
                  JobContext &job,
                  RemoveReport &report)
{
    // Without --all or any name the command only lists.
    const bool deleting = options.all || !options.named.isEmpty();
    qbxml::JobState &state = job.state;
    const QString path = options.path;
    // The lambda keeps its own copy of the path, so it stays valid for as long as removal calls
    // it.
    const auto sourcePath = [path] {
        return path;
    };
    removal::JobRemoval removal(state, job.store, job.ui, job.factory, sourcePath);
    // Where the journal knows the job's imports, only what they created is offered, and every
    // deletion is recorded there.
    const auto opened = journal::Journal::open();
    removal::JobRemoval::DeletionRecorder recorder;
    if (opened) {
        removal.setJournalLookup(removal::journalLookup(opened.value()));
        recorder = removal::removalRecorder(opened.value(), state, sourcePath);
    } else {
        console.err << opened.error() << Qt::endl;
    }
    // The deletions' records are kept as they are before the lists are loaded again.
    removal.setDeletionRecorder(
        [&recorder, &state, &report](const QString &request, const QString &response) {
            if (recorder)
                recorder(request, response);
            report.records = state.results;
        });

    // On a failed load the result lines explain why, and the outcome stays failed.
    if (!removal.load()) {
        printResultLines(console.out, state.results);
        return Failure;
    }
    const removal::ExistingRecordLists before = removal.lists();
    report.listed = before;
    if (!deleting) {
        report.outcome = QStringLiteral("listed");
        printLists(console.out, before);
        // printResultLines' result is read as whether any record is an error, as at anyError
        // below, so even a plain listing fails on an error record.
        return printResultLines(console.out, state.results) ? Failure : Success;
    }
    const removal::RemovalSelection selection = chosenSelection(options, before);
    // Only --all can reach this with an empty selection, when all three lists are empty, since any
    // name makes the selection non-empty.
    if (selection.isEmpty()) {
        report.outcome = QStringLiteral("nothingSelected");
        printLists(console.out, before);
        console.out << "Nothing to remove." << Qt::endl;
        return Success;
    }
    report.selected = selection;
    if (!selectionDeletable(console, selection, before, report))
        return Failure;
    if (!confirmed(console, options, selection)) {
        report.outcome = QStringLiteral("declined");
        return Failure;
    }

    // The removal's entry in the journal is the first one after those there now.
    const QList<journal::RunEntry> runsBefore
        = opened ? opened.value()->runs() : QList<journal::RunEntry>();
    // 0 when the journal did not open or holds no runs, so any removal run found afterwards counts
    // as new.
    const qint64 lastRun = runsBefore.isEmpty() ? 0 : runsBefore.last().number;
    // Marks where the deletion's records start, so only they and the reload that follows are
    // printed.
    const qsizetype firstRecord = state.results.size();
    const removal::JobRemoval::Outcome outcome = removal.removeSelected(selection);
    bool failed = outcome != removal::JobRemoval::Outcome::Removed;
    // The lists are compared only when removeSelected reports Removed; otherwise report.left stays
    // empty.
    if (!failed)
        failed = !reportWhatIsLeft(console, selection, before, removal.lists(), report);
    const bool anyError = printResultLines(console.out, state.results.mid(firstRecord));
    // The journal's entry of the deletions holds their records, as QuickBooks answered them.
    if (opened) {
        for (const journal::RunEntry &run : opened.value()->runs()) {
            // Takes the first removal run numbered above lastRun; the !report.run test keeps later
            // runs from being added as well.
            if (run.number > lastRun && run.kind == journal::RunKind::Removal && !report.run) {
                report.run = run.number;
                if (const std::optional<journal::RunEntry> entry = opened.value()->run(run.number))
                    report.records = report.records.value_or(state.results) + resultRecords(*entry);
            }
        }
    }
    // A clean deletion still counts as failed if any printed result record is an error.
    report.outcome = failed || anyError ? QStringLiteral("failed") : QStringLiteral("removed");
    return failed || anyError ? Failure : Success;
}

QJsonValue listsJson(const std::optional<removal::ExistingRecordLists> &lists)
{
    // An absent list becomes JSON null; the descriptions are not written.
    if (!lists)
        return QJsonValue();
    return QJsonObject{{QStringLiteral("items"), QJsonArray::fromStringList(lists->items)},
                       {QStringLiteral("estimates"), QJsonArray::fromStringList(lists->estimates)},
                       {QStringLiteral("purchaseOrders"),
                        QJsonArray::fromStringList(lists->purchaseOrders)}};
}

} // namespace

int runRemove(const QStringList &arguments, Console console)
{
    const QString help = QString::fromLatin1(removeHelp);
    RemoveOptions options;
    if (const std::optional<QString> error = parseArguments(arguments, options))
        return usageError(console, *error, help);
    if (options.help) {
        console.out << help << Qt::flush;
        return Success;
    }
    // The same test that removeRecords makes, done before the job context is opened.
    const bool deleting = options.all || !options.named.isEmpty();
    // Deleting cannot be undone: without a terminal to ask on, only --yes may let it go ahead.
    if (deleting && !options.yes && !isTerminal(stdin)) {
        console.err << "corvix-cli: remove deletes records from QuickBooks and asks before it "
                       "does; without a terminal to ask on, give --yes to go ahead."
                    << Qt::endl;
        return UsageError;
    }
    const std::unique_ptr<JobContext> job = openJobContext(console);
    if (!job)
        return UsageError;
    if (!options.json) {
        RemoveReport report;
        return removeRecords(options, console, *job, report);
    }

    // The lists and lines a person reads are left out: the document holds them. Messages go to
    // standard error.
    QString discarded;
    // Collects the lists and result lines that removeRecords prints, which the JSON document
    // replaces.
    QTextStream discard(&discarded);
    job->ui.setMessagesToErrorStream(true);
    RemoveReport report;
    const int status
        = removeRecords(options,
                        {discard, console.err, console.errIsTerminal, console.processor},
                        *job,
                        report);
    const qbxml::JobState &state = job->state;
    // The report's records when a deletion set them, otherwise every result of the job.
    const QList<qbxml::ResultRecord> &records = report.records ? *report.records : state.results;
    // An empty job name is written as null.
    const QString &jobName = state.records.customers[qbxml::customerIndex].jobFullName;
    QJsonObject selected;
    if (report.selected) {
        selected = {{QStringLiteral("items"), QJsonArray::fromStringList(report.selected->items)},
                    {QStringLiteral("estimates"),
                     QJsonArray::fromStringList(report.selected->estimates)},
                    {QStringLiteral("purchaseOrders"),
                     QJsonArray::fromStringList(report.selected->purchaseOrders)}};
    }
    // The document is printed for success and failure alike, and exitStatus equals the code
    // returned.
    printJson(console.out,
              {{QStringLiteral("version"), jsonVersion},
               {QStringLiteral("command"), QStringLiteral("remove")},
               {QStringLiteral("file"), QFileInfo(options.path).absoluteFilePath()},
               {QStringLiteral("job"), jobName.isEmpty() ? QJsonValue() : QJsonValue(jobName)},
               {QStringLiteral("outcome"), report.outcome},
               {QStringLiteral("run"), report.run ? QJsonValue(report.run) : QJsonValue()},
               {QStringLiteral("company"),
                state.openCompanyFile.isEmpty() ? QJsonValue() : QJsonValue(state.openCompanyFile)},
               {QStringLiteral("listed"), listsJson(report.listed)},
               {QStringLiteral("selected"), report.selected ? QJsonValue(selected) : QJsonValue()},
               {QStringLiteral("left"), listsJson(report.left)},
               {QStringLiteral("notDeleted"), QJsonArray::fromStringList(report.notDeleted)},
               {QStringLiteral("counts"), countsJson(records)},
               {QStringLiteral("records"), recordsJson(records)},
               {QStringLiteral("logFolder"), QDir::toNativeSeparators(common::dataFolder())},
               {QStringLiteral("exitStatus"), status}});
    return status;
}

} // namespace cli
