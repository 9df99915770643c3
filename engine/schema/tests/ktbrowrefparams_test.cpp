/*
 * Checks how a list of row references, written like "3:7,?,5", is parsed, printed and kept in step
 * while table rows are inserted, moved or removed. Each test starts from a counted macro
 * definition, changes the parameter list that belongs to it, and compares either the list's text
 * or the compact form given by shape(). The macro's code is built from the same rows, so a list
 * that finds macros by code must be rehashed after rows change.
 */
#include "kvnexception.h"
#include "ktbmacrodefs.h"
#include "ktbrowrefparams.h"
#include "ktbtablecompanions.h"
#include <gtest/gtest.h>
#include <functional>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbrowrefparams_test {

namespace {
// The items of a list as "[F,L]" for ranges and "R" for single rows, joined by spaces.
std::string shape(const CKTBRowRefParams &params)
{
    std::string out;
    for (CKTBRowRefParam *item : params.items()) {
        if (!out.empty())
            out += ' ';
        // Ranges print with the lower row first, so "7:3" shows as [3,7] although text() keeps the
        // written order. An invalid row "?" prints as 0.
        if (item->isRange())
            out += '[' + std::to_string(item->firstRow()) + ',' + std::to_string(item->lastRow()) + ']';
        else
            out += std::to_string(item->firstRow());
    }
    return out;
}

// Holds one reference for its scope. A last row of -1 makes a single-row reference, and params()
// is borrowed from the definition.
struct Definition {
    CKTBRowRefMacroDef *def;
    Definition(int first, int last) : def(new CKTBRowRefMacroDef(QString(), QStringLiteral("Qty"), first, last, nullptr))
    {
        def->AddRef();
    }
    ~Definition() { def->Release(); }
    CKTBRowRefParams &params() { return *def->params(); }
};
} // namespace

TEST(RowRefParams, ParseAndTextRoundTrip)
{
    Definition d(1, -1);
    struct Case {
        const char *text;
        const char *shape;
        const char *back;
    } cases[] = {
        {"3:7,?,5", "[3,7] 0 5", "3:7,?,5"},
        {"7:3", "[3,7]", "7:3"},
        {",,", "", ""},
        {"3,", "3", "3"},
        {" 4 : 6 , 9 ", "[4,6] 9", "4:6,9"},
    };
    for (const Case &c : cases) {
        // Each parse replaces the previous items, so one definition can serve all cases. Empty
        // entries are skipped: "3," gives one item and ",," none.
        d.params().parse(QString::fromLatin1(c.text));
        EXPECT_EQ(shape(d.params()), c.shape) << c.text;
        EXPECT_EQ(d.params().text().toStdString(), c.back) << c.text;
    }
    d.params().parse(QStringLiteral("7:3"));
    EXPECT_EQ(d.params().items()[0]->codeText(), QStringLiteral("Qty7:Qty3"));
    d.params().parse(QStringLiteral("?"));
    EXPECT_EQ(d.params().items()[0]->codeText(), QStringLiteral("Qty?"));
    EXPECT_EQ(d.params().items()[0]->rowCount(), 0);
}

TEST(RowRefParams, ParseStopsAtANonNumericRowKeepingEarlierItems)
{
    Definition d(1, -1);
    // There is no rollback: 2 is already in the list when x fails, and 5 is never reached.
    EXPECT_THROW(d.params().parse(QStringLiteral("2,x,5")), KVNException);
    EXPECT_EQ(shape(d.params()), "2");
    EXPECT_THROW(d.params().parse(QStringLiteral("2:y")), KVNException);
}

TEST(RowRefParams, SingleRowFollowsInsertsAndMoves)
{
    // For 'i', a is the new row's position: inserting at 5 pushes row 5 to 6, inserting at 6
    // leaves it. For 'm', row a ends up at position b: moving 2 to 8 closes the gap above, so row
    // 5 becomes 4.
    struct Case {
        char op;
        int a, b;
        int expected;
        bool changed;
    } cases[] = {
        {'i', 5, 0, 6, true}, {'i', 6, 0, 5, false}, {'m', 5, 2, 2, true},
        {'m', 2, 8, 4, true}, {'m', 8, 2, 6, true}, {'m', 8, 9, 5, false}, {'m', 5, 5, 5, false},
    };
    for (const Case &c : cases) {
        Definition d(5, -1);
        const bool changed = c.op == 'i' ? d.params().rowInserted(c.a) : d.params().rowMoved(c.a, c.b);
        EXPECT_EQ(changed, c.changed) << c.op << c.a << "," << c.b;
        EXPECT_EQ(shape(d.params()), std::to_string(c.expected)) << c.op << c.a << "," << c.b;
    }
}

