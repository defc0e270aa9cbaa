// SPDX-License-Identifier: GPL-3.0-or-later
#include "requestdocument.h"

#include <QIODevice>
#include <QTextStream>

#include <algorithm>
#include <utility>

namespace qbxml {

namespace {

// Requests kept in the tree before they are written out, when the document writes completed
// requests out.
constexpr int requestsKept = 256;

bool isXmlCharacter(char32_t code)
{
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF)
        || (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

} // namespace

RequestDocument::RequestDocument(qint64 &requestCounter, OnError onError)
    : m_requestCounter(&requestCounter)
{
    m_root = m_document.createElement(QStringLiteral("QBXML"));
    m_document.appendChild(m_root);
    m_messages = m_document.createElement(QStringLiteral("QBXMLMsgsRq"));
    m_messages.setAttribute(QStringLiteral("onError"),
                            onError == OnError::StopOnError ? QStringLiteral("stopOnError")
                                                            : QStringLiteral("continueOnError"));
    m_root.appendChild(m_messages);
}

QDomElement RequestDocument::appendRequest(const QString &requestName, const QString &contentName)
{
    // The requests in the tree are complete: a builder begins a request once it is done with the
    // one before.
    if (m_writeCompletedRequests && m_requestsInTree >= requestsKept)
        writeOutRequests();
    ++m_requestsInTree;
    finishRequest();
    ++m_requestIndex;
    m_lineIndex = -1;
    m_present.clear();
    m_contentName = contentName;
    m_content = QDomElement();
    m_requestFinished = contentName.isEmpty();
    QDomElement request = m_document.createElement(requestName);
    m_messages.appendChild(request);
    ++*m_requestCounter;
    request.setAttribute(QStringLiteral("requestID"), QString::number(*m_requestCounter));
    RequestNote note;
    note.requestId = *m_requestCounter;
    note.requestKind
        = requestName.endsWith(QLatin1String("Rq")) ? requestName.chopped(2) : requestName;
    note.recordType = recordTypeOf(note.requestKind);
    m_notes.append(std::move(note));
    if (contentName.isEmpty())
        return request;
    m_content = appendElement(request, contentName);
    return m_content;
}

void RequestDocument::finishRequest()
{
    if (m_requestFinished)
        return;
    m_requestFinished = true;
    for (const QString &name : requiredElements(m_contentName)) {
        if (!m_present.contains(name))
            m_findings.append(
                {m_requestIndex, m_contentName, name, -1, QString(), missingElementMessage(name)});
    }
}

void RequestDocument::guardValueOf(const QDomElement &element, const QString &value)
{
    if (m_content.isNull())
        return;
    // The path from below the content element down to the element.
    QStringList names;
    QDomNode node = element;
    while (!node.isNull() && node != m_content) {
        names.prepend(node.nodeName());
        node = node.parentNode();
    }
    if (node.isNull())
        return;
    const QString path = names.join(QLatin1Char('/'));
    const QString text = guardValue(m_contentName, path, value);
    if (text.isEmpty())
        return;
    const bool inLine = names.size() > 1
        && (names.first().endsWith(QLatin1String("LineAdd"))
            || names.first().endsWith(QLatin1String("LineMod")));
    m_findings.append({m_requestIndex, m_contentName, path, inLine ? m_lineIndex : -1, value, text});
}

QDomElement RequestDocument::appendText(QDomElement parent,
                                        const QString &name,
                                        const QString &value)
{
    QDomElement element = appendElement(parent, name);
    const QString safe = xmlSafeText(value);
    element.appendChild(m_document.createTextNode(safe));
    guardValueOf(element, safe);
    return element;
}

QDomElement RequestDocument::appendElement(QDomElement parent, const QString &name)
{
    QDomElement element = m_document.createElement(name);
    parent.appendChild(element);
    if (!m_content.isNull() && parent == m_content) {
        m_present.append(name);
        if (name.endsWith(QLatin1String("LineAdd")) || name.endsWith(QLatin1String("LineMod")))
            ++m_lineIndex;
    }
    return element;
}

QDomElement RequestDocument::appendReference(QDomElement parent,
                                             const QString &name,
                                             const QString &fullName)
{
    QDomElement reference = appendElement(parent, name);
    appendText(reference, QStringLiteral("FullName"), fullName);
    return reference;
}

QString RequestDocument::toString() const
{
    if (m_written.isEmpty()) {
        // An indent of -1 adds no whitespace at all between the elements.
        return m_document.toString(-1);
    }
    return wholeText(m_written);
}

void RequestDocument::writeCompletedRequests()
{
    m_writeCompletedRequests = true;
}

void RequestDocument::dropCompletedRequests()
{
    m_writeCompletedRequests = true;
    m_dropCompletedRequests = true;
}

QString RequestDocument::takeText()
{
    const QString text = m_written.isEmpty() ? m_document.toString(-1)
                                             : wholeText(std::exchange(m_written, QString()));
    const bool writeCompleted = m_writeCompletedRequests;
    finishRequest();
    RequestNotes notes = std::move(m_notes);
    QList<GuardFinding> findings = std::move(m_findings);
    const int requestIndex = m_requestIndex;
    *this = RequestDocument(*m_requestCounter,
                            m_messages.attribute(QStringLiteral("onError"))
                                    == QLatin1String("stopOnError")
                                ? OnError::StopOnError
                                : OnError::ContinueOnError);
    m_writeCompletedRequests = writeCompleted;
    m_notes = std::move(notes);
    m_findings = std::move(findings);
    m_requestIndex = requestIndex;
    return text;
}

void RequestDocument::writeOutRequests()
{
    // Each request is written as the document writes it, without indentation, so that the
    // pieces joined are the document's own text. A line break that a node saved on its own may
    // get after its closing ">" is not part of that text.
    while (!m_messages.firstChild().isNull()) {
        if (m_dropCompletedRequests) {
            m_messages.removeChild(m_messages.firstChild());
            continue;
        }
        QString piece;
        QTextStream stream(&piece, QIODevice::WriteOnly);
        m_messages.firstChild().save(stream, -1);
        stream.flush();
        while (piece.endsWith(QLatin1Char('\n')))
            piece.chop(1);
        m_written += piece;
        m_messages.removeChild(m_messages.firstChild());
    }
    m_requestsInTree = 0;
}

QString RequestDocument::wholeText(QString written) const
{
    // The written requests come before those still in the tree: a marker as the first child of
    // the messages element shows where. A comment cannot occur in the text otherwise, as every
    // "<" of a value is written as "&lt;".
    static const QString marker = QStringLiteral("<!--written requests-->");
    // Copies of the handles: the tree is changed for a moment and left as it was.
    QDomDocument document = m_document;
    QDomElement messages = m_messages;
    const QDomNode markerNode
        = messages.insertBefore(document.createComment(QStringLiteral("written requests")),
                                messages.firstChild());
    QString text = document.toString(-1);
    messages.removeChild(markerNode);
    const qsizetype at = text.indexOf(marker);
    Q_ASSERT(at >= 0);
    // The comment is written with a line break after it, which goes with it.
    qsizetype length = marker.size();
    while (at + length < text.size() && text.at(at + length) == QLatin1Char('\n'))
        ++length;
    text.replace(at, length, written);
    return text;
}

QString RequestDocument::xmlSafeText(const QString &text)
{
    // Most texts are safe as they are and are kept without a copy.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar character) {
            return !character.isSurrogate() && isXmlCharacter(character.unicode());
        }))
        return text;
    QString safe;
    safe.reserve(text.size());
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar character = text.at(index);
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
