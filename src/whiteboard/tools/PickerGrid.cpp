/*
 * Sets up a fixed-size table and fills it cell by cell. The counts and cell size come first, then
 * setupTable, then AddCell, because setupTable creates the rows and columns that AddCell fills.
 */
#include "whiteboard/tools/PickerGrid.h"

#include "widgets/TableCells.h"

#include <QHeaderView>

PickerGrid::PickerGrid(QWidget* parent)
    : QTableWidget(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet(QStringLiteral(
        "QTableView{gridline-color:#ffffff;border-radius:2px;border:1px solid rgba(18, 19, 21, "
        "0.13);}QTableView::item{background:#ffffff;}"));
}

void PickerGrid::setRowColumnCount(int rows, int columns)
{
    m_dwRows = rows;
    // At least one column, because AddCell divides by this count.
    m_dwColumns = qMax(1, columns);
}

void PickerGrid::setCellSize(QSize size)
{
    m_dwCellWidth = size.width();
    m_dwCellHeight = size.height();
}

void PickerGrid::setupTable()
{
    setFocusPolicy(Qt::NoFocus);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setRowCount(m_dwRows);
    setColumnCount(m_dwColumns);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    SetTableCellSize(*this, QSize(m_dwCellWidth, m_dwCellHeight));
    // One row high: every picker has a single row.
    setFixedHeight(m_dwCellHeight);
    // The 2 is the style's 1 pixel border on the left and right: three 40 pixel columns give 122.
    setFixedWidth(m_dwColumns * m_dwCellWidth + 2);
}

int PickerGrid::AddCell(QWidget* cell, const QString& tooltip)
{
    // Cells fill row by row: with 3 columns, index 2 lands in row 0, column 2.
    const int index = m_dwCells++;
    const int row = index / m_dwColumns;
    const int column = index % m_dwColumns;
    auto* item = new QTableWidgetItem;
    item->setData(Qt::ToolTipRole, tooltip);
    setItem(row, column, item);
    setCellWidget(row, column, cell);
    return index;
}
