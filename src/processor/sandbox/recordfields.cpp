// SPDX-License-Identifier: GPL-3.0-or-later
#include "recordfields.h"

#include "companyfile.h"
#include "qbxmlrules.h"
#include "xmlwriter.h"

#include <algorithm>

namespace processor::sandbox {

std::optional<XmlNode> storedField(const XmlNode &node, const ResolvedReferences &references)
{
    if (node.rule && !node.rule->referenceList.isEmpty()) {
        const auto reference = references.constFind(&node);
        if (reference == references.constEnd())
            return std::nullopt; // names nothing
        return referenceNode(node.name, reference.value());
    }
    XmlNode stored;
    stored.name = node.name;
    if (node.rule && node.rule->type != ValueType::Complex) {
        if (node.text.trimmed().isEmpty())
            return std::nullopt;
        // Prices and amounts are kept as QuickBooks writes them back (amounts always have their
        // two decimals, or none: "12" -> "12.00").
        const bool money
            = node.rule->type == ValueType::Price || node.rule->type == ValueType::Amount;
        stored.text = money ? priceText(node.text) : node.text;
        return stored;
    }
    for (const XmlNode &child : node.children) {
        if (std::optional<XmlNode> kept = storedField(child, references))
            stored.children.append(*kept);
    }
    if (stored.children.isEmpty())
        return std::nullopt;
    return stored;
}

namespace {

void collect(const XmlNode &node, QList<const XmlNode *> &found)
{
    for (const XmlNode &child : node.children) {
        if (child.rule && !child.rule->referenceList.isEmpty()) {
            if (child.name != QLatin1String("ParentRef"))
                found.append(&child);
        } else {
            collect(child, found);
        }
    }
}

} // namespace

QList<const XmlNode *> collectReferences(const XmlNode &node)
{
    QList<const XmlNode *> found;
    collect(node, found);
    return found;
}

std::optional<UnresolvedReference> resolveReferences(CompanyFile &company,
                                                     const QList<const XmlNode *> &nodes,
                                                     ResolvedReferences &resolved)
{
    for (const XmlNode *node : nodes) {
        ReferenceLookup target = lookUpReference(company, *node);
        if (!target.named)
            continue;
        if (!target.record)
            return UnresolvedReference{node, target};
        resolved.insert(node, target.record->listId);
    }
    return std::nullopt;
}

XmlNode textNode(const QString &name, const QString &text)
{
    XmlNode node;
    node.name = name;
    node.text = text;
    return node;
}

XmlNode referenceNode(const QString &name, const QString &listId)
{
    XmlNode node;
    node.name = name;
    node.children.append(textNode(QStringLiteral("ListID"), listId));
    return node;
}

QString fieldsText(const XmlNode &fields)
{
    XmlWriter writer;
    writer.node(fields);
    // Without spare room: the document's record cache keeps the fields of every record written.
    return writer.takeText();
}

QByteArray fieldsUtf8(const XmlNode &fields)
{
    // A transaction's fields run to megabytes: they are written a field at a time and turned
    // into UTF-8 as they go. A field is whole when it is turned, so no surrogate pair is split.
    constexpr qsizetype pieceSize = 16 * 1024;
    if (fields.children.isEmpty())
        return fieldsText(fields).toUtf8();
    XmlWriter writer;
    QByteArray bytes;
    writer.start(fields.name, fields.attributes);
    for (const XmlNode &field : fields.children) {
        writer.node(field);
        if (writer.text().size() >= pieceSize) {
            bytes += writer.text().toUtf8();
            writer.clearText();
        }
    }
    writer.end();
    bytes += writer.text().toUtf8();
    return bytes;
}

QString priceText(const QString &text)
{
    // A decimal, blanks around it aside: a sign, digits (leading zeros dropped) and a fraction.
    // Anything else is kept as it stands; so is a text of no digit at all (a lone sign or point).
    const QStringView value = QStringView(text).trimmed();
    const auto isDigit = [](QChar character) {
        return character >= QLatin1Char('0') && character <= QLatin1Char('9');
    };
    qsizetype at = 0;
    const bool negative = at < value.size() && value.at(at) == QLatin1Char('-');
    if (at < value.size() && (negative || value.at(at) == QLatin1Char('+')))
        ++at;
    const qsizetype signEnd = at;
    while (at < value.size() && value.at(at) == QLatin1Char('0'))
        ++at;
    const qsizetype wholeStart = at;
    while (at < value.size() && isDigit(value.at(at)))
        ++at;
    QStringView whole = value.sliced(wholeStart, at - wholeStart);
    QStringView fraction;
    if (at < value.size() && value.at(at) == QLatin1Char('.')) {
        const qsizetype fractionStart = ++at;
        while (at < value.size() && isDigit(value.at(at)))
            ++at;
        fraction = value.sliced(fractionStart, at - fractionStart);
    }
    const bool noDigit = wholeStart == signEnd && whole.isEmpty() && fraction.isEmpty();
    if (at != value.size() || noDigit)
        return text;
    if (whole.isEmpty())
        whole = u"0";
    while (fraction.size() > 2 && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    const bool zero = whole == QLatin1String("0")
        && std::all_of(fraction.begin(), fraction.end(), [](QChar character) {
                          return character == QLatin1Char('0');
                      });
    QString kept;
    kept.reserve(1 + whole.size() + 1 + std::max<qsizetype>(fraction.size(), 2));
    if (negative && !zero)
        kept += QLatin1Char('-');
    kept += whole;
    kept += QLatin1Char('.');
    kept += fraction;
    kept.resize(kept.size() + std::max<qsizetype>(0, 2 - fraction.size()), QLatin1Char('0'));
    return kept;
}

bool isFalseValue(const QString &text)
{
    const QString value = text.trimmed();
    return value == QLatin1String("false") || value == QLatin1String("0");
}

} // namespace processor::sandbox
