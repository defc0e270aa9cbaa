// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "existingrecords.h"
#include "jobremoval.h"
#include "journal/journal.h"
#include "qbxml/jobstate.h"

#include <memory>

namespace removal {

// The removal's question to the journal: whether it holds imports of the job into the company,
// and which run created each transaction (by TxnID).
removal::JournalLookup journalLookup(std::shared_ptr<journal::Journal> journal);

// Records every deletion of the removal as a journal entry of its own (kind removal), for the
// job the state holds and the file sourcePath names. A journal that cannot be written adds a
// warning record to the state's results.
removal::JobRemoval::DeletionRecorder removalRecorder(std::shared_ptr<journal::Journal> journal,
                                                      qbxml::JobState &state,
                                                      removal::JobRemoval::SourcePath sourcePath);

} // namespace removal
