// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli.h"

#include "commands.h"

#include <QTextStream>

namespace cli {

namespace {

// The queue and serve lines are compiled in only with CORVIX_WITH_SERVICE, the same condition
// under which run dispatches those commands.
const char *const generalHelp
    = "Usage: corvix-cli [--processor sandbox|quickbooks] COMMAND [OPTIONS] [ARGUMENTS]\n"
      "\n"
      "Carries a job exported by the estimating program (a Bidlo import file) into QuickBooks.\n"
      "\n"
      "Commands:\n"
      "  import FILE          Import a job into QuickBooks (the Import File button).\n"
      "  check FILE           Check a job before importing it: its problems by line and\n"
      "                       field, and what the import would create, modify and use.\n"
      "  view FILE            Show the job as the file viewer shows it.\n"
      "  existing FILE        List the job's items, estimates and purchase orders in QuickBooks.\n"
      "  remove FILE ...      Delete the job's items, estimates or POs from QuickBooks.\n"
      "  history [RUN]        List the runs of the run journal, or show one run's records.\n"
      "  undo [RUN]           Undo one import (the last one by default).\n"
      "  settings get|set|export|import\n"
      "                       Read or change a stored setting; write or read a settings file.\n"
      "  sandbox ...          Manage the sandbox company (new, open, send, list, ...).\n"
#ifdef CORVIX_WITH_SERVICE
      "  queue FILE|--list|--show N|--retry N\n"
      "                       Queue a job for the Web Connector service; list the queue.\n"
      "                       With a job: --rerun missing|all, --company-changed-ok.\n"
      "  serve ...            Run the service the QuickBooks Web Connector calls; write its\n"
      "                       .qwc file; set its password.\n"
#endif
      "\n"
      "Run 'corvix-cli COMMAND --help' (or 'man corvix-cli-COMMAND') for the options of a\n"
      "command.\n"
      "\n"
      "Environment:\n"
      "  CORVIX_HOME          Folder of the log files, customfields.inc, the sandbox company and\n"
      "                       the run journal (journal.sqlite); default: the program's folder\n"
      "                       where it can be written, else the user's data folder (Windows:\n"
      "                       %LOCALAPPDATA%\\Corvix, Linux: ~/.local/share/Corvix); the journal\n"
      "                       is always in the user's data folder. 'import' prints where its\n"
      "                       logs went.\n"
      "  CORVIX_SETTINGS      INI file that holds the settings instead of the user's own store.\n"
      "  CORVIX_PROCESSOR     Request processor: sandbox (the embedded sandbox company) or\n"
      "                       quickbooks (QuickBooks Desktop, Windows only). --processor wins.\n";

} // namespace

// Prints "corvix-cli: " with the message, a blank line and the help text on the error stream,
// flushes it, and returns UsageError (2).
int usageError(Console console, const QString &message, const QString &helpText)
{
    console.err << "corvix-cli: " << message << "\n\n" << helpText << Qt::flush;
    return UsageError;
}

// Takes the leading --processor options into the console, then sends everything after the
// command's name to that command's function with the console.
int run(const QStringList &commandLine, Console console)
{
    const QString help = QString::fromLatin1(generalHelp);
    // Options that apply to every command stand before the command's name.
    QStringList arguments = commandLine;
    // Any number of leading --processor options are taken, and the last one wins.
    // "--processor=sandbox" takes the text after '='; "--processor sandbox" takes the next
    // argument. "--processor" as the last argument, or any other word that starts with
    // "--processor", is a usage error.
    while (!arguments.isEmpty() && arguments.first().startsWith(QLatin1String("--processor"))) {
        const QString option = arguments.takeFirst();
        if (option.startsWith(QLatin1String("--processor="))) {
            // section returns only the field after the first '=', so "--processor=a=b" gives "a".
            console.processor = option.section(QLatin1Char('='), 1);
        } else if (option == QLatin1String("--processor") && !arguments.isEmpty()) {
            console.processor = arguments.takeFirst();
        } else {
            return usageError(console, QStringLiteral("--processor needs a backend name"), help);
        }
    }
    if (arguments.isEmpty())
        return usageError(console, QStringLiteral("no command given"), help);

    // Only the first remaining argument names the command. Options after it belong to that
    // command, so "check --help" reaches runCheck, while "--help" alone prints the general help.
    const QString command = arguments.first();
    const QStringList rest = arguments.mid(1);
    if (command == QLatin1String("--help") || command == QLatin1String("-h")
        || command == QLatin1String("help")) {
        console.out << help << Qt::flush;
        return Success;
    }
    if (command == QLatin1String("--version")) {
        // CORVIX_VERSION comes from the build, not from anything in this code.
        console.out << "corvix-cli " << CORVIX_VERSION << Qt::endl;
        return Success;
    }
    if (command == QLatin1String("import"))
        return runImport(rest, console);
    if (command == QLatin1String("check"))
        return runCheck(rest, console);
    if (command == QLatin1String("view"))
        return runView(rest, console);
    if (command == QLatin1String("existing"))
        return runExisting(rest, console);
    if (command == QLatin1String("remove"))
        return runRemove(rest, console);
    if (command == QLatin1String("history"))
        return runHistory(rest, console);
    if (command == QLatin1String("undo"))
        return runUndo(rest, console);
    if (command == QLatin1String("settings"))
        return runSettings(rest, console);
    if (command == QLatin1String("sandbox"))
        return runSandbox(rest, console);
#ifdef CORVIX_WITH_SERVICE
    if (command == QLatin1String("serve"))
        return runServe(rest, console);
    if (command == QLatin1String("queue"))
        return runQueue(rest, console);
#endif
    // Anything not matched, including an unknown option such as "-v", is reported as an unknown
    // command with the general help.
    return usageError(console, QStringLiteral("unknown command '%1'").arg(command), help);
}

} // namespace cli
