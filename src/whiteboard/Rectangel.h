#pragma once

#include "whiteboard/Shape.h"

// A rectangle between start and end.
class Rectangel : public Shape
{
public:
    int GetType() const override;
    void Draw(QPainter* painter, const BoardCanvas& canvas) const override;
};
