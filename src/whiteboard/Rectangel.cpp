#include "whiteboard/Rectangel.h"

int Rectangel::GetType() const
{
    return ShapeRectangle;
}
