// SPDX-License-Identifier: GPL-3.0-or-later
#include "companyfile.h"
#include "listrecords.h"
#include "recordfields.h"
#include "requesthandlers.h"
#include "retfilter.h"
#include "statusmessages.h"

namespace processor::sandbox {

namespace {

// The public owner: a definition of owner 0 is one of the company's custom fields, shown in
// QuickBooks' own windows.
const QString publicOwner = QStringLiteral("0");

QString definitionError(const QString &name, const QString &reason)
{
    return savingErrorMessage(QStringLiteral("DataExtDef"), name, reason);
}

// DataExtDefAddRq. A custom field (owner 0) holds text of up to 255 characters and belongs to
// customers, employees, items or vendors, as in QuickBooks; a private definition (an application's
// own GUID) may take any type and object. A name the owner has defined already is answered like a
// name in use in a list (3100).
RequestOutcome addDefinition(RequestContext &context)
{
    CompanyFile &company = context.company;
    const XmlNode &add = *context.request.child(QStringLiteral("DataExtDefAdd"));
    DataExtDefinition definition;
    definition.ownerId = add.childText(QStringLiteral("OwnerID")).trimmed();
    definition.name = add.childText(QStringLiteral("DataExtName"));
    definition.type = add.childText(QStringLiteral("DataExtType"));
    for (const XmlNode *object : add.childrenNamed(QStringLiteral("AssignToObject"))) {
        if (!definition.assignTo.contains(object->text))
            definition.assignTo.append(object->text);
    }
    if (definition.name.trimmed().isEmpty())
        return RequestOutcome::error(3180,
                                     definitionError(definition.name,
                                                     QStringLiteral("A name is required.")));
    if (definition.ownerId == publicOwner) {
        if (definition.type != QLatin1String("STR255TYPE"))
            return RequestOutcome::error(3180,
                                         definitionError(definition.name,
                                                         QStringLiteral(
                                                             "A custom field must be of type "
                                                             "STR255TYPE.")));
        static const QStringList customFieldObjects = {QStringLiteral("Customer"),
                                                       QStringLiteral("Employee"),
                                                       QStringLiteral("Item"),
                                                       QStringLiteral("Vendor")};
        const bool assignable = !definition.assignTo.isEmpty()
            && std::all_of(definition.assignTo.cbegin(),
                           definition.assignTo.cend(),
                           [](const QString &object) {
                               return customFieldObjects.contains(object);
                           });
        if (!assignable)
            return RequestOutcome::error(3180,
                                         definitionError(definition.name,
                                                         QStringLiteral(
                                                             "A custom field belongs to "
                                                             "customers, employees, items or "
                                                             "vendors.")));
    }
    if (company.findDataExtDef(definition.ownerId, definition.name))
        return RequestOutcome::error(3100, nameInUseMessage(definition.name));

    auto flag = [&add](const char *name) {
        const XmlNode *node = add.child(QLatin1String(name));
        return node && !node->text.trimmed().isEmpty() && !isFalseValue(node->text)
            ? QStringLiteral("true")
            : QStringLiteral("false");
    };
    definition.listRequire = flag("DataExtListRequire");
    definition.txnRequire = flag("DataExtTxnRequire");
    definition.formatString = add.childText(QStringLiteral("DataExtFormatString"));
    definition.dataExtId = company.takeNumber(QStringLiteral("nextDataExtId"), 1);
    company.insertDataExtDef(definition);

    RequestOutcome outcome;
    if (context.includeRetData) {
        XmlNode ret;
        ret.name = QStringLiteral("DataExtDefRet");
        ret.children.append(textNode(QStringLiteral("OwnerID"), definition.ownerId));
        ret.children.append(
            textNode(QStringLiteral("DataExtID"), QString::number(definition.dataExtId)));
        ret.children.append(textNode(QStringLiteral("DataExtName"), definition.name));
        ret.children.append(textNode(QStringLiteral("DataExtType"), definition.type));
        for (const QString &object : std::as_const(definition.assignTo))
            ret.children.append(textNode(QStringLiteral("AssignToObject"), object));
        ret.children.append(textNode(QStringLiteral("DataExtListRequire"), definition.listRequire));
        ret.children.append(textNode(QStringLiteral("DataExtTxnRequire"), definition.txnRequire));
        ret.children.append(
            textNode(QStringLiteral("DataExtFormatString"), definition.formatString));
        XmlWriter &out = context.ret;
        out.node(filterRetElements(ret, context.request));
        outcome.retWritten = !out.text().isEmpty();
    }
    return outcome;
}

// The list types a ListDataExtType names.
QStringList objectListTypes(const QString &listDataExtType)
{
    // Made once: a large document stores thousands of values on items.
    static const QStringList items = itemListTypes();
    if (listDataExtType == QLatin1String("Item"))
        return items;
    return {listDataExtType};
}

// The answer to a stored value: its DataExtRet, when the document asks for answers. Written as
// it goes, without a tree: a large document stores thousands of values.
RequestOutcome valueOutcome(const RequestContext &context,
                            const QString &ownerId,
                            const DataExtDefinition &definition,
                            const QString &value)
{
    RequestOutcome outcome;
    if (context.includeRetData) {
        XmlWriter &out = context.ret;
        out.start(QStringLiteral("DataExtRet"));
        out.element(QStringLiteral("OwnerID"), ownerId);
        out.element(QStringLiteral("DataExtName"), definition.name);
        out.element(QStringLiteral("DataExtType"), definition.type);
        out.element(QStringLiteral("DataExtValue"), value);
        out.end();
        outcome.retWritten = !out.text().isEmpty();
    }
    return outcome;
}

enum class ValueChange { Add, Modify, Delete };

// DataExtAddRq, DataExtModRq and DataExtDelRq: store, change or delete one value of a defined
// field on an item, a name, an account, a transaction (or one of its lines) or the company. The
// definition must exist (3120) and the object too (3140 for a list record, 3120 for a
// transaction). An object keeps one value per field: a second DataExtAdd for it is refused, as
// QuickBooks leaves changing a value to DataExtMod (and clearing it to DataExtDel); DataExtMod
// and DataExtDel find nothing to change on an object without a value (3120).
RequestOutcome storeValue(RequestContext &context, ValueChange change)
{
    CompanyFile &company = context.company;
    static const QString elements[]
        = {QStringLiteral("DataExtAdd"), QStringLiteral("DataExtMod"), QStringLiteral("DataExtDel")};
    const XmlNode &body = *context.request.child(elements[int(change)]);
    const QString ownerId = body.childText(QStringLiteral("OwnerID")).trimmed();
    const QString name = body.childText(QStringLiteral("DataExtName"));
    const std::optional<DataExtDefinition> definition = company.findDataExtDef(ownerId, name);
    if (!definition)
        return RequestOutcome::error(3120, objectNotFoundMessage(name));

    QString objectId;
    QString objectType;
    QString objectFullName; // a list record's, for the answer to a deletion
    if (const XmlNode *listType = body.child(QStringLiteral("ListDataExtType"))) {
        objectType = listType->text;
        if (!definition->assignTo.isEmpty() && !definition->assignTo.contains(objectType))
            return RequestOutcome::error(3120, objectNotFoundMessage(name));
        const XmlNode &reference = *body.child(QStringLiteral("ListObjRef"));
        const QString listId = reference.childText(QStringLiteral("ListID"));
        const QString fullName = reference.childText(QStringLiteral("FullName"));
        const QStringList types = objectListTypes(objectType);
        // The record's ListID and full name are all a value wants of it.
        const std::optional<ListRecord> record = listId.isEmpty()
            ? company.findEntryByFullName(types, fullName)
            : company.findEntryById(types, listId);
        if (!record)
            return RequestOutcome::error(3140,
                                         invalidReferenceMessage(objectType,
                                                                 listId.isEmpty() ? fullName
                                                                                  : listId,
                                                                 QStringLiteral("DataExt")));
        objectId = record->listId;
        objectFullName = record->fullName;
    } else if (const XmlNode *txnType = body.child(QStringLiteral("TxnDataExtType"))) {
        objectType = txnType->text;
        if (!definition->assignTo.isEmpty() && !definition->assignTo.contains(objectType))
            return RequestOutcome::error(3120, objectNotFoundMessage(name));
        const QString txnId = body.childText(QStringLiteral("TxnID")).trimmed();
        const std::optional<TxnRecord> txn = company.findTxn(objectType, txnId);
        if (!txn)
            return RequestOutcome::error(3120, objectNotFoundMessage(txnId));
        objectId = txn->txnId;
        if (const XmlNode *line = body.child(QStringLiteral("TxnLineID"))) {
            const QString lineId = line->text.trimmed();
            if (!txn->fields.contains(QStringLiteral("<TxnLineID>%1</TxnLineID>").arg(lineId)))
                return RequestOutcome::error(3120, objectNotFoundMessage(lineId));
            objectId = lineId;
        }
    } else {
        objectType = QStringLiteral("Company");
        objectId = QStringLiteral("Company");
    }

    // An added value asks whether the object holds one as it is stored.
    const bool held = change != ValueChange::Add
        && company.hasDataExtValue(objectId, ownerId, definition->name);
    if (change == ValueChange::Delete) {
        if (!held)
            return RequestOutcome::error(3120, objectNotFoundMessage(name));
        company.deleteDataExtValue(objectId, ownerId, definition->name);
        RequestOutcome outcome;
        if (context.includeRetData) {
            XmlNode ret{QStringLiteral("DataExtDelRet"),
                        {},
                        {},
                        {textNode(QStringLiteral("OwnerID"), ownerId),
                         textNode(QStringLiteral("DataExtName"), definition->name)}};
            // The object as the request named it; a list record by its id and full name.
            for (const XmlNode &child : body.children) {
                if (child.name == QLatin1String("ListObjRef"))
                    ret.children.append(
                        XmlNode{child.name,
                                {},
                                {},
                                {textNode(QStringLiteral("ListID"), objectId),
                                 textNode(QStringLiteral("FullName"), objectFullName)}});
                else if (child.name != QLatin1String("OwnerID")
                         && child.name != QLatin1String("DataExtName"))
                    ret.children.append(textNode(child.name, child.text.trimmed()));
            }
            ret.children.append(
                textNode(QStringLiteral("TimeDeleted"), CompanyFile::timestamp(context.now)));
            XmlWriter &out = context.ret;
            out.node(ret);
            outcome.retWritten = !out.text().isEmpty();
        }
        return outcome;
    }

    const QString value = body.childText(QStringLiteral("DataExtValue"));
    const int longest = definition->type == QLatin1String("STR1024TYPE") ? 1024 : 255;
    if ((definition->type == QLatin1String("STR255TYPE")
         || definition->type == QLatin1String("STR1024TYPE"))
        && value.size() > longest && value.toUcs4().size() > longest)
        return RequestOutcome::error(3070,
                                     QStringLiteral("The string \"%1\" in the field "
                                                    "\"DataExtValue\" is too long.")
                                         .arg(value));
    if (change == ValueChange::Modify) {
        if (!held)
            return RequestOutcome::error(3120, objectNotFoundMessage(name));
        company.updateDataExtValue(objectId, ownerId, definition->name, value);
        return valueOutcome(context, ownerId, *definition, value);
    }
    if (!company.addDataExtValue(objectId,
                                 objectType,
                                 {ownerId, definition->name, definition->type, value}))
        return RequestOutcome::error(3180,
                                     QStringLiteral("There was an error when saving a data "
                                                    "extension value, element \"%1\". QuickBooks "
                                                    "error message: The object has a value for "
                                                    "this field already.")
                                         .arg(definition->name));
    return valueOutcome(context, ownerId, *definition, value);
}

RequestOutcome addValue(RequestContext &context)
{
    return storeValue(context, ValueChange::Add);
}

RequestOutcome modifyValue(RequestContext &context)
{
    return storeValue(context, ValueChange::Modify);
}

RequestOutcome deleteValue(RequestContext &context)
{
    return storeValue(context, ValueChange::Delete);
}

} // namespace

void addDataExtHandlers(HandlerTable &table)
{
    table.insert(QStringLiteral("DataExtDefAddRq"), &addDefinition);
    table.insert(QStringLiteral("DataExtAddRq"), &addValue);
    table.insert(QStringLiteral("DataExtModRq"), &modifyValue);
    table.insert(QStringLiteral("DataExtDelRq"), &deleteValue);
}

} // namespace processor::sandbox
