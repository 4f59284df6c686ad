/*
 * Checks how ShapeRecord reads its fields out of JSON and writes them back. The reading tests give
 * small JSON texts to ShapeRecord::FromJson and compare fields, so the rows spell out the rules
 * for missing, wrongly typed, fractional and huge values. The round trip starts from a filled
 * record, sends it through ToJson and compact JSON text, and reads it again. No state is shared
 * between rows. A test's columns, the order of values in its rows and its QFETCH lines have to
 * change together.
 */
#include "TestEnv.h"

#include "whiteboard/ShapeRecord.h"

#include <QJsonArray>
#include <QJsonDocument>

using Kind = ShapeRecord::Kind;

namespace {

// Stops the whole run on a syntax error, since a broken fixture would otherwise read as an empty
// object and could pass for the wrong reason. Text that is valid JSON but not an object still
// gives an empty object.
QJsonObject Json(const char* text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture: %s", text);
    return document.object();
}

// A bare braced list cannot stand to the right of <<, so the rows name the vector type through
// this helper.
QVector<QPoint> Points(std::initializer_list<QPoint> points)
{
    return QVector<QPoint>(points);
}

} // namespace

// QtTest pairs a slot with its table by name: readingRules() runs once for each row of
// readingRules_data(). Renaming one means renaming the other.
class TestShapeRecord : public QObject
{
    Q_OBJECT

private slots:
    void readingRules_data();
    void readingRules();
    void pencilPoints_data();
    void pencilPoints();
    void roundTrip_data();
    void roundTrip();
    void otherKindWritesNothing();
};

void TestShapeRecord::readingRules_data()
{
    QTest::addColumn<QJsonObject>("data");
    // Held as a plain int, so the column needs no metatype for the enum.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("texts"); // whiteboardId, shapeId, color, textColor, text
    QTest::addColumn<int>("thickness");
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QPoint>("end");

    // The end corner is the cut start plus the cut size: 10 + 30 = 40. Adding first would give
    // 10.9 + 30.9 = 41.8 and so 41. The y values give 25 either way, so x is what tells the two
    // orders apart.
    QTest::newRow("rectangle, each value cut toward zero on its own")
        << Json(R"({"type":"rectangle","shapeId":"s1","whiteboardId":"w1","color":"#EC2629",
                    "thickness":3,"startX":10.9,"startY":20.2,"width":30.9,"height":5.5,
                    "action":1,"operatorId":"2103","roomId":"r1"})")
        << int(Kind::Rectangle) << QStringList { "w1", "s1", "#EC2629", "", "" } << 3 << 18
        << QPoint(10, 20) << QPoint(40, 25);
    // Negative sizes are kept and the corners are not swapped, so end lies above and left of
    // start. Cutting -40.7 toward zero gives -40 and x = 60; rounding down would give 59.
    QTest::newRow("rectangle dragged up-left")
        << Json(R"({"type":"rectangle","startX":100,"startY":90,"width":-40.7,"height":-30})")
        << int(Kind::Rectangle) << QStringList { "", "", "", "", "" } << 0 << 18 << QPoint(100, 90)
        << QPoint(60, 60);
    // A line carries its end point directly instead of a size. 799.99 becomes 799, where rounding
    // would give 800.
    QTest::newRow("line with negative fractions") << Json(
        R"({"type":"line","startX":-10.9,"startY":5,"endX":799.99,"endY":599.5,"thickness":8})")
                                                  << int(Kind::Line)
                                                  << QStringList { "", "", "", "", "" } << 8 << 18
                                                  << QPoint(-10, 5) << QPoint(799, 599);
    // Text has one position, x and y, which fills both start and end. The \n in the raw string is
    // a JSON escape and arrives as a real line feed, the same character as in the expected C++
    // literal.
    QTest::newRow("text without fontSize gets 18")
        << Json(R"({"type":"text","shapeId":"t1","whiteboardId":"w1","textColor":"#000000",
                    "x":30,"y":40,"text":"第一行\n第二行"})")
        << int(Kind::Text) << QStringList { "w1", "t1", "", "#000000", "第一行\n第二行" } << 0 << 18
        << QPoint(30, 40) << QPoint(30, 40);
    // The fallback of 18 serves a missing fontSize or one that is not a number. A number with a
    // fraction is a different case: it gives 0, neither 12 nor 18.
    QTest::newRow("fontSize with a fraction reads 0")
        << Json(R"({"type":"text","fontSize":12.5})") << int(Kind::Text)
        << QStringList { "", "", "", "", "" } << 0 << 0 << QPoint() << QPoint();
    QTest::newRow("fontSize as text reads 18, thickness as text 0")
        << Json(R"({"type":"text","fontSize":"12","thickness":"3"})") << int(Kind::Text)
        << QStringList { "", "", "", "", "" } << 0 << 18 << QPoint() << QPoint();
    // Unlike coordinates, thickness is not cut: 2.5 gives 0, not 2.
    QTest::newRow("thickness with a fraction reads 0")
        << Json(R"({"type":"line","thickness":2.5})") << int(Kind::Line)
        << QStringList { "", "", "", "", "" } << 0 << 18 << QPoint() << QPoint();
    // No value is converted to fit: the number 7 does not become the id "7", and startX "5" reads
    // 0, as the null endY does.
    QTest::newRow("strings only when strings")
        << Json(R"({"type":"line","shapeId":7,"whiteboardId":true,"color":["#fff"],
                    "textColor":{"c":1},"startX":"5","endY":null})")
        << int(Kind::Line) << QStringList { "", "", "", "", "" } << 0 << 18 << QPoint() << QPoint();
    // Start and size are each held to 100000 either way before they are added, so the end can
    // reach twice that: 100000 + 100000 = 200000. The limit has to apply before the conversion to
    // int, which is undefined in C++ for a value such as 1e300.
    QTest::newRow("coordinates far off the page are held") << Json(
        R"({"type":"rectangle","startX":1e300,"startY":-1e300,"width":1e300,"height":-1e300})")
                                                           << int(Kind::Rectangle)
                                                           << QStringList { "", "", "", "", "" }
                                                           << 0 << 18 << QPoint(100000, -100000)
                                                           << QPoint(200000, -200000);
    // Only the kind is lost: the shapeId is still read, so callers have to look at kind and not at
    // the id.
    QTest::newRow("unknown type") << Json(R"({"type":"circle","shapeId":"c1"})") << int(Kind::None)
                                  << QStringList { "", "c1", "", "", "" } << 0 << 18 << QPoint()
                                  << QPoint();
    QTest::newRow("type not a string")
        << Json(R"({"type":1})") << int(Kind::None) << QStringList { "", "", "", "", "" } << 0 << 18
        << QPoint() << QPoint();
    QTest::newRow("empty object") << QJsonObject() << int(Kind::None)
                                  << QStringList { "", "", "", "", "" } << 0 << 18 << QPoint()
                                  << QPoint();
}

