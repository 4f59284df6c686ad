// The whiteboard history a late joiner receives (352), built from the shapes,
// undos, redos, resets, erasers and text moves the room has seen.

#include "ClassroomService.h"
#include "ServiceTestKit.h"
#include "TestEnv.h"

#include <QJsonArray>

using namespace nvclass::service;
using namespace nvclass::test;

// Draws on whiteboards through one member's socket and checks the history and the relayed messages
// that come out of it. The tests share one service, and the history belongs to a room, so each
// test or data row works in a room of its own. Operations go out as classroom messages, a barrier
// or an awaited message makes sure they were handled, and boardOf() then requests the history and
// picks one board from it. The shape list and the current shape are checked separately, because an
// undo moves the second and leaves the first as it is.
class TestWhiteboardHistory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void historyAfterOperations_data();
    void historyAfterOperations();
    void relayedUndoNamesTheShape();
    void textMoveAndBoardsAreKept();

private:
    QJsonObject shape(const QString& id, const QString& board = QStringLiteral("wb1")) const;
    QJsonObject boardOf(const RoomMember& member, const QString& board);

    std::unique_ptr<ClassroomService> m_service;
    // Counts the data rows run so far, giving rooms r10020, r10021 and so on. The other tests use
    // r10040 and r10041, so the rows must stay at twenty or fewer to keep clear of them.
    int m_room = 0;
};

void TestWhiteboardHistory::initTestCase()
{
    m_service = std::make_unique<ClassroomService>();
    QString error;
    QVERIFY2(m_service->start(&error), qPrintable(error));
}

// The height is negative on purpose: the history has to return it with its sign. The fields other
// than id and board are the same for each shape.
QJsonObject TestWhiteboardHistory::shape(const QString& id, const QString& board) const
{
    return { { "type", "rectangle" }, { "shapeId", id }, { "whiteboardId", board },
        { "color", "#EC2629" }, { "thickness", 2 }, { "startX", 10 }, { "startY", 20 },
        { "width", 30 }, { "height", -40 } };
}

// Sends a new request on each call, so the answer reflects the operations handled up to then. A
// board that is not in the answer gives an empty object, and the caller's comparisons fail on its
// missing fields.
QJsonObject TestWhiteboardHistory::boardOf(const RoomMember& member, const QString& board)
{
    member.send(352, true, { { "whiteboardId", "" } });
    const QJsonArray boards
        = member.socket->take(352).value("data").toObject().value("whiteboards").toArray();
    for (const QJsonValue& entry : boards) {
        if (entry.toObject().value("whiteboardId") == board)
            return entry.toObject();
    }
    return {};
}

// Operations: "+id" draws a shape, "u" undoes, "r" redoes, "x" resets,
// "e:id" erases.
void TestWhiteboardHistory::historyAfterOperations_data()
{
    QTest::addColumn<QStringList>("operations");
    QTest::addColumn<QStringList>("shapes");
    // The shape up to which the board is drawn. Undone shapes stay in the list behind it, so that
    // a redo can bring them back.
    QTest::addColumn<QString>("current");
    QTest::newRow("shapes only") << QStringList { "+a", "+b", "+c" }
                                 << QStringList { "a", "b", "c" } << "";
    QTest::newRow("one undo") << QStringList { "+a", "+b", "+c", "u" }
                              << QStringList { "a", "b", "c" } << "b";
    // The current shape goes from c to b, to a, and back to b, while the list keeps all three.
    QTest::newRow("undo, undo, redo")
        << QStringList { "+a", "+b", "+c", "u", "u", "r" } << QStringList { "a", "b", "c" } << "b";
    // The undo leaves b in the list, and drawing c then removes it, as there is nothing left to
    // redo.
    QTest::newRow("a new shape drops what was undone")
        << QStringList { "+a", "+b", "u", "+c" } << QStringList { "a", "c" } << "";
    // A reset keeps the shapes too; a marker in place of an id says that none of them is drawn.
    QTest::newRow("reset") << QStringList { "+a", "+b", "x" } << QStringList { "a", "b" }
                           << "-nothing-drawn-";
    // The redo after a reset goes one step, to a, and does not restore b along with it.
    QTest::newRow("reset, redo brings the lowest back")
        << QStringList { "+a", "+b", "x", "r" } << QStringList { "a", "b" } << "a";
    // Unlike an undo, erasing takes the shape out of the list.
    QTest::newRow("erase") << QStringList { "+a", "+b", "+c", "e:b" } << QStringList { "a", "c" }
                           << "";
    // The undo has nothing to act on and must not affect the shape drawn after it.
    QTest::newRow("undo on an empty board")
        << QStringList { "u", "+a" } << QStringList { "a" } << "";
}

