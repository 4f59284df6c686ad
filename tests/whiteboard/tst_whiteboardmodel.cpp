/*
 * Drives a WhiteboardModel directly and compares the undo and redo stacks it keeps per board with
 * expected lists of words. Small helpers build the incoming records, Layout turns a stack into
 * words, and Stroke and Reversed spell out what a pencil stroke should leave behind. The tests
 * feed live shapes, histories or remote actions into the model, then look at the stacks, the curve
 * store and the Changed signals. Each test starts from a fresh model, so no state passes between
 * them. The last one sends the same input through queued signals from a second thread.
 */
#include "TestEnv.h"

#include "whiteboard/WhiteboardModel.h"

#include <QSignalSpy>

#include <thread>

using Kind = ShapeRecord::Kind;

namespace {

// Fills the fields of both figures and texts whatever the kind, with two different colours, so
// that a test can tell which field the model read for a given kind.
ShapeRecord Figure(Kind kind, const QString& id, const QString& board = QStringLiteral("w1"))
{
    ShapeRecord record;
    record.kind = kind;
    record.shapeId = id;
    record.whiteboardId = board;
    record.color = QStringLiteral("#EC2629");
    record.textColor = QStringLiteral("#1A8CFF");
    record.thickness = 4;
    record.fontSize = 24;
    record.start = QPoint(10, 20);
    record.end = QPoint(110, 70);
    record.text = QStringLiteral("abc");
    return record;
}

ShapeRecord Rect(const QString& id, const QString& board = QStringLiteral("w1"))
{
    return Figure(Kind::Rectangle, id, board);
}

// A negative count stands for a message without a point list: hasPoints is false. Zero gives a
// list that is present but empty. For 3 the points are (0,1), (10,6) and (20,11), so a swapped or
// skipped point shows up in a comparison.
ShapeRecord Pencil(const QString& id, int points, const QString& board = QStringLiteral("w1"))
{
    ShapeRecord record = Figure(Kind::Pencil, id, board);
    record.hasPoints = points >= 0;
    for (int i = 0; i < points; ++i)
        record.points.append(QPoint(10 * i, 5 * i + 1));
    return record;
}

// A stack from bottom to top, one word per entry: "R:id" rectangle, "L:id"
// line, "T:id" text, "M:id" stroke marker, "P:id" pen with extent.
QStringList Layout(const ShapeStack* stack)
{
    QStringList words;
    // A missing stack reads like an empty one here. Tests that must tell the two apart check the
    // pointer itself.
    if (!stack)
        return words;
    // The position of a letter is the type code, so code 1 gives R and code 2 gives L. The string
    // has to change along with the codes, and a code past its end would read outside the array.
    const char kinds[] = "?RLPTE"; // by type code
    for (const auto& shape : *stack) {
        // Markers are asked for first, since a stroke's markers and its segments share one id and
        // only the letter separates them in the words.
        const char kind = shape->IsStrokeMarker() ? 'M' : kinds[shape->GetType()];
        words << QStringLiteral("%1:%2").arg(QLatin1Char(kind)).arg(shape->GetShapeId());
    }
    return words;
}

// An unsmoothed stroke of n points as it lies on the undo stack.
QStringList Stroke(const QString& id, int points)
{
    // One line entry per point between two markers: 2 points give M, L, L, M, and 0 points leave
    // the two markers side by side.
    QStringList words { "M:" + id };
    for (int i = 0; i < points; ++i)
        words << "L:" + id;
    return words << "M:" + id;
}

// Shapes leave the top of one stack one by one and land on the other, so a moved group lies there
// upside down. The list is taken by value, which leaves the caller's copy in its order.
QStringList Reversed(QStringList words)
{
    std::reverse(words.begin(), words.end());
    return words;
}

// Stamps the board id on the records, so Rect("new") with its default board can be used for w2 as
// well. The flag set to true is rewind, which one history row switches off.
BoardHistory Board(const QString& board, const QString& current, QVector<ShapeRecord> shapes)
{
    for (ShapeRecord& record : shapes)
        record.whiteboardId = board;
    return BoardHistory { board, current, true, shapes };
}

// Stands in for the data layer, whose signals reach the model queued.
class Reader : public QObject
{
    Q_OBJECT

signals:
    // A queued connection copies the arguments into an event, so these types must be known to Qt's
    // meta-object system.
    void Shape(const ShapeRecord& shape);
    void History(const QVector<BoardHistory>& boards);
    void Undo(const BoardAction& action);
    void Move(const TextMove& move);
};

} // namespace

