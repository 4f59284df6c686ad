#include "WhiteboardHistory.h"

namespace nvclass::service {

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

bool WhiteboardHistory::addShape(const QJsonObject& data)
{
    if (!data.value(QStringLiteral("type")).isString()
        || !data.value(QStringLiteral("whiteboardId")).isString())
        return false;
    QJsonObject shape = data;
    for (const QString& key : kMessageKeys)
        shape.remove(key);
    const QString whiteboardId = shape.value(QStringLiteral("whiteboardId")).toString();
    if (!m_boards.contains(whiteboardId))
        m_order.append(whiteboardId);
    Board& board = m_boards[whiteboardId];
    board.shapes.erase(board.shapes.begin() + board.drawn, board.shapes.end());
    board.shapes.append(shape);
    board.drawn = board.shapes.size();
    return true;
}

QString WhiteboardHistory::undo(const QString& whiteboardId)
{
    auto it = m_boards.find(whiteboardId);
    if (it == m_boards.end() || it->drawn == 0)
        return {};
    --it->drawn;
    return shapeIdOf(it->shapes.at(it->drawn));
}

QString WhiteboardHistory::redo(const QString& whiteboardId)
{
    auto it = m_boards.find(whiteboardId);
    if (it == m_boards.end() || it->drawn == it->shapes.size())
        return {};
    return shapeIdOf(it->shapes.at(it->drawn++));
}

void WhiteboardHistory::reset(const QString& whiteboardId)
{
    auto it = m_boards.find(whiteboardId);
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
    it->shapes.removeAt(index);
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
    QJsonObject& shape = it->shapes[index];
    shape.insert(QStringLiteral("x"), x);
    shape.insert(QStringLiteral("y"), y);
    return true;
}

QJsonArray WhiteboardHistory::toJson() const
{
    QJsonArray boards;
    for (const QString& whiteboardId : m_order) {
        const Board& board = m_boards.value(whiteboardId);
        QJsonArray shapes;
        for (const QJsonObject& shape : board.shapes)
            shapes.append(shape);
        QString current; // empty: nothing is undone
        if (board.drawn == 0 && !board.shapes.isEmpty())
            current = kNothingDrawn;
        else if (board.drawn < board.shapes.size())
            current = shapeIdOf(board.shapes.at(board.drawn - 1));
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
    for (int i = board.drawn - 1; i >= 0; --i) {
        if (shapeIdOf(board.shapes.at(i)) == shapeId)
            return i;
    }
    return -1;
}

} // namespace nvclass::service
