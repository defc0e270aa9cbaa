// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands.h"
#include "commandsupport.h"

#include "import/jobcheck.h"
#include "import/jobupdate.h"
#include "journal/journal.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace cli {

namespace {

// Builds one planned transaction's JSON object. The caller picks the key for the party's name:
// "customerJob" for the estimate and "vendor" for each purchase order. "lines" and "total" are the
// same for both.
QJsonObject transactionJson(const importing::PlannedTransaction &transaction, const QString &nameKey)
{
    return {{nameKey, transaction.name},
            {QStringLiteral("lines"), transaction.lines},
            {QStringLiteral("total"), transaction.total}};
}

// With --rerun update: what the update would change, or why that is not known.
using UpdateLook = std::optional<common::Result<importing::UpdatePreview>>;

// A failed preview becomes an object that holds only its "failure" text. A preview that succeeded
// gives the difference of the transactions and one object for each record edited since, with its
// type, reference number, party, run and list of changes.
QJsonObject updateJson(const common::Result<importing::UpdatePreview> &preview)
{
    // The result tests false on failure, and error() is read only on that branch.
    if (!preview)
        return {{QStringLiteral("failure"), preview.error()}};
    QJsonArray edited;
    for (const importing::EditedRecord &record : preview->edited)
        edited.append(
            QJsonObject{{QStringLiteral("type"), record.held.txnType},
                        {QStringLiteral("number"), record.held.refNumber},
                        {QStringLiteral("party"), record.held.party},
                        {QStringLiteral("run"), record.run},
                        {QStringLiteral("changes"), QJsonArray::fromStringList(record.changes)}});
    return {{QStringLiteral("transactions"), importing::differenceJson(preview->difference)},
            {QStringLiteral("editedSince"), edited}};
}

// Writes one JSON object, with "problems" and "plan", on a single compact line, so the output
// stream holds exactly one document. The problems keep the order of the report.
void printJson(QTextStream &out, const importing::JobCheck &report, const UpdateLook &update)
{
    QJsonArray problems;
    for (const importing::Problem &problem : report.problems) {
        problems.append(
            QJsonObject{{QStringLiteral("severity"), importing::severityName(problem.severity)},
                        {QStringLiteral("line"),
                         problem.line > 0 ? QJsonValue(problem.line) : QJsonValue()},
                        {QStringLiteral("field"), problem.field},
                        {QStringLiteral("value"), problem.value},
                        {QStringLiteral("message"), problem.message}});
    }
    QJsonArray records;
    for (const importing::PlannedRecord &record : report.plan.records) {
        records.append(
            QJsonObject{{QStringLiteral("kind"), record.kind},
                        {QStringLiteral("name"), record.name},
                        {QStringLiteral("action"), importing::actionName(record.action)}});
    }
    QJsonArray orders;
    for (const importing::PlannedTransaction &order : report.plan.purchaseOrders)
        orders.append(transactionJson(order, QStringLiteral("vendor")));
    // "estimate" is null when the plan has none. With --rerun update, both "estimate" and
    // "purchaseOrders" are taken out below.
    QJsonObject plan{{QStringLiteral("companyAsked"), report.plan.companyAsked},
                     {QStringLiteral("records"), records},
                     {QStringLiteral("estimate"),
                      report.plan.estimate ? QJsonValue(
                          transactionJson(*report.plan.estimate, QStringLiteral("customerJob")))
                                           : QJsonValue()},
                     {QStringLiteral("purchaseOrders"), orders}};
    // An update's estimate and purchase orders are a difference, in place of the list.
    if (update) {
        plan.remove(QStringLiteral("estimate"));
        plan.remove(QStringLiteral("purchaseOrders"));
        // The optional holds a Result that may itself be a failure; "update" then holds only the
        // "failure" text that updateJson gives.
        plan.insert(QStringLiteral("update"), updateJson(*update));
    }
    const QJsonObject whole{{QStringLiteral("problems"), problems}, {QStringLiteral("plan"), plan}};
    // Compact output puts the whole document on one line; Qt::endl ends it and flushes the stream.
    out << QString::fromUtf8(QJsonDocument(whole).toJson(QJsonDocument::Compact)) << Qt::endl;
}

// The text report runs in order: the problems, a blank line after them if there are any, the
// planned records, then the update, estimate or purchase orders, then a one-line summary of the
// counts.
void printText(QTextStream &out, const importing::JobCheck &report, const UpdateLook &update)
{
    for (const importing::Problem &problem : report.problems)
        out << importing::severityName(problem.severity) << ": " << importing::problemText(problem)
            << '\n';
    if (!report.problems.isEmpty())
        out << '\n';

    const importing::Plan &plan = report.plan;
    if (!plan.records.isEmpty()) {
        out << (plan.companyAsked ? "What the import will do (QuickBooks was asked what it holds):"
                                  : "What the import will request (QuickBooks was not asked what "
                                    "it holds):")
            << '\n';
        // Three passes, one per action, so that every Create record comes before every Modify, and
        // those before every Use; within a pass the plan's order is kept.
        for (const importing::Action action :
             {importing::Action::Create, importing::Action::Modify, importing::Action::Use}) {
            for (const importing::PlannedRecord &record : plan.records) {
                // leftJustified pads the action to 7 characters and the kind to 15, so the names
                // line up in one column. Longer text is not cut.
                if (record.action == action)
                    out << "  " << importing::actionName(action).leftJustified(7) << ' '
                        << record.kind.leftJustified(15) << ' ' << record.name << '\n';
            }
        }
    }
    // The cases are checked in this order. A preview that failed prints its error. A preview that
    // succeeded prints the difference and any edited records. Without --rerun, the estimate is
    // printed if the plan has one, so with --rerun the estimate line never appears.
    if (update && !*update) {
        out << "What the update will change is not known: " << update->error() << '\n';
    } else if (update) {
        const importing::UpdatePreview &preview = update->value();
        out << "What the update will change (line amounts before -> after):\n"
            << importing::differenceText(preview.difference);
        if (!preview.edited.isEmpty())
            out << importing::editedText(preview.edited)
                << "The update would stop there; --overwrite-edited overwrites those edits.\n";
    } else if (plan.estimate) {
        out << "Estimate for " << plan.estimate->name << ": " << plan.estimate->lines
            << (plan.estimate->lines == 1 ? " line" : " lines") << ", total "
            << plan.estimate->total << '\n';
    }
    // With --rerun the loop runs over an empty list, because the difference above already covers
    // the purchase orders.
    for (const importing::PlannedTransaction &order :
         update ? QList<importing::PlannedTransaction>() : plan.purchaseOrders) {
        out << "Purchase order for " << order.name << ": " << order.lines
            << (order.lines == 1 ? " line" : " lines") << ", total " << order.total << '\n';
    }

    const int errors = report.count(importing::Severity::Error);
    const int warnings = report.count(importing::Severity::Warning);
    // For 1 error and 2 warnings this prints "1 error, 2 warnings: the import would not start."
    out << errors << (errors == 1 ? " error, " : " errors, ") << warnings
        << (warnings == 1 ? " warning: " : " warnings: ")
        << (errors > 0 ? "the import would not start." : "the import could go ahead.") << '\n';
    // The lines end in '\n', which does not flush the stream, so the report is flushed here once.
    out.flush();
}

} // namespace