// Qt Test calls a slot ending in _data first and then runs the slot of the same name once for each
// row it added.
class TestWhiteboardModel : public QObject
{
    Q_OBJECT

private slots:
    void shapeGoesToItsOwnBoard();
    void figuresKeepTheirFields();
    void shapesOfABoardShareOneId();
    void pencil_data();
    void pencil();
    void remoteStrokeLeavesLocalStrokeAlone();
    void eraserMovesTheUpperGroup();
    void eraserOfAStrokeAndItsRedo();
    void eraserOfNothing();
    void findAndMoveText();
    void remoteActionsTargetTheirBoard_data();
    void remoteActionsTargetTheirBoard();
    void undoRedoUnits_data();
    void undoRedoUnits();
    void resetThenRedoLowestFirst();
    void history_data();
    void history();
    void historyAppliedTwiceHoldsEachShapeOnce();
    void replacedHistoryIsAllTheBoardsHold();
    void clearFreesEverything();
    void valuesArriveQueuedFromAnotherThread();
};

void TestWhiteboardModel::shapeGoesToItsOwnBoard()
{
    WhiteboardModel model;
    model.SetCurrentWhiteboardId(QStringLiteral("w1"));
    // Created after the current board is set, so the counts below cover the ApplyShape calls
    // alone.
    QSignalSpy changed(&model, &WhiteboardModel::Changed);
    model.ApplyShape(Rect(QStringLiteral("r1"), QStringLiteral("w2")));
    QCOMPARE(Layout(model.GetUndoStack(QStringLiteral("w2"), false)), QStringList { "R:r1" });
    // The lookup with false answers null for a board without such a stack. Drawing on w2 must
    // create neither a stack for w1, though it is the board on show, nor a redo stack for w2.
    QCOMPARE(model.GetUndoStack(QStringLiteral("w1"), false), nullptr);
    QCOMPARE(model.GetRedoStack(QStringLiteral("w2"), false), nullptr);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("w2"));

    ShapeRecord unknown = Rect(QStringLiteral("x1"), QStringLiteral("w2"));
    // A record of no known kind is dropped: the stack keeps its one shape and no further repaint
    // is signalled.
    unknown.kind = Kind::None;
    model.ApplyShape(unknown);
    QCOMPARE(model.GetUndoStack(QStringLiteral("w2"), false)->size(), size_t(1));
    QCOMPARE(changed.size(), 1);
}

void TestWhiteboardModel::figuresKeepTheirFields()
{
    WhiteboardModel model;
    QObject view;
    model.SetPageView(&view);
    model.ApplyShape(Figure(Kind::Line, QStringLiteral("l1")));
    model.ApplyShape(Figure(Kind::Text, QStringLiteral("t1")));
    // Taken after both shapes are in; index 0 is the bottom, the shape applied first.
    const ShapeStack& stack = *model.GetUndoStack(QStringLiteral("w1"), false);

    const Shape& line = *stack[0];
    QCOMPARE(line.GetType(), int(ShapeLine));
    QCOMPARE(line.GetWhiteboardId(), QStringLiteral("w1"));
    QCOMPARE(line.GetPenColor(), QColor(QStringLiteral("#EC2629")));
    QCOMPARE(line.GetFillColor(), QColor(Qt::transparent));
    QCOMPARE(line.GetLineWidth(), 4);
    QCOMPARE(line.GetStartPoint(), QPoint(10, 20));
    QCOMPARE(line.GetEndPoint(), QPoint(110, 70));
    QCOMPARE(line.GetOwner(), &view);

    const Shape& text = *stack[1];
    QCOMPARE(text.GetType(), int(ShapeText));
    // A text gets its pen colour from textColor, where the line above got it from color.
    QCOMPARE(text.GetPenColor(), QColor(QStringLiteral("#1A8CFF")));
    QCOMPARE(text.GetTextColorName(), QStringLiteral("#1A8CFF"));
    QCOMPARE(text.GetFontSize(), 24);
    QCOMPARE(text.GetText(), QStringLiteral("abc"));
    QCOMPARE(text.GetOwner(), &view);
}

// A board holds thousands of shapes: they name it by one shared copy of its
// id, not each by the copy its message brought.
void TestWhiteboardModel::shapesOfABoardShareOneId()
{
    WhiteboardModel model;
    // Each call allocates a new string with its own buffer, as a fresh message would. Equal
    // buffers on the shapes can then come only from the model sharing one id.
    const auto ownCopy = [] { return QString::fromLatin1("w1"); };
    for (bool smoothing : { true, false }) {
        model.SetSmoothing(smoothing);
        model.ApplyShape(Figure(Kind::Line, QStringLiteral("l1"), ownCopy()));
        model.ApplyShape(Rect(QStringLiteral("r1"), ownCopy()));
        model.ApplyShape(
            Pencil(smoothing ? QStringLiteral("s1") : QStringLiteral("s2"), 3, ownCopy()));
    }
    const ShapeStack& stack = *model.GetUndoStack(QStringLiteral("w1"), false);
    // The smoothed pass adds a line, a rectangle and one marker; the unsmoothed pass adds a line,
    // a rectangle and five stroke entries for 3 points, which makes 10.
    QCOMPARE(stack.size(), size_t(2 + 1 + 2 + 5));
    const QChar* shared = stack.front()->GetWhiteboardId().constData();
    for (const auto& shape : stack) {
        QCOMPARE(shape->GetWhiteboardId(), QStringLiteral("w1"));
        // Equal text is not enough here: the data pointers match only when the strings share one
        // buffer. An id copied per shape would pass the check above and fail this one.
        QCOMPARE(shape->GetWhiteboardId().constData(), shared);
    }
}

