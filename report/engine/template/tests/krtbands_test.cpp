// Bands: new page band groups, which bands a display type saves, loading by the alternative
// names, lookups, and the report items of a band in the file.
#include "krtbands.h"
#include "krtcellexprformat.h"
#include "krtcellformat.h"
#include "krtcelloption.h"
#include "krtdesignmatrix.h"
#include "krtreportitem.h"
#include "krttabledesignmatrix.h"
#include "kvnxml/kvnxml.h"
#include <QDomDocument>
#include <gtest/gtest.h>
#include <stdexcept>

namespace krtbands_test {

// The bands take plain pointers to these pools. Each test declares its Pools first, so they are
// destroyed after the bands that use them.
struct Pools {
    CKRTCellExprFormatPool exprFormats;
    CKRTCellFormatPool formats;
    CKRTCellOptionPool options;
};

// Lists direct child elements in document order; text and comments are skipped.
QStringList childTags(const QDomElement &e)
{
    QStringList tags;
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        tags << c.tagName();
    return tags;
}

TEST(ReportBands, NewGroupsHoldFiveBorderlessTwoByFourBands)
{
    Pools p;
    CKRTPageBands bands(&p.exprFormats, &p.formats, &p.options);
    EXPECT_TRUE(bands.syncColOperation());
    for (CKRTPageBandGroup *group : {bands.headerObj(), bands.footerObj()}) {
        EXPECT_EQ(group->displayType(), pdtSame);
        // The loop index doubles as the band type, so this also fixes the order of the five types.
        for (int t = 0; t < 5; ++t) {
            CKRTPageBand *band = group->pageBandObj(t);
            ASSERT_NE(band, nullptr);
            EXPECT_EQ(int(band->bandType()), t);
            CKRTDesignMatrix *m = band->designMatrixObj();
            ASSERT_EQ(m->rowCount(), 2);
            ASSERT_EQ(m->colCount(), 4);
            // Borderless means that each of the four line widths of a cell carries the expression
            // "0".
            for (int r = 0; r < 2; ++r)
                for (int c = 0; c < 4; ++c)
                    for (KRTFormatType f : {ftLeftLineWidth, ftRightLineWidth, ftTopLineWidth, ftBottomLineWidth})
                        EXPECT_EQ(m->designCellObj(c, r)->exprFormatObj()->expr(f), "0");
        }
    }
    EXPECT_EQ(bands.headerObj()->pageBand(pbtFirstPage), bands.headerObj()->pageBandObj(3));
    // A type outside the five known ones gives null instead of raising.
    EXPECT_EQ(bands.headerObj()->pageBand(KRTPageBandType(7)), nullptr);
}

TEST(ReportBands, ADisplayTypeSavesItsBandsAndLoadingReadsEveryNamedOne)
{
    Pools p;
    CKRTPageBandGroup group(&p.exprFormats, &p.formats, &p.options);
    group.setDisplayType(pdtOddEven);
    group.pageBandObj(pbtOddPage)->designMatrixObj()->designCellObj(1, 1)->setValueExpr("'odd'");
    QDomDocument doc;
    QDomElement e = doc.createElement("PageHeader");
    group.saveToXMLNode(e);
    EXPECT_EQ(e.attribute("DisplayType"), "2");
    // All five bands exist in the group, yet an odd and even display type writes just its own two.
    EXPECT_EQ(childTags(e), (QStringList{"OddPage", "EvenPage"}));

    CKRTPageBandGroup loaded(&p.exprFormats, &p.formats, &p.options);
    // Marks a band the saved element does not contain; the text must survive the load, which shows
    // that absent bands are left alone.
    loaded.pageBandObj(pbtSamePage)->designMatrixObj()->designCellObj(1, 1)->setValueExpr("'kept'");
    loaded.loadFromXMLNode(e);
    EXPECT_EQ(loaded.displayType(), pdtOddEven);
    EXPECT_EQ(loaded.pageBandObj(pbtOddPage)->designMatrixObj()->designCellObj(1, 1)->valueExpr(), "'odd'");
    EXPECT_EQ(loaded.pageBandObj(pbtSamePage)->designMatrixObj()->designCellObj(1, 1)->valueExpr(), "'kept'");

    // The alternative names, and no display type at all.
    QDomDocument alt;
    // The first tag has to reach the same-page band and the second the first-page band; the
    // different column counts, 3 and 2, tell them apart.
    ASSERT_TRUE(alt.setContent(QString::fromUtf8("<PageHeader><每页><Grid ColCount=\"3\" RowCount=\"1\"/></每页>"
                                                 "<首页><Grid ColCount=\"2\" RowCount=\"1\"/></首页></PageHeader>")));
    CKRTPageBandGroup named(&p.exprFormats, &p.formats, &p.options);
    named.loadFromXMLNode(alt.documentElement());
    // Loading without a DisplayType attribute sets pdtNone, although a band group inside a new
    // CKRTPageBands starts as pdtSame.
    EXPECT_EQ(named.displayType(), pdtNone);
    EXPECT_EQ(named.pageBandObj(pbtSamePage)->designMatrixObj()->colCount(), 3);
    EXPECT_EQ(named.pageBandObj(pbtFirstPage)->designMatrixObj()->colCount(), 2);
    // No element names the odd page, so it still has the four columns of a new band.
    EXPECT_EQ(named.pageBandObj(pbtOddPage)->designMatrixObj()->colCount(), 4);
}

TEST(ReportBands, ItemsByNameAndBothKindsThroughTheFile)
{
    Pools p;
    CKRTDetailBand band(&p.exprFormats, &p.formats, &p.options);
    CKRTReportItem *grid = band.addItem(ritGrid);
    CKRTReportItem *table = band.addItem(ritTable);
    grid->setName("Main");
    table->setName("MAIN");
    // The two names differ just in letter case and the lookup ignores case. Of such duplicates the
    // item added later is found.
    EXPECT_EQ(band.itemByName("main"), static_cast<IKRTReportItem *>(table));
    EXPECT_THROW(band.item(2), std::out_of_range);

    QDomDocument doc;
    QDomElement e = doc.createElement("Detail");
    band.saveToXMLNode(e);
    // Both kinds are written under the same tag, so the tag cannot tell them apart. The checks
    // after loading make sure that the item type and the matrix class come back anyway.
    EXPECT_EQ(childTags(e), (QStringList{"Grid", "Grid"}));
    CKRTDetailBand loaded(&p.exprFormats, &p.formats, &p.options);
    loaded.loadFromXMLNode(e);
    ASSERT_EQ(loaded.count(), 2);
    EXPECT_EQ(loaded.itemObj(0)->reportItemType(), ritGrid);
    EXPECT_EQ(loaded.itemObj(1)->reportItemType(), ritTable);
    EXPECT_NE(dynamic_cast<CKRTTableDesignMatrix *>(loaded.itemObj(1)->designMatrixObj()), nullptr);

    // The band operations reach the first item's grid.
    loaded.insertRows(1, 2);
    // Seven rows are the five of a new grid item plus the two inserted.
    EXPECT_EQ(loaded.itemObj(0)->designMatrixObj()->rowCount(), 7);
    loaded.Delete(0);
    // Deleting the first item leaves the table item as the only one.
    EXPECT_EQ(loaded.count(), 1);
    loaded.clear();
    // The band's own matrix is that of its first item, so an empty band has none.
    EXPECT_EQ(loaded.designMatrix(), nullptr);
}

} // namespace krtbands_test
