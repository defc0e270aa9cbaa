// SPDX-License-Identifier: GPL-3.0-or-later
#include "programfolder.h"

#include <QCoreApplication>
#include <QDir>

namespace common {

QString programFolder()
{
    const QString home = qEnvironmentVariable("CORVIX_HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(home);
    return QCoreApplication::applicationDirPath();
}

QString programFilePath(const QString &fileName)
{
    return QDir::toNativeSeparators(programFolder() + QLatin1Char('/') + fileName);
}

} // namespace common
