#pragma once

#include "whiteboard/Shape.h"

// One segment of a free-hand stroke, or a stroke marker (see Shape::IsStrokeMarker).
class Pen : public Shape
{
public:
    int GetType() const override;
    void Draw(QPainter* painter, const BoardCanvas& canvas) const override;
};
