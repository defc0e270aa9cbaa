// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "qbxml/resultrecord.h"

#include <QList>

class QTextStream;

namespace cli {

// Prints one line per result record, "<Kind>: <message>", and says whether any is a failure.
bool printResultLines(QTextStream &out, const QList<qbxml::ResultRecord> &results);

// The import's one-line summary from its result records: "Created 23 items, 1 estimate, ...;
// modified 0; 0 failed."
void printImportSummary(QTextStream &out, const QList<qbxml::ResultRecord> &results);

} // namespace cli
