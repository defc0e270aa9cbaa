// SPDX-License-Identifier: GPL-3.0-or-later
#include "removaljournal.h"

#include "journal/importrecord.h"

#include <QFileInfo>

namespace removal {

removal::JournalLookup journalLookup(std::shared_ptr<journal::Journal> journal)
{
    return [journal](const QString &jobFullName, const QString &companyFile) {
        removal::JournalKnowledge knowledge;
        const QList<journal::RunEntry> runs = journal->importsOfJob(jobFullName, companyFile);
        knowledge.knowsJob = !runs.isEmpty();
        for (const journal::RunEntry &run : runs) {
            for (const journal::RecordEntry &record : run.records) {
                if (record.change == journal::Change::Created
                    && (record.objectType == u"Estimate" || record.objectType == u"PurchaseOrder"))
                    knowledge.creatingRun.insert(record.id, run.number);
            }
        }
        return knowledge;
    };
}

removal::JobRemoval::DeletionRecorder removalRecorder(std::shared_ptr<journal::Journal> journal,
                                                      qbxml::JobState &state,
                                                      removal::JobRemoval::SourcePath sourcePath)
{
    return [journal, &state, sourcePath](const QString &request, const QString &response) {
        journal::RunFacts facts;
        facts.kind = journal::RunKind::Removal;
        facts.jobPath = QFileInfo(sourcePath()).absoluteFilePath();
        facts.jobName = state.records.customers[qbxml::customerIndex].jobFullName;
        facts.companyFile = state.openCompanyFile;
        facts.companyName = QFileInfo(state.openCompanyFile).completeBaseName();
        journal::RunEntry entry = journal::runEntry(facts, request, response);
        if (const common::Status written = journal->recordRun(entry); !written)
            state.results.append({qbxml::ResultKind::Warning, written.error()});
    };
}

} // namespace removal
