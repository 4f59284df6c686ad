/*
 * Builds whole classroom messages and checks, parser by parser, which are accepted, what they
 * yield and which log line a dropped one leaves. Message() makes the envelope, the parser returns
 * an optional, and the test compares fields only when it holds a value. Expected log lines have to
 * be registered before the parser runs. Most parsers also take the client's own id and drop
 * messages whose source is that id; ParseHistory takes none.
 */
#include "TestEnv.h"

#include "data/ClassroomMessage.h"
#include "data/WhiteboardMessages.h"

#include <QJsonArray>
#include <QRegularExpression>

using namespace WhiteboardMessages;

namespace {

// Rows with source "2102" stand for this client's own messages coming back, those with "2103" for
// another sender. The strings in the rows have to follow if this number changes.
constexpr int kOwnId = 2102;

// A message as it arrives: {"type", "source", "dest", "data"}, with `data`
// spliced in as written (or left out when empty).
QJsonObject Message(int type, const char* source, const char* data)
{
    QString text = QStringLiteral(R"({"type":%1,"source":"%2","dest":"r10001")")
                       .arg(type)
                       .arg(QLatin1String(source));
    // Reads the first character, so data may be empty but not null. It is added after the arg()
    // calls above, so a percent sign inside it is not taken for a place marker.
    if (*data)
        text += QStringLiteral(R"(,"data":%1)").arg(QString::fromUtf8(data));
    text += QLatin1Char('}');
    const QJsonObject envelope = ClassroomMessage::Parse(text);
    // An envelope that fails to parse ends the run. Otherwise a row that expects a drop could pass
    // because of a typing error in its fixture.
    if (envelope.isEmpty())
        qFatal("bad fixture: %s", qPrintable(text));
    return envelope;
}

// The log line a dropped message must leave; an empty pattern expects none
// in particular.
void ExpectLog(const QString& pattern)
{
    if (!pattern.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(pattern));
}

// These are regular expressions, so a dot matches any character. The ^ ties each to the start of
// the line, and only kBlank fixes the end as well. The Chinese text says that the message is the
// client's own whiteboard message and is ignored.
const char kOwnShape[] = "^这是一个自己的白板消息，忽略.";
const char kBlank[] = "^recv shape id is _blank page, and ignore it.$";
const char kEraserInvalid[] = "^into DataManager::OnRecvWhiteboardEraserMsg and data is invalid";
const char kMoveInvalid[] = "^into DataManager::OnRecvWhiteboardMoveMsg and data is invalid";
const char kDataInvalid[] = "^into DataManager::GetWhiteboardMsg and data is invalid";

} // namespace

class TestWhiteboardMessages : public QObject
{
    Q_OBJECT

private slots:
    void laserPoint_data();
    void laserPoint();
    void newShape_data();
    void newShape();
    void boardActions_data();
    void boardActions();
    void eraser_data();
    void eraser();
    void textMove_data();
    void textMove();
    void history();
    void historyDropped_data();
    void historyDropped();
    void strokeBeyondThePointCap_data();
    void strokeBeyondThePointCap();
    void historyStrokeBeyondThePointCap();
};

