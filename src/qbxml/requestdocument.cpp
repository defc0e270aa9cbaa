// SPDX-License-Identifier: GPL-3.0-or-later
#include "requestdocument.h"

namespace qbxml {

namespace {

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
    QDomElement request = m_document.createElement(requestName);
    m_messages.appendChild(request);
    ++*m_requestCounter;
    request.setAttribute(QStringLiteral("requestID"), QString::number(*m_requestCounter));
    if (contentName.isEmpty())
        return request;
    return appendElement(request, contentName);
}

QDomElement RequestDocument::appendText(QDomElement parent,
                                        const QString &name,
                                        const QString &value)
{
    QDomElement element = appendElement(parent, name);
    element.appendChild(m_document.createTextNode(xmlSafeText(value)));
    return element;
}

QDomElement RequestDocument::appendElement(QDomElement parent, const QString &name)
{
    QDomElement element = m_document.createElement(name);
    parent.appendChild(element);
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
    // An indent of -1 adds no whitespace at all between the elements.
    return m_document.toString(-1);
}

QString RequestDocument::xmlSafeText(const QString &text)
{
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
