// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "qbxml/resultrecord.h"

#include <QList>
#include <QString>

#include <utility>

namespace importing {

// What an import's result records come to, as the desktop program and the command line show
// them: one line per record that matters, and the counts and one-line summary. Both are made from
// the same records and the one rule for failure (qbxml::isFailure), so the lines, the summary and
// the exit status agree.

enum class Verbosity {
    Normal,  // one line per record that matters, in plain words
    Verbose, // every result record as the result list shows it: "<kind text> [RequestID:n] ..."
};

struct OutcomeLine
{
    qbxml::ResultKind kind = qbxml::ResultKind::Information;
    QString text;

    friend bool operator==(const OutcomeLine &, const OutcomeLine &) = default;
};

// The lines to show for the records, in their order. Normal: a record of the run itself as it
// stands; a request's record as "<Type> <name>: <what happened>" ("Vendor Midwest Cabinet Co.:
// created", "Item Cabinets:Base: failed: <QuickBooks' message>", "Estimate #57 for Smith:Kitchen:
// created"); a name QuickBooks holds already as information ("...: already in QuickBooks, used");
// the answers of the item query folded into one line ("Item query: 3 of 40 items are in
// QuickBooks already, 37 are new"), with a query QuickBooks refused shown on a line of its own.
// Failures are always errors, whatever else is left out.
QList<OutcomeLine> outcomeLines(const QList<qbxml::ResultRecord> &results,
                                Verbosity verbosity = Verbosity::Normal);

// The counts of an import: each addition QuickBooks carried out (status 0) counts as created, by
// the kind of record, each item modification and each custom value changed or removed as
// modified, and each failure (qbxml::isFailure) as failed.
struct ImportCounts
{
    QList<std::pair<QString, int>> created; // kind in the singular ("item") and count, in order
    int modified = 0;
    int deleted = 0; // purchase orders an update took away
    int failed = 0;
};
ImportCounts countOutcomes(const QList<qbxml::ResultRecord> &results);

// The one-line summary in plain words: "Created 23 items, 1 estimate, 5 purchase orders;
// modified 0; 0 failed." Deletions are named only where there are any (an update's).
QString summaryLine(const ImportCounts &counts);
QString summaryLine(const QList<qbxml::ResultRecord> &results);

// Whether any record is a failure: what makes an import's exit status 1.
bool anyFailure(const QList<qbxml::ResultRecord> &results);

// How a record's type reads in a line: "Vendor", "Item", "Job" (a customer below another),
// "Custom value", "Purchase order", ...
QString recordTypeText(const qbxml::ResultRecord &record);

} // namespace importing
