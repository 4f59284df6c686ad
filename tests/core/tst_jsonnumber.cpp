#include "TestEnv.h"

#include "core/JsonNumber.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

using JsonNumber::Fraction;

namespace {

// The value of "v" in {"v": <text>}, parsed as it arrives from a peer.
QJsonValue parsed(const QByteArray& text)
{
    return QJsonDocument::fromJson("{\"v\":" + text + "}").object().value(QStringLiteral("v"));
}

} // namespace

// JSON numbers from peers as integers: every value that does not fit reads
// as missing instead of converting with undefined behaviour.
class TestJsonNumber : public QObject
{
    Q_OBJECT

private slots:
    void toInt64_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("dropFraction");
        QTest::addColumn<bool>("present");
        QTest::addColumn<qint64>("expected");
        const qint64 max = std::numeric_limits<qint64>::max();
        const qint64 min = std::numeric_limits<qint64>::min();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("zero") << parsed("0") << false << true << qint64(0);
        QTest::newRow("time stamp")
            << parsed("1700000002999") << false << true << qint64(1700000002999);
        QTest::newRow("negative") << parsed("-42") << false << true << qint64(-42);
        QTest::newRow("above 2^53 stays exact")
            << parsed("9007199254740993") << false << true << qint64(9007199254740993);
        QTest::newRow("largest") << parsed("9223372036854775807") << false << true << max;
        QTest::newRow("smallest") << parsed("-9223372036854775808") << false << true << min;
        QTest::newRow("one above the largest")
            << parsed("9223372036854775808") << false << false << qint64(0);
        // The next double below -2^63 (one less would round to -2^63 itself).
        QTest::newRow("just below the smallest")
            << parsed("-9223372036854777856") << false << false << qint64(0);
        QTest::newRow("2^63 as a double")
            << QJsonValue(9223372036854775808.0) << false << false << qint64(0);
        QTest::newRow("-2^63 as a double")
            << QJsonValue(-9223372036854775808.0) << false << true << min;
        QTest::newRow("1e300") << parsed("1e300") << true << false << qint64(0);
        QTest::newRow("-1e300") << parsed("-1e300") << true << false << qint64(0);
        QTest::newRow("1e19 with a fraction allowed")
            << parsed("1e19") << true << false << qint64(0);
        QTest::newRow("NaN") << QJsonValue(nan) << true << false << qint64(0);
        QTest::newRow("infinity") << QJsonValue(inf) << true << false << qint64(0);
        QTest::newRow("minus infinity") << QJsonValue(-inf) << true << false << qint64(0);
        QTest::newRow("fraction refused") << parsed("12.5") << false << false << qint64(0);
        QTest::newRow("fraction dropped") << parsed("123.9") << true << true << qint64(123);
        QTest::newRow("negative fraction dropped toward 0")
            << parsed("-12.5") << true << true << qint64(-12);
        QTest::newRow("whole double") << parsed("1.5e3") << false << true << qint64(1500);
        QTest::newRow("numeric text is no number")
            << parsed("\"42\"") << true << false << qint64(0);
        QTest::newRow("null") << parsed("null") << true << false << qint64(0);
        QTest::newRow("bool") << parsed("true") << true << false << qint64(0);
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << true << false << qint64(0);
    }

    void toInt64()
    {
        QFETCH(QJsonValue, value);
        QFETCH(bool, dropFraction);
        QFETCH(bool, present);
        QFETCH(qint64, expected);
        const std::optional<qint64> number
            = JsonNumber::ToInt64(value, dropFraction ? Fraction::Dropped : Fraction::Refused);
        QCOMPARE(bool(number), present);
        if (present)
            QCOMPARE(*number, expected);
    }

    void wholeSeconds_data()
    {
        QTest::addColumn<QByteArray>("milliseconds");
        QTest::addColumn<bool>("present");
        QTest::addColumn<int>("expected");
        QTest::newRow("remainder dropped") << QByteArray("2999") << true << 2;
        QTest::newRow("negative toward 0") << QByteArray("-2999") << true << -2;
        QTest::newRow("a lesson's time") << QByteArray("1700000002999") << true << 1700000002;
        QTest::newRow("last second an int holds")
            << QByteArray("2147483647999") << true << 2147483647;
        QTest::newRow("first second it does not") << QByteArray("2147483648000") << false << 0;
        QTest::newRow("largest milliseconds") << QByteArray("9223372036854775807") << false << 0;
        QTest::newRow("missing") << QByteArray("1e300") << false << 0;
    }

    void wholeSeconds()
    {
        QFETCH(QByteArray, milliseconds);
        QFETCH(bool, present);
        QFETCH(int, expected);
        const std::optional<int> seconds
            = JsonNumber::WholeSeconds(JsonNumber::ToInt64(parsed(milliseconds)));
        QCOMPARE(bool(seconds), present);
        if (present)
            QCOMPARE(*seconds, expected);
    }
};

NVCLASS_TEST_MAIN_CORE(TestJsonNumber)
#include "tst_jsonnumber.moc"
