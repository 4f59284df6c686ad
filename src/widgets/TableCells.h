#pragma once

#include <QHeaderView>
#include <QSize>
#include <QTableView>

// Gives every cell of `table` the size `cell`. A header's sections never
// go below its minimum section size, which follows the font (43 pixels with
// the classroom's font): a smaller cell would silently grow, and the last
// column would fall outside a table of fixed width.
inline void SetTableCellSize(QTableView& table, QSize cell)
{
    QHeaderView* columns = table.horizontalHeader();
    QHeaderView* rows = table.verticalHeader();
    columns->setMinimumSectionSize(qMin(cell.width(), columns->minimumSectionSize()));
    rows->setMinimumSectionSize(qMin(cell.height(), rows->minimumSectionSize()));
    columns->setDefaultSectionSize(cell.width());
    rows->setDefaultSectionSize(cell.height());
}
