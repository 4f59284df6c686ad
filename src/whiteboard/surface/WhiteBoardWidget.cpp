/*
 * Turns mouse drags on the board into shapes and paints the board from cached images. A press
 * clears the redo stack and begins a shape, moves extend it, and the release either drops it or
 * commits it to its board's undo stack and then announces it to the data layer. Until then the
 * shape lives only in this widget's members, so painting combines the raster's images of the stack
 * with a live layer on top. The model supplies the stacks, the smoothing setting and the shared
 * curve points; changes to it lead back here through its signals.
 */
#include "whiteboard/surface/WhiteBoardWidget.h"

#include "app/Nexus.h"
#include "core/ClassroomTypes.h"
#include "core/Timings.h"
#include "core/Utilities.h"
#include "data/DataManager.h"
#include "whiteboard/Line.h"
#include "whiteboard/Pen.h"
#include "whiteboard/Rectangel.h"
#include "whiteboard/Text.h"

#include <QDebug>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <cstdlib>

namespace {

const char kTextBoxStyle[]
    = "#PainterTextEdit{border-style:dashed;border-width:2px;border-color:rgb(127,127,172);"
      "background-color:#ffffff;;font:18px Microsoft YaHei;color:#aaaaaa;margin:0px;"
      "padding:0px;color:#000000;}";
const char kLaserMarkerStyle[]
    = "QPushButton{image: url(:resource/whiteboard/x1/lasterpoint.png);border:0px;}";
const char kEraserCursor[] = ":/resource/whiteboard/x1/eraser.png";
const char kLaserCursor[] = ":/resource/whiteboard/x1/lasterpoint.png";
// Names the colour m_PenColor starts with: EC, 26, 29 in hex are 236, 38, 41. One is painted with,
// the other goes into messages, so they have to change together.
const QString kStartColor = QStringLiteral("#EC2629");

} // namespace

