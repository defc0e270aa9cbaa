// SPDX-License-Identifier: GPL-3.0-or-later
#include "importrecord.h"

#include "messagereader.h"
#include "qbxml/existingqueries.h"
#include "settings/programsettings.h"
#include "settings/settingskeys.h"
#include "settings/settingsstore.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace journal {

namespace {

// "CustomerAdd" -> "Customer"; a deletion names its type in the request.
QString objectTypeOf(const QString &requestKind, const MessageElement &request)
{
    // A deletion's request kind ("ListDel", "TxnDel") names no object type, so the type is read
    // from the request's ListDelType or TxnDelType text instead.
    if (requestKind == QLatin1String("ListDel"))
        return request.text(QStringLiteral("ListDelType"));
    if (requestKind == QLatin1String("TxnDel"))
        return request.text(QStringLiteral("TxnDelType"));
    // The first suffix that matches is chopped: "ItemNonInventoryMod" gives "ItemNonInventory" and
    // "DataExtAdd" gives "DataExt"; a kind with none of these endings is returned as it stands.
    for (const char *suffix : {"Add", "Mod", "Del", "Query"}) {
        if (requestKind.endsWith(QLatin1String(suffix)))
            return requestKind.chopped(qsizetype(qstrlen(suffix)));
    }
    return requestKind;
}

// The name of what the request is about, from the request itself (a refused request has no
// record in the response).
QString requestedName(const QString &requestKind, const MessageElement &request)
{
    // Every path below is read under the request's own element, e.g. "CustomerAdd/Name" for a
    // "CustomerAdd" request.
    const QString body = requestKind + QLatin1Char('/');
    // A custom value is named after its field and the item it sits on ("Cost Code of Acme:Stud");
    // without an item reference only the field name is left.
    if (requestKind == QLatin1String("DataExtAdd") || requestKind == QLatin1String("DataExtMod")
        || requestKind == QLatin1String("DataExtDel")) {
        const QString object = request.text(body + QStringLiteral("ListObjRef/FullName"));
        return object.isEmpty()
            ? request.text(body + QStringLiteral("DataExtName"))
            : customValueName(request.text(body + QStringLiteral("DataExtName")), object);
    }
    // A custom field's definition belongs to no item, so its field name is the whole name.
    if (requestKind == QLatin1String("DataExtDefAdd"))
        return request.text(body + QStringLiteral("DataExtName"));
    // A list record's name is joined to its parent's full name the way QuickBooks writes full
    // names: Name "Base" under "Cabinets" gives "Cabinets:Base".
    const QString name = request.text(body + QStringLiteral("Name"));
    if (!name.isEmpty()) {
        const QString parent = request.text(body + QStringLiteral("ParentRef/FullName"));
        return parent.isEmpty() ? name : parent + QLatin1Char(':') + name;
    }
    // A transaction has no Name of its own, so it is named by its customer, or by its vendor when
    // there is no customer.
    for (const char *path : {"CustomerRef/FullName", "VendorRef/FullName"}) {
        const QString party = request.text(body + QLatin1String(path));
        if (!party.isEmpty())
            return party;
    }
    // As a last resort the top-level ListID and TxnID texts are joined; this is empty when the
    // request has neither.
    return request.text(QStringLiteral("ListID")) + request.text(QStringLiteral("TxnID"));
}

// An "Error" severity or an unanswered request means nothing changed. Any other severity, a
// warning included, counts by the kind's ending, and a query counts as no change.
Change changeOf(const QString &requestKind, const QString &severity, bool answered)
{
    if (severity == QLatin1String("Error") || !answered)
        return Change::None;
    if (requestKind.endsWith(QLatin1String("Add")))
        return Change::Created;
    if (requestKind.endsWith(QLatin1String("Mod")))
        return Change::Modified;
    if (requestKind.endsWith(QLatin1String("Del")))
        return Change::Deleted;
    return Change::None;
}

// Builds a request's record from the parsed request and its parsed response, if there is one. It
// reads the request first so that a request without an answer still names what it was about.
RecordEntry recordOf(const Message &request, const Message *response)
{
    RecordEntry record;
    // The element name keeps its two-letter request ending, which is dropped here: "CustomerAddRq"
    // gives "CustomerAdd".
    record.requestKind = request.element.name.chopped(2);
    record.objectType = objectTypeOf(record.requestKind, request.element);
    record.name = requestedName(record.requestKind, request.element);
    // Only a custom value's request holds a DataExtValue; for any other request this is empty.
    record.value = request.element.text(record.requestKind + QStringLiteral("/DataExtValue"));
    // Without a response the record keeps only what the request says, with no status, id or change
    // worked out.
    if (!response)
        return record;
    // QuickBooks gives the status as attributes of the response element itself.
    const MessageElement &status = response->element;
    record.statusCode = status.attributes.value(QStringLiteral("statusCode"));
    record.statusSeverity = status.attributes.value(QStringLiteral("statusSeverity"));
    record.statusMessage = status.attributes.value(QStringLiteral("statusMessage"));
    // The first returned record gives the id: its ListID for a list record, otherwise its TxnID.
    if (!response->records.isEmpty()) {
        const MessageElement &ret = response->records.first();
        record.id = ret.text(QStringLiteral("ListID"));
        if (record.id.isEmpty())
            record.id = ret.text(QStringLiteral("TxnID"));
        record.editSequence = ret.text(QStringLiteral("EditSequence"));
        // RefNumber wins over FullName, so an estimate answered with RefNumber "57" is named "57"
        // rather than after its customer.
        for (const char *path : {"RefNumber", "FullName"}) {
            if (!ret.text(QLatin1String(path)).isEmpty()) {
                record.name = ret.text(QLatin1String(path));
                break;
            }
        }
        record.party = ret.text(QStringLiteral("CustomerRef/FullName"));
        if (record.party.isEmpty())
            record.party = ret.text(QStringLiteral("VendorRef/FullName"));
        record.date = ret.text(QStringLiteral("TxnDate"));
        record.total = ret.text(QStringLiteral("TotalAmount"));
    } else {
        // A deletion answers with its ids beside the status.
        record.id = status.text(QStringLiteral("ListID")) + status.text(QStringLiteral("TxnID"));
        // RefNumber is checked second, so it replaces a FullName when both are there.
        if (!status.text(QStringLiteral("FullName")).isEmpty())
            record.name = status.text(QStringLiteral("FullName"));
        if (!status.text(QStringLiteral("RefNumber")).isEmpty())
            record.name = status.text(QStringLiteral("RefNumber"));
    }
    // A custom value's party is its item, as the request named it.
    if (record.objectType == u"DataExt")
        record.party
            = request.element.text(record.requestKind + QStringLiteral("/ListObjRef/FullName"));
    // Only a record QuickBooks answered with an id counts as answered. A custom value's answer
    // carries no id, so any custom value request with a response counts as answered.
    const bool answered = !record.id.isEmpty() || record.requestKind.startsWith(u"DataExt");
    record.change = changeOf(record.requestKind, record.statusSeverity, answered);
    return record;
}

// The record of one request from its note and the result record of its answer (none when
// QuickBooks' answer to it was not read).
RecordEntry recordOf(const qbxml::RequestNote &note, const qbxml::ResultRecord *result)
{
    // Builds the same record as above, but from the note the request writer kept and the result
    // already read, without parsing any text again.
    RecordEntry record;
    record.requestKind = note.requestKind;
    record.objectType = note.recordType;
    record.name = note.recordName;
    record.value = note.value;
    if (!result)
        return record;
    // Once there is a result, its record name replaces the note's name, even if that name is
    // empty.
    record.name = result->recordName;
    record.statusCode = result->statusCode;
    record.statusSeverity = result->statusSeverity;
    record.statusMessage = result->statusMessage;
    record.id = result->recordId;
    record.editSequence = result->editSequence;
    record.date = result->txnDate;
    record.total = result->total;
    // A custom value's party is its item, as the request named it; a transaction's is the one
    // QuickBooks answered with the record.
    if (record.objectType == u"DataExt")
        record.party = note.party;
    else if (!record.id.isEmpty())
        record.party = result->party;
    // Same answered rule as for parsed messages: an id, or any custom value request that has a
    // result.
    const bool answered = !record.id.isEmpty() || record.requestKind.startsWith(u"DataExt");
    record.change = changeOf(record.requestKind, record.statusSeverity, answered);
    // "before" is kept only where an update can be undone from it: modified non-inventory items,
    // changed or deleted custom values, and changed or deleted estimates and purchase orders.
    // Every other record leaves it empty.
    if (record.change == Change::Modified && record.objectType == u"ItemNonInventory")
        record.before = note.before;
    if ((record.change == Change::Modified || record.change == Change::Deleted)
        && record.objectType == u"DataExt")
        record.before = note.before;
    // An estimate or purchase order an update changed or deleted: the whole transaction before.
    if ((record.change == Change::Modified || record.change == Change::Deleted)
        && (record.objectType == u"Estimate" || record.objectType == u"PurchaseOrder"))
        record.before = note.before;
    return record;
}

// Copies the run's facts into a fresh entry with no records. The job is hashed from its file only
// when no hash was given and a path is known; fileSha256 gives an empty text when the file cannot
// be read.
RunEntry entryOf(const RunFacts &facts)
{
    RunEntry entry;
    entry.kind = facts.kind;
    entry.jobPath = facts.jobPath;
    entry.jobSha256 = facts.jobSha256.isEmpty() && !facts.jobPath.isEmpty()
        ? fileSha256(facts.jobPath)
        : facts.jobSha256;
    entry.jobName = facts.jobName;
    entry.companyFile = facts.companyFile;
    entry.companyName = facts.companyName;
    entry.settings = facts.settings;
    entry.undoes = facts.undoes;
    return entry;
}

// These texts are what the run's outcome column holds.
QString outcomeOf(bool responseRead, bool anyError)
{
    if (!responseRead)
        return QStringLiteral("response not read");
    return anyError ? QStringLiteral("completed with errors") : QStringLiteral("completed");
}

} // namespace

