// SPDX-License-Identifier: GPL-3.0-or-later
#include "xmlformatter.h"

namespace ui {

namespace {

// Where the markup that starts at `start` (a '<') ends: just after its closing '>', or the end of
// the text when it never closes. Comments, CDATA sections and processing instructions end at
// their own terminators; other tags at the first '>' outside quotes (and, in a declaration,
// outside its [ ] part). A tag that breaks off stops before the next '<', so that one broken tag
// does not swallow the rest of the document.
qsizetype markupEnd(const QString &text, qsizetype start)
{
    const QStringView rest = QStringView(text).mid(start);
    // Returns the index just past the terminator, or the text's end when the terminator is
    // missing.
    const auto endAfter = [&text](QLatin1StringView terminator, qsizetype from) {
        const qsizetype found = text.indexOf(terminator, from);
        return found < 0 ? text.size() : found + terminator.size();
    };
    // The search starts past the opener, so the dashes of "<!--" itself can never end the comment.
    if (rest.startsWith(QLatin1String("<!--")))
        return endAfter(QLatin1String("-->"), start + 4);
    if (rest.startsWith(QLatin1String("<![CDATA[")))
        return endAfter(QLatin1String("]]>"), start + 9);
    if (rest.startsWith(QLatin1String("<?")))
        return endAfter(QLatin1String("?>"), start + 2);

    const bool declaration = rest.startsWith(QLatin1String("<!"));
    QChar quote;
    int brackets = 0;
    // Inside quotes, only the same quote character closes them. In "<a t='x>y'>" the '>' inside
    // the quotes is skipped, and the tag ends after the last '>'.
    for (qsizetype index = start + 1; index < text.size(); ++index) {
        const QChar character = text.at(index);
        if (!quote.isNull()) {
            if (character == quote)
                quote = QChar();
        } else if (character == QLatin1Char('"') || character == QLatin1Char('\'')) {
            quote = character;
        } else if (declaration && character == QLatin1Char('[')) {
            // Brackets count only in declarations, so '>' characters inside a DOCTYPE's internal
            // subset do not end it.
            ++brackets;
        } else if (declaration && character == QLatin1Char(']') && brackets > 0) {
            --brackets;
        } else if (brackets == 0 && character == QLatin1Char('>')) {
            return index + 1;
        } else if (brackets == 0 && character == QLatin1Char('<')) {
            // No +1 here: this '<' is where the next markup begins.
            return index;
        }
    }
    return text.size();
}

bool isBlank(QStringView text)
{
    for (const QChar character : text) {
        if (!character.isSpace())
            return false;
    }
    return true;
}

} // namespace

XmlFormatter::XmlFormatter(const QString &source)
    : m_source(source)
{}

double XmlFormatter::progress() const
{
    // An empty source counts as fully done.
    return m_source.isEmpty() ? 1.0 : double(m_position) / double(m_source.size());
}

QString XmlFormatter::line(qsizetype index) const
{
    if (index < 0 || index >= lineCount())
        return {};
    const qsizetype start = m_lineStarts[size_t(index)];
    // The next line's start minus one skips the '\n' between the lines; the last line runs to the
    // end of the text.
    const qsizetype end
        = index + 1 < lineCount() ? m_lineStarts[size_t(index + 1)] - 1 : m_text.size();
    return m_text.mid(start, end - start);
}

QString XmlFormatter::format(const QString &source)
{
    XmlFormatter formatter(source);
    // A budget longer than the source formats everything in one call.
    formatter.formatMore(source.size() + 1);
    return formatter.text();
}

qsizetype XmlFormatter::markupEnd(qsizetype start) const
{
    return ui::markupEnd(m_source, start);
}

bool XmlFormatter::formatMore(qsizetype budget)
{
    // Each step consumes a whole markup or text run, so a call can run past stop. A budget below 1
    // still moves on by at least one step.
    const qsizetype stop = m_position + qMax<qsizetype>(budget, 1);
    while (m_position < m_source.size() && m_position < stop) {
        qsizetype end;
        if (m_source.at(m_position) == QLatin1Char('<')) {
            // At least one character is consumed, so the loop always moves forward.
            end = qMax(markupEnd(m_position), m_position + 1);
            appendMarkup(QStringView(m_source).mid(m_position, end - m_position));
        } else {
            end = m_source.indexOf(QLatin1Char('<'), m_position);
            if (end < 0)
                end = m_source.size();
            appendText(QStringView(m_source).mid(m_position, end - m_position));
        }
        m_position = end;
    }
    return isDone();
}

void XmlFormatter::appendMarkup(QStringView markup)
{
    if (markup.startsWith(QLatin1String("</"))) {
        // The depth never goes below zero, so stray end tags stay at column zero instead of making
        // the indentation negative.
        m_depth = qMax(0, m_depth - 1);
        // <Name>text</Name> and <Name></Name> stay on one line.
        if (!m_startTagOpen)
            startLine(m_depth);
        // The end tag closes the open start tag, so the next markup starts a new line.
        m_startTagOpen = false;
        m_text += markup;
        return;
    }
    m_startTagOpen = false;
    startLine(m_depth);
    // Comments, CDATA, declarations, processing instructions and a lone '<' keep their own line
    // breaks and leave the depth unchanged.
    if (markup.startsWith(QLatin1String("<?")) || markup.startsWith(QLatin1String("<!"))
        || markup.size() < 2) {
        appendVerbatim(markup);
        return;
    }
    m_text += markup;
    // Only a complete start tag indents what follows. "<br/>" does not, and neither does a tag cut
    // off before its '>'.
    if (markup.endsWith(QLatin1Char('>')) && !markup.endsWith(QLatin1String("/>"))) {
        ++m_depth;
        m_startTagOpen = true;
    }
}

void XmlFormatter::appendText(QStringView text)
{
    // Whitespace between tags is dropped, because the formatter writes its own indentation.
    if (isBlank(text))
        return;
    // Text right after a start tag stays on that tag's line as it is, untrimmed. m_startTagOpen
    // stays set, so the following end tag joins the same line.
    if (m_startTagOpen) {
        appendVerbatim(text);
        return;
    }
    startLine(m_depth);
    appendVerbatim(text.trimmed());
}

void XmlFormatter::startLine(int depth)
{
    // There is no line break before the first line. Each line's start offset is recorded for
    // line().
    if (!m_lineStarts.empty())
        m_text += QLatin1Char('\n');
    m_lineStarts.push_back(m_text.size());
    // Two spaces per level, so depth 3 gives six spaces.
    m_text += QString(2 * depth, QLatin1Char(' '));
}

void XmlFormatter::appendVerbatim(QStringView text)
{
    // Line breaks inside a text or a comment (CR LF, CR or LF) start lines of their own.
    qsizetype from = 0;
    while (from < text.size()) {
        qsizetype lineEnd = from;
        while (lineEnd < text.size() && text.at(lineEnd) != QLatin1Char('\n')
               && text.at(lineEnd) != QLatin1Char('\r'))
            ++lineEnd;
        m_text += text.mid(from, lineEnd - from);
        if (lineEnd >= text.size())
            break;
        // A CR LF pair counts as one break, so "a\r\nb" gives the lines "a" and "b".
        if (text.at(lineEnd) == QLatin1Char('\r') && lineEnd + 1 < text.size()
            && text.at(lineEnd + 1) == QLatin1Char('\n'))
            ++lineEnd;
        m_text += QLatin1Char('\n');
        // Continuation lines start without indentation.
        m_lineStarts.push_back(m_text.size());
        from = lineEnd + 1;
    }
}

QString elementWithRequestId(const QString &document, const QString &requestId)
{
    // An empty id matches nothing.
    if (requestId.isEmpty())
        return {};
    // Both quoting styles are tried, double quotes first.
    for (const QChar quote : {QLatin1Char('"'), QLatin1Char('\'')}) {
        const QString attribute = QStringLiteral("requestID=") + quote + requestId + quote;
        for (qsizetype at = document.indexOf(attribute); at > 0;
             at = document.indexOf(attribute, at + attribute.size())) {
            // Only an attribute of a start tag counts, not the same words in a text.
            const qsizetype tagStart = document.lastIndexOf(QLatin1Char('<'), at);
            // A match is skipped when it is not preceded by whitespace (as in "xrequestID="), or
            // when its tag closes before it, which means it lies in text.
            if (tagStart < 0 || !document.at(at - 1).isSpace()
                || document.indexOf(QLatin1Char('>'), tagStart) < at)
                continue;
            const QChar first
                = tagStart + 1 < document.size() ? document.at(tagStart + 1) : QChar();
            // End tags, comments or declarations, and processing instructions are not elements.
            if (first == QLatin1Char('/') || first == QLatin1Char('!') || first == QLatin1Char('?'))
                continue;
            qsizetype nameEnd = tagStart + 1;
            while (nameEnd < at && !document.at(nameEnd).isSpace())
                ++nameEnd;
            const QString name = document.mid(tagStart + 1, nameEnd - tagStart - 1);
            const qsizetype tagEnd = markupEnd(document, tagStart);
            // A self-closing element is the tag alone.
            if (QStringView(document).mid(tagStart, tagEnd - tagStart).endsWith(QLatin1String("/>")))
                return document.mid(tagStart, tagEnd - tagStart);
            // Requests and answers are never nested in one of their own name.
            const QString endTag = QStringLiteral("</") + name + QLatin1Char('>');
            // Takes the first end tag of that name after the start tag. For example, <Request
            // requestID="7">...</Request> returns everything from the '<' through "</Request>".
            const qsizetype closing = document.indexOf(endTag, tagEnd);
            // Without an end tag, everything from the start tag to the end of the document is
            // returned.
            if (closing < 0)
                return document.mid(tagStart);
            return document.mid(tagStart, closing + endTag.size() - tagStart);
        }
    }
    return {};
}

} // namespace ui
