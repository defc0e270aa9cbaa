// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands.h"
#include "commandsupport.h"
#include "resultlines.h"

#include "removal/existingrecords.h"

#include <QTextStream>

namespace cli {

namespace {

// Writes the heading with the list's size in parentheses, then one indented line per transaction
// giving its reference number and TxnID; an empty list still prints the heading, as "Estimates
// (0):".
void printTransactions(QTextStream &out,
                       const QString &heading,
                       const QList<qbxml::ExistingTransaction> &transactions)
{
    out << heading << " (" << transactions.size() << "):\n";
    for (const qbxml::ExistingTransaction &transaction : transactions)
        out << "  " << transaction.refNumber << "  (TxnID " << transaction.txnId << ")\n";
}

} // namespace

int runExisting(const QStringList &arguments, Console console)
{
    // The variant holds either the import file's path or an exit status (help shown, or a usage
    // error) that must be returned at once, before any job context is opened.
    const std::variant<QString, int> file = singleFileArgument(
        arguments,
        console,
        QStringLiteral("existing"),
        QStringLiteral(
            "Lists what QuickBooks holds of a job, as the removal window does when it opens: reads "
            "the Bidlo import file, asks QuickBooks for the job's items, for its estimates and for "
            "the purchase orders of its vendors (three exchanges), and prints the items found "
            "with their list ids, the estimates and the purchase orders with their reference "
            "numbers, then one line per result record.\n"
            "Exit status: 0 when every record is information or a warning, 1 when any record is "
            "an error or the queries could not be run."));
    if (const int *status = std::get_if<int>(&file))
        return *status;
    const std::unique_ptr<JobContext> job = openJobContext(console);
    if (!job)
        return UsageError;
    qbxml::JobState &state = job->state;

    // On success the state holds the items, estimates and purchase orders QuickBooks answered; an
    // empty optional means the queries could not be run, and then only the result lines are
    // printed.
    const std::optional<removal::ExistingRecordLists> lists
        = removal::loadExistingRecords(std::get<QString>(file),
                                       state,
                                       job->store,
                                       job->ui,
                                       job->factory);

    QTextStream &out = console.out;
    if (lists) {
        // An item counts as found only when QuickBooks gave it a list id; the pointers point into
        // state.records.items, which nothing changes while they are printed.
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

    // printResultLines is called before !lists is tested, so the result lines are printed even
    // when the queries failed; swapping the operands would skip them through short-circuiting
    // whenever lists is empty.
    const bool anyError = printResultLines(out, state.results) || !lists;
    return anyError ? Failure : Success;
}

} // namespace cli
