#include "whiteboard/Eraser.h"

int Eraser::GetType() const
{
    return ShapeEraser;
}
