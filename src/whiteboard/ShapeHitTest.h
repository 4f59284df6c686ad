#pragma once

#include "whiteboard/WhiteboardModel.h"

#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QSize>
#include <QString>

class Text;

// What lies under the pointer on a board, in board units (p is a board
// point, `board` the board's size in pixels). The text boxes measure the
// text in pixels of the board and take its width back into board units,
// while ascent and descent stay pixels: that is how every client of this
// service has always picked texts, and the boxes are left so.
namespace ShapeHitTest {

// Where hovering picks a text up to drag it; edges included.
QRect TextHoverBox(const Text& text, const QSize& board);
// Where the eraser finds a text; edges included.
QRect TextEraserBox(const Text& text, const QSize& board);
// Whether p lies in the polygon (odd-even rule) once it is grown to at
// least 21 units each way, so that a thin or short stroke can be hit.
bool HitsStroke(QPolygon polygon, QPoint p);
// The shape id the eraser picks at p: the oldest shape under it (a whole
// stroke counts as one), or an empty id.
QString EraserTarget(const ShapeStack& stack, QPoint p, const QSize& board, bool smoothing,
    const CurveGenerate& curves);
// The oldest text whose hover box holds p, or null.
Text* HoveredText(const ShapeStack& stack, QPoint p, const QSize& board);

} // namespace ShapeHitTest
