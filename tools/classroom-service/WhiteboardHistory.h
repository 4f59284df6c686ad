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
// Kept up to a budget of bytes of compact JSON: beyond it the room's oldest
// shapes go, whichever board they are on; the newest is always kept.
class WhiteboardHistory
{
public:
    explicit WhiteboardHistory(qint64 maxBytes);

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
    struct StoredShape
    {
        QJsonObject record;
        qint64 bytes = 0;
        quint64 sequence = 0; // order of arrival over all boards
    };
    struct Board
    {
        QList<StoredShape> shapes;
        int drawn = 0;
    };

    int topmostDrawn(const Board& board, const QString& shapeId) const;
    void removeShapes(Board& board, int from, int count);
    void dropOldest();

    const qint64 m_maxBytes;
    QMap<QString, Board> m_boards;
    QStringList m_order; // boards in the order they were first drawn on
    qint64 m_bytes = 0;
    quint64 m_lastSequence = 0;
    bool m_reportedFull = false;
};

} // namespace nvclass::service
