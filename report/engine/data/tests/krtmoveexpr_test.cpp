// Offsets of cell references and the lookup of extended instances over a hand-built grid:
// A1 with three A2 instances (3, -1, 5) under it, a B2 instance beside each A2 and the holding
// cell C1 (value 4) under A1.
#include "krtdatastore.h"
#include "krterrors.h"
#include "krtexprparser.h"
#include "krtmoveexpr.h"
#include "krtparameters.h"
#include "krttestextendgrid.h"
#include <functional>
#include <gtest/gtest.h>

namespace krtmoveexpr_test {

// Returns the message of a KRTException, that of a KVNException with "<engine> " in front, or
// "<nothing raised>", so a missing error shows up as a text mismatch.
QString raised(const std::function<void()> &call)
{
    try {
        call();
    } catch (const KRTException &e) {
        return e.message();
    } catch (const KVNException &e) {
        return QStringLiteral("<engine> ") + e.message();
    }
    return QStringLiteral("<nothing raised>");
}

struct Grid {
    Grid()
    {
        // The second argument is the left master. It makes the chain B2, A2, A1, with C1 also
        // under A1, while B1 stands alone.
        a1 = design->add(QStringLiteral("A1"), nullptr, nullptr, etNone);
        a2 = design->add(QStringLiteral("A2"), a1);
        b2 = design->add(QStringLiteral("B2"), a2);
        b1 = design->add(QStringLiteral("B1"), nullptr, nullptr, etRight);
        c1 = design->add(QStringLiteral("C1"), a1, nullptr, etNone);
        design->add(QStringLiteral("00"), nullptr, nullptr, etNone);
        x1 = grid->add(a1, nullptr, nullptr, QVariant());
        // The order of creation sets the sibling positions: 3, -1 and 5 are at 0, 1 and 2, and the
        // B2 instances beside them hold 30, -10 and 50.
        for (int v : {3, -1, 5}) {
            KRTTestExtendCell *a = grid->add(a2, x1, nullptr, v);
            a2s.push_back(a);
            b2s.push_back(grid->add(b2, a, nullptr, v * 10));
        }
        holder = grid->add(c1, x1, nullptr, 4);
    }
    // Evaluates text as the expression of the given instance.
    CKRTDataReader *run(const QString &text, KRTTestExtendCell *cell)
    {
        parser = KComPtr<CKRTExprParser>(new CKRTExprParser);
        parser->setDataStore(store);
        parser->setParameters(parameters);
        parser->setDesignMatrix(design);
        parser->setExtendMatrix(grid);
        // The expression belongs to the design cell, while the current cell is the instance from
        // which references and offsets are resolved. Both come from the same instance so that they
        // agree.
        parser->setDesignCell(cell->designCell());
        parser->setCurrentCell(cell);
        parser->setDesignExpr(text);
        parser->compile();
        return parser->evaluateText(QString());
    }
    QVariant value(const QString &text, KRTTestExtendCell *cell)
    {
        CKRTDataReader *r = run(text, cell);
        // A null result and a missing data object both become an invalid variant, which is how the
        // tests express that no instance was found.
        return r->dataObj() && !r->isNull() ? r->asVariant() : QVariant();
    }

