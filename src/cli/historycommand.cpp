// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands.h"
#include "commandsupport.h"

#include "journal/journal.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace cli {

namespace {

// Shown by --help and passed to QCommandLineParser; the exit statuses it names are Success,
// Failure and the usage errors that runHistory returns.
const char *const historyDescription
    = "Lists the runs the run journal holds: every import, removal and undo, with its number, "
      "time, job, company, what it created, changed and deleted, and its outcome. With RUN, "
      "shows that run's records: one per request, with its status and the ids QuickBooks "
      "answered, and for a modified item its values before.\n"
      "Exit status: 0, 1 when the journal cannot be read or holds no such run, 2 for a usage "
      "error.";

// Text output shows times in the local zone to the second, while runObject writes the same time in
// UTC with milliseconds, so the two formats give different clock values for one run.
QString timeText(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Builds one run's JSON object; withRecords is true only when a single RUN is shown, so the list
// form carries the counts but no records. The stored settings text is parsed back into an object,
// and text that is not a JSON object becomes an empty object.
QJsonObject runObject(const journal::RunEntry &run, bool withRecords)
{
    const journal::RunCounts counts = run.counts();
    QJsonObject object{
        {QStringLiteral("number"), run.number},
        {QStringLiteral("kind"), journal::runKindName(run.kind)},
        {QStringLiteral("time"), run.time.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("job"), run.jobName},
        {QStringLiteral("jobFile"), run.jobPath},
        {QStringLiteral("jobSha256"), run.jobSha256},
        {QStringLiteral("companyFile"), run.companyFile},
        {QStringLiteral("companyName"), run.companyName},
        {QStringLiteral("settings"), QJsonDocument::fromJson(run.settings.toUtf8()).object()},
        {QStringLiteral("outcome"), run.outcome},
        {QStringLiteral("created"), counts.created},
        {QStringLiteral("modified"), counts.modified},
        {QStringLiteral("deleted"), counts.deleted},
        {QStringLiteral("errors"), counts.errors},
    };
    // undoes and serviceJob are written only when they are nonzero, so a run that undoes nothing,
    // or that did not go through the service, has no such key at all.
    if (run.undoes)
        object.insert(QStringLiteral("undoes"), run.undoes);
    if (run.serviceJob)
        object.insert(QStringLiteral("serviceJob"), run.serviceJob);
    if (withRecords) {
        QJsonArray records;
        for (const journal::RecordEntry &record : run.records) {
            QJsonObject entry{
                {QStringLiteral("request"), record.requestKind},
                {QStringLiteral("type"), record.objectType},
                {QStringLiteral("name"), record.name},
                {QStringLiteral("statusCode"), record.statusCode},
                {QStringLiteral("statusSeverity"), record.statusSeverity},
                {QStringLiteral("statusMessage"), record.statusMessage},
                {QStringLiteral("id"), record.id},
                {QStringLiteral("editSequence"), record.editSequence},
                {QStringLiteral("change"), journal::changeName(record.change)},
            };
            // Each pair holds a key and a pointer to the record's field; a field is added only
            // when it is not empty, so for example a record without a total has no "total" key.
            for (const auto &[key, value] : {std::pair{"party", &record.party},
                                             std::pair{"date", &record.date},
                                             std::pair{"total", &record.total},
                                             std::pair{"value", &record.value}}) {
                if (!value->isEmpty())
                    entry.insert(QLatin1String(key), *value);
            }
            // before is JSON text holding a modified item's earlier values, and it is written as
            // an object rather than as a string.
            if (!record.before.isEmpty())
                entry.insert(QStringLiteral("before"),
                             QJsonDocument::fromJson(record.before.toUtf8()).object());
            records.append(entry);
        }
        object.insert(QStringLiteral("records"), records);
    }
    return object;
}

// Gives each run two lines, a heading line and a counts and outcome line; an empty journal gets a
// single sentence instead of an empty output.
void printRuns(QTextStream &out, const QList<journal::RunEntry> &runs)
{
    if (runs.isEmpty()) {
        out << "The journal holds no runs yet." << Qt::endl;
        return;
    }
    for (const journal::RunEntry &run : runs) {
        const journal::RunCounts counts = run.counts();
        out << "Run " << run.number << "  " << timeText(run.time) << "  "
            << journal::runKindName(run.kind);
        if (run.undoes)
            out << " of run " << run.undoes;
        out << "  " << run.jobName << "  " << run.companyFile << '\n'
            << "    created " << counts.created << ", modified " << counts.modified << ", deleted "
            << counts.deleted << ", errors " << counts.errors << "; " << run.outcome << '\n';
    }
    out.flush();
}

// Shows one run in full: header lines, the settings as stored text, the outcome with its counts,
// then one line per record, plus extra lines where a record has a date, total or before values.
void printRun(QTextStream &out, const journal::RunEntry &run)
{
    const journal::RunCounts counts = run.counts();
    out << "Run " << run.number << " (" << journal::runKindName(run.kind) << ")";
    if (run.undoes)
        out << " undoing run " << run.undoes;
    out << '\n'
        << "  Time:     " << timeText(run.time) << '\n'
        << "  Job:      " << run.jobName << '\n'
        << "  File:     " << run.jobPath << '\n'
        << "  SHA-256:  " << run.jobSha256 << '\n'
        << "  Company:  " << run.companyFile << " (" << run.companyName << ")\n";
    if (run.serviceJob)
        out << "  Through:  the Web Connector service, queued job " << run.serviceJob << '\n';
    out << "  Settings: " << run.settings << '\n'
        << "  Outcome:  " << run.outcome << "; created " << counts.created << ", modified "
        << counts.modified << ", deleted " << counts.deleted << ", errors " << counts.errors << '\n'
        << "Records (" << run.records.size() << "):\n";
    for (const journal::RecordEntry &record : run.records) {
        // The change name is padded to 9 characters so the request kinds line up; a name longer
        // than that pushes its line's columns to the right.
        out << "  " << journal::changeName(record.change).leftJustified(9) << record.requestKind
            << "  " << record.name;
        if (!record.id.isEmpty())
            out << "  id " << record.id;
        if (!record.editSequence.isEmpty())
            out << "  edit " << record.editSequence;
        out << "  [" << record.statusSeverity << ' ' << record.statusCode << "] "
            << record.statusMessage << '\n';
        // The date, party and total share a second line, which is printed when either the date or
        // the total is present; the party can therefore be printed empty.
        if (!record.date.isEmpty() || !record.total.isEmpty())
            out << "           " << record.date << ", " << record.party << ", total "
                << record.total << '\n';
        if (!record.before.isEmpty())
            out << "           before: " << record.before << '\n';
    }
    out.flush();
}

} // namespace

// Parses the format and an optional RUN, opens the journal, then lists every run or shows the one
// RUN, as text or as JSON.
int runHistory(const QStringList &arguments, Console console)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(historyDescription));
    parser.addHelpOption();
    const QCommandLineOption format(QStringLiteral("format"),
                                    QStringLiteral("text (the default) or json."),
                                    QStringLiteral("text|json"),
                                    QStringLiteral("text"));
    parser.addOption(format);
    parser.addPositionalArgument(QStringLiteral("RUN"),
                                 QStringLiteral("The number of one run to show."),
                                 QStringLiteral("[RUN]"));
    QString help;
    // A status is returned when parsing fails or help was asked for; otherwise help is filled with
    // the text that the later usage errors print.
    if (const std::optional<int> status
        = parseCommandLine(parser,
                           arguments,
                           console,
                           QStringLiteral("Usage: corvix-cli history [--format text|json] [RUN]"),
                           help))
        return *status;
    const QString formatName = parser.value(format);
    if (formatName != QLatin1String("text") && formatName != QLatin1String("json"))
        return usageError(console, QStringLiteral("--format takes text or json"), help);
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1)
        return usageError(console, QStringLiteral("history takes at most one RUN"), help);
    // Zero stands for no RUN given, so RUN must parse and be positive: "0", "-3" and "abc" are all
    // usage errors.
    qint64 number = 0;
    if (!positional.isEmpty()) {
        bool ok = false;
        number = positional.first().toLongLong(&ok);
        if (!ok || number <= 0)
            return usageError(console,
                              QStringLiteral("RUN is a run's number, as history lists it"),
                              help);
    }

    // The journal is opened only after the arguments pass, so a usage error never touches it; when
    // it cannot be opened, its error text is printed and the command fails.
    const auto opened = journal::Journal::open();
    if (!opened) {
        console.err << opened.error() << Qt::endl;
        return Failure;
    }
    const journal::Journal &journal = *opened.value();
    const bool json = formatName == QLatin1String("json");
    if (number == 0) {
        // The counts need each run's records.
        QList<journal::RunEntry> runs;
        // When journal.run cannot return a listed run with its records, the entry from runs() is
        // kept as it is, so that run is still listed.
        for (const journal::RunEntry &run : journal.runs())
            runs.append(journal.run(run.number).value_or(run));
        if (!json) {
            printRuns(console.out, runs);
            return Success;
        }
        QJsonArray array;
        for (const journal::RunEntry &run : std::as_const(runs))
            array.append(runObject(run, false));
        // QJsonDocument::toJson writes indented JSON by default; a journal with no runs gives an
        // empty array.
        console.out << QString::fromUtf8(QJsonDocument(array).toJson()) << Qt::flush;
        return Success;
    }
    // A number beyond every run is not a usage error: it parses, and the lookup then fails with
    // Failure.
    const std::optional<journal::RunEntry> run = journal.run(number);
    if (!run) {
        console.err << "The journal holds no run " << number << '.' << Qt::endl;
        return Failure;
    }
    if (json)
        console.out << QString::fromUtf8(QJsonDocument(runObject(*run, true)).toJson())
                    << Qt::flush;
    else
        printRun(console.out, *run);
    return Success;
}

} // namespace cli
