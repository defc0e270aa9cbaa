// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

namespace common {
class UserInterface;
}

namespace source {

class JobTable;

inline constexpr int MasterFieldCount = 25;
inline constexpr int DetailFieldCount = 30;
inline constexpr int CustomerFieldCount = 11;

// True when the file can be read and its very first field is exactly "M".
bool isBidloFile(const QString &path);

// The whole file decoded from Windows-1252. A missing file shows "ERROR: <path> DOES NOT EXIST!"
// and a file that cannot be read its own message; both give nothing.
std::optional<QString> readWholeFile(const QString &path, common::UserInterface &ui);

// Reads a Bidlo import file into the table, showing progress as status texts, and leaves the
// text it parsed beside the file as path + ".out". Returns false after it has shown the user why
// the file could not be read (missing, unreadable, ending before all of its fields, or ending
// without its customer record, as a file cut short after a detail record does); the table is
// then emptied, so no caller can go on with a partial or earlier job.
bool readBidloFile(const QString &path, JobTable &table, common::UserInterface &ui);

} // namespace source
