#pragma once

#include <QMetaType>
#include <QString>

// A peer's undo, redo, reset or erase of one whiteboard. An empty
// whiteboardId means the board on show; shapeId names the erased shape and
// is only logged for the others.
struct BoardAction
{
    QString whiteboardId;
    QString shapeId;
};

Q_DECLARE_METATYPE(BoardAction)
