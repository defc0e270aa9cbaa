// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands.h"
#include "commandsupport.h"

#include "journal/journal.h"
#include "undo/undo.h"

#include <QCommandLineParser>
#include <QTextStream>

namespace cli {

namespace {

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
    parser.addPositionalArgument(QStringLiteral("RUN"),
                                 QStringLiteral("The number of the import to undo."),
                                 QStringLiteral("[RUN]"));
    QString help;
    if (const std::optional<int> status
        = parseCommandLine(parser,
                           arguments,
                           console,
                           QStringLiteral(
                               "Usage: corvix-cli [--processor NAME] undo [RUN] [--yes]"),
                           help))
        return *status;
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1)
        return usageError(console, QStringLiteral("undo takes at most one RUN"), help);
    qint64 number = 0;
    if (!positional.isEmpty()) {
        bool ok = false;
        number = positional.first().toLongLong(&ok);
        if (!ok || number <= 0)
            return usageError(console,
                              QStringLiteral("RUN is a run's number, as history lists it"),
                              help);
    }
    // Deleting cannot be undone in turn: without a terminal to ask on, only --yes lets it go.
    if (!parser.isSet(yes) && !isTerminal(stdin)) {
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
    journal::Journal &journal = *opened.value();
    const common::Result<journal::RunEntry> run = undo::runToUndo(journal, number);
    if (!run) {
        console.err << run.error() << Qt::endl;
        return Failure;
    }
    const std::unique_ptr<JobContext> job = openJobContext(console);
    if (!job)
        return UsageError;

    try {
        const common::Result<undo::UndoPlan> plan
            = undo::planUndo(*run, job->factory, job->state, job->ui);
        if (!plan) {
            console.err << plan.error() << Qt::endl;
            return Failure;
        }
        console.out << plan->description() << Qt::flush;
        if (plan->isEmpty()) {
            console.err << "Nothing was undone." << Qt::endl;
            return Failure;
        }
        if (!parser.isSet(yes) && !askYes(console, QStringLiteral("Undo this import?"))) {
            console.err << "Nothing was undone." << Qt::endl;
            return Failure;
        }
        qint64 undoRun = 0;
        const QStringList lines
            = undo::carryOutUndo(*plan, journal, job->factory, job->state, job->ui, &undoRun);
        bool refused = false;
        for (const QString &line : lines) {
            console.out << line << '\n';
            refused = refused || line.startsWith(QLatin1String("Kept "))
                || line.startsWith(QLatin1String("Not put back"))
                || line.startsWith(QLatin1String("Not removed"));
        }
        if (undoRun)
            console.out << "Recorded as run " << undoRun << " in the journal.\n";
        console.out.flush();
        return refused || !undoRun ? Failure : Success;
    } catch (const processor::ProcessorError &error) {
        console.err << "The undo stopped: " << error.description()
                    << "\nThe journal's history and the company show what was done." << Qt::endl;
        return Failure;
    }
}

} // namespace cli
