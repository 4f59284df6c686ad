#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace nvclass::service {

// The shapes of every whiteboard of a room, oldest first, with the number of
// shapes still drawn: undo lowers it, redo raises it, reset sets it to 0, and
// a new shape drops what was undone (as the drawing surface empties its redo
// stack). A late joiner rebuilds the boards from `toJson()` (type 352).
class WhiteboardHistory
{
public:
    // "currentShapeId" when every shape of a board is undone: an id that no
    // shape carries, so that the client rewinds the whole board.
    static const QString kNothingDrawn;

    // Returns false when the data is no shape record (no string type or board).
    bool addShape(const QJsonObject& data);
    // The id of the shape undone or redone; empty when there was none.
    QString undo(const QString& whiteboardId);
    QString redo(const QString& whiteboardId);
    void reset(const QString& whiteboardId);
    bool erase(const QString& whiteboardId, const QString& shapeId);
    bool moveText(const QString& whiteboardId, const QString& shapeId, int x, int y);

    QJsonArray toJson() const;

private:
    struct Board
    {
        QList<QJsonObject> shapes;
        int drawn = 0;
    };

    int topmostDrawn(const Board& board, const QString& shapeId) const;

    QMap<QString, Board> m_boards;
    QStringList m_order; // boards in the order they were first drawn on
};

} // namespace nvclass::service
