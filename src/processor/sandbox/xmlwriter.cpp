// SPDX-License-Identifier: GPL-3.0-or-later
#include "xmlwriter.h"

#include <algorithm>

namespace processor::sandbox {

namespace {

bool needsEscape(QChar character, bool inAttribute)
{
    switch (character.unicode()) {
    case '&':
    case '<':
    case '>':
    case '\r':
        return true;
    case '"':
    case '\n':
    case '\t':
        return inAttribute;
    default:
        return false;
    }
}

// Appends the text escaped: runs of characters that need no escape go in at once, without a
// copy of their own.
void appendEscaped(QString &out, QStringView text, bool inAttribute)
{
    const QChar *run = text.data();
    const QChar *const end = run + text.size();
    for (const QChar *at = run; at != end; ++at) {
        const QChar character = *at;
        if (!needsEscape(character, inAttribute))
            continue;
        out.append(run, at - run);
        run = at + 1;
        switch (character.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\r':
            out += QLatin1String("&#13;");
            break;
        case '\n':
            out += QLatin1String("&#10;");
            break;
        case '\t':
            out += QLatin1String("&#9;");
            break;
        }
    }
    out.append(run, end - run);
}

} // namespace

QString escapeXml(const QString &text, bool inAttribute)
{
    // Most texts hold nothing to escape and are written as they are, without a copy.
    if (std::none_of(text.cbegin(), text.cend(), [inAttribute](QChar character) {
            return needsEscape(character, inAttribute);
        }))
        return text;
    QString escaped;
    escaped.reserve(text.size());
    appendEscaped(escaped, text, inAttribute);
    return escaped;
}

void XmlWriter::indent()
{
    m_text.resize(m_text.size() + m_depth * 4, QLatin1Char(' '));
}

void XmlWriter::start(const QString &name, const XmlAttributes &attributes)
{
    indent();
    m_text += QLatin1Char('<') + name;
    appendAttributes(attributes);
    m_text += QLatin1String(">\n");
    m_open.append(name);
    ++m_depth;
}

void XmlWriter::empty(const QString &name, const XmlAttributes &attributes)
{
    indent();
    m_text += QLatin1Char('<') + name;
    appendAttributes(attributes);
    m_text += QLatin1String(" />\n");
    handOverWhenLarge();
}

void XmlWriter::end()
{
    --m_depth;
    indent();
    m_text += QLatin1String("</") + m_open.takeLast() + QLatin1String(">\n");
    handOverWhenLarge();
}

void XmlWriter::element(const QString &name, const QString &text)
{
    indent();
    m_text += QLatin1Char('<');
    m_text += name;
    m_text += QLatin1Char('>');
    appendEscaped(m_text, text, false);
    m_text += QLatin1String("</");
    m_text += name;
    m_text += QLatin1String(">\n");
    handOverWhenLarge();
}

void XmlWriter::appendAttributes(const XmlAttributes &attributes)
{
    for (const auto &attribute : attributes) {
        m_text += QLatin1Char(' ');
        m_text += attribute.first;
        m_text += QLatin1String("=\"");
        appendEscaped(m_text, attribute.second, true);
        m_text += QLatin1Char('"');
    }
}

void XmlWriter::node(const XmlNode &node)
{
    if (node.children.isEmpty()) {
        element(node.name, node.text);
        return;
    }
    start(node.name, node.attributes);
    for (const XmlNode &child : node.children)
        this->node(child);
    end();
}

} // namespace processor::sandbox
