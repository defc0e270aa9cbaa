// SPDX-License-Identifier: GPL-3.0-or-later
#include "xmlwriter.h"

#include <algorithm>

namespace processor::sandbox {

namespace {

// Decides which characters become entities. Ampersand, angle brackets and carriage return are
// escaped everywhere; quote, newline and tab only inside attribute values, where a quote would end
// the value and an XML reader turns raw newlines and tabs into spaces. This choice must match the
// cases in escapedLength and putEscaped, or the room made and the characters written differ.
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

// The number of characters the text takes once escaped.
qsizetype escapedLength(QStringView text, bool inAttribute)
{
    // Starts at the raw size and adds, for each escaped character, its entity's length minus the
    // one character it replaces: "a&b" gives 3 + 4 = 7, the length of "a&amp;b".
    qsizetype length = text.size();
    for (const QChar character : text) {
        switch (character.unicode()) {
        case '&':
        case '\r':
            length += 4; // &amp; &#13;
            break;
        case '<':
        case '>':
            length += 3; // &lt; &gt;
            break;
        case '"':
            length += inAttribute ? 5 : 0; // &quot;
            break;
        case '\n':
            length += inAttribute ? 4 : 0; // &#10;
            break;
        case '\t':
            length += inAttribute ? 3 : 0; // &#9;
            break;
        default:
            break;
        }
    }
    return length;
}

// Returns the position just past the copied characters, so that calls chain on one output pointer.
QChar *put(QChar *out, QStringView text)
{
    std::copy(text.begin(), text.end(), out);
    return out + text.size();
}

// Widens each byte of fixed markup to a QChar.
QChar *put(QChar *out, QLatin1StringView text)
{
    for (const char character : text)
        *out++ = QLatin1Char(character);
    return out;
}

// Writes the text escaped at out, escapedLength characters; runs of characters that need no
// escape are copied at once.
QChar *putEscaped(QChar *out, QStringView text, bool inAttribute)
{
    // run marks the first character not yet copied; it is flushed whenever an escaped character is
    // met.
    const QChar *run = text.data();
    const QChar *const end = run + text.size();
    for (const QChar *at = run; at != end; ++at) {
        const QChar character = *at;
        if (!needsEscape(character, inAttribute))
            continue;
        // The pending plain run goes out before the entity, which keeps the original order.
        out = put(out, QStringView(run, at - run));
        run = at + 1;
        switch (character.unicode()) {
        case '&':
            out = put(out, QLatin1StringView("&amp;"));
            break;
        case '<':
            out = put(out, QLatin1StringView("&lt;"));
            break;
        case '>':
            out = put(out, QLatin1StringView("&gt;"));
            break;
        case '"':
            out = put(out, QLatin1StringView("&quot;"));
            break;
        case '\r':
            out = put(out, QLatin1StringView("&#13;"));
            break;
        case '\n':
            out = put(out, QLatin1StringView("&#10;"));
            break;
        case '\t':
            out = put(out, QLatin1StringView("&#9;"));
            break;
        }
    }
    // The run after the last escaped character (or the whole text when none was).
    return put(out, QStringView(run, end - run));
}

QChar *putIndent(QChar *out, int depth)
{
    // Four spaces per level: depth 2 writes 8 spaces.
    return std::fill_n(out, depth * 4, QLatin1Char(' '));
}

} // namespace

QString escapeXml(const QString &text, bool inAttribute)
{
    // Most texts hold nothing to escape and are written as they are, without a copy.
    const qsizetype length = escapedLength(text, inAttribute);
    if (length == text.size())
        return text;
    // Left uninitialized because putEscaped fills every one of its length characters.
    QString escaped(length, Qt::Uninitialized);
    putEscaped(escaped.data(), text, inAttribute);
    return escaped;
}

// Each element's text is written in one step: its length is worked out first, the writer's text
// grows by that once, and the characters are put in place. Appending piece by piece costs a
// check of the text's room for every piece, and the writer writes millions of pieces.
QChar *XmlWriter::grow(qsizetype count)
{
    // The caller must fill exactly count characters from the returned position; the Q_ASSERTs
    // below check that the end was reached.
    const qsizetype at = m_text.size();
    m_text.resize(at + count);
    return m_text.data() + at;
}

qsizetype XmlWriter::attributesLength(const XmlAttributes &attributes)
{
    qsizetype length = 0;
    // Each attribute adds a space, '=' and two quotes around its name and value: name "id" with
    // value 7 takes 2 + 4 + 1 = 7 characters, ` id="7"`.
    for (const auto &attribute : attributes)
        length += attribute.first.size() + 4 + escapedLength(attribute.second, true); // ' a=""'
    return length;
}

QChar *XmlWriter::putAttributes(QChar *out, const XmlAttributes &attributes)
{
    for (const auto &attribute : attributes) {
        *out++ = QLatin1Char(' ');
        out = put(out, attribute.first);
        out = put(out, QLatin1StringView("=\""));
        out = putEscaped(out, attribute.second, true);
        *out++ = QLatin1Char('"');
    }
    return out;
}

void XmlWriter::start(const QString &name, const XmlAttributes &attributes)
{
    // Indent, '<', name, attributes and ">\n": at depth 1 a plain "Item" takes 4 + 1 + 4 + 0 + 2 =
    // 11 characters. No hand-over here, so pieces only end after an element is closed or complete.
    QChar *out = grow(m_depth * 4 + 1 + name.size() + attributesLength(attributes) + 2);
    out = putIndent(out, m_depth);
    *out++ = QLatin1Char('<');
    out = put(out, name);
    out = putAttributes(out, attributes);
    out = put(out, QLatin1StringView(">\n"));
    Q_ASSERT(out == m_text.constEnd()); // the room made was the room needed
    // The name is kept for end, and the deeper level indents the children.
    m_open.append(name);
    ++m_depth;
}

void XmlWriter::empty(const QString &name, const XmlAttributes &attributes)
{
    // The closing " />\n" takes 4 characters.
    QChar *out = grow(m_depth * 4 + 1 + name.size() + attributesLength(attributes) + 4);
    out = putIndent(out, m_depth);
    *out++ = QLatin1Char('<');
    out = put(out, name);
    out = putAttributes(out, attributes);
    out = put(out, QLatin1StringView(" />\n"));
    Q_ASSERT(out == m_text.constEnd());
    handOverWhenLarge();
}

void XmlWriter::end()
{
    // Lowered first so the closing tag lines up with its start tag. Each end must match an earlier
    // start, since the name is taken from the open list.
    --m_depth;
    const QString name = m_open.takeLast();
    // "</", the name and ">\n" take 2 + name + 2 characters.
    QChar *out = grow(m_depth * 4 + 2 + name.size() + 2);
    out = putIndent(out, m_depth);
    out = put(out, QLatin1StringView("</"));
    out = put(out, name);
    out = put(out, QLatin1StringView(">\n"));
    Q_ASSERT(out == m_text.constEnd());
    handOverWhenLarge();
}

void XmlWriter::element(const QString &name, const QString &text)
{
    // '<', '>', "</" and ">\n" take 6 characters around the name written twice:
    // "<Name>ab</Name>\n" at depth 0 is 8 + 6 + 2 = 16.
    QChar *out = grow(m_depth * 4 + 2 * name.size() + 6 + escapedLength(text, false));
    out = putIndent(out, m_depth);
    *out++ = QLatin1Char('<');
    out = put(out, name);
    *out++ = QLatin1Char('>');
    out = putEscaped(out, text, false);
    out = put(out, QLatin1StringView("</"));
    out = put(out, name);
    out = put(out, QLatin1StringView(">\n"));
    Q_ASSERT(out == m_text.constEnd());
    handOverWhenLarge();
}

void XmlWriter::node(const XmlNode &node)
{
    // A node without children goes out on one line through element, with its text.
    if (node.children.isEmpty()) {
        element(node.name, node.text);
        return;
    }
    start(node.name, node.attributes);
    // Recurses once per level of the tree, so children indent one level deeper than their parent.
    for (const XmlNode &child : node.children)
        this->node(child);
    end();
}

} // namespace processor::sandbox
