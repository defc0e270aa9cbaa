// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobtable.h"

namespace source {

JobTable::JobTable()
{
    // Calling clear() gives a new table the one-cell form, with m_texts[0] already holding the
    // empty text that every cell index 0 refers to.
    clear();
}

void JobTable::reset(int rows, int columns)
{
    m_rows = rows;
    m_columns = columns;
    // Every cell starts at index 0, which is the empty text.
    m_cells = QList<quint32>(qsizetype(rows) * columns, 0);
    // The list starts again with only the empty text at index 0. Cell indexes from before the
    // reset no longer mean anything.
    m_texts = {QString()};
    m_textIndex.clear();
    m_filling = true;
}

void JobTable::setValue(int row, int column, const QString &text)
{
    Q_ASSERT(contains(row, column));
    quint32 &cell = m_cells[index(row, column)];
    // An empty text is never stored, so all empty cells share index 0.
    if (text.isEmpty()) {
        cell = 0;
        return;
    }
    // While the table is filling, a text that is already kept reuses its index. After squeeze()
    // every new text is appended, even one that repeats an earlier text, and replaced texts stay
    // in the list.
    if (m_filling) {
        const auto found = m_textIndex.constFind(text);
        if (found != m_textIndex.cend()) {
            cell = *found;
            return;
        }
    }
    m_texts.append(text);
    cell = quint32(m_texts.size() - 1);
    if (m_filling)
        m_textIndex.insert(text, cell);
}

void JobTable::copyValue(int row, int column, int fromRow, int fromColumn)
{
    Q_ASSERT(contains(row, column) && contains(fromRow, fromColumn));
    // Only the index is copied, so both cells share one stored text.
    m_cells[index(row, column)] = m_cells.at(index(fromRow, fromColumn));
}

void JobTable::appendToValue(int row, int column, QStringView text)
{
    if (text.isEmpty())
        return;
    QString joined;
    // cell() asserts that the cell exists, so appending to a cell outside the table is not
    // allowed.
    joined.reserve(cell(row, column).size() + text.size());
    joined.append(cell(row, column)).append(text);
    setValue(row, column, joined);
}

void JobTable::squeeze()
{
    // Assigning an empty hash releases its memory; a clear() would keep the room it had grown.
    m_textIndex = {};
    m_filling = false;
    m_cells.squeeze();
    m_texts.squeeze();
}

QStringList JobTable::row(int row) const
{
    QStringList texts;
    texts.reserve(m_columns);
    for (int column = 0; column < m_columns; ++column)
        texts.append(value(row, column));
    return texts;
}

} // namespace source