WhiteBoardWidget::WhiteBoardWidget(QWidget* parent)
    : QWidget(parent)
    , m_PenColor(236, 38, 41)
    , m_FillColor(Qt::transparent)
    , m_strColor(kStartColor)
    , m_LaserMarker(this)
    , m_TextEdit(this)
{
    m_TextEdit.hide();
    m_TextEdit.resize(90, 35);
    m_LaserMarker.hide();
    m_LaserMarker.resize(20, 20);
    m_LaserMarker.setStyleSheet(QString::fromLatin1(kLaserMarkerStyle));
    // The marker is a child lying over the board, so without this it would take the mouse events
    // at its place.
    m_LaserMarker.setAttribute(Qt::WA_TransparentForMouseEvents);
    // Both this sheet and those TextEdit builds select the box by this name; under another name
    // none of them would apply.
    m_TextEdit.setObjectName(QStringLiteral("PainterTextEdit"));
    m_TextEdit.setStyleSheet(QString::fromLatin1(kTextBoxStyle));
    // Has to follow the sheet above: the setter's signal makes TextEdit install a sheet of its own
    // with this colour, which a later setStyleSheet would replace.
    m_TextEdit.setFontColor(kStartColor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The widget filters its own events, so eventFilter sees them before the mouse handlers below
    // do.
    installEventFilter(this);
    // The eraser's highlight and the laser pointer follow the mouse with no button down, and Qt
    // sends such moves only with tracking on.
    setMouseTracking(true);
    setCursor(Qt::ArrowCursor);
    connect(this, &WhiteBoardWidget::RemoteUpdate, this, &WhiteBoardWidget::OnRemoteUpdate);
    connect(this, &WhiteBoardWidget::RemoteLaserPoint, this, &WhiteBoardWidget::OnRemoteLaserPoint);
    connect(this, &WhiteBoardWidget::ScaleChanged, this, &WhiteBoardWidget::OnScaleChanged);
    connect(this, &WhiteBoardWidget::ShiftPosNotify, this, &WhiteBoardWidget::OnShiftPosNotify);
    connect(&m_LaserSendTimer, &QTimer::timeout, this, &WhiteBoardWidget::NotifyLaserPointPos);
    connect(&m_LaserHideTimer, &QTimer::timeout, this, &WhiteBoardWidget::HideLaserPointPos);
    // A heavy stroke's picture came, or the next slice is due: the board
    // draws on from there.
    connect(&m_Raster.Renderer(), &StrokeRenderer::Rendered, this, &WhiteBoardWidget::DrawBoardOn);
    m_DrawOnTimer.setSingleShot(true);
    m_DrawOnTimer.setInterval(0);
    connect(&m_DrawOnTimer, &QTimer::timeout, this, &WhiteBoardWidget::DrawBoardOn);
    // The model is fetched from the registry once, here, while the null data layer makes Data()
    // ask the registry at each call.
    SetLesson(Nexus::GetWhiteboardModel(), nullptr);
}

WhiteBoardWidget::~WhiteBoardWidget() = default;

void WhiteBoardWidget::SetLesson(WhiteboardModel* model, DataManager* data)
{
    // Also keeps a second call with the same model from connecting every slot twice.
    if (m_pModel)
        disconnect(m_pModel, nullptr, this, nullptr);
    m_pModel = model;
    m_pData = data;
    if (model) {
        connect(model, &WhiteboardModel::Changed, this, &WhiteBoardWidget::OnBoardChanged);
        connect(model, &WhiteboardModel::CurrentWhiteboardChanged, this,
            &WhiteBoardWidget::OnBoardShown);
    }
    // The images were drawn from the former model's stacks, so the next paint has to rebuild them.
    m_Raster.Invalidate();
    update();
}

void WhiteBoardWidget::SetOwnerWidget(QWidget* owner)
{
    m_pOwnerWidget = owner;
    update();
}

void WhiteBoardWidget::SetPenColor(const QColor& color, const QString& name)
{
    m_PenColor = color;
    m_strColor = name;
}

DataManager* WhiteBoardWidget::Data() const
{
    return m_pData ? m_pData.data() : Nexus::GetDataManager();
}

// Empty when there is no model or no board on show. A non-empty result therefore also proves
// m_pModel set, which the callers rely on when they use the model without a check of their own.
QString WhiteBoardWidget::CurrentBoard() const
{
    return m_pModel ? m_pModel->CurrentWhiteboardId() : QString();
}

// Null without a board on show; with `create` false the caller must also expect null for a board
// that has no stack, as paintEvent does.
ShapeStack* WhiteBoardWidget::UndoStack(bool create) const
{
    const QString board = CurrentBoard();
    return board.isEmpty() ? nullptr : m_pModel->GetUndoStack(board, create);
}

bool WhiteBoardWidget::Smoothing() const
{
    return m_pModel && m_pModel->Smoothing();
}

bool WhiteBoardWidget::HasWhiteboardRight() const
{
    const DataManager* data = Data();
    return data && (data->Permission() & PermissionWhiteboard);
}

// The palette's zoom tools leave the pointer to the page beneath.
bool WhiteBoardWidget::PaletteZooming() const
{
    const QObject* palette = Nexus::GetPane(Nexus::Pane::PaletteWidget);
    // The property is looked up by name at run time: if the palette had none of this name, the
    // tool would read as 0 without an error.
    const int tool = palette ? palette->property("m_dwShapeType").toInt() : ToolNone;
    return tool == ToolZoomIn || tool == ToolZoomOut;
}

void WhiteBoardWidget::HidePopups() const
{
    // Called by name, so the menu bar's class is not needed here; a renamed slot would show up
    // only as a warning at run time.
    if (QObject* bar = Nexus::GetPane(Nexus::Pane::MenuBar))
        QMetaObject::invokeMethod(bar, "HidePopUpWidget");
}

QSize WhiteBoardWidget::BoardPixels() const
{
    return m_pOwnerWidget ? m_pOwnerWidget->size() : size();
}

// Under a zoom the view's offsets count on both axes, as in painting.
QPoint WhiteBoardWidget::PixelToBoard(QPoint pos) const
{
    const QSize board = BoardPixels();
    // A board without width or height would mean a division by zero below.
    if (board.isEmpty())
        return pos;
    if (m_dScale == 1.0)
        return OwnerMapping(pos);
    // Undoes RasterView's transform, then scales pixels to units. On a 1600 by 1200 board at zoom
    // 2 with offset (-400, -300), pixel (400, 300) gives 800 * 800 / 3200 = 200 and 600 * 600 /
    // 2400 = 150.
    const QPointF offset = m_ptOrigin + m_ptShift;
    return QPoint(int((pos.x() - offset.x()) * 800 / (board.width() * m_dScale)),
        int((pos.y() - offset.y()) * 600 / (board.height() * m_dScale)));
}

QPoint WhiteBoardWidget::OwnerMapping(QPoint pos) const
{
    const QSize board = BoardPixels();
    if (board.isEmpty())
        return pos;
    // Multiplies first, as the integer division cuts off the fraction: at 1600 pixels wide, x =
    // 401 gives 320800 / 1600 = 200, while 401 / 1600 alone would be 0.
    return QPoint(pos.x() * 800 / board.width(), pos.y() * 600 / board.height());
}

BoardCanvas WhiteBoardWidget::Canvas() const
{
    return BoardCanvas { BoardPixels(), m_dScale, Smoothing() };
}

BoardRaster::View WhiteBoardWidget::RasterView() const
{
    QTransform transform;
    // Qt applies the later call to the point first, so the offsets are unscaled pixels: at zoom 2
    // with offset (-30, 10), (100, 50) lands at (170, 110).
    transform.translate(m_ptOrigin.x() + m_ptShift.x(), m_ptOrigin.y() + m_ptShift.y());
    transform.scale(m_dScale, m_dScale);
    return BoardRaster::View { size(), devicePixelRatioF(), transform, Canvas() };
}

void WhiteBoardWidget::SetShape4Rect()
{
    SetShapeType(ShapeRectangle);
}

void WhiteBoardWidget::SetShape4Line()
{
    SetShapeType(ShapeLine);
}

void WhiteBoardWidget::SetShape4Pen()
{
    SetShapeType(ShapePen);
}

void WhiteBoardWidget::SetShape4Text()
{
    SetShapeType(ShapeText);
}

void WhiteBoardWidget::SetShape4Eraser()
{
    SetShapeType(ShapeEraser);
}

void WhiteBoardWidget::SetShapeType(int type)
{
    qDebug() << "into WhiteBoardWidget::SetShapeType, and type:" << type;
    if (type == m_vShapeType)
        return;
    // The order matters: LeaveTool resets the cursor to the arrow, so it must run before
    // ApplyToolCursor, and listeners of the signal already read the new type.
    LeaveTool(m_vShapeType);
    m_vShapeType = type;
    emit ShapeTypeChanged(type);
    ApplyToolCursor(type);
}

void WhiteBoardWidget::LeaveTool(int type)
{
    switch (type) {
    case ShapeText:
        m_TextEdit.hide();
        break;
    case ShapeEraser:
        // What the eraser picked out under the pointer shows as it is again.
        if (HighlightOnly(QString(), false))
            update();
        m_strSelectedShapeId.clear();
        break;
    case ToolLaserPointer:
        m_LaserSendTimer.stop();
        m_LaserMarker.hide();
        break;
    default:
        return;
    }
    setCursor(Qt::ArrowCursor);
}

void WhiteBoardWidget::ApplyToolCursor(int type)
{
    switch (type) {
    case ShapeText:
        setCursor(Qt::IBeamCursor);
        break;
    case ShapeEraser:
        setCursor(QCursor(QPixmap(QString::fromLatin1(kEraserCursor))));
        break;
    case ToolLaserPointer:
        setCursor(QCursor(QPixmap(QString::fromLatin1(kLaserCursor))));
        break;
    case ToolZoomIn:
    case ToolZoomOut:
        setCursor(Qt::OpenHandCursor);
        break;
    default:
        setCursor(Qt::ArrowCursor);
        break;
    }
}

void WhiteBoardWidget::mousePressEvent(QMouseEvent* event)
{
    qDebug() << "into mousePressEvent";
    // Comes before the checks, so a press closes the popups even when the surface does nothing
    // else with it.
    HidePopups();
    if (!m_strMovingTextId.isEmpty())
        return; // a text is picked up (eventFilter)
    if (PaletteZooming()) {
        // An ignored mouse event is passed on by Qt to the parent widget.
        event->ignore();
        return;
    }
    const QString board = CurrentBoard();
    if (board.isEmpty() || m_vShapeType == ToolNone) {
        qDebug() << "into WhiteBoardWidget::mousePressEvent, and m_CurrWhiteboardId is empty or "
                    "shapeType is null.";
        return;
    }
    if (m_vShapeType == ToolLaserPointer || !HasWhiteboardRight())
        return;
    if (m_vShapeType == ShapeEraser) {
        Erase();
        return;
    }
    // Relies on the drawing tools' values lying together from ShapeRectangle to ShapePen. NewShape
    // makes a Line of whatever in that range is neither end.
    if (m_vShapeType < ShapeRectangle || m_vShapeType > ShapePen)
        return; // the text tool works through the text box
    ClearRedo(board);
    BeginShape(board, PixelToBoard(event->pos()));
}

// Every drawing press starts a new branch of the board's history, even
// when the shape it begins is dropped for having no extent.
void WhiteBoardWidget::ClearRedo(const QString& whiteboardId)
{
    // Does not create a stack, since a missing one has nothing to clear.
    ShapeStack* redo = m_pModel->GetRedoStack(whiteboardId, false);
    if (!redo)
        return;
    while (!redo->empty()) {
        qDebug() << "in mousePressEvent clear redo stack, shape id:" << redo->back()->GetShapeId();
        redo->pop_back();
    }
}

std::unique_ptr<Shape> WhiteBoardWidget::NewShape(
    int type, const QString& shapeId, const QString& whiteboardId) const
{
    std::unique_ptr<Shape> shape;
    if (type == ShapeRectangle)
        shape = std::make_unique<Rectangel>();
    else if (type == ShapePen)
        shape = std::make_unique<Pen>();
    else
        shape = std::make_unique<Line>();
    shape->SetShapeId(shapeId);
    shape->SetWhiteboardId(whiteboardId);
    shape->SetOwner(m_pOwnerWidget);
    shape->SetStyle(m_PenColor, m_FillColor, m_dwPenWidth);
    return shape;
}

// A rectangle or line starts one unit tall; an unsmoothed stroke starts
// with its first segment, a smoothed one with its Pen and no point yet.
void WhiteBoardWidget::BeginShape(const QString& whiteboardId, QPoint point)
{
    const QString id = NewUuidString();
    m_bDrawing = true;
    // The tool may be switched before the release, so the later steps of this drag go by this copy
    // and not by m_vShapeType.
    m_dwDrawingTool = m_vShapeType;
    m_vStrokePoints.clear();
    m_vStrokeSegments.clear();
    // Decided at the press: a smoothed stroke fills m_pCurShape, an unsmoothed one
    // m_vStrokeSegments, and ExtendShape and CommitShape tell them apart by which is set, not by
    // the current setting.
    const bool smoothedStroke = m_vShapeType == ShapePen && Smoothing();
    const int type = m_vShapeType == ShapePen && !smoothedStroke ? ShapeLine : m_vShapeType;
    std::unique_ptr<Shape> shape = NewShape(type, id, whiteboardId);
    shape->SetPoints(point, point + QPoint(0, 1), false);
    if (smoothedStroke) {
        CurveGenerate& curves = m_pModel->GetCurveGenerate();
        curves.clear_current_path();
        curves.set_current_shape_id(id);
    }
    if (m_vShapeType == ShapePen && !smoothedStroke) {
        m_vStrokePoints.append(point);
        m_vStrokeSegments.push_back(std::move(shape));
    } else {
        m_pCurShape = std::move(shape);
    }
}

void WhiteBoardWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_strMovingTextId.isEmpty())
        return;
    if (PaletteZooming()) {
        event->ignore();
        return;
    }
    // With mouse tracking on, moves also arrive while no button is held; only the eraser and the
    // laser pointer want those.
    if (!m_bDrawing && m_vShapeType != ShapeEraser && m_vShapeType != ToolLaserPointer)
        return;
    if (!HasWhiteboardRight() || m_TextEdit.isVisible() || m_vShapeType == ShapeText)
        return;
    if (m_vShapeType == ToolLaserPointer) {
        m_vPoint4LasterPoint = OwnerMapping(event->pos());
        return; // sent by the laser timer, nothing to paint
    }
    if (m_vShapeType == ShapeEraser) {
        OnShapeHighlight(OwnerMapping(event->pos()));
        return;
    }
    ExtendShape(PixelToBoard(event->pos()));
    update();
}

