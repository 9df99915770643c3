/*
 * Pins the numeric helpers to tables of inputs and expected results: rounding, tolerant
 * comparison, random ranges, digit counting, and comparing, printing and stepping QVariant values.
 * Most loops stream the failing input, so a broken row can be found from the log. The variant
 * comparison is tested in three steps: fixed results in both argument orders, then consistency
 * over mixed types and under sorting, then the exception for unequal values that have no order.
 */
#include "knumeric.h"
#include "kvnexception.h"
#include <QDate>
#include <QDateTime>
#include <QUuid>
#include <algorithm>
#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace knumeric_test {

TEST(Numeric, IroundHalvesToEven)
{
    // A tie goes to the even neighbour, so 2.5 gives 2 and 3.5 gives 4; 2.5001 is no tie and goes
    // up to 3.
    const struct { double in; qint64 out; } cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-1.5, -2}, {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {-0.4, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(iround(c.in), c.out) << c.in;
    EXPECT_EQ(itrunc(-2.9), -2);
    // The fraction keeps the sign of its input, matching truncation toward zero: -2.25 is -2 and
    // -0.25.
    EXPECT_DOUBLE_EQ(frac(-2.25), -0.25);
    // Out of range saturates instead of overflowing.
    EXPECT_EQ(iround(1e300), std::numeric_limits<qint64>::max());
    EXPECT_EQ(itrunc(-1e300), std::numeric_limits<qint64>::min());
    EXPECT_EQ(itrunc(std::nan("")), 0);
}

TEST(Numeric, FRoundHalvesAwayFromZero)
{
    // Halves are judged by the decimal figure, not the stored binary value: 2.675 is held slightly
    // below the half, yet must give 2.68. A negative digit count leaves the value alone, as 5.5 at
    // -1 shows.
    const struct { double in; int digits; double out; } cases[] = {
        {2.675, 2, 2.68}, {-2.675, 2, -2.68}, {1.005, 2, 1.01}, {0.125, 2, 0.13},
        {2.5, 0, 3}, {-2.5, 0, -3}, {2.4, 0, 2}, {1.23449, 4, 1.2345}, {0.123456785, 8, 0.12345679},
        {1.23456789012, 10, 1.2345678901}, {2.5e-13, 10, 0}, {5.5, -1, 5.5}, {1e19, 2, 1e19}, {-1e19, 0, -1e19},
        // Large figures gain no digit: by hand 10^12 has no cents, and a half of 10000000.005
        // (stored as ...00499999895) still goes up.
        {1e12, 2, 1e12}, {12345678901234.57, 2, 12345678901234.57}, {540000000.00004, 4, 540000000},
        {68719476736.005, 2, 68719476736.01}, {-68719476736.005, 2, -68719476736.01}, {10000000.005, 2, 10000000.01},
    };
    // Compared exactly, so the result must be the very double the expected literal stands for, not
    // one a last bit away.
    for (const auto &c : cases)
        EXPECT_EQ(fRound(c.in, c.digits), c.out) << c.in << " " << c.digits;
    EXPECT_DOUBLE_EQ(fRound(1.234567890149, 11, 1e-12), 1.23456789015);
    // A huge digit count neither changes the result nor builds a huge mask.
    EXPECT_DOUBLE_EQ(fRound(0.1, INT_MAX), fRound(0.1, 20));
    EXPECT_TRUE(std::isnan(fRound(std::nan(""), 2)));
}

TEST(Numeric, Tolerances)
{
    // Equal values are not the same at a tolerance of 0, because their difference of 0 is not
    // below 0.
    EXPECT_FALSE(sameValue(1.0, 1.0, 0.0)); // strictly below epsilon
    EXPECT_TRUE(sameValue(1.0, 1.0 + 1e-13, 1e-12));
    EXPECT_FALSE(sameValue(1.0, 1.0 + 1e-11, 1e-12));
    EXPECT_TRUE(sameValue(1.0f, 1.000005f));
    EXPECT_FALSE(sameValue(1.0f, 1.0001f));
    // Unlike sameValue, a tolerance of 0 still accepts tiny values here: 1e-17 counts as zero and
    // 1e-15 does not.
    EXPECT_TRUE(isZero(1e-17, 0));
    EXPECT_FALSE(isZero(1e-15, 0));
    // The limit itself is included: a magnitude equal to the tolerance counts as zero.
    EXPECT_TRUE(isZero(-0.01, 0.01));
    EXPECT_EQ(compareValue(1.0, 1.0 + 1e-13, 1e-12), vrEqual);
    EXPECT_EQ(compareValue(1.0, 2.0, 1e-12), vrLessThan);
    EXPECT_EQ(compareValue(2.0, 1.0, 1e-12), vrGreaterThan);
    // This comparison takes no tolerance of that size: a difference of about 1e-15 already orders
    // the two values.
    EXPECT_EQ(compareDouble(1.0, 1.0 + 1e-15), -1);
    EXPECT_EQ(compareInt64(-5, 3), -1);
    EXPECT_EQ(compareUInt64(~0ull, 1), 1);
    EXPECT_EQ(compareUInt64(7, 7), 0);
}

TEST(Numeric, MathAndRandom)
{
    // The lowest and third bytes trade places and the top byte is cleared, so FF 11 22 33 becomes
    // 00 33 22 11.
    EXPECT_EQ(turnRgb(0xFF112233u), 0x00332211u);
    EXPECT_DOUBLE_EQ(logN(8, 2), 3);
    EXPECT_DOUBLE_EQ(radToDeg(3.141592653589793), 180);
    EXPECT_DOUBLE_EQ(degToRad(90), 3.141592653589793 / 2);
    EXPECT_DOUBLE_EQ(sqr(-3), 9);
    EXPECT_FLOAT_EQ(kvn::abs(-1.5f), 1.5f);
    EXPECT_TRUE(std::isnan(ln(-1)));
    EXPECT_EQ(randomRange(5, 5), 5);
    EXPECT_EQ(randomInt(0), 0);
    EXPECT_EQ(randomInt(-3), 0);
    for (int i = 0; i < 20; ++i) {
        // The bounds may come in either order; the lower one can be drawn and the upper one
        // cannot.
        const int r = randomRange(7, 3);
        EXPECT_TRUE(r >= 3 && r < 7) << r;
        // The span here is 4294967295, which does not fit a signed 32-bit int.
        const int w = randomRange(INT_MAX, INT_MIN); // the full range must not overflow
        EXPECT_TRUE(w >= INT_MIN && w < INT_MAX);
        const int n = randomInt(10);
        EXPECT_TRUE(n >= 0 && n < 10);
        const double f = kvn::random();
        EXPECT_TRUE(f >= 0 && f <= 1) << f;
    }
    EXPECT_GT(currentTime64(), 1600000000);
}

TEST(Numeric, DigitHelpers)
{
    // The trailing count includes the point when the zeros reach it: "5.000" gives three zeros and
    // the point, 4, and "1." gives 1. The afterPoint column counts the zeros that follow the point
    // but leaves out the last digit, so "5.000" gives 2.
    const struct { const char *text; int trailing, leading, decimal, afterPoint; } cases[] = {
        {"1.2300", 2, 0, 2, 0}, {"5.000", 4, 0, 3, 2}, {"000", 3, 3, 3, 0}, {"0.0050", 1, 1, 3, 2},
        {"120", 1, 0, 1, 0}, {"", 0, 0, 0, 0}, {"1.", 1, 0, 0, 0}, {"1.05", 0, 0, 1, 1},
    };
    for (const auto &c : cases) {
        const QString t = QString::fromLatin1(c.text);
        EXPECT_EQ(trailingZeroCount(t), c.trailing) << c.text;
        EXPECT_EQ(leadingZeroCount(t), c.leading) << c.text;
        EXPECT_EQ(decimalZeroCount(t), c.decimal) << c.text;
        EXPECT_EQ(zerosAfterPoint(t), c.afterPoint) << c.text;
    }
    // Zeros are added on the right of the second argument until it reaches the width: "5" at width
    // 2 becomes "50".
    EXPECT_EQ(padDecimals("0.000", "5", 2), QString("50")); // ends in "0": the count wins
    EXPECT_EQ(padDecimals("0.001", "5", 9), QString("50"));                              // decimalZeroCount 2
    EXPECT_EQ(padDecimals("0.1", "5", 9), QString("5"));
    // A text already longer than the width is kept whole, not cut to 3 characters.
    EXPECT_EQ(padDecimals("0.000", "12345", 3), QString("12345"));
}

TEST(Numeric, VariantTypeClasses)
{
    // The isInt column covers Int and ULong but not LongLong, which is still an integer. QChar
    // counts as a character yet is neither integer nor numeric.
    const struct { int type; bool integer, isUnsigned, isInt, isShort, isChar, isFloat, numeric, dateTime; } cases[] = {
        {QMetaType::Int, 1, 0, 1, 0, 0, 0, 1, 0},       {QMetaType::ULong, 1, 1, 1, 0, 0, 0, 1, 0},
        {QMetaType::UShort, 1, 1, 0, 1, 0, 0, 1, 0},    {QMetaType::UChar, 1, 1, 0, 0, 1, 0, 1, 0},
        {QMetaType::SChar, 1, 0, 0, 0, 1, 0, 1, 0},     {QMetaType::QChar, 0, 0, 0, 0, 1, 0, 0, 0},
        {QMetaType::Float, 0, 0, 0, 0, 0, 1, 1, 0},     {QMetaType::LongLong, 1, 0, 0, 0, 0, 0, 1, 0},
        {QMetaType::QTime, 0, 0, 0, 0, 0, 0, 0, 1},     {QMetaType::QString, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(variantTypeIsInteger(c.type), c.integer) << c.type;
        EXPECT_EQ(variantTypeIsUnsigned(c.type), c.isUnsigned) << c.type;
        EXPECT_EQ(variantTypeIsInt(c.type), c.isInt) << c.type;
        EXPECT_EQ(variantTypeIsShort(c.type), c.isShort) << c.type;
        EXPECT_EQ(variantTypeIsChar(c.type), c.isChar) << c.type;
        EXPECT_EQ(variantTypeIsFloat(c.type), c.isFloat) << c.type;
        EXPECT_EQ(variantTypeIsNumeric(c.type), c.numeric) << c.type;
        EXPECT_EQ(variantTypeIsDateTime(c.type), c.dateTime) << c.type;
    }
}

TEST(Numeric, CompareVariantCases)
{
    const QUuid u1("{00000000-0000-0000-0000-000000000001}"), u2("{00000000-0000-0000-0000-000000000002}");
    // Null sorts below a value that is not null, even 0 or an empty string, and two nulls are
    // equal whatever their types. Floating values compare with a tolerance, so 0.1 + 0.2 equals
    // 0.3.
    const struct { QVariant a, b; int expected; } cases[] = {
        {QVariant(), QVariant(0), -1},
        {QVariant(), QVariant(), 0},
        {QVariant(QString()), QVariant(QString("")), -1},
        {QVariant(QVariant::Int), QVariant(QVariant::String), 0}, // both null
        {QVariant(3), QVariant(3u), 0},
        {QVariant(-1), QVariant(1u), -1}, // true numeric order across signedness
        {QVariant(qulonglong(~0ull)), QVariant(qlonglong(-1)), 1},
        {QVariant(qlonglong(5)), QVariant(7), -1},
        {QVariant(0.1 + 0.2), QVariant(0.3), 0},
        {QVariant(2), QVariant(2.0000000000001), 0},
        {QVariant(2), QVariant(2.5), -1},
        {QVariant(true), QVariant(false), 1},
        {QVariant(QByteArray("a\0z", 3)), QVariant(QByteArray("a\0b", 3)), 0}, // up to the zero byte
        {QVariant(QByteArray("\xff")), QVariant(QByteArray("a")), 1},           // unsigned bytes
        {QVariant(QDate(2020, 1, 2)), QVariant(QDate(2020, 1, 1)), 1},
        {QVariant(QDateTime(QDate(2020, 1, 1), QTime(1, 0))), QVariant(QDateTime(QDate(2020, 1, 1), QTime(2, 0))), -1},
        {QVariant(QTime(8, 0)), QVariant(QTime(9, 0)), -1},
        {QVariant(u1), QVariant(u2), -1},
        {QVariant(QString("5")), QVariant(5), 0}, // equal after conversion
        {QVariant(QVariantList{1}), QVariant(QVariantList{1}), 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(compareVariant(c.a, c.b), c.expected) << c.a.typeName() << " " << c.a.toString().toStdString();
        // Swapping the arguments must negate the result, so each row also tests the opposite
        // direction.
        EXPECT_EQ(compareVariant(c.b, c.a), -c.expected) << c.b.typeName() << " " << c.b.toString().toStdString();
    }
    EXPECT_LT(compareVariant(QString("a"), QString("b")), 0);
    EXPECT_EQ(compareVariant(QString("b"), QString("b")), 0);
}

TEST(Numeric, CompareVariantIsAnOrdering)
{
    const QVariantList values = {QVariant(), QVariant(QString()), 3, -1, 1u, qulonglong(~0ull), qlonglong(-7), 2.5,
                                 std::nan(""), QString("abc"), QString("x"), true, QByteArray("k"),
                                 QDate(2021, 5, 1), QUuid::createUuid(), QString("2.5"), QVariantList{1, 2}};
    // Only signs are compared, so the result may have any magnitude.
    auto sgn = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
    // The loops also pair each value with itself; there the two signs can only be opposite if the
    // result is 0, which NaN must satisfy too.
    for (const QVariant &a : values)
        for (const QVariant &b : values)
            EXPECT_EQ(sgn(compareVariant(a, b)), -sgn(compareVariant(b, a)))
                << a.typeName() << "/" << a.toString().toStdString() << " vs " << b.typeName() << "/"
                << b.toString().toStdString();

    // Mixed signed and unsigned keys sort consistently.
    QVariantList ints = {5u, -3, 0, qulonglong(1ull << 63), qlonglong(-1), 2u, -2147483647 - 1, 7};
    // std::sort needs a consistent strict ordering; with one that contradicts itself its behaviour
    // is undefined.
    std::sort(ints.begin(), ints.end(), [](const QVariant &x, const QVariant &y) { return compareVariant(x, y) < 0; });
    for (int i = 1; i < ints.size(); ++i)
        EXPECT_LT(compareVariant(ints[i - 1], ints[i]), 0) << i;
    EXPECT_EQ(ints.first().toInt(), INT_MIN);
    // Read as a signed 64-bit number, 2^63 would be negative and sort first instead of last.
    EXPECT_EQ(ints.last().toULongLong(), 1ull << 63);
}

TEST(Numeric, CompareVariantUnorderedTypeRaises)
{
    try {
        // Equal lists compare as 0, so the exception is reached only with lists that differ.
        compareVariant(QVariantList{1, 2}, QVariantList{3});
        FAIL() << "no exception";
    } catch (const KVNException &e) {
        // The text is matched character for character, so any change of wording fails here.
        EXPECT_EQ(e.message(), QString("Types dosn`t match"));
        EXPECT_EQ(e.code(), -1);
    }
}

TEST(Numeric, SameVariantAndText)
{
    EXPECT_TRUE(sameVariant(1.0, 1));
    EXPECT_TRUE(sameVariant(0.1 + 0.2, 0.3));
    // A double does not match the text of its number, while the int in the next check does.
    EXPECT_FALSE(sameVariant(1.0, QString("1")));
    EXPECT_TRUE(sameVariant(1, QString("1")));
    EXPECT_FALSE(sameVariant(1, 2));
    EXPECT_EQ(variantToStr(2.5), QString("2.5"));
    EXPECT_EQ(variantToStr(3.0), QString("3"));
    EXPECT_EQ(variantToStr(QVariant(0.5f)), QString("0.5"));
    EXPECT_EQ(variantToStr(QString("x")), QString("x"));
    EXPECT_EQ(variantToStr(42), QString("42"));
}

TEST(Numeric, NextVariantValue)
{
    // Integers wrap at their upper limit, with INT_MAX going to INT_MIN and unsigned types to 0. A
    // double grows by 1, and a bool has no successor and gives an invalid variant.
    const struct { QVariant in, out; } cases[] = {
        {QVariant(INT_MAX), QVariant(INT_MIN)},
        {QVariant(41), QVariant(42)},
        {QVariant(UINT_MAX), QVariant(0u)},
        {QVariant(qlonglong(LLONG_MAX)), QVariant(qlonglong(LLONG_MIN))},
        {QVariant(qulonglong(~0ull)), QVariant(qulonglong(0))},
        {QVariant(1.5), QVariant(2.5)},
        {QVariant(true), QVariant()},
    };
    for (const auto &c : cases) {
        const QVariant n = nextVariantValue(c.in);
        // The type is checked on its own because QVariant equality may convert between numeric
        // types and hide a change of type.
        EXPECT_EQ(n.userType(), c.out.userType()) << c.in.typeName();
        EXPECT_EQ(n, c.out) << c.in.typeName();
    }
    // Text has no natural successor, so a fresh UUID is returned, and the same input gives a
    // different one each time.
    const QVariant g1 = nextVariantValue(QString("a")), g2 = nextVariantValue(QString("a"));
    EXPECT_EQ(g1.userType(), QMetaType::QUuid);
    EXPECT_NE(g1, g2);
    EXPECT_EQ(nextVariantValue(QVariant(QUuid())).userType(), QMetaType::QUuid);
    const QVariant b = nextVariantValue(QByteArray("k"));
    EXPECT_EQ(b.userType(), QMetaType::QByteArray);
    EXPECT_FALSE(QUuid(b.toByteArray()).isNull());
    // A UUID in text form has 32 hex digits, 4 hyphens and 2 braces, 38 bytes together.
    EXPECT_EQ(b.toByteArray().size(), 38);
}

} // namespace knumeric_test
