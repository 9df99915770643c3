/*
 * Checks which operator class is chosen for a name and its operand types, and what that operator
 * returns. Table rows hold operands that go to the binary and unary helpers of the base fixture,
 * whose Result carries the chosen class, the value and its null or invalid state. The last test
 * sends whole expressions as text through eval instead. Tests whose rows involve null values set
 * the ANSI nulls mode before evaluating, because it decides whether a null stays null or reads as
 * false or zero.
 */
#include "kxplogicalops.h"
#include "kxpoperatortestkit.h"
#include <limits>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kxplogicalops_test {

using namespace kxpoptest;

namespace {
// Translates between letters and operands in both directions, so a row of a truth table can be
// written in four letters.
class LogicalOpsTest : public OperatorTest {
protected:
    // 't' true, 'f' false, 'n' null, 'x' invalid: a Boolean operand.
    CountingNode *operand(char c)
    {
        switch (c) {
        case 't': return B(true);
        case 'f': return B(false);
        case 'n': return nullOf(edtBoolean);
        default: return invalidOf(edtBoolean);
        }
    }
    // Invalid is tested before null, so a result that carries both marks reads 'x'. The Boolean
    // value is read last, once neither mark is set.
    static char outcome(const Result &r)
    {
        if (r.isInvalid)
            return 'x';
        if (r.isNull)
            return 'n';
        return r.b() ? 't' : 'f';
    }
};
} // namespace

// Besides the outcome, each row states whether the right operand may be evaluated. False And
// anything and true Or anything are settled by the left side, even when the right one is invalid.
// With ANSI nulls on, null And must still look right, because null And false is false but null And
// true is null. With them off the left null already reads false and And stops there. An invalid
// left operand ends the evaluation for all three operators.
TEST_F(LogicalOpsTest, ThreeValuedAndTwoValuedLogic)
{
    struct Case {
        bool ansi;
        const char *op;
        char left, right, expected;
        bool rightEvaluated;
    } cases[] = {
        // ANSI nulls on
        {true, "And", 'n', 'f', 'f', true},  {true, "And", 'n', 't', 'n', true},
        {true, "And", 'f', 'n', 'f', false}, {true, "And", 't', 'n', 'n', true},
        {true, "And", 'f', 'x', 'f', false}, {true, "And", 't', 'x', 'x', true},
        {true, "And", 'x', 't', 'x', false}, {true, "And", 'n', 'x', 'x', true},
        {true, "And", 't', 't', 't', true},  {true, "And", 't', 'f', 'f', true},
        {true, "Or", 'n', 't', 't', true},   {true, "Or", 'n', 'f', 'n', true},
        {true, "Or", 't', 'n', 't', false},  {true, "Or", 'f', 'n', 'n', true},
        {true, "Or", 't', 'x', 't', false},  {true, "Or", 'f', 'x', 'x', true},
        {true, "Or", 'x', 'f', 'x', false},  {true, "Or", 'f', 'f', 'f', true},
        {true, "Xor", 'n', 't', 'n', true},  {true, "Xor", 't', 'f', 't', true},
        {true, "Xor", 't', 't', 'f', true},  {true, "Xor", 'x', 't', 'x', false},
        // ANSI nulls off: a null Boolean reads false
        {false, "And", 'n', 't', 'f', false}, {false, "And", 't', 'n', 'f', true},
        {false, "And", 'f', 'x', 'f', false}, {false, "And", 't', 'x', 'x', true},
        {false, "Or", 'n', 't', 't', true},   {false, "Or", 'f', 'n', 'f', true},
        {false, "Or", 't', 'x', 't', false},  {false, "Or", 'n', 'x', 'x', true},
        {false, "Xor", 'n', 't', 't', true},  {false, "Xor", 'n', 'n', 'f', true},
    };
    for (const Case &c : cases) {
        setAnsiNulls(c.ansi);
        // Kept in a variable so that its call counter can be read after the operator has run.
        CountingNode *right = operand(c.right);
        const Result r = binary(c.op, operand(c.left), right);
        SCOPED_TRACE(testing::Message() << c.ansi << " " << c.left << " " << c.op << " " << c.right);
        ASSERT_TRUE(r.found);
        EXPECT_EQ(r.type, edtBoolean);
        EXPECT_EQ(outcome(r), c.expected);
        EXPECT_EQ(right->calls > 0, c.rightEvaluated);
    }
}

