// SPDX-License-Identifier: GPL-3.0-or-later
#include "removaljournal.h"

#include "importrecord.h"

#include <QFileInfo>

namespace journal {

removal::JournalLookup journalLookup(std::shared_ptr<Journal> journal)
{
    // The lambda shares ownership of the journal, which therefore lives as long as the lookup
    // does.
    return [journal](const QString &jobFullName, const QString &companyFile) {
        removal::JournalKnowledge knowledge;
        const QList<RunEntry> runs = journal->importsOfJob(jobFullName, companyFile);
        // Any import of the job into the company counts, even one whose records created nothing.
        knowledge.knowsJob = !runs.isEmpty();
        for (const RunEntry &run : runs) {
            for (const RecordEntry &record : run.records) {
                if (record.change == Change::Created
                    && (record.objectType == u"Estimate" || record.objectType == u"PurchaseOrder"))
                    knowledge.creatingRun.insert(record.id, run.number);
            }
        }
        return knowledge;
    };
}

removal::JobRemoval::DeletionRecorder removalRecorder(std::shared_ptr<Journal> journal,
                                                      qbxml::JobState &state,
                                                      removal::JobRemoval::SourcePath sourcePath)
{
    // The state is captured by reference and must outlive the recorder; sourcePath is asked anew
    // at each deletion.
    return [journal, &state, sourcePath](const QString &request, const QString &response) {
        RunFacts facts;
        facts.kind = RunKind::Removal;
        facts.jobPath = QFileInfo(sourcePath()).absoluteFilePath();
        facts.jobName = state.records.customers[qbxml::customerIndex].jobFullName;
        facts.companyFile = state.openCompanyFile;
        facts.companyName = QFileInfo(state.openCompanyFile).completeBaseName();
        RunEntry entry = runEntry(facts, request, response);
        // A journal that cannot be written does not stop the removal; the failure becomes a
        // warning in the results.
        if (const common::Status written = journal->recordRun(entry); !written)
            state.results.append({qbxml::ResultKind::Warning, written.error()});
    };
}

} // namespace journal
