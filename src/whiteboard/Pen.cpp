#include "whiteboard/Pen.h"

int Pen::GetType() const
{
    return ShapePen;
}
