/*
 * Converts whiteboard shapes between JSON messages, ShapeRecord values and Shape objects. Incoming
 * data goes through FromJson, which settles the kind first because the kind decides which fields
 * ReadGeometry looks up. Outgoing data starts with FromShape, takes a pencil's points from the
 * caller, and ends in ToJson, which uses WriteGeometry. Wrong or missing fields fall back to
 * defaults instead of failing the whole record, and a kind that is not known becomes None.
 */
#include "whiteboard/ShapeRecord.h"

#include "whiteboard/BoardUnits.h"
#include "whiteboard/Shape.h"

#include <QDebug>
#include <QJsonArray>

#include <iterator>

namespace {

// Indexed by the value of Kind, so the order here must follow the enum; a new kind needs its name
// at the same position.
const QLatin1String kKindNames[] = {
    QLatin1String(""),
    QLatin1String("rectangle"),
    QLatin1String("line"),
    QLatin1String("pencil"),
    QLatin1String("text"),
};

// Peers write whole numbers; one with a fraction reads as 0 on every client.
int WholeNumber(const QJsonValue& value, int absent)
{
    // The two fallbacks differ: for a font size, a missing value or a string gives the caller's
    // 18, while 12.5 is a number and gives 0.
    return value.isDouble() ? value.toInt(0) : absent;
}

QPoint PointAt(const QJsonObject& data, const char* x, const char* y)
{
    return QPoint(BoardUnits::Coordinate(data.value(QLatin1String(x))),
        BoardUnits::Coordinate(data.value(QLatin1String(y))));
}

QVector<QPoint> ReadPoints(const QJsonArray& array)
{
    QVector<QPoint> points;
    points.reserve(array.size());
    for (const QJsonValue& value : array) {
        // A bad entry costs only itself; the points after it are still read and keep their order.
        if (!value.isObject()) {
            qDebug() << "ShapeRecord::FromJson skips a point that is not an object:" << value;
            continue;
        }
        points.append(PointAt(value.toObject(), "x", "y"));
    }
    return points;
}

QJsonArray NewestFirst(const QVector<QPoint>& points)
{
    QJsonArray array;
    // Walks backwards without touching the record: points drawn as A, B, C go out as C, B, A.
    // FromJson does not turn them round again, so a record written and read back has its points
    // reversed.
    for (auto it = points.crbegin(); it != points.crend(); ++it)
        array.append(
            QJsonObject { { QStringLiteral("x"), it->x() }, { QStringLiteral("y"), it->y() } });
    return array;
}

void ReadGeometry(ShapeRecord& record, const QJsonObject& data)
{
    switch (record.kind) {
    case ShapeRecord::Kind::Rectangle:
        record.start = PointAt(data, "startX", "startY");
        // The message carries a size, the record a corner. A negative width or height puts the end
        // left of or above the start.
        record.end = record.start + PointAt(data, "width", "height");
        break;
    case ShapeRecord::Kind::Line:
        record.start = PointAt(data, "startX", "startY");
        record.end = PointAt(data, "endX", "endY");
        break;
    case ShapeRecord::Kind::Text:
        // A text has a single anchor; setting both points keeps the record in line with what the
        // header promises for start and end.
        record.start = record.end = PointAt(data, "x", "y");
        break;
    case ShapeRecord::Kind::Pencil: {
        const QJsonValue points = data.value(QLatin1String("points"));
        // Tells an empty array from a missing one, since points ends up empty in both cases.
        record.hasPoints = points.isArray();
        // A missing key is accepted silently; only a value of another type is logged. In both
        // cases toArray below yields an empty array.
        if (!points.isArray() && !points.isUndefined())
            qDebug() << "ShapeRecord::FromJson, \"points\" is not an array, shapeId:"
                     << record.shapeId;
        record.points = ReadPoints(points.toArray());
        break;
    }
    case ShapeRecord::Kind::None:
        break;
    }
}

void WriteGeometry(const ShapeRecord& record, QJsonObject& data)
{
    switch (record.kind) {
    case ShapeRecord::Kind::Rectangle:
        data.insert(QStringLiteral("startX"), record.start.x());
        data.insert(QStringLiteral("startY"), record.start.y());
        // The sign is kept so that the reader gets the same end back: from (50,40) to (20,60) the
        // width is -30 and the height 20.
        data.insert(QStringLiteral("width"), record.end.x() - record.start.x());
        data.insert(QStringLiteral("height"), record.end.y() - record.start.y());
        break;
    case ShapeRecord::Kind::Line:
        data.insert(QStringLiteral("startX"), record.start.x());
        data.insert(QStringLiteral("startY"), record.start.y());
        data.insert(QStringLiteral("endX"), record.end.x());
        data.insert(QStringLiteral("endY"), record.end.y());
        break;
    case ShapeRecord::Kind::Text:
        data.insert(QStringLiteral("x"), record.start.x());
        data.insert(QStringLiteral("y"), record.start.y());
        data.insert(QStringLiteral("text"), record.text);
        data.insert(QStringLiteral("fontSize"), record.fontSize);
        break;
    case ShapeRecord::Kind::Pencil:
        // This client's sender has always drained its stroke list from the
        // end, so peers receive the newest point first.
        data.insert(QStringLiteral("points"), NewestFirst(record.points));
        break;
    case ShapeRecord::Kind::None:
        break;
    }
}

} // namespace

