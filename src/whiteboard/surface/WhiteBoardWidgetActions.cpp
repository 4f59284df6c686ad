// The whiteboard surface's undo, redo and reset, the repaint on the boards'
// changes, the laser pointer and the view's zoom and offsets.

#include "whiteboard/surface/WhiteBoardWidget.h"

#include "core/Timings.h"
#include "data/DataManager.h"

#include <QDebug>

namespace {

constexpr int kLaserSendMs = 100;
constexpr int kLaserHideMs = 1000;

enum BoardActionCode
{
    ActionUndo = 1,
    ActionRedo = 2,
    ActionReset = 3,
};

} // namespace

// Whether the own undo (redo) of the board on show has something to move;
// without the whiteboard right nothing happens, without a log.
bool WhiteBoardWidget::PrepareBoardAction(const char* name, bool redo) const
{
    if (!HasWhiteboardRight())
        return false;
    const QString board = CurrentBoard();
    qDebug() << "into" << name << ", and m_CurrWhiteboardId:" << board;
    const ShapeStack* stack = board.isEmpty()
        ? nullptr
        : (redo ? m_pModel->GetRedoStack(board, false) : UndoStack(false));
    if (!stack) {
        qDebug() << "in" << name << "and the stack is null";
        return false;
    }
    if (stack->empty()) {
        qDebug() << "in" << name << "and the stack is empty";
        return false;
    }
    return true;
}

// The model moves the top unit (a whole unsmoothed stroke, or one shape)
// and announces the change, which repaints the board.
void WhiteBoardWidget::Undo()
{
    if (!PrepareBoardAction("Undo", false))
        return;
    m_pModel->RemoteUndo(CurrentBoard());
    if (DataManager* data = Data())
        emit data->LocalRedoUndoAction(ActionUndo);
}

void WhiteBoardWidget::Redo()
{
    if (!PrepareBoardAction("Redo", true))
        return;
    m_pModel->RemoteRedo(CurrentBoard());
    if (DataManager* data = Data())
        emit data->LocalRedoUndoAction(ActionRedo);
}

void WhiteBoardWidget::Reset()
{
    if (!PrepareBoardAction("Reset", false))
        return;
    m_pModel->RemoteReset(CurrentBoard());
    if (DataManager* data = Data())
        emit data->LocalRedoUndoAction(ActionReset);
}

// The registry's word that a board changed. The surface follows its boards
// itself (OnBoardChanged) and repaints only what changed; without boards it
// has nothing else to go by.
void WhiteBoardWidget::OnRemoteUpdate()
{
    if (!m_pModel)
        update();
}

// A peer's shape is drawn on top of the board's images and repaints only
// where it lies, as an undo and an erase repaint where the shapes lay;
// anything else draws the board anew.
void WhiteBoardWidget::OnBoardChanged(const QString& whiteboardId)
{
    if (whiteboardId == CurrentBoard())
        FollowBoard(false);
}

// The next slice of a board being drawn. The event loop handles what came
// in between two slices: a slice drawn in this pass of the loop already
// (the board drawn anew by a repaint, say) puts this one off to the next.
void WhiteBoardWidget::DrawBoardOn()
{
    if (!m_pModel)
        return;
    if (m_bDrawnInPass) {
        m_DrawOnTimer.start();
        return;
    }
    FollowBoard(true);
}

void WhiteBoardWidget::FollowBoard(bool drawOn)
{
    const QString board = CurrentBoard();
    const ShapeStack* stack = UndoStack(false);
    // Drawn for another view, the board is drawn anew by the next repaint.
    if (!stack || !m_Raster.IsValidFor(RasterView())) {
        m_Raster.Invalidate();
        update();
        return;
    }
    m_Raster.SetSlice(
        Timings::Instance().boardSliceMs, Timings::Instance().boardSliceEntries);
    NoteBoardDrawn();
    CurveGenerate& curves = m_pModel->GetCurveGenerate();
    const quint64 edit = m_pModel->LastEdit(board);
    const std::optional<WhiteboardModel::Erasure> erasure = m_pModel->LastErasure(board);
    const std::optional<QRect> area = drawOn ? m_Raster.DrawOn(*stack, curves, edit, erasure)
                                             : m_Raster.Follow(*stack, curves, edit, erasure);
    if (area && m_Raster.IsValidFor(RasterView()))
        update(*area);
    else
        update();
}

// Cleared by an event posted now, which the loop delivers in its next pass;
// one posted before, which may come in this pass still, leaves it be.
void WhiteBoardWidget::NoteBoardDrawn()
{
    m_bDrawnInPass = true;
    const quint64 drawing = ++m_dwDrawings;
    QMetaObject::invokeMethod(
        this,
        [this, drawing] {
            if (drawing == m_dwDrawings)
                m_bDrawnInPass = false;
        },
        Qt::QueuedConnection);
}

// What was picked out on the page before belongs to that page.
void WhiteBoardWidget::OnBoardShown(const QString&)
{
    m_strSelectedShapeId.clear();
    if (!m_bTextMoving)
        m_strMovingTextId.clear();
    m_Raster.Invalidate();
    update();
}

void WhiteBoardWidget::SetShape4LaserPointer()
{
    SetShapeType(ToolLaserPointer);
    m_LaserSendTimer.start(kLaserSendMs);
}

// At most ten positions a second, only when the pointer moved, and none
// from left of or above the page.
void WhiteBoardWidget::NotifyLaserPointPos()
{
    const QPoint point = m_vPoint4LasterPoint;
    if (point.x() < 0 || point.y() < 0 || point == m_ptLastLaserSent)
        return;
    m_LaserMarker.hide();
    qDebug() << "m_vPoint4LasterPoint:" << point;
    m_ptLastLaserSent = point;
    if (DataManager* data = Data())
        emit data->NotifyLaserPointPos(point);
}

// A peer's pointer stays while its points keep coming, and goes about a
// second after the last.
void WhiteBoardWidget::OnRemoteLaserPoint(const QPoint& point, const QString& presentationId)
{
    m_LaserHideTimer.start(kLaserHideMs);
    const DataManager* data = Data();
    const QString shown = data ? data->GetPresentationIdByWhiteboardId(CurrentBoard()) : QString();
    if (!presentationId.isEmpty() && presentationId != shown)
        return;
    const QSize board = BoardPixels();
    if (m_dScale == 1.0) {
        m_LaserMarker.move(board.width() * point.x() / 800, board.height() * point.y() / 600);
    } else {
        m_LaserMarker.move(int(board.width() * point.x() * m_dScale / 800.0),
            int(board.height() * point.y() * m_dScale) / 600);
    }
    m_LaserMarker.show();
}

void WhiteBoardWidget::HideLaserPointPos()
{
    m_LaserMarker.hide();
}

void WhiteBoardWidget::StopLasterPointTimer()
{
    m_LaserSendTimer.stop();
    m_LaserMarker.hide();
    setCursor(Qt::ArrowCursor);
}

void WhiteBoardWidget::OnScaleChanged(double scale)
{
    m_dScale = scale;
    if (scale == 1.0) {
        m_ptOrigin = QPointF();
        m_ptShift = QPointF();
    }
    update();
}

void WhiteBoardWidget::OnShiftPosNotify(const QPointF& origin, const QPointF& shift)
{
    m_ptOrigin = origin;
    m_ptShift = shift;
}
