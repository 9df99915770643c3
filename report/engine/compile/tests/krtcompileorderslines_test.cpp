// The Orders/Lines table compiled and extended end to end, checked against a table written by
// hand from the fixture data.
#include "krtcompilefixture.h"
#include "krtregions.h"
#include <gtest/gtest.h>

namespace krtcompileorderslines_test {

using krtcompilefixture::Compile;

// Orders with a header, a group on City with its footer, and Lines nested under each order:
// row 1 header, 2 group, 3 order, 4 line, 5 group footer.
struct OrdersLines : Compile {
    CKRTTableRegion *orders = new CKRTTableRegion;
    CKRTTableRegion *lines = new CKRTTableRegion;
    OrdersLines() : Compile(5, 6, true)
    {
        orders->name = QStringLiteral("Orders");
        orders->dataSourceName = QStringLiteral("Orders");
        orders->autoTree = false;
        for (CKRTTableRegion *t : {orders, lines})
            for (CKRTAttachRegion *part : {static_cast<CKRTAttachRegion *>(t->tableHeader()),
                                           static_cast<CKRTAttachRegion *>(t->tableFooter()),
                                           static_cast<CKRTAttachRegion *>(t->pageTotal()),
                                           static_cast<CKRTAttachRegion *>(t->pageBreak())})
                part->visible = t == orders && part == t->tableHeader();
        CKRTTableGroupHeaderRegion *city = orders->addGroup();
        city->groupExpr = QStringLiteral("City");
        lines->name = QStringLiteral("Lines");
        lines->dataSourceName = QStringLiteral("Lines");
        lines->setParent(orders);
        table()->addRegion(orders);
        table()->addRegion(lines);
        table()->layoutRegions();
        set("B1", "'City'");
        set("C1", "'Order'");
        set("D1", "'Amount'");
        set("B2", "Orders.City");
        set("C3", "Orders.ID");
        set("D3", "Orders.Amount");
        set("D4", "Lines.Qty");
        set("C4", "Orders.ID");
        at("C4")->exprOptionObj()->setExpr(cotContentMergeDirection, QStringLiteral("2"));
        set("B5", "'Total'");
        design->merge(2, 5, 3, 5);
        at("B5")->exprOptionObj()->setExpr(cotRowVisible, QStringLiteral("B2<>''"));
        at("D3")->exprFormatObj()->setExpr(ftFontIsBold, QStringLiteral("Orders.Amount>100"));
    }
};

// Written from the fixture: groups come null city first, then Beijing (orders 1 and 3) and
// Shanghai (order 2); order 1 has lines of 2 and 3, order 3 one line without a quantity, order 2
// one of 5, order 4 none (one empty line stays). Column A is the hidden technical column.
TEST(ReportCompileOrdersLines, ExtendsIntoTheHandCheckedTable)
{
    OrdersLines run;
    ASSERT_EQ(run.translate(), QString());
    ASSERT_TRUE(run.grid);
    const struct {
        const char *b, *c, *d;
        int level;
        bool visible;
        int cSpan; // rows the order cell covers; 0 merged into the one above
    } want[] = {
        {"City", "Order", "Amount", 0, true, 1},
        {"", "", "", 0, true, 1},
        {"", "4", "", 0, true, 1},
        {"", "", "", 1, true, 1},
        {"Total", "<none>", "", 0, false, 1},
        {"Beijing", "", "", 0, true, 1},
        {"", "1", "120.5", 0, true, 3},
        {"", "1", "2", 1, true, 0},
        {"", "1", "3", 1, true, 0},
        {"", "3", "45.25", 0, true, 2},
        {"", "3", "", 1, true, 0},
        {"Total", "<none>", "", 0, true, 1},
        {"Shanghai", "", "", 0, true, 1},
        {"", "2", "80", 0, true, 2},
        {"", "2", "5", 1, true, 0},
        {"Total", "<none>", "", 0, true, 1},
    };
    ASSERT_EQ(run.grid->rowCount(), int(std::size(want)) + 1);
    for (int i = 0; i < int(std::size(want)); ++i) {
        const int r = i + 1;
        SCOPED_TRACE(r);
        EXPECT_EQ(run.text(2, r), QString::fromUtf8(want[i].b));
        EXPECT_EQ(run.text(3, r), QString::fromUtf8(want[i].c));
        EXPECT_EQ(run.text(4, r), QString::fromUtf8(want[i].d));
        EXPECT_EQ(run.grid->rowLevels(r), want[i].level);
        EXPECT_EQ(run.grid->rowVisibles(r), want[i].visible);
        if (CKRTExtendCell *c = run.cell(3, r)) {
            EXPECT_EQ(c->isMerged(), want[i].cSpan == 0);
            if (want[i].cSpan > 0) {
                EXPECT_EQ(c->rowSpan(), want[i].cSpan);
            }
        }
    }
    // The footer's Total covers two columns in every copy.
    for (int r : {5, 12, 16})
        EXPECT_EQ(run.cell(2, r)->colSpan(), 2) << r;
    // Only the amount over 100 is bold.
    for (int r = 1; r < run.grid->rowCount(); ++r)
        EXPECT_EQ(run.cell(4, r)->formatObj()->fontIsBold(), r == 7) << r;
    // The title column and the technical column are hidden; the header repeats on each page.
    EXPECT_FALSE(run.grid->colVisibles(0));
    EXPECT_FALSE(run.grid->colVisibles(1));
    EXPECT_TRUE(run.grid->colVisibles(2));
    EXPECT_EQ(run.grid->fixedRows(), 2);
    // The run left the template's column 1 as it was.
    for (int r = 0; r < run.design->rowCount(); ++r)
        EXPECT_EQ(run.design->designCellObj(1, r)->valueExpr(), QString()) << r;
}

} // namespace krtcompileorderslines_test
