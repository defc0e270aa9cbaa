// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands.h"
#include "consoleuserinterface.h"
#include "resultlines.h"

#include "processor/processorfactory.h"
#include "settings/settingsstore.h"
#include "shell/appstate.h"
#include "shell/importrun.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QTextStream>

namespace cli {

int runImport(const QStringList &arguments, Console console)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Imports a Bidlo import file into QuickBooks as the Import File button does: the start "
        "checks, the import with its messages, then one line per result record.\n"
        "Exit status: 0 when every record is information or a warning, 1 when any record is an "
        "error, 2 when nothing was sent to QuickBooks."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The Bidlo import file."));
    QString help = parser.helpText();
    help.replace(0,
                 help.indexOf(QLatin1Char('\n')),
                 QStringLiteral("Usage: corvix-cli [--processor NAME] import [options] FILE"));

    if (!parser.parse(QStringList{QStringLiteral("corvix-cli")} + arguments))
        return usageError(console, parser.errorText(), help);
    if (parser.isSet(QStringLiteral("help"))) {
        console.out << help << Qt::flush;
        return Success;
    }
    if (parser.positionalArguments().size() != 1)
        return usageError(console, QStringLiteral("import takes exactly one FILE"), help);

    const common::Result<processor::RequestProcessorFactory> factory
        = processor::requestProcessorFactory(console.processor);
    if (!factory) {
        console.err << factory.error() << Qt::endl;
        return UsageError;
    }

    const QString path = parser.positionalArguments().first();
    ConsoleUserInterface ui(console.out, console.err, console.errIsTerminal);
    shell::AppState state;
    settings::SettingsStore store;
    state.settings.load(store);

    shell::ImportRun importRun(state, store, ui, factory.value());
    const shell::ImportOutcome outcome = importRun.start(QFileInfo(path).fileName(), path);

    const bool anyError = printResultLines(console.out, state.results);
    if (outcome != shell::ImportOutcome::Completed)
        return NothingSent;
    return anyError ? Failure : Success;
}

} // namespace cli
