#pragma once

#include "whiteboard/Shape.h"

// The eraser trail. Erasing moves shapes to the redo stack; none is ever made.
class Eraser : public Shape
{
public:
    int GetType() const override;
    void Draw(QPainter* painter, const BoardCanvas& canvas) const override;
};
