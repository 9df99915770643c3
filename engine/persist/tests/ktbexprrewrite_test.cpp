/*
 * Table-driven checks of two string rewrites, where each row pairs an input with the exact text
 * expected back, including inputs that must stay unchanged.
 */
#include "ktbexprrewrite.h"

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbexprrewrite_test {

TEST(KTBExprRewrite, AggregateSuffixes)
{
    // Matching is case-sensitive and needs the bracket before the dot: ].cnt, ].VG and z.CNT stay
    // as they are.
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"x].CNT+y].vG", "x].count()+y].average()"},
        {"a].CNT].CNT", "a].count()].count()"},
        {"x].cnt+y].VG+z.CNT", "x].cnt+y].VG+z.CNT"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rewriteAggregateSuffixes(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(KTBExprRewrite, BracketListAfterMarker)
{
    // Parentheses need not balance: in (1,(2)) both opening ones change but just the first closing
    // one.
    const struct {
        const char *text;
        const char *marker;
        // Counted from the marker's first character: in "a in (1,2)" the marker " in" starts at 1,
        // so 4 reaches the parenthesis at 5.
        int offset;
        const char *out;
    } cases[] = {
        {"a in (1,2) and b in (3)", " in", 4, "a in [1,2] and b in [3]"},
        {"f(x) in (1,(2))", " in", 4, "f(x) in [1,[2])"},
        {"a in (1,2", " in", 4, "a in [1,2"},
        {"a in 1) or (2", " in", 4, "a in 1] or [2"},
        {"no marker (1)", " in", 4, "no marker (1)"},
        {"a in", " in", 4, "a in"},
        {"a in(1) and b in(2)", " in(", 3, "a in[1] and b in[2]"},
        {"x in (1) y", " in", -10, "x in (1) y"},
        {"", " in", 4, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(bracketListAfterMarker(QString::fromUtf8(c.text), QString::fromUtf8(c.marker), c.offset),
                  QString::fromUtf8(c.out))
            << c.text;
}

} // namespace ktbexprrewrite_test
