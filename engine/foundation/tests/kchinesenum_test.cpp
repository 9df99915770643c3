#include "kchinesenum.h"
#include <cmath>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kchinesenum_test {

TEST(ChineseNumbers, LowerCaseNumerals)
{
    const struct { double value; const char *expected; } cases[] = {
        {0, "零"}, {10, "十"}, {15, "十五"}, {120, "一百二十"}, {1005, "一千零五"}, {10000, "一万"},
        {100005, "十万零五"}, {10010, "一万零一十"}, {1e8 + 1, "一亿零一"}, {20000000, "二千万"},
        {0.5, "零点五"}, {-3.14, "负三点一四"}, {-5, "负五"},
        {1e15, "一千兆"},          // exponent form of the canonical text spelled out
        {0.00001, "零点零零零零一"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(chnNumText(c.value), QString::fromUtf8(c.expected)) << c.value;
    EXPECT_TRUE(chnNumText(std::nan("")).isEmpty());
    EXPECT_TRUE(chnNumText(INFINITY).isEmpty());
}

TEST(ChineseNumbers, MoneyText)
{
    const struct { double value; const char *expected; } cases[] = {
        {0, "零元整"}, {12.34, "壹拾贰元叁角肆分"}, {10000, "壹万元整"}, {1e7 + 1, "壹仟万零壹元整"},
        {1e8 + 1, "壹亿零壹元整"}, {10.05, "壹拾元零伍分"}, {0.5, "伍角"}, {0.05, "零伍分"},
        {0.001, "整"}, {-0.001, "负整"}, {-12.34, "负壹拾贰元叁角肆分"}, {100.5, "壹佰元伍角"},
        {1001001, "壹佰万壹仟零壹元整"}, {1e12, "壹兆元整"},
        // Fen as the engine rounds the amount: a typed 10.005 and the computed 0.10 x 0.35 (stored
        // as 0.034999999999999996) go up, -2.675 away from zero.
        {10.005, "壹拾元零壹分"}, {0.10 * 0.35, "零肆分"}, {-2.675, "负贰元陆角捌分"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rmbText(c.value), QString::fromUtf8(c.expected)) << c.value;
    EXPECT_TRUE(rmbText(std::nan("")).isEmpty());
}

TEST(ChineseNumbers, Below100)
{
    const struct { int n; const char *expected; } cases[] = {
        {0, ""}, {100, ""}, {-5, ""}, {1, "一"}, {10, "十"}, {15, "十五"}, {20, "二十"}, {99, "九十九"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(chnNumber99(c.n), QString::fromUtf8(c.expected)) << c.n;
}

} // namespace kchinesenum_test
