// SPDX-License-Identifier: GPL-3.0-or-later
#include "failurereport.h"

#include "common/userinterface.h"

namespace qbxml {

void reportExchangeFailure(const QString &description,
                           const QString &companyFile,
                           QList<ResultRecord> &results,
                           common::UserInterface &ui)
{
    using common::MessageIcon;
    // The checks run in this order and the first match wins, so a description holding more than
    // one phrase gets the earliest one's message; matching is case-sensitive.
    if (description.contains(QLatin1String("is not running"))) {
        ui.showMessage(QStringLiteral(
                           "Quickbooks is not running.\nPlease specify the name and path "
                           "to your quickbooks company file under the settings "
                           "section.\nIf you leave that setting blank, you must have "
                           "Quickbooks running whenever you attempt an import."),
                       MessageIcon::Critical);
    } else if (description.contains(QLatin1String("Could not determine"))) {
        // The company file is placed between blank lines as given, so an empty setting leaves only
        // the blank lines.
        ui.showMessage(QStringLiteral("Could not connect to Quickbooks file\n\n") + companyFile
                           + QStringLiteral("\n\nPlease verify that this is the correct company "
                                            "file.\nIf this is incorrect, you can change the file "
                                            "path and name under the settings section."),
                       MessageIcon::Critical);
    } else if (description.contains(QLatin1String("This application is not allowed"))) {
        ui.showMessage(QStringLiteral(
                           "Corvid has not been granted access to your Quickbooks data file.\n\n"
                           "You must open Quickbooks, and then click on import.\n\nA message will "
                           "display asking if you wish to grant access to Corvid.\nYou must click "
                           "YES to allow Corvid to be able to import."),
                       MessageIcon::Critical);
    } else {
        // Any other description is shown verbatim, with the exclamation icon and the title "Error"
        // instead of the critical icon.
        ui.showMessage(description, MessageIcon::Exclamation, QStringLiteral("Error"));
    }
    // Appended in every branch, so each report leaves one error record, which holds the raw
    // description rather than the message shown.
    results.append({ResultKind::Error, QStringLiteral("Program Error: ") + description});
}

} // namespace qbxml