// A range stands for particular rows, not for an interval. Moving row 1 to 5 turns rows 3 to 5
// into 2 to 4 and leaves 6 and 7, so 3:7 splits around the newcomer into [2,4] and [6,7]. Moving
// row 5 to 1 takes the referenced row out and gives 1 and [4,7].
TEST(RowRefParams, RangeFollowsInsertsAndMoves)
{
    struct Case {
        int first, last;
        char op;
        int a, b;
        const char *shape;
    } cases[] = {
        {3, 7, 'i', 5, 0, "[3,8]"},
        {3, 7, 'i', 3, 0, "[4,8]"},
        {3, 7, 'i', 8, 0, "[3,7]"},
        {3, 7, 'm', 1, 2, "[3,7]"},
        {3, 7, 'm', 1, 5, "[2,4] [6,7]"},
        {3, 7, 'm', 1, 6, "[2,5] 7"},
        {3, 7, 'm', 1, 9, "[2,6]"},
        {3, 7, 'm', 5, 1, "1 [4,7]"},
        {3, 7, 'm', 5, 9, "[3,6] 9"},
        {3, 7, 'm', 4, 6, "[3,7]"},
        {3, 7, 'm', 9, 2, "[4,8]"},
        {3, 7, 'm', 9, 5, "[3,4] [6,8]"},
        {3, 7, 'm', 9, 10, "[3,7]"},
        {3, 4, 'm', 9, 4, "3 5"},
        {3, 4, 'm', 1, 4, "[2,3]"},
    };
    for (const Case &c : cases) {
        Definition d(c.first, c.last);
        if (c.op == 'i')
            d.params().rowInserted(c.a);
        else
            d.params().rowMoved(c.a, c.b);
        EXPECT_EQ(shape(d.params()), c.shape) << c.first << ":" << c.last << " " << c.op << c.a << "," << c.b;
    }
}

TEST(RowRefParams, SplitListFollowsLaterInsertInEveryItem)
{
    Definition d(3, 7);
    d.params().rowMoved(1, 5);
    ASSERT_EQ(shape(d.params()), "[2,4] [6,7]");
    EXPECT_TRUE(d.params().rowInserted(1));
    EXPECT_EQ(shape(d.params()), "[3,5] [7,8]");
    // The macro's code is taken from the first item only; the second range, [7,8], does not show
    // in it.
    EXPECT_EQ(d.def->code(), QStringLiteral("Qty3:Qty5"));
}

TEST(RowRefParams, RemovedRowsInvalidateOrRenumber)
{
    // The rows are old numbers and need not be sorted. For "3:7" without 1 and 4, row 3 becomes 2
    // and rows 5 to 7 become 3 to 5, which gives 2:5. A reference that loses all its rows becomes
    // "?", and a reversed range stays reversed.
    struct Case {
        const char *text;
        std::vector<int32_t> rows;
        const char *after;
        bool changed;
    } cases[] = {
        {"5", {5}, "?", true},
        {"5", {2, 9}, "4", true},
        {"5", {6, 7}, "5", false},
        {"3:7", {1, 4}, "2:5", true},
        {"3:7", {3, 4, 5, 6, 7}, "?", true},
        {"3:7", {8}, "3:7", false},
        {"7:3", {1}, "6:2", true},
        {"2,?,9", {9, 1}, "1,?,?", true},
        {"4:5", {5}, "4", true},
    };
    for (const Case &c : cases) {
        Definition d(1, -1);
        d.params().parse(QString::fromLatin1(c.text));
        EXPECT_EQ(d.params().adjustToRows(c.rows), c.changed) << c.text;
        EXPECT_EQ(d.params().text().toStdString(), c.after) << c.text;
    }
}

TEST(RowRefParams, ContainsRowSkipsInvalidItems)
{
    Definition d(1, -1);
    d.params().parse(QStringLiteral("3:4,?,9"));
    EXPECT_TRUE(d.params().containsRow(4));
    EXPECT_TRUE(d.params().containsRow(9));
    // An invalid item reports 0 as its first row, yet it must not match a search for row 0.
    EXPECT_FALSE(d.params().containsRow(0));
    EXPECT_FALSE(d.params().containsRow(5));
}

TEST(RowRefMacroDefs, CodeFollowsRowsAndListReentersIt)
{
    CKTBRowRefMacroDef qualified(QStringLiteral("T"), QStringLiteral("Qty"), 3, -1, nullptr);
    EXPECT_EQ(qualified.code(), QStringLiteral("T.Qty3"));
    CKTBRowRefMacroDefs list;
    {
        Definition d(3, 4);
        list.add(d.def);
        EXPECT_EQ(list.find(QStringLiteral("qty3:qty4")), d.def);
        d.params().rowInserted(1);
        // The code changed from Qty3:Qty4 to Qty4:Qty5 while the definition was in the list, so
        // the hash has to be renewed before the new code is looked up.
        list.renumberNameHash();
        EXPECT_EQ(list.find(QStringLiteral("Qty4:Qty5")), d.def);
        EXPECT_EQ(list.find(QStringLiteral("Qty3:Qty4")), nullptr);
    }
    // The definition left the list when it went.
    EXPECT_EQ(list.count(), 0);
}

} // namespace ktbrowrefparams_test
