// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace source {

// What a file list shows beside a job file, read from its first and last records only, so that a
// folder of large jobs lists at once: the job's name and date from the master record, the
// customer's name from the customer record. A file that is no Bidlo import file says why.
struct JobSummary
{
    bool isBidloFile = false;
    QString jobName;      // master field 3
    QString date;         // master field 2, as the file writes it
    QString customerName; // customer field 2; empty when the last record is not the customer's
    // For a file that is not a Bidlo import file: why, in a few words ("it does not begin with a
    // master record (M)", "it is empty", "it cannot be read: ...").
    QString reason;
};

JobSummary summarizeJobFile(const QString &path);

} // namespace source
