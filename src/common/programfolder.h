// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace common {

// The folder that holds the program's own files: the log files, customfields.inc, the help
// document and the sandbox company. It is the folder of the running executable, unless the
// environment variable CORVIX_HOME names another one.
QString programFolder();

// The path of a file in the program folder, joined with the platform's separator.
QString programFilePath(const QString &fileName);

} // namespace common