void TestWhiteboardMessages::laserPoint_data()
{
    QTest::addColumn<QJsonObject>("message");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<QString>("presentationId");
    QTest::addColumn<QString>("log");

    // Cursor positions are cut toward zero: 120.7 gives 120 and -3.9 gives -3, not -4.
    QTest::newRow("as sent") << Message(261, "2103",
        R"({"roomId":"r10001","operatorId":"2103","timestamp":1797150000000,"cursorX":120.7,
            "cursorY":-3.9,"diameter":5,"presentationId":"p1"})")
                             << true << QPoint(120, -3) << "p1"
                             << "";
    // A field of the wrong type does not drop the message; it only loses that value. The message
    // is dropped when data itself is missing or is not an object, as the last two rows show.
    QTest::newRow("wrong types read as 0 and empty")
        << Message(261, "2103", R"({"cursorX":"12","presentationId":7})") << true << QPoint(0, 0)
        << ""
        << "";
    // The laser parser words this line differently from the shape parsers, so kOwnShape does not
    // fit here.
    QTest::newRow("own echo") << Message(261, "2102", R"({"cursorX":1,"cursorY":2})") << false
                              << QPoint() << ""
                              << "^这是一个自己的激光笔消息，忽略.";
    QTest::newRow("no data") << Message(261, "2103", "") << false << QPoint() << "" << kDataInvalid;
    QTest::newRow("data not an object")
        << Message(261, "2103", "[1,2]") << false << QPoint() << "" << kDataInvalid;
}

void TestWhiteboardMessages::laserPoint()
{
    QFETCH(QJsonObject, message);
    QFETCH(bool, accepted);
    QFETCH(QPoint, pos);
    QFETCH(QString, presentationId);
    QFETCH(QString, log);
    ExpectLog(log);
    const auto laser = ParseLaserPoint(message, kOwnId);
    QCOMPARE(laser.has_value(), accepted);
    // A dropped message has no fields to compare, so the position and id in rows with accepted =
    // false are mere fillers.
    if (laser) {
        QCOMPARE(laser->pos, pos);
        QCOMPARE(laser->presentationId, presentationId);
    }
}

void TestWhiteboardMessages::newShape_data()
{
    QTest::addColumn<QJsonObject>("message");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("log");

    QTest::newRow("pencil as sent") << Message(321, "2103",
        R"({"color":"#EC2629","operatorId":"2103","points":[{"x":30,"y":40},{"x":20,"y":30}],
            "roomId":"r10001","shapeId":"6f1c","thickness":3,"type":"pencil","whiteboardId":"w2"})")
                                    << true << "";
    // The shape is a valid line, which leaves the sender as the only reason for the drop.
    QTest::newRow("own echo") << Message(
        321, "2102", R"({"type":"line","shapeId":"l1","whiteboardId":"w1"})")
                              << false << kOwnShape;
    // ShapeRecord::FromJson still returns a record for such a type, with kind None. Turning that
    // into a drop is up to ParseNewShape.
    QTest::newRow("unknown type") << Message(
        321, "2103", R"({"type":"circle","shapeId":"c1","whiteboardId":"w1"})")
                                  << false
                                  << "^into DataManager::GetWhiteboardMsg, unknown shape type:";
    QTest::newRow("no data") << Message(321, "2103", "") << false << kDataInvalid;
    QTest::newRow("data is text") << Message(321, "2103", R"("line")") << false << kDataInvalid;
}

void TestWhiteboardMessages::newShape()
{
    QFETCH(QJsonObject, message);
    QFETCH(bool, accepted);
    QFETCH(QString, log);
    ExpectLog(log);
    const auto record = ParseNewShape(message, kOwnId);
    QCOMPARE(record.has_value(), accepted);
    // The expected values are fixed to the one accepted row. A second accepted row would need
    // columns of its own for them.
    if (record) {
        QCOMPARE(record->kind, ShapeRecord::Kind::Pencil);
        QCOMPARE(record->whiteboardId, QStringLiteral("w2"));
        QCOMPARE(record->points, QVector<QPoint>({ { 30, 40 }, { 20, 30 } }));
    }
}

