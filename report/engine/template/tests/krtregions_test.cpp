// Table regions and the table design grid that lays them out: the file form of a region and
// its parts, removing parts, row counts, layout, names and outline numbers.
#include "krtcellformat.h"
#include "krtcelloption.h"
#include "krtreportitem.h"
#include "krttabledesignmatrix.h"
#include "kvnxml/kvnxml.h"
#include <QDomDocument>
#include <gtest/gtest.h>
#include <stdexcept>

namespace krtregions_test {

// Saves the region into a new root element of the caller's document. The caller keeps the
// document, so the tree lives as long as the checks on the returned element.
QDomElement saved(CKRTRegion &region, QDomDocument &doc)
{
    QDomElement e = doc.createElement("TableRegion");
    doc.appendChild(e);
    region.saveToXMLNode(e);
    return e;
}

// Lists the tags of the direct child elements in document order; text, comments and deeper
// elements are passed over, so a test can pin the order in which parts are written.
QStringList childTags(const QDomElement &e)
{
    QStringList tags;
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        tags << c.tagName();
    return tags;
}

// A 5-column, 1-row table grid with the pools it works on. The pools stand before the matrix
// because members are destroyed in reverse order, so the matrix goes while they still exist.
struct Table {
    CKRTCellFormatPool formats;
    CKRTCellOptionPool options;
    KComPtr<CKRTTableDesignMatrix> matrix{new CKRTTableDesignMatrix(&formats, &options, 5, 1)};
    // A table region of the given own rows with its parts hidden.
    CKRTTableRegion *bare(const QString &name, int rows, CKRTRegion *parent = nullptr)
    {
        // The region is handed to the matrix by addRegion and the tests never delete it; the
        // returned pointer is only for looking at it and for naming it as a parent.
        auto *t = new CKRTTableRegion;
        t->name = name;
        t->rowCount = rows;
        // Parts start out visible and would add their rows to the totals. With them hidden, a
        // region counts only its own rows and those of its nested tables. The casts give the
        // braced list a single element type, which the loop needs.
        for (CKRTAttachRegion *p : {static_cast<CKRTAttachRegion *>(t->tableHeader()),
                                    static_cast<CKRTAttachRegion *>(t->tableFooter()),
                                    static_cast<CKRTAttachRegion *>(t->pageTotal()),
                                    static_cast<CKRTAttachRegion *>(t->pageBreak())})
            p->visible = false;
        t->setParent(parent);
        matrix->addRegion(t);
        return t;
    }
};

TEST(ReportRegions, AFreshRegionSavesItsFourPartsAndFlagsTravelOnlyWhenOff)
{
    CKRTTableRegion fresh;
    QDomDocument doc;
    const QDomElement e = saved(fresh, doc);
    EXPECT_EQ(e.attribute("RowCount"), "1");
    // attribute() gives an empty string both for a missing attribute and for an empty one, so this
    // check accepts either form.
    EXPECT_TRUE(e.attribute("DataSourceName").isEmpty());
    // The order is part of the check: the page total is written between header and footer.
    EXPECT_EQ(childTags(e), (QStringList{"TableHeader", "TablePageTotal", "TableFooter", "TablePageBreak"}));
    EXPECT_EQ(e.firstChildElement("TableHeader").attribute("Name"), QString::fromUtf8("标题"));
    EXPECT_EQ(e.firstChildElement("TablePageBreak").attribute("Name"), QString::fromUtf8("分页符"));

    CKRTTableRegion region;
    region.autoTree = false;
    region.pageFeedStyle = 2;
    region.rowCountEachPage = 30;
    region.dataSourceName = "Orders";
    QDomDocument doc2;
    const QDomElement e2 = saved(region, doc2);
    EXPECT_EQ(e2.attribute("AutoTree"), "False");
    EXPECT_EQ(e2.attribute("PageFeedStyle"), "2");
    // With feed style 2 the 30 rows per page are not written, so the value is lost on a round trip
    // and the loaded region reports 0.
    EXPECT_FALSE(e2.hasAttribute("RowCountEachPage"));
    CKRTTableRegion loaded;
    loaded.loadFromXMLNode(e2);
    EXPECT_FALSE(loaded.autoTree);
    EXPECT_EQ(loaded.dataSourceName, "Orders");
    EXPECT_EQ(loaded.rowCountEachPage, 0);

    // Without children every part is hidden; an absent flag keeps its default.
    QDomDocument bare;
    ASSERT_TRUE(bare.setContent(QByteArray("<TableRegion RowCount=\"2\"/>")));
    CKRTTableRegion empty;
    // Loading has to switch the parts off, not just leave them alone: a fresh region has all four,
    // as the first save showed.
    empty.loadFromXMLNode(bare.documentElement());
    EXPECT_TRUE(empty.autoTree);
    for (CKRTAttachRegion *p : {static_cast<CKRTAttachRegion *>(empty.tableHeader()),
                                static_cast<CKRTAttachRegion *>(empty.tableFooter()),
                                static_cast<CKRTAttachRegion *>(empty.pageTotal()),
                                static_cast<CKRTAttachRegion *>(empty.pageBreak())})
        EXPECT_FALSE(p->visible) << qPrintable(p->name);
}

TEST(ReportRegions, GroupsGoInPairsAndAMissingFooterIsAnError)
{
    CKRTTableRegion region;
    CKRTTableGroupHeaderRegion *first = region.addGroup();
    CKRTTableGroupHeaderRegion *second = region.addGroup();
    second->groupExpr = "Orders.City";
    // Group indexes count from 0, and a footer reports the same index as its header.
    EXPECT_EQ(second->groupIndex(), 1);
    EXPECT_EQ(second->footer->groupIndex(), 1);
    // Removing either half removes the pair: the first header goes with its footer, and the second
    // group moves up to first place. The pointer first is not used after this.
    region.removeAttachRegion(first->footer);
    ASSERT_EQ(region.groupCount(), 1);
    EXPECT_EQ(region.groupHeaders().first()->groupExpr, "Orders.City");
    EXPECT_EQ(region.groupFooters().size(), 1);

    region.pageFeedStyle = 1;
    // The page break is a fixed part, so removing it hides it and keeps the object. The feed style
    // falls back from 1 to 0 with it.
    region.removeAttachRegion(region.pageBreak());
    EXPECT_FALSE(region.pageBreak()->visible);
    EXPECT_EQ(region.pageFeedStyle, 0);

    QDomDocument doc;
    // Two headers but only one footer: the second header finds no partner, and the load throws
    // instead of keeping half a group.
    ASSERT_TRUE(doc.setContent(QByteArray("<TableRegion><TableGroupHeader/><TableGroupHeader/><TableGroupFooter/></TableRegion>")));
    CKRTTableRegion broken;
    EXPECT_THROW(broken.loadFromXMLNode(doc.documentElement()), std::out_of_range);
}

TEST(ReportRegions, RowCountsAndTheLayoutOverTheGrid)
{
    // RowCount 1, a two-row header shown, the other parts hidden, one nested table of 3 rows.
    Table t;
    CKRTTableRegion *outer = t.bare("Outer", 1);
    outer->tableHeader()->visible = true;
    outer->tableHeader()->rowCount = 2;
    CKRTTableRegion *inner = t.bare("Inner", 3, outer);
    EXPECT_EQ(inner->totalRowCount(), 3);
    // The outer table counts 1 row of its own, 2 of the visible header and 3 of the nested table,
    // 6 together.
    EXPECT_EQ(outer->totalRowCount(), 6);
    EXPECT_EQ(inner->level(), 1);
    EXPECT_EQ(outer->tableHeader()->level(), 0);

    Table roots;
    CKRTTableRegion *a = roots.bare("A", 2);
    CKRTTableRegion *b = roots.bare("B", 3);
    // Grid rows count from 1, and root regions follow each other in the order they were added: A
    // takes rows 1 to 2, B takes 3 to 5.
    EXPECT_EQ(a->firstRow(), 1);
    EXPECT_EQ(a->lastRow(), 2);
    EXPECT_EQ(b->firstRow(), 3);
    EXPECT_EQ(b->lastRow(), 5);
    EXPECT_EQ(roots.matrix->regionAtRow(4), b);
    // Row 6 lies past the last region, and the answer is a null pointer, not an exception, so
    // callers have to check for it.
    EXPECT_EQ(roots.matrix->regionAtRow(6), nullptr);
    // Nobody sets the column count on the region; the 5 comes from the width of the grid it was
    // added to.
    EXPECT_EQ(a->colCount, 5);
}

TEST(ReportRegions, NamesOutlineNumbersAndTheFileForm)
{
    Table t;
    t.bare("T", 1);
    CKRTTableRegion *second = t.bare("R", 1);
    t.bare("C1", 1, second);
    CKRTTableRegion *child = t.bare("T", 1, second);
    // The path counts from 1 at each level: R is the second root and this T is its second child,
    // hence 2.2. A part such as the header has no number of its own and answers with its table's
    // path.
    EXPECT_EQ(t.matrix->regionPath(child), "2.2");
    EXPECT_EQ(t.matrix->regionPath(child->tableHeader()), "2.2");
    // The name check covers the whole grid, not just siblings: the other T is a root, this one is
    // nested.
    EXPECT_FALSE(t.matrix->isRegionNameUnique(child));

    QDomDocument doc;
    QDomElement grid = doc.createElement("Grid");
    doc.appendChild(grid);
    t.matrix->saveToXMLNode(grid);
    QStringList names, parents;
    for (QDomElement e = grid.firstChildElement("Regions").firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        names << e.attribute("Name");
        parents << e.attribute("Parent");
    }
    // The file links a child to its parent by name, so names in it must differ. Of the two regions
    // called T, the first is written as T0 and the nested one keeps its name.
    EXPECT_EQ(names, (QStringList{"T0", "R", "C1", "T"}));
    EXPECT_EQ(parents, (QStringList{"", "", "R", "R"}));

    Table loaded;
    loaded.matrix->loadFromXMLNode(grid);
    ASSERT_EQ(loaded.matrix->regionCount(), 4);
    // Index 3 is the nested T. Its parent is compared as a pointer, so the name in the file must
    // have been resolved to the loaded region R itself.
    EXPECT_EQ(loaded.matrix->regionAt(3)->parent(), loaded.matrix->regionByName("R"));
    // Valid indexes run from 0 to 3 here; regionAt throws on the one after, where regionAtRow
    // would give null.
    EXPECT_THROW(loaded.matrix->regionAt(4), std::out_of_range);

    // A child listed before its parent, or naming itself, reads as a root region.
    QDomDocument odd;
    ASSERT_TRUE(odd.setContent(QByteArray("<Grid RowCount=\"1\" ColCount=\"5\"><Regions>"
                                          "<TableRegion Name=\"K\" Parent=\"P\"/><TableRegion Name=\"P\"/>"
                                          "<TableRegion Name=\"S\" Parent=\"S\"/></Regions></Grid>")));
    Table order;
    order.matrix->loadFromXMLNode(odd.documentElement());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(order.matrix->regionAt(i)->parent(), nullptr) << i;

    // Removing a table takes its nested tables with it.
    t.matrix->removeRegion(second);
    // Of the four regions, R goes with its children C1 and T, which leaves the first root alone.
    EXPECT_EQ(t.matrix->regionCount(), 1);
}

TEST(ReportRegions, RenamingNeverLeavesTwoEqualNames)
{
    Table t;
    // T1 is taken before the two equal names come up, so numbering a repeated T without looking at
    // the names in use would produce a second T1.
    t.bare("T1", 1);
    t.bare("T", 1);
    t.bare("T", 1);
    t.matrix->makeRegionNamesUnique();
    QStringList names;
    for (int i = 0; i < t.matrix->regionCount(); ++i)
        names << t.matrix->regionAt(i)->name;
    // removeDuplicates returns how many entries it took out, so 0 means that all names differ.
    EXPECT_EQ(names.removeDuplicates(), 0) << qPrintable(names.join(","));
}

TEST(ReportRegions, ItemTypesAndTheirGrids)
{
    // The type name is matched without regard to case.
    for (const char *text : {"table", "TABLE", "Table"})
        EXPECT_EQ(reportItemTypeFromName(text), 1) << text;
    // A name that is not known gives 0, the plain grid type, rather than an error.
    EXPECT_EQ(reportItemTypeFromName("Cross"), 0);
    CKRTCellFormatPool formats;
    CKRTCellOptionPool options;
    // The type number decides the grid an item is built with: 1 gives a table grid of 1 row and 5
    // columns, 0 a plain one of 5 by 5. Both items use the pools declared above, which therefore
    // outlive them.
    std::unique_ptr<CKRTReportItem> table(createReportItem(1, nullptr, &formats, &options));
    std::unique_ptr<CKRTReportItem> grid(createReportItem(0, nullptr, &formats, &options));
    EXPECT_EQ(table->designMatrixObj()->rowCount(), 1);
    EXPECT_EQ(table->designMatrixObj()->colCount(), 5);
    EXPECT_NE(dynamic_cast<CKRTTableDesignMatrix *>(table->designMatrixObj()), nullptr);
    EXPECT_EQ(grid->designMatrixObj()->rowCount(), 5);
    EXPECT_EQ(grid->designMatrixObj()->colCount(), 5);

    // A table item's element loaded into a grid item takes the type, not the grid kind.
    QDomDocument doc;
    QDomElement e = doc.createElement("Grid");
    table->saveToXMLNode(e);
    EXPECT_EQ(e.attribute("ReportItemType"), "Table");
    EXPECT_FALSE(e.firstChildElement("Regions").isNull());
    grid->loadFromXMLNode(e);
    EXPECT_EQ(grid->reportItemType(), ritTable);
    // The design grid is chosen when the item is created and loading does not replace it. After
    // this load the item calls itself a table but still holds a plain grid, so code that needs the
    // table grid must test the cast, not the type.
    EXPECT_EQ(dynamic_cast<CKRTTableDesignMatrix *>(grid->designMatrixObj()), nullptr);
}

} // namespace krtregions_test
