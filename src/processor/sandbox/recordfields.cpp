// SPDX-License-Identifier: GPL-3.0-or-later
#include "recordfields.h"

#include "companyfile.h"
#include "qbxmlrules.h"
#include "xmlwriter.h"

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
        stored.text = node.text;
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

bool isFalseValue(const QString &text)
{
    const QString value = text.trimmed();
    return value == QLatin1String("false") || value == QLatin1String("0");
}

} // namespace processor::sandbox