void TestWhiteboardMessages::boardActions_data()
{
    QTest::addColumn<QJsonObject>("message");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("whiteboardId");
    QTest::addColumn<QString>("shapeId");
    QTest::addColumn<QString>("log");

    // One text serves undo, redo and reset. It has no shapeId, which is accepted and read as the
    // empty id.
    const char* sent = R"({"whiteboardId":"w3","roomId":"r10001","operatorId":"2103"})";
    QTest::newRow("undo as this client sends it, without shapeId")
        << Message(323, "2103", sent) << true << "w3"
        << ""
        << "";
    QTest::newRow("redo as sent") << Message(324, "2103", sent) << true << "w3"
                                  << ""
                                  << "";
    QTest::newRow("reset as sent") << Message(325, "2103", sent) << true << "w3"
                                   << ""
                                   << "";
    QTest::newRow("undo naming a shape")
        << Message(323, "2103", R"({"shapeId":"s9","whiteboardId":"w3"})") << true << "w3"
        << "s9"
        << "";
    // Wrong types leave both ids empty, yet the action is still accepted, so a caller can receive
    // an action that names no board.
    QTest::newRow("redo without a board, wrong types")
        << Message(324, "2103", R"({"whiteboardId":5,"shapeId":[1]})") << true << ""
        << ""
        << "";
    // Here the shapeId is "_blank" and the board id is an ordinary one, and the undo is still
    // dropped. In the reset and redo rows below it is the whiteboardId that is "_blank".
    QTest::newRow("undo of a blank page")
        << Message(323, "2103", R"({"shapeId":"_blank","whiteboardId":"w3"})") << false << ""
        << "" << kBlank;
    QTest::newRow("reset of a blank page")
        << Message(325, "2103", R"({"whiteboardId":"_blank"})") << false << ""
        << "" << kBlank;
    QTest::newRow("redo of a blank page")
        << Message(324, "2103", R"({"whiteboardId":"_blank"})") << false << ""
        << "" << kBlank;
    QTest::newRow("own undo") << Message(323, "2102", sent) << false << ""
                              << "" << kOwnShape;
    QTest::newRow("reset without data") << Message(325, "2103", "") << false << ""
                                        << "" << kDataInvalid;
    QTest::newRow("undo with data a number") << Message(323, "2103", "3") << false << ""
                                             << "" << kDataInvalid;
}

void TestWhiteboardMessages::boardActions()
{
    QFETCH(QJsonObject, message);
    QFETCH(bool, accepted);
    QFETCH(QString, whiteboardId);
    QFETCH(QString, shapeId);
    QFETCH(QString, log);
    ExpectLog(log);
    const int type = message.value(QStringLiteral("type")).toInt();
    // The message type picks the parser, and whatever is neither undo nor redo goes to ParseReset,
    // so a row with a wrong type would be tested as a reset. The three functions need the same
    // signature for this expression to compile.
    const auto parse = type == MsgUndo ? &ParseUndo : type == MsgRedo ? &ParseRedo : &ParseReset;
    const auto action = parse(message, kOwnId);
    QCOMPARE(action.has_value(), accepted);
    if (action) {
        QCOMPARE(action->whiteboardId, whiteboardId);
        QCOMPARE(action->shapeId, shapeId);
    }
}

void TestWhiteboardMessages::eraser_data()
{
    QTest::addColumn<QJsonObject>("message");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("whiteboardId");
    QTest::addColumn<QString>("shapeId");
    QTest::addColumn<QString>("log");

    QTest::newRow("as sent") << Message(326, "2103",
        R"({"roomId":"r10001","operatorId":"2103","timestamp":1797150000000,"whiteboardId":"w1",
            "shapesId":["s1"]})")
                             << true << "w1"
                             << "s1"
                             << "";
    // One message erases one shape: "s2" is ignored without making the message invalid.
    QTest::newRow("several ids erase the first")
        << Message(326, "2103", R"({"whiteboardId":"w1","shapesId":["s1","s2"]})") << true << "w1"
        << "s1"
        << "";
    // Three cases to keep apart: a missing list is accepted with an empty id, an empty list is
    // dropped with no log line required, and a value that is not an array is dropped with the
    // invalid-data line.
    QTest::newRow("no shapesId means the empty id")
        << Message(326, "2103", R"({"whiteboardId":"w1"})") << true << "w1"
        << ""
        << "";
    QTest::newRow("empty shapesId")
        << Message(326, "2103", R"({"whiteboardId":"w1","shapesId":[]})") << false << ""
        << ""
        << "";
    QTest::newRow("shapesId not an array")
        << Message(326, "2103", R"({"whiteboardId":"w1","shapesId":"s1"})") << false << ""
        << "" << kEraserInvalid;
    // The eraser parser reports bad data under its own name, so kDataInvalid would not match.
    QTest::newRow("data not an object") << Message(326, "2103", R"("s1")") << false << ""
                                        << "" << kEraserInvalid;
    QTest::newRow("own echo") << Message(326, "2102", R"({"whiteboardId":"w1","shapesId":["s1"]})")
                              << false << ""
                              << "" << kOwnShape;
}

