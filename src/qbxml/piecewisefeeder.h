// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QXmlStreamReader>

namespace qbxml {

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
        constexpr qsizetype pieceSize = 64 * 1024;
        if (m_fed >= m_text.size())
            return false;
        qsizetype end = qMin(m_fed + pieceSize, m_text.size());
        if (end < m_text.size() && m_text.at(end - 1).isHighSurrogate())
            ++end; // a surrogate pair stays in one piece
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
    constexpr qsizetype pieceSize = 64 * 1024;
    for (qsizetype at = 0; at < text.size();) {
        qsizetype end = qMin(at + pieceSize, text.size());
        if (end < text.size() && text.at(end - 1).isHighSurrogate())
            ++end;
        take(QStringView(text).sliced(at, end - at));
        at = end;
    }
}

} // namespace qbxml
