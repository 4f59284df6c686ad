#include "core/JsonNumber.h"

#include <QVariant>

#include <cmath>
#include <limits>

namespace JsonNumber {

namespace {

// 2^63: every double below it and at or above -2^63 converts to qint64.
constexpr double kInt64Bound = 9223372036854775808.0;

template <typename T> std::optional<T> narrowed(std::optional<qint64> wide)
{
    if (!wide || *wide < std::numeric_limits<T>::min() || *wide > std::numeric_limits<T>::max())
        return std::nullopt;
    return T(*wide);
}

} // namespace

std::optional<qint64> ToInt64(const QJsonValue& value, Fraction fraction)
{
    if (!value.isDouble())
        return std::nullopt;
    // Whole numbers that fit are kept exact by the parser; reading them as a
    // double would round ids above 2^53.
    const QVariant exact = value.toVariant();
    if (exact.userType() == QMetaType::LongLong)
        return exact.toLongLong();
    double number = value.toDouble();
    if (!std::isfinite(number))
        return std::nullopt;
    const double whole = std::trunc(number);
    if (whole != number && fraction == Fraction::Refused)
        return std::nullopt;
    number = whole;
    if (number < -kInt64Bound || number >= kInt64Bound)
        return std::nullopt;
    return qint64(number);
}

std::optional<int> WholeSeconds(std::optional<qint64> milliseconds)
{
    if (!milliseconds)
        return std::nullopt;
    return narrowed<int>(*milliseconds / 1000);
}

} // namespace JsonNumber
