/*
 * Exercises the arithmetic operators on hand-made operand nodes: which result type a pair of
 * operand types selects, how integers wrap, which cases raise an error and what null or invalid
 * operands do. The kit's binary and unary calls look up an operator for the given nodes and return
 * a Result holding the type, value, flags and error text, or found set to false when nothing
 * matches. Most tests are tables walked by a loop. The last one evaluates expression text instead,
 * so parsing and precedence take part as well.
 */
#include "kxparithops.h"
#include "kxpoperatortestkit.h"
#include <cmath>
#include <limits>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kxparithops_test {

using namespace kxpoptest;

namespace {
constexpr int32_t kMinI32 = std::numeric_limits<int32_t>::min();
constexpr int32_t kMaxI32 = std::numeric_limits<int32_t>::max();
constexpr int64_t kMinI64 = std::numeric_limits<int64_t>::min();
constexpr int64_t kMaxI64 = std::numeric_limits<int64_t>::max();
constexpr uint64_t kMaxU64 = std::numeric_limits<uint64_t>::max();

// Gives '-' when no operator accepts the operands and '?' for a type outside the table, so both
// show up as an ordinary mismatch against the expected letter.
char typeLetter(const Result &r)
{
    if (!r.found)
        return '-';
    switch (r.type) {
    case edtInteger: return 'I';
    case edtInt64: return 'L';
    case edtUInt64: return 'U';
    case edtFloat: return 'F';
    case edtDateTime: return 'D';
    default: return '?';
    }
}

// The operands have the value 6 because a zero would turn the div, mod and / cells into errors
// instead of showing their types.
class ArithOpsTest : public OperatorTest {
protected:
    // One operand per letter of typeLetter, value 6.
    CountingNode *operand(char t)
    {
        switch (t) {
        case 'I': return I(6);
        case 'L': return I64(6);
        case 'U': return U64(6);
        case 'F': return F(6);
        default: return D(6);
        }
    }
};
} // namespace

TEST_F(ArithOpsTest, OperandTypesSelectTheResultType)
{
    // Rows: left operand I, Int64 (L), UInt64, Float, DateTime; columns the right operand.
    // An Integer beside a UInt64 computes in unsigned 64 bits, never on 32.
    struct Case {
        const char *op;
        const char *rows[5];
    } cases[] = {
        {"+", {"ILUFF", "LLFFF", "UFUFF", "FFFFF", "DDDDD"}},
        {"-", {"ILUFF", "LLFFF", "UFUFF", "FFFFF", "DDDDF"}},
        {"*", {"ILUFF", "LLFFF", "UFUFF", "FFFFF", "FFFFF"}},
        {"div", {"ILU--", "LL---", "U-U--", "-----", "-----"}},
        {"mod", {"II---", "II---", "-----", "-----", "-----"}},
        {"/", {"FFFFF", "FFFFF", "FFFFF", "FFFFF", "FFFFF"}},
        {"^", {"FFFFF", "FFFFF", "FFFFF", "FFFFF", "FFFFF"}},
    };
    // The order has to match both the rows and the columns above. The loops stop at 5, before the
    // terminating zero.
    const char types[] = "ILUFD";
    for (const Case &c : cases)
        for (int l = 0; l < 5; ++l)
            for (int r = 0; r < 5; ++r) {
                SCOPED_TRACE(testing::Message() << types[l] << " " << c.op << " " << types[r]);
                // New operand nodes are made for each cell, so no evaluation state carries over
                // from one pair to the next.
                EXPECT_EQ(typeLetter(binary(c.op, operand(types[l]), operand(types[r]))), c.rows[l][r]);
            }
}