void TestShapeRecord::readingRules()
{
    QFETCH(QJsonObject, data);
    QFETCH(int, kind);
    QFETCH(QStringList, texts);
    QFETCH(int, thickness);
    QFETCH(int, fontSize);
    QFETCH(QPoint, start);
    QFETCH(QPoint, end);

    const ShapeRecord record = ShapeRecord::FromJson(data);
    QCOMPARE(int(record.kind), kind);
    // Same order as the "texts" column lists them; swapping two here would compare the wrong
    // fields.
    QCOMPARE(QStringList({ record.whiteboardId, record.shapeId, record.color, record.textColor,
                 record.text }),
        texts);
    QCOMPARE(record.thickness, thickness);
    QCOMPARE(record.fontSize, fontSize);
    QCOMPARE(record.start, start);
    QCOMPARE(record.end, end);
}

void TestShapeRecord::pencilPoints_data()
{
    QTest::addColumn<QJsonObject>("data");
    QTest::addColumn<bool>("hasPoints");
    QTest::addColumn<QVector<QPoint>>("points");

    // Reading keeps the order of the array. -0.5 is cut to 0, not down to -1.
    QTest::newRow("array order, cut toward zero")
        << Json(R"({"type":"pencil","points":[{"x":3.9,"y":4},{"x":1,"y":2.2},{"x":-0.5,"y":7}]})")
        << true << Points({ { 3, 4 }, { 1, 2 }, { 0, 7 } });
    // hasPoints tells an array that is present but empty from one that is missing or unusable; the
    // vector is empty in each of these rows.
    QTest::newRow("empty array") << Json(R"({"type":"pencil","points":[]})") << true
                                 << QVector<QPoint>();
    QTest::newRow("no points") << Json(R"({"type":"pencil","shapeId":"s1"})") << false
                               << QVector<QPoint>();
    QTest::newRow("points not an array")
        << Json(R"({"type":"pencil","points":{"x":1,"y":2}})") << false << QVector<QPoint>();
    // Four elements give two points. The number and the string are left out, while {"x":3} is an
    // object and stays, its missing y read as 0.
    QTest::newRow("elements that are not objects are skipped")
        << Json(R"({"type":"pencil","points":[{"x":1,"y":2},5,"a",{"x":3}]})") << true
        << Points({ { 1, 2 }, { 3, 0 } });
}

void TestShapeRecord::pencilPoints()
{
    QFETCH(QJsonObject, data);
    QFETCH(bool, hasPoints);
    QFETCH(QVector<QPoint>, points);
    const ShapeRecord record = ShapeRecord::FromJson(data);
    QCOMPARE(record.kind, Kind::Pencil);
    QCOMPARE(record.hasPoints, hasPoints);
    QCOMPARE(record.points, points);
}