void TestWhiteboardMessages::eraser()
{
    QFETCH(QJsonObject, message);
    QFETCH(bool, accepted);
    QFETCH(QString, whiteboardId);
    QFETCH(QString, shapeId);
    QFETCH(QString, log);
    ExpectLog(log);
    const auto action = ParseEraser(message, kOwnId);
    QCOMPARE(action.has_value(), accepted);
    if (action) {
        QCOMPARE(action->whiteboardId, whiteboardId);
        QCOMPARE(action->shapeId, shapeId);
    }
}

void TestWhiteboardMessages::textMove_data()
{
    QTest::addColumn<QJsonObject>("message");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("shapeId");
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<QString>("log");

    QTest::newRow("as sent") << Message(327, "2103",
        R"({"whiteboardId":"w1","roomId":"r10001","operatorId":"2103","shapes":[{"fontSize":18,
            "operatorId":"2103","roomId":"r10001","shapeId":"t1","text":"hi","textColor":"#000",
            "type":"text","whiteboardId":"w1","x":300,"y":120}]})")
                             << true << "t1" << QPoint(300, 120) << "";
    // Only the first entry counts, so "t2" stays where it is.
    QTest::newRow("several shapes move the first") << Message(327, "2103",
        R"({"shapes":[{"shapeId":"t1","whiteboardId":"w1","x":1,"y":2},
                      {"shapeId":"t2","whiteboardId":"w1","x":3,"y":4}]})")
                                                   << true << "t1" << QPoint(1, 2) << "";
    // The position is not cut as in ShapeRecord::FromJson: x = 10.5 gives 0 here, not 10. The
    // missing y gives 0 as well.
    QTest::newRow("fractions and missing values read 0")
        << Message(327, "2103", R"({"shapes":[{"shapeId":"t1","whiteboardId":"w1","x":10.5}]})")
        << true << "t1" << QPoint(0, 0) << "";
    // An empty list is a drop with no log line required, while the rows below, where the list or
    // its first entry has the wrong type, must leave one.
    QTest::newRow("empty shapes") << Message(327, "2103", R"({"shapes":[]})") << false << ""
                                  << QPoint() << "";
    QTest::newRow("shapes not an array") << Message(327, "2103", R"({"shapes":{"shapeId":"t1"}})")
                                         << false << "" << QPoint() << kMoveInvalid;
    QTest::newRow("first shape not an object")
        << Message(327, "2103", R"({"shapes":["t1"]})") << false << "" << QPoint() << kMoveInvalid;
    QTest::newRow("data not an object")
        << Message(327, "2103", "true") << false << "" << QPoint() << kMoveInvalid;
    QTest::newRow("own echo") << Message(327, "2102", R"({"shapes":[{"shapeId":"t1"}]})") << false
                              << "" << QPoint() << kOwnShape;
}