TEST_F(ArithOpsTest, IntegerValuesWrapOrAreDefined)
{
    // Products keep their low 64 bits: 2^62 * 4 is 2^64, which leaves 0. The sign of mod follows
    // the left operand, so 5 mod -3 is 2 and -5 mod 3 is -2. The smallest integer div -1 gives
    // itself back. In the last row 4294967297 is read as 1 in 32 bits, and 1 mod 3 is 1; a 64-bit
    // reading would have given 2.
    struct Case {
        const char *op;
        CountingNode *left, *right;
        int64_t expected; // read as Int64 (UInt64 results as their bits)
    } cases[] = {
        {"+", I(kMaxI32), I(1), kMinI32},
        {"+", I64(kMaxI32), I(1), int64_t(kMaxI32) + 1},
        {"+", I64(kMaxI64), I64(1), kMinI64},
        {"+", U64(kMaxU64), U64(1), 0},
        {"+", I(1), U64(1ull << 40), int64_t((1ull << 40) + 1)},
        {"-", I(kMinI32), I(1), kMaxI32},
        {"-", I64(kMinI64), I64(1), kMaxI64},
        {"-", U64(0), U64(1), -1},
        {"-", U64(1ull << 40), I(1), int64_t((1ull << 40) - 1)},
        {"*", I64(1ll << 62), I64(4), 0},
        {"*", U64(1ull << 63), U64(2), 0},
        {"*", U64(1ull << 33), I(2), int64_t(1ull << 34)},
        {"*", IWide(1ll << 62), I(-2), kMinI64},
        {"*", I(-1), IWide(kMaxI64), -kMaxI64},
        {"div", I(7), I(2), 3},
        {"div", I(-7), I(2), -3},
        {"div", I(kMinI32), I(-1), kMinI32},
        {"div", I64(kMinI64), I64(-1), kMinI64},
        {"div", I64(kMinI64), I(-1), kMinI64},
        {"div", U64(kMaxU64), U64(2), int64_t(kMaxU64 / 2)},
        {"div", U64(1ull << 40), I(2), int64_t(1ull << 39)},
        {"mod", I(5), I(-3), 2},
        {"mod", I(-5), I(3), -2},
        {"mod", I(kMinI32), I(-1), 0},
        {"mod", I64(kMinI64), I64(-1), 0},
        {"mod", I64(10000000007ll), I(10), 7},
        {"mod", IWide(4294967297ll), I(3), 1}, // two Integers: 32-bit reading
    };
    for (const Case &c : cases) {
        const Result r = binary(c.op, c.left, c.right);
        SCOPED_TRACE(testing::Message() << c.op << " -> " << c.expected);
        // A failed ASSERT leaves the whole test, so the value below is not read from a Result
        // without an operator or with an error.
        ASSERT_TRUE(r.found);
        ASSERT_TRUE(r.error.isEmpty()) << qPrintable(r.error);
        // Integer results are read in 32 bits except for products, which carry 64: 2^62 * -2 can
        // be checked against the smallest Int64 only through i64.
        const int64_t got = r.type == edtUInt64 ? int64_t(r.u64()) : r.type == edtInteger && c.op[0] != '*' ? r.i32() : r.i64();
        EXPECT_EQ(got, c.expected);
    }
    // The smallest value has no positive counterpart in its width, so negating it wraps back to
    // itself.
    EXPECT_EQ(unary("-", false, I(kMinI32)).i32(), kMinI32);
    EXPECT_EQ(unary("-", false, I64(kMinI64)).i64(), kMinI64);
    EXPECT_EQ(unary("-", false, I64(5)).i64(), -5);
    // 2^40 does not fit 32 bits, so this also shows that unary plus keeps the Int64 width.
    EXPECT_EQ(unary("+", false, I64(1ll << 40)).i64(), 1ll << 40);
    EXPECT_EQ(unary("-", false, F(2.5)).f(), -2.5);
}

// 65536 * 65536 is 4294967296. The result is typed Integer yet holds all of it: the Float reading
// sees the full product, while the 32-bit reading and the text see the low half, which is 0.
TEST_F(ArithOpsTest, IntegerProductKeepsItsSixtyFourBits)
{
    const Result r = binary("*", I(65536), I(65536));
    ASSERT_TRUE(r.error.isEmpty());
    EXPECT_EQ(r.type, edtInteger);
    EXPECT_EQ(r.f(), 4294967296.0);
    EXPECT_EQ(r.i32(), 0);
    EXPECT_EQ(r.s(), QStringLiteral("0"));
}

TEST_F(ArithOpsTest, Errors)
{
    const QString overflow = QStringLiteral("The results overflow");
    const QString byZero = QStringLiteral("Divide by Zero");
    // Two Integer operands raise overflow once the product leaves 64 bits: 3037000500 squared is
    // 9223372037000250000, just above the largest Int64. For /, a divisor of 1e-17 of either sign
    // already counts as zero.
    struct Case {
        const char *op;
        CountingNode *left, *right;
        QString message;
    } cases[] = {
        {"*", IWide(1ll << 62), I(2), overflow},
        {"*", IWide(kMinI64), I(-1), overflow},
        {"*", I(-2), IWide(kMaxI64), overflow},
        {"*", IWide(3037000500ll), IWide(3037000500ll), overflow},
        {"div", I(7), I(0), byZero},
        {"div", I64(7), I64(0), byZero},
        {"div", U64(7), U64(0), byZero},
        {"/", I(7), I(0), byZero},
        {"/", F(7), F(1e-17), byZero},
        {"/", F(7), F(-1e-17), byZero},
        {"mod", I(7), I(0), byZero},
        {"mod", I64(7), I(0), byZero},
        // passes the 64-bit test but has no 32-bit divisor
        {"mod", I(7), IWide(4294967296ll), byZero},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.op);
        EXPECT_EQ(binary(c.op, c.left, c.right).error, c.message);
    }
    // The counterpart of the overflow rows: Int64 operands wrap silently where Integer operands
    // raise.
    EXPECT_TRUE(binary("*", I64(1ll << 62), I64(4)).error.isEmpty());
    // 1e-15 is large enough to be a real divisor, so the zero tolerance of / lies between it and
    // 1e-17.
    EXPECT_DOUBLE_EQ(binary("/", F(7), F(1e-15)).f(), 7e15);
}

