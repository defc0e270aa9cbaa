// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "jobrecords.h"
#include "requestnote.h"
#include "resultrecord.h"
#include "settings/programsettings.h"
#include "source/jobtable.h"

#include <QList>
#include <QString>

namespace qbxml {

// A transaction of the job found in QuickBooks.
struct ExistingTransaction
{
    QString txnId;
    QString refNumber;
    // What the removal shows of it (so that a record is known by more than its number).
    QString txnDate = {};
    QString party = {}; // the customer:job of an estimate, the vendor of a purchase order
    QString total = {};
};

// What the exchanges with QuickBooks leave behind for as long as the program runs: the result
// records, the request counter, the texts of the last exchange on each channel and the estimate
// number the last response reported. The exchange and the response readers work on this part only.
struct ExchangeState
{
    QList<ResultRecord> results;

    // Request ids stay unique for the whole run of the program: each request takes the next one.
    qint64 requestCounter = 0;

    // The texts of the last exchange on each channel; the query and delete channels share theirs.
    QString importRequest;
    QString importResponse;
    QString queryRequest;
    QString queryResponse;
    // What the writer noted of each request of the last exchange on each channel, joined with the
    // response's statuses by request id to make the result records.
    RequestNotes importNotes;
    RequestNotes queryNotes;
    QString estimateNumber;
    // Whether the import channel's request and response texts, and the request texts of the
    // looks made on the query channel, are kept once they are logged and read (the results window
    // shows them); the command line and the service let them go, since the logs hold them. A
    // query's response is kept either way: the look reads it once the exchange is over.
    bool keepImportTexts = true;
    // The company file the last session had open, as the request processor names it (the
    // company-file setting where it cannot tell).
    QString openCompanyFile;
};

// The job read last, the records derived from it, the settings held in memory and what the last
// queries found of the job in QuickBooks, beside the exchanges' own part. An import and a removal
// work on this; the application's state (qbxml::JobState) is one of these.
struct JobState : ExchangeState
{
    source::JobTable jobTable;
    JobRecords records;

    QList<ExistingTransaction> existingEstimates;
    QList<ExistingTransaction> existingPOs;

    settings::ProgramSettings settings;
};

} // namespace qbxml
