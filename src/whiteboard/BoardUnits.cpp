#include "whiteboard/BoardUnits.h"

#include <QJsonValue>

#include <algorithm>
#include <cmath>

namespace BoardUnits {

int Coordinate(const QJsonValue& value)
{
    // Clamped as a double: converting one outside int's range is undefined.
    return static_cast<int>(std::clamp(value.toDouble(), double(-kLimit), double(kLimit)));
}

int WholeCoordinate(const QJsonValue& value)
{
    const double number = value.toDouble();
    return std::trunc(number) == number ? Coordinate(value) : 0;
}

} // namespace BoardUnits