// A stroke gains a point per move: with smoothing it goes to the fitting,
// without it the segment under way ends there and the next one begins. A
// stroke at the point cap grows no more, so that every peer takes it.
void WhiteBoardWidget::ExtendShape(QPoint point)
{
    // Checked before anything changes, so the shape, the fitted curve and the recorded points stop
    // at the same point.
    if (m_dwDrawingTool == ShapePen && m_vStrokePoints.size() >= ShapeRecord::kMaxStrokePoints)
        return;
    if (m_pCurShape)
        m_pCurShape->SetPoints(m_pCurShape->GetStartPoint(), point, false);
    if (m_dwDrawingTool != ShapePen)
        return;
    m_vStrokePoints.append(point);
    if (m_pCurShape) {
        CurveGenerate& curves = m_pModel->GetCurveGenerate();
        if (!curves.get_widget() && m_pOwnerWidget)
            curves.set_widget(m_pOwnerWidget);
        curves.set_canvas_size(BoardPixels());
        curves.add_point(point, m_pCurShape->GetShapeId());
        return;
    }
    // BeginShape left one segment here, so there is a last one. Points and segments grow in step:
    // after points A, B, C the segments are A-B, B-C and C-C, the last with no length until the
    // next move. They share one shape id.
    Shape& last = *m_vStrokeSegments.back();
    last.SetPoints(last.GetStartPoint(), point, false);
    std::unique_ptr<Shape> next = NewShape(ShapeLine, last.GetShapeId(), last.GetWhiteboardId());
    next->SetPoints(point, point, false);
    m_vStrokeSegments.push_back(std::move(next));
}

