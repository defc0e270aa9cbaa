// SPDX-License-Identifier: GPL-3.0-or-later
#include "resultlines.h"

#include "import/outcomes.h"

#include <QTextStream>

namespace cli {

namespace {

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

bool printResultLines(QTextStream &out, const QList<qbxml::ResultRecord> &results)
{
    for (const qbxml::ResultRecord &record : results) {
        out << kindName(record.kind) << ": " << record.message << '\n';
    }
    out.flush();
    return importing::anyFailure(results);
}

void printImportSummary(QTextStream &out, const QList<qbxml::ResultRecord> &results)
{
    out << importing::summaryLine(results) << Qt::endl;
}

} // namespace cli
