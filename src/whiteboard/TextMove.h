#pragma once

#include <QMetaType>
#include <QPoint>
#include <QString>

// A peer dragged a text to a new anchor (board units).
struct TextMove
{
    QString whiteboardId;
    QString shapeId;
    QPoint pos;
};

Q_DECLARE_METATYPE(TextMove)
