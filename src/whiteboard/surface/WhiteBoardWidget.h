#pragma once

#include "whiteboard/BoardRaster.h"
#include "whiteboard/WhiteboardModel.h"
#include "whiteboard/surface/TextEdit.h"

#include <QColor>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <memory>

class DataManager;
class Text;

// The drawing surface of the classroom: a transparent widget laid exactly
// over the courseware page picture. It turns the pointer into shapes in
// board units (800 by 600 per page, whatever the pixel size), keeps them on
// the stacks of the board on show (WhiteboardModel), paints that board, and
// hands every finished local action to the data layer as a value the
// message is written from.
//
// Everything here runs on the GUI thread, where the boards live too: the
// data layer only ever sees snapshots. A shape being drawn stays with the
// surface until the button is released, so a peer's shape, undo or erase
// arriving meanwhile never lands in the middle of it.
//
// The code is split by topic: WhiteBoardWidget.cpp (state, tools, drawing,
// painting), WhiteBoardWidgetText.cpp (text box, hit tests, erasing) and
// WhiteBoardWidgetActions.cpp (undo, redo, reset, laser pointer, view).
class WhiteBoardWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int m_vShapeType READ ShapeType WRITE SetShapeType)

public:
    explicit WhiteBoardWidget(QWidget* parent = nullptr);
    ~WhiteBoardWidget() override;

    // The boards and the data layer the surface works with: the registry's
    // unless one client's of a test is given. A null data layer means the
    // registry's.
    void SetLesson(WhiteboardModel* model, DataManager* data);
    // The page picture: its size is the board's size in pixels.
    void SetOwnerWidget(QWidget* owner);
    int ShapeType() const { return m_vShapeType; }
    // Whether the board on show is still being drawn, a slice at a time,
    // and how many entries of its undo stack are drawn.
    bool IsDrawingBoard() const { return m_Raster.Drawing(); }
    size_t DrawnEntries() const { return m_Raster.DrawnEntries(); }
    // The pen of new shapes, and the name its colour travels by
    // ("#EC2629"), both chosen by the colour picker.
    void SetPenColor(const QColor& color, const QString& name);
    QColor PenColor() const { return m_PenColor; }
    QString ColorName() const { return m_strColor; }
    // The pickers set the text box's colour and size.
    TextEdit& GetTextEdit() { return m_TextEdit; }
    // The text box's font as tall on the surface as it is in board units
    // (600 to the board's height), at the view's zoom.
    QFont TextBoxFont() const;
    QWidget& LaserMarker() { return m_LaserMarker; }

signals:
    void ShapeTypeChanged(int type);
    // A board changed; the surface repaints.
    void RemoteUpdate();
    // A peer's laser pointer, in board units, on the page of presentationId
    // (any page when empty).
    void RemoteLaserPoint(const QPoint& point, const QString& presentationId);
    // The view's offsets and zoom, from whoever scrolls or zooms the page.
    void ShiftPosNotify(const QPointF& origin, const QPointF& shift);
    void ScaleChanged(double scale);

public slots:
    void SetShapeType(int type);
    void SetShape4Rect();
    void SetShape4Line();
    void SetShape4Pen();
    void SetShape4Text();
    void SetShape4Eraser();
    void SetShape4LaserPointer();
    // The own undo, redo and reset of the board on show; each needs the
    // whiteboard right and is announced to the room.
    void Undo();
    void Redo();
    void Reset();
    void OnRemoteUpdate();
    void NotifyLaserPointPos();
    void OnRemoteLaserPoint(const QPoint& point, const QString& presentationId);
    void StopLasterPointTimer();
    void HideLaserPointPos();
    void OnScaleChanged(double scale);
    void OnShiftPosNotify(const QPointF& origin, const QPointF& shift);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private slots:
    void OnBoardChanged(const QString& whiteboardId);
    void OnBoardShown(const QString& whiteboardId);
    void DrawBoardOn();

