#pragma once

#include "whiteboard/ShapeRecord.h"

#include <QMetaType>
#include <QString>
#include <QVector>

// One whiteboard of the history the service keeps: its shapes oldest first,
// and the newest shape still in effect (those after it had been undone).
struct BoardHistory
{
    QString whiteboardId;
    QString currentShapeId;
    // False when the service sent an empty shape list: the board's stacks
    // are then left as they are, whatever currentShapeId says.
    bool rewind = true;
    QVector<ShapeRecord> shapes;
};

Q_DECLARE_METATYPE(BoardHistory)
