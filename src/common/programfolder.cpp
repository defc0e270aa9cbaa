// SPDX-License-Identifier: GPL-3.0-or-later
#include "programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace common {

namespace {

QString homeFolder()
{
    const QString home = qEnvironmentVariable("CORVIX_HOME");
    return home.isEmpty() ? QString() : QDir::cleanPath(home);
}

// A Unix installation keeps the program's files apart from the executable.
QString unixShareFolder(const QString &executableFolder)
{
    if (QFileInfo(executableFolder).fileName() != QLatin1String("bin"))
        return {};
    const QString share = QDir::cleanPath(executableFolder + QLatin1String("/../share/corvix"));
    return QFileInfo(share).isDir() ? share : QString();
}

// Whether a file can be made in the folder. Only trying tells: on Windows the folder's attributes
// say nothing about the access rights of Program Files.
bool canWriteIn(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        return false;
    QTemporaryFile probe(folder + QLatin1String("/.corvix-write-test-XXXXXX"));
    return probe.open();
}

// The folder is named after the application: both programs call themselves "Corvix", so that they
// share it.
QString userDataFolder()
{
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
}

} // namespace

QString programFolderFor(const QString &executableFolder)
{
    const QString share = unixShareFolder(executableFolder);
    return share.isEmpty() ? QDir::cleanPath(executableFolder) : share;
}

QString dataFolderFor(const QString &executableFolder)
{
    // Programs installed on Unix never write beside themselves, even run by root.
    if (unixShareFolder(executableFolder).isEmpty() && canWriteIn(executableFolder))
        return QDir::cleanPath(executableFolder);
    const QString folder = userDataFolder();
    QDir().mkpath(folder);
    return folder;
}

QString programFolder()
{
    return programFolderFor(QCoreApplication::applicationDirPath());
}

QString programFilePathIn(const QString &fileName,
                          const QString &programFolder,
                          const QString &homeFolder)
{
    if (!homeFolder.isEmpty()) {
        const QString own = QDir::cleanPath(homeFolder + QLatin1Char('/') + fileName);
        if (QFileInfo::exists(own))
            return QDir::toNativeSeparators(own);
    }
    return QDir::toNativeSeparators(QDir::cleanPath(programFolder + QLatin1Char('/') + fileName));
}

QString programFilePath(const QString &fileName)
{
    return programFilePathIn(fileName, programFolder(), homeFolder());
}

QString dataFolder()
{
    const QString home = homeFolder();
    if (!home.isEmpty())
        return home;
    // Whether the program folder can be written does not change while the program runs.
    static const QString folder = dataFolderFor(QCoreApplication::applicationDirPath());
    return folder;
}

QString dataFilePath(const QString &fileName)
{
    return QDir::toNativeSeparators(dataFolder() + QLatin1Char('/') + fileName);
}

QString editableFilePath(const QString &fileName)
{
    return editableFilePathIn(fileName, programFolder(), dataFolder());
}

QString editableFilePathIn(const QString &fileName,
                           const QString &programFolder,
                           const QString &dataFolder)
{
    const QString path = QDir::cleanPath(dataFolder + QLatin1Char('/') + fileName);
    const QString shipped = QDir::cleanPath(programFolder + QLatin1Char('/') + fileName);
    if (path != shipped && !QFileInfo::exists(path) && QFileInfo::exists(shipped)
        && QFile::copy(shipped, path)) {
        // The copy keeps the shipped file's permissions, which may forbid writing.
        QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner | QFile::ReadOwner);
    }
    return QDir::toNativeSeparators(path);
}

} // namespace common
