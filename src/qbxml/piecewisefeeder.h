// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>
#include <QXmlStreamReader>

namespace qbxml {

// Where a piece of the text that begins at `from` and holds at most size characters ends: a
// surrogate pair is never cut, so the piece may hold one character more.
inline qsizetype pieceEnd(QStringView text, qsizetype from, qsizetype size)
{
    qsizetype end = qMin(from + size, text.size());
    if (end < text.size() && text.at(end - 1).isHighSurrogate())
        ++end;
    return end;
}

// Hands a stream reader a text in pieces as it asks for them. Given the whole text at once, the
// reader would hold it twice more (as UTF-8, and decoded again): a hundred megabytes for a large
// job's response. The text must outlive the feeder.
class PiecewiseFeeder
{
public:
    PiecewiseFeeder(const QString &text, QXmlStreamReader &reader)
        : m_text(text)
        , m_reader(reader)
    {}

    // Adds the next piece; false when the whole text has been added.
    bool feed()
    {
        if (m_fed >= m_text.size())
            return false;
        const qsizetype end = pieceEnd(m_text, m_fed, 64 * 1024);
        m_reader.addData(m_text.mid(m_fed, end - m_fed));
        m_fed = end;
        return true;
    }

private:
    const QString &m_text;
    QXmlStreamReader &m_reader;
    qsizetype m_fed = 0;
};

// Calls take with the text in pieces of about 64K characters, a surrogate pair never cut.
template<typename Take>
void forEachPiece(const QString &text, Take take)
{
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype end = pieceEnd(text, at, 64 * 1024);
        take(QStringView(text).sliced(at, end - at));
        at = end;
    }
}

} // namespace qbxml
