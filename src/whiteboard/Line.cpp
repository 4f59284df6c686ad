#include "whiteboard/Line.h"

int Line::GetType() const
{
    return ShapeLine;
}