void TestWhiteboardModel::pencil_data()
{
    QTest::addColumn<bool>("smoothing");
    QTest::addColumn<int>("points"); // -1: no "points" key
    QTest::addColumn<QStringList>("layout");
    QTest::addColumn<int>("repaints");

    QTest::newRow("smoothed") << true << 3 << QStringList { "M:p1" } << 1;
    QTest::newRow("smoothed, empty points") << true << 0 << QStringList { "M:p1" } << 1;
    QTest::newRow("unsmoothed") << false << 3 << Stroke("p1", 3) << 1;
    QTest::newRow("unsmoothed, empty points") << false << 0 << Stroke("p1", 0) << 1;
    // Live pencils without a point list leave no trace and cause no repaint, unlike those with an
    // empty list, which still push their markers. The history rows expect something else for the
    // same record.
    QTest::newRow("smoothed, no points key") << true << -1 << QStringList() << 0;
    QTest::newRow("unsmoothed, no points key") << false << -1 << QStringList() << 0;
}

void TestWhiteboardModel::pencil()
{
    QFETCH(bool, smoothing);
    QFETCH(int, points);
    QFETCH(QStringList, layout);
    QFETCH(int, repaints);

    WhiteboardModel model;
    QObject view;
    model.SetPageView(&view);
    model.SetSmoothing(smoothing);
    QSignalSpy changed(&model, &WhiteboardModel::Changed);
    const ShapeRecord record = Pencil(QStringLiteral("p1"), points);
    model.ApplyShape(record);

    const ShapeStack* stack = model.GetUndoStack(QStringLiteral("w1"), false);
    QCOMPARE(Layout(stack), layout);
    QCOMPARE(changed.size(), repaints);
    // Without entries there is no front element to read, and the stack itself may be null, so the
    // checks below must not run.
    if (layout.isEmpty())
        return;
    const Shape& opening = *stack->front();
    // Markers carry no owner even though a page view is set; the visible segments further down do.
    QCOMPARE(opening.GetOwner(), nullptr);
    if (smoothing) {
        // The stroke is its marker, styled once it has points; the points
        // are the curve store's.
        QCOMPARE(opening.GetPenColor().isValid(), points > 0);
        // 4 is the thickness from the record. An empty stroke is never styled, so its marker keeps
        // the width of 3 it was made with.
        QCOMPARE(opening.GetLineWidth(), points > 0 ? 4 : 3);
        QCOMPARE(model.GetCurveGenerate().points(QStringLiteral("p1")), record.points);
        return;
    }
    QVERIFY(!opening.GetPenColor().isValid());
    QVERIFY(model.GetCurveGenerate().points(QStringLiteral("p1")).isEmpty());
    // Each segment runs from its point back to the one before; the first is a dot.
    for (int i = 0; i < points; ++i) {
        // The offset of one skips the opening marker.
        const Shape& segment = *(*stack)[i + 1];
        QCOMPARE(segment.GetStartPoint(), record.points[i]);
        // With the points (0,1), (10,6), (20,11), segment 2 runs from (20,11) to (10,6). For
        // segment 0 the index is held at 0, so it starts and ends at (0,1).
        QCOMPARE(segment.GetEndPoint(), record.points[qMax(0, i - 1)]);
        QCOMPARE(segment.GetLineWidth(), 4);
        QCOMPARE(segment.GetOwner(), &view);
    }
}

void TestWhiteboardModel::remoteStrokeLeavesLocalStrokeAlone()
{
    WhiteboardModel model;
    CurveGenerate& curves = model.GetCurveGenerate();
    // Opens a local stroke by hand and leaves it unfinished until end_path, so that the remote
    // stroke arrives between its two points.
    curves.clear_current_path();
    curves.set_current_shape_id(QStringLiteral("mine"));
    curves.add_point(QPoint(1, 1), QStringLiteral("mine"));
    model.ApplyShape(Pencil(QStringLiteral("theirs"), 4));
    curves.add_point(QPoint(2, 2), QStringLiteral("mine"));
    curves.end_path();
    // Had the remote stroke taken over the current path or id, the second local point would be
    // lost or end up with the other stroke. Smoothing is left at its default here, which puts the
    // remote points in the curve store.
    QCOMPARE(curves.points(QStringLiteral("mine")), QVector<QPoint>({ { 1, 1 }, { 2, 2 } }));
    QCOMPARE(curves.points(QStringLiteral("theirs")).size(), 4);
}

