#pragma once

class QJsonValue;

// Reading positions in board units (a page is 800 by 600) from peer JSON.
namespace BoardUnits {

// Farther than any drag can leave the page; keeps sums of two positions and
// their pixel products within int.
constexpr int kLimit = 100000;

// A number truncated toward zero and held within ±kLimit; anything but a
// number reads as 0.
int Coordinate(const QJsonValue& value);

// A whole number held within ±kLimit; a number with a fraction, or anything
// but a number, reads as 0.
int WholeCoordinate(const QJsonValue& value);

} // namespace BoardUnits
