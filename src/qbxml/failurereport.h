// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "resultrecord.h"

#include <QList>
#include <QString>

namespace common {
class UserInterface;
}

namespace qbxml {

// Tells the user why an exchange with QuickBooks failed, with the messages an import shows for
// the same failure, and appends the error record "Program Error: <description>" to the results.
// The description is the request processor's (or the failing step's) own text; it is classified
// by what it contains: "is not running" (QuickBooks is not running), "Could not determine" (the
// company file, the settings' one named in the message, cannot be opened), "This application is
// not allowed" (no access granted), and anything else shown as it stands in an "Error" box.
void reportExchangeFailure(const QString &description,
                           const QString &companyFile,
                           QList<ResultRecord> &results,
                           common::UserInterface &ui);

} // namespace qbxml
