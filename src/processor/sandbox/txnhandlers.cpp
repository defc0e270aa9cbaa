// SPDX-License-Identifier: GPL-3.0-or-later
#include "companyfile.h"
#include "listrecords.h"
#include "qbxmlrules.h"
#include "recordfields.h"
#include "requesthandlers.h"
#include "requestreader.h"
#include "retfilter.h"
#include "statusmessages.h"

#include <QDate>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace processor::sandbox {

namespace {

QStringList words(const char *text)
{
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// How the sandbox keeps and answers one kind of transaction.
struct TxnKind
{
    QString txnType;      // "Estimate"
    QString addElement;   // "EstimateAdd"
    QString retElement;   // "EstimateRet"
    QString lineAdd;      // "EstimateLineAdd"
    QString lineRet;      // "EstimateLineRet"
    QString entityRef;    // "CustomerRef"
    QString entityList;   // "Customer"
    QString addressField; // the address taken from the entity when the request gives none
    QString templateName; // the form a new company prints it with
    // The *Ret element's children after TxnNumber, and a line's after TxnLineID, in QuickBooks'
    // order.
    QStringList retOrder;
    QStringList lineOrder;
    // A stored line's fields in order: its TxnLineID, then the rest.
    QStringList lineFields = QStringList{QStringLiteral("TxnLineID")} + lineOrder;
    // What the names of its line elements begin with ("EstimateLine").
    QString linePrefix = txnType + QStringLiteral("Line");
};

const TxnKind &estimateKind()
{
    static const TxnKind kind{
        QStringLiteral("Estimate"),
        QStringLiteral("EstimateAdd"),
        QStringLiteral("EstimateRet"),
        QStringLiteral("EstimateLineAdd"),
        QStringLiteral("EstimateLineRet"),
        QStringLiteral("CustomerRef"),
        QStringLiteral("Customer"),
        QStringLiteral("BillAddress"),
        QStringLiteral("Custom Estimate"),
        words("CustomerRef ClassRef TemplateRef TxnDate RefNumber BillAddress BillAddressBlock "
              "ShipAddress ShipAddressBlock IsActive PONumber TermsRef DueDate SalesRepRef FOB "
              "Subtotal ItemSalesTaxRef SalesTaxPercentage SalesTaxTotal TotalAmount CurrencyRef "
              "ExchangeRate TotalAmountInHomeCurrency Memo CustomerMsgRef IsToBeEmailed "
              "IsTaxIncluded CustomerSalesTaxCodeRef Other ExternalGUID LinkedTxn "
              "EstimateLineRet DataExtRet"),
        words("ItemRef Desc Quantity UnitOfMeasure OverrideUOMSetRef Rate RatePercent ClassRef "
              "Amount TaxAmount InventorySiteRef InventorySiteLocationRef SalesTaxCodeRef "
              "MarkupRate MarkupRatePercent Other1 Other2 DataExtRet"),
    };
    return kind;
}

const TxnKind &purchaseOrderKind()
{
    static const TxnKind kind{
        QStringLiteral("PurchaseOrder"),
        QStringLiteral("PurchaseOrderAdd"),
        QStringLiteral("PurchaseOrderRet"),
        QStringLiteral("PurchaseOrderLineAdd"),
        QStringLiteral("PurchaseOrderLineRet"),
        QStringLiteral("VendorRef"),
        QStringLiteral("Vendor"),
        QStringLiteral("VendorAddress"),
        QStringLiteral("Custom Purchase Order"),
        words("VendorRef ClassRef InventorySiteRef ShipToEntityRef TemplateRef TxnDate RefNumber "
              "VendorAddress VendorAddressBlock ShipAddress ShipAddressBlock TermsRef DueDate "
              "ExpectedDate ShipMethodRef FOB TotalAmount CurrencyRef ExchangeRate "
              "TotalAmountInHomeCurrency IsManuallyClosed IsFullyReceived Memo VendorMsg "
              "IsToBePrinted IsToBeEmailed IsTaxIncluded SalesTaxCodeRef Other1 Other2 "
              "ExternalGUID LinkedTxn PurchaseOrderLineRet DataExtRet"),
        words("ItemRef ManufacturerPartNumber Desc Quantity UnitOfMeasure OverrideUOMSetRef Rate "
              "ClassRef Amount TaxAmount InventorySiteLocationRef CustomerRef ServiceDate "
              "SalesTaxCodeRef ReceivedQuantity UnbilledQuantity IsBilled IsManuallyClosed "
              "Other1 Other2 DataExtRet"),
    };
    return kind;
}

// A number of a request (QUANTYPE, PRICETYPE, AMTTYPE); nothing for an empty text.
std::optional<long double> numberValue(const QString &text)
{
    const QByteArray bytes = text.trimmed().toLatin1();
    if (bytes.isEmpty())
        return std::nullopt;
    return std::strtold(bytes.constData(), nullptr);
}

// An amount as QuickBooks writes it: rounded half away from zero to cents, two decimals.
QString amountText(long double value)
{
    const long long cents = std::llroundl(value * 100.0L);
    const long long whole = std::llabs(cents);
    QString text = cents < 0 ? QStringLiteral("-") : QString();
    text += QString::number(whole / 100);
    text += QLatin1Char('.');
    text += QLatin1Char(char('0' + whole % 100 / 10));
    text += QLatin1Char(char('0' + whole % 10));
    return text;
}

// The next number after a reference number QuickBooks counts from: its trailing digits counted
// up, their width kept ("0099" -> "0100", "A-9" -> "A-10"). Empty when it ends in no digit.
QString followingNumber(const QString &refNumber)
{
    qsizetype start = refNumber.size();
    while (start > 0 && refNumber.at(start - 1).isDigit())
        --start;
    if (start == refNumber.size())
        return QString();
    QString digits = refNumber.mid(start);
    qsizetype index = digits.size() - 1;
    while (index >= 0) {
        if (digits.at(index) == QLatin1Char('9')) {
            digits[index] = QLatin1Char('0');
            --index;
        } else {
            digits[index] = QChar(digits.at(index).unicode() + 1);
            break;
        }
    }
    if (index < 0)
        digits.prepend(QLatin1Char('1'));
    return refNumber.left(start) + digits;
}

// The field of that name at the top of a list record's stored fields, read whole. The sandbox
// writes the fields one element a line, indented four spaces a level, with '<' escaped in every
// text: a field at the top starts after a line feed and four spaces, so it is found and read
// alone instead of with the whole text (an estimate line asks its item for the tax code). Fields
// in any other form are read whole.
std::optional<XmlNode> topField(const QString &fields, const QString &name)
{
    if (fields.startsWith(QLatin1String("<Fields>\n    <"))) {
        const QString start = QStringLiteral("\n    <") + name;
        qsizetype at = fields.indexOf(start);
        while (at >= 0 && at + start.size() < fields.size()
               && fields.at(at + start.size()) != QLatin1Char('>')
               && fields.at(at + start.size()) != QLatin1Char(' ')
               && fields.at(at + start.size()) != QLatin1Char('/'))
            at = fields.indexOf(start, at + 1); // a longer name that begins alike
        if (at < 0)
            return std::nullopt;
        if (std::optional<XmlNode> field = readPlainElement(QStringView(fields).sliced(at + 5)))
            return field;
    }
    const XmlNode all = readStoredFragment(fields);
    if (const XmlNode *node = all.child(name))
        return *node;
    return std::nullopt;
}

// The text of a stored field of a list record ("SalesAndPurchase/SalesPrice").
QString recordField(const ListRecord &record, const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    const std::optional<XmlNode> top = topField(record.fields, parts.first());
    if (!top)
        return QString();
    const XmlNode *node = &*top;
    for (qsizetype index = 1; index < parts.size(); ++index) {
        node = node->child(parts.at(index));
        if (!node)
            return QString();
    }
    return node->text;
}

std::optional<XmlNode> recordNode(const ListRecord &record, const QString &name)
{
    return topField(record.fields, name);
}

// The printed form of an address: its lines, then "City, State PostalCode", then the country,
// five lines at most, as QuickBooks fills the *AddressBlock elements.
std::optional<XmlNode> addressBlock(const XmlNode &address, const QString &blockName)
{
    QStringList lines;
    for (const char *name : {"Addr1", "Addr2", "Addr3", "Addr4", "Addr5"}) {
        const QString line = address.childText(QLatin1String(name)).trimmed();
        if (!line.isEmpty())
            lines.append(line);
    }
    const QString city = address.childText(QStringLiteral("City")).trimmed();
    const QString state = address.childText(QStringLiteral("State")).trimmed();
    const QString postalCode = address.childText(QStringLiteral("PostalCode")).trimmed();
    QString place = city;
    if (!state.isEmpty())
        place += (place.isEmpty() ? QString() : QStringLiteral(", ")) + state;
    if (!postalCode.isEmpty())
        place += (place.isEmpty() ? QString() : QStringLiteral(" ")) + postalCode;
    if (!place.isEmpty())
        lines.append(place);
    const QString country = address.childText(QStringLiteral("Country")).trimmed();
    if (!country.isEmpty())
        lines.append(country);
    if (lines.isEmpty())
        return std::nullopt;
    XmlNode block;
    block.name = blockName;
    for (qsizetype index = 0; index < lines.size() && index < 5; ++index)
        block.children.append(
            textNode(QStringLiteral("Addr%1").arg(index + 1), lines.at(index).left(41)));
    return block;
}

// The template a transaction is printed with when the request names none: the company's
// built-in form, added to the company the first time a transaction of its kind is entered.
QString defaultTemplateId(CompanyFile &company, const TxnKind &kind, const QDateTime &now)
{
    const QStringList types = {QStringLiteral("Template")};
    if (const std::optional<ListRecord> found = company.findByFullName(types, kind.templateName))
        return found->listId;
    ListRecord record;
    record.listId = company.newListId(now);
    record.listType = QStringLiteral("Template");
    record.nameSpace = QStringLiteral("Template");
    record.name = kind.templateName;
    record.fullName = kind.templateName;
    record.timeCreated = CompanyFile::timestamp(now);
    record.timeModified = record.timeCreated;
    record.editSequence = QString::number(now.toSecsSinceEpoch());
    record.fields
        = QStringLiteral("<Fields><TemplateType>%1</TemplateType></Fields>").arg(kind.txnType);
    company.insert(record);
    return record.listId;
}

// Transaction and line ids: a running hex number per company and the time, as QuickBooks forms
// them ("1A-1700000000"). The time's part ("-1700000000") is made once for a request's ids.
QString txnIdSuffix(const QDateTime &now)
{
    return QLatin1Char('-') + QString::number(now.toSecsSinceEpoch());
}

QString newTxnId(CompanyFile &company, const QString &suffix)
{
    const qint64 number = company.takeNumber(QStringLiteral("nextTxnId"), 1);
    return QString::number(number, 16).toUpper() + suffix;
}

// The fields of a request element that the Ret keeps under the same name, in the Ret's order.
void copyFields(const XmlNode &source,
                const QStringList &order,
                const ResolvedReferences &references,
                QHash<QString, XmlNode> &values)
{
    for (const XmlNode &child : source.children) {
        if (!order.contains(child.name))
            continue;
        if (std::optional<XmlNode> stored = storedField(child, references))
            values.insert(child.name, *stored);
    }
}

XmlNode ordered(const QString &name, const QStringList &order, const QHash<QString, XmlNode> &values)
{
    XmlNode node;
    node.name = name;
    for (const QString &field : order) {
        const auto found = values.constFind(field);
        if (found != values.constEnd())
            node.children.append(found.value());
    }
    return node;
}

// The fields of one line, each in its place in the order of a stored line. A line has a handful
// of the twenty-odd fields that order knows, and a transaction thousands of lines: a row of
// places serves where a table by name would be made for each line.
class LineFields
{
public:
    explicit LineFields(const TxnKind &kind)
        : m_kind(kind)
        , m_fields(kind.lineFields.size())
    {}

    // The fields of a stored line.
    LineFields(const TxnKind &kind, const XmlNode &storedLine)
        : LineFields(kind)
    {
        for (const XmlNode &field : storedLine.children)
            set(field);
    }

    const XmlNode *field(const QString &name) const
    {
        const qsizetype place = m_kind.lineFields.indexOf(name);
        return place >= 0 && !m_fields.at(place).name.isEmpty() ? &m_fields.at(place) : nullptr;
    }
    bool contains(const QString &name) const { return field(name) != nullptr; }
    QString text(const QString &name) const
    {
        const XmlNode *found = field(name);
        return found ? found->text : QString();
    }
    QString referenceId(const QString &name) const
    {
        const XmlNode *found = field(name);
        return found ? found->childText(QStringLiteral("ListID")) : QString();
    }

    // Sets the field under its name, in its place; a field a stored line does not keep is left
    // out.
    void set(XmlNode value)
    {
        const qsizetype place = m_kind.lineFields.indexOf(value.name);
        if (place >= 0)
            m_fields[place] = std::move(value);
    }
    void remove(const QString &name)
    {
        const qsizetype place = m_kind.lineFields.indexOf(name);
        if (place >= 0)
            m_fields[place] = XmlNode();
    }

    // The fields a line element of a request gives that the line keeps, but its id and its
    // amount: the sandbox gives the one and works out the other.
    void copy(const XmlNode &source, const ResolvedReferences &references)
    {
        for (const XmlNode &child : source.children) {
            if (child.name == QLatin1String("TxnLineID") || child.name == QLatin1String("Amount"))
                continue;
            const qsizetype place = m_kind.lineFields.indexOf(child.name);
            if (place < 0)
                continue;
            if (std::optional<XmlNode> stored = storedField(child, references))
                m_fields[place] = std::move(*stored);
        }
    }

    // The line as it is stored: the *LineRet element with its fields in order, sized exactly (a
    // transaction keeps thousands of lines until it is stored).
    XmlNode take()
    {
        XmlNode line;
        line.name = m_kind.lineRet;
        line.children.reserve(std::count_if(m_fields.cbegin(), m_fields.cend(), isSet));
        for (XmlNode &field : m_fields) {
            if (isSet(field))
                line.children.append(std::move(field));
        }
        return line;
    }

private:
    static bool isSet(const XmlNode &field) { return !field.name.isEmpty(); }

    const TxnKind &m_kind;
    QVarLengthArray<XmlNode, 24> m_fields;
};

QString referenceId(const QHash<QString, XmlNode> &values, const QString &name)
{
    const auto found = values.constFind(name);
    return found == values.constEnd() ? QString() : found->childText(QStringLiteral("ListID"));
}

// Half away from zero to cents, the way QuickBooks rounds every amount it computes.
long double roundedToCents(long double value)
{
    return static_cast<long double>(std::llroundl(value * 100.0L)) / 100.0L;
}

// What a transaction request becomes, built up by the steps of addTransaction.
struct TxnDraft
{
    TxnDraft(const TxnKind &txnKind, const XmlNode &addElement, const QDateTime &now)
        : kind(txnKind)
        , add(addElement)
        , estimate(txnKind.txnType == QLatin1String("Estimate"))
        , idSuffix(txnIdSuffix(now))
    {}

    const TxnKind &kind;
    const XmlNode &add;
    bool estimate = false;
    QString idSuffix;
    ResolvedReferences references;
    std::optional<ListRecord> entity;
    // The Ret's fields by name (the lines aside), put in the Ret's order when stored.
    QHash<QString, XmlNode> values;
    QString refNumber;
    QString customerTaxCodeId;
    QString salesTaxItemId;
    QList<XmlNode> lines;
    QList<QPair<QString, DataExtValue>> lineValues; // custom fields by TxnLineID
    QStringList itemIds;
    // Sums of the line totals (amount plus markup), all lines and the taxable ones.
    long double subtotal = 0;
    long double taxable = 0;
    // Whether the sales-tax codes the lines name are taxable: thousands of lines name the same
    // few codes, which stay as they are while the request runs.
    QHash<QString, bool> taxableCodes;
};

bool isTaxableCode(CompanyFile &company, TxnDraft &draft, const QString &codeId)
{
    if (codeId.isEmpty())
        return false;
    const auto known = draft.taxableCodes.constFind(codeId);
    if (known != draft.taxableCodes.constEnd())
        return known.value();
    const std::optional<ListRecord> code
        = company.findById({QStringLiteral("SalesTaxCode")}, codeId);
    const bool taxable
        = code && recordField(*code, QStringLiteral("IsTaxable")) == QLatin1String("true");
    draft.taxableCodes.insert(codeId, taxable);
    return taxable;
}

// Every reference of the request's element must name a record, the header's first, then each
// line's.
std::optional<RequestOutcome> resolveRequestReferences(CompanyFile &company, TxnDraft &draft)
{
    const TxnKind &kind = draft.kind;
    const QString lineContext = kind.txnType + QStringLiteral(" line");
    for (const XmlNode &child : draft.add.children) {
        const bool isLine = child.name.startsWith(kind.linePrefix);
        const QList<const XmlNode *> nodes = isLine
            ? collectReferences(child)
            : (child.rule && !child.rule->referenceList.isEmpty() ? QList<const XmlNode *>{&child}
                                                                  : collectReferences(child));
        if (const auto failed = resolveReferences(company, nodes, draft.references))
            return RequestOutcome::error(3140,
                                         invalidReference(*failed->node,
                                                          failed->lookup,
                                                          isLine ? lineContext : kind.txnType));
    }
    return std::nullopt;
}

// A transaction is not saved while another user holds its customer, job or vendor.
std::optional<RequestOutcome> heldEntityRefusal(CompanyFile &company, const TxnDraft &draft)
{
    if (draft.entity && company.isHeld(draft.entity->listId))
        return RequestOutcome::error(3176,
                                     lockNotAcquiredMessage(draft.kind.txnType,
                                                            draft.kind.entityList,
                                                            draft.entity->fullName));
    return std::nullopt;
}

// Every reference must name a record; the customer, job or vendor must be there and not held by
// another user.
std::optional<RequestOutcome> resolveTxnReferences(CompanyFile &company, TxnDraft &draft)
{
    const TxnKind &kind = draft.kind;
    if (std::optional<RequestOutcome> refused = resolveRequestReferences(company, draft))
        return refused;
    const XmlNode *entityRef = draft.add.child(kind.entityRef);
    if (!entityRef || !draft.references.contains(entityRef)) {
        // A transaction needs its customer or vendor; an empty reference names none.
        return RequestOutcome::error(3140,
                                     invalidReferenceMessage(kind.entityList,
                                                             QString(),
                                                             kind.txnType));
    }
    draft.entity = company.findById(draft.references.value(entityRef));
    return heldEntityRefusal(company, draft);
}

// The header as the request gives it, completed as QuickBooks completes it: the date (today when
// empty), the company's template, the entity's address and the printed address blocks.
void fillHeader(RequestContext &context, TxnDraft &draft)
{
    const TxnKind &kind = draft.kind;
    const XmlNode &add = draft.add;
    copyFields(add, kind.retOrder, draft.references, draft.values);
    const QString date = add.childText(QStringLiteral("TxnDate")).trimmed();
    draft.values.insert(QStringLiteral("TxnDate"),
                        textNode(QStringLiteral("TxnDate"),
                                 date.isEmpty() ? context.now.date().toString(Qt::ISODate) : date));
    if (!draft.values.contains(QStringLiteral("TemplateRef")))
        draft.values.insert(QStringLiteral("TemplateRef"),
                            referenceNode(QStringLiteral("TemplateRef"),
                                          defaultTemplateId(context.company, kind, context.now)));

    if (!draft.values.contains(kind.addressField) && draft.entity) {
        if (std::optional<XmlNode> address = recordNode(*draft.entity, kind.addressField))
            draft.values.insert(kind.addressField, *address);
    }
    for (const QString &addressName : {kind.addressField, QStringLiteral("ShipAddress")}) {
        if (draft.values.contains(addressName)) {
            if (std::optional<XmlNode> block = addressBlock(draft.values.value(addressName),
                                                            addressName + QStringLiteral("Block")))
                draft.values.insert(block->name, *block);
        }
    }
}

// Reference numbers count up per kind of transaction: 1, 2, 3 ..., or on from the last number a
// request gave.
void numberTransaction(CompanyFile &company, TxnDraft &draft)
{
    const QString lastNumberKey = QStringLiteral("lastRefNumber.") + draft.kind.txnType;
    QString refNumber = draft.add.childText(QStringLiteral("RefNumber")).trimmed();
    if (refNumber.isEmpty()) {
        const QString last = company.value(lastNumberKey);
        refNumber = last.isEmpty() ? QStringLiteral("1") : followingNumber(last);
        if (refNumber.isEmpty())
            refNumber = last + QLatin1Char('1');
    }
    if (!followingNumber(refNumber).isEmpty())
        company.setValue(lastNumberKey, refNumber);
    draft.refNumber = refNumber;
    draft.values.insert(QStringLiteral("RefNumber"),
                        textNode(QStringLiteral("RefNumber"), refNumber));
}

// The flags QuickBooks always returns, and for an estimate the tax code and sales-tax item, the
// customer's where the request names none.
void fillStatusAndTax(TxnDraft &draft)
{
    QHash<QString, XmlNode> &values = draft.values;
    const auto setIfAbsent = [&values](const QString &name, const QString &text) {
        if (!values.contains(name))
            values.insert(name, textNode(name, text));
    };
    if (draft.estimate) {
        draft.customerTaxCodeId = referenceId(values, QStringLiteral("CustomerSalesTaxCodeRef"));
        if (draft.customerTaxCodeId.isEmpty() && draft.entity) {
            if (const std::optional<XmlNode> code
                = recordNode(*draft.entity, QStringLiteral("SalesTaxCodeRef")))
                draft.customerTaxCodeId = code->childText(QStringLiteral("ListID"));
        }
        if (!draft.customerTaxCodeId.isEmpty())
            values.insert(QStringLiteral("CustomerSalesTaxCodeRef"),
                          referenceNode(QStringLiteral("CustomerSalesTaxCodeRef"),
                                        draft.customerTaxCodeId));
        draft.salesTaxItemId = referenceId(values, QStringLiteral("ItemSalesTaxRef"));
        if (draft.salesTaxItemId.isEmpty() && draft.entity) {
            if (const std::optional<XmlNode> item
                = recordNode(*draft.entity, QStringLiteral("ItemSalesTaxRef"))) {
                draft.salesTaxItemId = item->childText(QStringLiteral("ListID"));
                values.insert(QStringLiteral("ItemSalesTaxRef"), *item);
            }
        }
        values.insert(QStringLiteral("IsActive"),
                      textNode(QStringLiteral("IsActive"),
                               isFalseValue(draft.add.childText(QStringLiteral("IsActive")))
                                   ? QStringLiteral("false")
                                   : QStringLiteral("true")));
    } else {
        values.insert(QStringLiteral("IsManuallyClosed"),
                      textNode(QStringLiteral("IsManuallyClosed"), QStringLiteral("false")));
        values.insert(QStringLiteral("IsFullyReceived"),
                      textNode(QStringLiteral("IsFullyReceived"), QStringLiteral("false")));
        setIfAbsent(QStringLiteral("IsToBePrinted"), QStringLiteral("false"));
    }
    setIfAbsent(QStringLiteral("IsToBeEmailed"), QStringLiteral("false"));
}

// True for a line that holds a description and nothing to charge: QuickBooks gives it no amount.
bool isDescriptionOnly(const XmlNode &lineAdd)
{
    for (const char *name : {"ItemRef", "Quantity", "Rate", "RatePercent", "Amount"}) {
        if (const XmlNode *field = lineAdd.child(QLatin1String(name))) {
            if (!field->text.trimmed().isEmpty() || !field->children.isEmpty())
                return false;
        }
    }
    return true;
}

// One line: its amount completed (quantity times rate, the item's price or cost where the line
// names no rate), its tax code the item's where it names none, and its total counted. An
// estimate line's total is its amount plus its markup (MarkupRate, the markup of the whole line,
// or MarkupRatePercent of the amount), rounded to cents.
std::optional<RequestOutcome> addLine(RequestContext &context,
                                      TxnDraft &draft,
                                      const XmlNode &lineAdd)
{
    CompanyFile &company = context.company;
    LineFields line(draft.kind);
    const QString lineId = newTxnId(company, draft.idSuffix);
    line.set(textNode(QStringLiteral("TxnLineID"), lineId));
    line.copy(lineAdd, draft.references);
    const QString itemId = line.referenceId(QStringLiteral("ItemRef"));
    if (!itemId.isEmpty())
        draft.itemIds.append(itemId);
    // The item is read where the line needs more of it than its name: its price for a line
    // without one, its tax code for an estimate line without one.
    std::optional<ListRecord> item;
    const auto readItem = [&]() -> const std::optional<ListRecord> & {
        if (!item && !itemId.isEmpty())
            item = company.findById(itemId);
        return item;
    };

    long double lineTotal = 0;
    if (!isDescriptionOnly(lineAdd)) {
        std::optional<long double> amount
            = numberValue(lineAdd.childText(QStringLiteral("Amount")));
        if (!amount) {
            std::optional<long double> rate
                = numberValue(lineAdd.childText(QStringLiteral("Rate")));
            if (!rate && readItem()) {
                const QString price = draft.estimate
                    ? recordField(*item, QStringLiteral("SalesAndPurchase/SalesPrice"))
                    : recordField(*item, QStringLiteral("SalesAndPurchase/PurchaseCost"));
                const QString fallback
                    = recordField(*item, QStringLiteral("SalesOrPurchase/Price"));
                const QString itemRate = price.isEmpty() ? fallback : price;
                rate = numberValue(itemRate);
                if (rate)
                    line.set(textNode(QStringLiteral("Rate"), priceText(itemRate)));
            }
            const std::optional<long double> quantity
                = numberValue(lineAdd.childText(QStringLiteral("Quantity")));
            amount = rate ? *rate * quantity.value_or(1) : 0;
        }
        // The total counts the amount as written, to the cent.
        lineTotal = roundedToCents(*amount);
        line.set(textNode(QStringLiteral("Amount"), amountText(*amount)));
        if (draft.estimate) {
            if (const auto markup = numberValue(lineAdd.childText(QStringLiteral("MarkupRate"))))
                lineTotal = roundedToCents(lineTotal + *markup);
            else if (const auto percent
                     = numberValue(lineAdd.childText(QStringLiteral("MarkupRatePercent"))))
                lineTotal = roundedToCents(lineTotal + lineTotal * *percent / 100);
        }
    }
    draft.subtotal += lineTotal;
    if (draft.estimate) {
        if (!line.contains(QStringLiteral("SalesTaxCodeRef")) && readItem()) {
            if (std::optional<XmlNode> code = recordNode(*item, QStringLiteral("SalesTaxCodeRef")))
                line.set(std::move(*code));
        }
        if (isTaxableCode(company, draft, line.referenceId(QStringLiteral("SalesTaxCodeRef"))))
            draft.taxable += lineTotal;
    } else {
        line.set(textNode(QStringLiteral("ReceivedQuantity"), QStringLiteral("0")));
        line.set(textNode(QStringLiteral("IsManuallyClosed"), QStringLiteral("false")));
    }
    // Custom fields of the line: each must be defined for the owner; the values are kept on the
    // line.
    for (const XmlNode *dataExt : lineAdd.childrenNamed(QStringLiteral("DataExt"))) {
        const QString owner = dataExt->childText(QStringLiteral("OwnerID")).trimmed();
        const QString name = dataExt->childText(QStringLiteral("DataExtName"));
        const std::optional<DataExtDefinition> definition = company.findDataExtDef(owner, name);
        if (!definition)
            return RequestOutcome::error(3120, objectNotFoundMessage(name));
        draft.lineValues.append({lineId,
                                 {owner,
                                  definition->name,
                                  definition->type,
                                  dataExt->childText(QStringLiteral("DataExtValue"))}});
    }
    draft.lines.append(line.take());
    return std::nullopt;
}

// The totals: for an estimate the subtotal of the line totals, the sales tax on the taxable
// lines' totals at the rate of the sales-tax item (none when the customer's tax code says the
// customer pays none), rounded to cents, and the total of the two; for a purchase order the sum
// of its lines.
void addTotals(CompanyFile &company, TxnDraft &draft)
{
    long double total = draft.subtotal;
    if (draft.estimate) {
        QString percentage = QStringLiteral("0.00");
        long double tax = 0;
        if (!draft.salesTaxItemId.isEmpty()) {
            if (const std::optional<ListRecord> taxItem = company.findById(draft.salesTaxItemId)) {
                const QString rate = recordField(*taxItem, QStringLiteral("TaxRate"));
                if (!rate.isEmpty())
                    percentage = rate;
                const bool exempt = !draft.customerTaxCodeId.isEmpty()
                    && !isTaxableCode(company, draft, draft.customerTaxCodeId);
                if (!exempt)
                    tax = roundedToCents(draft.taxable * numberValue(rate).value_or(0) / 100);
            }
        }
        draft.values.insert(QStringLiteral("Subtotal"),
                            textNode(QStringLiteral("Subtotal"), amountText(draft.subtotal)));
        draft.values.insert(QStringLiteral("SalesTaxPercentage"),
                            textNode(QStringLiteral("SalesTaxPercentage"), percentage));
        draft.values.insert(QStringLiteral("SalesTaxTotal"),
                            textNode(QStringLiteral("SalesTaxTotal"), amountText(tax)));
        total += tax;
    }
    draft.values.insert(QStringLiteral("TotalAmount"),
                        textNode(QStringLiteral("TotalAmount"), amountText(total)));
}

// The fields a transaction is kept with: the header in the Ret's order, the lines where that
// order puts them (before the trailing DataExtRet).
XmlNode storedFields(TxnDraft &draft)
{
    XmlNode fields = ordered(QStringLiteral("Fields"), draft.kind.retOrder, draft.values);
    qsizetype at = fields.children.size();
    while (at > 0 && fields.children.at(at - 1).name == QLatin1String("DataExtRet"))
        --at;
    fields.children.reserve(fields.children.size() + draft.lines.size());
    for (XmlNode &line : draft.lines)
        fields.children.insert(at++, std::move(line));
    draft.lines.clear();
    return fields;
}

// Keeps the transaction, its lines' items and their custom-field values in the company.
TxnRecord storeTransaction(RequestContext &context, TxnDraft &draft, XmlNode &fields)
{
    CompanyFile &company = context.company;
    fields = storedFields(draft);

    TxnRecord txn;
    txn.txnId = newTxnId(company, draft.idSuffix);
    txn.txnType = draft.kind.txnType;
    txn.txnNumber = company.takeNumber(QStringLiteral("nextTxnNumber"), 1);
    txn.refNumber = draft.refNumber;
    txn.entityId = draft.entity ? draft.entity->listId : QString();
    txn.txnDate = draft.values.value(QStringLiteral("TxnDate")).text;
    txn.timeCreated = CompanyFile::timestamp(context.now);
    txn.timeModified = txn.timeCreated;
    txn.editSequence = QString::number(context.now.toSecsSinceEpoch());
    draft.itemIds.removeDuplicates();
    company.insertTxn(txn, fieldsUtf8(fields), draft.itemIds);
    for (const auto &value : std::as_const(draft.lineValues))
        company.insertDataExtValue(value.first, draft.kind.txnType, value.second);
    return txn;
}

// The answer: the *Ret of the new transaction, unless the message set asked for none.
RequestOutcome transactionReply(RequestContext &context,
                                const TxnKind &kind,
                                const TxnRecord &txn,
                                const XmlNode &fields)
{
    RequestOutcome outcome;
    if (!context.includeRetData)
        return outcome;
    // The answer is "Status OK" from here on: where the response is handed over as it is
    // written, the *Ret (megabytes for thousands of lines) goes as it is written.
    if (context.handOverRet)
        context.handOverRet();
    XmlWriter &out = context.ret;
    // Written straight from the stored fields, references completed as they are written: the
    // Ret of a transaction of thousands of lines is not made as a tree first. It is what
    // out.node(filterRetElements(ret, request)) writes for the tree of the Ret.
    const QList<XmlNode> header
        = {textNode(QStringLiteral("TxnID"), txn.txnId),
           textNode(QStringLiteral("TimeCreated"), txn.timeCreated),
           textNode(QStringLiteral("TimeModified"), txn.timeModified),
           textNode(QStringLiteral("EditSequence"), txn.editSequence),
           textNode(QStringLiteral("TxnNumber"), QString::number(txn.txnNumber))};
    const QSet<QString> wanted = wantedRetElements(context.request);
    const auto isWanted = [&wanted](const XmlNode &field) {
        return wanted.isEmpty() || wanted.contains(field.name);
    };
    if (std::none_of(header.cbegin(), header.cend(), isWanted)
        && std::none_of(fields.children.cbegin(), fields.children.cend(), isWanted)) {
        out.element(kind.retElement, QString()); // a Ret left with no children
    } else {
        out.start(kind.retElement);
        for (const XmlNode &field : header) {
            if (isWanted(field))
                out.node(field);
        }
        for (const XmlNode &field : fields.children) {
            if (isWanted(field))
                writeCompleted(out, context.company, field);
        }
        out.end();
    }
    outcome.retWritten = true;
    return outcome;
}

RequestOutcome addTransaction(RequestContext &context, const TxnKind &kind)
{
    TxnDraft draft(kind, *context.request.child(kind.addElement), context.now);
    if (std::optional<RequestOutcome> refused = resolveTxnReferences(context.company, draft))
        return *refused;
    fillHeader(context, draft);
    numberTransaction(context.company, draft);
    fillStatusAndTax(draft);
    for (const XmlNode *lineAdd : draft.add.childrenNamed(kind.lineAdd)) {
        if (std::optional<RequestOutcome> refused = addLine(context, draft, *lineAdd))
            return *refused;
    }
    addTotals(context.company, draft);
    XmlNode fields;
    const TxnRecord txn = storeTransaction(context, draft, fields);
    return transactionReply(context, kind, txn, fields);
}

// The total a stored line counts with: its amount, and on an estimate its markup (MarkupRate,
// or MarkupRatePercent of the amount), rounded to cents. A line with no amount counts for nothing.
long double storedLineTotal(const TxnDraft &draft, const LineFields &line)
{
    const std::optional<long double> amount = numberValue(line.text(QStringLiteral("Amount")));
    if (!amount)
        return 0;
    long double total = *amount;
    if (draft.estimate) {
        if (const auto markup = numberValue(line.text(QStringLiteral("MarkupRate"))))
            total = roundedToCents(total + *markup);
        else if (const auto percent = numberValue(line.text(QStringLiteral("MarkupRatePercent"))))
            total = roundedToCents(total + total * *percent / 100);
    }
    return total;
}

// Counts a line of a modified transaction in the totals and keeps it, in the Ret's order.
void keepLine(CompanyFile &company, TxnDraft &draft, LineFields &line)
{
    const QString itemId = line.referenceId(QStringLiteral("ItemRef"));
    if (!itemId.isEmpty())
        draft.itemIds.append(itemId);
    const long double lineTotal = storedLineTotal(draft, line);
    draft.subtotal += lineTotal;
    if (draft.estimate) {
        if (!line.contains(QStringLiteral("SalesTaxCodeRef")) && !itemId.isEmpty()) {
            if (const std::optional<ListRecord> item = company.findById(itemId)) {
                if (std::optional<XmlNode> code
                    = recordNode(*item, QStringLiteral("SalesTaxCodeRef")))
                    line.set(std::move(*code));
            }
        }
        if (isTaxableCode(company, draft, line.referenceId(QStringLiteral("SalesTaxCodeRef"))))
            draft.taxable += lineTotal;
    }
    draft.lines.append(line.take());
}

// A kept line changed by its line modification: every field the modification gives replaces
// the stored one (an empty one clears it). The amount is the one given; without one, a new
// quantity, rate or item gives quantity times rate again, and otherwise the stored amount
// stays.
std::optional<RequestOutcome> modifyLine(CompanyFile &company,
                                         TxnDraft &draft,
                                         const XmlNode &storedLine,
                                         const XmlNode &lineMod)
{
    const TxnKind &kind = draft.kind;
    LineFields line(kind, storedLine);
    bool recompute = false;
    for (const XmlNode &child : lineMod.children) {
        if (child.name == QLatin1String("TxnLineID") || !kind.lineOrder.contains(child.name))
            continue;
        if (child.name == QLatin1String("Quantity") || child.name == QLatin1String("Rate")
            || child.name == QLatin1String("ItemRef"))
            recompute = true;
        if (std::optional<XmlNode> stored = storedField(child, draft.references))
            line.set(std::move(*stored));
        else
            line.remove(child.name);
    }
    if (!lineMod.child(QStringLiteral("Amount")) && recompute) {
        const std::optional<long double> rate = numberValue(line.text(QStringLiteral("Rate")));
        const std::optional<long double> quantity
            = numberValue(line.text(QStringLiteral("Quantity")));
        if (rate)
            line.set(textNode(QStringLiteral("Amount"), amountText(*rate * quantity.value_or(1))));
    }
    keepLine(company, draft, line);
    return std::nullopt;
}

// EstimateModRq and PurchaseOrderModRq: the transaction by its TxnID at its current
// EditSequence (3200 when another change came first). Header fields given replace the stored
// ones. Lines: a modification that names no line keeps them all; one that names lines keeps
// exactly those it names, in its order, each changed by what it gives, adds those with TxnLineID
// -1, and drops the rest with their custom values. Totals and tax are computed again; the
// transaction gets a new EditSequence and TimeModified and keeps its TxnID, TxnNumber and
// reference number (unless one is given).
RequestOutcome modifyTransaction(RequestContext &context, const TxnKind &kind)
{
    CompanyFile &company = context.company;
    const XmlNode &mod = *context.request.child(kind.txnType + QStringLiteral("Mod"));
    const QString txnId = mod.childText(QStringLiteral("TxnID")).trimmed();
    std::optional<TxnRecord> stored = company.findTxn(kind.txnType, txnId);
    if (!stored)
        return RequestOutcome::error(3120, objectNotFoundMessage(txnId));
    const QString editSequence = mod.childText(QStringLiteral("EditSequence"));
    if (editSequence != stored->editSequence)
        return RequestOutcome::error(3200, editSequenceMessage(editSequence));

    TxnDraft draft(kind, mod, context.now);
    const QString lineModName = kind.txnType + QStringLiteral("LineMod");
    if (std::optional<RequestOutcome> refused = resolveRequestReferences(company, draft))
        return *refused;

    // The stored header and lines; what the modification gives goes over the header.
    const XmlNode fields = readStoredFragment(stored->fields);
    QList<XmlNode> storedLines;
    for (const XmlNode &field : fields.children) {
        if (field.name == kind.lineRet)
            storedLines.append(field);
        else if (field.name != QLatin1String("DataExtRet"))
            draft.values.insert(field.name, field);
    }
    for (const XmlNode &child : mod.children) {
        if (!kind.retOrder.contains(child.name) || child.name.startsWith(kind.linePrefix))
            continue;
        if (std::optional<XmlNode> value = storedField(child, draft.references))
            draft.values.insert(child.name, *value);
        else
            draft.values.remove(child.name);
    }
    const QString entityId = referenceId(draft.values, kind.entityRef);
    draft.entity = entityId.isEmpty() ? std::nullopt : company.findById(entityId);
    if (!draft.entity)
        return RequestOutcome::error(3140,
                                     invalidReferenceMessage(kind.entityList,
                                                             QString(),
                                                             kind.txnType));
    if (std::optional<RequestOutcome> refused = heldEntityRefusal(company, draft))
        return *refused;
    for (const QString &addressName : {kind.addressField, QStringLiteral("ShipAddress")}) {
        draft.values.remove(addressName + QStringLiteral("Block"));
        if (draft.values.contains(addressName)) {
            if (std::optional<XmlNode> block = addressBlock(draft.values.value(addressName),
                                                            addressName + QStringLiteral("Block")))
                draft.values.insert(block->name, *block);
        }
    }
    draft.refNumber = draft.values.value(QStringLiteral("RefNumber")).text;
    if (draft.estimate) {
        draft.customerTaxCodeId
            = referenceId(draft.values, QStringLiteral("CustomerSalesTaxCodeRef"));
        draft.salesTaxItemId = referenceId(draft.values, QStringLiteral("ItemSalesTaxRef"));
    }

    const QList<const XmlNode *> lineMods = mod.childrenNamed(lineModName);
    QStringList droppedLineIds;
    if (lineMods.isEmpty()) {
        for (const XmlNode &line : std::as_const(storedLines)) {
            LineFields kept(kind, line);
            keepLine(company, draft, kept);
        }
    } else {
        QHash<QString, XmlNode> byLineId;
        for (const XmlNode &line : std::as_const(storedLines))
            byLineId.insert(line.childText(QStringLiteral("TxnLineID")), line);
        QSet<QString> named;
        for (const XmlNode *lineMod : lineMods) {
            const QString lineId = lineMod->childText(QStringLiteral("TxnLineID")).trimmed();
            if (lineId == QLatin1String("-1")) {
                if (std::optional<RequestOutcome> refused = addLine(context, draft, *lineMod))
                    return *refused;
                continue;
            }
            const auto found = byLineId.constFind(lineId);
            if (found == byLineId.constEnd() || named.contains(lineId))
                return RequestOutcome::error(3120, objectNotFoundMessage(lineId));
            named.insert(lineId);
            if (std::optional<RequestOutcome> refused
                = modifyLine(company, draft, found.value(), *lineMod))
                return *refused;
        }
        for (auto line = byLineId.constBegin(); line != byLineId.constEnd(); ++line) {
            if (!named.contains(line.key()))
                droppedLineIds.append(line.key());
        }
    }
    addTotals(company, draft);

    const XmlNode newFields = storedFields(draft);

    TxnRecord txn = *stored;
    txn.refNumber = draft.refNumber;
    txn.entityId = draft.entity->listId;
    txn.txnDate = draft.values.value(QStringLiteral("TxnDate")).text;
    txn.timeModified = CompanyFile::timestamp(context.now);
    // Seconds, like QuickBooks; never the same twice, so that a stale sequence is noticed.
    txn.editSequence = QString::number(
        qMax(context.now.toSecsSinceEpoch(), stored->editSequence.toLongLong() + 1));
    draft.itemIds.removeDuplicates();
    company.updateTxn(txn, fieldsUtf8(newFields), draft.itemIds);
    for (const QString &lineId : std::as_const(droppedLineIds))
        company.removeDataExtValues(lineId);
    for (const auto &value : std::as_const(draft.lineValues))
        company.insertDataExtValue(value.first, kind.txnType, value.second);
    return transactionReply(context, kind, txn, newFields);
}

// The first and last day of a date macro, seen from today (the company's fiscal year is the
// calendar year, as in a new QuickBooks company).
std::pair<QDate, QDate> macroRange(const QString &macro, const QDate &today)
{
    const QDate weekStart = today.addDays(-(today.dayOfWeek() % 7)); // weeks begin on Sunday
    const QDate monthStart(today.year(), today.month(), 1);
    const QDate quarterStart(today.year(), ((today.month() - 1) / 3) * 3 + 1, 1);
    const QDate yearStart(today.year(), 1, 1);
    const QString m = macro;
    auto is = [&m](const char *name) {
        return m == QLatin1String(name);
    };
    if (is("Today"))
        return {today, today};
    if (is("Yesterday"))
        return {today.addDays(-1), today.addDays(-1)};
    if (is("ThisWeek"))
        return {weekStart, weekStart.addDays(6)};
    if (is("ThisWeekToDate"))
        return {weekStart, today};
    if (is("LastWeek"))
        return {weekStart.addDays(-7), weekStart.addDays(-1)};
    if (is("LastWeekToDate"))
        return {weekStart.addDays(-7), today.addDays(-7)};
    if (is("NextWeek"))
        return {weekStart.addDays(7), weekStart.addDays(13)};
    if (is("NextFourWeeks"))
        return {weekStart.addDays(7), weekStart.addDays(34)};
    if (is("ThisMonth"))
        return {monthStart, monthStart.addMonths(1).addDays(-1)};
    if (is("ThisMonthToDate"))
        return {monthStart, today};
    if (is("LastMonth"))
        return {monthStart.addMonths(-1), monthStart.addDays(-1)};
    if (is("LastMonthToDate"))
        return {monthStart.addMonths(-1), today.addMonths(-1)};
    if (is("NextMonth"))
        return {monthStart.addMonths(1), monthStart.addMonths(2).addDays(-1)};
    if (m.contains(QLatin1String("Quarter"))) {
        QDate start = quarterStart;
        if (m.startsWith(QLatin1String("Last")))
            start = start.addMonths(-3);
        else if (m.startsWith(QLatin1String("Next")))
            start = start.addMonths(3);
        const QDate end = m.endsWith(QLatin1String("ToDate"))
            ? (m.startsWith(QLatin1String("Last")) ? today.addMonths(-3) : today)
            : start.addMonths(3).addDays(-1);
        return {start, end};
    }
    if (m.contains(QLatin1String("Year"))) {
        QDate start = yearStart;
        if (m.startsWith(QLatin1String("Last")))
            start = start.addYears(-1);
        else if (m.startsWith(QLatin1String("Next")))
            start = start.addYears(1);
        const QDate end = m.endsWith(QLatin1String("ToDate"))
            ? (m.startsWith(QLatin1String("Last")) ? today.addYears(-1) : today)
            : start.addYears(1).addDays(-1);
        return {start, end};
    }
    return {QDate(), QDate()}; // All
}

QDateTime filterTime(const QString &text, bool endOfRange)
{
    const QString trimmed = text.trimmed();
    if (trimmed.size() <= 10) {
        const QDate date = QDate::fromString(trimmed, Qt::ISODate);
        return endOfRange ? date.endOfDay() : date.startOfDay();
    }
    return QDateTime::fromString(trimmed, Qt::ISODate);
}

bool refNumberLess(const QString &a, const QString &b)
{
    bool numberA = false;
    bool numberB = false;
    const qlonglong valueA = a.toLongLong(&numberA);
    const qlonglong valueB = b.toLongLong(&numberB);
    if (numberA && numberB)
        return valueA < valueB;
    return CompanyFile::nameKey(a) < CompanyFile::nameKey(b);
}

class TxnFilter
{
public:
    TxnFilter(CompanyFile &company, const XmlNode &request, const QDate &today)
        : m_company(company)
        , m_request(request)
        , m_today(today)
    {}

    bool matches(const TxnRecord &txn)
    {
        if (const XmlNode *range = m_request.child(QStringLiteral("ModifiedDateRangeFilter"))) {
            const QDateTime modified = QDateTime::fromString(txn.timeModified, Qt::ISODate);
            const QString from = range->childText(QStringLiteral("FromModifiedDate"));
            const QString to = range->childText(QStringLiteral("ToModifiedDate"));
            if (!from.trimmed().isEmpty() && modified < filterTime(from, false))
                return false;
            if (!to.trimmed().isEmpty() && modified > filterTime(to, true))
                return false;
        }
        if (const XmlNode *range = m_request.child(QStringLiteral("TxnDateRangeFilter"))) {
            const QDate date = QDate::fromString(txn.txnDate, Qt::ISODate);
            QDate from
                = QDate::fromString(range->childText(QStringLiteral("FromTxnDate")).trimmed(),
                                    Qt::ISODate);
            QDate to = QDate::fromString(range->childText(QStringLiteral("ToTxnDate")).trimmed(),
                                         Qt::ISODate);
            if (const XmlNode *macro = range->child(QStringLiteral("DateMacro")))
                std::tie(from, to) = macroRange(macro->text, m_today);
            if ((from.isValid() && date < from) || (to.isValid() && date > to))
                return false;
        }
        if (const XmlNode *entity = m_request.child(QStringLiteral("EntityFilter"))) {
            if (!entityMatches(*entity, txn.entityId))
                return false;
        }
        const QString refKey = CompanyFile::nameKey(txn.refNumber);
        if (const XmlNode *filter = m_request.child(QStringLiteral("RefNumberFilter"))) {
            const QString criterion = filter->childText(QStringLiteral("MatchCriterion"));
            const QString wanted
                = CompanyFile::nameKey(filter->childText(QStringLiteral("RefNumber")));
            if ((criterion == QLatin1String("StartsWith") && !refKey.startsWith(wanted))
                || (criterion == QLatin1String("Contains") && !refKey.contains(wanted))
                || (criterion == QLatin1String("EndsWith") && !refKey.endsWith(wanted)))
                return false;
        }
        if (const XmlNode *range = m_request.child(QStringLiteral("RefNumberRangeFilter"))) {
            const QString from = range->childText(QStringLiteral("FromRefNumber")).trimmed();
            const QString to = range->childText(QStringLiteral("ToRefNumber")).trimmed();
            if ((!from.isEmpty() && refNumberLess(txn.refNumber, from))
                || (!to.isEmpty() && refNumberLess(to, txn.refNumber)))
                return false;
        }
        return true;
    }

private:
    QString entityKey(const QString &entityId)
    {
        auto found = m_entityKeys.constFind(entityId);
        if (found == m_entityKeys.constEnd()) {
            const std::optional<ListRecord> entity = m_company.findById(entityId);
            found
                = m_entityKeys.insert(entityId,
                                      entity ? CompanyFile::nameKey(entity->fullName) : QString());
        }
        return found.value();
    }

    bool entityMatches(const XmlNode &filter, const QString &entityId)
    {
        const QString key = entityKey(entityId);
        if (key.isEmpty())
            return false;
        for (const XmlNode &choice : filter.children) {
            QString wanted;
            if (choice.name == QLatin1String("ListID"))
                wanted = entityKey(choice.text.trimmed());
            else if (choice.name == QLatin1String("ListIDWithChildren"))
                wanted = entityKey(choice.text.trimmed());
            else
                wanted = CompanyFile::nameKey(choice.text);
            if (wanted.isEmpty())
                continue;
            if (key == wanted)
                return true;
            if (choice.name.endsWith(QLatin1String("WithChildren"))
                && key.startsWith(wanted + QLatin1Char(':')))
                return true;
        }
        return false;
    }

    CompanyFile &m_company;
    const XmlNode &m_request;
    QDate m_today;
    QHash<QString, QString> m_entityKeys;
};

XmlNode txnRet(CompanyFile &company,
               const TxnKind &kind,
               const TxnRecord &txn,
               const XmlNode &request)
{
    const bool withLines = request.child(QStringLiteral("IncludeLineItems"))
        && !isFalseValue(request.childText(QStringLiteral("IncludeLineItems")))
        && !request.childText(QStringLiteral("IncludeLineItems")).trimmed().isEmpty();
    XmlNode ret;
    ret.name = kind.retElement;
    ret.children = {textNode(QStringLiteral("TxnID"), txn.txnId),
                    textNode(QStringLiteral("TimeCreated"), txn.timeCreated),
                    textNode(QStringLiteral("TimeModified"), txn.timeModified),
                    textNode(QStringLiteral("EditSequence"), txn.editSequence),
                    textNode(QStringLiteral("TxnNumber"), QString::number(txn.txnNumber))};
    const XmlNode fields = readStoredFragment(txn.fields);
    for (const XmlNode &field : fields.children) {
        if (!withLines && field.name.startsWith(kind.txnType + QStringLiteral("Line")))
            continue; // QuickBooks leaves the lines out unless IncludeLineItems asks for them
        ret.children.append(completed(company, field));
    }
    appendDataExtRets(company, ret, txn.txnId, request);
    return filterRetElements(ret, request);
}

RequestOutcome queryTransactions(RequestContext &context, const TxnKind &kind)
{
    CompanyFile &company = context.company;
    const XmlNode &request = context.request;
    QList<TxnRecord> found;
    QString missing;

    const QList<const XmlNode *> txnIds = request.childrenNamed(QStringLiteral("TxnID"));
    const QList<const XmlNode *> refNumbers = request.childrenNamed(QStringLiteral("RefNumber"));
    const QList<const XmlNode *> caseSensitive
        = request.childrenNamed(QStringLiteral("RefNumberCaseSensitive"));
    if (!txnIds.isEmpty()) {
        for (const XmlNode *id : txnIds) {
            if (const std::optional<TxnRecord> txn
                = company.findTxn(kind.txnType, id->text.trimmed()))
                found.append(*txn);
            else if (missing.isEmpty())
                missing = id->text.trimmed();
        }
    } else {
        const QList<TxnRecord> all = company.txns(kind.txnType);
        if (!refNumbers.isEmpty() || !caseSensitive.isEmpty()) {
            // Every transaction with one of the numbers, in the order the numbers were asked.
            for (const XmlNode *number : refNumbers.isEmpty() ? caseSensitive : refNumbers) {
                bool any = false;
                for (const TxnRecord &txn : all) {
                    const bool same = refNumbers.isEmpty()
                        ? txn.refNumber == number->text
                        : CompanyFile::nameKey(txn.refNumber) == CompanyFile::nameKey(number->text);
                    if (same) {
                        found.append(txn);
                        any = true;
                    }
                }
                if (!any && missing.isEmpty())
                    missing = number->text;
            }
        } else {
            TxnFilter filter(company, request, context.now.date());
            for (const TxnRecord &txn : all) {
                if (filter.matches(txn))
                    found.append(txn);
            }
            bool ok = false;
            const int maxReturned = request.childText(QStringLiteral("MaxReturned")).toInt(&ok);
            if (ok && maxReturned < found.size())
                found = found.mid(0, maxReturned);
        }
    }

    RequestOutcome outcome = RequestOutcome::query(missing, found.isEmpty());
    if (context.includeRetData) {
        XmlWriter &out = context.ret;
        for (const TxnRecord &txn : std::as_const(found))
            out.node(txnRet(company, kind, txn, request));
        outcome.retWritten = !out.text().isEmpty();
    }
    return outcome;
}

// TxnDelRq for an estimate or a purchase order.
RequestOutcome deleteTransaction(RequestContext &context)
{
    CompanyFile &company = context.company;
    const QString txnType = context.request.childText(QStringLiteral("TxnDelType"));
    const QString txnId = context.request.childText(QStringLiteral("TxnID")).trimmed();
    const std::optional<TxnRecord> txn = company.findTxn(txnType, txnId);
    if (!txn)
        return RequestOutcome::error(3120, objectNotFoundMessage(txnId));
    // The custom-field values of its lines go with it.
    const XmlNode fields = readStoredFragment(txn->fields);
    for (const XmlNode &line : fields.children) {
        if (line.child(QStringLiteral("TxnLineID")))
            company.removeDataExtValues(line.childText(QStringLiteral("TxnLineID")));
    }
    company.removeTxn(*txn);
    RequestOutcome outcome;
    if (context.includeRetData) {
        XmlWriter &out = context.ret;
        out.element(QStringLiteral("TxnDelType"), txnType);
        out.element(QStringLiteral("TxnID"), txn->txnId);
        out.element(QStringLiteral("TimeDeleted"), CompanyFile::timestamp(context.now));
        out.element(QStringLiteral("RefNumber"), txn->refNumber);
        outcome.retWritten = !out.text().isEmpty();
    }
    return outcome;
}

RequestOutcome addEstimate(RequestContext &context)
{
    return addTransaction(context, estimateKind());
}

RequestOutcome queryEstimates(RequestContext &context)
{
    return queryTransactions(context, estimateKind());
}

RequestOutcome addPurchaseOrder(RequestContext &context)
{
    return addTransaction(context, purchaseOrderKind());
}

RequestOutcome queryPurchaseOrders(RequestContext &context)
{
    return queryTransactions(context, purchaseOrderKind());
}

RequestOutcome modifyEstimate(RequestContext &context)
{
    return modifyTransaction(context, estimateKind());
}

RequestOutcome modifyPurchaseOrder(RequestContext &context)
{
    return modifyTransaction(context, purchaseOrderKind());
}

} // namespace

void addTransactionHandlers(HandlerTable &table)
{
    table.insert(QStringLiteral("EstimateAddRq"), &addEstimate);
    table.insert(QStringLiteral("EstimateQueryRq"), &queryEstimates);
    table.insert(QStringLiteral("PurchaseOrderAddRq"), &addPurchaseOrder);
    table.insert(QStringLiteral("PurchaseOrderQueryRq"), &queryPurchaseOrders);
    table.insert(QStringLiteral("EstimateModRq"), &modifyEstimate);
    table.insert(QStringLiteral("PurchaseOrderModRq"), &modifyPurchaseOrder);
    table.insert(QStringLiteral("TxnDelRq"), &deleteTransaction);
}

} // namespace processor::sandbox
