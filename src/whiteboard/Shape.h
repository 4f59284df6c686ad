#pragma once

#include "whiteboard/BoardCanvas.h"

#include <QColor>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

class QPainter;

// The type codes of the shape kinds; the palette's tool codes use the same
// numbers.
enum ShapeType
{
    ShapeRectangle = 1,
    ShapeLine = 2,
    ShapePen = 3,
    ShapeText = 4,
    ShapeEraser = 5,
};

// The palette's tools: the shape kinds, and three tools that draw nothing.
enum ToolCode
{
    ToolNone = 0,
    ToolLaserPointer = 6,
    ToolZoomIn = 7,
    ToolZoomOut = 8,
};

// One figure on a whiteboard, in board units (800 by 600 per page whatever
// the size on screen). Shapes are plain values owned by the stack that holds
// them (WhiteboardModel); a shape is not a QObject, since a board easily holds
// a million stroke segments.
class Shape
{
public:
    Shape() = default;
    Shape(const Shape&) = delete;
    Shape& operator=(const Shape&) = delete;
    virtual ~Shape();

    virtual int GetType() const = 0;
    // Paints the shape for the canvas; the view's offset and zoom are the
    // painter's transform.
    virtual void Draw(QPainter* painter, const BoardCanvas& canvas) const = 0;
    // Only a Text keeps a text; the other kinds ignore it.
    virtual void SetText(const QString& text);
    virtual QString GetText() const;

    // With square set, the end moves onto the square spanned from start by
    // the shorter of the two sides.
    void SetPoints(QPoint start, QPoint end, bool square);
    QPoint GetStartPoint() const { return m_ptStart; }
    QPoint GetEndPoint() const { return m_ptEnd; }

    void SetStyle(const QColor& pen, const QColor& fill, int width);
    QColor GetPenColor() const { return m_PenColor; }
    QColor GetFillColor() const { return m_FillColor; }
    int GetLineWidth() const { return m_dwLineWidth; }
    // The line width as painted: a peer's width is held within what a
    // board can show.
    int PaintedLineWidth() const;
    // The pen while the shape is picked out under the pointer: the own
    // colour is kept aside and given back by Restore (which says whether the
    // pen changed). Nothing of this leaves the client.
    void Highlight();
    bool Restore();
    QColor GetSavedPenColor() const { return m_SavedPenColor; }
    static const QColor kHighlightColor;
    // The saved colour of a shape that was never highlighted.
    static const QColor kNothingSaved;

    // A board point in the canvas's pixels, cut toward zero; (0, 0), and
    // every point on a canvas without pixels, stay as they are. At every
    // zoom the page picture's size is the one that counts: the zoom itself
    // is the painter's.
    static QPoint MapToBoard(QPoint point, const QSize& pixels);

    void SetWhiteboardId(const QString& id) { m_strWhiteboardId = id; }
    QString GetWhiteboardId() const { return m_strWhiteboardId; }
    void SetShapeId(const QString& id) { m_strShapeId = id; }
    QString GetShapeId() const { return m_strShapeId; }
    // The colour name a text was written with, as the text-move message
    // sends it back.
    void SetTextColorName(const QString& name) { m_strTextColor = name; }
    QString GetTextColorName() const { return m_strTextColor; }
    void SetFontSize(int size) { m_dwFontSize = size; }
    int GetFontSize() const { return m_dwFontSize; }

    // The page view whose size is the board's pixel size. Guarded: the view
    // may go before the shapes of a lesson do.
    void SetOwner(QObject* owner) { m_pOwner = owner; }
    QObject* GetOwner() const { return m_pOwner; }

    // A Pen from (0,0) to (0,0): it paints nothing and delimits a stroke.
    bool IsStrokeMarker() const;

private:
    QPoint m_ptStart;
    QPoint m_ptEnd;
    QString m_strWhiteboardId;
    QString m_strShapeId;
    QString m_strTextColor;
    int m_dwLineWidth = 3;
    int m_dwFontSize = 18;
    QColor m_PenColor;
    QColor m_FillColor;
    QColor m_SavedPenColor = kNothingSaved;
    QPointer<QObject> m_pOwner;

protected:
    // The painter set up as every kind draws: antialiased, the pen colour
    // (or `color` when given) at `width` with the cap and join, the fill.
    void PreparePainter(QPainter* painter, double width, Qt::PenCapStyle cap, Qt::PenJoinStyle join,
        const QColor& color = QColor()) const;
};
