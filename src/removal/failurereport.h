// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace shell {
struct AppState;
class UserInterface;
} // namespace shell

namespace removal {

// Tells the user why an exchange with QuickBooks failed, with the messages an import shows for
// the same failure, and appends the error record "Program Error: <description>". The description
// is the request processor's (or the failing step's) own text; it is classified by what it
// contains: "is not running" (QuickBooks is not running), "Could not determine" (the company file
// in the settings cannot be opened), "This application is not allowed" (no access granted), and
// anything else shown as it stands in an "Error" box.
void reportExchangeFailure(const QString &description,
                           shell::AppState &state,
                           shell::UserInterface &ui);

} // namespace removal