void WhiteBoardWidget::mouseReleaseEvent(QMouseEvent*)
{
    // Cleared ahead of every return, or later moves without a button would go on extending a
    // shape.
    m_bDrawing = false;
    if (m_bTextMoving && !m_strMovingTextId.isEmpty()) {
        FinishTextDrag();
        return;
    }
    m_bTextMoving = false;
    if (PaletteZooming() || CurrentBoard().isEmpty() || m_vShapeType == ToolNone) {
        DropShape();
        return;
    }
    // The right is asked for again because it can be withdrawn during the drag; the shape is then
    // dropped unannounced.
    if (m_TextEdit.isVisible() || !HasWhiteboardRight()) {
        DropShape();
        return;
    }
    FinishShape();
}

void WhiteBoardWidget::FinishShape()
{
    // The eraser's releases end up here too, with no shape begun.
    if (!m_pCurShape && m_vStrokeSegments.empty())
        return;
    if (HasExtent())
        CommitShape();
    else
        DropShape();
}

// A rectangle or line dragged by less than 2 units both ways, and a stroke
// of less than two points, has nothing to show.
bool WhiteBoardWidget::HasExtent() const
{
    // An unsmoothed stroke records the press point, a smoothed one does not, so they need one move
    // and two moves respectively. A plain click leaves 1 or 0 points and is dropped.
    if (m_dwDrawingTool == ShapePen)
        return m_vStrokePoints.size() >= 2;
    // Other tools always draw in m_pCurShape. A click keeps the starting span of (0, 1) and fails
    // here, as (1, 1) does; (2, 0) passes.
    const QPoint span = m_pCurShape->GetEndPoint() - m_pCurShape->GetStartPoint();
    return std::abs(span.x()) > 1 || std::abs(span.y()) > 1;
}

