// The rebar calculators' unit value and filter translation, with the columns of the bar table.
#include "rebar/krbfilter.h"

#include <gtest/gtest.h>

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

} // namespace krbfilter_test