TEST_F(ArithOpsTest, FloatDatePercentPowerAndTexts)
{
    EXPECT_DOUBLE_EQ(binary("/", I(7), I(2)).f(), 3.5);
    // The flag is true for %, which follows its operand, and false for the signs, which precede
    // theirs.
    EXPECT_DOUBLE_EQ(unary("%", true, I(50)).f(), 0.5);
    EXPECT_DOUBLE_EQ(binary("^", F(2), F(0.5)).f(), std::sqrt(2.0));
    // A negative base with a fractional exponent has no real result and comes back as NaN; 0 to
    // the power -1 below comes back as infinity.
    EXPECT_TRUE(std::isnan(binary("^", F(-8), F(1.0 / 3)).f()));
    EXPECT_TRUE(std::isinf(binary("^", F(0), F(-1)).f()));

    Result r = binary("+", D(45000.25), F(1.5));
    EXPECT_EQ(r.type, edtDateTime);
    EXPECT_DOUBLE_EQ(r.f(), 45001.75);
    // The difference of two dates is a plain number of days, hence Float. Taking a number from a
    // date, as in the next case, leaves a date.
    r = binary("-", D(45001), D(45000.5));
    EXPECT_EQ(r.type, edtFloat);
    EXPECT_DOUBLE_EQ(r.f(), 0.5);
    r = binary("-", D(45001), I(2));
    EXPECT_EQ(r.type, edtDateTime);
    EXPECT_DOUBLE_EQ(r.f(), 44999);
    // The left operand decides here: with the Integer first, the same kind of sum is a Float.
    r = binary("+", I(1), D(45000));
    EXPECT_EQ(r.type, edtFloat);
    EXPECT_DOUBLE_EQ(r.f(), 45001);

    // The explicit length 2 keeps the leading zero byte; without it the array would stop there and
    // be empty. The joined value shows that zero bytes survive concatenation.
    r = binary("+", Blob(QByteArray("ab")), Blob(QByteArray("\0c", 2)));
    EXPECT_EQ(r.type, edtBlob);
    EXPECT_EQ(r.data->asVariant().toByteArray(), QByteArray("ab\0c", 4));
    // Blobs and strings join only with their own kind, and neither they nor Booleans are converted
    // to make an operator fit.
    EXPECT_FALSE(binary("+", Blob(QByteArray("ab")), S("cd")).found);
    EXPECT_FALSE(binary("-", Blob(QByteArray("ab")), Blob(QByteArray("cd"))).found);
    EXPECT_EQ(binary("+", S("ab"), S("cd")).s(), QStringLiteral("abcd"));
    EXPECT_FALSE(binary("+", S("ab"), I(1)).found);
    EXPECT_FALSE(binary("+", B(true), B(true)).found);
    EXPECT_FALSE(binary("-", S("ab"), S("cd")).found);
}

TEST_F(ArithOpsTest, NullAndInvalidOperands)
{
    // With this setting on, a null operand makes the result null before the operator's own checks
    // run.
    setAnsiNulls(true);
    EXPECT_TRUE(binary("+", I(5), nullOf(edtInteger)).isNull);
    EXPECT_TRUE(binary("div", I(5), nullOf(edtInteger)).isNull); // no zero test on a null
    EXPECT_TRUE(unary("-", false, nullOf(edtFloat)).isNull);
    // Held in a variable so that its evaluation count can be read afterwards: an invalid left
    // operand ends the work before the right one is evaluated.
    CountingNode *right = I(1);
    EXPECT_TRUE(binary("+", invalidOf(edtInteger), right).isInvalid);
    EXPECT_EQ(right->calls, 0);
    // With the setting off, a null Integer counts as 0, so 5 + null is 5 and 5 div null divides by
    // zero.
    setAnsiNulls(false);
    Result r = binary("+", I(5), nullOf(edtInteger));
    EXPECT_FALSE(r.isNull);
    EXPECT_EQ(r.i32(), 5);
    EXPECT_EQ(binary("div", I(5), nullOf(edtInteger)).error, QStringLiteral("Divide by Zero"));
}

TEST_F(ArithOpsTest, ParsedExpressions)
{
    // The literal 2147483647 is an Integer, so adding 1 wraps. A right operand of 0.0 makes mod
    // fail at matching, because mod has no Float form, and the zero test is not reached.
    struct Case {
        const char *text;
        const char *expected; // result text, or the error
    } cases[] = {
        {"2147483647+1", "-2147483648"},
        {"7 div 2", "3"},
        {"-7 div 2", "-3"},
        {"5 mod -3", "2"},
        {"50%", "0.5"},
        {"1 + 2 * 3", "7"},
        {"2 ^ 3", "8"},
        {"'ab' + 'cd'", "abcd"},
        {"7 div 0", "Divide by Zero"},
        {"7 / 0", "Divide by Zero"},
        {"7 mod 0", "Divide by Zero"},
        {"7 mod 0.0", "Function [mod] parameter does not match"},
        {"'ab' + 1", "Function [+] parameter does not match"},
    };
    for (const Case &c : cases) {
        const Result r = eval(c.text);
        SCOPED_TRACE(c.text);
        // One column serves both outcomes: the error text is compared when there is one, the
        // result text otherwise.
        EXPECT_EQ(r.error.isEmpty() ? r.s() : r.error, QString::fromLatin1(c.expected));
    }
}

} // namespace kxparithops_test