ShapeRecord ShapeRecord::FromJson(const QJsonObject& data)
{
    ShapeRecord record;
    // A missing or unknown type gives None. The ids and the thickness are still read then, but no
    // geometry.
    record.kind = KindFromName(data.value(QLatin1String("type")).toString());
    record.whiteboardId = data.value(QLatin1String("whiteboardId")).toString();
    record.shapeId = data.value(QLatin1String("shapeId")).toString();
    record.thickness = WholeNumber(data.value(QLatin1String("thickness")), 0);
    // A text has its own colour, size and words; the other shapes are drawn
    // with "color" alone. Most shapes of a lesson are strokes, so only the
    // fields of the shape's own kind are looked up.
    if (record.kind == Kind::Text) {
        record.textColor = data.value(QLatin1String("textColor")).toString();
        record.fontSize = WholeNumber(data.value(QLatin1String("fontSize")), 18);
        record.text = data.value(QLatin1String("text")).toString();
    } else {
        record.color = data.value(QLatin1String("color")).toString();
    }
    ReadGeometry(record, data);
    return record;
}

ShapeRecord ShapeRecord::FromShape(const Shape& shape, const QString& colorName)
{
    ShapeRecord record;
    const int type = shape.GetType();
    // The cast holds because ShapeType 1 to 4 and Kind number the same shapes alike. An eraser,
    // code 5, becomes None, for which ToJson writes an empty object.
    record.kind = type >= ShapeRectangle && type <= ShapeText ? Kind(type) : Kind::None;
    record.whiteboardId = shape.GetWhiteboardId();
    record.shapeId = shape.GetShapeId();
    if (record.kind == Kind::Text)
        record.textColor = colorName;
    else
        record.color = colorName;
    // This is the stored width, not the clamped one used for painting, so 100 is sent as 100
    // though it is drawn as 40.
    record.thickness = shape.GetLineWidth();
    record.fontSize = shape.GetFontSize();
    record.start = shape.GetStartPoint();
    record.end = shape.GetEndPoint();
    record.text = shape.GetText();
    // For a pencil, add the points before calling ToJson; without them it writes the short form
    // that has no shape id.
    return record;
}

QJsonObject ShapeRecord::ToJson() const
{
    if (kind == Kind::None)
        return QJsonObject();
    QJsonObject data { { QStringLiteral("type"), KindName(kind) },
        { QStringLiteral("whiteboardId"), whiteboardId } };
    if (kind == Kind::Text)
        data.insert(QStringLiteral("textColor"), textColor);
    else
        data.insert(QStringLiteral("color"), color);
    // A pencil whose stroke list was empty goes out without id, width and points.
    if (kind == Kind::Pencil && points.isEmpty())
        return data;
    data.insert(QStringLiteral("shapeId"), shapeId);
    // A text goes out without a thickness, and FromJson then reads it as 0.
    if (kind != Kind::Text)
        data.insert(QStringLiteral("thickness"), thickness);
    WriteGeometry(*this, data);
    return data;
}

ShapeRecord::Kind ShapeRecord::KindFromName(const QString& name)
{
    // Starts at 1 because slot 0 belongs to None, which is the result anyway when no name matches.
    // The comparison is case-sensitive.
    for (int i = 1; i < int(std::size(kKindNames)); ++i) {
        if (name == kKindNames[i])
            return Kind(i);
    }
    return Kind::None;
}

QString ShapeRecord::KindName(Kind kind)
{
    return kKindNames[int(kind)];
}
