// The whiteboard surface's text box, the texts and shapes under the pointer,
// text dragging and the eraser.

#include "whiteboard/surface/WhiteBoardWidget.h"

#include "core/Utilities.h"
#include "data/DataManager.h"
#include "whiteboard/ShapeHitTest.h"
#include "whiteboard/Text.h"

#include <QDebug>
#include <QMouseEvent>

#include <vector>

namespace {

// OpenTextBox fills %1 with the font's pixel size and %2 with the colour's name, in that order, so
// the two markers must keep their numbers.
const char kOpenBoxStyle[]
    = "#PainterTextEdit{border-style:dashed;border-width:2px;border-color:rgb(127,127,172);"
      "background-color:#ffffff;;font:%1px Microsoft YaHei;color:%2;margin:0px;padding:0px;}";

// The cast is unchecked: call it only for press, double click and move events, which Qt delivers
// to a widget as QMouseEvent.
QPoint PositionOf(const QEvent* event)
{
    return static_cast<const QMouseEvent*>(event)->pos();
}

} // namespace

// Font sizes are meant for a board 600 pixels high and grow with the surface: a size of 20 on a
// surface 900 high at scale 1.0 gives 30. A font set in points reports a pixel size of -1, so the
// result is not positive and the font stays as it is.
QFont WhiteBoardWidget::TextBoxFont() const
{
    QFont font = m_TextEdit.font();
    const int pixelSize = int(font.pixelSize() * height() * m_dScale / 600.0);
    if (pixelSize > 0)
        font.setPixelSize(pixelSize);
    return font;
}

