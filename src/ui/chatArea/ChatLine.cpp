/*
 * Places the cells of one chat row side by side and keeps the row's bounds. A layout gives the
 * cells their widths, lines up their baselines and measures the height; an estimate only guesses
 * the height and marks the cells stale. Bounds and cells can drift apart: m_bounds says where the
 * row belongs, m_dCellsTop where its cells were last put, and FollowBounds() closes the gap, at
 * the latest when the row enters a scene.
 */
#include "ui/chatArea/ChatLine.h"

#include "ui/chatArea/ChatLineContent.h"
#include "ui/chatArea/ChatPaneMetrics.h"

#include <QFontMetricsF>
#include <QGraphicsScene>

#include <algorithm>

namespace {

// Own cells end this far before the chat pane's right edge.
constexpr int kOwnSideGap = 27;

} // namespace

ChatLine::ChatLine() = default;

ChatLine::~ChatLine()
{
    removeFromScene();
    qDeleteAll(m_cells);
}

void ChatLine::appendCell(ChatLineContent* cell, const ColumnSpec& spec)
{
    if (!cell)
        return;
    // A row has one to three cells and keeps them for the whole lesson: room
    // for exactly what it holds, not the room an append leaves for growth.
    m_cells.reserve(m_cells.size() + 1);
    m_columns.reserve(m_columns.size() + 1);
    m_cells.append(cell);
    m_columns.append(spec);
}

ChatLineContent* ChatLine::cellAt(int column) const
{
    return column >= 0 && column < m_cells.size() ? m_cells[column] : nullptr;
}

// Cells left behind by a move while off screen are found where they will be.
ChatLineContent* ChatLine::cellAtScenePos(const QPointF& scenePos) const
{
    // The point is moved to the cells' old place: with the bounds at 500 and the cells still at
    // 300, a point at 510 is looked up at 310.
    const QPointF at = scenePos + QPointF(0, m_dCellsTop - m_bounds.top());
    for (ChatLineContent* cell : m_cells) {
        if (cell->sceneBoundingRect().contains(at))
            return cell;
    }
    return nullptr;
}

QVector<qreal> ChatLine::ColumnWidths(qreal width) const
{
    qreal fixed = (m_cells.size() - 1) * kColumnSpacing;
    qreal stretch = 0.0;
    for (const ColumnSpec& spec : m_columns) {
        if (spec.policy == ColumnPolicy::Fixed)
            fixed += spec.size;
        else
            stretch += spec.size;
    }
    // Stretching columns whose sizes add up to zero get width 0 instead of a division by zero.
    if (stretch == 0.0)
        stretch = 1.0;
    const qreal available = std::max(width - fixed, 0.0);
    QVector<qreal> widths(m_cells.size());
    for (int i = 0; i < m_cells.size(); ++i)
        widths[i] = ColumnWidth(i, available, stretch);
    return widths;
}

// Every offset is measured from the row's left edge: the column spacing only
// takes width away from the stretching columns.
void ChatLine::layOut(qreal width, const QPointF& origin)
{
    if (m_cells.isEmpty())
        return;
    m_width = width;
    m_bounds.moveTopLeft(origin);
    m_dCellsTop = origin.y();
    m_bLaidOut = true;
    const QVector<qreal> widths = ColumnWidths(width);
    const int paneWidth = ChatPaneMetrics::Width(int(width));
    QVector<qreal> xs(m_cells.size());
    qreal maxAscent = 0.0;
    // Widths go first, since a cell's size may depend on its width; the greatest ascent must be
    // known before any cell can be put on the common baseline.
    for (int i = 0; i < m_cells.size(); ++i) {
        m_cells[i]->applyWidth(widths[i]);
        xs[i] = origin.x() + ColumnOffset(i, widths[i], paneWidth);
        maxAscent = std::max(maxAscent, m_cells[i]->baselineAscent());
    }
    qreal height = 0.0;
    for (int i = 0; i < m_cells.size(); ++i) {
        ChatLineContent* cell = m_cells[i];
        // With ascents of 12 and 9 the second cell goes 3 lower, so both first lines share a
        // baseline.
        cell->setPos(xs[i], origin.y() + maxAscent - cell->baselineAscent() + VerticalShift(i));
        const QRectF rect = cell->sceneBoundingRect();
        height = std::max(height, rect.top() - origin.y() + rect.height());
    }
    m_bounds.setSize(QSizeF(width, std::max(height, 0.0)));
}

// m_dCellsTop is left alone, because the cells have not moved: it still tells FollowBounds() how
// far they must go.
void ChatLine::estimate(qreal width, const QPointF& origin)
{
    m_width = width;
    m_bLaidOut = false;
    const QVector<qreal> widths = ColumnWidths(width);
    qreal height = 0.0;
    for (int i = 0; i < m_cells.size(); ++i) {
        m_cells[i]->markStale();
        height = std::max(height, m_cells[i]->estimatedHeight(widths[i]) + VerticalShift(i));
    }
    m_bounds = QRectF(origin, QSizeF(width, height));
}

void ChatLine::moveVertically(qreal deltaY)
{
    m_bounds.translate(0, deltaY);
    FollowBounds();
}

void ChatLine::moveTopTo(qreal y)
{
    m_bounds.moveTop(y);
    // The first cell speaks for all, as cells enter and leave a scene together. Off screen only
    // the bounds move, which keeps shifting a long run of rows cheap.
    if (!m_cells.isEmpty() && m_cells.first()->scene())
        FollowBounds();
}

