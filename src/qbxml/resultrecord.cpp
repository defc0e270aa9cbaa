// SPDX-License-Identifier: GPL-3.0-or-later
#include "resultrecord.h"

namespace qbxml {

namespace {

// 3100, "The name ... of the list element is already in use.", which QuickBooks also gives a
// custom-field definition whose name exists: the record is there, and the import uses it. Other
// statuses keep their severity even when their message says "already in use": QuickBooks says
// that of a record another user holds (3170, 3175, 3176, 3180), and then nothing was saved.
bool isNameExists(QStringView statusCode)
{
    return statusCode.trimmed() == QLatin1String("3100");
}

} // namespace

bool isFailureStatus(QStringView statusSeverity, QStringView statusCode)
{
    return statusSeverity == QLatin1String("Error") && !isNameExists(statusCode);
}

bool isFailure(const ResultRecord &record)
{
    if (record.requestId == 0 && record.statusSeverity.isEmpty())
        return record.kind == ResultKind::Error;
    return isFailureStatus(record.statusSeverity, record.statusCode);
}

ResultKind statusKind(QStringView statusSeverity, QStringView statusCode)
{
    if (isNameExists(statusCode))
        return ResultKind::Warning;
    if (statusSeverity == QLatin1String("Warn"))
        return ResultKind::Warning;
    if (statusSeverity == QLatin1String("Error"))
        return ResultKind::Error;
    return ResultKind::Information;
}

RecordAction recordAction(QStringView requestKind,
                          QStringView statusSeverity,
                          QStringView statusCode)
{
    if (isFailureStatus(statusSeverity, statusCode))
        return RecordAction::Failed;
    if (isNameExists(statusCode))
        return RecordAction::Found;
    if (requestKind.endsWith(QLatin1String("Query"))) {
        // 1: "A query request did not find a matching object in QuickBooks"; 500: a name asked
        // for "could not be found in QuickBooks" (a warning).
        const QStringView code = statusCode.trimmed();
        if (code == QLatin1String("0"))
            return RecordAction::Found;
        if (code == QLatin1String("1") || code == QLatin1String("500"))
            return RecordAction::NotFound;
        return RecordAction::None;
    }
    if (requestKind.endsWith(QLatin1String("Add")))
        return RecordAction::Created;
    if (requestKind.endsWith(QLatin1String("Mod")))
        return RecordAction::Modified;
    if (requestKind.endsWith(QLatin1String("Del")))
        return RecordAction::Deleted;
    return RecordAction::None;
}

} // namespace qbxml
