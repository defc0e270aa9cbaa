// SPDX-License-Identifier: GPL-3.0-or-later
#include "removaljournal.h"

#include "journal/importrecord.h"

#include <QFileInfo>

namespace removal {

removal::JournalLookup journalLookup(std::shared_ptr<journal::Journal> journal)
{
    // The lambda holds its own copy of the shared pointer, so the journal lives as long as the
    // lookup does. knowsJob and creatingRun are two separate journal questions, so creatingRun can
    // be filled even when knowsJob is false.
    return [journal](const QString &jobFullName, const QString &companyFile) {
        removal::JournalKnowledge knowledge;
        knowledge.knowsJob = !journal->importsOfJob(jobFullName, companyFile).isEmpty();
        knowledge.creatingRun = journal->transactionsOfJob(jobFullName, companyFile);
        return knowledge;
    };
}

removal::JobRemoval::DeletionRecorder removalRecorder(std::shared_ptr<journal::Journal> journal,
                                                      qbxml::JobState &state,
                                                      removal::JobRemoval::SourcePath sourcePath)
{
    // The state is captured by reference and must outlive the recorder. sourcePath is called when
    // the deletion is recorded, and its file is made absolute.
    return [journal, &state, sourcePath](const QString &request, const QString &response) {
        journal::RunFacts facts;
        facts.kind = journal::RunKind::Removal;
        facts.jobPath = QFileInfo(sourcePath()).absoluteFilePath();
        facts.jobName = state.records.customers[qbxml::customerIndex].jobFullName;
        facts.companyFile = state.openCompanyFile;
        // completeBaseName drops only the last suffix: "Books.2.qbw" gives "Books.2".
        facts.companyName = QFileInfo(state.openCompanyFile).completeBaseName();
        journal::RunEntry entry = journal::runEntry(facts, request, response);
        // A journal that cannot be written does not stop the removal; its error text becomes a
        // warning record.
        if (const common::Status written = journal->recordRun(entry); !written)
            state.results.append({qbxml::ResultKind::Warning, written.error()});
    };
}

} // namespace removal
