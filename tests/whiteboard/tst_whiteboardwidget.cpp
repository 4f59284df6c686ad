#include "LogCapture.h"
#include "TestEnv.h"
#include "core/ThreadCpuClock.h"

#include "app/Nexus.h"
#include "core/ClassroomTypes.h"
#include "core/Resources.h"
#include "core/Timings.h"
#include "data/DataManager.h"
#include "platform/UserDefaults.h"
#include "whiteboard/ShapeHitTest.h"
#include "whiteboard/Text.h"
#include "whiteboard/surface/WhiteBoardWidget.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTimer>

#include <cmath>

using Kind = ShapeRecord::Kind;

namespace {

const QString kBoard = QStringLiteral("board-1");

// A stack bottom first, one letter per entry: R rectangle, L line, P pen,
// T text, M stroke marker.
QString Layout(const ShapeStack* stack)
{
    QString letters;
    if (!stack)
        return letters;
    for (const auto& shape : *stack)
        letters
            += shape->IsStrokeMarker() ? QLatin1Char('M') : QLatin1Char("?RLPTE"[shape->GetType()]);
    return letters;
}

QJsonObject WithoutId(QJsonObject object)
{
    object.remove(QStringLiteral("shapeId"));
    return object;
}

// The palette as the surface reads it: its tool code.
class FakePalette : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int m_dwShapeType MEMBER tool)
signals:
    void ShowPalette();

public:
    int tool = 0;
};

} // namespace

// The drawing surface under real mouse and key events: each tool's shapes
// on the stacks and the record sent, texts typed and dragged, the eraser on
// every kind, undo, redo and reset, the laser pointer both ways, the view's
// zoom, and the pixels of a stroke as drawn, as stored and as a peer draws
// it.
class TestWhiteBoardWidget : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> m_page; // the page picture, 800 x 600: board units are pixels
    WhiteBoardWidget* m_surface = nullptr;

    static DataManager& data() { return *Nexus::GetDataManager(); }
    static WhiteboardModel& model() { return *Nexus::GetWhiteboardModel(); }
    QString layout(bool redo = false) const
    {
        return Layout(
            redo ? model().GetRedoStack(kBoard, false) : model().GetUndoStack(kBoard, false));
    }

    void sendMouse(QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, pos, m_surface->mapToGlobal(pos), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(m_surface, &event);
    }
    void press(QPoint pos) { sendMouse(QEvent::MouseButtonPress, pos, Qt::LeftButton); }
    void dragTo(QPoint pos) { sendMouse(QEvent::MouseMove, pos, Qt::LeftButton); }
    void hover(QPoint pos) { sendMouse(QEvent::MouseMove, pos, Qt::NoButton); }
    void release(QPoint pos) { sendMouse(QEvent::MouseButtonRelease, pos, Qt::NoButton); }
    void stroke(const QVector<QPoint>& points)
    {
        press(points.first());
        for (int i = 1; i < points.size(); ++i)
            dragTo(points[i]);
        release(points.last());
    }

    // Something in the redo stack, so each test sees whether it is cleared.
    static void fillRedo()
    {
        ShapeRecord old;
        old.kind = Kind::Rectangle;
        old.whiteboardId = kBoard;
        old.shapeId = QStringLiteral("old");
        old.end = QPoint(50, 50);
        model().ApplyShape(old);
        model().RemoteUndo(kBoard);
    }

    static ShapeRecord peerShape(Kind kind, const QString& id, QPoint start, QPoint end)
    {
        ShapeRecord record;
        record.kind = kind;
        record.whiteboardId = kBoard;
        record.shapeId = id;
        record.color = record.textColor = QStringLiteral("#000000");
        record.thickness = 3;
        record.start = start;
        record.end = end;
        record.text = QStringLiteral("peer text");
        if (kind == Kind::Pencil) {
            record.hasPoints = true;
            record.points
                = { { 300, 300 }, { 450, 300 }, { 450, 400 }, { 300, 400 }, { 300, 310 } };
        }
        return record;
    }

