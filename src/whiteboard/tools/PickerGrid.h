#pragma once

#include <QTableWidget>

// The one-row table a picker popup lays its cells in: no headers, no scroll
// bars, no editing, fixed cells; its size is that of its cells plus the
// frame. The colour and the text-size pickers fill it with their own cells.
class PickerGrid : public QTableWidget
{
    Q_OBJECT

public:
    explicit PickerGrid(QWidget* parent = nullptr);

    void setRowColumnCount(int rows, int columns);
    void setCellSize(QSize size);
    // Applies the counts and the cell size.
    void setupTable();

protected:
    // Puts `cell` (taken over by the table) into the next free cell, with an
    // item carrying `tooltip`; returns the cell's index.
    int AddCell(QWidget* cell, const QString& tooltip);

private:
    int m_dwRows = 0;
    int m_dwColumns = 1;
    int m_dwCellWidth = 0;
    int m_dwCellHeight = 0;
    int m_dwCells = 0;
};
