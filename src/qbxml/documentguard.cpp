// SPDX-License-Identifier: GPL-3.0-or-later
#include "documentguard.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QXmlStreamReader>

namespace qbxml {

namespace {

// The value types of qbXML that the import writes (qbxmltypes: STRTYPE with a length per
// element, AMTTYPE, PRICETYPE, QUANTYPE, PERCENTTYPE, DATETYPE, BOOLTYPE, GUIDTYPE, IDTYPE and
// the enumerations).
enum class ValueType { Text, Amount, Price, Quantity, Percent, Date, Truth, Guid, Enumeration };

// How one element's value is checked: maxLength is read only for Text and values only for
// Enumeration.
struct Rule
{
    ValueType type = ValueType::Text;
    int maxLength = 0;       // Text: 0 for no limit
    QStringList values = {}; // Enumeration
};

// A limit of 0 means no limit, since violation accepts any length when maxLength is 0 or less.
Rule text(int maxLength)
{
    return {ValueType::Text, maxLength};
}

// The values AccountType accepts; violation compares them exactly, so case matters.
const QStringList accountTypes{QStringLiteral("AccountsPayable"),
                               QStringLiteral("AccountsReceivable"),
                               QStringLiteral("Bank"),
                               QStringLiteral("CostOfGoodsSold"),
                               QStringLiteral("CreditCard"),
                               QStringLiteral("Equity"),
                               QStringLiteral("Expense"),
                               QStringLiteral("FixedAsset"),
                               QStringLiteral("Income"),
                               QStringLiteral("LongTermLiability"),
                               QStringLiteral("NonPosting"),
                               QStringLiteral("OtherAsset"),
                               QStringLiteral("OtherCurrentAsset"),
                               QStringLiteral("OtherCurrentLiability"),
                               QStringLiteral("OtherExpense"),
                               QStringLiteral("OtherIncome")};

// An address block's lines, as every address type of the schema has them.
void addAddress(QHash<QString, Rule> &rules, const QString &prefix)
{
    // The prefix must end with '/', as every caller's does, for the keys to match the paths
    // guardValue builds.
    for (const char *line : {"Addr1", "Addr2", "Addr3", "Addr4"})
        rules.insert(prefix + QLatin1String(line), text(41));
    rules.insert(prefix + QStringLiteral("City"), text(31));
    rules.insert(prefix + QStringLiteral("State"), text(21));
    rules.insert(prefix + QStringLiteral("PostalCode"), text(13));
}

// Every element the import's builders write, by content element and path.
QHash<QString, Rule> makeRules()
{
    // Keys are the content element's name and the path below it joined by '/', the form guardValue
    // builds; inserting a key again replaces its rule.
    QHash<QString, Rule> rules;
    const Rule truth{ValueType::Truth};
    const Rule price{ValueType::Price};

    rules.insert(QStringLiteral("AccountAdd/Name"), text(31));
    rules.insert(QStringLiteral("AccountAdd/IsActive"), truth);
    rules.insert(QStringLiteral("AccountAdd/ParentRef/FullName"), text(0));
    rules.insert(QStringLiteral("AccountAdd/AccountType"),
                 {ValueType::Enumeration, 0, accountTypes});
    rules.insert(QStringLiteral("AccountAdd/Desc"), text(200));

    // Customers and vendors share these field rules; their address blocks differ below.
    for (const QString &content : {QStringLiteral("CustomerAdd"), QStringLiteral("VendorAdd")}) {
        rules.insert(content + QStringLiteral("/Name"), text(41));
        rules.insert(content + QStringLiteral("/IsActive"), truth);
        rules.insert(content + QStringLiteral("/CompanyName"), text(41));
        rules.insert(content + QStringLiteral("/FirstName"), text(25));
        rules.insert(content + QStringLiteral("/LastName"), text(25));
        rules.insert(content + QStringLiteral("/Phone"), text(21));
        rules.insert(content + QStringLiteral("/Fax"), text(21));
    }
    rules.insert(QStringLiteral("CustomerAdd/ParentRef/FullName"), text(0));
    addAddress(rules, QStringLiteral("CustomerAdd/BillAddress/"));
    addAddress(rules, QStringLiteral("CustomerAdd/ShipAddress/"));
    addAddress(rules, QStringLiteral("VendorAdd/VendorAddress/"));

    rules.insert(QStringLiteral("ItemSalesTaxAdd/Name"), text(31));
    rules.insert(QStringLiteral("ItemSalesTaxAdd/IsActive"), truth);
    rules.insert(QStringLiteral("ItemSalesTaxAdd/ItemDesc"), text(4095));
    rules.insert(QStringLiteral("ItemSalesTaxAdd/TaxRate"), {ValueType::Percent});
    rules.insert(QStringLiteral("ItemSalesTaxAdd/TaxVendorRef/FullName"), text(41));

    for (const QString &content :
         {QStringLiteral("ItemNonInventoryAdd"), QStringLiteral("ItemNonInventoryMod")}) {
        // The Mod request names its price blocks with a "Mod" suffix: the add's key is
        // ItemNonInventoryAdd/SalesOrPurchase/Price, the change's
        // ItemNonInventoryMod/SalesOrPurchaseMod/Price.
        const bool mod = content.endsWith(QLatin1String("Mod"));
        const QString suffix = mod ? QStringLiteral("Mod") : QString();
        rules.insert(content + QStringLiteral("/Name"), text(31));
        rules.insert(content + QStringLiteral("/IsActive"), truth);
        rules.insert(content + QStringLiteral("/ParentRef/FullName"), text(0));
        rules.insert(content + QStringLiteral("/SalesTaxCodeRef/FullName"), text(3));
        rules.insert(content + QStringLiteral("/SalesOrPurchase") + suffix
                         + QStringLiteral("/Price"),
                     price);
        const QString both = content + QStringLiteral("/SalesAndPurchase") + suffix;
        rules.insert(both + QStringLiteral("/SalesDesc"), text(4095));
        rules.insert(both + QStringLiteral("/SalesPrice"), price);
        rules.insert(both + QStringLiteral("/PurchaseDesc"), text(4095));
        rules.insert(both + QStringLiteral("/PurchaseCost"), price);
        rules.insert(both + QStringLiteral("/PrefVendorRef/FullName"), text(41));
        // Only a change names the item and its edit sequence; only an add sets the accounts.
        if (mod) {
            rules.insert(content + QStringLiteral("/ListID"), text(36));
            rules.insert(content + QStringLiteral("/EditSequence"), text(16));
        } else {
            rules.insert(content + QStringLiteral("/SalesOrPurchase/AccountRef/FullName"),
                         text(159));
            rules.insert(both + QStringLiteral("/IncomeAccountRef/FullName"), text(159));
            rules.insert(both + QStringLiteral("/ExpenseAccountRef/FullName"), text(159));
        }
    }

    // OwnerID in the definition and in every value request is checked as a GUID or 0.
    const Rule owner{ValueType::Guid};
    rules.insert(QStringLiteral("DataExtDefAdd/OwnerID"), owner);
    rules.insert(QStringLiteral("DataExtDefAdd/DataExtName"), text(31));
    rules.insert(QStringLiteral("DataExtDefAdd/DataExtType"),
                 {ValueType::Enumeration,
                  0,
                  {QStringLiteral("AMTTYPE"),
                   QStringLiteral("DATETIMETYPE"),
                   QStringLiteral("INTTYPE"),
                   QStringLiteral("PERCENTTYPE"),
                   QStringLiteral("PRICETYPE"),
                   QStringLiteral("QUANTYPE"),
                   QStringLiteral("STR1024TYPE"),
                   QStringLiteral("STR255TYPE")}});
    rules.insert(QStringLiteral("DataExtDefAdd/AssignToObject"),
                 {ValueType::Enumeration, 0, {QStringLiteral("Item")}});
    // A value is added, or changed or removed where an earlier import of the job set another one.
    for (const QString &value : {QStringLiteral("DataExtAdd/"),
                                 QStringLiteral("DataExtMod/"),
                                 QStringLiteral("DataExtDel/")}) {
        // The three value requests share the elements that name which value of which item.
        rules.insert(value + QStringLiteral("OwnerID"), owner);
        rules.insert(value + QStringLiteral("DataExtName"), text(31));
        rules.insert(value + QStringLiteral("ListDataExtType"),
                     {ValueType::Enumeration, 0, {QStringLiteral("Item")}});
        rules.insert(value + QStringLiteral("ListObjRef/FullName"), text(159));
    }
    // DataExtDel has no DataExtValue rule, so such a value is reported as an element the import
    // does not write.
    rules.insert(QStringLiteral("DataExtAdd/DataExtValue"), text(0));
    rules.insert(QStringLiteral("DataExtMod/DataExtValue"), text(0));

    // The estimate and the purchase orders, added or (an update of the job) modified in place.
    for (const QString &kind : {QStringLiteral("Add"), QStringLiteral("Mod")}) {
        // Keys such as EstimateMod/EstimateLineMod/TxnLineID come from these names joined with the
        // line names below.
        const QString estimate = QStringLiteral("Estimate") + kind;
        const QString order = QStringLiteral("PurchaseOrder") + kind;
        rules.insert(estimate + QStringLiteral("/CustomerRef/FullName"), text(209));
        rules.insert(estimate + QStringLiteral("/TxnDate"), {ValueType::Date});
        addAddress(rules, estimate + QStringLiteral("/BillAddress/"));
        rules.insert(estimate + QStringLiteral("/ItemSalesTaxRef/FullName"), text(31));
        rules.insert(estimate + QStringLiteral("/Memo"), text(4095));
        rules.insert(order + QStringLiteral("/VendorRef/FullName"), text(41));
        rules.insert(order + QStringLiteral("/TxnDate"), {ValueType::Date});
        rules.insert(order + QStringLiteral("/Memo"), text(4095));
        const QString estimateLine = estimate + QStringLiteral("/EstimateLine") + kind;
        const QString orderLine = order + QStringLiteral("/PurchaseOrderLine") + kind;
        for (const QString &line : {estimateLine, orderLine}) {
            rules.insert(line + QStringLiteral("/ItemRef/FullName"), text(0));
            rules.insert(line + QStringLiteral("/Desc"), text(4095));
            rules.insert(line + QStringLiteral("/Quantity"), {ValueType::Quantity});
            rules.insert(line + QStringLiteral("/Rate"), price);
            rules.insert(line + QStringLiteral("/Amount"), {ValueType::Amount});
            // Only changed lines name the existing line they change.
            if (kind == u"Mod")
                rules.insert(line + QStringLiteral("/TxnLineID"), text(36));
        }
        // The markup rate belongs to estimate lines only, the customer reference to purchase order
        // lines only.
        rules.insert(estimateLine + QStringLiteral("/MarkupRate"), price);
        rules.insert(orderLine + QStringLiteral("/CustomerRef/FullName"), text(209));
        if (kind == u"Mod") {
            for (const QString &content : {estimate, order}) {
                rules.insert(content + QStringLiteral("/TxnID"), text(36));
                rules.insert(content + QStringLiteral("/EditSequence"), text(16));
            }
        }
    }
    return rules;
}

const QHash<QString, Rule> &rules()
{
    // Built once on first use; C++ makes this initialization of a function-local static
    // thread-safe.
    static const QHash<QString, Rule> table = makeRules();
    return table;
}

} // namespace

// The elements each request must hold (its content element's direct children).
QStringList requiredElements(const QString &content)
{
    // Which value of which item; an added or changed value gives the value too.
    static const QStringList valueTarget{QStringLiteral("OwnerID"),
                                         QStringLiteral("DataExtName"),
                                         QStringLiteral("ListDataExtType"),
                                         QStringLiteral("ListObjRef")};
    // Adding or changing a value needs the target and DataExtValue; DataExtDel needs the target
    // only.
    static const QStringList valueElements
        = valueTarget + QStringList{QStringLiteral("DataExtValue")};
    static const QHash<QString, QStringList> required{
        {QStringLiteral("AccountAdd"), {QStringLiteral("Name"), QStringLiteral("AccountType")}},
        {QStringLiteral("CustomerAdd"), {QStringLiteral("Name")}},
        {QStringLiteral("VendorAdd"), {QStringLiteral("Name")}},
        {QStringLiteral("ItemSalesTaxAdd"), {QStringLiteral("Name")}},
        {QStringLiteral("ItemNonInventoryAdd"), {QStringLiteral("Name")}},
        {QStringLiteral("ItemNonInventoryMod"),
         {QStringLiteral("ListID"), QStringLiteral("EditSequence")}},
        {QStringLiteral("DataExtDefAdd"),
         {QStringLiteral("OwnerID"),
          QStringLiteral("DataExtName"),
          QStringLiteral("DataExtType"),
          QStringLiteral("AssignToObject")}},
        {QStringLiteral("DataExtAdd"), valueElements},
        {QStringLiteral("DataExtMod"), valueElements},
        {QStringLiteral("DataExtDel"), valueTarget},
        {QStringLiteral("EstimateAdd"), {QStringLiteral("CustomerRef")}},
        {QStringLiteral("PurchaseOrderAdd"), {}},
        {QStringLiteral("EstimateMod"), {QStringLiteral("TxnID"), QStringLiteral("EditSequence")}},
        {QStringLiteral("PurchaseOrderMod"),
         {QStringLiteral("TxnID"), QStringLiteral("EditSequence")}},
    };
    // An unknown content element gives an empty list, so nothing is reported missing for it.
    return required.value(content);
}

namespace {

QString shortened(const QString &value)
{
    // Longer values show their first 60 characters and "...": a 61-character value is shown as 63
    // characters.
    constexpr int shown = 60;
    return value.size() > shown ? value.left(shown) + QStringLiteral("...") : value;
}

bool matches(const QRegularExpression &pattern, const QString &value)
{
    return pattern.match(value).hasMatch();
}

// The number patterns of qbxmltypes, read by hand (they are the most frequent values by far): an
// empty text, or an optional sign, 1 to maxWhole digits, and optionally a point and minFraction
// to maxFraction digits.
bool isNumberText(const QString &value, int maxWhole, int minFraction, int maxFraction)
{
    // Only ASCII digits count, unlike QChar::isDigit, which also accepts digits of other scripts.
    const auto isDigit = [](QChar character) {
        return character >= QLatin1Char('0') && character <= QLatin1Char('9');
    };
    const qsizetype size = value.size();
    // An empty text is accepted as an empty value.
    if (size == 0)
        return true;
    qsizetype at = 0;
    if (value.at(0) == QLatin1Char('+') || value.at(0) == QLatin1Char('-'))
        ++at;
    const qsizetype wholeStart = at;
    while (at < size && isDigit(value.at(at)))
        ++at;
    const qsizetype whole = at - wholeStart;
    // At least one whole digit is needed, so "-", ".5" and "+.5" fail; with maxWhole 10, eleven
    // digits fail.
    if (whole < 1 || whole > maxWhole)
        return false;
    if (at == size)
        return true;
    if (value.at(at) != QLatin1Char('.'))
        return false;
    // The point must be followed by an allowed count of fraction digits and nothing else: for an
    // amount (2 to 2) "12.5" fails and "12.50" passes; for a price (1 to 5) "1." fails.
    const qsizetype fractionStart = ++at;
    while (at < size && isDigit(value.at(at)))
        ++at;
    const qsizetype fraction = at - fractionStart;
    return at == size && fraction >= minFraction && fraction <= maxFraction;
}

// What is wrong with the value under the rule; empty when nothing is.
QString violation(const Rule &rule, const QString &value)
{
    // Patterns of qbxmltypes. Amounts (AMTTYPE) are [+-]?[0-9]{1,13}(\.[0-9]{2})?, prices,
    // quantities and percents [+-]?[0-9]{1,10}(\.[0-9]{1,5})?, each may also be empty.
    static const QRegularExpression date(QStringLiteral("\\A([0-9]{4})-([0-9]{2})-([0-9]{2})\\z"));
    // Accepts "0" or a braced GUID; \A and \z make the pattern match the whole value.
    static const QRegularExpression guid(
        QStringLiteral("\\A(?:0|\\{[0-9a-fA-F]{8}(?:-[0-9a-fA-F]{4}){3}-[0-9a-fA-F]{12}\\})\\z"));

    switch (rule.type) {
    case ValueType::Text: {
        // A text holds no more characters than UTF-16 units: most are short enough at a glance.
        if (rule.maxLength <= 0 || value.size() <= rule.maxLength)
            return QString();
        // Counts code points: a low surrogate right after a high one belongs to the same
        // character. 32 units holding one surrogate pair are 31 characters, which passes a limit
        // of 31.
        qsizetype length = 0;
        for (qsizetype index = 0; index < value.size(); ++index) {
            if (!(value.at(index).isLowSurrogate() && index > 0
                  && value.at(index - 1).isHighSurrogate()))
                ++length;
        }
        if (length > rule.maxLength)
            return QStringLiteral("is %1 characters long; QuickBooks takes at most %2 here.")
                .arg(length)
                .arg(rule.maxLength);
        return QString();
    }
    case ValueType::Amount:
        // Up to 13 whole digits and, if a point is written, exactly 2 after it: "1234.5" fails.
        return isNumberText(value, 13, 2, 2)
            ? QString()
            : QStringLiteral("is not an amount QuickBooks reads (at most 13 digits before the "
                             "point and exactly 2 after it).");
    case ValueType::Price:
    case ValueType::Quantity:
    case ValueType::Percent:
        // Prices, quantities and percents share one pattern: up to 10 whole digits and 1 to 5
        // after a point.
        return isNumberText(value, 10, 1, 5)
            ? QString()
            : QStringLiteral("is not a number. Write it with digits and a point only (at most "
                             "10 digits before the point and 5 after it), without a currency "
                             "sign, percent sign, unit or words.");
    case ValueType::Date: {
        // An empty date is accepted.
        if (value.isEmpty())
            return QString();
        const QRegularExpressionMatch found = date.match(value);
        // The pattern checks the form; QDate also rejects impossible days such as month 13 or day
        // 31 of a 30-day month.
        if (found.hasMatch()
            && QDate(found.captured(1).toInt(), found.captured(2).toInt(), found.captured(3).toInt())
                   .isValid())
            return QString();
        return QStringLiteral("is not a date QuickBooks reads (YYYY-MM-DD).");
    }
    case ValueType::Truth: {
        static const QStringList truthValues{QString(),
                                             QStringLiteral("0"),
                                             QStringLiteral("1"),
                                             QStringLiteral("true"),
                                             QStringLiteral("false")};
        // Surrounding white space is ignored and an empty value passes; the comparison is
        // case-sensitive, so "True" fails.
        return truthValues.contains(value.trimmed())
            ? QString()
            : QStringLiteral("is not a truth value (true, false, 1 or 0).");
    }
    case ValueType::Guid:
        // Owner 0, the company's own custom fields, is nearly every value.
        return value == QLatin1String("0") || matches(guid, value)
            ? QString()
            : QStringLiteral("is not an owner id.");
    case ValueType::Enumeration:
        // Exact, case-sensitive comparison; the message lists every accepted value.
        return rule.values.contains(value) ? QString()
                                           : QStringLiteral("is not one of QuickBooks' values: %1.")
                                                 .arg(rule.values.join(QStringLiteral(", ")));
    }
    // Reached only for a type outside the enumeration; it also keeps compilers from warning about
    // a missing return.
    return QString();
}

} // namespace

QString guardValue(const QString &content, const QString &path, const QString &value)
{
    // Builds the rule key: content "CustomerAdd" and path "BillAddress/City" give
    // "CustomerAdd/BillAddress/City".
    return guardElementValue(content + QLatin1Char('/') + path, value);
}

QString guardElementValue(const QString &element, const QString &value)
{
    // A key without a rule is reported rather than passed; section(1) drops the content name, so
    // "CustomerAdd/Foo/Bar" is shown as "Foo/Bar".
    const auto rule = rules().constFind(element);
    if (rule == rules().constEnd())
        return QStringLiteral("The element %1 is not one the import writes; the document "
                              "cannot be checked.")
            .arg(element.section(QLatin1Char('/'), 1));
    // An empty message means the value passed; otherwise the quoted, shortened value leads it, as
    // in "two" is not a number...
    const QString message = violation(*rule, value);
    // A value's own fault reads after the value: "two" is not a number.
    return message.isEmpty()
        ? message
        : QLatin1Char('"') + shortened(value) + QStringLiteral("\" ") + message;
}

QString missingElementMessage(const QString &name)
{
    // Shared by the request text check and other callers so a missing element always reads the
    // same.
    return QStringLiteral("The element %1, which QuickBooks requires, is missing.").arg(name);
}

int maxTextLength(const QString &content, const QString &path)
{
    // A missing key gives a default Rule, Text with no limit, so unknown paths and non-text rules
    // both give 0.
    const Rule rule = rules().value(content + QLatin1Char('/') + path);
    return rule.type == ValueType::Text ? rule.maxLength : 0;
}

QList<GuardFinding> guardRequestText(const QString &requestText)
{
    // Depths below the document element: QBXML (1), QBXMLMsgsRq (2), the request (3), its
    // content (4), then the content's elements.
    constexpr int requestDepth = 3;
    // Depth is the stack size after the start element is pushed, so the document element QBXML is
    // depth 1.
    constexpr int contentDepth = 4;

    QList<GuardFinding> findings;
    QXmlStreamReader reader(requestText);
    QStringList stack;
    QString value;
    // Set at each end tag and cleared at each start tag, so when an element ends it tells whether
    // a child ended inside it; only elements without children are checked as values.
    bool hadChild = false;
    // Starts at -1 so the first request is numbered 0; lineIndex starts again at -1 with each
    // request, so its first line is 0.
    int request = -1;
    int lineIndex = -1;
    QString content;
    // The names of the current content element's direct children, checked against its required
    // elements.
    QSet<QString> present;

    // Reports the required children the last content element lacked. It runs when the next request
    // starts and once after the loop, and clears content so no content is reported twice; those
    // findings carry line -1 and no value.
    auto finish = [&]() {
        if (content.isEmpty())
            return;
        for (const QString &name : requiredElements(content)) {
            if (!present.contains(name))
                findings.append(
                    {request, content, name, -1, QString(), missingElementMessage(name)});
        }
        content.clear();
    };

    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            // The element's local name, so a namespace prefix does not change the path.
            const QString name = reader.name().toString();
            stack.append(name);
            hadChild = false;
            value.clear();
            const int depth = int(stack.size());
            if (depth == requestDepth) {
                // The previous request's missing elements are reported before the request number
                // moves on.
                finish();
                ++request;
                lineIndex = -1;
            } else if (depth == contentDepth) {
                content = name;
                present.clear();
            } else if (depth == contentDepth + 1) {
                // Line elements are numbered in document order within their content: the second
                // EstimateLineAdd gets index 1.
                present.insert(name);
                if (name.endsWith(QLatin1String("LineAdd"))
                    || name.endsWith(QLatin1String("LineMod")))
                    ++lineIndex;
            }
            break;
        }
        case QXmlStreamReader::Characters:
            // The reader may split one text into several pieces, so they are appended; value is
            // cleared at each tag, so it holds only the text since the last one.
            value += reader.text();
            break;
        case QXmlStreamReader::EndElement: {
            const int depth = int(stack.size());
            // Only leaves below the content element are checked. The path is the stack from the
            // content's child on: the stack QBXML, QBXMLMsgsRq, EstimateAddRq, EstimateAdd,
            // EstimateLineAdd, Quantity gives "EstimateLineAdd/Quantity".
            if (depth > contentDepth && !hadChild) {
                const QString path = stack.mid(contentDepth).join(QLatin1Char('/'));
                // A leaf at least two levels below the content inside a line element carries that
                // line's index; other findings carry -1.
                const bool inLine = depth > contentDepth + 1
                    && (stack.at(contentDepth).endsWith(QLatin1String("LineAdd"))
                        || stack.at(contentDepth).endsWith(QLatin1String("LineMod")));
                const QString text = guardValue(content, path, value);
                if (!text.isEmpty())
                    findings.append({request, content, path, inLine ? lineIndex : -1, value, text});
            }
            // Popped after the check, since the path needs this element on the stack; hadChild
            // then tells the parent it had a child.
            stack.removeLast();
            hadChild = true;
            value.clear();
            break;
        }
        default:
            break;
        }
    }
    // The last request's content has no following request to trigger its check.
    finish();
    // The reader stops at the first error, so findings gathered before it stay and one more
    // describes the fault; finish has already cleared content by then.
    if (reader.hasError()) {
        findings.append({request,
                         content,
                         QString(),
                         -1,
                         QString(),
                         QStringLiteral("The request document is not well-formed XML: %1")
                             .arg(reader.errorString())});
    }
    return findings;
}

} // namespace qbxml