void TestShapeRecord::roundTrip_data()
{
    QTest::addColumn<ShapeRecord>("record");
    // QJsonObject::keys() returns sorted names, so each list here must be in alphabetical order.
    // It is the full set: an extra key fails as well as a missing one.
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QVector<QPoint>>("receivedPoints");

    ShapeRecord rectangle;
    // Travels as a signed size: width 120 - 300 = -180 and height 50 - 200 = -150, which reading
    // adds to the start to get (120, 50) again.
    rectangle.kind = Kind::Rectangle;
    rectangle.whiteboardId = QStringLiteral("w1");
    rectangle.shapeId = QStringLiteral("r1");
    rectangle.color = QStringLiteral("#EC2629");
    rectangle.thickness = 3;
    rectangle.start = QPoint(300, 200);
    rectangle.end = QPoint(120, 50); // dragged up and to the left
    QTest::newRow("rectangle dragged up-left")
        << rectangle
        << QStringList { "color", "height", "shapeId", "startX", "startY", "thickness", "type",
               "whiteboardId", "width" }
        << QVector<QPoint>();

    ShapeRecord line = rectangle;
    line.kind = Kind::Line;
    line.start = QPoint(-5, 7);
    line.end = QPoint(799, 599);
    QTest::newRow("line") << line
                          << QStringList { "color", "endX", "endY", "shapeId", "startX", "startY",
                                 "thickness", "type", "whiteboardId" }
                          << QVector<QPoint>();

    ShapeRecord text;
    text.kind = Kind::Text;
    text.whiteboardId = QStringLiteral("w1");
    text.shapeId = QStringLiteral("t1");
    text.textColor = QStringLiteral("#1A8CFF");
    text.fontSize = 24;
    // Both points must be equal, because only one x and y travel and reading copies them into
    // start and end.
    text.start = text.end = QPoint(40, 60);
    text.text = QStringLiteral("你好\nworld");
    QTest::newRow("text") << text
                          << QStringList { "fontSize", "shapeId", "text", "textColor", "type",
                                 "whiteboardId", "x", "y" }
                          << QVector<QPoint>();

    ShapeRecord pencil;
    pencil.kind = Kind::Pencil;
    pencil.whiteboardId = QStringLiteral("w1");
    pencil.shapeId = QStringLiteral("p1");
    pencil.color = QStringLiteral("#000000");
    pencil.thickness = 5;
    pencil.points = Points({ { 1, 1 }, { 2, 3 }, { 4, 9 } }); // drawn P1, P2, P3
    // Writing reverses the points and reading does not, so the receiver's vector runs opposite to
    // the sender's: the last point drawn, (4, 9), comes first.
    QTest::newRow("pencil travels newest point first")
        << pencil
        << QStringList { "color", "points", "shapeId", "thickness", "type", "whiteboardId" }
        << Points({ { 4, 9 }, { 2, 3 }, { 1, 1 } });

    ShapeRecord emptyPencil = pencil;
    emptyPencil.points.clear();
    QTest::newRow("pencil without points has no id nor width")
        << emptyPencil << QStringList { "color", "type", "whiteboardId" } << QVector<QPoint>();
}

void TestShapeRecord::roundTrip()
{
    QFETCH(ShapeRecord, record);
    QFETCH(QStringList, keys);
    QFETCH(QVector<QPoint>, receivedPoints);

    // Through the text a peer receives.
    const QByteArray wire = QJsonDocument(record.ToJson()).toJson(QJsonDocument::Compact);
    // This looks at the whole text, strings included, so no fixture string may contain a dot.
    QVERIFY2(!wire.contains('.'), wire.constData()); // whole numbers only
    const QJsonObject data = QJsonDocument::fromJson(wire).object();
    QCOMPARE(data.keys(), keys);

    const ShapeRecord back = ShapeRecord::FromJson(data);
    QCOMPARE(back.kind, record.kind);
    QCOMPARE(back.whiteboardId, record.whiteboardId);
    QCOMPARE(back.color, record.color);
    QCOMPARE(back.textColor, record.textColor);
    QCOMPARE(back.start, record.start);
    QCOMPARE(back.end, record.end);
    QCOMPARE(back.text, record.text);
    QCOMPARE(back.points, receivedPoints);
    // A pencil without points sends neither id nor thickness, so there is nothing to compare for
    // it.
    if (record.kind != Kind::Pencil || !record.points.isEmpty()) {
        QCOMPARE(back.shapeId, record.shapeId);
        // Text sends no thickness and reads 0. The other kinds send no fontSize and read the
        // fallback 18, whatever the record held.
        QCOMPARE(back.thickness, record.kind == Kind::Text ? 0 : record.thickness);
        QCOMPARE(back.fontSize, record.kind == Kind::Text ? record.fontSize : 18);
    }
}

// What the sender puts in a new-shape message for a tool that is no shape.
void TestShapeRecord::otherKindWritesNothing()
{
    // The kind stays at its default while both ids are set, so the empty object shows that ids
    // alone are not enough to write anything.
    ShapeRecord record;
    record.whiteboardId = QStringLiteral("w1");
    record.shapeId = QStringLiteral("x1");
    QVERIFY(record.ToJson().isEmpty());
}

NVCLASS_TEST_MAIN_CORE(TestShapeRecord)
#include "tst_shaperecord.moc"
