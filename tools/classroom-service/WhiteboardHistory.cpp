/*
 * Keeps, for each whiteboard, a list of shapes split at `drawn`: those before that index are
 * visible, those from it on are undone and can be redone. Undo, redo and reset just move the
 * index, while adding, erasing and moving change the list and keep the byte total in step.
 * Sequence numbers run over all boards, which lets the budget drop the room's oldest shape
 * wherever it lies.
 */
#include "WhiteboardHistory.h"

#include "Envelope.h"

#include <QLoggingCategory>

namespace nvclass::service {

Q_LOGGING_CATEGORY(lcBoards, "nvclass.service.whiteboard")

namespace {

// Keys of the envelope's data that belong to the message, not to the shape.
const QStringList kMessageKeys { QStringLiteral("operatorId"), QStringLiteral("roomId"),
    QStringLiteral("timestamp") };

QString shapeIdOf(const QJsonObject& shape)
{
    return shape.value(QStringLiteral("shapeId")).toString();
}

} // namespace

const QString WhiteboardHistory::kNothingDrawn = QStringLiteral("-nothing-drawn-");

WhiteboardHistory::WhiteboardHistory(qint64 maxBytes)
    : m_maxBytes(maxBytes)
{ }

bool WhiteboardHistory::addShape(const QJsonObject& data)
{
    // Both fields are checked before anything is stored, so rejected data leaves no empty board
    // behind.
    if (!data.value(QStringLiteral("type")).isString()
        || !data.value(QStringLiteral("whiteboardId")).isString())
        return false;
    QJsonObject shape = data;
    for (const QString& key : kMessageKeys)
        shape.remove(key);
    const QString whiteboardId = shape.value(QStringLiteral("whiteboardId")).toString();
    // Checked before operator[] below creates the board, so that each id enters the order once.
    if (!m_boards.contains(whiteboardId))
        m_order.append(whiteboardId);
    Board& board = m_boards[whiteboardId];
    // A new shape ends the chance to redo: with five shapes and drawn at 3, the two from index 3
    // go, the new one lands there and drawn becomes 4.
    removeShapes(board, board.drawn, board.shapes.size() - board.drawn);
    const qint64 bytes = Envelope::compactSize(shape);
    board.shapes.append({ shape, bytes, ++m_lastSequence });
    board.drawn = board.shapes.size();
    m_bytes += bytes;
    dropOldest();
    return true;
}

QString WhiteboardHistory::undo(const QString& whiteboardId)
{
    auto it = m_boards.find(whiteboardId);
    if (it == m_boards.end() || it->drawn == 0)
        return {};
    // Once lowered, the index points at the shape just undone, which stays in the list for redo().
    --it->drawn;
    return shapeIdOf(it->shapes.at(it->drawn).record);
}

QString WhiteboardHistory::redo(const QString& whiteboardId)
{
    auto it = m_boards.find(whiteboardId);
    if (it == m_boards.end() || it->drawn == it->shapes.size())
        return {};
    // Reads the first undone shape, then counts it as drawn.
    return shapeIdOf(it->shapes.at(it->drawn++).record);
}

void WhiteboardHistory::reset(const QString& whiteboardId)
{
    auto it = m_boards.find(whiteboardId);
    // The shapes stay stored, so redo() can bring them back one by one.
    if (it != m_boards.end())
        it->drawn = 0;
}

bool WhiteboardHistory::erase(const QString& whiteboardId, const QString& shapeId)
{
    auto it = m_boards.find(whiteboardId);
    if (it == m_boards.end())
        return false;
    const int index = topmostDrawn(*it, shapeId);
    if (index < 0)
        return false;
    removeShapes(*it, index, 1);
    // The erased shape lay below the index, so the index moves down with the shapes above it;
    // undone shapes stay redoable.
    --it->drawn;
    return true;
}

bool WhiteboardHistory::moveText(const QString& whiteboardId, const QString& shapeId, int x, int y)
{
    auto it = m_boards.find(whiteboardId);
    if (it == m_boards.end())
        return false;
    const int index = topmostDrawn(*it, shapeId);
    if (index < 0)
        return false;
    StoredShape& stored = it->shapes[index];
    stored.record.insert(QStringLiteral("x"), x);
    stored.record.insert(QStringLiteral("y"), y);
    // New coordinates can change the length of the JSON: a record growing from 98 to 100 bytes
    // adds 2 to the total. The budget itself is applied at the next addShape().
    const qint64 bytes = Envelope::compactSize(stored.record);
    m_bytes += bytes - stored.bytes;
    stored.bytes = bytes;
    return true;
}

QJsonArray WhiteboardHistory::toJson() const
{
    QJsonArray boards;
    for (const QString& whiteboardId : m_order) {
        const Board& board = m_boards.value(whiteboardId);
        QJsonArray shapes;
        for (const StoredShape& stored : board.shapes)
            shapes.append(stored.record);
        // Names the last shape still drawn when some are undone: of three shapes with drawn at 2,
        // the one at index 1.
        QString current; // empty: nothing is undone
        if (board.drawn == 0 && !board.shapes.isEmpty())
            current = kNothingDrawn;
        else if (board.drawn < board.shapes.size())
            current = shapeIdOf(board.shapes.at(board.drawn - 1).record);
        boards.append(QJsonObject {
            { QStringLiteral("whiteboardId"), whiteboardId },
            { QStringLiteral("currentShapeId"), current },
            { QStringLiteral("shapeList"), shapes },
        });
    }
    return boards;
}

int WhiteboardHistory::topmostDrawn(const Board& board, const QString& shapeId) const
{
    // Searches from the top down, so the latest of several drawn shapes with one id is found;
    // undone ones are not considered.
    for (int i = board.drawn - 1; i >= 0; --i) {
        if (shapeIdOf(board.shapes.at(i).record) == shapeId)
            return i;
    }
    return -1;
}

void WhiteboardHistory::removeShapes(Board& board, int from, int count)
{
    // Each removal shifts the rest down, so `from` stays the place to take. The caller must
    // correct `drawn` itself.
    for (int i = 0; i < count; ++i)
        m_bytes -= board.shapes.takeAt(from).bytes;
}

// Drops the room's oldest shapes, over every board, until the budget holds;
// a dropped shape that was drawn is no longer counted as drawn.
void WhiteboardHistory::dropOldest()
{
    while (m_bytes > m_maxBytes) {
        Board* oldest = nullptr;
        // Shapes are appended in order of arrival, so comparing the first of each board finds the
        // oldest of the room.
        for (Board& board : m_boards) {
            if (!board.shapes.isEmpty()
                && (!oldest || board.shapes.first().sequence < oldest->shapes.first().sequence))
                oldest = &board;
        }
        // The shape just added is never dropped, even if it exceeds the budget alone.
        if (!oldest || oldest->shapes.first().sequence == m_lastSequence)
            return;
        if (!m_reportedFull) {
            qCInfo(lcBoards) << "whiteboard history reached" << m_maxBytes
                             << "bytes; dropping its oldest shapes from now on";
            m_reportedFull = true;
        }
        removeShapes(*oldest, 0, 1);
        // An undone shape can be dropped too, when drawn is already 0; it must not become
        // negative.
        oldest->drawn = qMax(0, oldest->drawn - 1);
    }
}

} // namespace nvclass::service
