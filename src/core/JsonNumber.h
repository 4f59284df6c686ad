#pragma once

#include <QJsonValue>
#include <QtGlobal>

#include <optional>

// Integers out of JSON numbers that a peer sent. Converting a double that
// lies outside the target type's range is undefined behaviour, so every
// such read goes through here: a value that is no number, not finite, out
// of range or (where a whole number is required) has a fraction reads as
// missing.
namespace JsonNumber {

enum class Fraction
{
    Refused, // 12.5 is no integer: missing
    Dropped // 12.5 reads as 12, -12.5 as -12
};

std::optional<qint64> ToInt64(const QJsonValue& value, Fraction fraction = Fraction::Refused);

// Milliseconds as whole seconds (remainder dropped); missing when the
// milliseconds are, or when the seconds do not fit an int.
std::optional<int> WholeSeconds(std::optional<qint64> milliseconds);

} // namespace JsonNumber
