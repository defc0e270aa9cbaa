// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "xmlnode.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <utility>

namespace processor::sandbox {

using XmlAttributes = QList<QPair<QString, QString>>;

// Writes the sandbox's response text: one element per line, indented, text escaped.
class XmlWriter
{
public:
    explicit XmlWriter(int depth = 0)
        : m_depth(depth)
    {}

    void start(const QString &name, const XmlAttributes &attributes = {});
    void end();
    // An element without content: <Name attribute="..."/>.
    void empty(const QString &name, const XmlAttributes &attributes = {});
    void element(const QString &name, const QString &text);
    // Writes a whole tree (a stored record field).
    void node(const XmlNode &node);
    // Appends text another writer made, as it stands.
    void raw(const QString &text) { m_text += text; }

    const QString &text() const { return m_text; }
    // Empties the text written so far (handed on elsewhere); the open elements stay open.
    void clearText() { m_text.resize(0); }
    // Empties the text written so far and lets its room go.
    void releaseText() { m_text = QString(); }
    // The text written, moved out of the writer (which is empty afterwards) without spare room.
    QString takeText()
    {
        QString text = std::move(m_text);
        m_text = QString();
        text.squeeze();
        return text;
    }

private:
    void indent();
    void appendAttributes(const XmlAttributes &attributes);

    QString m_text;
    QStringList m_open;
    int m_depth;
};

QString escapeXml(const QString &text, bool inAttribute = false);

} // namespace processor::sandbox