void WhiteBoardWidget::DropShape()
{
    // A smoothed stroke's points lie in the model's curves, so resetting the shape alone would
    // leave them behind.
    if (m_pCurShape && m_dwDrawingTool == ShapePen) {
        CurveGenerate& curves = m_pModel->GetCurveGenerate();
        curves.clear_current_path();
        curves.set_current_shape_id(QString());
    }
    m_pCurShape.reset();
    m_vStrokeSegments.clear();
    m_vStrokePoints.clear();
    update();
}

// The shape goes onto the board it was begun on, whole: an unsmoothed
// stroke between its two markers. Its message is written here, from the
// shape as finished.
void WhiteBoardWidget::CommitShape()
{
    const Shape& first = m_pCurShape ? *m_pCurShape : *m_vStrokeSegments.front();
    // Copied from the shape and not taken from CurrentBoard(), since the page may have been turned
    // during the drag.
    const QString board = first.GetWhiteboardId();
    ShapeRecord record = ShapeRecord::FromShape(first, m_strColor);
    // For an unsmoothed stroke `first` is just its first line segment, so the record is turned
    // into one pencil stroke with all the points; one message covers the whole stroke.
    if (m_dwDrawingTool == ShapePen) {
        record.kind = ShapeRecord::Kind::Pencil;
        record.points = m_vStrokePoints;
        record.hasPoints = true;
    }
    // Must come before Push, which hands the curves to the raster to draw the shape and leaves
    // m_pCurShape null.
    if (m_pCurShape && m_dwDrawingTool == ShapePen)
        m_pModel->GetCurveGenerate().end_path();
    if (m_pCurShape) {
        Push(board, std::move(m_pCurShape));
    } else {
        // Every entry carries the stroke's id. A stroke of 3 points has 3 segments and becomes 5
        // entries with its markers.
        const QString id = first.GetShapeId();
        Push(board, StrokeMarker(id, board));
        for (auto& segment : m_vStrokeSegments)
            Push(board, std::move(segment));
        Push(board, StrokeMarker(id, board));
    }
    // The pushes left null pointers in the list, which PaintLive would dereference at the next
    // paint.
    m_vStrokeSegments.clear();
    m_vStrokePoints.clear();
    update();
    // Emitted last, when the stack and the members are settled, so a slot that runs at once finds
    // the shape in place. Without a data layer the shape stays local.
    if (DataManager* data = Data())
        emit data->LocalNewShape(record);
}

