// SPDX-License-Identifier: GPL-3.0-or-later
#include "requestdocument.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace qbxml {

namespace {

// Depths of the elements: QBXML, QBXMLMsgsRq, a request, its content element.
constexpr int messagesDepth = 1;
// With QBXML at index 0 of m_open, QBXMLMsgsRq at 1 and the request at 2, the content element is
// the one at index 3, and only elements deeper than it enter the guard's path.
constexpr int contentDepth = 3;

// This is XML 1.0's Char range; in this file it is given a single UTF-16 unit, so the range above
// 0xFFFF is not reached and surrogate pairs are handled by the caller.
bool isXmlCharacter(char32_t code)
{
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF)
        || (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// Matched by suffix, so EstimateLineAdd or InvoiceLineMod count as lines and are numbered in
// appendElement.
bool isLineElement(const QString &name)
{
    return name.endsWith(QLatin1String("LineAdd")) || name.endsWith(QLatin1String("LineMod"));
}

// Appends a value as the text of an element: "&" and "<" always as references, ">" where it
// would end "]]>", a carriage return as a reference so that a reader does not turn it into a
// line feed. Quotes, tabs and line feeds stay as they are.
void appendEscapedText(QString &text, QStringView value)
{
    const char16_t *characters = value.utf16();
    const qsizetype size = value.size();
    // start is the first character not yet copied: the runs between references are appended as
    // slices, so a value with nothing to escape is appended in one piece at the end.
    qsizetype start = 0;
    for (qsizetype index = 0; index < size; ++index) {
        QLatin1String reference;
        switch (characters[index]) {
        case u'<':
            reference = QLatin1String("&lt;");
            break;
        case u'&':
            reference = QLatin1String("&amp;");
            break;
        case u'>':
            // For "a]]>b" the ">" has "]]" before it and becomes "a]]&gt;b"; a lone ">" stays as
            // it is.
            if (index >= 2 && characters[index - 1] == u']' && characters[index - 2] == u']')
                reference = QLatin1String("&gt;");
            break;
        case u'\r':
            reference = QLatin1String("&#xd;");
            break;
        default:
            break;
        }
        if (reference.isEmpty())
            continue;
        text.append(value.sliced(start, index - start));
        text.append(reference);
        start = index + 1;
    }
    // The run after the last reference, or the whole value when nothing was escaped.
    text.append(value.sliced(start));
}

} // namespace

RequestDocument::RequestDocument(qint64 &requestCounter, OnError onError)
    : m_requestCounter(&requestCounter)
    , m_onError(onError)
{
    // The envelope is begun at once, so appendRequest always finds the messages element at index 1
    // of m_open.
    beginEnvelope();
}

void RequestDocument::beginEnvelope()
{
    beginElement(QStringLiteral("QBXML"));
    beginElement(QStringLiteral("QBXMLMsgsRq"),
                 m_onError == OnError::StopOnError ? QStringView(u" onError=\"stopOnError\"")
                                                   : QStringView(u" onError=\"continueOnError\""));
}

RequestElement RequestDocument::beginElement(const QString &name, QStringView attributes)
{
    if (m_keepText) {
        // The innermost element's start tag still waits: a child gives it content, so it ends with
        // ">" rather than "/>".
        if (m_startTagOpen)
            m_text.append(QLatin1Char('>'));
        m_text.append(QLatin1Char('<'));
        m_text.append(name);
        m_text.append(attributes);
    }
    // The new start tag stays open too; closeInnermost writes "/>" if nothing follows, and
    // appendText writes ">" with its value.
    m_startTagOpen = true;
    // Closing the element truncates m_path back to this length.
    const qsizetype pathLength = m_path.size();
    const int depth = int(m_open.size());
    // Serials start at 1, so a default handle with serial 0 never matches an open element.
    m_open.append({name, ++m_lastSerial, pathLength});
    // With m_path "EstimateAdd/", EstimateLineAdd at depth 4 makes "EstimateAdd/EstimateLineAdd",
    // and ItemRef at depth 5 adds "/ItemRef"; the slash after the content name was written by
    // appendRequest.
    if (depth > contentDepth && belowContent()) {
        if (depth > contentDepth + 1)
            m_path.append(QLatin1Char('/'));
        m_path.append(name);
    }
    return RequestElement(depth, m_lastSerial);
}

bool RequestDocument::belowContent() const
{
    // m_contentSerial is 0 for a request without content and after takeText, which turns the path
    // and the guard off.
    return m_contentSerial != 0 && m_open.size() > contentDepth + 1
        && m_open.at(contentDepth).serial == m_contentSerial;
}

void RequestDocument::closeInnermost()
{
    const OpenElement &element = m_open.last();
    if (m_keepText) {
        // No child and no text was written, so the element is written <Name/>.
        if (m_startTagOpen) {
            m_text.append(QLatin1String("/>"));
        } else {
            m_text.append(QLatin1String("</"));
            m_text.append(element.name);
            m_text.append(QLatin1Char('>'));
        }
    }
    m_startTagOpen = false;
    m_path.truncate(element.pathLength);
    m_open.removeLast();
}

void RequestDocument::closeDownTo(const RequestElement &parent)
{
    // A handle's serial must still match the element open at its depth: once it closed, a later
    // element at that depth has a newer serial, so a stale handle is refused even when its depth
    // is in range.
    if (parent.m_depth < 0 || parent.m_depth >= m_open.size()
        || m_open.at(parent.m_depth).serial != parent.m_serial)
        throw std::logic_error("A request builder appended to an element it had already closed.");
    // Innermost first, until the parent is the innermost open element.
    while (m_open.size() > parent.m_depth + 1)
        closeInnermost();
}

void RequestDocument::appendClosingTags(QString &text) const
{
    // Works on a copy of the flag because the method is const; only the innermost element can have
    // an open start tag, so only the first tag written may be "/>".
    bool startTagOpen = m_startTagOpen;
    for (qsizetype index = m_open.size() - 1; index >= 0; --index) {
        if (startTagOpen) {
            text.append(QLatin1String("/>"));
            startTagOpen = false;
        } else {
            text.append(QLatin1String("</"));
            text.append(m_open.at(index).name);
            text.append(QLatin1Char('>'));
        }
    }
}

RequestElement RequestDocument::appendRequest(const QString &requestName, const QString &contentName)
{
    // The previous request is held to its required elements before its elements are closed.
    finishRequest();
    // The handle is made from the serial open at that depth, so the check in closeDownTo passes;
    // the previous request and all inside it are closed.
    closeDownTo(RequestElement(messagesDepth, m_open.at(messagesDepth).serial));
    // Not reset by takeText, so findings keep counting requests across the texts taken.
    ++m_requestIndex;
    m_lineIndex = -1;
    m_present.clear();
    m_contentName = contentName;
    m_contentSerial = 0;
    // A request without content requires nothing, so finishRequest skips it.
    m_requestFinished = contentName.isEmpty();
    // The counter is raised before it is written: a counter of 6 gives requestID="7".
    ++*m_requestCounter;
    const RequestElement request
        = beginElement(requestName,
                       QString(QLatin1String(" requestID=\"") + QString::number(*m_requestCounter)
                               + QLatin1Char('"')));
    RequestNote note;
    note.requestId = *m_requestCounter;
    // "CustomerAddRq" gives the kind "CustomerAdd" and the record type "Customer".
    note.requestKind
        = requestName.endsWith(QLatin1String("Rq")) ? requestName.chopped(2) : requestName;
    note.recordType = recordTypeOf(note.requestKind);
    m_notes.append(std::move(note));
    if (contentName.isEmpty())
        return request;
    const RequestElement content = beginElement(contentName);
    // Set only after the content element is begun, so its own beginning added nothing to m_path.
    m_contentSerial = content.m_serial;
    // The guard's rules are kept by content element and path in one text.
    m_path.truncate(0);
    // Whatever earlier requests left in m_path is replaced by, for example, "AccountAdd/".
    m_path.append(contentName);
    m_path.append(QLatin1Char('/'));
    return content;
}

void RequestDocument::finishRequest()
{
    // Called from appendRequest, guardFindings and takeText; the flag reports a request's missing
    // elements once only.
    if (m_requestFinished)
        return;
    m_requestFinished = true;
    // m_present holds only the direct children of the content element.
    for (const QString &name : requiredElements(m_contentName)) {
        if (!m_present.contains(name))
            m_findings.append(
                {m_requestIndex, m_contentName, name, -1, QString(), missingElementMessage(name)});
    }
}

RequestElement RequestDocument::appendElement(RequestElement parent, const QString &name)
{
    closeDownTo(parent);
    // Only direct children of the current content element count; m_lineIndex starts at -1, so the
    // first line is 0.
    if (parent.m_depth == contentDepth && parent.m_serial == m_contentSerial) {
        m_present.append(name);
        if (isLineElement(name))
            ++m_lineIndex;
    }
    return beginElement(name);
}

void RequestDocument::appendText(RequestElement parent, const QString &name, const QString &value)
{
    const RequestElement element = appendElement(parent, name);
    const QString safe = xmlSafeText(value);
    // The value and end tag are written at once, so an empty value gives <Name></Name> and the
    // next sibling writes no ">".
    if (m_keepText) {
        m_text.append(QLatin1Char('>'));
        appendEscapedText(m_text, safe);
        m_text.append(QLatin1String("</"));
        m_text.append(name);
        m_text.append(QLatin1Char('>'));
    }
    m_startTagOpen = false;
    // The element is still in m_open, so m_path names it:
    // "EstimateAdd/EstimateLineAdd/ItemRef/FullName".
    if (belowContent()) {
        const QString text = guardElementValue(m_path, safe);
        if (!text.isEmpty()) {
            // A value inside a transaction line names the line.
            const bool inLine = element.m_depth > contentDepth + 1
                && isLineElement(m_open.at(contentDepth + 1).name);
            // The path without the content name and its slash, "EstimateLineAdd/ItemRef/FullName";
            // the line index is given only when the element below the content is a line element.
            m_findings.append({m_requestIndex,
                               m_contentName,
                               m_path.mid(m_contentName.size() + 1),
                               inLine ? m_lineIndex : -1,
                               safe,
                               text});
        }
    }
    // The element is complete: its end tag is written already.
    m_path.truncate(m_open.last().pathLength);
    // Removed without closeInnermost, which would write the end tag a second time.
    m_open.removeLast();
}

void RequestDocument::appendReference(RequestElement parent,
                                      const QString &name,
                                      const QString &fullName)
{
    // The reference element's handle is not kept; the next append to the parent closes it.
    appendText(appendElement(parent, name), QStringLiteral("FullName"), fullName);
}

QString RequestDocument::toString() const
{
    if (!m_keepText)
        return QString();
    // A copy is closed, so the document's own text stays open for more requests.
    QString text = m_text;
    appendClosingTags(text);
    return text;
}

void RequestDocument::keepNoText()
{
    m_keepText = false;
    // Frees the text written so far as well.
    m_text = QString();
}

QString RequestDocument::takeText()
{
    finishRequest();
    if (m_keepText)
        appendClosingTags(m_text);
    // Moved out without a copy.
    QString text = std::exchange(m_text, QString());
    // A new envelope; handles to the elements of the text taken are closed with it.
    m_open.clear();
    m_startTagOpen = false;
    m_contentSerial = 0;
    m_path.clear();
    beginEnvelope();
    return text;
}

QString RequestDocument::xmlSafeText(const QString &text)
{
    // Most texts are safe as they are and are kept without a copy: no control character but tab,
    // line feed and carriage return, no surrogate (a pair is looked at below), no U+FFFE, U+FFFF.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar character) {
            const char16_t code = character.unicode();
            // Any surrogate, even a paired one, sends the text to the slower loop below, which
            // looks at pairs.
            return code < 0x20 ? code == 0x9 || code == 0xA || code == 0xD
                               : code < 0xD800 || (code >= 0xE000 && code <= 0xFFFD);
        }))
        return text;
    QString safe;
    safe.reserve(text.size());
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar character = text.at(index);
        // A high surrogate followed by a low one is kept as a pair; a lone surrogate is dropped,
        // as is a control character: "a\x01b" gives "ab".
        if (character.isHighSurrogate() && index + 1 < text.size()
            && text.at(index + 1).isLowSurrogate()) {
            safe.append(character);
            safe.append(text.at(++index));
        } else if (!character.isSurrogate() && isXmlCharacter(character.unicode())) {
            safe.append(character);
        }
    }
    return safe;
}

} // namespace qbxml