// Builds the settings JSON the journal stores with a run, in the compact form.
QString settingsRecord(const settings::ProgramSettings &programSettings,
                       const settings::SettingsStore &store,
                       const QString &rerunChoice)
{
    namespace keys = settings::keys;
    QJsonObject object{
        {keys::quickbooksFile, programSettings.companyFile},
        {keys::incomeAccount, programSettings.incomeAccount},
        {keys::expenseAccount, programSettings.expenseAccount},
        {keys::incomeAccountType, programSettings.incomeAccountType},
        {keys::expenseAccountType, programSettings.expenseAccountType},
        {keys::newTax, programSettings.newTax},
        {keys::taxVendor, programSettings.taxVendor},
        {keys::taxRate, programSettings.taxRate},
        {keys::existingTaxName, programSettings.existingTaxName},
        {keys::useCustom, programSettings.useCustom},
    };
    // Each stage switch is read from the store's program settings group, and a switch never stored
    // counts as "1".
    for (const QString &key : {keys::importAccounts,
                               keys::importCustomers,
                               keys::importVendors,
                               keys::importItems,
                               keys::modExistingItems,
                               keys::importEstimate,
                               keys::createPOs})
        object.insert(key, store.read(keys::programSettings, key, QStringLiteral("1")));
    // The "Re-run" key appears only when a re-run choice was made, so a first import's record does
    // not have it.
    if (!rerunChoice.isEmpty())
        object.insert(QStringLiteral("Re-run"), rerunChoice);
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString customValueName(const QString &fieldName, const QString &itemFullName)
{
    return fieldName + QStringLiteral(" of ") + itemFullName;
}

// Returns, by ListID, the values an item had before the run changed it.
QHash<QString, QString> itemValuesBefore(const QList<qbxml::ItemRecord> &items,
                                         const QString &itemQueryResponse)
{
    // Builds one item's JSON from the modification paths alone. A path the source does not hold is
    // left out rather than written empty, so "absent" and "empty" stay apart.
    auto json = [](const auto &present) {
        QJsonObject object;
        for (const QString &path : qbxml::itemModificationPaths()) {
            if (const std::optional<QString> text = present(path))
                object.insert(path, *text);
        }
        return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    };
    QHash<QString, QString> values;
    // Items without a ListID are new to QuickBooks and need no values before. An empty item list
    // also passes this test and gives an empty hash.
    const bool kept = std::all_of(items.cbegin(), items.cend(), [](const qbxml::ItemRecord &item) {
        return item.listId.isEmpty() || item.heldValues.has_value();
    });
    if (kept) {
        for (const qbxml::ItemRecord &item : items) {
            if (item.listId.isEmpty())
                continue;
            values.insert(item.listId, json([&item](const QString &path) {
                              // The item's held values are searched in turn, and the first pair
                              // whose path matches gives the text.
                              for (const auto &[held, text] : *item.heldValues) {
                                  if (held == path)
                                      return std::optional<QString>(text);
                              }
                              return std::optional<QString>();
                          }));
        }
        return values;
    }
    // An item query answer that cannot be read gives no values before at all.
    const std::optional<QList<Message>> messages = readMessages(itemQueryResponse);
    if (!messages)
        return values;
    for (const Message &message : *messages) {
        for (const MessageElement &ret : message.records) {
            // Every returned record of every message is keyed by its ListID, and a later record
            // with the same ListID replaces an earlier one. texts.contains tells a path that is
            // present but empty from one that is missing.
            values.insert(ret.text(QStringLiteral("ListID")), json([&ret](const QString &path) {
                              return ret.texts.contains(path)
                                  ? std::optional<QString>(ret.text(path))
                                  : std::optional<QString>();
                          }));
        }
    }
    return values;
}

// Builds a run's entry from the request and response texts, joining them by request id.
RunEntry runEntry(const RunFacts &facts, const QString &requestText, const QString &responseText)
{
    RunEntry entry = entryOf(facts);

    // An unreadable request text gives an entry with no records.
    const QList<Message> requests = readMessages(requestText).value_or(QList<Message>());
    const std::optional<QList<Message>> responses = readMessages(responseText);
    // The hash holds pointers into responses, which lives until the function returns. If two
    // responses share a requestID, the later one is kept.
    QHash<QString, const Message *> responseById;
    if (responses) {
        for (const Message &response : *responses)
            responseById.insert(response.element.attributes.value(QStringLiteral("requestID")),
                                &response);
    }
    bool anyError = false;
    for (const Message &request : requests) {
        const QString id = request.element.attributes.value(QStringLiteral("requestID"));
        // value() gives nullptr for a request QuickBooks did not answer, so that request's record
        // has no status.
        RecordEntry record = recordOf(request, responseById.value(id));
        anyError = anyError || record.isError();
        entry.records.append(record);
    }
    // The outcome is "response not read" only when the response text failed to parse. An empty but
    // readable response counts as read.
    entry.outcome = outcomeOf(responses.has_value(), anyError);
    return entry;
}

// Builds an import's entry from the request notes and result records the run already holds.
RunEntry runEntry(const RunFacts &facts,
                  const qbxml::RequestNotes &notes,
                  const QList<qbxml::ResultRecord> &results,
                  bool responseRead)
{
    RunEntry entry = entryOf(facts);
    QHash<qint64, const qbxml::ResultRecord *> resultById;
    resultById.reserve(results.size());
    // Only positive request ids are joined, so a result with id 0 is never matched to a note.
    for (const qbxml::ResultRecord &result : results) {
        if (result.requestId > 0)
            resultById.insert(result.requestId, &result);
    }
    bool anyError = false;
    entry.records.reserve(notes.size());
    for (const qbxml::RequestNote &note : notes) {
        // When the response was not read, every note gets no result, even if some result records
        // were passed in.
        RecordEntry record
            = recordOf(note, responseRead ? resultById.value(note.requestId) : nullptr);
        anyError = anyError || record.isError();
        entry.records.append(std::move(record));
    }
    entry.outcome = outcomeOf(responseRead, anyError);
    return entry;
}

} // namespace journal
