// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "processor/requestprocessor.h"
#include "qbxml/jobrecords.h"
#include "qbxml/jobstate.h"

#include <QList>
#include <QStringList>

namespace qbxml {
class RequestDocument;
}

namespace common {
class UserInterface;
}

namespace removal {

// The deletion of a job's records from QuickBooks: what the marked entries of the removal window
// stand for, the delete requests, and the one exchange on the delete channel that carries them.

// The marked entries of the removal window's three lists, as the texts the lists show (item full
// names, estimate and purchase-order reference numbers), each in list order.
struct RemovalSelection
{
    QStringList items;
    QStringList estimates;
    QStringList purchaseOrders;

    bool isEmpty() const
    {
        return items.isEmpty() && estimates.isEmpty() && purchaseOrders.isEmpty();
    }
};

// The records the marked entries stand for, in the order they are deleted.
struct DeletionTargets
{
    QList<qbxml::ExistingTransaction> purchaseOrders;
    QList<qbxml::ExistingTransaction> estimates;
    QList<qbxml::ItemRecord> items;
};

// Finds the marked entries again in the tables the last load left in the state: an estimate or
// purchase order by the first record whose reference number equals the entry's text exactly, an
// item by the first item the list shows (one with a list id) whose full name equals it exactly.
// An entry that matches nothing stands for nothing. When the same text is marked more than once
// (two estimates listed under one number, both marked), the second mark takes the second record
// of that text, and so on, so that every marked record is deleted once; a single mark takes the
// first record of its text, whichever of the entries was marked.
//
// Purchase orders and estimates keep list order. Items go deepest first: every sub-item before
// its parent, items of one depth in list order, because QuickBooks refuses to delete an item
// that still has sub-items, so that a parent and its lines can go in one pass.
DeletionTargets deletionTargets(const RemovalSelection &selection, const qbxml::JobState &state);

// Appends the deletions to the document: all purchase orders, then all estimates, then all items,
// so that the transactions that use an item are gone before the item is.
void addDeletions(qbxml::RequestDocument &document, const DeletionTargets &targets);

// The deletion exchange on the delete channel: empties the kept query texts, opens its own
// connection and session, sends one document with the deletions (continueOnError, so a refused
// deletion does not stop the others; with no targets the message set is empty), logs request and
// response to DEL_XMLreq.log and DEL_XMLres.log, closes the session, and appends the result
// records of the item deletions ("Delete Request"; QuickBooks' answers to transaction deletions
// are not recorded). A response that cannot be read gives the query channel's failure record.
// A failure of the request processor throws processor::ProcessorError after the session has been
// ended, for the caller to report.
void requestDeletions(const processor::RequestProcessorFactory &factory,
                      const DeletionTargets &targets,
                      qbxml::JobState &state,
                      common::UserInterface &ui);

} // namespace removal
