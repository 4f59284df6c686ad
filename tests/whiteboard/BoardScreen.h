/*
 * Drives a whiteboard surface with synthetic mouse and key input, then reads the outcome back as
 * pixels or as strings. Mouse gestures all end in the static Send, which delivers each event
 * synchronously, so the surface has handled it by the time the gesture returns. BoardEntries
 * bypasses the widget and lists a model's undo or redo stack, so two boards can be compared as
 * text.
 */
#pragma once

#include "data/DataManager.h"
#include "whiteboard/Shape.h"
#include "whiteboard/WhiteboardModel.h"
#include "whiteboard/surface/WhiteBoardWidget.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPalette>
#include <QTest>

namespace nvclass::test {

// One client's board on screen: a white page with the surface over it,
// drawing into that client's boards and sending through its data layer.
class BoardScreen
{
public:
    BoardScreen(WhiteboardModel& board, DataManager& data, QSize size = QSize(800, 600))
        : surface(&page)
        , m_board(board)
    {
        page.setAutoFillBackground(true);
        page.setPalette(QPalette(Qt::white));
        page.resize(size);
        surface.resize(size);
        surface.SetOwnerWidget(&page);
        surface.SetLesson(&board, &data);
        // Showing the page shows the surface with it, as its child.
        page.show();
    }

    void show(const QString& whiteboardId) { m_board.SetCurrentWhiteboardId(whiteboardId); }

    void send(QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
    {
        Send(surface, type, pos, buttons);
    }
    void hover(QPoint pos) { send(QEvent::MouseMove, pos, Qt::NoButton); }
    void click(QPoint pos)
    {
        send(QEvent::MouseButtonPress, pos, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, pos, Qt::NoButton);
    }
    // Needs at least one point, since first() and last() are read. The moves start again at the
    // pressed point, so a single point still gives press, move, release.
    void drag(const QVector<QPoint>& points)
    {
        send(QEvent::MouseButtonPress, points.first(), Qt::LeftButton);
        for (const QPoint& point : points)
            send(QEvent::MouseMove, point, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, points.last(), Qt::NoButton);
    }
    // Leaves the given text plus a fixed suffix: "ab" becomes "ab 板书".
    void type(QPoint at, const QString& text)
    {
        surface.SetShape4Text();
        click(at);
        QTest::keyClicks(&surface.GetTextEdit(), text);
        surface.GetTextEdit().insertPlainText(
            QStringLiteral(" 板书")); // as an input method commits
        click({ page.width() - 10, page.height() - 10 }); // commits
    }
    QImage pixels()
    {
        hover({ page.width() - 1, page.height() - 1 }); // nothing picked out under the pointer
        return page.grab().toImage();
    }

    // A mouse event of Qt 5 with its buttons, which QTest's moves lack.
    static void Send(QWidget& target, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
    {
        // Qt reports no causing button for a move; held buttons go in the separate buttons mask,
        // which is already empty on release.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, pos, target.mapToGlobal(pos), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&target, &event);
    }

    // Declared before the surface so that it is built first and destroyed last: the surface is its
    // child and a member, and must be gone before the page deletes its children.
    QWidget page;
    WhiteBoardWidget surface;

private:
    // Not owned; the model must outlive this object.
    WhiteboardModel& m_board;
};

// A board's stack, entry by entry: kind, id, geometry, colour, text; a
// smoothed stroke by the curve it paints.
inline QStringList BoardEntries(
    WhiteboardModel& model, const QString& whiteboardId, bool redo = false)
{
    QStringList entries;
    const ShapeStack* stack
        = redo ? model.GetRedoStack(whiteboardId, false) : model.GetUndoStack(whiteboardId, false);
    // A missing stack therefore reads the same as an empty one.
    if (!stack)
        return entries;
    CurveGenerate& curves = model.GetCurveGenerate();
    // Curves are fitted at one fixed canvas size so that their coordinates compare between boards;
    // the model's generator keeps this size afterwards.
    curves.set_canvas_size(QSize(800, 600));
    for (const auto& shape : *stack) {
        QString entry = QStringLiteral("%1 %2 %3 ")
                            .arg(shape->GetType())
                            .arg(shape->GetShapeId())
                            .arg(shape->GetPenColor().name());
        // Path coordinates are rounded to three decimals, so 12.34567 is listed as 12.346.
        if (shape->GetType() == ShapePen) {
            const QPainterPath path = curves.generate_bezier_by_id(shape->GetShapeId());
            for (int i = 0; i < path.elementCount(); ++i)
                entry += QStringLiteral("(%1,%2)")
                             .arg(path.elementAt(i).x, 0, 'f', 3)
                             .arg(path.elementAt(i).y, 0, 'f', 3);
        } else {
            entry += QStringLiteral("(%1,%2)-(%3,%4) %5 %6")
                         .arg(shape->GetStartPoint().x())
                         .arg(shape->GetStartPoint().y())
                         .arg(shape->GetEndPoint().x())
                         .arg(shape->GetEndPoint().y())
                         .arg(shape->GetText())
                         .arg(shape->GetFontSize());
        }
        entries << entry;
    }
    return entries;
}

} // namespace nvclass::test