private slots:
    void initTestCase()
    {
        RegisterResources();
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/surface.ini"));
    }

    void init()
    {
        Nexus::ReleaseInstance();
        Nexus::Instance()->Starting();
        data().SetPermission(PermissionWhiteboard);
        model().SetSmoothing(true);
        model().SetCurrentWhiteboardId(kBoard);
        m_page = std::make_unique<QWidget>();
        m_page->resize(800, 600);
        m_surface = new WhiteBoardWidget(m_page.get());
        m_surface->SetOwnerWidget(m_page.get());
        m_surface->resize(800, 600);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    }

    void cleanup()
    {
        Timings::Instance().Reset();
        m_page.reset();
        Nexus::ReleaseInstance();
    }

    void drawing_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<bool>("smoothing");
        QTest::addColumn<QVector<QPoint>>("points"); // press, moves, release at the last
        QTest::addColumn<QString>("stack");
        QTest::addColumn<QJsonObject>("sent"); // empty: nothing sent
        const QJsonObject base { { "color", "#EC2629" }, { "thickness", 3 },
            { "whiteboardId", kBoard } };
        auto with = [&base](std::initializer_list<QPair<QString, QJsonValue>> fields) {
            QJsonObject object = base;
            for (const auto& field : fields)
                object.insert(field.first, field.second);
            return object;
        };
        auto pointsOf = [](std::initializer_list<QPoint> points) {
            QJsonArray array;
            for (const QPoint& p : points)
                array.append(QJsonObject { { "x", p.x() }, { "y", p.y() } });
            return array;
        };
        QTest::newRow("rectangle")
            << int(ShapeRectangle) << true
            << QVector<QPoint> { { 100, 100 }, { 150, 130 }, { 200, 160 } } << "R"
            << with({ { "type", "rectangle" }, { "startX", 100 }, { "startY", 100 },
                   { "width", 100 }, { "height", 60 } });
        QTest::newRow("rectangle dragged up and left")
            << int(ShapeRectangle) << true << QVector<QPoint> { { 300, 300 }, { 250, 280 } } << "R"
            << with({ { "type", "rectangle" }, { "startX", 300 }, { "startY", 300 },
                   { "width", -50 }, { "height", -20 } });
        QTest::newRow("rectangle click: nothing")
            << int(ShapeRectangle) << true << QVector<QPoint> { { 100, 100 }, { 101, 101 } } << ""
            << QJsonObject();
        QTest::newRow("line of two units")
            << int(ShapeLine) << false << QVector<QPoint> { { 10, 10 }, { 12, 10 } } << "L"
            << with({ { "type", "line" }, { "startX", 10 }, { "startY", 10 }, { "endX", 12 },
                   { "endY", 10 } });
        QTest::newRow("line of one unit: nothing")
            << int(ShapeLine) << false << QVector<QPoint> { { 10, 10 }, { 11, 9 } } << ""
            << QJsonObject();
        QTest::newRow("smoothed stroke: one pen, the moves newest first")
            << int(ShapePen) << true
            << QVector<QPoint> { { 10, 10 }, { 20, 20 }, { 30, 25 }, { 40, 40 } } << "P"
            << with({ { "type", "pencil" },
                   { "points", pointsOf({ { 40, 40 }, { 30, 25 }, { 20, 20 } }) } });
        QTest::newRow("unsmoothed stroke: markers round its segments")
            << int(ShapePen) << false
            << QVector<QPoint> { { 10, 10 }, { 20, 20 }, { 30, 25 }, { 40, 40 } } << "MLLLLM"
            << with({ { "type", "pencil" },
                   { "points", pointsOf({ { 40, 40 }, { 30, 25 }, { 20, 20 }, { 10, 10 } }) } });
        QTest::newRow("unsmoothed click: nothing")
            << int(ShapePen) << false << QVector<QPoint> { { 10, 10 } } << "" << QJsonObject();
        QTest::newRow("smoothed stroke of one move: nothing")
            << int(ShapePen) << true << QVector<QPoint> { { 10, 10 }, { 20, 20 } } << ""
            << QJsonObject();
        QTest::newRow("smoothed stroke without a move: nothing")
            << int(ShapePen) << true << QVector<QPoint> { { 10, 10 } } << "" << QJsonObject();
    }

    void drawing()
    {
        QFETCH(int, tool);
        QFETCH(bool, smoothing);
        QFETCH(QVector<QPoint>, points);
        QFETCH(QString, stack);
        QFETCH(QJsonObject, sent);
        model().SetSmoothing(smoothing);
        fillRedo();
        QSignalSpy shapes(&data(), &DataManager::LocalNewShape);
        m_surface->SetShapeType(tool);
        stroke(points);
        QCOMPARE(layout(), stack);
        QCOMPARE(layout(true), QString()); // every drawing press clears the redo stack
        QCOMPARE(shapes.size(), sent.isEmpty() ? 0 : 1);
        if (sent.isEmpty())
            return;
        const ShapeRecord record = shapes.first().first().value<ShapeRecord>();
        QCOMPARE(WithoutId(record.ToJson()), sent);
        // The record and every entry of the shape carry one new id.
        QVERIFY(!record.shapeId.isEmpty());
        for (const auto& shape : *model().GetUndoStack(kBoard, false))
            QCOMPARE(shape->GetShapeId(), record.shapeId);
    }

    void theColourTravelsAsItsNameIsWritten()
    {
        QSignalSpy shapes(&data(), &DataManager::LocalNewShape);
        m_surface->SetPenColor(QColor(7, 166, 237), QStringLiteral("#07A6ED"));
        m_surface->SetShape4Line();
        stroke({ { 10, 10 }, { 100, 100 } });
        QCOMPARE(shapes.first().first().value<ShapeRecord>().color, QStringLiteral("#07A6ED"));
        QCOMPARE(model().GetUndoStack(kBoard, false)->back()->GetPenColor(), QColor(7, 166, 237));
    }

    void nothingIsDrawnWithoutTheRightOrAPage_data()
    {
        QTest::addColumn<int>("permission");
        QTest::addColumn<QString>("board");
        QTest::newRow("without the whiteboard right") << int(PermissionChat) << kBoard;
        QTest::newRow("without a page on show") << int(PermissionWhiteboard) << QString();
    }

    void nothingIsDrawnWithoutTheRightOrAPage()
    {
        QFETCH(int, permission);
        QFETCH(QString, board);
        data().SetPermission(permission);
        model().SetCurrentWhiteboardId(board);
        QSignalSpy shapes(&data(), &DataManager::LocalNewShape);
        for (int tool : { 1, 2, 3 }) {
            m_surface->SetShapeType(tool);
            stroke({ { 10, 10 }, { 100, 100 }, { 200, 150 } });
        }
        m_surface->SetShape4Text();
        press({ 300, 300 });
        QVERIFY(m_surface->GetTextEdit().isHidden());
        QCOMPARE(shapes.size(), 0);
        QCOMPARE(Layout(model().GetUndoStack(board, false)), QString());
        // A peer's shapes still appear.
        ShapeRecord peer = peerShape(Kind::Rectangle, "peer", { 10, 10 }, { 90, 90 });
        peer.whiteboardId = kBoard;
        model().ApplyShape(peer);
        QCOMPARE(layout(), QStringLiteral("R"));
    }

    // A peer's shape arriving while a stroke is drawn lands beneath it and
    // leaves it whole.
    void aPeersShapeDuringAStrokeLeavesItWhole()
    {
        model().SetSmoothing(false);
        QSignalSpy shapes(&data(), &DataManager::LocalNewShape);
        m_surface->SetShape4Pen();
        press({ 10, 10 });
        dragTo({ 20, 20 });
        model().ApplyShape(peerShape(Kind::Rectangle, "peer", { 400, 400 }, { 500, 500 }));
        model().RemoteUndo(kBoard); // and a peer's undo takes the peer's shape, not the stroke
        model().RemoteRedo(kBoard);
        dragTo({ 30, 30 });
        release({ 30, 30 });
        QCOMPARE(layout(), QStringLiteral("RMLLLM"));
        QCOMPARE(shapes.first().first().value<ShapeRecord>().points,
            (QVector<QPoint> { { 10, 10 }, { 20, 20 }, { 30, 30 } }));
    }

    void textTypedCommittedAndDragged()
    {
        QSignalSpy shapes(&data(), &DataManager::LocalNewShape);
        QSignalSpy moves(&data(), &DataManager::LocalShapeMove);
        m_surface->SetPenColor(QColor(35, 178, 77), QStringLiteral("#23B24D"));
        m_surface->SetShape4Text();
        TextEdit& box = m_surface->GetTextEdit();
        press({ 100, 200 });
        release({ 100, 200 });
        QVERIFY(box.isVisible());
        QCOMPARE(box.pos(), QPoint(100, 200));
        QTest::keyClicks(&box, QStringLiteral("ab"));
        QTest::keyClick(&box, Qt::Key_Return);
        QTest::keyClicks(&box, QStringLiteral("cd"));
        box.SetFontSize(22);
        press({ 500, 500 }); // commits
        QVERIFY(box.isHidden());
        QVERIFY(box.toPlainText().isEmpty());
        QCOMPARE(layout(), QStringLiteral("T"));
        QCOMPARE(shapes.size(), 1);
        const ShapeRecord sent = shapes.first().first().value<ShapeRecord>();
        QCOMPARE(WithoutId(sent.ToJson()),
            (QJsonObject { { "type", "text" }, { "text", "ab\ncd\n" }, { "textColor", "#23B24D" },
                { "fontSize", 22 }, { "x", 100 }, { "y", 200 }, { "whiteboardId", kBoard } }));

        // Hovering picks it out; pressing and dragging moves it instead of
        // drawing, and the release sends the move once.
        auto* text = static_cast<Text*>(model().GetUndoStack(kBoard, false)->back().get());
        const QPoint grip = ShapeHitTest::TextHoverBox(*text, QSize(800, 600)).center();
        m_surface->SetShape4Rect();
        hover(grip);
        QCOMPARE(text->GetPenColor(), Shape::kHighlightColor);
        QCOMPARE(m_surface->cursor().shape(), Qt::SizeAllCursor);
        press(grip);
        dragTo(grip + QPoint(20, 10));
        dragTo(grip + QPoint(50, 30));
        release(grip + QPoint(50, 30));
        QCOMPARE(layout(), QStringLiteral("T"));
        QCOMPARE(text->GetStartPoint(), QPoint(150, 230));
        QCOMPARE(moves.size(), 1);
        const ShapeRecord moved = moves.first().first().value<ShapeRecord>();
        QCOMPARE(moved.shapeId, text->GetShapeId());
        QCOMPARE(moved.start, QPoint(150, 230));
        QCOMPARE(moved.textColor, QStringLiteral("#23B24D"));
        QCOMPARE(shapes.size(), 1);
        // Moving off it gives back its colour and the tool's cursor.
        hover({ 700, 50 });
        QCOMPARE(text->GetPenColor(), QColor(35, 178, 77));
        QCOMPARE(m_surface->cursor().shape(), Qt::ArrowCursor);
    }

    void textBoxByDoubleClickAndEmptyBox()
    {
        QSignalSpy shapes(&data(), &DataManager::LocalNewShape);
        m_surface->SetShape4Pen();
        sendMouse(QEvent::MouseButtonPress, { 50, 60 }, Qt::LeftButton);
        sendMouse(QEvent::MouseButtonRelease, { 50, 60 }, Qt::NoButton);
        sendMouse(QEvent::MouseButtonDblClick, { 50, 60 }, Qt::LeftButton);
        sendMouse(QEvent::MouseButtonRelease, { 50, 60 }, Qt::NoButton);
        QVERIFY(m_surface->GetTextEdit().isVisible());
        press({ 300, 300 }); // an empty box closes without a shape
        QVERIFY(m_surface->GetTextEdit().isHidden());
        QCOMPARE(shapes.size(), 0);
        QCOMPARE(layout(), QString());
    }

    // With no page on show the box neither opens nor keeps a text on no page.
    void noTextOnNoPage()
    {
        m_surface->SetShape4Text();
        press({ 100, 100 });
        QTest::keyClicks(&m_surface->GetTextEdit(), QStringLiteral("kept"));
        model().SetCurrentWhiteboardId(QString());
        QSignalSpy shapes(&data(), &DataManager::LocalNewShape);
        press({ 300, 300 });
        QCOMPARE(shapes.size(), 0);
        QVERIFY(model().GetUndoStack(QString(), false) == nullptr);
        QCOMPARE(m_surface->GetTextEdit().toPlainText(), QStringLiteral("kept"));
        model().SetCurrentWhiteboardId(kBoard);
        press({ 300, 300 });
        QCOMPARE(shapes.size(), 1);
    }

    void eraser_data()
    {
        QTest::addColumn<bool>("smoothing");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QString>("left"); // the undo stack after the erase
        QTest::addColumn<QString>("erased"); // the redo stack
        QTest::newRow("rectangle") << true << int(Kind::Rectangle) << QPoint(200, 150) << "R"
                                   << "R";
        QTest::newRow("line") << true << int(Kind::Line) << QPoint(250, 275) << "R"
                              << "L";
        QTest::newRow("text") << true << int(Kind::Text) << QPoint(202, 152) << "R"
                              << "T";
        QTest::newRow("smoothed stroke") << true << int(Kind::Pencil) << QPoint(400, 380) << "R"
                                         << "M";
        QTest::newRow("unsmoothed stroke") << false << int(Kind::Pencil) << QPoint(400, 380) << "R"
                                           << "MLLLLLM";
    }

    void eraser()
    {
        QFETCH(bool, smoothing);
        QFETCH(int, kind);
        QFETCH(QPoint, pointer);
        QFETCH(QString, left);
        QFETCH(QString, erased);
        model().SetSmoothing(smoothing);
        model().ApplyShape(peerShape(Kind::Rectangle, "under", { 600, 500 }, { 700, 580 }));
        model().ApplyShape(peerShape(Kind(kind), "target", { 200, 150 }, { 300, 400 }));
        QSignalSpy erasures(&data(), &DataManager::LocalShapeEraser);
        m_surface->SetShape4Eraser();
        hover(pointer);
        const Shape* target = model().FindShapeById(kBoard, QStringLiteral("target"));
        QCOMPARE(target->GetPenColor(), Shape::kHighlightColor);
        press(pointer);
        release(pointer);
        QCOMPARE(layout(), left);
        QCOMPARE(layout(true), erased);
        QCOMPARE(erasures.size(), 1);
        QCOMPARE(erasures.first().first().toString(), QStringLiteral("target"));
        // It goes with its own colour, for a redo to bring back.
        for (const auto& shape : *model().GetRedoStack(kBoard, false))
            QVERIFY(shape->GetPenColor() != Shape::kHighlightColor);
        // Pressing over nothing erases nothing.
        hover({ 5, 595 });
        press({ 5, 595 });
        QCOMPARE(erasures.size(), 1);
    }

    void undoRedoReset()
    {
        model().SetSmoothing(false);
        QSignalSpy actions(&data(), &DataManager::LocalRedoUndoAction);
        m_surface->Undo(); // an empty page: nothing
        QCOMPARE(actions.size(), 0);
        m_surface->SetShape4Rect();
        stroke({ { 10, 10 }, { 100, 100 } });
        m_surface->SetShape4Pen();
        stroke({ { 200, 200 }, { 220, 210 }, { 240, 230 } });
        QCOMPARE(layout(), QStringLiteral("RMLLLM"));
        m_surface->Undo(); // the whole stroke
        QCOMPARE(layout(), QStringLiteral("R"));
        QCOMPARE(layout(true), QStringLiteral("MLLLM"));
        m_surface->Redo();
        QCOMPARE(layout(), QStringLiteral("RMLLLM"));
        QCOMPARE(model().GetUndoStack(kBoard, false)->at(2)->GetStartPoint(), QPoint(200, 200));
        m_surface->Reset();
        QCOMPARE(layout(), QString());
        m_surface->Redo(); // the lowest entry first
        QCOMPARE(layout(), QStringLiteral("R"));
        QCOMPARE(actions.size(), 4);
        QCOMPARE(actions[0].first().toInt(), 1);
        QCOMPARE(actions[1].first().toInt(), 2);
        QCOMPARE(actions[2].first().toInt(), 3);
        QCOMPARE(actions[3].first().toInt(), 2);
        // Without the right the buttons do nothing.
        data().SetPermission(PermissionChat);
        m_surface->Undo();
        m_surface->Reset();
        QCOMPARE(layout(), QStringLiteral("R"));
        QCOMPARE(actions.size(), 4);
    }

    void laserPointerOwnAndPeers()
    {
        QSignalSpy sent(&data(), &DataManager::NotifyLaserPointPos);
        m_page->resize(400, 300);
        m_surface->resize(400, 300);
        m_surface->SetShape4LaserPointer();
        m_surface->NotifyLaserPointPos();
        QCOMPARE(sent.size(), 0); // never before the first move
        hover({ 100, 60 });
        QVERIFY(sent.wait());
        QCOMPARE(sent.first().first().toPoint(), QPoint(200, 120)); // board units
        m_surface->NotifyLaserPointPos(); // not moved: not sent again
        hover({ -3, 60 });
        m_surface->NotifyLaserPointPos(); // left of the page: not sent
        QCOMPARE(sent.size(), 1);

        // A peer's pointer shows on any page when it names none, and goes
        // a second after the last point.
        QWidget& marker = m_surface->LaserMarker();
        emit m_surface->RemoteLaserPoint(QPoint(400, 300), QString());
        QVERIFY(marker.isVisible());
        QCOMPARE(marker.pos(), QPoint(200, 150));
        QTRY_VERIFY(marker.isHidden());
        emit m_surface->RemoteLaserPoint(QPoint(400, 300), QStringLiteral("another-page"));
        QVERIFY(marker.isHidden());
        // Leaving the tool stops sending.
        m_surface->SetShape4Pen();
        hover({ 150, 60 });
        m_surface->NotifyLaserPointPos();
        QCOMPARE(sent.size(), 1);
    }

    // Under a zoom the pointer maps through the view's offsets on both axes.
    void zoomedViewMapsThroughItsOffsets()
    {
        emit m_surface->ScaleChanged(2.0);
        emit m_surface->ShiftPosNotify(QPointF(10, 20), QPointF(0, 0));
        m_surface->SetShape4Rect();
        stroke({ { 110, 220 }, { 210, 420 } });
        const Shape& rect = *model().GetUndoStack(kBoard, false)->back();
        QCOMPARE(rect.GetStartPoint(), QPoint(50, 100));
        QCOMPARE(rect.GetEndPoint(), QPoint(100, 200));
        // Back at 1.0 the offsets are dropped.
        emit m_surface->ScaleChanged(1.0);
        stroke({ { 110, 220 }, { 210, 420 } });
        QCOMPARE(model().GetUndoStack(kBoard, false)->back()->GetStartPoint(), QPoint(110, 220));
    }

    // The text box's font on the surface: its size in board units scaled to
    // the surface's height and the view's zoom.
    void theTextBoxFontFollowsTheBoardsHeight()
    {
        m_surface->GetTextEdit().ensurePolished();
        const int boardSize = m_surface->GetTextEdit().font().pixelSize();
        QVERIFY(boardSize > 0);
        m_surface->resize(400, 300);
        QCOMPARE(m_surface->TextBoxFont().pixelSize(), boardSize / 2);
        emit m_surface->ScaleChanged(2.0);
        QCOMPARE(m_surface->TextBoxFont().pixelSize(), boardSize);
    }

    void paletteZoomToolsLeaveThePointerToThePage()
    {
        FakePalette palette;
        palette.tool = ToolZoomIn;
        Nexus::SetPane(Nexus::Pane::PaletteWidget, &palette);
        m_surface->SetShape4Rect();
        stroke({ { 10, 10 }, { 100, 100 } });
        QCOMPARE(layout(), QString());
        palette.tool = ShapeRectangle;
        stroke({ { 10, 10 }, { 100, 100 } });
        QCOMPARE(layout(), QStringLiteral("R"));
    }

    // The stroke as painted while drawing, once finished, fitted anew after
    // a resize, and as a peer paints it from the message: the same pixels.
    void aStrokeLooksTheSameEverywhere()
    {
        QSignalSpy shapes(&data(), &DataManager::LocalNewShape);
        m_surface->SetShape4Pen();
        QVector<QPoint> points;
        for (int i = 0; i < 60; ++i)
            points << QPoint(100 + i * 9, 300 + int(120 * std::sin(i / 6.0)));
        const QImage empty = m_page->grab().toImage();
        press(points.first());
        for (const QPoint& point : points)
            dragTo(point);
        const QImage drawing = m_page->grab().toImage();
        QVERIFY(drawing != empty);
        release(points.last());
        const QImage finished = m_page->grab().toImage();
        QCOMPARE(finished, drawing);
        m_page->resize(600, 450);
        m_surface->resize(600, 450);
        m_page->grab();
        m_page->resize(800, 600);
        m_surface->resize(800, 600);
        QCOMPARE(m_page->grab().toImage(), drawing);

        WhiteboardModel peerModel;
        peerModel.SetSmoothing(true);
        peerModel.SetCurrentWhiteboardId(kBoard);
        const ShapeRecord sent = shapes.first().first().value<ShapeRecord>();
        peerModel.ApplyShape(ShapeRecord::FromJson(sent.ToJson()));
        QWidget peerPage;
        peerPage.resize(800, 600);
        WhiteBoardWidget peer(&peerPage);
        peer.SetLesson(&peerModel, &data());
        peer.SetOwnerWidget(&peerPage);
        peer.resize(800, 600);
        QCOMPARE(peerPage.grab().toImage(), drawing);
    }

    // The board on show keeps its finished shapes as pictures and draws a
    // peer's new shape on top of them: after each of the peers' changes it
    // shows what a surface that draws the board afresh shows.
    // A board shown anew is drawn in slices, each in an event of its own:
    // the window handles what comes in between them, and the board ends up
    // as it is drawn at once.
    void boardIsDrawnInSlicesWhileTheWindowAnswers()
    {
        model().SetSmoothing(false);
        for (int i = 0; i < 120; ++i) {
            const QPoint at((i * 53) % 700, (i * 31) % 520);
            model().ApplyShape(peerShape(i % 3 ? Kind::Line : (i % 2 ? Kind::Text : Kind::Rectangle),
                QStringLiteral("s%1").arg(i), at, at + QPoint(30 + i % 50, 20 + i % 30)));
        }
        Timings::Instance().boardSliceMs = -1;
        const QImage whole = m_page->grab().toImage();
        Timings::Instance().boardSliceMs = 0;
        Timings::Instance().boardSliceEntries = 1;
        model().SetCurrentWhiteboardId(kBoard); // shown anew
        bool answered = false;
        bool unfinishedThen = false;
        QTimer::singleShot(0, m_surface, [&] {
            answered = true;
            unfinishedThen = m_page->grab().toImage() != whole;
        });
        m_surface->repaint();
        QVERIFY(m_surface->IsDrawingBoard());
        QVERIFY(m_page->grab().toImage() != whole);
        QTRY_VERIFY(answered);
        QVERIFY(unfinishedThen);
        QTRY_VERIFY(!m_surface->IsDrawingBoard());
        QCOMPARE(m_page->grab().toImage(), whole);
    }

    // Peers' longest strokes, a script's (row under row across the page),
    // cost the GUI thread less than a slice in any pass of the event loop:
    // the pass that takes one in files it, the stroke is fitted and painted
    // on a worker while the board shows what lies below, and a later pass
    // lays its picture on. Each pass is measured by the thread's own clock
    // with the repaint it brings.
    void peersLongestStrokesTakeLessThanASliceAPass()
    {
        model().SetSmoothing(true);
        m_surface->repaint();
        const double slice = Timings::Instance().boardSliceMs;
        double longest = 0;
        double mark = ThreadCpuMs();
        const auto passEnds = [&] {
            m_surface->repaint();
            const double now = ThreadCpuMs();
            longest = std::max(longest, now - mark);
            mark = now;
        };
        constexpr int kStrokes = 3;
        for (int n = 0; n < kStrokes; ++n) {
            ShapeRecord record = peerShape(Kind::Pencil, QStringLiteral("long%1").arg(n), {}, {});
            record.color = QStringLiteral("#EC2629");
            record.points.clear();
            for (int i = 0; i < ShapeRecord::kMaxStrokePoints; ++i)
                record.points << QPoint(100 + i % 600, 100 + 40 * n + (i / 600) % 30);
            mark = ThreadCpuMs();
            model().ApplyShape(record);
            passEnds();
        }
        const ShapeStack* stack = model().GetUndoStack(kBoard, false);
        QVERIFY(m_surface->DrawnEntries() < stack->size());
        const QColor red(0xEC, 0x26, 0x29);
        const auto whole = [&] {
            const QImage board = m_surface->grab().toImage();
            for (int n = 0; n < kStrokes; ++n) {
                if (board.pixelColor(400, 110 + 40 * n) != red)
                    return false;
            }
            return true;
        };
        int passes = 0;
        mark = ThreadCpuMs();
        const bool drawn = QTest::qWaitFor([&] {
            passEnds();
            ++passes;
            return m_surface->DrawnEntries() == stack->size() && whole();
        });
        QVERIFY(drawn);
        QVERIFY2(passes > 1, "the strokes were drawn in the pass that took them in");
        QVERIFY2(longest < slice, qPrintable(QStringLiteral("a pass of %1 ms").arg(longest)));
    }

    // However the slices fall due, a pass of the event loop draws one: a
    // board shown anew while a slice was due draws the one its repaint
    // draws, and peers' shapes arriving while it is drawn draw none of
    // their own. Every shape is drawn in the end.
    void oneSliceOfTheBoardAPass()
    {
        model().SetSmoothing(false);
        const auto peer = [this](int i) {
            const QPoint at((i * 53) % 700, (i * 31) % 520);
            model().ApplyShape(peerShape(i % 2 ? Kind::Line : Kind::Rectangle,
                QStringLiteral("s%1").arg(i), at, at + QPoint(30 + i % 50, 20 + i % 30)));
        };
        for (int i = 0; i < 60; ++i)
            peer(i);
        Timings::Instance().boardSliceMs = 0;
        Timings::Instance().boardSliceEntries = 1;
        model().SetCurrentWhiteboardId(kBoard);
        m_surface->repaint(); // the first slice; the next is due
        QCOMPARE(m_surface->DrawnEntries(), size_t(1));
        model().SetCurrentWhiteboardId(kBoard); // shown anew
        QCoreApplication::processEvents();
        QCOMPARE(m_surface->DrawnEntries(), size_t(1));
        for (int i = 60; i < 70; ++i)
            peer(i);
        QCOMPARE(m_surface->DrawnEntries(), size_t(1));
        QCoreApplication::processEvents();
        QVERIFY(m_surface->DrawnEntries() <= 2);
        QTRY_VERIFY(!m_surface->IsDrawingBoard());
        QCOMPARE(m_surface->DrawnEntries(), model().GetUndoStack(kBoard, false)->size());
    }

    void theBoardOnShowFollowsThePeers_data()
    {
        QTest::addColumn<bool>("smoothing");
        QTest::newRow("smoothing on") << true;
        QTest::newRow("smoothing off") << false;
    }

    void theBoardOnShowFollowsThePeers()
    {
        QFETCH(bool, smoothing);
        model().SetSmoothing(smoothing);
        QWidget freshPage;
        freshPage.resize(800, 600);
        const auto sameAsFresh = [&]() {
            WhiteBoardWidget fresh(&freshPage);
            fresh.SetOwnerWidget(&freshPage);
            fresh.resize(800, 600);
            return m_page->grab().toImage() == freshPage.grab().toImage();
        };
        const QImage empty = m_page->grab().toImage();
        model().ApplyShape(peerShape(Kind::Rectangle, "r", { 100, 100 }, { 300, 200 }));
        model().ApplyShape(peerShape(Kind::Text, "t", { 120, 120 }, { 120, 120 }));
        QVERIFY(sameAsFresh());
        model().ApplyShape(peerShape(Kind::Pencil, "p", {}, {}));
        model().ApplyShape(peerShape(Kind::Line, "l", { 500, 50 }, { 700, 250 }));
        QVERIFY(sameAsFresh());
        model().MoveText(kBoard, QStringLiteral("t"), QPoint(400, 500));
        QVERIFY(sameAsFresh());
        model().EraserShapeById(kBoard, QStringLiteral("r"));
        model().ApplyShape(peerShape(Kind::Rectangle, "r2", { 600, 400 }, { 700, 500 }));
        QVERIFY(sameAsFresh());
        model().RemoteUndo(kBoard);
        model().RemoteUndo(kBoard);
        QVERIFY(sameAsFresh());
        model().RemoteRedo(kBoard);
        QVERIFY(sameAsFresh());
        model().RemoteReset(kBoard);
        QCOMPARE(m_page->grab().toImage(), empty);
        // A history that puts back as many shapes, one of them undone.
        BoardHistory history;
        history.whiteboardId = kBoard;
        history.currentShapeId = QStringLiteral("h1");
        history.shapes = { peerShape(Kind::Line, "h1", { 10, 10 }, { 200, 500 }),
            peerShape(Kind::Rectangle, "h2", { 50, 300 }, { 750, 580 }) };
        model().ApplyHistory({ history });
        QVERIFY(sameAsFresh());
    }

    // Strokes of a script at the point cap, criss-crossing the board: the
    // window takes them and paints at once, showing what lay below them and
    // leaving their painting to a worker.
    void peersHeavyStrokesLeaveTheWindowResponsive_data()
    {
        QTest::addColumn<bool>("smoothing");
        QTest::newRow("smoothed") << true;
        QTest::newRow("segments") << false;
    }
    void peersHeavyStrokesLeaveTheWindowResponsive()
    {
        QFETCH(bool, smoothing);
        model().SetSmoothing(smoothing);
        model().ApplyShape(peerShape(Kind::Rectangle, "under", { 100, 100 }, { 300, 200 }));
        m_page->grab();
        double longest = 0;
        for (int i = 0; i < 20; ++i) {
            ShapeRecord stroke = peerShape(Kind::Pencil, QStringLiteral("z%1").arg(i), {}, {});
            stroke.points.clear();
            for (int p = 0; p < ShapeRecord::kMaxStrokePoints; ++p)
                stroke.points.append(QPoint((p * 13) % 800, (p % 2) ? 599 : 0));
            const double before = ThreadCpuMs();
            model().ApplyShape(stroke);
            m_surface->repaint();
            longest = std::max(longest, ThreadCpuMs() - before);
        }
        // Milliseconds without sanitizers; a generous bound with them.
        QVERIFY2(longest < 1000, qPrintable(QString::number(longest)));
        const QImage shown = m_page->grab().toImage();
        QCOMPARE(shown.pixelColor(100, 150), QColor(Qt::black));
        QVERIFY(shown.pixelColor(700, 300) != QColor(Qt::black));
    }

    void registeredAsThePaneOfItsRelays()
    {
        QCOMPARE(Nexus::MissingRelays(Nexus::Pane::WhiteBoardWidget, m_surface), QStringList());
    }
};

NVCLASS_TEST_MAIN(TestWhiteBoardWidget)
#include "tst_whiteboardwidget.moc"
