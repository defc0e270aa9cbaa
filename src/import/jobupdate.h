// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/result.h"
#include "processor/requestprocessor.h"
#include "qbxml/requests/heldtransaction.h"

#include <QJsonArray>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace common {
class UserInterface;
}
namespace journal {
class Journal;
}
namespace qbxml {
struct JobRecords;
struct JobState;
} // namespace qbxml
namespace settings {
class SettingsStore;
struct ProgramSettings;
} // namespace settings

namespace importing {

struct EarlierImports;

// What an update of a job imported before does to its estimate and purchase orders: the held
// estimate is modified in place, a vendor's held purchase order is modified, a new vendor gets a
// new one (written as an import writes it), and the held purchase order of a vendor no longer in
// the job is deleted.
struct JobUpdate
{
    std::optional<qbxml::TransactionTarget> estimate;
    QList<qbxml::TransactionTarget> orders;
    QList<qbxml::HeldTransaction> droppedOrders;

    // The held purchase order the vendor's is modified from; none when it gets a new one.
    const qbxml::TransactionTarget *orderFor(const QString &vendorName) const;
};

// The ids of the held lines each new line keeps, in the new lines' order: a held line of the same
// item (without letter case, as QuickBooks compares names), each taken once and in order, or "-1"
// for a line the held transaction does not have.
QStringList keptLineIds(const QList<qbxml::HeldLine> &held, const QStringList &newItems);

// The update of the job's records from what QuickBooks holds: the held estimate (the first
// estimate of the list), and the held purchase orders by vendor. Only purchase orders whose id is
// in deletable are ever deleted: those an import created, never one made by hand.
JobUpdate planJobUpdate(const QList<qbxml::HeldTransaction> &held,
                        const qbxml::JobRecords &records,
                        const QSet<QString> &deletable);

// A held transaction changed in QuickBooks since the job's last import or undo touched it.
struct EditedRecord
{
    qbxml::HeldTransaction held;
    qint64 run = 0; // the run whose answer the journal keeps
    QString editSequence;
    QStringList changes; // what reads differently now ("memo is now "Call first"")
};

// The held transactions whose edit sequence differs from the one the journal keeps for them
// (the last import of the job, or undo of one, that created or modified them). A transaction the
// journal does not know is not judged.
QList<EditedRecord> editedSince(const journal::Journal &journal,
                                const QString &jobName,
                                const QString &companyFile,
                                const QList<qbxml::HeldTransaction> &held);

// What the user reads when records were edited since: each named, with what changed.
QString editedText(const QList<EditedRecord> &edited);

// One line of a transaction in the difference an update shows before it is sent.
struct LineDifference
{
    enum class Change { Kept, Changed, Added, Removed };
    Change change = Change::Kept;
    QString item;
    // The values before and after, by field ("Quantity", "Rate", "Amount", "Desc", "MarkupRate");
    // only those that differ for a changed line.
    QList<std::pair<QString, std::pair<QString, QString>>> values;
};

// One estimate or purchase order of the difference.
struct TransactionDifference
{
    QString txnType; // "Estimate" or "PurchaseOrder"
    enum class Change { Modified, Added, Deleted };
    Change change = Change::Modified;
    QString refNumber; // the held number; empty for a new one
    QString party;
    QList<LineDifference> lines;
    QString totalBefore; // the sum of the line amounts; empty for a new one
    QString totalAfter;  // empty for a deleted one
};

// The difference the update makes: the estimate first, then the purchase orders in vendor order,
// then the deleted ones.
QList<TransactionDifference> updateDifference(const JobUpdate &update,
                                              const qbxml::JobRecords &records,
                                              bool estimate,
                                              bool purchaseOrders);
QString differenceText(const QList<TransactionDifference> &difference);
QJsonArray differenceJson(const QList<TransactionDifference> &difference);

// What QuickBooks holds of what an update would change, with their lines, asked for in one
// exchange on the query channel: the job's estimate (the first of the earlier ones), and its
// purchase orders (those the journal's imports of the job created, or an undo of an update added
// again, and those the look for earlier imports matched); and the ids of those the journal knows
// (the only ones an update deletes). A failure of the request processor throws
// processor::ProcessorError; an answer that does not read is a failure.
struct HeldForUpdate
{
    QList<qbxml::HeldTransaction> held;
    QSet<QString> deletable;
};
common::Result<HeldForUpdate> askHeldForUpdate(const journal::Journal &journal,
                                               const EarlierImports &earlier,
                                               const processor::RequestProcessorFactory &factory,
                                               qbxml::JobState &state,
                                               common::UserInterface &ui);

// What an update of the job in the file would do, worked out before anything is sent: the file
// read and the job prepared as the import does, the journal's earlier imports of the job into the
// company open now, and what QuickBooks holds of them (read-only queries). A failure says why
// (the job was not imported into this company before, QuickBooks could not be reached, ...).
struct UpdatePreview
{
    QList<TransactionDifference> difference;
    QList<EditedRecord> edited;
};
common::Result<UpdatePreview> previewUpdate(const QString &path,
                                            const settings::ProgramSettings &settings,
                                            const settings::SettingsStore &store,
                                            const journal::Journal &journal,
                                            const processor::RequestProcessorFactory &factory);

} // namespace importing
