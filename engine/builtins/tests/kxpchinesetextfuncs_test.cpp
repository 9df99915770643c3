/*
 * Pins the texts that the Chinese number, money and date functions and the picture formatters
 * return. Tables pair a value with its expected UTF-8 text; each row goes through call(), which
 * looks a function up by name and argument types, and the lookup must succeed before the text is
 * compared. Date rows carry day numbers with the time of day as a fraction. Parsed expressions and
 * null or invalid arguments come last.
 */
#include "kxpoperatortestkit.h"
#include "kconvert.h"
#include "kdatetime.h"
#include "kxpchinesetextfuncs.h"
#include "kxpdatefuncs.h"
#include "kxpfunctioncenter.h"
#include <cmath>
#include <limits>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kxpchinesetextfuncs_test {

using namespace kxpoptest;

namespace {

class ChineseTextTest : public OperatorTest {};

struct TextCase {
    double value;
    const char *expected;
};

TEST_F(ChineseTextTest, ChineseNumerals)
{
    // A run of zeros is spoken as one 零: 100000001 gives 一亿零一. Ten drops its leading 一 at the
    // start of a number (15 is 十五) but keeps it inside one (1010 ends in 一十).
    const TextCase cases[] = {
        {0, "零"},
        {10, "十"},
        {15, "十五"},
        {105, "一百零五"},
        {1010, "一千零一十"},
        {10000, "一万"},
        {10001, "一万零一"},
        {100000001, "一亿零一"},
        {12345678, "一千二百三十四万五千六百七十八"},
        {20.5, "二十点五"},
        {0.5, "零点五"},
        {-3.25, "负三点二五"},
        {1.05, "一点零五"},
    };
    for (const TextCase &c : cases) {
        Result r = call("CHNNum", {F(c.value)});
        ASSERT_TRUE(r.found);
        EXPECT_EQ(r.type, edtString);
        EXPECT_EQ(r.s(), QString::fromUtf8(c.expected)) << c.value;
    }
    // Integers convert to Float.
    EXPECT_EQ(call("CHNNum", {I(1010)}).s(), QString::fromUtf8("一千零一十"));
}

TEST_F(ChineseTextTest, CapitalMoneyAmounts)
{
    // Unlike CHNNum, ten keeps its leading digit here (壹拾). 整 closes amounts without a fraction;
    // 0.5 leaves out the yuan part, and a missing jiao shows as 零, as in 1.05.
    const TextCase cases[] = {
        {0, "零元整"},
        {10, "壹拾元整"},
        {1001, "壹仟零壹元整"},
        {100000, "壹拾万元整"},
        {100000000, "壹亿元整"},
        {1.05, "壹元零伍分"},
        {100.5, "壹佰元伍角"},
        {0.5, "伍角"},
        {0.05, "零伍分"},
        {-12.34, "负壹拾贰元叁角肆分"},
        // Below one fen the amount is zero, not a bare "整".
        {0.004, "零元整"},
        {-0.004, "零元整"},
    };
    for (const TextCase &c : cases) {
        Result r = call("RMBNum", {F(c.value)});
        ASSERT_TRUE(r.found);
        EXPECT_EQ(r.s(), QString::fromUtf8(c.expected)) << c.value;
    }
}

TEST_F(ChineseTextTest, ChineseDates)
{
    const double date = dateToDays(QDate(2021, 3, 4));
    // 37230 seconds are 10 * 3600 + 20 * 60 + 30, hence 10:20:30. A whole day number gives the
    // date alone.
    const TextCase cases[] = {
        {date, "二零二一年三月四日"},
        {date + 37230.0 / 86400.0, "二零二一年三月四日十时二十分三十秒"},
        {dateToDays(QDate(986, 12, 31)), "零九八六年十二月三十一日"},
        {dateToDays(QDate(2000, 10, 20)) + 0.5, "二零零零年十月二十日十二时零分零秒"},
    };
    for (const TextCase &c : cases) {
        Result r = call("CHNDateTime", {D(c.value)});
        ASSERT_TRUE(r.found);
        EXPECT_EQ(r.s(), QString::fromUtf8(c.expected)) << c.value;
    }
    EXPECT_TRUE(call("CHNDateTime", {F(date)}).found);
    // Day numbers that name no date still give a text.
    EXPECT_FALSE(chnDateTimeText(std::numeric_limits<double>::quiet_NaN()).isEmpty());
    EXPECT_FALSE(chnDateTimeText(1e300).isEmpty());
}

TEST_F(ChineseTextTest, PictureFormats)
{
    EXPECT_EQ(call("FormatFloat", {S("0.00"), F(3.14159)}).s(), "3.14");
    EXPECT_EQ(call("FormatFloat", {S("#,##0"), I(1234567)}).s(), "1,234,567");
    EXPECT_EQ(call("FormatFloat", {S(""), F(2.5)}).s(), floatToStr(2.5 + 1e-12));
    // The picture has to be the first argument; in swapped order no member matches.
    EXPECT_FALSE(call("FormatFloat", {F(2.5), S("0")}).found);

    // A lookup by name always reaches the date family's member; this one shows only in lists.
    EXPECT_EQ(call("FormatDateTime", {S("yyyy-MM-dd hh:mm"), D(44259)}).chosen,
              std::type_index(typeid(CKXPFormatDateTimeFunc)));
    // A failed EXPECT does not leave the test, so the Release that balances AddRef is still
    // reached.
    auto *own = new CKXPFormatDateTimeFunc2;
    own->AddRef();
    EXPECT_EQ(own->name(), "FormatDateTime");
    EXPECT_EQ(own->catalog(), "String Function");
    EXPECT_EQ(own->description(), "Output formatted Date");
    EXPECT_EQ(own->resultDataType(), edtString);
    own->Release();
}

TEST_F(ChineseTextTest, ParsedExpressions)
{
    EXPECT_EQ(eval("CHNNum(1010) + RMBNum(-12.34)").s(), QString::fromUtf8("一千零一十负壹拾贰元叁角肆分"));
    EXPECT_EQ(eval("CHNDateTime(\"2021-03-04\")").s(), QString::fromUtf8("二零二一年三月四日"));
    setAnsiNulls(true);
    EXPECT_TRUE(call("CHNNum", {nullOf(edtFloat)}).isNull);
    EXPECT_TRUE(call("RMBNum", {invalidOf(edtFloat)}).isInvalid);
}

} // namespace

} // namespace kxpchinesetextfuncs_test