void TestWhiteboardModel::eraserMovesTheUpperGroup()
{
    WhiteboardModel model;
    // Id a appears at the bottom and again as a run of two above b. The eraser takes the topmost
    // run and stops at b, so the lowest a stays and two go to redo.
    for (const char* id : { "a", "b", "a", "a", "c" })
        model.ApplyShape(Rect(QString::fromLatin1(id)));
    QSignalSpy changed(&model, &WhiteboardModel::Changed);
    model.EraserShapeById(QStringLiteral("w1"), QStringLiteral("a"));
    QCOMPARE(Layout(model.GetUndoStack(QStringLiteral("w1"), false)),
        QStringList({ "R:a", "R:b", "R:c" }));
    QCOMPARE(
        Layout(model.GetRedoStack(QStringLiteral("w1"), false)), QStringList({ "R:a", "R:a" }));
    // The whole group counts as one change, not one per shape.
    QCOMPARE(changed.size(), 1);
}

void TestWhiteboardModel::eraserOfAStrokeAndItsRedo()
{
    WhiteboardModel model;
    model.SetSmoothing(false);
    model.ApplyShape(Rect(QStringLiteral("r1")));
    model.ApplyShape(Pencil(QStringLiteral("s1"), 3));
    model.ApplyShape(Rect(QStringLiteral("r2")));
    const QString board = QStringLiteral("w1");
    // Keeps the raw addresses in stack order: r1 at 0, the stroke at 1 to 5, r2 at 6. They stay
    // valid because erasing and redoing move the shapes between the stacks instead of recreating
    // them.
    const QVector<const Shape*> before = [&] {
        QVector<const Shape*> shapes;
        for (const auto& shape : *model.GetUndoStack(board, false))
            shapes << shape.get();
        return shapes;
    }();

    model.EraserShapeById(board, QStringLiteral("s1"));
    QCOMPARE(Layout(model.GetUndoStack(board, false)), QStringList({ "R:r1", "R:r2" }));
    QCOMPARE(Layout(model.GetRedoStack(board, false)), Reversed(Stroke("s1", 3)));

    // Redo brings the whole stroke back, in its first order, on top.
    model.RemoteRedo(board);
    QCOMPARE(Layout(model.GetUndoStack(board, false)),
        QStringList({ "R:r1", "R:r2" }) + Stroke("s1", 3));
    const ShapeStack& undo = *model.GetUndoStack(board, false);
    // A stroke's words read the same in both directions, so they cannot show its order. The
    // addresses can: the stroke was at 1 to 5 and now lies above r1 and r2, at 2 to 6.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(undo[2 + i].get(), before[1 + i]);
    QVERIFY(model.GetRedoStack(board, false)->empty());
}

void TestWhiteboardModel::eraserOfNothing()
{
    WhiteboardModel model;
    QSignalSpy changed(&model, &WhiteboardModel::Changed);
    // Must come before the call that logs. Qt Test also fails the test if this exact message does
    // not appear, so the line checks that the null branch was taken.
    QTest::ignoreMessage(QtDebugMsg, "in EraserShapeById and _pStack is null");
    model.EraserShapeById(QStringLiteral("w1"), QStringLiteral("a"));
    model.ApplyShape(Rect(QStringLiteral("a")));
    model.EraserShapeById(QStringLiteral("w1"), QStringLiteral("zz"));
    QCOMPARE(Layout(model.GetUndoStack(QStringLiteral("w1"), false)), QStringList { "R:a" });
    // A search that finds nothing must not create a redo stack either.
    QCOMPARE(model.GetRedoStack(QStringLiteral("w1"), false), nullptr);
    QCOMPARE(changed.size(), 1); // the ApplyShape only
}

