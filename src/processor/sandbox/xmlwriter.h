// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "processor/requestprocessor.h"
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
    // From now on, whenever the text written reaches pieceSize characters at the end of an
    // element, it is handed to the receiver and emptied, so that a large text is never held
    // whole; none stops that.
    void handOverTo(ResponseReceiver *receiver, qsizetype pieceSize)
    {
        m_receiver = receiver;
        m_pieceSize = pieceSize;
    }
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
    // Makes room for count more characters at the end of the text; returns where they go.
    QChar *grow(qsizetype count);
    static qsizetype attributesLength(const XmlAttributes &attributes);
    static QChar *putAttributes(QChar *out, const XmlAttributes &attributes);
    void handOverWhenLarge()
    {
        if (m_receiver && m_text.size() >= m_pieceSize) {
            m_receiver->receive(m_text);
            m_text.resize(0);
        }
    }

    QString m_text;
    QStringList m_open;
    int m_depth;
    ResponseReceiver *m_receiver = nullptr;
    qsizetype m_pieceSize = 0;
};

QString escapeXml(const QString &text, bool inAttribute = false);

} // namespace processor::sandbox