// Parses and checks the options, opens the job context, checks the file, and previews an update
// only when asked. It then prints the report in the chosen format. The exit status depends on the
// check alone.
int runCheck(const QStringList &arguments, Console console)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Checks a Bidlo import file and the settings before an import, without sending anything: "
        "prints each problem with its line and field, then what the import would create, modify "
        "and use, the estimate's lines and total and each purchase order's.\n"
        "Exit status: 0 when the import could go ahead, 1 when an error would stop it, 2 for a "
        "command line that could not be understood."));
    parser.addHelpOption();
    // --format takes a value and defaults to "text". The value is checked after parsing.
    parser.addOption({QStringLiteral("format"),
                      QStringLiteral("Output format: text (default) or json (one object with the "
                                     "problems and the plan)."),
                      QStringLiteral("format"),
                      QStringLiteral("text")});
    // The parser accepts any value for --rerun; the value is checked against "update" after
    // parsing.
    parser.addOption({QStringLiteral("rerun"),
                      QStringLiteral("With 'update': for a job imported into this company before, "
                                     "what 'import --rerun update' would change, as a difference: "
                                     "each estimate and purchase order with its lines kept, "
                                     "changed (old and new values), added and removed, and its "
                                     "line amounts before and after; and the records edited in "
                                     "QuickBooks since, which would stop the update."),
                      QStringLiteral("update")});
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The Bidlo import file."));
    QString help;
    // A status comes back when help was printed (0) or the parse failed (2). No status means the
    // command goes on.
    if (const std::optional<int> status
        = parseCommandLine(parser,
                           arguments,
                           console,
                           QStringLiteral(
                               "Usage: corvix-cli [--processor NAME] check [options] FILE"),
                           help))
        return *status;
    // No FILE, or two of them, is a usage error with exit status 2.
    if (parser.positionalArguments().size() != 1)
        return usageError(console, QStringLiteral("check takes exactly one FILE"), help);
    const QString format = parser.value(QStringLiteral("format"));
    if (format != QLatin1String("text") && format != QLatin1String("json"))
        return usageError(console, QStringLiteral("unknown format '%1'").arg(format), help);

    if (parser.isSet(QStringLiteral("rerun"))
        && parser.value(QStringLiteral("rerun")) != QLatin1String("update"))
        return usageError(console, QStringLiteral("check takes --rerun update"), help);

    // openJobContext has already printed why the request processor cannot be had, so only the
    // status is returned here.
    const std::unique_ptr<JobContext> job = openJobContext(console);
    if (!job)
        return UsageError;
    const QString path = parser.positionalArguments().first();
    const importing::JobCheck report
        = importing::checkJob(path, job->state.settings, job->store, &job->factory);
    UpdateLook update;
    // The preview runs only when the check found no errors. With errors, update stays empty and
    // the output shows the ordinary plan. A journal that cannot be opened becomes a failed
    // preview, so its error is printed as "not known" instead of ending the command.
    if (parser.isSet(QStringLiteral("rerun")) && !report.hasErrors()) {
        const auto journal = journal::Journal::open();
        update = journal
            ? importing::previewUpdate(path,
                                       job->state.settings,
                                       job->store,
                                       *journal.value(),
                                       job->factory)
            : common::Result<importing::UpdatePreview>(common::Failure{journal.error()});
    }
    if (format == QLatin1String("json"))
        printJson(console.out, report, update);
    else
        printText(console.out, report, update);
    // A failed preview does not change the exit status: 1 when the check has errors, otherwise 0.
    return report.hasErrors() ? Failure : Success;
}

} // namespace cli