private:
    // The lesson.
    DataManager* Data() const;
    QString CurrentBoard() const;
    ShapeStack* UndoStack(bool create) const;
    bool Smoothing() const;
    bool HasWhiteboardRight() const;
    bool PaletteZooming() const;
    void HidePopups() const;

    // Pixels and board units.
    QSize BoardPixels() const;
    QPoint PixelToBoard(QPoint pos) const;
    QPoint OwnerMapping(QPoint pos) const;
    BoardCanvas Canvas() const;
    BoardRaster::View RasterView() const;
    void ApplyToolCursor(int type);
    void LeaveTool(int type);

    // Drawing rectangles, lines and strokes.
    void ClearRedo(const QString& whiteboardId);
    void BeginShape(const QString& whiteboardId, QPoint point);
    void ExtendShape(QPoint point);
    void FinishShape();
    bool HasExtent() const;
    void CommitShape();
    void DropShape();
    std::unique_ptr<Shape> NewShape(
        int type, const QString& shapeId, const QString& whiteboardId) const;
    void PaintLive(QPainter& painter, bool strokes);
    void Push(const QString& whiteboardId, std::unique_ptr<Shape> shape);
    static std::unique_ptr<Shape> StrokeMarker(const QString& shapeId, const QString& whiteboardId);

    // The text box, texts under the pointer and the eraser.
    void ActiveTextEdit(QPoint pos);
    void OpenTextBox(QPoint pos);
    void CommitTextBox(const QString& whiteboardId);
    void OnShapeHighlight4Text(QPoint point);
    bool UnShapeHighlight4Text();
    void OnShapeMovement4Text(QPoint point);
    void FinishTextDrag();
    Text* MovingText() const;
    void OnShapeHighlight(QPoint point);
    bool HighlightOnly(const QString& shapeId, bool textsOnly);
    void Erase();

    bool PrepareBoardAction(const char* name, bool redo) const;
    // The board on show after a change, or (drawOn) its next slice too.
    void FollowBoard(bool drawOn);
    void NoteBoardDrawn();

    QPointer<WhiteboardModel> m_pModel;
    QPointer<DataManager> m_pData;
    QColor m_PenColor;
    QColor m_FillColor;
    QString m_strColor;
    int m_dwPenWidth = 3;
    double m_dScale = 1.0;
    QPointF m_ptOrigin;
    QPointF m_ptShift;
    QTimer m_LaserSendTimer;
    QTimer m_LaserHideTimer;
    // Draws the next slice of a large board, once the events that came in
    // meanwhile are handled.
    QTimer m_DrawOnTimer;
    bool m_bDrawnInPass = false; // the board was drawn in this pass of the loop
    quint64 m_dwDrawings = 0; // times it was drawn
    int m_vShapeType = ToolNone;
    QPointer<QWidget> m_pOwnerWidget;
    QPushButton m_LaserMarker;
    TextEdit m_TextEdit;

    // The shape being drawn, kept here until the release: a rectangle, a
    // line or a smoothed stroke's Pen (whose points the curves keep), or an
    // unsmoothed stroke's segments, the last one following the pointer.
    std::unique_ptr<Shape> m_pCurShape;
    ShapeStack m_vStrokeSegments;
    // The stroke's points in drawing order, as its message carries them.
    QVector<QPoint> m_vStrokePoints;
    int m_dwDrawingTool = ToolNone;
    bool m_bDrawing = false;

    QPoint m_ptTextAnchor;
    QPoint m_vPoint4LasterPoint;
    QPoint m_ptLastLaserSent;
    QString m_strSelectedShapeId; // the eraser's target
    QString m_strMovingTextId; // the text under the pointer, or being dragged
    QPoint m_ptGrabOffset;
    bool m_bTextMoving = false;
    bool m_bTextDragged = false; // the dragged text has left its place

    BoardRaster m_Raster;
};