void TestWhiteboardMessages::textMove()
{
    QFETCH(QJsonObject, message);
    QFETCH(bool, accepted);
    QFETCH(QString, shapeId);
    QFETCH(QPoint, pos);
    QFETCH(QString, log);
    ExpectLog(log);
    const auto move = ParseTextMove(message, kOwnId);
    QCOMPARE(move.has_value(), accepted);
    if (move) {
        // Every accepted row has to name board "w1", since the table has no column for it.
        QCOMPARE(move->whiteboardId, QStringLiteral("w1"));
        QCOMPARE(move->shapeId, shapeId);
        QCOMPARE(move->pos, pos);
    }
}

void TestWhiteboardMessages::history()
{
    // Sent by the service to this client, so "source" may be anything.
    const QJsonObject message = Message(352, "2102", R"({"roomId":"r10001","whiteboards":[
        {"whiteboardId":"w1","currentShapeId":"r1","shapeList":[
            {"type":"rectangle","shapeId":"r1","whiteboardId":"elsewhere","color":"#EC2629",
             "thickness":3,"startX":1,"startY":2,"width":3,"height":4},
            7,
            {"type":"pencil","shapeId":"p1","color":"#000","thickness":2}]},
        "not a board",
        {"whiteboardId":"w2","currentShapeId":"x","shapeList":[]},
        {"whiteboardId":"w3","currentShapeId":"x"},
        {"whiteboardId":"w4","shapeList":"oops"}]})");
    // Both lines are registered ahead of ParseHistory: this one for the 7 inside the shape list of
    // w1, the next for "not a board". A bad entry costs only itself, not the rest of the history.
    QTest::ignoreMessage(QtDebugMsg,
        QRegularExpression("^GetWhiteBoardHistoryMsg skips a shape that is not an object"));
    QTest::ignoreMessage(QtDebugMsg,
        QRegularExpression("^GetWhiteBoardHistoryMsg skips a whiteboard that is not an object"));
    const auto history = ParseHistory(message);
    QVERIFY(history);
    // Five entries came in and the string is left out, so the later boards move up: w2 is at 1, w3
    // at 2 and w4 at 3.
    QCOMPARE(history->size(), 4);

    const BoardHistory& w1 = history->at(0);
    QCOMPARE(w1.whiteboardId, QStringLiteral("w1"));
    QCOMPARE(w1.currentShapeId, QStringLiteral("r1"));
    QVERIFY(w1.rewind);
    // Three entries were listed and the 7 is skipped, so the pencil is at index 1.
    QCOMPARE(w1.shapes.size(), 2);
    QCOMPARE(w1.shapes[0].whiteboardId, QStringLiteral("w1")); // the entry's, not its own
    // Start plus size: 1 + 3 = 4 and 2 + 4 = 6.
    QCOMPARE(w1.shapes[0].end, QPoint(4, 6));
    QCOMPARE(w1.shapes[1].kind, ShapeRecord::Kind::Pencil);
    QCOMPARE(w1.shapes[1].whiteboardId, QStringLiteral("w1"));
    // A pencil without a points array stays in the list; hasPoints is how a user of the history
    // can tell.
    QVERIFY(!w1.shapes[1].hasPoints);

    QVERIFY(!history->at(1).rewind); // an empty list: leave the board alone
    QVERIFY(history->at(1).shapes.isEmpty());
    QVERIFY(history->at(2).rewind); // no list: still rewound
    // A shapeList that is not an array counts as a missing one, not as an empty one, so rewind is
    // set.
    QVERIFY(history->at(3).rewind);
    QVERIFY(history->at(3).currentShapeId.isEmpty());
}

void TestWhiteboardMessages::historyDropped_data()
{
    QTest::addColumn<QJsonObject>("message");
    QTest::newRow("no data") << Message(352, "0", "");
    QTest::newRow("no whiteboards") << Message(352, "0", R"({"roomId":"r10001"})");
    QTest::newRow("whiteboards not an array")
        << Message(352, "0", R"({"whiteboards":{"whiteboardId":"w1"}})");
}

