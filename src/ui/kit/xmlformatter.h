// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <vector>

namespace ui {

// Lays an XML text out for reading: every element on a line of its own, indented two spaces per
// level; an element that holds only text keeps it on its line (<Name>Kitchen</Name>); blank text
// between tags is left out. Everything else is shown as it stands, character for character (entity
// references, attribute quotes, comments), so what is read is what was sent. The source text is
// never changed. Text that is not XML, or breaks off in the middle of a tag, is shown as it is.
//
// The work is done in pieces (formatMore), so that a window can stay responsive while a document
// of tens of megabytes is laid out; the lines finished so far can be shown meanwhile.
class XmlFormatter
{
public:
    explicit XmlFormatter(const QString &source = {});

    // Lays out at least `budget` more characters of the source (whole tags at a time); returns
    // true once the whole source is done.
    bool formatMore(qsizetype budget);
    bool isDone() const { return m_position >= m_source.size(); }
    // The share of the source laid out so far, 0 to 1.
    double progress() const;

    // The text laid out so far: lines separated by "\n".
    const QString &text() const { return m_text; }
    // Where each line of text() starts; the last line ends at the end of text().
    const std::vector<qsizetype> &lineStarts() const { return m_lineStarts; }
    qsizetype lineCount() const { return qsizetype(m_lineStarts.size()); }
    QString line(qsizetype index) const;

    // The whole source laid out at once.
    static QString format(const QString &source);

private:
    qsizetype markupEnd(qsizetype start) const;
    void appendMarkup(QStringView markup);
    void appendText(QStringView text);
    void startLine(int depth);
    void appendVerbatim(QStringView text);

    QString m_source;
    qsizetype m_position = 0;
    QString m_text;
    std::vector<qsizetype> m_lineStarts;
    int m_depth = 0;
    // A start tag ends the current line: its text and end tag may still follow on it.
    bool m_startTagOpen = false;
};

// The element of a qbXML document whose requestID attribute has the given value (a request
// "...Rq" or its answer "...Rs"), from its start tag to its end tag, as it stands in the document;
// empty text when there is none. Request ids are unique for the whole run of the program, so one
// id names one request and one answer.
QString elementWithRequestId(const QString &document, const QString &requestId);

} // namespace ui
