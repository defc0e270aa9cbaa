// SPDX-License-Identifier: GPL-3.0-or-later
#include "resultlines.h"

#include "import/jobcheck.h"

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
    bool anyError = false;
    for (const qbxml::ResultRecord &record : results) {
        out << kindName(record.kind) << ": " << record.message << '\n';
        anyError = anyError || record.kind == qbxml::ResultKind::Error;
    }
    out.flush();
    return anyError;
}

void printImportSummary(QTextStream &out, const QString &response)
{
    out << importing::summaryLine(importing::countImport(response)) << Qt::endl;
}

} // namespace cli
