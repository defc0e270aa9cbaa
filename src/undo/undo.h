// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/userinterface.h"
#include "journal/journal.h"
#include "processor/requestprocessor.h"
#include "qbxml/jobstate.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace undo {

// One record an undo touches: deleted (what the run created) or put back (an item the run
// modified, to its values before).
struct UndoStep
{
    journal::RecordEntry record;
    QString currentEditSequence;
    // For an estimate or purchase order put back: the ids of the lines it holds now.
    QStringList currentLineIds = {};
};

// What undoing one import will do, worked out from the journal's entry and what the company holds
// now (see planUndo).
struct UndoPlan
{
    journal::RunEntry run;
    // Deleted in this order: purchase orders, the estimate, items (deepest first), the sales-tax
    // item (before the vendors, since it names its tax vendor), vendors, the job and the
    // customer, accounts (deepest first).
    QList<UndoStep> deletions;
    // Items, estimates and purchase orders put back to what they held before the run (an update
    // of the job), with their current edit sequence; and purchase orders the update deleted,
    // added again (with new numbers).
    QList<UndoStep> restorations;
    // Custom values of items the undo keeps: removed (the run added them), or set again to their
    // value before the run (it changed or removed them).
    QList<UndoStep> customValues;
    // What is left as it is, and why: "kept: still used by ...", "changed in QuickBooks since
    // run 3", "no longer in QuickBooks".
    QStringList left;

    bool isEmpty() const
    {
        return deletions.isEmpty() && restorations.isEmpty() && customValues.isEmpty();
    }
    // What the user reads before saying yes.
    QString description() const;
};

// The import run to undo: the given number, or the last import when it is 0. Refused when the
// journal holds no such import, when it is not an import, when it was undone already, or when it
// went through the Web Connector service (its company is on another computer).
common::Result<journal::RunEntry> runToUndo(const journal::Journal &journal, qint64 number);

// Works the plan out: one exchange on the query channel asks for the company's accounts,
// customers, vendors, items, sales-tax items, estimates and purchase orders (with lines), so that
// a record changed since the run (its EditSequence differs) or still used by a record the undo
// keeps is left, and the reason told. Refused (a failure) when QuickBooks has another company
// file open than the one the run went into. A failure of the request processor throws
// processor::ProcessorError.
common::Result<UndoPlan> planUndo(const journal::RunEntry &run,
                                  const processor::RequestProcessorFactory &factory,
                                  qbxml::JobState &state,
                                  common::UserInterface &ui);

// Carries the plan out in one document on the delete channel (the items put back first, then the
// deletions in order, continuing after a refusal), records the undo as a journal entry of its own
// (which marks the run as undone), and returns one line per record: "Deleted ...", "Put back ...",
// "Kept ...: QuickBooks did not delete it (...)", and the plan's left lines ("Left ..."). A failure
// of the request processor throws processor::ProcessorError; nothing is recorded then.
QStringList carryOutUndo(const UndoPlan &plan,
                         journal::Journal &journal,
                         const processor::RequestProcessorFactory &factory,
                         qbxml::JobState &state,
                         common::UserInterface &ui,
                         qint64 *undoRun = nullptr);

} // namespace undo
