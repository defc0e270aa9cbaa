// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobremoval.h"

#include "common/userinterface.h"
#include "qbxml/failurereport.h"
#include "qbxml/jobstate.h"

#include <utility>

namespace removal {

JobRemoval::JobRemoval(qbxml::JobState &state,
                       const settings::SettingsStore &store,
                       common::UserInterface &ui,
                       processor::RequestProcessorFactory factory,
                       SourcePath sourcePath)
    : m_state(state)
    , m_store(store)
    , m_ui(ui)
    , m_factory(std::move(factory))
    , m_sourcePath(std::move(sourcePath))
{}

// The source path is asked anew at every call, so a reload after a deletion reads whatever file is
// selected at that moment.
bool JobRemoval::load()
{
    // Nothing of an earlier load stays listed, so a failed load leaves nothing to delete from.
    m_lists = {};
    const std::optional<ExistingRecordLists> lists
        = loadExistingRecords(m_sourcePath(), m_state, m_store, m_ui, m_factory, m_lookup);
    if (!lists)
        return false;
    m_lists = *lists;
    return true;
}

JobRemoval::Outcome JobRemoval::removeSelected(const RemovalSelection &selection)
{
    // Only the item list is checked: when QuickBooks holds none of the job's items, listed
    // estimates and purchase orders are not deleted here either.
    if (m_lists.items.isEmpty())
        return Outcome::NothingListed;

    // Targets are resolved against the tables of the last load, before anything is sent.
    const DeletionTargets targets = deletionTargets(selection, m_state);
    m_ui.openStatusWindow();
    m_ui.setStatus(QStringLiteral("Deleting Items from QB..."));
    try {
        requestDeletions(m_factory, targets, m_state, m_ui);
    } catch (const processor::ProcessorError &error) {
        // The status window is closed on both paths. On failure the recorder is not called, no
        // reload runs, and m_lists keeps the previous load.
        m_ui.closeStatusWindow();
        qbxml::reportExchangeFailure(error.description(),
                                     m_state.settings.companyFile,
                                     m_state.results,
                                     m_ui);
        return Outcome::DeletionFailed;
    }
    m_ui.closeStatusWindow();
    // requestDeletions leaves the delete exchange's texts in queryRequest and queryResponse. They
    // must be handed over before load(), whose query exchanges empty and replace them.
    if (m_recorder)
        m_recorder(m_state.queryRequest, m_state.queryResponse);
    return load() ? Outcome::Removed : Outcome::ReloadFailed;
}

} // namespace removal