    KComPtr<KRTTestGridDesign> design{new KRTTestGridDesign};
    KComPtr<KRTTestExtendGrid> grid{new KRTTestExtendGrid};
    KComPtr<CKRTDataStore> store{new CKRTDataStore};
    KComPtr<CKRTParameters> parameters{new CKRTParameters};
    KComPtr<CKRTExprParser> parser;
    // Plain pointers to cells made by design->add and grid->add; this struct does not release
    // them.
    KRTGridDesignCell *a1, *a2, *b2, *b1, *c1;
    KRTTestExtendCell *x1, *holder;
    std::vector<KRTTestExtendCell *> a2s, b2s;
};

TEST(ReportOffsets, ItemsParseAndWriteBack)
{
    Grid g;
    // A sign makes an offset relative. Without one it is a position counted from 1 and stored from
    // 0, so "3" is stored as 2 and "B1:2" as 1. "0" is the exception and reads as relative, and a
    // cell without a number has kind None.
    struct Case {
        const char *text;
        int32_t offset, kind;
        const char *cell;
    } cases[] = {{"+1", 1, KRTOffsetItem::Relative, nullptr}, {"-2", -2, KRTOffsetItem::Relative, nullptr},
                 {"0", 0, KRTOffsetItem::Relative, nullptr},  {"3", 2, KRTOffsetItem::Absolute, nullptr},
                 {"B1:2", 1, KRTOffsetItem::Absolute, "B1"},  {"B1", 0, KRTOffsetItem::None, "B1"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        CKRTMoveExpr move(g.design, nullptr);
        move.parse(QString::fromLatin1(c.text));
        ASSERT_EQ(move.xItems().size(), 1u);
        EXPECT_EQ(move.xItems()[0].offset, c.offset);
        EXPECT_EQ(move.xItems()[0].kind, c.kind);
        // An item without a cell compares as a null string, which is also what fromLatin1 makes of
        // the null pointer in the table.
        EXPECT_EQ(move.xItems()[0].cell ? move.xItems()[0].cell->notation() : QString(), QString::fromLatin1(c.cell));
        EXPECT_EQ(move.text(), QString::fromLatin1(c.text));
    }
    CKRTMoveExpr move(g.design, nullptr);
    // The comma separates items of one direction and the semicolon separates the x items from the
    // y items: two on the left, one on the right.
    move.parse(QStringLiteral("+1,B1:2;-1"));
    EXPECT_EQ(move.text(), QStringLiteral("+1,B1:2;-1"));
    EXPECT_EQ(move.yItems().size(), 1u);
}

TEST(ReportOffsets, BadOffsetsRaise)
{
    Grid g;
    CKRTMoveExpr move(g.design, nullptr);
    EXPECT_EQ(raised([&] { move.parse(QStringLiteral("Z9:1")); }), QStringLiteral("不能识别的单元格: Z9"));
    EXPECT_EQ(raised([&] { move.parse(QStringLiteral("+x")); }), QStringLiteral("位置参数格式不正确"));
    // The 00 item is followed by +1 in the same y part; 00 has to stand alone there.
    EXPECT_TRUE(raised([&] { g.run(QStringLiteral("A1{;00,+1}"), g.holder); }).contains(QStringLiteral("层级坐标引用了00,则不能引用其它单元格")));
}

TEST(ReportOffsets, InstancesFollowTheMastersAndMoves)
{
    Grid g;
    struct Case {
        const char *text;
        int at; // index into b2s
        QVariant expected;
    } cases[] = {
        {"A2", 1, -1},          // the instance sharing the masters
        {"A2{+1}", 0, -1},      // the next sibling
        {"A2{-1}", 2, -1},
        {"A2{1}", 2, 3},        // absolute, counted from 1
        {"A2{+1}", 2, QVariant()}, // past the last sibling
        {"A2{-5}", 0, QVariant()},
    };
    for (const Case &c : cases) {
        // The starting index is part of the trace because A2{+1} occurs twice, once from the first
        // B2 and once from the last.
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.at));
        EXPECT_EQ(g.value(QString::fromLatin1(c.text), g.b2s[size_t(c.at)]), c.expected);
    }
}

TEST(ReportOffsets, CellListsFilterAndIndexTheInstances)
{
    Grid g;
    // The condition leaves 3 and 5 in grid order. The second bracket then picks by position in
    // that filtered list, with -1 counting from its end.
    EXPECT_EQ(g.value(QStringLiteral("A2[@Value > 0][-1]"), g.holder), QVariant(5));
    EXPECT_EQ(g.value(QStringLiteral("A2[@Value > 0][1]"), g.holder), QVariant(3));
    // "?" parameters are read in the holding cell (4), @Value in the candidate.
    EXPECT_EQ(g.value(QStringLiteral("A2[@Value > ?@Value][1]"), g.holder), QVariant(5));
    EXPECT_TRUE(raised([&] { g.run(QStringLiteral("A2[@Value > 0][0]"), g.holder); }).contains(QStringLiteral("数组下标从1开始")));
    // A2 has three instances but two pass the condition, so index 3 is already out of range.
    EXPECT_TRUE(raised([&] { g.run(QStringLiteral("A2[@Value > 0][3]"), g.holder); }).contains(QStringLiteral("数组取值越界")));
}

TEST(ReportOffsets, CyclicMasterChainEndsWithAnError)
{
    Grid g;
    KRTGridDesignCell *p = g.design->add(QStringLiteral("D1"));
    KRTGridDesignCell *q = g.design->add(QStringLiteral("D2"), p);
    // Closes the loop: D2's left master is D1, and D1's becomes D2.
    p->setLeftMasterCell(q);
    // A1 is not part of the loop, so the walk up from D2 cannot end by reaching it and has to
    // notice the repetition itself. The locator in the next check must do the same while it is
    // being constructed.
    EXPECT_TRUE(raised([&] { krtIsLeftMasterOf(g.a1, q); }).contains(QStringLiteral("循环")));
    EXPECT_TRUE(raised([&] { CKRTCellVariant locator(g.holder, q, g.grid); }).contains(QStringLiteral("循环")));
}

} // namespace krtmoveexpr_test