void TestWhiteboardModel::findAndMoveText()
{
    WhiteboardModel model;
    const QString board = QStringLiteral("w1");
    model.ApplyShape(Figure(Kind::Text, QStringLiteral("t1")));
    model.ApplyShape(Rect(QStringLiteral("r1")));
    // A second text with the same id, two places above the first, to show which one a search
    // returns.
    model.ApplyShape(Figure(Kind::Text, QStringLiteral("t1")));
    model.ApplyShape(Rect(QStringLiteral("r2")));
    // Kept to prove that neither searching nor moving reorders or drops shapes.
    const QStringList layout = Layout(model.GetUndoStack(board, false));

    Shape* found = model.FindShapeById(board, QStringLiteral("t1"));
    QCOMPARE(found, (*model.GetUndoStack(board, false))[2].get()); // the topmost
    QCOMPARE(model.FindShapeById(board, QStringLiteral("nope")), nullptr);
    QCOMPARE(model.FindShapeById(QStringLiteral("w9"), QStringLiteral("t1")), nullptr);
    QCOMPARE(Layout(model.GetUndoStack(board, false)), layout);

    QSignalSpy changed(&model, &WhiteboardModel::Changed);
    model.OnRemoteTextMove(TextMove { board, QStringLiteral("t1"), QPoint(300, 400) });
    QCOMPARE(found->GetStartPoint(), QPoint(300, 400));
    // A text move sets both corners to the new position, so the original extent from (10,20) to
    // (110,70) is not carried along.
    QCOMPARE(found->GetEndPoint(), QPoint(300, 400));
    QCOMPARE(changed.size(), 1);

    // Unknown ids, and shapes that are no text, stay where they are.
    model.MoveText(board, QStringLiteral("nope"), QPoint(1, 1));
    model.MoveText(board, QStringLiteral("r1"), QPoint(1, 1));
    // Still the end point the record brought, so the move aimed at the rectangle did nothing.
    QCOMPARE(model.FindShapeById(board, QStringLiteral("r1"))->GetEndPoint(), QPoint(110, 70));
    QCOMPARE(Layout(model.GetUndoStack(board, false)), layout);
    QCOMPARE(changed.size(), 1);
}

void TestWhiteboardModel::remoteActionsTargetTheirBoard_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("named");
    QTest::addColumn<QStringList>("w1");
    QTest::addColumn<QStringList>("w2");

    // Both boards start with the same two ids, so an action on the wrong board shows in its
    // layout. An empty name means the board on show, which is w1 here.
    const QStringList both { "R:a", "R:b" };
    QTest::newRow("undo on the named board") << "undo"
                                             << "w2" << both << QStringList { "R:a" };
    QTest::newRow("undo on the board on show") << "undo"
                                               << "" << QStringList { "R:a" } << both;
    QTest::newRow("reset on the named board") << "reset"
                                              << "w2" << both << QStringList();
    QTest::newRow("reset on the board on show") << "reset"
                                                << "" << QStringList() << both;
    QTest::newRow("undo then redo on the named board") << "redo"
                                                       << "w2" << both << both;
}

void TestWhiteboardModel::remoteActionsTargetTheirBoard()
{
    QFETCH(QString, action);
    QFETCH(QString, named);
    QFETCH(QStringList, w1);
    QFETCH(QStringList, w2);

    WhiteboardModel model;
    model.SetCurrentWhiteboardId(QStringLiteral("w1"));
    for (const char* board : { "w1", "w2" }) {
        model.ApplyShape(Rect(QStringLiteral("a"), QString::fromLatin1(board)));
        model.ApplyShape(Rect(QStringLiteral("b"), QString::fromLatin1(board)));
    }
    QSignalSpy changed(&model, &WhiteboardModel::Changed);
    const BoardAction message { named, QString() };
    if (action == QLatin1String("undo")) {
        model.OnRemoteUndo(message);
    } else if (action == QLatin1String("reset")) {
        model.OnRemoteReset(message);
    } else {
        model.OnRemoteUndo(message);
        model.OnRemoteRedo(message);
    }
    QCOMPARE(Layout(model.GetUndoStack(QStringLiteral("w1"), false)), w1);
    QCOMPARE(Layout(model.GetUndoStack(QStringLiteral("w2"), false)), w2);
    const QString target = named.isEmpty() ? QStringLiteral("w1") : named;
    // The loop below would pass without a single signal, so one at least is required first. The
    // exact number is left open, as the redo case performs two actions.
    QVERIFY(!changed.isEmpty());
    for (const QList<QVariant>& arguments : changed)
        QCOMPARE(arguments.at(0).toString(), target);
}

void TestWhiteboardModel::undoRedoUnits_data()
{
    QTest::addColumn<bool>("smoothing");
    QTest::addColumn<QStringList>("afterUndo");
    QTest::addColumn<QStringList>("redo");

    // With 2 points the stroke is four entries, and a single undo has to move all of them,
    // stopping at r1.
    QTest::newRow("unsmoothed stroke moves whole")
        << false << QStringList({ "R:r1" }) << Reversed(Stroke("s1", 2));
    QTest::newRow("smoothed stroke is its marker")
        << true << QStringList({ "R:r1" }) << QStringList({ "M:s1" });
}