void TestWhiteboardMessages::historyDropped()
{
    QFETCH(QJsonObject, message);
    // The three rows fail for different reasons but must leave the same words. The pattern has no
    // ^, so any text may come before them.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("no \"whiteboards\" array"));
    // No value at all, which is different from a history that holds no boards.
    QVERIFY(!ParseHistory(message));
}

namespace {

// Gives exactly the number of points asked for, with no two neighbours equal: x runs from 0 to 799
// and starts again, y switches between 0 and 599. Point 801, for example, is (1, 599).
QJsonObject Stroke(const QString& shapeId, int points)
{
    QJsonArray zigzag;
    for (int i = 0; i < points; ++i)
        zigzag.append(QJsonObject { { "x", i % 800 }, { "y", (i % 2) * 599 } });
    return QJsonObject { { "type", "pencil" }, { "whiteboardId", "w1" }, { "shapeId", shapeId },
        { "color", "#EC2629" }, { "thickness", 3 }, { "points", zigzag } };
}

} // namespace

void TestWhiteboardMessages::strokeBeyondThePointCap_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("kept");
    // The cap itself is still allowed: 20000 points are kept and 20001 are dropped.
    QTest::newRow("at the cap") << ShapeRecord::kMaxStrokePoints << true;
    QTest::newRow("one point more") << ShapeRecord::kMaxStrokePoints + 1 << false;
    QTest::newRow("50,000 points") << 50000 << false;
}

// Dropped whole, with a line saying why: the service refuses such strokes,
// so no board that went through it holds one.
void TestWhiteboardMessages::strokeBeyondThePointCap()
{
    QFETCH(int, points);
    QFETCH(bool, kept);
    // The empty object only makes a valid envelope; the next line replaces it, so the long stroke
    // need not be written out as text. The source differs from kOwnId, or the message would be
    // dropped as an echo before its size mattered.
    QJsonObject message = Message(321, "2101", "{}");
    message.insert("data", Stroke("p1", points));
    // ExpectLog() does not fit here because it expects debug lines and this one is a warning. The
    // 20000 in the pattern is written out, so it has to change along with kMaxStrokePoints.
    if (!kept) {
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(
                QStringLiteral("^dropping a stroke of %1 points, more than 20000").arg(points)));
    }
    const auto shape = ParseNewShape(message, kOwnId);
    QCOMPARE(bool(shape), kept);
    // A stroke within the cap arrives with all its points; nothing is thinned out.
    if (kept)
        QCOMPARE(shape->points.size(), points);
}

// A history stroke beyond the cap is left out; had it been the board's top,
// the shape below it is the top now, so that the rewind keeps what is shown.
void TestWhiteboardMessages::historyStrokeBeyondThePointCap()
{
    // "p2" is one point over the cap and is also the board's currentShapeId below, so leaving it
    // out must change the current shape too.
    const QJsonArray shapes { Stroke("p1", 3), Stroke("p2", ShapeRecord::kMaxStrokePoints + 1) };
    QJsonObject message = Message(352, "0", "{}");
    message.insert("data",
        QJsonObject { { "whiteboards",
            QJsonArray { QJsonObject { { "whiteboardId", "w1" }, { "currentShapeId", "p2" },
                { "shapeList", shapes } } } } });
    // 20001 is kMaxStrokePoints + 1 written out, so it has to follow the constant.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^dropping a stroke of 20001 points"));
    const auto history = ParseHistory(message);
    QVERIFY(history);
    // The board itself stays in the history; only the stroke is left out.
    QCOMPARE(history->size(), 1);
    QCOMPARE(history->first().shapes.size(), 1);
    QCOMPARE(history->first().shapes.first().shapeId, QStringLiteral("p1"));
    // Had this still been "p2", it would name a shape that is no longer in the list.
    QCOMPARE(history->first().currentShapeId, QStringLiteral("p1"));
}

NVCLASS_TEST_MAIN_CORE(TestWhiteboardMessages)
#include "tst_whiteboardmessages.moc"
