#pragma once

#include "whiteboard/BoardAction.h"
#include "whiteboard/BoardHistory.h"
#include "whiteboard/LaserPoint.h"
#include "whiteboard/ShapeRecord.h"
#include "whiteboard/TextMove.h"

#include <QJsonObject>
#include <QVector>

#include <optional>

// Reading the whiteboard messages peers send (types 261, 321, 323 to 327)
// and the service's whiteboard history (352). Each function takes the
// parsed envelope and the own user id and gives the value to apply, or
// nothing (with a log line saying why) for a message to drop: the own echo,
// a "_blank" page, a missing or malformed "data". They touch no state, so
// the data layer calls them on its thread and queues the values to the
// WhiteboardModel on the GUI thread.
namespace WhiteboardMessages {

std::optional<LaserPoint> ParseLaserPoint(const QJsonObject& envelope, int ownUserId);
std::optional<ShapeRecord> ParseNewShape(const QJsonObject& envelope, int ownUserId);
// Undo, redo and reset read alike: each acts on the board the message names
// in "whiteboardId" (the board on show when it names none). An undo without
// "shapeId" is applied as well: that is how this client sends it.
std::optional<BoardAction> ParseUndo(const QJsonObject& envelope, int ownUserId);
std::optional<BoardAction> ParseRedo(const QJsonObject& envelope, int ownUserId);
std::optional<BoardAction> ParseReset(const QJsonObject& envelope, int ownUserId);
// Only the first id of "shapesId" is erased.
std::optional<BoardAction> ParseEraser(const QJsonObject& envelope, int ownUserId);
// Only the first element of "shapes" is moved.
std::optional<TextMove> ParseTextMove(const QJsonObject& envelope, int ownUserId);
// Every board's shapes carry the board entry's own id. The history is sent
// to this client alone, so it has no own echo to drop.
std::optional<QVector<BoardHistory>> ParseHistory(const QJsonObject& envelope);

} // namespace WhiteboardMessages