void TestWhiteboardModel::undoRedoUnits()
{
    QFETCH(bool, smoothing);
    QFETCH(QStringList, afterUndo);
    QFETCH(QStringList, redo);

    WhiteboardModel model;
    model.SetSmoothing(smoothing);
    const QString board = QStringLiteral("w1");
    model.ApplyShape(Rect(QStringLiteral("r1")));
    model.ApplyShape(Pencil(QStringLiteral("s1"), 2));
    // Taken from the model instead of spelled out, since the drawn layout differs between the two
    // rows.
    const QStringList drawn = Layout(model.GetUndoStack(board, false));

    model.RemoteUndo(board);
    QCOMPARE(Layout(model.GetUndoStack(board, false)), afterUndo);
    QCOMPARE(Layout(model.GetRedoStack(board, false)), redo);
    model.RemoteRedo(board);
    QCOMPARE(Layout(model.GetUndoStack(board, false)), drawn);
    QVERIFY(model.GetRedoStack(board, false)->empty());

    // The only stroke was brought back above, so the next redo meets a stack that exists but is
    // empty, logs this and leaves the undo stack alone.
    QTest::ignoreMessage(QtDebugMsg, "in Redo and _pRedoStack is empty");
    model.RemoteRedo(board);
    QCOMPARE(Layout(model.GetUndoStack(board, false)), drawn);
}

void TestWhiteboardModel::resetThenRedoLowestFirst()
{
    WhiteboardModel model;
    model.SetSmoothing(false);
    const QString board = QStringLiteral("w1");
    model.ApplyShape(Rect(QStringLiteral("r1")));
    model.ApplyShape(Pencil(QStringLiteral("s1"), 2));
    model.ApplyShape(Rect(QStringLiteral("r2")));

    // Empties the undo stack from the top, so redo holds r2, then the stroke, then r1 on top. The
    // first redo therefore returns r1, the second the whole stroke, and r2 stays behind.
    model.RemoteReset(board);
    QVERIFY(model.GetUndoStack(board, false)->empty());
    model.RemoteRedo(board);
    QCOMPARE(Layout(model.GetUndoStack(board, false)), QStringList { "R:r1" });
    model.RemoteRedo(board);
    QCOMPARE(Layout(model.GetUndoStack(board, false)), QStringList { "R:r1" } + Stroke("s1", 2));

    QTest::ignoreMessage(QtDebugMsg, "in Reset and _pStack is null");
    model.RemoteReset(QStringLiteral("w9"));
}

void TestWhiteboardModel::history_data()
{
    QTest::addColumn<bool>("smoothing");
    QTest::addColumn<QVector<ShapeRecord>>("before"); // live shapes already on w1
    QTest::addColumn<BoardHistory>("board");
    QTest::addColumn<QStringList>("undo");
    QTest::addColumn<QStringList>("redo");

    // The argument names the shape the board stood at when the history was taken; shapes above it
    // belong on the redo stack.
    const auto rects = [](QString current) {
        return Board("w1", current, { Rect("r1"), Rect("r2"), Rect("r3") });
    };
    const QStringList all { "R:r1", "R:r2", "R:r3" };

    QTest::newRow("no current shape keeps all")
        << true << QVector<ShapeRecord>() << rects("") << all << QStringList();
    QTest::newRow("current is the last shape")
        << true << QVector<ShapeRecord>() << rects("r3") << all << QStringList();
    // All three are pushed, then taken off until r1 is on top: r3 goes first and r2 after it,
    // which leaves r2 uppermost on redo.
    QTest::newRow("current below two later ones: those on redo, newest first")
        << true << QVector<ShapeRecord>() << rects("r1") << QStringList { "R:r1" }
        << QStringList { "R:r3", "R:r2" };
    // No shape matches zz, so the rewind finds nothing to stop at and empties the board.
    QTest::newRow("unknown current moves everything")
        << true << QVector<ShapeRecord>() << rects("zz") << QStringList() << Reversed(all);

    BoardHistory emptyList = Board("w1", "zz", {});
    // The sole difference from the next row. With rewind on, the unknown current zz would send the
    // live shape to redo, as that row expects.
    emptyList.rewind = false;
    QTest::newRow("empty shape list does not rewind")
        << true << QVector<ShapeRecord> { Rect("live") } << emptyList << QStringList { "R:live" }
        << QStringList();
    QTest::newRow("absent shape list still rewinds")
        << true << QVector<ShapeRecord> { Rect("live") } << Board("w1", "zz", {}) << QStringList()
        << QStringList { "R:live" };
    QTest::newRow("history lands above live shapes")
        << true << QVector<ShapeRecord> { Rect("live") } << rects("r2")
        << QStringList { "R:live", "R:r1", "R:r2" } << QStringList { "R:r3" };

    // r1 and p1 are recognised by id and skipped, so r2 is the one shape added above them.
    QTest::newRow("live shapes the history also holds stay once")
        << true << QVector<ShapeRecord> { Rect("r1"), Pencil("p1", 3) }
        << Board("w1", "", { Rect("r1"), Pencil("p1", 3), Rect("r2") })
        << QStringList { "R:r1", "M:p1", "R:r2" } << QStringList();
    QTest::newRow("smoothed stroke marker moves alone")
        << true << QVector<ShapeRecord>()
        << Board("w1", "r1", { Pencil("p0", 3), Rect("r1"), Pencil("p1", 3), Rect("r2") })
        << QStringList { "M:p0", "R:r1" } << QStringList { "R:r2", "M:p1" };
    QTest::newRow("unsmoothed stroke moves as its group")
        << false << QVector<ShapeRecord>()
        << Board("w1", "r1", { Pencil("p0", 1), Rect("r1"), Pencil("p1", 3) })
        << Stroke("p0", 1) + QStringList { "R:r1" } << Reversed(Stroke("p1", 3));
    // The same record applied live pushes nothing. In a history its markers are needed, because
    // the current shape id may name this stroke.
    QTest::newRow("pencil without points still pushes its markers")
        << false << QVector<ShapeRecord>() << Board("w1", "", { Pencil("p0", -1) })
        << Stroke("p0", 0) << QStringList();
    // Here the current shape is the stroke without points. If its marker were missing, p0 would
    // not be found and the rewind would carry r0 off to redo.
    QTest::newRow("smoothed pencil without points pushes its marker")
        << true << QVector<ShapeRecord>() << Board("w1", "p0", { Rect("r0"), Pencil("p0", -1) })
        << QStringList { "R:r0", "M:p0" } << QStringList();
}

