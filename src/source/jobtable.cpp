// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobtable.h"

namespace source {

JobTable::JobTable()
{
    clear();
}

void JobTable::reset(int rows, int columns)
{
    m_rows = rows;
    m_columns = columns;
    m_cells = QList<QString>(qsizetype(rows) * columns);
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
