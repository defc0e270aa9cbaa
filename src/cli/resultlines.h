// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "qbxml/resultrecord.h"

#include <QList>

class QTextStream;

namespace cli {

// How much of the result records a command prints.
enum class Detail {
    Quiet,  // the failures only
    Normal, // one line per record that matters, naming it ("Vendor Midwest Cabinet Co.:
            // created"), the item query in one line; a warning or an error says so first
    Verbose // every record as the result list shows it: "Information: Add Vendor [RequestID:8]
            // Status OK"
};

// Prints the records' lines and says whether any record is a failure.
bool printResultLines(QTextStream &out,
                      const QList<qbxml::ResultRecord> &results,
                      Detail detail = Detail::Verbose);

// The import's one-line summary: "Created 23 items, 1 estimate, ...; modified 0; 0 failed."
void printImportSummary(QTextStream &out, const QList<qbxml::ResultRecord> &results);

} // namespace cli
