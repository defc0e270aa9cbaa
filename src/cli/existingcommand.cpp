// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands.h"
#include "consoleuserinterface.h"
#include "resultlines.h"

#include "processor/processorfactory.h"
#include "removal/existingrecords.h"
#include "settings/settingsstore.h"
#include "shell/appstate.h"

#include <QCommandLineParser>
#include <QTextStream>

namespace cli {

namespace {

void printTransactions(QTextStream &out,
                       const QString &heading,
                       const QList<shell::ExistingTransaction> &transactions)
{
    out << heading << " (" << transactions.size() << "):\n";
    for (const shell::ExistingTransaction &transaction : transactions)
        out << "  " << transaction.refNumber << "  (TxnID " << transaction.txnId << ")\n";
}

} // namespace

int runExisting(const QStringList &arguments, Console console)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Lists what QuickBooks holds of a job, as the removal window does when it opens: reads "
        "the Bidlo import file, asks QuickBooks for the job's items, for its estimates and for "
        "the purchase orders of its vendors (three exchanges), and prints the items found with "
        "their list ids, the estimates and the purchase orders with their reference numbers, then "
        "one line per result record.\n"
        "Exit status: 0 when every record is information or a warning, 1 when any record is an "
        "error or the queries could not be run."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The Bidlo import file."));
    QString help = parser.helpText();
    help.replace(0,
                 help.indexOf(QLatin1Char('\n')),
                 QStringLiteral("Usage: corvix-cli [--processor NAME] existing [options] FILE"));

    if (!parser.parse(QStringList{QStringLiteral("corvix-cli")} + arguments))
        return usageError(console, parser.errorText(), help);
    if (parser.isSet(QStringLiteral("help"))) {
        console.out << help << Qt::flush;
        return Success;
    }
    if (parser.positionalArguments().size() != 1)
        return usageError(console, QStringLiteral("existing takes exactly one FILE"), help);

    const common::Result<processor::RequestProcessorFactory> factory
        = processor::requestProcessorFactory(console.processor);
    if (!factory) {
        console.err << factory.error() << Qt::endl;
        return UsageError;
    }

    ConsoleUserInterface ui(console.out, console.err, console.errIsTerminal);
    shell::AppState state;
    settings::SettingsStore store;
    state.settings.load(store);

    const std::optional<removal::ExistingRecordLists> lists
        = removal::loadExistingRecords(parser.positionalArguments().first(),
                                       state,
                                       store,
                                       ui,
                                       factory.value());

    QTextStream &out = console.out;
    if (lists) {
        QList<const qbxml::ItemRecord *> found;
        for (const qbxml::ItemRecord &item : std::as_const(state.records.items)) {
            if (!item.listId.isEmpty())
                found.append(&item);
        }
        out << "Items (" << found.size() << "):\n";
        for (const qbxml::ItemRecord *item : std::as_const(found))
            out << "  " << item->fullName << "  (ListID " << item->listId << ")\n";
        printTransactions(out, QStringLiteral("Estimates"), state.existingEstimates);
        printTransactions(out, QStringLiteral("Purchase orders"), state.existingPOs);
    }

    const bool anyError = printResultLines(out, state.results) || !lists;
    return anyError ? Failure : Success;
}

} // namespace cli
