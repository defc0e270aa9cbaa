// SPDX-License-Identifier: GPL-3.0-or-later
#include "companyfile.h"
#include "listrecords.h"
#include "qbxmlrules.h"
#include "recordfields.h"
#include "requesthandlers.h"
#include "requestreader.h"
#include "retfilter.h"
#include "statusmessages.h"
#include "xmlwriter.h"

#include <algorithm>
#include <utility>

namespace processor::sandbox {

namespace {

// Amounts as QuickBooks returns them: two decimals.
QString amountText(const QString &amount)
{
    // For example, 12.5 gives 12.50, and empty or unparsable text gives 0.00.
    bool ok = false;
    const double value = amount.toDouble(&ok);
    return ok ? QString::number(value, 'f', 2) : QStringLiteral("0.00");
}

} // namespace

QString tooDeepMessage(const ListKind &kind, const QString &name)
{
    // The add and modify handlers both use this when a parent chain would grow past
    // deepestSublevel.
    return savingErrorMessage(kind.listType,
                              name,
                              QStringLiteral("A list can have no more than five levels."));
}

void appendDataExtRets(CompanyFile &company,
                       XmlNode &ret,
                       const QString &objectId,
                       const XmlNode &request)
{
    // Each OwnerID child of the request is trimmed and collected. With none, the list passed on is
    // empty.
    QStringList owners;
    for (const XmlNode *owner : request.childrenNamed(QStringLiteral("OwnerID")))
        owners.append(owner->text.trimmed());
    // DataExtRet elements are appended after the record's other children, each with OwnerID,
    // DataExtName, DataExtType and DataExtValue in that order.
    for (const DataExtValue &value : company.dataExtValues(objectId, owners)) {
        XmlNode dataExt;
        dataExt.name = QStringLiteral("DataExtRet");
        dataExt.children = {textNode(QStringLiteral("OwnerID"), value.ownerId),
                            textNode(QStringLiteral("DataExtName"), value.name),
                            textNode(QStringLiteral("DataExtType"), value.type),
                            textNode(QStringLiteral("DataExtValue"), value.value)};
        ret.children.append(dataExt);
    }
}

namespace {

// Writes the *Ret of a record just added, whose stored fields (record.fields) were written from
// this tree: what out.node(filterRetElements(retElement(company, kind, record, fields), request))
// writes, without making the tree of the Ret and a filtered copy of it first. A large document
// adds thousands of records, each answered so.
void writeAddedRet(XmlWriter &out,
                   CompanyFile &company,
                   const ListKind &kind,
                   const ListRecord &record,
                   const XmlNode &fields,
                   const XmlNode &request)
{
    // An empty wanted set means no filtering, so every child is written.
    const QSet<QString> wanted = wantedRetElements(request);
    bool opened = false; // the Ret is opened before its first child written
    visitRetChildren(kind, record, fields, [&](const XmlNode &child) {
        if (!wanted.isEmpty() && !wanted.contains(child.name))
            return;
        // Opening lazily means a Ret with no surviving children is never started. It is then
        // written as one empty element instead.
        if (!opened) {
            out.start(kind.retElement);
            opened = true;
        }
        writeCompleted(out, company, child);
    });
    if (opened)
        out.end();
    else
        out.element(kind.retElement, QString()); // every child left out
}

RequestOutcome addListRecord(RequestContext &context, const ListKind &kind)
{
    CompanyFile &company = context.company;
    const XmlNode &add = *context.request.child(kind.addElement);
    const QString name = add.childText(QStringLiteral("Name"));

    // The name is checked trimmed but stored as sent. A colon is refused because it separates the
    // levels of a full name.
    if (name.trimmed().isEmpty())
        return RequestOutcome::error(3180,
                                     savingErrorMessage(kind.listType,
                                                        name,
                                                        QStringLiteral("A name is required.")));
    if (name.contains(QLatin1Char(':')))
        return RequestOutcome::error(3090, colonInNameMessage(name, kind.nameField));

    ListRecord record;
    record.listType = kind.listType;
    record.nameSpace = kind.nameSpace;
    record.name = name;
    record.fullName = name;
    const QString active = add.childText(QStringLiteral("IsActive")).trimmed();
    // Only false or 0, after trimming, makes the record inactive. An absent IsActive, or False in
    // other letter case, leaves it active.
    record.active = active != QLatin1String("false") && active != QLatin1String("0");

    if (const XmlNode *parentRef = add.child(QStringLiteral("ParentRef"))) {
        const ReferenceLookup parent = lookUpReference(company, *parentRef);
        // A ParentRef that names nothing leaves the record at the top level.
        if (parent.named) {
            if (!parent.record)
                return RequestOutcome::error(3140, invalidReference(*parentRef, parent, kind));
            // A parent already at deepestSublevel cannot take a child, because the child would sit
            // one level deeper.
            if (parent.record->sublevel >= deepestSublevel)
                return RequestOutcome::error(3180, tooDeepMessage(kind, name));
            record.parentId = parent.record->listId;
            record.sublevel = parent.record->sublevel + 1;
            // For example, name Bolts under Hardware:Fasteners at sublevel 1 gives
            // Hardware:Fasteners:Bolts at sublevel 2.
            record.fullName = parent.record->fullName + QLatin1Char(':') + name;
        }
    }
    // Uniqueness is checked on the full name within kind.nameSpace.
    if (company.fullNameInUse(kind.nameSpace, record.fullName))
        return RequestOutcome::error(3100, nameInUseMessage(record.fullName));

    ResolvedReferences references;
    // References are resolved before anything is stored, so a bad reference leaves the company
    // file unchanged.
    if (const auto failed = resolveReferences(company, collectReferences(add), references))
        return RequestOutcome::error(3140, invalidReference(*failed->node, failed->lookup, kind));

    XmlNode fields;
    fields.name = QStringLiteral("Fields");
    for (const XmlNode &child : add.children) {
        // These elements are not copied as fields. The name, active flag and parent live on the
        // record itself, OpenBalance feeds the balance fields below, and OpenBalanceDate is
        // dropped.
        static const QStringList kept = {QStringLiteral("Name"),
                                         QStringLiteral("IsActive"),
                                         QStringLiteral("ParentRef"),
                                         QStringLiteral("OpenBalance"),
                                         QStringLiteral("OpenBalanceDate")};
        if (kept.contains(child.name))
            continue;
        // BarCode is stored as a single BarCodeValue field, and only when its value is not empty.
        if (child.name == QLatin1String("BarCode")) {
            const QString barCode = child.childText(QStringLiteral("BarCodeValue"));
            if (!barCode.isEmpty()) {
                XmlNode value;
                value.name = QStringLiteral("BarCodeValue");
                value.text = barCode;
                fields.children.append(value);
            }
            continue;
        }
        // Every other element is stored as storedField renders it with the resolved references.
        // Elements it yields nothing for are left out.
        if (std::optional<XmlNode> stored = storedField(child, references))
            fields.children.append(std::move(*stored));
    }
    // A new record's balance is its opening balance.
    for (const QString &balance : kind.balanceFields) {
        // For example, OpenBalance 250 gives 250.00 in every balance field of the kind. Without
        // OpenBalance each is 0.00, and a kind with no balance fields ignores it.
        XmlNode node;
        node.name = balance;
        node.text = amountText(add.childText(QStringLiteral("OpenBalance")));
        fields.children.append(node);
    }

    // The ListID and both timestamps come from the request's time, so creation and modification
    // times start out equal.
    record.listId = company.newListId(context.now);
    record.timeCreated = CompanyFile::timestamp(context.now);
    record.timeModified = record.timeCreated;
    // The sequence is in seconds since the epoch, the same unit nextEditSequence later builds on.
    record.editSequence = QString::number(context.now.toSecsSinceEpoch());
    record.fields = fieldsText(fields);
    company.insert(record);

    RequestOutcome outcome;
    if (context.includeRetData) {
        XmlWriter &out = context.ret;
        writeAddedRet(out, company, kind, record, fields, context.request);
        outcome.retWritten = !out.text().isEmpty();
    }
    return outcome;
}

bool matchesFilters(const XmlNode &request, const ListRecord &record, CompanyFile &company)
{
    const QString activeStatus = request.childText(QStringLiteral("ActiveStatus"));
    // With no ActiveStatus, only active records pass. Any value other than ActiveOnly or
    // InactiveOnly, such as All, lets both through.
    if ((activeStatus.isEmpty() || activeStatus == QLatin1String("ActiveOnly")) && !record.active)
        return false;
    if (activeStatus == QLatin1String("InactiveOnly") && record.active)
        return false;
    // Name filters compare the key of the full name, so StartsWith Hardware matches Hardware:Bolts
    // as well as Hardware.
    const QString fullName = CompanyFile::nameKey(record.fullName);
    if (const XmlNode *filter = request.child(QStringLiteral("NameFilter"))) {
        // An unrecognized MatchCriterion filters nothing.
        const QString criterion = filter->childText(QStringLiteral("MatchCriterion"));
        const QString wanted = CompanyFile::nameKey(filter->childText(QStringLiteral("Name")));
        if (criterion == QLatin1String("StartsWith") && !fullName.startsWith(wanted))
            return false;
        if (criterion == QLatin1String("Contains") && !fullName.contains(wanted))
            return false;
        if (criterion == QLatin1String("EndsWith") && !fullName.endsWith(wanted))
            return false;
    }
    if (const XmlNode *range = request.child(QStringLiteral("NameRangeFilter"))) {
        const QString from = CompanyFile::nameKey(range->childText(QStringLiteral("FromName")));
        const QString to = CompanyFile::nameKey(range->childText(QStringLiteral("ToName")));
        // FromName is inclusive. A full name past ToName still passes when it starts with it, so
        // ToName Hardware keeps Hardware:Bolts, which sorts after it.
        if (!from.isEmpty() && fullName < from)
            return false;
        if (!to.isEmpty() && fullName > to && !fullName.startsWith(to))
            return false;
    }
    // Only records whose stored AccountType equals one of the listed types pass, comparing the
    // exact text.
    const QList<const XmlNode *> types = request.childrenNamed(QStringLiteral("AccountType"));
    if (!types.isEmpty()) {
        const XmlNode fields = readStoredFragment(record.fields);
        const QString type = fields.childText(QStringLiteral("AccountType"));
        if (std::none_of(types.begin(), types.end(), [&type](const XmlNode *node) {
                return node->text == type;
            }))
            return false;
    }
    Q_UNUSED(company);
    return true;
}

RequestOutcome queryListRecords(RequestContext &context, const ListKind &kind)
{
    CompanyFile &company = context.company;
    const XmlNode &request = context.request;
    QList<ListRecord> found;
    QString missing;

    const QList<const XmlNode *> listIds = request.childrenNamed(QStringLiteral("ListID"));
    const QList<const XmlNode *> fullNames = request.childrenNamed(QStringLiteral("FullName"));
    if (!listIds.isEmpty() || !fullNames.isEmpty()) {
        // Named records come back in the order asked, whether active or not.
        for (const XmlNode *node : listIds.isEmpty() ? fullNames : listIds) {
            const std::optional<ListRecord> record = listIds.isEmpty()
                ? company.findByFullName(kind.listTypes(), node->text)
                : company.findById(kind.listTypes(), node->text);
            if (record)
                found.append(*record);
            else if (missing.isEmpty())
                missing = node->text;
        }
    } else {
        // Without names, every record of the kind's list types is read and run through
        // matchesFilters.
        const QList<ListRecord> records = company.listRecords(kind.listTypes());
        for (const ListRecord &record : records) {
            if (matchesFilters(request, record, company))
                found.append(record);
        }
        // The sort is stable, so records with equal sort keys keep the order listRecords gave
        // them.
        std::stable_sort(found.begin(), found.end(), [](const ListRecord &a, const ListRecord &b) {
            return listSortKey(a) < listSortKey(b);
        });
        bool ok = false;
        // A missing or non-numeric MaxReturned sets no limit. One that is not below the count
        // keeps every record.
        const int maxReturned = request.childText(QStringLiteral("MaxReturned")).toInt(&ok);
        if (ok && maxReturned < found.size())
            found = found.mid(0, maxReturned);
    }

    RequestOutcome outcome = RequestOutcome::query(missing, found.isEmpty());
    if (context.includeRetData) {
        XmlWriter &out = context.ret;
        for (const ListRecord &record : std::as_const(found)) {
            // DataExtRet children are appended to each Ret before the filter runs.
            XmlNode ret = retElement(company, kind, record);
            appendDataExtRets(company, ret, record.listId, request);
            out.node(filterRetElements(ret, request));
        }
        // retWritten reflects whether the writer holds any text once all records are written.
        outcome.retWritten = !out.text().isEmpty();
    }
    return outcome;
}

// Each of these wrappers binds one list kind to the shared add or query routine.
RequestOutcome addAccount(RequestContext &context)
{
    return addListRecord(context, listKind(QStringLiteral("Account")));
}

RequestOutcome addCustomer(RequestContext &context)
{
    return addListRecord(context, listKind(QStringLiteral("Customer")));
}

RequestOutcome addVendor(RequestContext &context)
{
    return addListRecord(context, listKind(QStringLiteral("Vendor")));
}

RequestOutcome addSalesTaxItem(RequestContext &context)
{
    return addListRecord(context, listKind(QStringLiteral("ItemSalesTax")));
}

RequestOutcome addItem(RequestContext &context)
{
    return addListRecord(context, listKind(QStringLiteral("ItemNonInventory")));
}

RequestOutcome queryItems(RequestContext &context)
{
    return queryListRecords(context, listKind(QStringLiteral("ItemNonInventory")));
}

RequestOutcome queryAccounts(RequestContext &context)
{
    return queryListRecords(context, listKind(QStringLiteral("Account")));
}

RequestOutcome queryCustomers(RequestContext &context)
{
    return queryListRecords(context, listKind(QStringLiteral("Customer")));
}

RequestOutcome queryVendors(RequestContext &context)
{
    return queryListRecords(context, listKind(QStringLiteral("Vendor")));
}

RequestOutcome querySalesTaxItems(RequestContext &context)
{
    return queryListRecords(context, listKind(QStringLiteral("ItemSalesTax")));
}

} // namespace

QString listSortKey(const ListRecord &record)
{
    // The colon is replaced with code point 1, which is below every printable character, so a
    // parent sorts directly before its sub-items. A:B becomes A, then code point 1, then B, which
    // sorts before A B. With the colon left in, A B would fall between A and A:B, separating the
    // parent from its sub-items.
    QString key = CompanyFile::nameKey(record.fullName);
    key.replace(QLatin1Char(':'), QChar(1));
    return key;
}

void addListHandlers(HandlerTable &table)
{
    // ItemNonInventoryModRq and ListDelRq are registered separately, by addItemHandlers.
    table.insert(QStringLiteral("AccountAddRq"), &addAccount);
    table.insert(QStringLiteral("CustomerAddRq"), &addCustomer);
    table.insert(QStringLiteral("VendorAddRq"), &addVendor);
    table.insert(QStringLiteral("ItemSalesTaxAddRq"), &addSalesTaxItem);
    table.insert(QStringLiteral("AccountQueryRq"), &queryAccounts);
    table.insert(QStringLiteral("CustomerQueryRq"), &queryCustomers);
    table.insert(QStringLiteral("VendorQueryRq"), &queryVendors);
    table.insert(QStringLiteral("ItemSalesTaxQueryRq"), &querySalesTaxItems);
    table.insert(QStringLiteral("ItemNonInventoryAddRq"), &addItem);
    table.insert(QStringLiteral("ItemNonInventoryQueryRq"), &queryItems);
}

} // namespace processor::sandbox
