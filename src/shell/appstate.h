// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "qbxml/jobrecords.h"
#include "qbxml/resultrecord.h"
#include "settings/programsettings.h"
#include "source/jobtable.h"

#include <QList>
#include <QString>

namespace shell {

// A transaction of the job found in QuickBooks.
struct ExistingTransaction
{
    QString txnId;
    QString refNumber;
};

// The data the whole program shares for as long as it runs: the job read last, the records derived
// from it, the outcome of the last exchanges and the settings held in memory. The application owns
// one and hands it to the code that needs it.
struct AppState
{
    source::JobTable jobTable;
    qbxml::JobRecords records;
    QList<qbxml::ResultRecord> results;

    // Request ids stay unique for the whole run of the program: each request takes the next one.
    qint64 requestCounter = 0;

    // The texts of the last exchange on each channel; the query and delete channels share theirs.
    QString importRequest;
    QString importResponse;
    QString queryRequest;
    QString queryResponse;
    QString estimateNumber;

    QList<ExistingTransaction> existingEstimates;
    QList<ExistingTransaction> existingPOs;

    settings::ProgramSettings settings;
};

} // namespace shell
