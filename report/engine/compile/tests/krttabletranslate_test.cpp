// Table regions written into column 1: expansion texts, filters with their links, tree sorts,
// page breaks, empty rows and title rows.
#include "krtcompilefixture.h"
#include "krtregions.h"
#include <gtest/gtest.h>

namespace krttabletranslate_test {

using krtcompilefixture::Compile;

// A bare table region: only the parts a case turns on are shown.
CKRTTableRegion *bareRegion(const char *source, int rows = 1)
{
    // With the four parts hidden, a region takes up just its own rows until a test turns a part
    // on. autoTree goes off because a tree on Orders would add ID=PID to the expansion text.
    auto *r = new CKRTTableRegion;
    r->name = QString::fromLatin1(source);
    r->dataSourceName = QString::fromLatin1(source);
    r->rowCount = rows;
    r->autoTree = false;
    for (CKRTAttachRegion *part : {static_cast<CKRTAttachRegion *>(r->tableHeader()),
                                   static_cast<CKRTAttachRegion *>(r->tableFooter()),
                                   static_cast<CKRTAttachRegion *>(r->pageTotal()),
                                   static_cast<CKRTAttachRegion *>(r->pageBreak())})
        part->visible = false;
    return r;
}

// A grid of four columns in which add() places the regions and translateRegions() writes their
// generated texts. Regions expand in column 1, so a region starting on row 2 is read back at (1,
// 2), the cell that notations call A2.
struct Tables : Compile {
    Tables(int rows = 6) : Compile(4, rows, true) {}
    // The parent is set before the layout, and the layout runs after each added region, so
    // startRow can be read as soon as add() returns. The tests below therefore set header
    // visibility and groups before they call this.
    CKRTTableRegion *add(CKRTTableRegion *r, CKRTTableRegion *parent = nullptr)
    {
        if (parent)
            r->setParent(parent);
        table()->addRegion(r);
        table()->layoutRegions();
        return r;
    }
    void translateRegions(bool relations = true)
    {
        // The link between a nested region and its parent can come from the store's relations, so
        // these are filled in before the texts are generated.
        if (relations)
            store->autoFillRelation();
        krtTranslateTableRegions(table(), store);
    }
    QString mainExpr(int row) { return design->designCellObj(1, row)->valueExpr(); }
    QString option(int row, KRTCellOptionType type) { return design->designCellObj(1, row)->exprOptionObj()->expr(type); }
};

// In these cases the filter stands before the bar and the sort after it. A tree adds its key pair
// behind the sort, so sort Name gives [|Name;ID=PID], and the bar is missing when there is neither
// sort nor tree. A distinct field takes the place of ID and wraps the whole reference.
TEST(ReportTranslate, ExpansionTexts)
{
    const struct {
        const char *filter, *sort, *distinct;
        bool tree;
        const char *want;
    } cases[] = {
        {"", "", "", false, "Orders.ID[]"},
        {"Amount>0", "Date", "", false, "Orders.ID[Amount>0|Date]"},
        {"", "", "City", false, "distinct(Orders.City[])"},
        {"Amount>0", "Date", "City", false, "distinct(Orders.City[Amount>0|Date])"},
        // ID is the key and PID the parent of the Orders tree.
        {"", "Name", "", true, "Orders.ID[|Name;ID=PID]"},
        {"", "", "", true, "Orders.ID[|ID=PID]"},
        // A filter holding a pattern marker stays as written.
        {"City='%s'", "", "", false, "Orders.ID[City='%s']"},
    };
    for (const auto &c : cases) {
        // A fresh grid for each case keeps the texts and options of the case before out of the
        // checks.
        Tables t;
        CKRTTableRegion *r = t.add(bareRegion("Orders"));
        r->dataSourceFilter = QString::fromLatin1(c.filter);
        r->dataSourceSort = QString::fromLatin1(c.sort);
        r->distinctFieldName = QString::fromLatin1(c.distinct);
        r->autoTree = c.tree;
        t.translateRegions();
        EXPECT_EQ(t.mainExpr(r->startRow), QString::fromLatin1(c.want)) << c.filter << " " << c.sort << " " << c.distinct;
        // The technical column never shows.
        EXPECT_EQ(t.option(1, cotColVisible), QStringLiteral("False"));
    }
}

// The filter text is asked for directly, without writing the grid. The link is joined to the
// user's filter with "and", and the filter is put in brackets first: in "ID=Orders.ID or Qty>1"
// the link would otherwise bind to Qty>1 alone. With autoFilter off the user's filter comes back
// unchanged.
TEST(ReportTranslate, NestedFiltersKeepTheUsersConditions)
{
    // Lines hangs on Orders through the relation Orders.ID -> Lines.OrderID; Items has no
    // relation and links through a field named like the parent's key.
    KRTMemoryDataSource *items = new KRTMemoryDataSource(QStringLiteral("Items"));
    items->addField(QStringLiteral("ID"), rfkForeignKey, rdtInteger, QStringLiteral("Orders"));
    items->addField(QStringLiteral("Qty"), rfkData, rdtInteger);
    const struct {
        const char *child, *filter;
        bool autoFilter;
        const char *want;
    } cases[] = {
        {"Lines", "", true, "OrderID=Orders.ID"},
        {"Lines", "Qty>1", true, "(Qty>1) and(OrderID=Orders.ID)"},
        {"Lines", "Qty>1", false, "Qty>1"},
        {"Items", "", true, "ID=Orders.ID"},
        {"Items", "Qty>1", true, "(Qty>1) and(ID=Orders.ID)"},
        // The link already written by the user does not cost the other conditions.
        {"Items", "ID=Orders.ID or Qty>1", true, "(ID=Orders.ID or Qty>1) and(ID=Orders.ID)"},
        {"Lines", "OrderID=Orders.ID and Qty>1", true, "(OrderID=Orders.ID and Qty>1) and(OrderID=Orders.ID)"},
    };
    for (const auto &c : cases) {
        Tables t;
        // Each case has its own store, but the Items source is shared by all of them. The test's
        // own reference keeps it alive until the Release() after the loop.
        t.store->add(items, QString(), QString());
        CKRTTableRegion *parent = t.add(bareRegion("Orders"));
        CKRTTableRegion *child = t.add(bareRegion(c.child), parent);
        child->dataSourceFilter = QString::fromLatin1(c.filter);
        child->autoFilter = c.autoFilter;
        // Only Lines has a relation: Items is looked up through its fields.
        t.store->autoFillRelation();
        EXPECT_EQ(krtRegionFilterText(child, t.store), QString::fromLatin1(c.want)) << c.child << " " << c.filter;
    }
    items->Release();
}

// Nesting, a page break and suppressed empty rows share one grid, so the clearing at the end has
// each of them to remove. The literal rows in the expected texts hold only for this layout, which
// is why the start rows are asserted first.
TEST(ReportTranslate, LinksLevelsAndOptions)
{
    Tables t(8);
    CKRTTableRegion *orders = bareRegion("Orders");
    orders->tableHeader()->visible = true;
    // This setting is what puts the least count '0' on row 2. Lines is left at its default and is
    // expected to get no such option.
    orders->isShowEmptyRow = false;
    orders->pageBreak()->visible = true;
    // Style 1 with 20 rows a page gives the break row the condition &A4 MOD 20 = 0. A4 is the
    // break row's own cell, so the condition holds when its count is 20, 40 and so on.
    orders->pageFeedStyle = 1;
    orders->rowCountEachPage = 20;
    t.add(orders);
    CKRTTableRegion *lines = t.add(bareRegion("Lines"), orders);
    lines->isShowTree = false;
    t.table()->layoutRegions();
    t.translateRegions();
    // Header 1, orders 2, lines 3, page break 4.
    ASSERT_EQ(orders->startRow, 2);
    ASSERT_EQ(lines->startRow, 3);
    const int brk = orders->pageBreak()->startRow;
    ASSERT_EQ(brk, 4);
    EXPECT_EQ(t.mainExpr(3), QStringLiteral("Lines.OrderID[OrderID=Orders.ID]"));
    // A2 is the main cell of orders; the nested region and the page break both hang on it.
    EXPECT_EQ(t.design->designCellObj(1, 3)->designLeftMasterCell(), QStringLiteral("A2"));
    EXPECT_EQ(t.option(2, cotLeastExtendCount), QStringLiteral("'0'"));
    EXPECT_EQ(t.option(3, cotLeastExtendCount), QString());
    EXPECT_EQ(t.option(brk, cotBreakAfterRow), QStringLiteral("&A4 MOD 20 = 0"));
    EXPECT_EQ(t.option(brk, cotRowVisible), QStringLiteral("False"));
    EXPECT_EQ(t.design->designCellObj(1, brk)->designLeftMasterCell(), QStringLiteral("A2"));
    const QString autoLevel = QString::fromUtf8("@自动行级别");
    EXPECT_EQ(t.design->rowLevelExpr(1), autoLevel);
    EXPECT_EQ(t.design->rowLevelExpr(2), autoLevel);
    // A nested row adds its master's level to its own, while the header and the outer region carry
    // the automatic level alone.
    EXPECT_EQ(t.design->rowLevelExpr(3), autoLevel + QString::fromUtf8("+@主格行级别"));
    // Title rows: up to the end of the header.
    EXPECT_EQ(t.design->fixedRows(), 2);

    // Everything the translation generated goes again.
    krtClearTableTranslation(t.design, t.store);
    // Starting at row 0 covers the whole column, not just the four rows that were translated.
    for (int r = 0; r < t.design->rowCount(); ++r) {
        EXPECT_EQ(t.mainExpr(r), QString()) << r;
        EXPECT_EQ(t.option(r, cotBreakAfterRow), QString()) << r;
        EXPECT_EQ(t.option(r, cotLeastExtendCount), QString()) << r;
        EXPECT_EQ(t.design->designCellObj(1, r)->designLeftMasterCell(), QString()) << r;
    }
}

// The fixed rows count from row 0. With the first region on rows 1 and 2, the second header covers
// rows 3 and 4 and the count is 5. Once the second title no longer repeats, the first header on
// row 1 decides and the count is 2.
TEST(ReportTranslate, TheLaterTitleRegionSetsTheFixedRows)
{
    Tables t(8);
    CKRTTableRegion *first = bareRegion("Orders");
    first->tableHeader()->visible = true;
    CKRTTableRegion *second = bareRegion("Lines");
    second->tableHeader()->visible = true;
    second->tableHeader()->rowCount = 2;
    t.add(first);
    t.add(second);
    t.translateRegions();
    EXPECT_EQ(t.design->fixedRows(), second->tableHeader()->startRow + 2);
    second->titleRepeatOnEachPage = false;
    // Nothing is cleared between the two runs, so the second one has to replace the larger count
    // left by the first.
    t.translateRegions();
    EXPECT_EQ(t.design->fixedRows(), first->tableHeader()->startRow + 1);
}

// No source called Ghost is in the store, so no expansion text can be built for that region. Its
// master link comes from the nesting alone, and the parent's text must come out as it would
// without the child.
TEST(ReportTranslate, AnUnknownSourceKeepsItsLinksButGetsNoText)
{
    Tables t;
    CKRTTableRegion *orders = t.add(bareRegion("Orders"));
    CKRTTableRegion *ghost = t.add(bareRegion("Ghost"), orders);
    t.translateRegions();
    EXPECT_EQ(t.mainExpr(ghost->startRow), QString());
    EXPECT_EQ(t.design->designCellObj(1, ghost->startRow)->designLeftMasterCell(), QStringLiteral("A1"));
    EXPECT_EQ(t.mainExpr(orders->startRow), QStringLiteral("Orders.ID[]"));
}

// The group becomes the outermost list: it expands over City, and the orders expand under it with
// A1 as their master. The footer hangs on A1 as well, so that it is repeated with each group and
// not with each order.
TEST(ReportTranslate, GroupsWrapTheExpansionAndFootersFollowTheirHeaders)
{
    Tables t;
    CKRTTableRegion *orders = bareRegion("Orders");
    // The group is added before the region enters the table, so the layout already counts its
    // header and footer rows.
    CKRTTableGroupHeaderRegion *city = orders->addGroup();
    city->groupExpr = QStringLiteral("City");
    t.add(orders);
    t.translateRegions();
    // Group 1, orders 2, footer 3.
    EXPECT_EQ(t.mainExpr(1), QStringLiteral("group(Orders.City[])"));
    EXPECT_EQ(t.mainExpr(2), QStringLiteral("Orders.ID[]"));
    EXPECT_EQ(t.design->designCellObj(1, 2)->designLeftMasterCell(), QStringLiteral("A1"));
    EXPECT_EQ(t.design->designCellObj(1, 3)->designLeftMasterCell(), QStringLiteral("A1"));
}

} // namespace krttabletranslate_test
