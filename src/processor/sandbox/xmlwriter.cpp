// SPDX-License-Identifier: GPL-3.0-or-later
#include "xmlwriter.h"

namespace processor::sandbox {

QString escapeXml(const QString &text, bool inAttribute)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar character : text) {
        switch (character.unicode()) {
        case '&':
            escaped += QLatin1String("&amp;");
            break;
        case '<':
            escaped += QLatin1String("&lt;");
            break;
        case '>':
            escaped += QLatin1String("&gt;");
            break;
        case '"':
            escaped += inAttribute ? QLatin1String("&quot;") : QLatin1String("\"");
            break;
        case '\r':
            escaped += QLatin1String("&#13;");
            break;
        case '\n':
            escaped += inAttribute ? QLatin1String("&#10;") : QLatin1String("\n");
            break;
        case '\t':
            escaped += inAttribute ? QLatin1String("&#9;") : QLatin1String("\t");
            break;
        default:
            escaped += character;
        }
    }
    return escaped;
}

void XmlWriter::indent()
{
    m_text += QString(m_depth * 4, QLatin1Char(' '));
}

void XmlWriter::start(const QString &name, const XmlAttributes &attributes)
{
    indent();
    m_text += QLatin1Char('<') + name;
    for (const auto &attribute : attributes)
        m_text
            += QStringLiteral(" %1=\"%2\"").arg(attribute.first, escapeXml(attribute.second, true));
    m_text += QLatin1String(">\n");
    m_open.append(name);
    ++m_depth;
}

void XmlWriter::empty(const QString &name, const XmlAttributes &attributes)
{
    indent();
    m_text += QLatin1Char('<') + name;
    for (const auto &attribute : attributes)
        m_text
            += QStringLiteral(" %1=\"%2\"").arg(attribute.first, escapeXml(attribute.second, true));
    m_text += QLatin1String(" />\n");
}

void XmlWriter::end()
{
    --m_depth;
    indent();
    m_text += QLatin1String("</") + m_open.takeLast() + QLatin1String(">\n");
}

void XmlWriter::element(const QString &name, const QString &text)
{
    indent();
    m_text += QStringLiteral("<%1>%2</%1>\n").arg(name, escapeXml(text));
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