void TestWhiteboardHistory::historyAfterOperations()
{
    QFETCH(QStringList, operations);
    QFETCH(QStringList, shapes);
    QFETCH(QString, current);
    const QString roomId = QStringLiteral("r%1").arg(10020 + m_room++);
    const RoomMember teacher = enterRoom(*m_service, "2101", roomId);
    const QJsonObject board { { "whiteboardId", "wb1" } };
    for (const QString& operation : operations) {
        if (operation.startsWith('+'))
            teacher.send(321, false, shape(operation.mid(1)));
        else if (operation == "u")
            teacher.send(323, false, board);
        else if (operation == "r")
            teacher.send(324, false, board);
        else if (operation == "x")
            teacher.send(325, false, board);
        else
            teacher.send(326, false,
                { { "whiteboardId", "wb1" }, { "shapesId", QJsonArray { operation.mid(2) } } });
    }
    QVERIFY(barrier(teacher, { &teacher })); // every operation is in
    // Joins after the operations were handled, so what this member knows of them comes from the
    // history.
    const RoomMember late = enterRoom(*m_service, "2102", roomId);
    const QJsonObject history = boardOf(late, "wb1");
    QStringList ids;
    for (const QJsonValue& entry : history.value("shapeList").toArray())
        ids.append(entry.toObject().value("shapeId").toString());
    // Compares the order as well: the list runs in the order of drawing.
    QCOMPARE(ids, shapes);
    QCOMPARE(history.value("currentShapeId").toString(), current);
    // The records keep the shape's own fields and drop the message's.
    const QJsonObject first = history.value("shapeList").toArray().at(0).toObject();
    QCOMPARE(first.value("height").toInt(), -40);
    QVERIFY(!first.contains("operatorId"));
}

// The client's undo names only the board; its receivers need the shape.
void TestWhiteboardHistory::relayedUndoNamesTheShape()
{
    const RoomMember teacher = enterRoom(*m_service, "2101", "r10040");
    const RoomMember student = enterRoom(*m_service, "2102", "r10040");
    teacher.send(321, false, shape("first"));
    teacher.send(321, false, shape("second"));
    teacher.send(323, false, { { "whiteboardId", "wb1" } });
    // The service adds the id: the undo sent above held just the board, and the last shape drawn
    // was "second".
    QCOMPARE(student.socket->take(323).value("data").toObject().value("shapeId").toString(),
        QStringLiteral("second"));
    teacher.send(324, false, { { "whiteboardId", "wb1" } });
    // The redo names the shape that the undo had taken away.
    QCOMPARE(student.socket->take(324).value("data").toObject().value("shapeId").toString(),
        QStringLiteral("second"));
    // The sender gets its own undo back as well, with the board still in it.
    QCOMPARE(teacher.socket->take(323).value("data").toObject().value("whiteboardId").toString(),
        QStringLiteral("wb1"));
}

void TestWhiteboardHistory::textMoveAndBoardsAreKept()
{
    const RoomMember teacher = enterRoom(*m_service, "2101", "r10041");
    teacher.send(321, false,
        { { "type", "text" }, { "shapeId", "t1" }, { "whiteboardId", "wb2" },
            { "textColor", "#000000" }, { "fontSize", 18 }, { "x", 5 }, { "y", 6 },
            { "text", "甲\n乙" } });
    // A second board with another kind of shape, to show that the text move on wb2 leaves it
    // whole.
    teacher.send(321, false,
        { { "type", "pencil" }, { "shapeId", "p1" }, { "whiteboardId", "wb3" },
            { "color", "#EC2629" }, { "thickness", 3 },
            { "points",
                QJsonArray { QJsonObject { { "x", 3 }, { "y", 4 } },
                    QJsonObject { { "x", 1 }, { "y", 2 } } } } });
    teacher.send(327, false,
        { { "whiteboardId", "wb2" },
            { "shapes",
                QJsonArray { QJsonObject { { "shapeId", "t1" }, { "whiteboardId", "wb2" },
                    { "type", "text" }, { "x", 300 }, { "y", 400 }, { "text", "甲\n乙" } } } } });
    // The move comes back to its sender; waiting for it ensures that the history requested next
    // already includes it.
    QVERIFY(!teacher.socket->take(327).isEmpty());
    // The position must be that of the move, 300 and 400, and not the 5 and 6 it was drawn at. The
    // text has a line break and non-ASCII characters, which have to survive too.
    const QJsonObject text = boardOf(teacher, "wb2").value("shapeList").toArray().at(0).toObject();
    QCOMPARE(text.value("x").toInt(), 300);
    QCOMPARE(text.value("y").toInt(), 400);
    QCOMPARE(text.value("text").toString(), QStringLiteral("甲\n乙"));
    const QJsonObject pencil
        = boardOf(teacher, "wb3").value("shapeList").toArray().at(0).toObject();
    QCOMPARE(pencil.value("points").toArray().size(), 2);
}

NVCLASS_TEST_MAIN_CORE(TestWhiteboardHistory)
#include "tst_whiteboardhistory.moc"