void TestWhiteboardModel::history()
{
    QFETCH(bool, smoothing);
    QFETCH(QVector<ShapeRecord>, before);
    QFETCH(BoardHistory, board);
    QFETCH(QStringList, undo);
    QFETCH(QStringList, redo);

    WhiteboardModel model;
    model.SetSmoothing(smoothing);
    // A board that neither history names, so nothing below can work merely by falling back to the
    // board on show.
    model.SetCurrentWhiteboardId(QStringLiteral("w0"));
    for (const ShapeRecord& record : before)
        model.ApplyShape(record);
    QSignalSpy changed(&model, &WhiteboardModel::Changed);
    // The second board shows that one reply can fill several boards, and that the rewind of w1
    // does not reach into w2.
    model.ApplyHistory({ board, Board("w2", "", { Rect("other", "w2") }) });

    QCOMPARE(Layout(model.GetUndoStack(QStringLiteral("w1"), false)), undo);
    QCOMPARE(Layout(model.GetRedoStack(QStringLiteral("w1"), false)), redo);
    QCOMPARE(Layout(model.GetUndoStack(QStringLiteral("w2"), false)), QStringList { "R:other" });
    // One repaint per board, none per shape.
    QCOMPARE(changed.size(), 2);
}

// A shape the boards already hold, live or from an earlier reply, is not
// pushed again: a second copy would stay on show after its undo.
void TestWhiteboardModel::historyAppliedTwiceHoldsEachShapeOnce()
{
    WhiteboardModel model;
    model.SetSmoothing(false);
    const QVector<BoardHistory> history {
        Board("w1", "r1", { Rect("r1"), Pencil("p1", 2), Rect("r2") }),
    };
    model.ApplyHistory(history);
    // By now p1 and r2 lie on the redo stack, so the second pass has to look for held shapes there
    // as well as on the undo stack.
    model.ApplyHistory(history);
    QCOMPARE(Layout(model.GetUndoStack(QStringLiteral("w1"), false)), QStringList({ "R:r1" }));
    QCOMPARE(Layout(model.GetRedoStack(QStringLiteral("w1"), false)),
        QStringList { "R:r2" } + Reversed(Stroke("p1", 2)));
}

// Asked for again after the connection was renewed: the history is the
// whole truth, whatever the boards held, and the board on show stays.
void TestWhiteboardModel::replacedHistoryIsAllTheBoardsHold()
{
    WhiteboardModel model;
    model.SetSmoothing(true);
    model.SetCurrentWhiteboardId(QStringLiteral("w1"));
    model.ApplyShape(Rect(QStringLiteral("r1")));
    model.ApplyShape(Pencil(QStringLiteral("gone"), 3));
    model.ApplyShape(Rect(QStringLiteral("undone")));
    // Leaves a shape on the redo stack, so that old redo entries have to go too.
    model.RemoteUndo(QStringLiteral("w1"));
    // A board the new history does not mention, which must vanish altogether.
    model.ApplyShape(Rect(QStringLiteral("x"), QStringLiteral("w3")));
    QSignalSpy changed(&model, &WhiteboardModel::Changed);

    model.ReplaceHistory({ Board("w1", "r1", { Rect("r1") }), Board("w2", "", { Rect("new") }) });

    QCOMPARE(Layout(model.GetUndoStack(QStringLiteral("w1"), false)), QStringList { "R:r1" });
    QCOMPARE(Layout(model.GetRedoStack(QStringLiteral("w1"), false)), QStringList());
    QCOMPARE(Layout(model.GetUndoStack(QStringLiteral("w2"), false)), QStringList { "R:new" });
    QCOMPARE(model.GetUndoStack(QStringLiteral("w3"), false), nullptr);
    QVERIFY(model.GetCurveGenerate().points(QStringLiteral("gone")).isEmpty());
    QCOMPARE(model.CurrentWhiteboardId(), QStringLiteral("w1"));
    QStringList repainted;
    for (const QList<QVariant>& arguments : changed)
        repainted << arguments.at(0).toString();
    // How many signals a board gets, and in which order, is left open; what counts is which boards
    // were repainted. w3 is among them because its shapes are gone from view.
    repainted.removeDuplicates();
    repainted.sort();
    QCOMPARE(repainted, (QStringList { "w1", "w2", "w3" }));
}

