// SPDX-License-Identifier: GPL-3.0-or-later
#include "resultlines.h"

#include "import/outcomes.h"

#include <QTextStream>

namespace cli {

namespace {

// Gives the word that prefixes a line of the given kind; a value outside the three cases falls out
// of the switch and gets an empty string.
QString kindName(qbxml::ResultKind kind)
{
    switch (kind) {
    case qbxml::ResultKind::Information:
        return QStringLiteral("Information");
    case qbxml::ResultKind::Warning:
        return QStringLiteral("Warning");
    case qbxml::ResultKind::Error:
        return QStringLiteral("Error");
    }
    return QString();
}

} // namespace

bool printResultLines(QTextStream &out, const QList<qbxml::ResultRecord> &results, Detail detail)
{
    // Only Detail::Verbose asks the outcome builder for verbose lines; Quiet and Normal both get
    // the normal set, and Quiet then filters it below.
    const importing::Verbosity verbosity
        = detail == Detail::Verbose ? importing::Verbosity::Verbose : importing::Verbosity::Normal;
    for (const importing::OutcomeLine &line : importing::outcomeLines(results, verbosity)) {
        // Quiet keeps error lines only, while Normal and Verbose print every line the builder
        // returned.
        const bool shown = detail != Detail::Quiet || line.kind == qbxml::ResultKind::Error;
        if (!shown)
            continue;
        // In plain lines, what is not information says what it is, as the verbose lines do.
        if (detail == Detail::Verbose || line.kind != qbxml::ResultKind::Information)
            out << kindName(line.kind) << ": ";
        out << line.text << '\n';
    }
    out.flush();
    // The answer comes from all the records, not from the lines printed, so Quiet still reports a
    // failure.
    return importing::anyFailure(results);
}

void printImportSummary(QTextStream &out, const QList<qbxml::ResultRecord> &results)
{
    out << importing::summaryLine(results) << Qt::endl;
}

} // namespace cli
