// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "deletionrequests.h"
#include "existingrecords.h"
#include "processor/requestprocessor.h"

#include <QString>

#include <functional>

namespace settings {
class SettingsStore;
}

namespace common {
class UserInterface;
}

namespace qbxml {
struct JobState;
}

namespace removal {

// What a removal window does, without the window: it loads the lists of the job's records that
// QuickBooks holds, and deletes the entries the user marked. The window only shows lists() and
// hands back the marked entries; the command line and the tests drive the same object.
//
//     JobRemoval removal(state, store, ui, factory, [&] { return currentSourcePath(); });
//     removal.load();                       // show removal.lists()
//     removal.removeSelected(marked);       // show removal.lists() again
//
// Every failure is told to the user through the user interface, as an import tells it, with its
// error record in state.results; the object then stays usable (the window stays open).
class JobRemoval
{
public:
    // Names the source file at each load; the window's answer is the file selected in the main
    // window at that moment, which the user may change while the window is open.
    using SourcePath = std::function<QString()>;

    // The state, the store and the user interface must outlive the object.
    JobRemoval(qbxml::JobState &state,
               const settings::SettingsStore &store,
               common::UserInterface &ui,
               processor::RequestProcessorFactory factory,
               SourcePath sourcePath);

    // Empties the lists, then reads the source file, prepares the job's records and runs the
    // item, estimate and purchase-order queries (see loadExistingRecords). Returns false when the
    // load could not finish; the user has been told why, and the lists stay empty.
    bool load();

    // What the run journal knows of the job, asked at every load (see loadExistingRecords).
    void setJournalLookup(JournalLookup lookup) { m_lookup = std::move(lookup); }

    // Called with the deletion's request and response texts once QuickBooks has answered, before
    // the lists are loaded again: the program records the removal in the run journal there.
    using DeletionRecorder = std::function<void(const QString &request, const QString &response)>;
    void setDeletionRecorder(DeletionRecorder recorder) { m_recorder = std::move(recorder); }

    // The lists as the last load left them: what the window shows.
    const ExistingRecordLists &lists() const { return m_lists; }

    enum class Outcome {
        // The item list is empty: nothing is sent, whatever is marked in the other lists.
        NothingListed,
        // The deletions were sent and the lists loaded again; per-request outcomes are in the
        // result records, and a record QuickBooks did not delete is listed again.
        Removed,
        // The deletion exchange failed (reported); nothing was loaded again.
        DeletionFailed,
        // The deletions were sent, but the load that followed failed (reported); lists are empty.
        ReloadFailed,
    };

    // The deletion of the marked entries, in one document on the delete channel (see
    // deletionTargets and requestDeletions): shown in the progress window as "Deleting Items
    // from QB...", then the load runs again. Marking nothing still sends an empty document, as
    // long as the item list holds an entry.
    Outcome removeSelected(const RemovalSelection &selection);

private:
    qbxml::JobState &m_state;
    const settings::SettingsStore &m_store;
    common::UserInterface &m_ui;
    processor::RequestProcessorFactory m_factory;
    SourcePath m_sourcePath;
    JournalLookup m_lookup;
    DeletionRecorder m_recorder;
    ExistingRecordLists m_lists;
};

} // namespace removal
