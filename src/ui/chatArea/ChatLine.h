#pragma once

#include "ui/chatArea/ColumnSpec.h"

#include <QRectF>
#include <QVector>

#include <memory>

class ChatLineContent;
class QFont;
class QGraphicsScene;

// One row of the chat log: its cells side by side, one per column. The row
// owns its cells (graphics items of the log's scene while the row is on
// screen), gives each its width and place, and passes selection and
// visibility changes on to them. A row off screen may only be estimated:
// its bounds are a guess until it is laid out, and its cells are placed
// only when it comes into the scene. Rows are held by shared pointer; the
// cells die with the row. GUI thread only.
class ChatLine
{
public:
    ChatLine();
    virtual ~ChatLine();
    ChatLine(const ChatLine&) = delete;
    ChatLine& operator=(const ChatLine&) = delete;

    // Adds a last column; a null cell adds nothing.
    void appendCell(ChatLineContent* cell, const ColumnSpec& spec);
    // Gives every cell its width and position for a row of `width` whose
    // top-left corner is `origin`, and takes the row's bounds from them.
    void layOut(qreal width, const QPointF& origin);
    // Bounds of a guessed height for a row of `width` at `origin`, without
    // laying any cell out; the row counts as not laid out until layOut().
    void estimate(qreal width, const QPointF& origin);
    // Whether the bounds come from a layout at layoutWidth().
    bool isLaidOut() const { return m_bLaidOut; }
    QRectF bounds() const { return m_bounds; }
    // The width of the last layout or estimate.
    qreal layoutWidth() const { return m_width; }
    // Moves every cell, and the bounds, down by `deltaY` without laying the
    // row out again.
    void moveVertically(qreal deltaY);
    // Moves the bounds to the top `y`; the cells follow when they are in a
    // scene, or when the row is next added to one.
    void moveTopTo(qreal y);

    int columnCount() const { return m_cells.size(); }
    // Null for a column the row does not have.
    ChatLineContent* cellAt(int column) const;
    // The first cell whose scene rectangle holds `scenePos`, or null.
    ChatLineContent* cellAtScenePos(const QPointF& scenePos) const;

    void setRowIndex(int row);
    int rowIndex() const { return m_dwRow; }
    void setOnScreen(bool onScreen);
    bool isOnScreen() const { return m_bOnScreen; }
    // Shows or hides every cell.
    void setCellsVisible(bool visible);
    void addToScene(QGraphicsScene* scene);
    void removeFromScene();
    void clearSelection();
    void setSelectionFocus(bool focused);
    void applyFont(const QFont& font);

    // The kind of the only cell, or 0 for a row of several cells.
    int singleCellType() const;
    QString firstCellText() const;

    // The orders of the log's searches over its rows, which lie top to
    // bottom in row order.
    static bool topIsAbove(const std::shared_ptr<ChatLine>& row, qreal y);
    static bool bottomIsAbove(const std::shared_ptr<ChatLine>& row, qreal y);
    static bool rowIsBefore(const std::shared_ptr<ChatLine>& a, const std::shared_ptr<ChatLine>& b);

private:
    QVector<qreal> ColumnWidths(qreal width) const;
    qreal ColumnWidth(int column, qreal available, qreal stretch) const;
    qreal ColumnOffset(int column, qreal columnWidth, int paneWidth) const;
    qreal VerticalShift(int column) const;
    void FollowBounds();

    int m_dwRow = -1;
    QVector<ChatLineContent*> m_cells;
    QVector<ColumnSpec> m_columns;
    qreal m_width = 100.0;
    QRectF m_bounds;
    qreal m_dCellsTop = 0.0; // the top the cells were last placed for
    bool m_bLaidOut = false;
    bool m_bOnScreen = false;
    static constexpr qreal kColumnSpacing = 15.0;
};

using ChatLinePtr = std::shared_ptr<ChatLine>;
