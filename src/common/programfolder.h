// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace common {

// The folder that holds the program's own files: the help document, the icons and the
// customfields.inc it ships with. It is the folder of the running executable; in a Unix
// installation (the executable in <prefix>/bin, its files in <prefix>/share/corvix) it is that
// share folder. CORVIX_HOME does not move it: that folder holds the user's data.
QString programFolder();

// The path of one of the program's own files (the help document, the updater), joined with the
// platform's separator: CORVIX_HOME's copy when that folder holds one of its own, otherwise the
// program folder's. So a data folder in CORVIX_HOME never hides the help the program ships.
QString programFilePath(const QString &fileName);

// The folder the program writes to: the log files, the user's customfields.inc and the sandbox
// company. It is CORVIX_HOME when that is set; else the program folder when the program can write
// to it (a portable copy, a per-user installation, a build folder); else, under Program Files or
// in a Unix installation, the user's data folder (QStandardPaths::AppLocalDataLocation of
// "Corvix"), which is created when missing.
QString dataFolder();

// The path of a file in the data folder, joined with the platform's separator.
QString dataFilePath(const QString &fileName);

// The path of a file the program ships and the user may edit (customfields.inc): in the data
// folder. When the data folder is not the program folder and has no copy yet, the program's copy
// is placed there first, so that the user has one to edit.
QString editableFilePath(const QString &fileName);

// The choices above for an executable in the given folder or for the given folders, without
// CORVIX_HOME.
QString programFolderFor(const QString &executableFolder);
QString dataFolderFor(const QString &executableFolder);
// programFilePath() for the given program folder and CORVIX_HOME (empty when it is not set).
QString programFilePathIn(const QString &fileName,
                          const QString &programFolder,
                          const QString &homeFolder);
QString editableFilePathIn(const QString &fileName,
                           const QString &programFolder,
                           const QString &dataFolder);

} // namespace common
