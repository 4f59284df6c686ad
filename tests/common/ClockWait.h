#pragma once

#include <QTest>

// QTRY_* counts its tries of 50 ms, not the clock: a check that itself
// takes a second (a pactl call on a loaded machine) stretches a minute's
// limit to twenty. These wait by the clock, for checks that cost time.

namespace nvclass::test {

// Reads until the reading equals `want` or `ms` of the clock have passed
// (QTest::qWaitFor keeps the clock); the last reading, so that a failed
// comparison shows it.
template <typename Read, typename T>
auto ReadUntil(Read read, const T& want, int ms) -> decltype(read())
{
    decltype(read()) reading {};
    // Whether it came is in the reading itself.
    (void)QTest::qWaitFor(
        [&] {
            reading = read();
            return reading == want;
        },
        ms);
    return reading;
}

} // namespace nvclass::test

// Both sides are held in locals so that a failure names them plainly, not
// as the preprocessor expanded the expression.
#define NVCLASS_CLOCK_COMPARE(expr, expected, ms)                                                  \
    do {                                                                                           \
        const auto wanted = (expected);                                                            \
        const auto lastReading = ::nvclass::test::ReadUntil([&] { return (expr); }, wanted, (ms)); \
        QCOMPARE(lastReading, wanted);                                                             \
    } while (false)

#define NVCLASS_CLOCK_VERIFY(expr, ms)                                                             \
    do {                                                                                           \
        const bool held = ::nvclass::test::ReadUntil([&] { return bool(expr); }, true, (ms));      \
        QVERIFY2(held, "still false after " #ms " ms of the clock: " #expr);                       \
    } while (false)
