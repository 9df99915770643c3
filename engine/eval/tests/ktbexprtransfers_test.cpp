/*
 * Checks the text rewrites applied to table expressions: bracketing of in-lists, the small row
 * reference helpers, and the two rewrites that need an expression engine. The first two tests work
 * on plain strings. The last one creates an engine, hands it to both rewrites and gives it back at
 * the end. Most checks are pairs of input and expected text.
 */
#include "ktbexprtransfers.h"
#include "ktbmodeldatatypes.h"
#include "kvnexception.h"
#include "kxpengine.h"
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbexprtransfers_test {

TEST(KTBExprTransfers, InListsBecomeBracketedLists)
{
    const std::pair<const char *, const char *> cases[] = {
        {"a in (1,2)", "a in [1,2]"},
        {"a In (1,2)", "a In [1,2]"},
        {"a IN (1,2)", "a IN [1,2]"},
        {"a iN(1,2)", "a iN[1,2]"},
        {"(a in b) or c in (1,2)", "(a in b) or c in [1,2]"},
        // Nested calls and quoted texts inside the list are kept.
        {"a in (f(1),2)", "a in [f(1),2]"},
        {"a in ('x)', 2) and b in (3)", "a in ['x)', 2] and b in [3]"},
        // Only a group right after the keyword is a list.
        {"x in y or f(z)", "x in y or f(z)"},
        {"s = ' in (1)'", "s = ' in (1)'"},
        {"a in (1, 2", "a in (1, 2"},
        {"in (1)", "in (1)"},
        {"a + b", "a + b"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(convertInListToBrackets(QString::fromLatin1(c.first)), QString::fromLatin1(c.second)) << c.first;
}

TEST(KTBExprTransfers, RowReferenceSteps)
{
    // An empty text and a question mark, alone in a list or with letters after it, count as the
    // old form; a plain name does not.
    EXPECT_TRUE(isOldRowRefParams(QString()));
    EXPECT_TRUE(isOldRowRefParams(QStringLiteral("?x")));
    EXPECT_TRUE(isOldRowRefParams(QStringLiteral("1,?,3:4")));
    EXPECT_FALSE(isOldRowRefParams(QStringLiteral("x")));
    EXPECT_TRUE(isRowNumberOrRange(QStringLiteral(" 12 : 15 ")) == true);
    EXPECT_FALSE(isRowNumberOrRange(QStringLiteral("1:x")));
    // The field name is repeated at both ends of a range, the table name is not: T, Amt and 1:4
    // give T.Amt1:Amt4.
    EXPECT_EQ(makeRowRefText(QStringLiteral("T"), QStringLiteral("Amt"), QStringLiteral("1:4")), QStringLiteral("T.Amt1:Amt4"));
    EXPECT_EQ(makeRowRefText(QString(), QStringLiteral("Amt"), QStringLiteral("2")), QStringLiteral("Amt2"));
}

TEST(KTBExprTransfers, ParsedRewrites)
{
    registerModelDataTypes();
    CKXPEngine *engine = new CKXPEngine;
    // This reference is the one given back by the Release at the end of the test.
    engine->AddRef();
    IKXPEngine *e = static_cast<IKXPEngine *>(engine);
    // A range without a statistic becomes a sum, a single row the bare reference.
    const std::pair<const char *, const char *> rows[] = {
        {"Amt[1,3].Sum", "sum(Amt1,Amt3)"},
        {"Amt[2]", "Amt2"},
        {"T.Amt[1:4]", "sum(T.Amt1:Amt4)"},
        {"Amt[1,2].Avg", "Avg(Amt1,Amt2)"},
        {"Amt[12:15].Sum + 1", "sum(Amt12:Amt15) + 1"},
        {"Amt[x].Sum", "Amt[x].Sum"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(convertRowRefMacroText(e, QString::fromLatin1(r.first)), QString::fromLatin1(r.second)) << r.first;
    // Only the name marked with a tilde moves to the parent; the second Qty stays as it is.
    EXPECT_EQ(convertRefParentFieldText(e, QStringLiteral("~Qty * Qty"), QStringLiteral("PID")), QStringLiteral("~PID.Qty * Qty"));
    EXPECT_EQ(convertRefParentFieldText(e, QStringLiteral("Qty  +1"), QStringLiteral("PID")), QStringLiteral("Qty  +1"));
    EXPECT_THROW(convertRowRefMacroText(e, QStringLiteral("1 +")), KVNException);
    // Without an engine a stored text is kept, never erased.
    EXPECT_EQ(convertRowRefMacroText(nullptr, QStringLiteral("Amt[1,3].Sum")), QStringLiteral("Amt[1,3].Sum"));
    EXPECT_EQ(convertRefParentFieldText(nullptr, QStringLiteral("~Qty"), QStringLiteral("PID")), QStringLiteral("~Qty"));
    engine->Release();
}

} // namespace ktbexprtransfers_test
