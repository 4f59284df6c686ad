/*
 * Turns the whiteboard channel's JSON messages into typed values, or into nothing when a message
 * is to be ignored. The live messages first pass PeerData, which drops this client's own echoes
 * and messages without a data object; each parser then checks its own fields. The history takes
 * another path, board by board through ParseBoard, and a bad entry there costs only itself. An
 * empty optional does not tell the caller why; the reason goes to the log.
 */
#include "data/WhiteboardMessages.h"

#include "whiteboard/BoardUnits.h"

#include <QDebug>
#include <QJsonArray>

namespace WhiteboardMessages {

namespace {

const char kOwnLaser[] = "这是一个自己的激光笔消息，忽略. ";
const char kOwnShape[] = "这是一个自己的白板消息，忽略. ";
const char kBlank[] = "_blank";
const char kEraserInvalid[] = "into DataManager::OnRecvWhiteboardEraserMsg and data is invalid";
const char kMoveInvalid[] = "into DataManager::OnRecvWhiteboardMoveMsg and data is invalid";
const char kShapeInvalid[] = "into DataManager::GetWhiteboardMsg and data is invalid";

// A key that is absent or not a JSON string reads as empty, so callers cannot tell these cases
// from an empty text.
QString Text(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toString();
}

// The message's "data", unless the message is this client's own echo or
// carries no data object.
std::optional<QJsonObject> PeerData(
    const QJsonObject& envelope, int ownUserId, const char* ownLine, const char* invalidLine)
{
    // The sender is compared as text, so own id 7 matches "7". This comes before the data check:
    // an echo is logged as an echo even when its data is missing.
    if (Text(envelope, "source") == QString::number(ownUserId)) {
        qDebug() << ownLine;
        return std::nullopt;
    }
    const QJsonValue data = envelope.value(QLatin1String("data"));
    if (data.isObject())
        return data.toObject();
    qDebug() << invalidLine << ",type:" << envelope.value(QLatin1String("type")).toInt();
    return std::nullopt;
}

// Undo, redo and reset from a page without a whiteboard.
bool IsBlank(const BoardAction& action)
{
    // Either id being "_blank" is enough to ignore the action.
    if (action.shapeId != QLatin1String(kBlank) && action.whiteboardId != QLatin1String(kBlank))
        return false;
    qDebug() << "recv shape id is _blank page, and ignore it.";
    return true;
}

// Undo, redo and reset carry the same two ids, so they share this parser; the public function
// called is what tells them apart.
std::optional<BoardAction> ParseBoardAction(const QJsonObject& envelope, int ownUserId)
{
    const auto data = PeerData(envelope, ownUserId, kOwnShape, kShapeInvalid);
    if (!data)
        return std::nullopt;
    const BoardAction action { Text(*data, "whiteboardId"), Text(*data, "shapeId") };
    if (IsBlank(action))
        return std::nullopt;
    return action;
}

// A stroke of more points than a hand draws comes from a script. It is
// dropped whole, as the service refuses it: every board then shows the same,
// where a cut stroke would show what its sender never drew, and painting it
// would hold up the window.
bool IsOversizeStroke(const QJsonObject& shape)
{
    // A shape without a "points" array counts as 0 points and passes; a stroke of exactly
    // kMaxStrokePoints passes too.
    const int points = shape.value(QLatin1String("points")).toArray().size();
    if (points <= ShapeRecord::kMaxStrokePoints)
        return false;
    qWarning().noquote() << "dropping a stroke of" << points << "points, more than"
                         << ShapeRecord::kMaxStrokePoints << ", shapeId:" << Text(shape, "shapeId");
    return true;
}

// Empty only when the entry is not an object. A board whose "shapeList" is missing or not an array
// still comes back, with no shapes.
std::optional<BoardHistory> ParseBoard(const QJsonValue& value)
{
    if (!value.isObject()) {
        qDebug() << "GetWhiteBoardHistoryMsg skips a whiteboard that is not an object";
        return std::nullopt;
    }
    const QJsonObject entry = value.toObject();
    BoardHistory board;
    board.whiteboardId = Text(entry, "whiteboardId");
    board.currentShapeId = Text(entry, "currentShapeId");
    const QJsonValue list = entry.value(QLatin1String("shapeList"));
    const QJsonArray shapes = list.toArray();
    // False only for a "shapeList" that is present and empty; a missing list gives true. It goes
    // by the list as sent, so a list whose entries are all skipped below still gives true.
    board.rewind = !(list.isArray() && shapes.isEmpty());
    board.shapes.reserve(shapes.size());
    for (const QJsonValue& shape : shapes) {
        if (!shape.isObject()) {
            qDebug() << "GetWhiteBoardHistoryMsg skips a shape that is not an object, whiteboardId:"
                     << board.whiteboardId;
            continue;
        }
        // Shapes come bottom to top: with a, b, c sent, b and c oversize and c current, both are
        // dropped and a becomes current.
        if (IsOversizeStroke(shape.toObject())) {
            // Was it the board's top, what lies below it is the top now.
            if (Text(shape.toObject(), "shapeId") == board.currentShapeId
                && !board.shapes.isEmpty())
                board.currentShapeId = board.shapes.last().shapeId;
            continue;
        }
        // Unlike ParseNewShape, this keeps a shape whose kind is None.
        board.shapes.append(ShapeRecord::FromJson(shape.toObject()));
        // The enclosing board's id replaces whatever id the shape itself gave, so each kept shape
        // agrees with its board.
        board.shapes.last().whiteboardId = board.whiteboardId;
    }
    return board;
}

} // namespace

std::optional<LaserPoint> ParseLaserPoint(const QJsonObject& envelope, int ownUserId)
{
    const auto data = PeerData(envelope, ownUserId, kOwnLaser, kShapeInvalid);
    if (!data)
        return std::nullopt;
    return LaserPoint { QPoint(BoardUnits::Coordinate(data->value(QLatin1String("cursorX"))),
                            BoardUnits::Coordinate(data->value(QLatin1String("cursorY")))),
        Text(*data, "presentationId") };
}

std::optional<ShapeRecord> ParseNewShape(const QJsonObject& envelope, int ownUserId)
{
    const auto data = PeerData(envelope, ownUserId, kOwnShape, kShapeInvalid);
    // The size is tested on the raw JSON, so an oversize stroke is never converted to a record.
    if (!data || IsOversizeStroke(*data))
        return std::nullopt;
    ShapeRecord record = ShapeRecord::FromJson(*data);
    if (record.kind == ShapeRecord::Kind::None) {
        qDebug() << "into DataManager::GetWhiteboardMsg, unknown shape type:"
                 << data->value(QLatin1String("type"));
        return std::nullopt;
    }
    return record;
}

std::optional<BoardAction> ParseUndo(const QJsonObject& envelope, int ownUserId)
{
    return ParseBoardAction(envelope, ownUserId);
}

std::optional<BoardAction> ParseRedo(const QJsonObject& envelope, int ownUserId)
{
    return ParseBoardAction(envelope, ownUserId);
}

std::optional<BoardAction> ParseReset(const QJsonObject& envelope, int ownUserId)
{
    return ParseBoardAction(envelope, ownUserId);
}

std::optional<BoardAction> ParseEraser(const QJsonObject& envelope, int ownUserId)
{
    const auto data = PeerData(envelope, ownUserId, kOwnShape, kEraserInvalid);
    if (!data)
        return std::nullopt;
    BoardAction action { Text(*data, "whiteboardId"), QString() };
    // An absent "shapesId" and an empty one differ: the first returns the board's id with an empty
    // shapeId, the second returns nothing.
    const QJsonValue ids = data->value(QLatin1String("shapesId"));
    if (ids.isUndefined())
        return action;
    if (!ids.isArray()) {
        qDebug() << kEraserInvalid;
        return std::nullopt;
    }
    if (ids.toArray().isEmpty()) {
        qDebug() << "into DataManager::OnRecvWhiteboardEraserMsg, no shape id";
        return std::nullopt;
    }
    // Only the first id is used: ["a", "b"] gives "a".
    action.shapeId = ids.toArray().first().toString();
    return action;
}

std::optional<TextMove> ParseTextMove(const QJsonObject& envelope, int ownUserId)
{
    const auto data = PeerData(envelope, ownUserId, kOwnShape, kMoveInvalid);
    if (!data)
        return std::nullopt;
    const QJsonValue shapes = data->value(QLatin1String("shapes"));
    if (!shapes.isArray()) {
        qDebug() << kMoveInvalid;
        return std::nullopt;
    }
    if (shapes.toArray().isEmpty()) {
        qDebug() << "into DataManager::OnRecvWhiteboardMoveMsg, no shape to move";
        return std::nullopt;
    }
    // Only the first shape is moved. Its board id is read from the shape entry, not from the data
    // around it as in ParseEraser.
    const QJsonValue first = shapes.toArray().first();
    if (!first.isObject()) {
        qDebug() << kMoveInvalid;
        return std::nullopt;
    }
    const QJsonObject shape = first.toObject();
    return TextMove { Text(shape, "whiteboardId"), Text(shape, "shapeId"),
        QPoint(BoardUnits::WholeCoordinate(shape.value(QLatin1String("x"))),
            BoardUnits::WholeCoordinate(shape.value(QLatin1String("y")))) };
}

// The sender is not checked here, so a history keeps this client's own shapes. An empty
// "whiteboards" array gives an empty list, while a missing one gives no value at all.
std::optional<QVector<BoardHistory>> ParseHistory(const QJsonObject& envelope)
{
    const QJsonObject data = envelope.value(QLatin1String("data")).toObject();
    const QJsonValue boards = data.value(QLatin1String("whiteboards"));
    if (!boards.isArray()) {
        qDebug() << "GetWhiteBoardHistoryMsg, no \"whiteboards\" array in the data";
        return std::nullopt;
    }
    qDebug() << "GetWhiteBoardHistoryMsg, whiteboards:" << boards.toArray().size();
    QVector<BoardHistory> history;
    for (const QJsonValue& value : boards.toArray()) {
        // A board that cannot be read is left out; the others keep their order.
        if (auto board = ParseBoard(value))
            history.append(std::move(*board));
    }
    return history;
}

} // namespace WhiteboardMessages