// A null stays null with ANSI nulls on. With them off it reads false, so Not gives true.
TEST_F(LogicalOpsTest, NotFollowsTheUnaryFrame)
{
    struct Case {
        bool ansi;
        char operand, expected;
    } cases[] = {{true, 'n', 'n'}, {true, 't', 'f'}, {true, 'x', 'x'}, {false, 'n', 't'}, {false, 'f', 't'}};
    for (const Case &c : cases) {
        setAnsiNulls(c.ansi);
        const Result r = unary("Not", false, operand(c.operand));
        SCOPED_TRACE(testing::Message() << c.ansi << " Not " << c.operand);
        ASSERT_TRUE(r.found);
        // The bitwise operator answers to the same name, so the class is checked as well as the
        // value.
        EXPECT_EQ(std::type_index(typeid(CKXPNotOperator)), r.chosen);
        EXPECT_EQ(outcome(r), c.expected);
    }
}

// One name serves a logical and a bitwise class, and the operand types decide between them. Names
// match in any letter case. Two Null() operands select the logical And, while an Integer beside a
// Null() selects the bitwise Xor.
TEST_F(LogicalOpsTest, OperandTypesChooseLogicalOrBitwiseMember)
{
    // typeid(void) as the expected class means that no operator was chosen. Plain And refuses an
    // Int64 operand, yet plain Or accepts a UInt64 one, and 64Or also takes two Integers.
    struct Case {
        const char *op;
        CountingNode *left, *right;
        std::type_index expected;
    } cases[] = {
        {"And", B(true), B(true), typeid(CKXPAndOperator)},
        {"and", Null(), Null(), typeid(CKXPAndOperator)},
        {"AND", I(6), I(3), typeid(CKXPBitAndOperator)},
        {"Or", U64(1), I(2), typeid(CKXPBitOrOperator)},
        {"Xor", I(1), Null(), typeid(CKXPBitXorOperator)},
        {"64And", I64(1), I(2), typeid(CKXP64BitAndOperator)},
        {"64Or", I(1), I(2), typeid(CKXP64BitOrOperator)},
        // no member fits
        {"And", I64(1), I(2), typeid(void)},
        {"And", B(true), I(2), typeid(void)},
        {"64And", Null(), Null(), typeid(void)},
        {"Shl", Null(), Null(), typeid(void)},
        {"Shl", F(1), I(2), typeid(void)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.op);
        EXPECT_EQ(c.expected, binary(c.op, c.left, c.right).chosen);
    }
    EXPECT_EQ(std::type_index(typeid(CKXPNotOperator)), unary("Not", false, Null()).chosen);
    EXPECT_EQ(std::type_index(typeid(CKXPBitNotOperator)), unary("Not", false, I(0)).chosen);
    EXPECT_EQ(std::type_index(typeid(CKXPBitNotOperator)), unary("not", false, U64(1)).chosen);
    EXPECT_EQ(std::type_index(typeid(CKXP64BitNotOperator)), unary("64Not", false, I(0)).chosen);
    EXPECT_EQ(std::type_index(typeid(void)), unary("64Not", false, Null()).chosen);
    EXPECT_EQ(std::type_index(typeid(void)), unary("Not", false, F(1)).chosen);
}