// With the whiteboard right the surface watches its own pointer first: the
// text box opens and commits here, and a text under the pointer is picked
// up and dragged instead of drawing.
bool WhiteBoardWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != this || !Data() || PaletteZooming() || !HasWhiteboardRight())
        return QWidget::eventFilter(watched, event);
    // Set by an earlier hover in OnShapeHighlight4Text, so a press picks up the text the last move
    // found.
    const bool textUnderPointer = !m_strMovingTextId.isEmpty();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // From this press until FinishTextDrag, moves drag the text instead of looking for another
        // one.
        m_bTextMoving = textUnderPointer;
        // With the box already open, a press under any tool goes to ActiveTextEdit, which commits
        // it. Returning true keeps the press from also starting a shape.
        if (!textUnderPointer && (m_vShapeType == ShapeText || m_TextEdit.isVisible())) {
            ActiveTextEdit(PositionOf(event));
            return true;
        }
        break;
    case QEvent::MouseButtonDblClick:
        if (m_vShapeType != ShapeEraser && m_vShapeType != ToolZoomIn && m_vShapeType != ToolZoomOut
            && !textUnderPointer) {
            ActiveTextEdit(PositionOf(event));
            return true;
        }
        break;
    case QEvent::MouseMove:
        if (m_vShapeType == ShapeEraser || m_vShapeType == ToolLaserPointer || m_bDrawing)
            break;
        // A hover is passed on after the highlight is set, while a move that drags a text ends
        // here.
        if (!m_bTextMoving) {
            OnShapeHighlight4Text(OwnerMapping(PositionOf(event)));
        } else if (textUnderPointer) {
            OnShapeMovement4Text(OwnerMapping(PositionOf(event)));
            return true;
        }
        break;
    case QEvent::Leave:
        // During a drag the id must survive the pointer leaving the surface, or MovingText would
        // no longer find the text.
        if (!m_bTextMoving) {
            m_strMovingTextId.clear();
            if (UnShapeHighlight4Text())
                update();
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// A text is never kept on no page: without a page on show the box neither
// opens nor commits.
void WhiteBoardWidget::ActiveTextEdit(QPoint pos)
{
    const QString board = CurrentBoard();
    if (board.isEmpty()) {
        qDebug() << "in ActiveTextEdit, no page on show: the text box stays as it is";
        return;
    }
    // The position counts only for opening; an open box is committed wherever the pointer is.
    if (m_TextEdit.isHidden())
        OpenTextBox(pos);
    else
        CommitTextBox(board);
}

// The box opens where the pointer was pressed and may grow to the board's
// right and bottom edges.
void WhiteBoardWidget::OpenTextBox(QPoint pos)
{
    // The anchor is kept in board coordinates for the shape that CommitTextBox makes, while the
    // box itself is placed in the widget's pixels.
    m_ptTextAnchor = PixelToBoard(pos);
    qDebug() << "into ActiveTextEdit, _relatePoint:" << pos;
    m_TextEdit.move(pos);
    m_TextEdit.SetGrowthLimits(width() - pos.x(), height() - pos.y());
    // The same 600-pixel base as in TextBoxFont: size 24 on a surface 900 high at scale 1.0 shows
    // as 36 pixels.
    const int pixels = int(m_TextEdit.FontSize() * height() * m_dScale / 600.0);
    m_TextEdit.setStyleSheet(QString::fromLatin1(kOpenBoxStyle).arg(pixels).arg(m_strColor));
    m_TextEdit.setFocus(Qt::OtherFocusReason);
    m_TextEdit.show();
}

// Turns the typed text into a shape on the board and announces it; an empty box is only hidden.
void WhiteBoardWidget::CommitTextBox(const QString& whiteboardId)
{
    const bool typed = !m_TextEdit.toPlainText().isEmpty();
    if (typed) {
        const QString text = m_TextEdit.GetAmendText();
        qDebug() << "in whiteboard eventFilter, plain text:" << text;
        auto shape = std::make_unique<Text>();
        shape->SetShapeId(NewUuidString());
        shape->SetWhiteboardId(whiteboardId);
        shape->SetOwner(m_pOwnerWidget);
        shape->SetText(text);
        shape->SetStyle(m_PenColor, m_FillColor, m_dwPenWidth);
        shape->SetTextColorName(m_strColor);
        shape->SetFontSize(m_TextEdit.FontSize());
        shape->SetPoints(m_ptTextAnchor, m_ptTextAnchor, false);
        // Taken before the shape is moved into the stack, as the pointer is null afterwards.
        const ShapeRecord record = ShapeRecord::FromShape(*shape, m_strColor);
        Push(whiteboardId, std::move(shape));
        m_ptTextAnchor = QPoint();
        update();
        if (DataManager* data = Data())
            emit data->LocalNewShape(record);
    }
    m_TextEdit.hide();
    if (typed)
        m_TextEdit.clear();
}

// Picks out only the shapes of shapeId (none for an empty id), the texts
// alone or every kind; true when a colour changed.
bool WhiteBoardWidget::HighlightOnly(const QString& shapeId, bool textsOnly)
{
    ShapeStack* stack = UndoStack(false);
    if (!stack)
        return false;
    // Positions in the stack of the shapes whose colour changed, so that the raster repaints those
    // alone.
    std::vector<size_t> changed;
    for (size_t i = 0; i < stack->size(); ++i) {
        Shape& shape = *(*stack)[i];
        if (textsOnly && shape.GetType() != ShapeText)
            continue;
        // Restoring comes first for every shape but the wanted one, so at most the shapes carrying
        // shapeId stay picked out.
        if (shapeId.isEmpty() || shape.GetShapeId() != shapeId) {
            if (shape.Restore())
                changed.push_back(i);
        } else if (shape.GetPenColor() != Shape::kHighlightColor) {
            // Reached only when the shape does not have the highlight colour yet, so moving on
            // over the same shape causes no repaint.
            shape.Highlight();
            changed.push_back(i);
        }
    }
    if (!changed.empty())
        m_Raster.Repaint(*stack, m_pModel->GetCurveGenerate(), changed);
    return !changed.empty();
}

void WhiteBoardWidget::OnShapeHighlight4Text(QPoint point)
{
    const ShapeStack* stack = UndoStack(false);
    if (!stack || stack->empty())
        return;
    const Text* hit = ShapeHitTest::HoveredText(*stack, point, BoardPixels());
    // With no text hit the id is empty, and HighlightOnly then restores all the texts.
    m_strMovingTextId = hit ? hit->GetShapeId() : QString();
    // Where in the text it was taken hold of: a pointer at (110, 55) over a text starting at (100,
    // 50) gives (10, 5). A drag to (210, 155) then puts the start at (200, 150), without a jump.
    if (hit)
        m_ptGrabOffset = point - hit->GetStartPoint();
    if (HighlightOnly(m_strMovingTextId, true))
        update();
    if (hit)
        setCursor(Qt::SizeAllCursor);
    else
        ApplyToolCursor(m_vShapeType);
}

// Leaves the repaint to the caller, who learns from the result whether one is needed.
bool WhiteBoardWidget::UnShapeHighlight4Text()
{
    return HighlightOnly(QString(), true);
}

// Looked up by id on each call, so a text that has left the undo stack gives null and not a stale
// pointer. The stack keeps ownership.
Text* WhiteBoardWidget::MovingText() const
{
    const ShapeStack* stack = UndoStack(false);
    if (!stack || m_strMovingTextId.isEmpty())
        return nullptr;
    for (const auto& shape : *stack) {
        if (shape->GetShapeId() == m_strMovingTextId && shape->GetType() == ShapeText)
            return static_cast<Text*>(shape.get());
    }
    return nullptr;
}

// While a text is dragged it is painted apart from the board's images.
void WhiteBoardWidget::OnShapeMovement4Text(QPoint point)
{
    Text* text = MovingText();
    if (!text)
        return;
    text->SetPoints(point - m_ptGrabOffset, point - m_ptGrabOffset, false);
    // The images are dropped once, at the first move, as they may still show the text at its old
    // place.
    if (!m_bTextDragged) {
        m_bTextDragged = true;
        m_Raster.Invalidate();
    }
    repaint();
}

void WhiteBoardWidget::FinishTextDrag()
{
    // The record must be taken before the id is cleared, since MovingText searches by that id.
    const Text* text = MovingText();
    const ShapeRecord record
        = text ? ShapeRecord::FromShape(*text, text->GetTextColorName()) : ShapeRecord();
    m_bTextMoving = false;
    m_strMovingTextId.clear();
    m_bTextDragged = false;
    // Dropped again so that the next drawing of the board takes in the text at its new place.
    m_Raster.Invalidate();
    update();
    if (DataManager* data = Data())
        emit data->LocalShapeMove(record);
}

// The eraser's counterpart of OnShapeHighlight4Text: shapes of every kind can be picked out, and
// the id kept here is the one Erase removes.
void WhiteBoardWidget::OnShapeHighlight(QPoint point)
{
    qDebug() << "into WhiteBoardWidget::OnShapeHighlight";
    const ShapeStack* stack = UndoStack(false);
    if (!stack || stack->empty())
        return;
    m_strSelectedShapeId = ShapeHitTest::EraserTarget(
        *stack, point, BoardPixels(), Smoothing(), m_pModel->GetCurveGenerate());
    if (HighlightOnly(m_strSelectedShapeId, false))
        update();
}

// The erased shape goes to the redo stack; its message goes out even when
// a peer's erase took it away first.
void WhiteBoardWidget::Erase()
{
    const QString id = m_strSelectedShapeId;
    if (id.isEmpty())
        return;
    // The colours are restored while the shape is still in the undo stack, which is the only one
    // HighlightOnly goes through; otherwise the shape would leave in the highlight colour.
    HighlightOnly(QString(), false);
    m_pModel->EraserShapeById(CurrentBoard(), id);
    m_strSelectedShapeId.clear();
    update();
    if (DataManager* data = Data())
        emit data->LocalShapeEraser(id);
}
