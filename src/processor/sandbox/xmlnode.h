// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace processor::sandbox {

struct Particle;

// One element of a parsed request (or of a record's stored fields): name, attributes, text and
// child elements. The sandbox reads requests into this small tree of its own instead of a DOM, so
// that the schema check can note on each element the rule it matched.
struct XmlNode
{
    QString name;
    QList<QPair<QString, QString>> attributes;
    QString text;
    QList<XmlNode> children;
    // The schema rule the element matched; set by the request check.
    const Particle *rule = nullptr;

    const XmlNode *child(const QString &childName) const
    {
        for (const XmlNode &node : children) {
            if (node.name == childName)
                return &node;
        }
        return nullptr;
    }

    QList<const XmlNode *> childrenNamed(const QString &childName) const
    {
        QList<const XmlNode *> found;
        for (const XmlNode &node : children) {
            if (node.name == childName)
                found.append(&node);
        }
        return found;
    }

    // The text of the named child, or an empty text when there is none.
    QString childText(const QString &childName) const
    {
        const XmlNode *node = child(childName);
        return node ? node->text : QString();
    }

    bool hasAttribute(const QString &attributeName) const
    {
        for (const auto &attribute : attributes) {
            if (attribute.first == attributeName)
                return true;
        }
        return false;
    }

    QString attribute(const QString &attributeName) const
    {
        for (const auto &attribute : attributes) {
            if (attribute.first == attributeName)
                return attribute.second;
        }
        return QString();
    }
};

} // namespace processor::sandbox

// A node is its texts, lists and a pointer, each of which may be moved in memory as it stands: a
// list of nodes grows by moving its block instead of each node.
Q_DECLARE_TYPEINFO(processor::sandbox::XmlNode, Q_RELOCATABLE_TYPE);