void TestWhiteboardModel::clearFreesEverything()
{
    WhiteboardModel model;
    model.SetCurrentWhiteboardId(QStringLiteral("w1"));
    model.ApplyShape(Pencil(QStringLiteral("p1"), 3));
    model.ApplyShape(Rect(QStringLiteral("r1")));
    model.ApplyShape(Pencil(QStringLiteral("p2"), 3, QStringLiteral("w2")));
    // Moves r1 to redo, so both stacks of w1 hold something before the clearing.
    model.RemoteUndo(QStringLiteral("w1"));

    QSignalSpy changed(&model, &WhiteboardModel::Changed);
    model.ClearShapesById(QStringLiteral("w1"));
    // Clearing one board leaves its stacks in place but empty, and drops the points of its strokes
    // alone. Clear, further down, removes the stacks themselves, the remaining points and the
    // current board id.
    QVERIFY(model.GetUndoStack(QStringLiteral("w1"), false)->empty());
    QVERIFY(model.GetRedoStack(QStringLiteral("w1"), false)->empty());
    QVERIFY(model.GetCurveGenerate().points(QStringLiteral("p1")).isEmpty());
    QCOMPARE(model.GetCurveGenerate().points(QStringLiteral("p2")).size(), 3);
    QCOMPARE(changed.size(), 1);

    model.Clear();
    QCOMPARE(model.GetUndoStack(QStringLiteral("w2"), false), nullptr);
    QVERIFY(model.GetCurveGenerate().points(QStringLiteral("p2")).isEmpty());
    QVERIFY(model.CurrentWhiteboardId().isEmpty());
}

void TestWhiteboardModel::valuesArriveQueuedFromAnotherThread()
{
    WhiteboardModel model;
    model.SetSmoothing(false);
    Reader reader;
    // Queued explicitly, so the slots run from the event loop of the thread the model lives in,
    // whichever thread emits.
    connect(&reader, &Reader::Shape, &model, &WhiteboardModel::ApplyShape, Qt::QueuedConnection);
    connect(
        &reader, &Reader::History, &model, &WhiteboardModel::ApplyHistory, Qt::QueuedConnection);
    connect(&reader, &Reader::Undo, &model, &WhiteboardModel::OnRemoteUndo, Qt::QueuedConnection);
    connect(
        &reader, &Reader::Move, &model, &WhiteboardModel::OnRemoteTextMove, Qt::QueuedConnection);

    // Joined at once: when the checks begin, all four messages have been posted, but the event
    // loop has not yet run to deliver them.
    std::thread([&] {
        ShapeRecord text = Figure(Kind::Text, QStringLiteral("t1"));
        emit reader.History({ Board("w1", "", { Rect("r1"), Pencil("p1", 2) }) });
        emit reader.Shape(text);
        emit reader.Move(TextMove { QStringLiteral("w1"), QStringLiteral("t1"), QPoint(7, 8) });
        emit reader.Undo(BoardAction { QStringLiteral("w1"), QString() });
        text.shapeId.clear(); // the copies queued above are not touched
    }).join();
    // No stack yet, which shows that nothing was applied directly on the emitting thread.
    QVERIFY(!model.GetUndoStack(QStringLiteral("w1"), false));

    // Runs the event loop until the layout matches. Events arrive in the order sent: history,
    // text, move, undo. The undo takes the text off the top, and the text carries the moved
    // position (7,8) with it to the redo stack.
    QTRY_COMPARE(Layout(model.GetRedoStack(QStringLiteral("w1"), false)), QStringList { "T:t1" });
    QCOMPARE(Layout(model.GetUndoStack(QStringLiteral("w1"), false)),
        QStringList { "R:r1" } + Stroke("p1", 2));
    QCOMPARE(
        model.GetRedoStack(QStringLiteral("w1"), false)->back()->GetStartPoint(), QPoint(7, 8));
}

// Reader and the test class use Q_OBJECT inside a source file, so the generated moc code has to be
// included below, after both are defined.
NVCLASS_TEST_MAIN_CORE(TestWhiteboardModel)
#include "tst_whiteboardmodel.moc"
