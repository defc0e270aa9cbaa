// SPDX-License-Identifier: GPL-3.0-or-later
#include "sandboxhost.h"

#include "companyfile.h"

#include "common/programfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace processor::sandbox {

QString openCompanyRecordPath()
{
    return common::dataFilePath(QStringLiteral("sandbox-open-company.txt"));
}

QString defaultCompanyPath()
{
    return common::dataFilePath(QStringLiteral("Sandbox Company.qbsx"));
}

// QSaveFile replaces the record only when commit succeeds, so a failed open or write leaves the
// earlier record as it was.
common::Status setOpenCompany(const QString &companyPath)
{
    const QString recordPath = openCompanyRecordPath();
    QSaveFile file(recordPath);
    if (!file.open(QIODevice::WriteOnly))
        return common::Failure{
            QStringLiteral("Cannot write \"%1\": %2").arg(recordPath, file.errorString())};
    // A relative path such as "co.qbsx" is stored as absolute, resolved against the current
    // folder, with native separators; an empty path writes an empty file, which openCompany reads
    // back as no open company.
    const QString stored = companyPath.isEmpty()
        ? QString()
        : QDir::toNativeSeparators(QFileInfo(companyPath).absoluteFilePath());
    file.write(stored.toUtf8());
    if (!file.commit())
        return common::Failure{
            QStringLiteral("Cannot write \"%1\": %2").arg(recordPath, file.errorString())};
    return common::success();
}

common::Result<QString> openCompany()
{
    QFile record(openCompanyRecordPath());
    // The mere existence of the record tells a used sandbox from a fresh one; an empty record
    // yields an empty path and creates no default company.
    if (record.exists()) {
        if (!record.open(QIODevice::ReadOnly))
            return common::Failure{QStringLiteral("Cannot read \"%1\": %2")
                                       .arg(record.fileName(), record.errorString())};
        // Trimming drops a trailing newline or spaces left by hand editing.
        return QString::fromUtf8(record.readAll()).trimmed();
    }
    const QString company = defaultCompanyPath();
    // An existing default company is kept as it is; only a missing one is created.
    if (!QFileInfo::exists(company)) {
        const common::Status created = CompanyFile::create(company);
        if (!created)
            return common::Failure{created.error()};
    }
    // Writing the record here sends every later call down the record branch above.
    const common::Status recorded = setOpenCompany(company);
    if (!recorded)
        return common::Failure{recorded.error()};
    // The path is returned in the same form setOpenCompany stored it.
    return QDir::toNativeSeparators(QFileInfo(company).absoluteFilePath());
}

} // namespace processor::sandbox
