// SPDX-License-Identifier: GPL-3.0-or-later
#include "undo.h"

#include "journal/importrecord.h"
#include "journal/messagereader.h"
#include "qbxml/exchange.h"
#include "qbxml/jobrecords.h"
#include "qbxml/requestdocument.h"
#include "qbxml/requests/customfields.h"
#include "qbxml/requests/deletions.h"
#include "qbxml/requests/heldtransaction.h"
#include "qbxml/requests/queries.h"
#include "qbxml/requests/undo.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

namespace undo {

namespace {

// The order of deletion by kind: what uses a record goes before it.
int deletionRank(const QString &objectType)
{
    // The list's position is the rank, and ranks 0 to 6 give the deletion order. planUndo skips
    // any kind at rank 7 or above as a deletion candidate, and carryOutUndo sends ranks 0 to 2 in
    // its first document and the rest in its second.
    static const QStringList order = {QStringLiteral("PurchaseOrder"),
                                      QStringLiteral("Estimate"),
                                      QStringLiteral("ItemNonInventory"),
                                      QStringLiteral("ItemSalesTax"),
                                      QStringLiteral("Vendor"),
                                      QStringLiteral("Customer"),
                                      QStringLiteral("Account")};
    const qsizetype rank = order.indexOf(objectType);
    // A kind not in the list, such as "DataExt", gets the list's size, 7, so it sorts after every
    // listed kind: "Vendor" gives 4, "DataExt" gives 7.
    return rank < 0 ? int(order.size()) : int(rank);
}

// QuickBooks' HRESULT for a request document it refuses as a whole.
constexpr quint32 parseErrorCode = 0x80040400;

bool isTransaction(const QString &objectType)
{
    // Only these two kinds are treated as transactions, addressed by TxnID; every other kind is
    // handled as a list record.
    return objectType == u"Estimate" || objectType == u"PurchaseOrder";
}

// How the user reads a kind of record.
QString kindText(const QString &objectType)
{
    static const QHash<QString, QString> texts = {
        {QStringLiteral("PurchaseOrder"), QStringLiteral("purchase order")},
        {QStringLiteral("Estimate"), QStringLiteral("estimate")},
        {QStringLiteral("ItemNonInventory"), QStringLiteral("item")},
        {QStringLiteral("ItemSalesTax"), QStringLiteral("sales-tax item")},
        {QStringLiteral("Vendor"), QStringLiteral("vendor")},
        {QStringLiteral("Customer"), QStringLiteral("customer")},
        {QStringLiteral("Account"), QStringLiteral("account")},
    };
    // A kind missing from the table reads as its own type name, through value()'s default.
    return texts.value(objectType, objectType);
}

QString recordText(const journal::RecordEntry &record)
{
    QString kind = kindText(record.objectType);
    // A customer whose full name holds a colon reads as a job: "Customer" named "Acme:Roof" gives
    // "job Acme:Roof".
    if (record.objectType == u"Customer" && record.name.contains(QLatin1Char(':')))
        kind = QStringLiteral("job");
    return QStringLiteral("%1 %2").arg(kind, record.name);
}

// A record the company holds now, as the undo's query answered it.
struct HeldRecord
{
    QString objectType;
    QString name;
    QString editSequence;
    QStringList referenceIds;
    // An item's public custom values (asked for with owner 0), by case-folded field name.
    QHash<QString, QString> customValues;
    // A transaction's lines.
    QStringList lineIds;
};

// Records are keyed by ListID, or by TxnID when there is no ListID. An unreadable response yields
// no records, so every record of the run then reads as no longer in QuickBooks.
QHash<QString, HeldRecord> heldRecords(const QString &response)
{
    QHash<QString, HeldRecord> held;
    for (const journal::Message &message :
         journal::readMessages(response).value_or(QList<journal::Message>())) {
        for (const journal::MessageElement &ret : message.records) {
            HeldRecord record;
            // chopped(3) drops the last three characters of the element name, e.g. "VendorRet"
            // becomes "Vendor", matching the journal's kinds.
            record.objectType = ret.name.chopped(3);
            const QString listId = ret.text(QStringLiteral("ListID"));
            const QString id = listId.isEmpty() ? ret.text(QStringLiteral("TxnID")) : listId;
            record.name = ret.text(QStringLiteral("FullName"));
            // A record without FullName, such as a transaction, takes its RefNumber as its name.
            if (record.name.isEmpty())
                record.name = ret.text(QStringLiteral("RefNumber"));
            record.editSequence = ret.text(QStringLiteral("EditSequence"));
            record.referenceIds = ret.referenceIds;
            const QStringList names = ret.texts.value(QStringLiteral("DataExtRet/DataExtName"));
            const QStringList values = ret.texts.value(QStringLiteral("DataExtRet/DataExtValue"));
            // Names and values pair by position, and a surplus on either side is dropped.
            // Case-folded keys let planUndo find a field whatever its case.
            for (qsizetype index = 0; index < names.size() && index < values.size(); ++index)
                record.customValues.insert(names.at(index).toCaseFolded(), values.at(index));
            // The key is built from the kind, e.g. "EstimateLineRet/TxnLineID"; for a list record
            // it finds nothing and the list stays empty.
            record.lineIds
                = ret.texts.value(record.objectType + QStringLiteral("LineRet/TxnLineID"));
            // A repeated id overwrites the record inserted before it.
            held.insert(id, record);
        }
    }
    return held;
}

// The field of a custom value's record, whose name is "<field> of <item>".
QString customFieldOf(const journal::RecordEntry &record)
{
    // customValueName with an empty field gives the part of the name that follows the field, so
    // chopping its length leaves the field. qMin keeps chopped() from taking more than the whole
    // name.
    return record.name.chopped(
        qMin(record.name.size(), journal::customValueName(QString(), record.party).size()));
}

// How an undo takes a custom value back: the run added it (removed again), changed it (the value
// before is set again; an empty one is removed, as QuickBooks empties a value only so) or removed
// it (added again).
enum class CustomUndo { Remove, SetBefore, AddBefore };

CustomUndo customUndoOf(const journal::RecordEntry &record)
{
    // A value the run removed has nothing to change now, so it is added again with its value
    // before.
    if (record.change == journal::Change::Deleted)
        return CustomUndo::AddBefore;
    // A modified value whose value before is empty falls through to removal, as the enum's comment
    // explains.
    if (record.change == journal::Change::Modified && !record.before.isEmpty())
        return CustomUndo::SetBefore;
    return CustomUndo::Remove;
}

QString customValueText(const journal::RecordEntry &record)
{
    return QStringLiteral("custom value %1").arg(record.name);
}

void addCustomValueUndo(qbxml::RequestDocument &document, const journal::RecordEntry &record)
{
    // One value serves all three cases: the field, the item (party) and the value before the run.
    const qbxml::CustomValue value{customFieldOf(record), record.party, record.before};
    switch (customUndoOf(record)) {
    case CustomUndo::Remove:
        qbxml::addDataExtValueDel(document, value);
        break;
    case CustomUndo::SetBefore:
        qbxml::addDataExtValueMod(document, value);
        break;
    case CustomUndo::AddBefore:
        qbxml::addDataExtValue(document, value);
        break;
    }
}

// A transaction an update modified (put back) or deleted (added again), as the journal keeps it.
bool isTransactionRestoration(const journal::RecordEntry &record)
{
    // A transaction the run created is not restored; it goes through addDeletion instead.
    return isTransaction(record.objectType) && record.change != journal::Change::Created;
}

void addRestoration(qbxml::RequestDocument &document, const UndoStep &step)
{
    // The journal kept the transaction as JSON. A deleted one is added as a new transaction; a
    // modified one is restored with the current edit sequence and the ids of the lines it holds
    // now.
    const qbxml::HeldTransaction before = qbxml::HeldTransaction::fromJson(step.record.before);
    if (step.record.change == journal::Change::Deleted)
        qbxml::addTransactionReAdd(document, before);
    else
        qbxml::addTransactionRestoration(document,
                                         before,
                                         step.currentEditSequence,
                                         step.currentLineIds);
}

void addDeletion(qbxml::RequestDocument &document, const journal::RecordEntry &record)
{
    // Both kinds of deletion address the record by record.id, the TxnID or the ListID the journal
    // kept.
    if (isTransaction(record.objectType))
        qbxml::addTxnDelete(document, record.objectType, record.id);
    else
        qbxml::addListDelete(document, record.objectType, record.id);
}

} // namespace

QString UndoPlan::description() const
{
    // The heading names the run's number, its local time, the job and the company file.
    QString text = QStringLiteral("Undo run %1 (%2, %3) in %4:\n")
                       .arg(QString::number(run.number),
                            run.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                            run.jobName,
                            run.companyFile);
    for (const UndoStep &step : deletions)
        text += QStringLiteral("  Delete %1\n").arg(recordText(step.record));
    // A restoration reads one of three ways: a deleted transaction comes back as a new one, a
    // modified transaction is put back whole, and anything else is an item's values.
    for (const UndoStep &step : restorations) {
        if (step.record.change == journal::Change::Deleted)
            text += QStringLiteral("  Add %1 again, as it was (it comes back with a new number)\n")
                        .arg(recordText(step.record));
        else if (isTransaction(step.record.objectType))
            text += QStringLiteral("  Put back %1 as it was (its lines and header)\n")
                        .arg(recordText(step.record));
        else
            text += QStringLiteral("  Put back the values item %1 had before\n")
                        .arg(step.record.name);
    }
    for (const UndoStep &step : customValues) {
        // customUndoOf decides the wording: a removal, or the value before set again, shown
        // quoted.
        text += customUndoOf(step.record) == CustomUndo::Remove
            ? QStringLiteral("  Remove %1\n").arg(customValueText(step.record))
            : QStringLiteral("  Put back %1 as it was (\"%2\")\n")
                  .arg(customValueText(step.record), step.record.before);
    }
    for (const QString &line : left)
        text += QStringLiteral("  Leave %1\n").arg(line);
    // The left lines are still listed when there is nothing to do, and this note follows them.
    if (isEmpty())
        text += QStringLiteral("  Nothing to delete or put back.\n");
    return text;
}

common::Result<journal::RunEntry> runToUndo(const journal::Journal &journal, qint64 number)
{
    // A number of 0 picks the last import in runs(), walking from its end.
    if (number == 0) {
        const QList<journal::RunEntry> runs = journal.runs();
        for (auto run = runs.crbegin(); run != runs.crend(); ++run) {
            if (run->kind == journal::RunKind::Import) {
                number = run->number;
                break;
            }
        }
        // Still 0 means the journal holds no import run at all.
        if (number == 0)
            return common::Failure{QStringLiteral("The journal holds no import to undo.")};
    }
    // The checks below run in order, and the first refusal is returned.
    const std::optional<journal::RunEntry> run = journal.run(number);
    if (!run)
        return common::Failure{QStringLiteral("The journal holds no run %1.").arg(number)};
    if (run->kind != journal::RunKind::Import)
        return common::Failure{
            QStringLiteral("Run %1 is a %2, not an import; only an import can be undone.")
                .arg(QString::number(number), journal::runKindName(run->kind))};
    // undoneBy gives the number of the undo run, and 0 when the run was never undone.
    if (const qint64 undo = journal.undoneBy(number))
        return common::Failure{QStringLiteral("Run %1 was undone already (run %2).")
                                   .arg(QString::number(number), QString::number(undo))};
    // An undo talks to the QuickBooks (or sandbox) of this computer, while a run of the Web
    // Connector service went into the company the Web Connector had open on its own computer:
    // a file of the same path here may be another company, so nothing is deleted from it.
    if (run->serviceJob)
        return common::Failure{
            QStringLiteral("Run %1 went through the Web Connector service (queued job %2) into "
                           "the company file\n%3\non the computer where QuickBooks and the Web "
                           "Connector run. Corvix does not undo a service run: an undo here "
                           "would work on the company this computer opens, which may be another "
                           "one. Remove the run's records (listed by 'corvix-cli history %1') in "
                           "QuickBooks on that computer.")
                .arg(QString::number(number),
                     QString::number(run->serviceJob),
                     run->companyFile.isEmpty() ? QStringLiteral("(not known)") : run->companyFile)};
    // What a run whose answer was never recorded created, only QuickBooks knows: an undo would
    // take back nothing, or guess.
    if (run->isUnanswered())
        return common::Failure{
            QStringLiteral("Run %1 was sent, but QuickBooks' answer to it was never recorded, so "
                           "the journal does not know what it created. Import the job again with "
                           "--rerun missing to finish it (nothing is created twice), or remove "
                           "its records in QuickBooks.")
                .arg(number)};
    return *run;
}

common::Result<UndoPlan> planUndo(const journal::RunEntry &run,
                                  const processor::RequestProcessorFactory &factory,
                                  qbxml::JobState &state,
                                  common::UserInterface &ui)
{
    ui.setStatus(QStringLiteral("Reading what the company holds..."));
    // Both are cleared so that, after the exchange, queryResponse holds only this query's answer,
    // which heldRecords reads.
    state.queryRequest.clear();
    state.queryResponse.clear();
    {
        // The session lives only inside this block, and the response is read after it ends. The
        // company check below reads state.openCompanyFile once the session exists.
        qbxml::ExchangeSession session(factory,
                                       state.settings.companyFile,
                                       state,
                                       qbxml::Channel::Query);
        // The names are compared ignoring case, and the check is skipped when either name is
        // empty.
        if (!run.companyFile.isEmpty() && !state.openCompanyFile.isEmpty()
            && run.companyFile.compare(state.openCompanyFile, Qt::CaseInsensitive) != 0)
            return common::Failure{
                QStringLiteral("Run %1 went into the company file\n%2\nbut QuickBooks has "
                               "another one open:\n%3\nOpen the run's company file to undo it.")
                    .arg(QString::number(run.number), run.companyFile, state.openCompanyFile)};
        qbxml::RequestDocument document(state.requestCounter);
        // The query covers every kind the plan checks: edit sequences, references, custom values
        // and transaction lines.
        qbxml::addCompanyStateQueries(document);
        session.send(document, ui);
    }
    const QHash<QString, HeldRecord> held = heldRecords(state.queryResponse);

    UndoPlan plan;
    plan.run = run;
    // This is the reason given for each record whose EditSequence no longer matches the journal's.
    const QString since = QStringLiteral("changed in QuickBooks since run %1").arg(run.number);
    QList<UndoStep> candidates;
    for (const journal::RecordEntry &record : run.changed(journal::Change::Created)) {
        // Created records of a kind outside the deletion order, and records with no id, are never
        // deletion candidates.
        if (deletionRank(record.objectType) >= 7 || record.id.isEmpty())
            continue; // custom fields and their values go with their items
        const auto found = held.constFind(record.id);
        if (found == held.constEnd()) {
            plan.left.append(recordText(record) + QStringLiteral(": no longer in QuickBooks"));
        } else if (!record.editSequence.isEmpty() && found->editSequence != record.editSequence) {
            plan.left.append(recordText(record) + QStringLiteral(": ") + since);
        } else {
            candidates.append({record, found->editSequence});
        }
    }
    // Only modified non-inventory items are put back here. Unlike the created records above, an
    // empty edit sequence in the journal counts as changed whenever the company's sequence is not
    // empty.
    for (const journal::RecordEntry &record :
         run.changed(journal::Change::Modified, QStringLiteral("ItemNonInventory"))) {
        const auto found = held.constFind(record.id);
        if (found == held.constEnd())
            plan.left.append(recordText(record) + QStringLiteral(": no longer in QuickBooks"));
        else if (found->editSequence != record.editSequence)
            plan.left.append(recordText(record) + QStringLiteral(": ") + since);
        else if (record.before.isEmpty())
            plan.left.append(recordText(record)
                             + QStringLiteral(": its values before are not known"));
        else
            plan.restorations.append({record, found->editSequence});
    }

    // Estimates and purchase orders an update of the job modified are put back while they are as
    // it left them; purchase orders it deleted are added again.
    for (const journal::RecordEntry &record : run.records) {
        // A transaction the run created fails isTransactionRestoration, and Change::None marks one
        // the run left untouched.
        if (!isTransactionRestoration(record) || record.change == journal::Change::None)
            continue;
        if (record.before.isEmpty()) {
            plan.left.append(recordText(record)
                             + QStringLiteral(": what it held before is not known"));
            continue;
        }
        // A deleted transaction has nothing in the company to compare, so it is added again with
        // no edit sequence.
        if (record.change == journal::Change::Deleted) {
            plan.restorations.append({record, QString()});
            continue;
        }
        const auto found = held.constFind(record.id);
        if (found == held.constEnd())
            plan.left.append(recordText(record) + QStringLiteral(": no longer in QuickBooks"));
        else if (found->editSequence != record.editSequence)
            plan.left.append(recordText(record) + QStringLiteral(": ") + since);
        else
            plan.restorations.append({record, found->editSequence, found->lineIds});
    }

    // A record is deleted only when nothing the undo keeps uses it; keeping one may keep what it
    // uses, so this runs until nothing changes. Items put back use only what they used before.
    QSet<QString> deleting;
    // deleting starts with every candidate and only shrinks. A record in deleting or restoring
    // never holds another back.
    for (const UndoStep &step : std::as_const(candidates))
        deleting.insert(step.record.id);
    // Items being put back are left out of the users, since they use only what they used before.
    QSet<QString> restoring;
    for (const UndoStep &step : std::as_const(plan.restorations))
        restoring.insert(step.record.id);
    bool changed = true;
    // Each pass drops any candidate that a kept record still references. Dropping it makes it a
    // kept user of what it references, so the passes repeat until one drops nothing. For example,
    // a created item used by an older purchase order is kept, and then the created account that
    // item references is kept too, in the same or a later pass. Because deleting only shrinks, the
    // loop ends.
    while (changed) {
        changed = false;
        for (const UndoStep &step : std::as_const(candidates)) {
            if (!deleting.contains(step.record.id))
                continue;
            QStringList users;
            for (auto record = held.constBegin(); record != held.constEnd(); ++record) {
                // A record never counts as its own user, and each user is named by kind and name.
                if (record.key() != step.record.id && !deleting.contains(record.key())
                    && !restoring.contains(record.key())
                    && record->referenceIds.contains(step.record.id))
                    users.append(
                        QStringLiteral("%1 %2").arg(kindText(record->objectType), record->name));
            }
            if (!users.isEmpty()) {
                deleting.remove(step.record.id);
                // Sorting makes the reason read the same each time, whatever order the hash gives.
                users.sort();
                plan.left.append(recordText(step.record) + QStringLiteral(": kept: still used by ")
                                 + users.join(QStringLiteral(", ")));
                changed = true;
            }
        }
    }
    // Here deletions keep the candidates' order; the sort at the end orders them by kind.
    for (const UndoStep &step : std::as_const(candidates)) {
        if (deleting.contains(step.record.id))
            plan.deletions.append(step);
    }

    // Custom values: one the run added to an item it created goes with the item (or stays with
    // it, when the item is kept); the others are taken back while they are as the run left them.
    QSet<QString> createdItems;
    // Created items are keyed by case-folded name, since a custom value names its item by party.
    for (const journal::RecordEntry &record :
         run.changed(journal::Change::Created, QStringLiteral("ItemNonInventory")))
        createdItems.insert(record.name.toCaseFolded());
    // The items the company holds now, by case-folded full name.
    QHash<QString, const HeldRecord *> items;
    // The pointers stay valid because held is not changed after this point.
    for (const HeldRecord &record : held) {
        if (record.objectType == u"ItemNonInventory")
            items.insert(record.name.toCaseFolded(), &record);
    }
    for (const journal::RecordEntry &record : run.records) {
        // Journals written before custom values named their item have nothing to go by.
        if (record.objectType != u"DataExt" || record.change == journal::Change::None
            || record.party.isEmpty())
            continue;
        const QString item = record.party.toCaseFolded();
        // A value added to an item the run created is deleted with the item, or stays with it when
        // the item is kept.
        if (record.change == journal::Change::Created && createdItems.contains(item))
            continue;
        const HeldRecord *found = items.value(item);
        if (!found) {
            plan.left.append(customValueText(record)
                             + QStringLiteral(": its item is no longer in QuickBooks"));
            continue;
        }
        // The field is looked up, case-folded, among the item's current custom values.
        const auto now = found->customValues.constFind(customFieldOf(record).toCaseFolded());
        // "As left" means a value the run removed is still absent, and one it added or changed
        // still holds record.value, the value the run wrote. If the run set Colour from "red" to
        // "blue", only an item still showing "blue" is set back to "red".
        const bool asLeft = record.change == journal::Change::Deleted
            ? now == found->customValues.constEnd()
            : now != found->customValues.constEnd() && *now == record.value;
        if (asLeft)
            plan.customValues.append({record, QString()});
        else
            plan.left.append(customValueText(record) + QStringLiteral(": ") + since);
    }
    // The sort is stable, so records of one kind keep the order the candidates had. Within a kind,
    // more colons come first: "A:B:C" (2) goes before "A:B" (1), which goes before "A". A
    // sub-record is therefore deleted before its parent, and a job before its customer.
    std::stable_sort(plan.deletions.begin(),
                     plan.deletions.end(),
                     [](const UndoStep &left, const UndoStep &right) {
                         const int leftRank = deletionRank(left.record.objectType);
                         const int rightRank = deletionRank(right.record.objectType);
                         if (leftRank != rightRank)
                             return leftRank < rightRank;
                         return left.record.name.count(QLatin1Char(':'))
                             > right.record.name.count(QLatin1Char(':'));
                     });
    return plan;
}

QStringList carryOutUndo(const UndoPlan &plan,
                         journal::Journal &journal,
                         const processor::RequestProcessorFactory &factory,
                         qbxml::JobState &state,
                         common::UserInterface &ui,
                         qint64 *undoRun)
{
    ui.setStatus(QStringLiteral("Undoing run %1...").arg(plan.run.number));
    // Two documents: first the items put back and the transactions and items deleted, then the
    // names and accounts. A company that refuses the second as a whole (QuickBooks refuses a
    // document it cannot read at all) has still had the first carried out.
    QList<const UndoStep *> itemsAndTransactions;
    // The pointers point into the plan's lists, which the plan owns for the whole call.
    QList<const UndoStep *> lists;
    for (const UndoStep &step : plan.restorations)
        itemsAndTransactions.append(&step);
    for (const UndoStep &step : plan.customValues)
        itemsAndTransactions.append(&step);
    for (const UndoStep &step : plan.deletions)
        (deletionRank(step.record.objectType) <= 2 ? itemsAndTransactions : lists).append(&step);

    QString requestText;
    QString responseText;
    QStringList refusedAsAWhole;
    // Each call opens its own session on the delete channel, and an empty list sends nothing. The
    // order of steps in the document is the order sent follows below.
    const auto send = [&](const QList<const UndoStep *> &steps) {
        if (steps.isEmpty())
            return;
        state.queryRequest.clear();
        state.queryResponse.clear();
        qbxml::ExchangeSession session(factory,
                                       state.settings.companyFile,
                                       state,
                                       qbxml::Channel::Delete);
        qbxml::RequestDocument document(state.requestCounter);
        for (const UndoStep *step : steps) {
            if (step->record.objectType == u"DataExt")
                addCustomValueUndo(document, step->record);
            else if (isTransactionRestoration(step->record))
                addRestoration(document, *step);
            else if (step->record.change == journal::Change::Modified)
                qbxml::addItemRestoration(document,
                                          step->record.id,
                                          step->currentEditSequence,
                                          QJsonDocument::fromJson(step->record.before.toUtf8())
                                              .object());
            else
                addDeletion(document, step->record);
        }
        session.send(document, ui);
    };
    send(itemsAndTransactions);
    // The first exchange is saved now, because the second send clears and overwrites the state.
    const QString firstRequest = state.queryRequest;
    const QString firstResponse = state.queryResponse;
    try {
        send(lists);
    } catch (const processor::ProcessorError &error) {
        // Only a document refused as a whole is caught. Any other processor error propagates, and
        // no journal entry is written.
        if (error.code() != parseErrorCode)
            throw;
        for (const UndoStep *step : std::as_const(lists))
            refusedAsAWhole.append(
                QStringLiteral("Kept %1: QuickBooks refused the deletions of names and accounts "
                               "as a whole (%2)")
                    .arg(recordText(step->record), error.description()));
        // Emptying lists keeps sent in line with the first response's records alone.
        lists.clear();
    }

    journal::RunFacts facts;
    facts.kind = journal::RunKind::Undo;
    facts.jobPath = plan.run.jobPath;
    facts.jobName = plan.run.jobName;
    // The entry records the company file open now, not the one the run named.
    facts.companyFile = state.openCompanyFile;
    facts.companyName = plan.run.companyName;
    facts.settings = plan.run.settings;
    facts.undoes = plan.run.number;
    // The records are read from each exchange's request and response. The second exchange's
    // records are appended only when it was sent and not refused, so they follow the order of
    // sent.
    journal::RunEntry entry = journal::runEntry(facts, firstRequest, firstResponse);
    if (!lists.isEmpty())
        entry.records += journal::runEntry(facts, state.queryRequest, state.queryResponse).records;
    const QList<const UndoStep *> sent = itemsAndTransactions + lists;

    QStringList lines;
    // Records pair with the sent steps by index, and a surplus on either side gets no line.
    for (qsizetype index = 0; index < entry.records.size() && index < sent.size(); ++index) {
        journal::RecordEntry &record = entry.records[index];
        // The request names only the id: the plan knows what it stands for.
        const UndoStep &step = *sent.at(index);
        const bool restoration = step.record.change == journal::Change::Modified;
        // For a re-added transaction the record keeps its type and the name from the response, the
        // new RefNumber, because the loop continues before those fields are overwritten.
        if (step.record.change == journal::Change::Deleted
            && isTransaction(step.record.objectType)) {
            // A purchase order added again keeps the number QuickBooks gave it now.
            if (record.change == journal::Change::Created)
                lines.append(QStringLiteral("Added %1 again as purchase order %2 (QuickBooks gives "
                                            "it a new number)")
                                 .arg(recordText(step.record), record.name));
            else
                lines.append(QStringLiteral("Not added again: %1 (QuickBooks: %2)")
                                 .arg(recordText(step.record), record.statusMessage));
            continue;
        }
        // Every other record takes the plan's type and name, so the journal names what was undone.
        record.objectType = step.record.objectType;
        record.name = step.record.name;
        if (step.record.objectType == u"DataExt") {
            const bool removal = customUndoOf(step.record) == CustomUndo::Remove;
            // A response record left at Change::None means QuickBooks did not carry out that
            // request, and statusMessage gives its reason.
            if (record.change == journal::Change::None)
                lines.append((removal ? QStringLiteral("Not removed: %1 (QuickBooks: %2)")
                                      : QStringLiteral("Not put back: %1 (QuickBooks: %2)"))
                                 .arg(customValueText(step.record), record.statusMessage));
            else if (removal)
                lines.append(QStringLiteral("Removed ") + customValueText(step.record));
            else
                lines.append(
                    QStringLiteral("Put back %1 as it was before run %2")
                        .arg(customValueText(step.record), QString::number(plan.run.number)));
            continue;
        }
        // The response's change is checked first, then the step's: a restoration that did not take
        // is "Not put back", and a deletion that did not take is "Kept".
        if (record.change == journal::Change::Deleted)
            lines.append(QStringLiteral("Deleted ") + recordText(step.record));
        else if (record.change == journal::Change::Modified && isTransaction(record.objectType))
            lines.append(QStringLiteral("Put back %1 as it was before run %2")
                             .arg(recordText(step.record), QString::number(plan.run.number)));
        else if (record.change == journal::Change::Modified)
            lines.append(QStringLiteral("Put back the values item %1 had before run %2")
                             .arg(step.record.name, QString::number(plan.run.number)));
        else if (restoration && isTransaction(record.objectType))
            lines.append(QStringLiteral("Not put back: %1 (QuickBooks: %2)")
                             .arg(recordText(step.record), record.statusMessage));
        else if (restoration)
            lines.append(QStringLiteral("Not put back: item %1 (QuickBooks: %2)")
                             .arg(step.record.name, record.statusMessage));
        else
            lines.append(QStringLiteral("Kept %1: QuickBooks did not delete it (%2)")
                             .arg(recordText(step.record), record.statusMessage));
    }
    // The refusals of the second document come next, then the plan's left lines.
    lines += refusedAsAWhole;
    for (const QString &line : plan.left)
        lines.append(QStringLiteral("Left ") + line);

    // undoRun gets the undo's number only when the entry was written; a failed write adds its
    // error as the last line.
    if (const common::Status written = journal.recordRun(entry); !written)
        lines.append(written.error());
    else if (undoRun)
        *undoRun = entry.number;
    return lines;
}

} // namespace undo
