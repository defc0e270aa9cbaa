// SPDX-License-Identifier: GPL-3.0-or-later
#include "plainxmltokens.h"

#include <algorithm>
#include <array>

namespace qbxml {

namespace {

// A carriage return is not counted as blank; readCharacters returns Unsure on one.
bool isBlank(QChar character)
{
    return character == QLatin1Char(' ') || character == QLatin1Char('\t')
        || character == QLatin1Char('\n');
}

// Names are limited to ASCII letters, '_' and ':', so a name that begins with any other character,
// non-ASCII included, makes readName return Unsure.
bool isNameStart(QChar character)
{
    const char16_t code = character.unicode();
    return (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z') || code == '_'
        || code == ':';
}

// Digits, '.' and '-' may follow the first character of a name but may not begin it.
bool isNameCharacter(QChar character)
{
    const char16_t code = character.unicode();
    return isNameStart(character) || (code >= '0' && code <= '9') || code == '.' || code == '-';
}

// A character XML allows as it stands in text, other than those read apart ('<', '&', ']', a
// carriage return, surrogates).
bool isPlain(QChar character)
{
    // Leaves out the control characters other than tab and line feed, the surrogate range, which
    // readCharacters takes as pairs, and the two code units above 0xFFFD.
    const char16_t code = character.unicode();
    return (code >= 0x20 && code < 0xD800) || (code >= 0xE000 && code <= 0xFFFD) || code == '\t'
        || code == '\n';
}

// Moves past blanks; false when the text ends there (the token is not complete yet).
bool skipBlanks(QStringView text, qsizetype &position)
{
    while (position < text.size() && isBlank(text.at(position)))
        ++position;
    return position < text.size();
}

// Where a name that begins at `at` ends; at itself when none begins there.
qsizetype nameEnd(QStringView text, qsizetype at)
{
    // A name that runs to the end of the text returns text.size(), which readName takes as
    // possibly cut.
    if (at >= text.size() || !isNameStart(text.at(at)))
        return at;
    qsizetype end = at + 1;
    while (end < text.size() && isNameCharacter(text.at(end)))
        ++end;
    return end;
}

} // namespace

// Returns false once reading has been given up, in this call or an earlier one. The text from the
// token that could not be read onward is kept in m_rest, and every later call returns false at
// once without calling the handler.
bool PlainXmlTokens::add(QStringView piece, Handler &handler)
{
    if (m_unsure)
        return false;
    qsizetype at = 0;
    // A token cut between two pieces is completed from the start of this one.
    if (!m_tail.isEmpty()) {
        // The tail is joined with a growing prefix of the piece, 256 characters and then four
        // times as many on each try, so a short cut token is completed without copying the whole
        // piece: a 70000-character piece is tried with 256, 1024, 4096, 16384, 65536 and then
        // 70000.
        qsizetype take = qMin<qsizetype>(piece.size(), 256);
        for (;;) {
            const QString joined = m_tail + piece.first(take).toString();
            qsizetype read = 0;
            const Step step = readToken(joined, read, handler);
            // read counts from the joined text's start, so taking away the tail's length gives the
            // position in this piece just past the completed token.
            if (step == Step::Read) {
                at = read - m_tail.size();
                m_tail.clear();
                break;
            }
            if (step == Step::Unsure) {
                // The whole tail and piece are kept, so the text held begins at the token that was
                // cut.
                m_rest = m_tail + piece.toString();
                m_tail.clear();
                m_unsure = true;
                return false;
            }
            // When even the whole piece does not complete the token, all of it joins the tail and
            // the next piece goes on from there.
            if (take == piece.size()) {
                m_tail = joined;
                return true;
            }
            take = qMin(piece.size(), take * 4);
        }
    }
    // readToken moves at past each token it reads; an incomplete token at the end is copied into
    // the tail because the view does not outlive the call.
    while (at < piece.size()) {
        const qsizetype start = at;
        const Step step = readToken(piece, at, handler);
        if (step == Step::Incomplete) {
            m_tail = piece.sliced(start).toString();
            return true;
        }
        if (step == Step::Unsure) {
            m_rest = piece.sliced(start).toString();
            m_unsure = true;
            return false;
        }
    }
    return true;
}

// True for an empty tail or one of blanks only, such as the blanks after the document element,
// which readText holds back as incomplete.
bool PlainXmlTokens::tailIsBlank() const
{
    return std::all_of(m_tail.cbegin(), m_tail.cend(), isBlank);
}

PlainXmlTokens::Step PlainXmlTokens::readToken(QStringView text, qsizetype &at, Handler &handler)
{
    // Only the first token is checked for the two exact declarations. A text that is a prefix of
    // either waits for more; any other start, including other spacing or an encoding, is read as
    // content, where "<?" gives Unsure.
    if (!m_started) {
        // The declaration, read only as the two forms QuickBooks and the sandbox write.
        static const std::array<QLatin1String, 2> declarations{QLatin1String(
                                                                   "<?xml version=\"1.0\" ?>"),
                                                               QLatin1String(
                                                                   "<?xml version=\"1.0\"?>")};
        const QStringView start = text.sliced(at);
        for (const QLatin1String declaration : declarations) {
            if (start.startsWith(declaration)) {
                at += declaration.size();
                m_started = m_consumed = true;
                return Step::Read;
            }
            if (QStringView(QString(declaration)).startsWith(start))
                return Step::Incomplete;
        }
        m_started = true;
    }
    // Anything that does not begin with '<' is character data up to the next '<'.
    if (text.at(at) != QLatin1Char('<'))
        return readText(text, at, handler);
    if (at + 1 >= text.size())
        return Step::Incomplete;
    const QChar next = text.at(at + 1);
    if (next == QLatin1Char('/'))
        return readEndTag(text, at, handler);
    // Comments, CDATA sections, doctypes and processing instructions are not read here.
    if (next == QLatin1Char('!') || next == QLatin1Char('?'))
        return Step::Unsure;
    return readStartTag(text, at, handler);
}

// Appends the character a reference that begins at `at` ('&') stands for, and moves past it.
PlainXmlTokens::Step PlainXmlTokens::readReference(QStringView text, qsizetype &at, QString &into)
{
    // "&#1114111;" is the longest reference read.
    const qsizetype end = text.indexOf(QLatin1Char(';'), at + 1);
    // A reference may span at most 12 characters from '&' to ';'. With no ';' found, a shorter
    // remainder may have been cut by the piece's end; a longer one can no longer become a
    // reference.
    if (end < 0)
        return text.size() - at < 12 ? Step::Incomplete : Step::Unsure;
    if (end - at > 11)
        return Step::Unsure;
    const QStringView name = text.sliced(at + 1, end - at - 1);
    char32_t code = 0;
    if (name == QLatin1String("lt")) {
        code = '<';
    } else if (name == QLatin1String("gt")) {
        code = '>';
    } else if (name == QLatin1String("amp")) {
        code = '&';
    } else if (name == QLatin1String("quot")) {
        code = '"';
    } else if (name == QLatin1String("apos")) {
        code = '\'';
    } else if (name.startsWith(QLatin1Char('#')) && name.size() > 1) {
        // Only a lower-case 'x' marks a hexadecimal reference, so "&#X41;" is given up.
        const bool hexadecimal = name.at(1) == QLatin1Char('x');
        const QStringView digits = name.sliced(hexadecimal ? 2 : 1);
        bool ok = !digits.isEmpty();
        for (const QChar digit : digits) {
            const bool decimal = digit >= QLatin1Char('0') && digit <= QLatin1Char('9');
            const bool letter = (digit >= QLatin1Char('a') && digit <= QLatin1Char('f'))
                || (digit >= QLatin1Char('A') && digit <= QLatin1Char('F'));
            ok = ok && (decimal || (hexadecimal && letter));
        }
        if (!ok)
            return Step::Unsure;
        // ok catches values beyond the unsigned range, and the allowed set is XML's Char
        // production, so a reference to a control character or to a surrogate is given up.
        code = digits.toUInt(&ok, hexadecimal ? 16 : 10);
        const bool allowed = code == 0x9 || code == 0xA || code == 0xD
            || (code >= 0x20 && code <= 0xD7FF) || (code >= 0xE000 && code <= 0xFFFD)
            || (code >= 0x10000 && code <= 0x10FFFF);
        if (!ok || !allowed)
            return Step::Unsure;
    } else {
        return Step::Unsure;
    }
    // Code points above 0xFFFF are stored as a UTF-16 surrogate pair.
    if (code > 0xFFFF) {
        into += QChar(QChar::highSurrogate(code));
        into += QChar(QChar::lowSurrogate(code));
    } else {
        into += QChar(char16_t(code));
    }
    at = end + 1;
    return Step::Read;
}

// Reads characters up to the quote (attribute values) or up to '<' (text), references resolved,
// into m_text; at is then on the character that ended them.
PlainXmlTokens::Step PlainXmlTokens::readCharacters(QStringView text,
                                                    qsizetype &at,
                                                    QChar end,
                                                    bool inAttribute)
{
    // Plain characters are not appended one at a time: run marks a stretch that is appended in one
    // slice when a special character or the end is reached.
    m_text.clear();
    qsizetype run = at; // the start of the characters not yet appended
    while (at < text.size()) {
        const QChar character = text.at(at);
        if (character == end)
            break;
        // Tab and line feed are excluded in attribute values because XML turns them into spaces
        // there, and that is given up on rather than done.
        if (isPlain(character) && character != QLatin1Char('&') && character != QLatin1Char(']')
            && character != QLatin1Char('<')
            && !(inAttribute
                 && (character == QLatin1Char('\t') || character == QLatin1Char('\n')))) {
            ++at;
            continue;
        }
        m_text += text.sliced(run, at - run);
        if (character == QLatin1Char('&')) {
            const Step step = readReference(text, at, m_text);
            if (step != Step::Read)
                return step;
        } else if (character == QLatin1Char(']') && !inAttribute) {
            // "]]>" may not stand in text.
            const QStringView from = text.sliced(at);
            if (from.startsWith(QLatin1String("]]>")))
                return Step::Unsure;
            // A ']' or "]]" at the end of the text may become "]]>" with the next piece.
            if (QLatin1String("]]>").startsWith(from))
                return Step::Incomplete;
            m_text += character;
            ++at;
        } else if (character == QLatin1Char(']')) {
            m_text += character;
            ++at;
        } else if (character.isHighSurrogate()) {
            if (at + 1 >= text.size())
                return Step::Incomplete;
            if (!text.at(at + 1).isLowSurrogate())
                return Step::Unsure;
            m_text += text.sliced(at, 2);
            at += 2;
        } else {
            // '<' in an attribute value, a carriage return (which XML reads as a line feed),
            // blanks an attribute value turns into spaces, characters XML does not allow.
            return Step::Unsure;
        }
        run = at;
    }
    // Ending without the closing character means the token may go on in the next piece; m_text is
    // rebuilt from the start when it is read again.
    if (at >= text.size())
        return Step::Incomplete;
    m_text += text.sliced(run, at - run);
    return Step::Read;
}

PlainXmlTokens::Step PlainXmlTokens::readText(QStringView text, qsizetype &at, Handler &handler)
{
    qsizetype end = at;
    const Step step = readCharacters(text, end, QLatin1Char('<'), false);
    if (step != Step::Read)
        return step;
    const QStringView written = text.sliced(at, end - at);
    // Blankness is judged on the text as written, before references are resolved, so text made
    // only of a reference is never counted as blank.
    const bool whitespace = std::all_of(written.cbegin(), written.cend(), isBlank);
    if (m_open.isEmpty()) {
        // Outside the document element only blanks are read.
        if (!whitespace)
            return Step::Unsure;
    } else {
        // The handler gets m_text, which the next readCharacters clears.
        handler.characters(m_text, whitespace);
    }
    m_consumed = true;
    at = end;
    return Step::Read;
}

PlainXmlTokens::Step PlainXmlTokens::readName(QStringView text,
                                              qsizetype &position,
                                              QStringView &name)
{
    const qsizetype nameStop = nameEnd(text, position);
    // A name that reaches the end of the text may go on in the next piece.
    if (nameStop >= text.size())
        return Step::Incomplete;
    // The position is not on a name start, so this is not a tag this reader handles.
    if (nameStop == position)
        return Step::Unsure;
    name = text.sliced(position, nameStop - position);
    position = nameStop;
    return Step::Read;
}

PlainXmlTokens::Step PlainXmlTokens::readStartTag(QStringView text, qsizetype &at, Handler &handler)
{
    // Skips the '<'; the name must follow at once, with no blank before it.
    qsizetype position = at + 1;
    QStringView name;
    if (const Step step = readName(text, position, name); step != Step::Read)
        return step;
    // Attribute names are views into the text being read, which in the tail path of add is a
    // temporary joined string.
    m_attributes.clear();
    bool selfClosing = false;
    for (;;) {
        const qsizetype blanksFrom = position;
        if (!skipBlanks(text, position))
            return Step::Incomplete;
        const QChar character = text.at(position);
        if (character == QLatin1Char('>')) {
            ++position;
            break;
        }
        if (character == QLatin1Char('/')) {
            if (position + 1 >= text.size())
                return Step::Incomplete;
            if (text.at(position + 1) != QLatin1Char('>'))
                return Step::Unsure;
            position += 2;
            selfClosing = true;
            break;
        }
        // An attribute, after at least one blank.
        QStringView attribute;
        if (const Step step = readName(text, position, attribute); step != Step::Read)
            return step;
        // The attribute starts where the blanks began only when no blank came before it, as in <a
        // x="1"y="2">, which XML does not allow.
        if (blanksFrom == position - attribute.size())
            return Step::Unsure;
        if (!skipBlanks(text, position))
            return Step::Incomplete;
        if (text.at(position) != QLatin1Char('='))
            return Step::Unsure;
        ++position;
        if (!skipBlanks(text, position))
            return Step::Incomplete;
        const QChar quote = text.at(position);
        if (quote != QLatin1Char('"') && quote != QLatin1Char('\''))
            return Step::Unsure;
        ++position;
        const Step value = readCharacters(text, position, quote, true);
        if (value != Step::Read)
            return value;
        ++position; // the closing quote
        // Names are compared as written, so the same name given twice is given up.
        for (const auto &[seen, seenValue] : std::as_const(m_attributes)) {
            if (seen == attribute)
                return Step::Unsure; // an attribute given twice
        }
        m_attributes.append({attribute, m_text});
    }
    // A second document element.
    if (m_seenElement && m_open.isEmpty())
        return Step::Unsure;
    m_seenElement = m_consumed = true;
    handler.startElement(name, m_attributes);
    // A self-closing tag gets both calls at once and is never pushed onto m_open.
    if (selfClosing)
        handler.endElement();
    else
        m_open.append(name.toString());
    // at moves only once the whole tag has been read, so an incomplete tag is read again from its
    // '<' when more text comes.
    at = position;
    return Step::Read;
}

PlainXmlTokens::Step PlainXmlTokens::readEndTag(QStringView text, qsizetype &at, Handler &handler)
{
    // Skips "</"; the name must match the innermost open element exactly, and an end tag with no
    // element open is given up.
    qsizetype position = at + 2;
    QStringView name;
    if (const Step step = readName(text, position, name); step != Step::Read)
        return step;
    if (m_open.isEmpty() || name != m_open.last())
        return Step::Unsure;
    // Blanks are allowed between the name and '>', as in "</a >".
    if (!skipBlanks(text, position))
        return Step::Incomplete;
    if (text.at(position) != QLatin1Char('>'))
        return Step::Unsure;
    m_open.removeLast();
    handler.endElement();
    at = position + 1;
    return Step::Read;
}

} // namespace qbxml
