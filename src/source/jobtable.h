// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace source {

// The source file as a table of texts: row 0 the master record, rows 1 to lastRow() - 1 the detail
// records, row lastRow() the customer record; column 0 holds the record letter and data columns are
// numbered from 1. A fresh table has one row of one column, the form it has before any file is read.
//
// Most cells of a job are empty and most of the others repeat a text (the record letter, a vendor,
// a unit, a flag): the table keeps each distinct text once and a small index per cell, a fifth of
// the memory a string per cell took, for as long as the program holds the job.
class JobTable
{
public:
    static constexpr int columnCount = 30;

    JobTable();

    // Replaces the contents by rows x columns empty texts.
    void reset(int rows, int columns);
    // Back to the one-cell form of a program that has read nothing.
    void clear() { reset(1, 1); }

    int rowCount() const { return m_rows; }
    int columns() const { return m_columns; }
    int lastRow() const { return m_rows - 1; }
    bool contains(int row, int column) const
    {
        return row >= 0 && row < m_rows && column >= 0 && column < m_columns;
    }

    // The cell's text; empty for a cell outside the table.
    QString value(int row, int column) const
    {
        return contains(row, column) ? m_texts.at(m_cells.at(index(row, column))) : QString();
    }
    // The text of a cell that must exist.
    const QString &cell(int row, int column) const
    {
        Q_ASSERT(contains(row, column));
        return m_texts.at(m_cells.at(index(row, column)));
    }
    // Sets the text of a cell that must exist, or appends to it.
    void setValue(int row, int column, const QString &text);
    void appendToValue(int row, int column, QStringView text);
    // Gives a cell that must exist the text of another.
    void copyValue(int row, int column, int fromRow, int fromColumn);
    // Done filling: the look-up that finds a text kept already is let go (later texts are kept
    // anew), and the lists lose the room their growth left.
    void squeeze();

    QStringList row(int row) const;

private:
    qsizetype index(int row, int column) const { return qsizetype(row) * m_columns + column; }

    int m_rows = 0;
    int m_columns = 0;
    // Per cell, its text's place in m_texts; m_texts[0] is the empty text.
    QList<quint32> m_cells;
    QList<QString> m_texts;
    QHash<QString, quint32> m_textIndex;
    bool m_filling = true; // until squeeze(): texts are looked up in m_textIndex
};

} // namespace source
