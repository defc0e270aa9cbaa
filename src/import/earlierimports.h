// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/userinterface.h"
#include "journal/journal.h"
#include "processor/requestprocessor.h"
#include "qbxml/jobstate.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace importing {

// What earlier imports of a job left, found before the job is imported again.
struct EarlierImports
{
    // Imports of the job into this company that have not been undone, oldest first.
    QList<journal::RunEntry> runs;
    // The job's estimates and purchase orders QuickBooks holds (matched as the removal matches
    // them: the estimate's customer:job equal to the job's, the order's vendor a job vendor and
    // its lines the job's customer, and only those the journal's runs created where it has any).
    QList<qbxml::ExistingTransaction> estimates;
    QList<qbxml::ExistingTransaction> purchaseOrders;

    // An earlier run created an estimate, or QuickBooks holds one for the customer:job: the import
    // must ask before it goes on.
    bool isRerun() const;
    // QuickBooks still holds an estimate of an earlier run.
    bool holdsEstimate() const { return !estimates.isEmpty(); }
    // QuickBooks still holds a purchase order of an earlier run for the vendor.
    bool holdsPurchaseOrderFor(const QString &vendorName) const;
    // The custom-field values the earlier runs set and did not remove since, the latest run's
    // where several did, each under customValueKey(field, item).
    QHash<QString, QString> customValues() const;
    static QString customValueKey(const QString &fieldName, const QString &itemFullName);
    // What the user reads: what earlier runs created and what QuickBooks holds of the job.
    QString description(const QString &jobName) const;
};

// The runs of the job (state.records' customer:job) in the journal for the company the session has
// open (state.openCompanyFile), and one query of the company's estimates and purchase orders, in
// an exchange of its own on the query channel (logged like the other queries, without result
// records). A failure of the request processor throws processor::ProcessorError.
EarlierImports findEarlierImports(const journal::Journal &journal,
                                  const processor::RequestProcessorFactory &factory,
                                  qbxml::JobState &state,
                                  common::UserInterface &ui);

// The last import of the job into any company, when the journal holds one.
std::optional<journal::RunEntry> lastImportOfJob(const journal::Journal &journal,
                                                 const QString &jobName);

} // namespace importing