// A bare Pen from (0, 0) to (0, 0), as peers build theirs.
std::unique_ptr<Shape> WhiteBoardWidget::StrokeMarker(
    const QString& shapeId, const QString& whiteboardId)
{
    auto marker = std::make_unique<Pen>();
    marker->SetShapeId(shapeId);
    marker->SetWhiteboardId(whiteboardId);
    return marker;
}

void WhiteBoardWidget::Push(const QString& whiteboardId, std::unique_ptr<Shape> shape)
{
    // Drawn before the move below empties `shape`. A board that is not on show only gets the stack
    // entry, as the images hold the shown board.
    if (whiteboardId == CurrentBoard())
        m_Raster.Append(*shape, m_pModel->GetCurveGenerate());
    m_pModel->GetUndoStack(whiteboardId, true)->push_back(std::move(shape));
}

void WhiteBoardWidget::paintEvent(QPaintEvent*)
{
    const QString board = CurrentBoard();
    if (board.isEmpty() || !Data())
        return;
    CurveGenerate& curves = m_pModel->GetCurveGenerate();
    curves.set_canvas_size(BoardPixels());
    const BoardRaster::View view = RasterView();
    m_Raster.SetSlice(
        Timings::Instance().boardSliceMs, Timings::Instance().boardSliceEntries);
    // While the images fit the view they are reused, so a move during a drag repaints only the
    // live shape over them.
    if (!m_Raster.IsValidFor(view)) {
        // Stands in for the stack of a board that has none, so that it is still rebuilt, as an
        // empty one.
        static const ShapeStack kNoShapes;
        const ShapeStack* stack = UndoStack(false);
        NoteBoardDrawn();
        m_Raster.Rebuild(stack ? *stack : kNoShapes, view, curves, m_pModel->LastEdit(board),
            m_bTextDragged ? m_strMovingTextId : QString());
    }
    QPainter painter(this);
    // Four layers from the bottom up: other shapes, the live one of that kind, smoothed strokes,
    // the live stroke. The shape under the pointer thus already lies at the level it has once
    // committed.
    painter.drawImage(0, 0, m_Raster.Beneath());
    PaintLive(painter, false);
    if (!m_Raster.Strokes().isNull())
        painter.drawImage(0, 0, m_Raster.Strokes());
    PaintLive(painter, true);
    // Only a part of the stack is drawn so far; the timer leads to DrawBoardOn for the next slice.
    if (m_Raster.Drawing())
        m_DrawOnTimer.start();
}

// What is not in the images yet: the shape being drawn and a text being
// dragged. With smoothing on a stroke lies above every other shape.
void WhiteBoardWidget::PaintLive(QPainter& painter, bool strokes)
{
    const BoardCanvas canvas = Canvas();
    CurveGenerate& curves = m_pModel->GetCurveGenerate();
    painter.save();
    painter.setTransform(RasterView().transform);
    // paintEvent calls this twice, and the comparison lets the current shape through in just one
    // of the two passes.
    if (m_pCurShape && BoardRaster::IsSmoothedStroke(*m_pCurShape, canvas) == strokes)
        BoardRaster::PaintShape(painter, *m_pCurShape, canvas, curves);
    // An unsmoothed stroke consists of plain lines, so its segments belong to the lower pass, as
    // does a dragged text.
    if (!strokes) {
        for (const auto& segment : m_vStrokeSegments)
            BoardRaster::PaintShape(painter, *segment, canvas, curves);
        if (const Text* text = m_bTextDragged ? MovingText() : nullptr)
            BoardRaster::PaintShape(painter, *text, canvas, curves);
    }
    painter.restore();
}
