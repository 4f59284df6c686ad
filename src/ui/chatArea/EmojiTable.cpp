/*
 * Lays out a grid of emoji cells and fills it in the order the emojis are added. The setters only
 * store numbers; ApplyLayout turns them into rows, columns and a fixed widget size, so it must run
 * after them and before AddEmoji. The count of stored paths decides the next free cell.
 */
#include "ui/chatArea/EmojiTable.h"

#include "ui/chatArea/EmojiItem.h"
#include "widgets/TableCells.h"

#include <QHeaderView>

EmojiTable::EmojiTable(QWidget* parent)
    : QTableWidget(parent)
{
    setStyleSheet(QStringLiteral("QTableWidget::item { padding:5px;border:0px;background:#ffffff;}"
                                 "QTableWidget::item::hover{padding:1px;background:#f0f0f0;"
                                 "border:0px;}"));
}

// The cells' items belong to the table; taking them out first keeps the
// table from touching them again while it goes.
EmojiTable::~EmojiTable()
{
    // Repeats AddEmoji's index arithmetic, so the column count must not change once cells are
    // filled.
    for (int i = 0; i < m_vEmojiPath.size() && m_dwColumnCount > 0; ++i)
        delete takeItem(i / m_dwColumnCount, i % m_dwColumnCount);
    m_vEmojiPath.clear();
}

void EmojiTable::SetRowColumn(int rows, int columns)
{
    m_dwRowCount = rows;
    m_dwColumnCount = columns;
}

void EmojiTable::SetCellSize(const QSize& size)
{
    m_cellSize = size;
}

void EmojiTable::SetIconSize(const QSize& size)
{
    m_iconSize = size;
}

void EmojiTable::SetMaxVisibleRows(int rows)
{
    m_dwMaxVisibleRows = rows;
}

void EmojiTable::ApplyLayout()
{
    setFocusPolicy(Qt::NoFocus);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setRowCount(m_dwRowCount);
    setColumnCount(m_dwColumnCount);
    horizontalHeader()->setVisible(false);
    verticalHeader()->setVisible(false);
    SetTableCellSize(*this, m_cellSize);
    // A grid that scrolls gets 20 extra pixels of width instead of 2, leaving room for the scroll
    // bar.
    const bool scrolls = m_dwRowCount > m_dwMaxVisibleRows;
    const int rows = scrolls ? m_dwMaxVisibleRows : m_dwRowCount;
    setFixedSize(
        m_dwColumnCount * m_cellSize.width() + (scrolls ? 20 : 2), rows * m_cellSize.height() + 2);
}

void EmojiTable::AddEmoji(const QString& path, const QString& toolTip)
{
    if (m_dwColumnCount <= 0)
        return;
    const int n = m_vEmojiPath.size();
    auto* item = new QTableWidgetItem;
    item->setToolTip(toolTip);
    // With 5 columns, the emoji at n = 7 goes to row 1, column 2.
    setItem(n / m_dwColumnCount, n % m_dwColumnCount, item);
    setCellWidget(n / m_dwColumnCount, n % m_dwColumnCount, new EmojiItem(path, m_iconSize));
    m_vEmojiPath.append(path);
}