void ChatLine::FollowBounds()
{
    const qreal delta = m_bounds.top() - m_dCellsTop;
    if (delta == 0.0)
        return;
    // A relative move keeps the baseline and picture shifts that the layout gave each cell.
    for (ChatLineContent* cell : m_cells)
        cell->moveBy(0, delta);
    m_dCellsTop = m_bounds.top();
}

qreal ChatLine::ColumnWidth(int column, qreal available, qreal stretch) const
{
    const ColumnSpec& spec = m_columns[column];
    return spec.policy == ColumnPolicy::Fixed ? spec.size : spec.size / stretch * available;
}

qreal ChatLine::ColumnOffset(int column, qreal columnWidth, int paneWidth) const
{
    const ChatLineContent* cell = m_cells[column];
    const qreal width = cell->boundingRect().width();
    // A picture row: the loading indicator stands beside the picture.
    if (m_cells.size() == 2) {
        // In a pane 600 wide, an indicator of 20 before an own-side picture of 200 starts at 600 -
        // 227 - 20 = 353 and ends at 373, where the picture begins.
        const ChatLineContent* other = m_cells[1 - column];
        if (column == 0 && other->type() == ChatLineContent::KindImage)
            return paneWidth - (other->boundingRect().width() + kOwnSideGap) - width;
        if (column == 1 && other->type() == ChatLineContent::KindImage)
            return other->boundingRect().width() + kOwnSideGap;
    }
    switch (m_columns[column].align) {
    case CellAlign::Left:
        return 0.0;
    case CellAlign::Center:
        return (paneWidth - width) * 0.5 - 10;
    case CellAlign::Right:
        return columnWidth - width;
    case CellAlign::OwnSide: {
        const QFontMetricsF metrics(cell->cellFont());
        const int measure = cell->type() == ChatLineContent::KindTime
            ? int(metrics.horizontalAdvance(cell->plainText() + QStringLiteral("xxxx")) + 4)
            : int(width + kOwnSideGap);
        // A cell too wide for the pane starts at the left edge: pane 200, cell 190 and gap 27 give
        // 0, not -17.
        return std::max(paneWidth - measure, 0);
    }
    }
    return 0.0;
}

qreal ChatLine::VerticalShift(int column) const
{
    if (m_cells.size() != 2)
        return 0.0;
    // The cell after a picture starts half the picture's height down; a height of 75 gives 37, as
    // the fraction is dropped.
    if (column == 1 && m_cells[0]->type() == ChatLineContent::KindImage)
        return int(m_cells[0]->boundingRect().height() * 0.5);
    if (column == 0 && m_columns[1].align == CellAlign::OwnSide
        && m_cells[1]->type() == ChatLineContent::KindImage)
        return int(m_cells[1]->boundingRect().height() * 0.5);
    return 0.0;
}

void ChatLine::setRowIndex(int row)
{
    m_dwRow = row;
    for (int column = 0; column < m_cells.size(); ++column)
        m_cells[column]->setGridIndex(row, column);
}

void ChatLine::setOnScreen(bool onScreen)
{
    if (onScreen != m_bOnScreen) {
        for (ChatLineContent* cell : m_cells)
            cell->setOnScreen(onScreen);
    }
    m_bOnScreen = onScreen;
}

void ChatLine::setCellsVisible(bool visible)
{
    for (ChatLineContent* cell : m_cells)
        cell->setVisible(visible);
}

void ChatLine::addToScene(QGraphicsScene* scene)
{
    if (!scene)
        return;
    // Cells left behind are moved before they join the scene, so none shows at its old place.
    FollowBounds();
    for (ChatLineContent* cell : m_cells) {
        if (cell->scene() != scene)
            scene->addItem(cell);
    }
}

void ChatLine::removeFromScene()
{
    // Removing an item hands its ownership back, so the cells remain the row's to delete.
    for (ChatLineContent* cell : m_cells) {
        if (QGraphicsScene* scene = cell->scene())
            scene->removeItem(cell);
    }
}

void ChatLine::clearSelection()
{
    for (ChatLineContent* cell : m_cells)
        cell->clearSelection();
}

void ChatLine::setSelectionFocus(bool focused)
{
    for (ChatLineContent* cell : m_cells)
        cell->setSelectionFocus(focused);
}

void ChatLine::applyFont(const QFont& font)
{
    for (ChatLineContent* cell : m_cells)
        cell->applyFont(font);
}

int ChatLine::singleCellType() const
{
    return m_cells.size() == 1 ? m_cells.first()->type() : 0;
}

QString ChatLine::firstCellText() const
{
    return m_cells.isEmpty() ? QString() : m_cells.first()->plainText();
}

bool ChatLine::topIsAbove(const std::shared_ptr<ChatLine>& row, qreal y)
{
    return row->m_bounds.top() < y;
}

bool ChatLine::bottomIsAbove(const std::shared_ptr<ChatLine>& row, qreal y)
{
    // Strictly above: a row from 100 to 120 is not above 120, so a lower-bound search for 120
    // stops at it. The search needs bottoms that never decrease down the rows.
    return row->m_bounds.top() + row->m_bounds.height() < y;
}

bool ChatLine::rowIsBefore(const std::shared_ptr<ChatLine>& a, const std::shared_ptr<ChatLine>& b)
{
    return a->m_dwRow < b->m_dwRow;
}
