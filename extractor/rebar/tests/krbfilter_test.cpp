// The rebar calculators' unit value and filter translation, with the columns of the bar table.
#include "rebar/krbfilter.h"

#include <gtest/gtest.h>

#include <string>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace krbfilter_test {

namespace {
const TKRBColumns kColumns{"enttype", "bartype", "diameter", "floorid"};
} // namespace

TEST(ExtractorRebarFilter, UnitValue)
{
    EXPECT_DOUBLE_EQ(KRBUnitValue(0, 3, 1), 0.3333);
    EXPECT_DOUBLE_EQ(KRBUnitValue(0, 3, 2), 0.6667);
    EXPECT_DOUBLE_EQ(KRBUnitValue(7, 0, 2), 7);
    EXPECT_DOUBLE_EQ(KRBUnitValue(0, 8, 1), 0.125);
    EXPECT_DOUBLE_EQ(KRBUnitValue(0, 3, -1), -0.3333);
}

// A quotient at a half in the fifth place goes away from zero, as by hand, on either side.
TEST(ExtractorRebarFilterRoundingAsByHand, UnitValueHalvesGoAwayFromZero)
{
    const struct {
        double dividend, divisor, byHand; // byHand: the exact quotient's digits, rounded
    } cases[] = {
        {154699.7, 2000, 77.3499},  // 77.34985
        {-154699.7, 2000, -77.3499},
        {1, 20000, 0.0001},         // 0.00005
        {-1, 20000, -0.0001},
        {61234.45, 1000, 61.2345},  // 61.23445
        {12345.675, 100, 123.4568}, // 123.45675
        {2469.13, 4000, 0.6173},    // 0.6172825
    };
    for (const auto &c : cases)
        EXPECT_EQ(KRBUnitValue(0, c.divisor, c.dividend), c.byHand) << c.dividend << " / " << c.divisor;
}

TEST(ExtractorRebarFilter, Translations)
{
    struct Case {
        const char *filter, *expected;
    };
    const Case cases[] = {
        {"EntType:1,2;BarType:#3", " ((EntType=1) or (EntType=2))  and  ((BarType<>3)) "},
        {"EntType:5(BarType=1@2)", " (((EntType=5) and (BarType in [1,2]))) "},
        {"EntType:5(BarType)", " (((EntType=5))) "},
        {"EntType:1|BarType:2", " ((EntType=1) or (BarType=2)) "},
        {"EntType", " () "},
        // Values that are no numbers are quoted, inner quotes doubled.
        {"BarType:HRB400,it's", " ((BarType='HRB400') or (BarType='it''s')) "},
        {"BarType:#x'y", " ((BarType<>'x''y')) "},
        {"EntType:5(BarType=a@1)", " (((EntType=5) and (BarType in ['a',1]))) "},
        {"", ""},
    };
    for (const Case &c : cases) {
        QByteArray out;
        EXPECT_TRUE(KRBTranslateFilter(c.filter, kColumns, out)) << c.filter;
        EXPECT_EQ(out, QByteArray(c.expected)) << c.filter;
    }
}

TEST(ExtractorRebarFilter, OnlyColumnsOfTheBarTable)
{
    // A definition that would change the statement names no column of the bar table.
    for (const char *filter : {"] from X:1", "EntType:5(Weight]=1)", "Other:1", "EntType:1;x) or (1:2"}) {
        QByteArray out = "unchanged";
        EXPECT_FALSE(KRBTranslateFilter(filter, kColumns, out)) << filter;
        EXPECT_EQ(out, "unchanged") << filter;
    }
}

TEST(ExtractorRebarFilterValues, OnlyAValueThatIsANumberThroughoutGoesUnquoted)
{
    // A NUL or a line end inside a value once hid the rest of it from the number test, so what
    // followed came into the condition as written.
    using namespace std::string_literals;
    struct Case {
        std::string value, expected;
    };
    const Case cases[] = {
        {"12", "12"},
        {"-3.25", "-3.25"},
        {"0", "0"},
        {"1\0') or (1=1"s, "'1\0'') or (1=1'"s},
        {"7\0]"s, "'7\0]'"s},
        {"\0"s, "'\0'"s},
        {"5\n", "'5\n'"},
        {"-", "'-'"},
        {"1.", "'1.'"},
        {".5", "'.5'"},
        {"1e3", "'1e3'"},
        {"+1", "'+1'"},
        {"1.2.3", "'1.2.3'"},
        {"", "''"},
    };
    for (const Case &c : cases) {
        const QByteArray value(c.value.data(), int(c.value.size()));
        EXPECT_EQ(KRBValueText(value), QByteArray(c.expected.data(), int(c.expected.size())))
            << QByteArray(value).replace('\0', "\\0").constData();
    }
    // Through the translation: a value in double quotes keeps its NUL through the three splits
    // (each split takes one pair off); it stays inside its single quotes and the condition closes.
    const auto quoted = [](const std::string &text) {
        std::string out = "\"";
        for (char c : text)
            out += c == '"' ? std::string("\"\"") : std::string(1, c);
        return out + "\"";
    };
    const struct {
        std::string alternative, expected;
    } translations[] = {
        {"EntType:" + quoted("1\0')"s), " ((EntType='1\0'')')) "s},
        {"EntType:" + quoted("5(BarType=" + quoted("1\0]@2"s) + ")"), " (((EntType=5) and (BarType in ['1\0]',2]))) "s},
    };
    for (const auto &t : translations) {
        const std::string filter = quoted(quoted(t.alternative));
        QByteArray out;
        ASSERT_TRUE(KRBTranslateFilter(QByteArray(filter.data(), int(filter.size())), kColumns, out));
        EXPECT_EQ(out, QByteArray(t.expected.data(), int(t.expected.size())));
    }
}

} // namespace krbfilter_test