// Shift counts wrap differently by width. For Integer they are taken modulo 32: 1 Shl 33 shifts by
// 1 and gives 2, and a count of -1 acts as 31. For Int64 a count of 64 shifts everything out and
// gives 0, while 257 acts as 1 and gives 2. Right shifts keep the sign, so -8 64Shr 100 ends at
// -1.
TEST_F(LogicalOpsTest, BitwiseValues)
{
    constexpr int64_t minI64 = std::numeric_limits<int64_t>::min();
    struct Case {
        const char *op;
        CountingNode *left, *right;
        uint8_t type;
        int64_t expected;
    } cases[] = {
        {"And", I(6), I(3), edtInteger, 2},
        {"Or", I(6), I(3), edtInteger, 7},
        {"Xor", I(6), I(3), edtInteger, 5},
        {"Shl", I(1), I(33), edtInteger, 2},
        {"Shl", I(1), I(31), edtInteger, std::numeric_limits<int32_t>::min()},
        {"Shl", I(3), I(-1), edtInteger, int32_t(0x80000000u)},
        {"Shr", I(-8), I(1), edtInteger, -4},
        {"Shr", I(-1), I(40), edtInteger, -1},
        {"Shr", I(256), I(36), edtInteger, 16},
        {"64And", I64(0x0F0F0F0F0F0F0F0Fll), I64(0x00FF00FF00FF00FFll), edtInt64, 0x000F000F000F000Fll},
        {"64Or", I64(1ll << 40), I(1), edtInt64, (1ll << 40) | 1},
        {"64Xor", I64(-1), I64(1ll << 62), edtInt64, ~(1ll << 62)},
        {"64Shl", I64(1), I64(63), edtInt64, minI64},
        {"64Shl", I64(1), I64(64), edtInt64, 0},
        {"64Shl", I64(1), I64(257), edtInt64, 2},
        {"64Shl", I(-1), I(4), edtInt64, -16},
        {"64Shr", I64(-8), I64(100), edtInt64, -1},
        {"64Shr", I64(8), I64(64), edtInt64, 0},
        {"64Shr", I64(minI64), I64(63), edtInt64, -1},
        {"64Shr", I64(1ll << 40), I64(8), edtInt64, 1ll << 32},
    };
    for (const Case &c : cases) {
        const Result r = binary(c.op, c.left, c.right);
        SCOPED_TRACE(testing::Message() << c.op << " -> " << c.expected);
        ASSERT_TRUE(r.found);
        EXPECT_EQ(r.type, c.type);
        // Each width is read through its own accessor, and the Integer is then widened so that
        // both compare with the one 64-bit column.
        EXPECT_EQ(c.type == edtInteger ? int64_t(r.i32()) : r.i64(), c.expected);
    }
    // Inverting the bits of 0 sets all of them, which is -1. Inverting the largest Int64 leaves
    // just the sign bit, which is the smallest.
    EXPECT_EQ(unary("Not", false, I(0)).i32(), -1);
    EXPECT_EQ(unary("64Not", false, I64(0x7FFFFFFFFFFFFFFFll)).i64(), minI64);
}

// With ANSI nulls off a null Integer acts as 0, so null Or 3 is 3 and Not null is -1. An invalid
// right operand makes the result invalid even beside a valid left one.
TEST_F(LogicalOpsTest, BitwiseNullOperands)
{
    setAnsiNulls(true);
    EXPECT_TRUE(binary("And", nullOf(edtInteger), I(3)).isNull);
    EXPECT_TRUE(unary("Not", false, nullOf(edtInteger)).isNull);
    EXPECT_TRUE(binary("64Shl", I64(1), invalidOf(edtInt64)).isInvalid);
    setAnsiNulls(false);
    const Result r = binary("Or", nullOf(edtInteger), I(3));
    EXPECT_FALSE(r.isNull);
    EXPECT_EQ(r.i32(), 3);
    EXPECT_EQ(unary("Not", false, nullOf(edtInteger)).i32(), -1);
}

// Covers the symbol spellings next to the words, such as && for And and << for Shl. Results are
// compared as text, so Booleans appear as True and False whatever the case in the expression.
TEST_F(LogicalOpsTest, ParsedExpressions)
{
    struct Case {
        const char *text;
        const char *expected;
    } cases[] = {
        {"6 and 3", "2"},         {"6 or 3", "7"},          {"6 xor 3", "5"},  {"not 0", "-1"},
        {"not true", "False"},    {"!false", "True"},       {"1 shl 33", "2"}, {"-8 shr 1", "-4"},
        {"true && false", "False"}, {"false || true", "True"}, {"1 << 4", "16"}, {"true xor true", "False"}, {"256 >> 4", "16"}, {"true AND true", "True"},
    };
    for (const Case &c : cases) {
        const Result r = eval(c.text);
        SCOPED_TRACE(c.text);
        // Checked first, so that an expression that fails to parse reports its own message rather
        // than a text mismatch.
        ASSERT_TRUE(r.error.isEmpty()) << qPrintable(r.error);
        EXPECT_EQ(r.s(), QString::fromLatin1(c.expected));
    }
}

} // namespace kxplogicalops_test
