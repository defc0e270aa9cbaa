// SPDX-License-Identifier: GPL-3.0-or-later
#include "companyfile.h"
#include "listrecords.h"
#include "qbxmlrules.h"
#include "recordfields.h"
#include "requesthandlers.h"
#include "requestreader.h"
#include "retfilter.h"
#include "statusmessages.h"

namespace processor::sandbox {

namespace {

// Every lookup of the record being modified is restricted to this list type. The same name selects
// the ListKind used for messages and for the Ret.
const QString itemType = QStringLiteral("ItemNonInventory");

// The children of the two forms of a non-inventory item, in QuickBooks' order, and what each
// becomes when a modification switches the form.
const QStringList &salesOrPurchaseOrder()
{
    // mergeForm writes a form's children in this order and drops any field not listed here. So a
    // field sent in the wrong form, such as PurchaseDesc inside a SalesOrPurchaseMod, is not
    // stored.
    static const QStringList order = {QStringLiteral("Desc"),
                                      QStringLiteral("Price"),
                                      QStringLiteral("PricePercent"),
                                      QStringLiteral("AccountRef")};
    return order;
}

const QStringList &salesAndPurchaseOrder()
{
    // The same rule applies to the SalesAndPurchase form.
    static const QStringList order = {QStringLiteral("SalesDesc"),
                                      QStringLiteral("SalesPrice"),
                                      QStringLiteral("IncomeAccountRef"),
                                      QStringLiteral("PurchaseDesc"),
                                      QStringLiteral("PurchaseCost"),
                                      QStringLiteral("PurchaseTaxCodeRef"),
                                      QStringLiteral("ExpenseAccountRef"),
                                      QStringLiteral("PrefVendorRef")};
    return order;
}

QString switchedFormName(const QString &name, bool toSalesAndPurchase)
{
    // Only these three fields carry across. Desc becomes SalesDesc going to SalesAndPurchase, and
    // SalesPrice becomes Price going back. PricePercent and the purchase fields get an empty name
    // and are dropped.
    static const QList<QPair<QString, QString>> pairs = {
        {QStringLiteral("Desc"), QStringLiteral("SalesDesc")},
        {QStringLiteral("Price"), QStringLiteral("SalesPrice")},
        {QStringLiteral("AccountRef"), QStringLiteral("IncomeAccountRef")},
    };
    for (const auto &pair : pairs) {
        if (toSalesAndPurchase && name == pair.first)
            return pair.second;
        if (!toSalesAndPurchase && name == pair.second)
            return pair.first;
    }
    return QString(); // the field has no place in the other form
}

// Applies a SalesOrPurchaseMod or SalesAndPurchaseMod to the stored fields. Fields the
// modification names replace the stored ones, an empty one clears its field; a modification in
// the other form switches the item to it, keeping the description, price and account.
void mergeForm(XmlNode &stored, const XmlNode &modification, const ResolvedReferences &references)
{
    const bool salesAndPurchase = modification.name == QLatin1String("SalesAndPurchaseMod");
    const QString formName
        = salesAndPurchase ? QStringLiteral("SalesAndPurchase") : QStringLiteral("SalesOrPurchase");
    const QStringList &order = salesAndPurchase ? salesAndPurchaseOrder() : salesOrPurchaseOrder();

    QHash<QString, XmlNode> values;
    // The loop walks from last to first so that removeAt leaves the indices still to visit intact.
    // Every stored form of either kind is taken out. Where a field appears in more than one form,
    // the first form's value is the one left in values.
    for (qsizetype index = stored.children.size() - 1; index >= 0; --index) {
        const XmlNode &form = stored.children.at(index);
        if (form.name != QLatin1String("SalesOrPurchase")
            && form.name != QLatin1String("SalesAndPurchase"))
            continue;
        for (const XmlNode &field : form.children) {
            QString name = field.name;
            // Fields of a stored form of the other kind are renamed to this form's names before
            // the modification is merged in.
            if (form.name != formName)
                name = switchedFormName(name, salesAndPurchase);
            if (name.isEmpty())
                continue;
            XmlNode kept = field;
            kept.name = name;
            values.insert(name, kept);
        }
        stored.children.removeAt(index);
    }
    for (const XmlNode &field : modification.children) {
        if (field.name.startsWith(QLatin1String("Apply")))
            continue; // an instruction, not a field of the item
        // Price and PricePercent exclude each other. For example, a stored Price of 5.00 with a
        // modification giving PricePercent 10 leaves only PricePercent.
        if (field.name == QLatin1String("Price") || field.name == QLatin1String("PricePercent")) {
            values.remove(QStringLiteral("Price"));
            values.remove(QStringLiteral("PricePercent"));
        }
        // A field that storedField turns into nothing is removed rather than kept at its old
        // value.
        if (const std::optional<XmlNode> value = storedField(field, references))
            values.insert(field.name, *value);
        else
            values.remove(field.name);
    }
    XmlNode form;
    form.name = formName;
    // Rebuilding from the order list puts the fields in their required sequence, whatever order
    // the stored form or the modification used.
    for (const QString &name : order) {
        if (values.contains(name))
            form.children.append(values.value(name));
    }
    // A form left with no fields is not stored at all.
    if (!form.children.isEmpty())
        stored.children.append(form);
}

// Every child with that name is removed, walking backwards so the indices stay valid. Then the new
// value is appended at the end, so the field's position among the stored fields changes. With no
// value, the field is only deleted.
void replaceField(XmlNode &stored, const QString &name, const std::optional<XmlNode> &value)
{
    for (qsizetype index = stored.children.size() - 1; index >= 0; --index) {
        if (stored.children.at(index).name == name)
            stored.children.removeAt(index);
    }
    if (value)
        stored.children.append(*value);
}

// How many levels the record's sub-items reach below it (0: none).
int subtreeDepth(CompanyFile &company, const ListRecord &record)
{
    // For example, an item with one sub-item that itself has a sub-item gives 2, and a leaf gives
    // 0. Each call walks the whole subtree through company.children.
    int depth = 0;
    for (const ListRecord &child : company.children(record.listId))
        depth = qMax(depth, 1 + subtreeDepth(company, child));
    return depth;
}

// Gives the sub-items of a moved or renamed item their new full names and levels.
void renameDescendants(CompanyFile &company, const ListRecord &parent)
{
    // Each child is a copy. It gets the parent's new full name and level, is stored, and is then
    // passed down, so its own sub-items build on the updated values. The parent passed in must
    // already carry its new full name and sublevel.
    for (ListRecord child : company.children(parent.listId)) {
        child.fullName = parent.fullName + QLatin1Char(':') + child.name;
        child.sublevel = parent.sublevel + 1;
        company.update(child);
        renameDescendants(company, child);
    }
}

// For example, a stored sequence of 500 with now at 500 seconds gives 501, and with now at 900
// gives 900. A stored sequence that is not a number reads as 0, so now is used.
QString nextEditSequence(const ListRecord &record, const QDateTime &now)
{
    // Seconds, like QuickBooks; never the same twice, so that a stale sequence is always noticed.
    return QString::number(qMax(now.toSecsSinceEpoch(), record.editSequence.toLongLong() + 1));
}

// The item a modification names, if it may be modified: it exists, the edit sequence is its
// current one, and no other user holds it.
std::optional<RequestOutcome> findItemToModify(CompanyFile &company,
                                               const XmlNode &mod,
                                               std::optional<ListRecord> &found)
{
    // Only ListID is trimmed. EditSequence must match the stored one exactly, whitespace included.
    const QString listId = mod.childText(QStringLiteral("ListID")).trimmed();
    // found is set before the checks, but the caller uses it only when nullopt comes back. The
    // refusals are tried in order: not found (3120), stale edit sequence (3200), held (3175).
    found = company.findById({itemType}, listId);
    if (!found)
        return RequestOutcome::error(3120, objectNotFoundMessage(listId));
    const QString editSequence = mod.childText(QStringLiteral("EditSequence"));
    if (editSequence != found->editSequence)
        return RequestOutcome::error(3200, editSequenceMessage(editSequence));
    if (company.isHeld(found->listId))
        return RequestOutcome::error(3175, recordInUseMessage(found->listId));
    return std::nullopt;
}

// Where a modified item stands in the list: its name, parent, level and full name.
struct ItemPlace
{
    QString name;
    QString parentId;
    int sublevel = 0;
    QString fullName;
};

// The item's new place: the name and parent the modification gives (its own where it gives
// none), checked as QuickBooks checks them.
std::optional<RequestOutcome> placeModifiedItem(CompanyFile &company,
                                                const XmlNode &mod,
                                                const ListRecord &record,
                                                ItemPlace &place)
{
    const ListKind &kind = listKind(itemType);
    // A Name element overrides the stored name as sent, untrimmed. Only a blank name or a name
    // containing a colon is refused.
    place.name = record.name;
    if (const XmlNode *nameNode = mod.child(QStringLiteral("Name"))) {
        place.name = nameNode->text;
        if (place.name.trimmed().isEmpty())
            return RequestOutcome::error(3180,
                                         savingErrorMessage(kind.listType,
                                                            place.name,
                                                            QStringLiteral("A name is required.")));
        if (place.name.contains(QLatin1Char(':')))
            return RequestOutcome::error(3090, colonInNameMessage(place.name, kind.nameField));
    }

    // Without a usable ParentRef the item keeps its parent and level. If the stored parent can no
    // longer be found, parentFullName stays empty and the full name becomes the bare name.
    place.parentId = record.parentId;
    place.sublevel = record.sublevel;
    QString parentFullName;
    if (!record.parentId.isEmpty()) {
        if (const std::optional<ListRecord> parent = company.findById(record.parentId))
            parentFullName = parent->fullName;
    }
    if (const XmlNode *parentRef = mod.child(QStringLiteral("ParentRef"))) {
        const ReferenceLookup parent = lookUpReference(company, *parentRef);
        // A ParentRef that names nothing leaves the parent unchanged. One that names a record that
        // cannot be found is refused.
        if (parent.named) {
            if (!parent.record)
                return RequestOutcome::error(3140, invalidReference(*parentRef, parent, kind));
            const QString ownKey = CompanyFile::nameKey(record.fullName);
            const QString parentKey = CompanyFile::nameKey(parent.record->fullName);
            // Name keys are compared. Moving Tools under Tools, or under Tools:Saws, is refused.
            // Toolset is not caught, because the prefix test appends the colon.
            if (parentKey == ownKey || parentKey.startsWith(ownKey + QLatin1Char(':')))
                return RequestOutcome::error(
                    3180,
                    savingErrorMessage(kind.listType,
                                       place.name,
                                       QStringLiteral("An item cannot be a sub-item of itself "
                                                      "or of one of its sub-items.")));
            place.parentId = parent.record->listId;
            parentFullName = parent.record->fullName;
            place.sublevel = parent.record->sublevel + 1;
        }
    }
    // The deepest sub-item would land at the new sublevel plus the subtree depth. The check runs
    // only when the level changes, since a move at the same level cannot make anything deeper.
    if (place.sublevel != record.sublevel
        && place.sublevel + subtreeDepth(company, record) > deepestSublevel)
        return RequestOutcome::error(3180, tooDeepMessage(kind, place.name));
    place.fullName
        = parentFullName.isEmpty() ? place.name : parentFullName + QLatin1Char(':') + place.name;
    // The in-use check is skipped when the new full name has the same key as the current one, so
    // an item keeping its own name does not collide with itself.
    if (CompanyFile::nameKey(place.fullName) != CompanyFile::nameKey(record.fullName)
        && company.fullNameInUse(kind.nameSpace, place.fullName))
        return RequestOutcome::error(3100, nameInUseMessage(place.fullName));
    return std::nullopt;
}

// The item's stored fields with the modification's fields merged in.
XmlNode modifiedFields(const ListRecord &record,
                       const XmlNode &mod,
                       const ResolvedReferences &references)
{
    // The result starts from the stored fields, so anything the modification leaves out keeps its
    // value.
    XmlNode fields = readStoredFragment(record.fields);
    fields.name = QStringLiteral("Fields");
    for (const XmlNode &child : mod.children) {
        // placeModifiedItem and storeModifiedItem deal with these elements. ForceUOMChange is not
        // stored at all.
        static const QStringList handled = {QStringLiteral("ListID"),
                                            QStringLiteral("EditSequence"),
                                            QStringLiteral("Name"),
                                            QStringLiteral("IsActive"),
                                            QStringLiteral("ParentRef"),
                                            QStringLiteral("ForceUOMChange")};
        if (handled.contains(child.name))
            continue;
        if (child.name == QLatin1String("SalesOrPurchaseMod")
            || child.name == QLatin1String("SalesAndPurchaseMod")) {
            mergeForm(fields, child, references);
        } else if (child.name == QLatin1String("BarCode")) {
            // BarCode is flattened to a BarCodeValue field. A BarCode without a BarCodeValue
            // leaves the stored value alone, and an empty BarCodeValue deletes it.
            const QString barCode = child.childText(QStringLiteral("BarCodeValue"));
            if (child.child(QStringLiteral("BarCodeValue")))
                replaceField(fields,
                             QStringLiteral("BarCodeValue"),
                             barCode.isEmpty()
                                 ? std::nullopt
                                 : std::optional<XmlNode>(
                                     textNode(QStringLiteral("BarCodeValue"), barCode)));
        } else {
            // Any other element replaces its stored namesake, or deletes it when storedField
            // yields nothing.
            replaceField(fields, child.name, storedField(child, references));
        }
    }
    return fields;
}

// Keeps the modified item, with a new edit sequence; its sub-items follow a new full name.
void storeModifiedItem(RequestContext &context,
                       ListRecord &record,
                       const ItemPlace &place,
                       const XmlNode &mod,
                       const XmlNode &fields)
{
    // An absent IsActive keeps the stored flag.
    if (const XmlNode *active = mod.child(QStringLiteral("IsActive")))
        record.active = !isFalseValue(active->text);
    // This is computed before record is overwritten. The comparison is exact, so a change of
    // letter case alone also passes new full names down to the sub-items.
    const bool renamed = place.fullName != record.fullName || place.sublevel != record.sublevel;
    record.name = place.name;
    record.fullName = place.fullName;
    record.parentId = place.parentId;
    record.sublevel = place.sublevel;
    record.fields = fieldsText(fields);
    record.timeModified = CompanyFile::timestamp(context.now);
    // nextEditSequence reads the old sequence from record before this line replaces it.
    record.editSequence = nextEditSequence(record, context.now);
    context.company.update(record);
    // Descendants are rewritten only after the record itself is stored with its new full name.
    if (renamed)
        renameDescendants(context.company, record);
}

RequestOutcome modifyItem(RequestContext &context)
{
    CompanyFile &company = context.company;
    const ListKind &kind = listKind(itemType);
    const XmlNode &mod = *context.request.child(QStringLiteral("ItemNonInventoryMod"));
    std::optional<ListRecord> found;
    // Every check and lookup runs before anything is stored, so a refused modification leaves the
    // company file untouched.
    if (std::optional<RequestOutcome> refused = findItemToModify(company, mod, found))
        return *refused;
    ListRecord record = *found;
    ItemPlace place;
    if (std::optional<RequestOutcome> refused = placeModifiedItem(company, mod, record, place))
        return *refused;
    ResolvedReferences references;
    if (const auto failed = resolveReferences(company, collectReferences(mod), references))
        return RequestOutcome::error(3140, invalidReference(*failed->node, failed->lookup, kind));

    const XmlNode fields = modifiedFields(record, mod, references);
    storeModifiedItem(context, record, place, mod, fields);

    RequestOutcome outcome;
    if (context.includeRetData) {
        XmlWriter &out = context.ret;
        // The Ret is built from the same merged fields that were just stored.
        out.node(filterRetElements(retElement(company, kind, record, fields), context.request));
        outcome.retWritten = !out.text().isEmpty();
    }
    return outcome;
}

// ListDelRq for a list record (a non-inventory or sales-tax item, an account, a customer or job, a
// vendor). QuickBooks refuses to delete a record that still has sub-records or that a
// transaction or another record uses; the sandbox answers both with 3180, the status QuickBooks
// gives a list record it cannot store, and a reason of its own.
RequestOutcome deleteListRecord(RequestContext &context)
{
    CompanyFile &company = context.company;
    const QString listType = context.request.childText(QStringLiteral("ListDelType"));
    const QString listId = context.request.childText(QStringLiteral("ListID")).trimmed();
    // ListDelType restricts the lookup, so a ListID belonging to another list type is reported as
    // not found.
    const std::optional<ListRecord> record = company.findById({listType}, listId);
    if (!record)
        return RequestOutcome::error(3120, objectNotFoundMessage(listId));
    // Refusals come in this order: held, has sub-records, in use. Removal happens only after all
    // three pass.
    if (company.isHeld(record->listId))
        return RequestOutcome::error(3175, recordInUseMessage(record->listId));
    // Any ListDelType beginning with Item gets the item wording of the reasons.
    const bool isItem = listType.startsWith(QLatin1String("Item"));
    if (!company.children(record->listId).isEmpty())
        return RequestOutcome::error(3180,
                                     deletingErrorMessage(listType,
                                                          record->fullName,
                                                          isItem ? QStringLiteral(
                                                              "This item has sub-items and "
                                                              "cannot be deleted.")
                                                                 : QStringLiteral(
                                                                     "This record has "
                                                                     "sub-records and cannot "
                                                                     "be deleted.")));
    if (company.recordInUse(record->listId))
        return RequestOutcome::error(3180,
                                     deletingErrorMessage(listType,
                                                          record->fullName,
                                                          isItem ? QStringLiteral(
                                                              "This item is used in one or more "
                                                              "transactions and cannot be "
                                                              "deleted.")
                                                                 : QStringLiteral(
                                                                     "This record is used in "
                                                                     "one or more transactions "
                                                                     "or records and cannot be "
                                                                     "deleted.")));
    company.remove(*record);

    RequestOutcome outcome;
    if (context.includeRetData) {
        XmlWriter &out = context.ret;
        out.element(QStringLiteral("ListDelType"), listType);
        // These values are read from the local copy, which remains after the record is removed
        // from the company file.
        out.element(QStringLiteral("ListID"), record->listId);
        // TimeDeleted is the request's time, not a stored value.
        out.element(QStringLiteral("TimeDeleted"), CompanyFile::timestamp(context.now));
        out.element(QStringLiteral("FullName"), record->fullName);
        outcome.retWritten = !out.text().isEmpty();
    }
    return outcome;
}

} // namespace

void addItemHandlers(HandlerTable &table)
{
    table.insert(QStringLiteral("ItemNonInventoryModRq"), &modifyItem);
    table.insert(QStringLiteral("ListDelRq"), &deleteListRecord);
}

} // namespace processor::sandbox
