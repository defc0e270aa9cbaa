// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

namespace service {

// A line for the service's log as one line: line breaks and other control characters (and the
// characters that turn a terminal's writing direction) are written as escapes such as \n, \x1B and
// \u202E, so that nothing a caller sends can start a line of its own or hide what follows.
QString oneLogLine(QStringView line);

// A value a caller sent, as it goes into a log line: escaped as oneLogLine does, a backslash
// doubled so that an escape cannot be forged, and cut to its first maximum characters (with "...").
QString loggedValue(QStringView value, qsizetype maximum = 100);

} // namespace service
