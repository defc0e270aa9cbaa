// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "journal.h"
#include "qbxml/jobstate.h"
#include "removal/existingrecords.h"
#include "removal/jobremoval.h"

#include <memory>

namespace journal {

// The removal's question to the journal: whether it holds imports of the job into the company,
// and which run created each transaction (by TxnID).
removal::JournalLookup journalLookup(std::shared_ptr<Journal> journal);

// Records every deletion of the removal as a journal entry of its own (kind removal), for the
// job the state holds and the file sourcePath names. A journal that cannot be written adds a
// warning record to the state's results.
removal::JobRemoval::DeletionRecorder removalRecorder(std::shared_ptr<Journal> journal,
                                                      qbxml::JobState &state,
                                                      removal::JobRemoval::SourcePath sourcePath);

} // namespace journal
