#pragma once

#include "whiteboard/Shape.h"

// A straight line from start to end.
class Line : public Shape
{
public:
    int GetType() const override;
    void Draw(QPainter* painter, const BoardCanvas& canvas) const override;
};
