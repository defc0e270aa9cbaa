// SPDX-License-Identifier: GPL-3.0-or-later
#include "xmllimits.h"

namespace service {

namespace {

bool isSpace(char16_t unit)
{
    return unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\n';
}

} // namespace

XmlLimitScanner::XmlLimitScanner(XmlLimits limits)
    : m_limits(limits)
{}

bool XmlLimitScanner::feed(QByteArrayView bytes)
{
    // Each byte is fed as unsigned, so the bytes of a UTF-8 multi-byte character are all above
    // 0x7F and never match '<', '>', quotes or the other markup characters. Bytes can be scanned
    // without decoding.
    return scan(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
}

bool XmlLimitScanner::feed(QStringView text)
{
    return scan(text.utf16(), text.size());
}

template<typename Unit>
bool XmlLimitScanner::scan(const Unit *units, qsizetype count)
{
    // Once the scanner has failed, later feeds scan nothing and return false, so the first error
    // message is the one kept.
    if (failed())
        return false;
    for (qsizetype index = 0; index < count; ++index) {
        const Unit unit = units[index];
        // Most of a text is character data: skip to the next markup at once.
        if (m_state == State::Text) {
            if (unit == u'<')
                m_state = State::TagOpen;
            else if (unit == 0)
                return fail(QStringLiteral("The text is not UTF-8"));
            continue;
        }
        if (unit == 0)
            return fail(QStringLiteral("The text is not UTF-8"));
        // Only ASCII markup characters matter to step, so narrowing a byte to char16_t is enough.
        if (!step(char16_t(unit)))
            return false;
    }
    return true;
}

bool XmlLimitScanner::step(char16_t unit)
{
    switch (m_state) {
    case State::Text:
        if (unit == u'<')
            m_state = State::TagOpen;
        return true;
    case State::TagOpen:
        if (unit == u'/') {
            m_state = State::EndTag;
        } else if (unit == u'?') {
            m_state = State::Instruction;
            m_previous = 0;
        } else if (unit == u'!') {
            m_state = State::Declaration;
            m_declaration.clear();
        } else {
            // Every start tag counts against maxElements, empty ones like "<a/>" included.
            if (++m_elements > m_limits.maxElements)
                return fail(
                    QStringLiteral("The text has more than %1 elements").arg(m_limits.maxElements));
            m_state = State::StartTag;
            m_attributes = 0;
            m_previous = unit;
        }
        return true;
    case State::StartTag:
        if (unit == u'"' || unit == u'\'') {
            m_quote = unit;
            m_state = State::Quoted;
        } else if (unit == u'=') {
            // Attributes are counted by '=' outside quotes. An '=' inside a quoted value is read
            // in the Quoted state and is not counted.
            if (++m_attributes > m_limits.maxAttributes)
                return fail(QStringLiteral("An element has more than %1 attributes")
                                .arg(m_limits.maxAttributes));
        } else if (unit == u'>') {
            m_state = State::Text;
            // An empty element ("<a/>") opens no level.
            if (m_previous != u'/' && ++m_depth > m_limits.maxDepth)
                return fail(QStringLiteral("The text nests elements more than %1 deep")
                                .arg(m_limits.maxDepth));
            return true;
        }
        if (!isSpace(unit))
            m_previous = unit;
        return true;
    case State::Quoted:
        if (unit == m_quote) {
            m_state = State::StartTag;
            m_previous = unit;
        }
        return true;
    case State::EndTag:
        if (unit == u'>') {
            m_state = State::Text;
            // A stray end tag at depth 0 leaves the depth at 0 instead of going negative.
            if (m_depth > 0)
                --m_depth;
        }
        return true;
    case State::Instruction:
        // The instruction ends at "?>". m_previous was cleared on entry, so the '?' of "<?" cannot
        // close it: "<?>" stays open.
        if (unit == u'>' && m_previous == u'?')
            m_state = State::Text;
        m_previous = unit;
        return true;
    case State::Declaration: {
        // "<!--" opens a comment and "<![CDATA[" a CDATA section; anything else after "<!" is a
        // document type declaration (or its parts), which is never read.
        static const QString comment = QStringLiteral("--");
        static const QString cdata = QStringLiteral("[CDATA[");
        // The text after "<!" grows one unit at a time until it equals "--" or "[CDATA[". It fails
        // as soon as it is a prefix of neither: "<!DOCTYPE" fails at 'D'.
        m_declaration.append(QChar(unit));
        if (m_declaration == comment) {
            m_state = State::Comment;
        } else if (m_declaration == cdata) {
            m_state = State::CData;
        } else if (!comment.startsWith(m_declaration) && !cdata.startsWith(m_declaration)) {
            return fail(QStringLiteral("Document type declarations and entities are not "
                                       "accepted"));
        } else {
            return true;
        }
        // Clearing the history keeps the opening dashes from closing the comment, so "<!-->" does
        // not end at its '>'.
        m_previous = 0;
        m_beforePrevious = 0;
        return true;
    }
    case State::Comment:
    case State::CData: {
        // A comment ends at "-->" and a CDATA section at "]]>". Each needs the two units before
        // '>' to be the closing character.
        const char16_t closing = m_state == State::Comment ? u'-' : u']';
        if (unit == u'>' && m_previous == closing && m_beforePrevious == closing)
            m_state = State::Text;
        m_beforePrevious = m_previous;
        m_previous = unit;
        return true;
    }
    }
    return true;
}

bool XmlLimitScanner::fail(const QString &message)
{
    m_error = message;
    return false;
}

} // namespace service
