// Column bands: how the columns of a wide report are cut into pages, fitted to the width, and
// copied band by band; and a merge that a page edge cuts.
#include "krtcellformat.h"
#include "krtpagepatterns.h"
#include "krtpagingfixture.h"
#include <utility>

namespace krtcolumnbands_test {

using namespace krtpagingfixture;

using Bands = QList<std::pair<int, int>>;

TEST(ReportColumnBands, ColumnsAreCutIntoBandsThatFitTheWidth)
{
    const struct {
        const char *name;
        QList<int> widths;  // of columns 1 and on
        int printable;
        bool horzDivide;
        int fit;
        int breakCol;       // a column page break on it, or 0
        Bands bands;
        QList<int> needed;  // the widths the bands need, when checked
    } cases[] = {
        {"all fit", {100, 100, 100}, 400, true, 0, 0, {{1, 3}}, {303}},
        {"two bands", {100, 100, 100}, 250, true, 0, 0, {{1, 2}, {3, 3}}, {202, 101}},
        {"no horizontal division", {100, 100, 100}, 250, false, 0, 0, {{1, 2}}, {}},
        {"a column page break", {100, 100, 100}, 400, true, 0, 1, {{1, 1}, {2, 3}}, {}},
        {"a column wider than the page", {100, 500, 100}, 300, true, 0, 0, {{1, 1}, {2, 2}, {3, 3}}, {}},
        {"hidden columns are skipped", {0, 100, 0, 100}, 150, true, 0, 0, {{2, 3}, {4, 4}}, {}},
        {"fitted into one page", {100, 200, 300}, 400, true, 1, 0, {{1, 3}}, {400}},
        {"fitted into two pages", {100, 100, 100, 100}, 200, true, 2, 0, {{1, 2}, {3, 4}}, {200, 200}},
    };
    for (const auto &c : cases) {
        Report report(c.widths.size() + 1, 2);
        report.option(otHorzDivide)->setAsBoolean(c.horzDivide);
        report.option(otAutoFitToPage)->setAsInteger(c.fit);
        KComPtr<CKRTExtendMatrix> m = report.extend();
        for (int i = 0; i < c.widths.size(); ++i)
            m->setColWidths(i + 1, c.widths[i]);
        if (c.breakCol)
            m->setColPageBreaks(c.breakCol, true);
        krtpaging::applyHidingRule(m);
        CKRTPagePatterns patterns(report.meta, m, c.printable, 400);
        patterns.buildBands();
        Bands bands;
        QList<int> needed;
        for (int b = 0; b < patterns.bandCount(); ++b) {
            bands << std::make_pair(patterns.band(b).firstCol, patterns.band(b).lastCol);
            needed << patterns.neededWidth(b);
        }
        EXPECT_EQ(bands, c.bands) << c.name;
        if (!c.needed.isEmpty()) {
            EXPECT_EQ(needed, c.needed) << c.name;
        }
    }
}

TEST(ReportColumnBands, EachBandIsAPageWithTheFixedColumnsFirst)
{
    MirrorCompiler compiler;
    // Printable width 200: column 1 (fixed, 41 with its line) and 2 on the first page of each
    // page row, 1 and 3 on the second.
    Report report(4, 31);
    report.paper(529, 1270, 0);
    KComPtr<CKRTExtendMatrix> m = report.extend();
    m->setFixedCols(2);
    m->setColWidths(1, 40);
    EXPECT_TRUE(report.run(m));
    ASSERT_EQ(report.pages(), 4);
    for (int k = 0; k < 4; ++k) {
        CKRTPrevMatrix *body = report.grid(k, 2);
        const int first = k < 2 ? 1 : 26;
        ASSERT_GT(body->rowCount(), 1);
        // Column 1 is fixed: it comes first on every page, the band's own columns after it.
        EXPECT_EQ(body->colCount(), 3) << k;
        EXPECT_EQ(body->colWidths(1), 40) << k;
        EXPECT_EQ(body->cellAt(1, 1)->value(), QStringLiteral("r%1c1").arg(first)) << k;
        EXPECT_EQ(body->cellAt(2, 1)->value(), QStringLiteral("r%1c%2").arg(first).arg(k % 2 == 0 ? 2 : 3)) << k;
    }
}

TEST(ReportColumnBands, AMergeCutByThePageEdgeShowsAgainWithRoomForItsText)
{
    MirrorCompiler compiler;
    // Rows 24 to 27 of column 1 are one cell; the page holds 25 rows.
    Report report(3, 31);
    report.body()->merge(1, 24, 1, 27);
    KComPtr<CKRTExtendMatrix> m = report.extend();
    CKRTExtendCell *merged = m->extCell(1, 24);
    ASSERT_EQ(merged->rowSpan(), 4);
    const QString text = QStringLiteral("a merged cell with a text long enough to need many lines of its column");
    merged->setAsString(text);
    EXPECT_TRUE(report.run(m));
    ASSERT_EQ(report.pages(), 2);
    CKRTPrevMatrix *first = report.grid(0, 2);
    CKRTPrevMatrix *second = report.grid(1, 2);
    EXPECT_EQ(first->cellAt(1, 25)->value(), text);
    EXPECT_EQ(second->cellAt(1, 1)->value(), text);
    EXPECT_EQ(first->cellAt(1, 25)->sourceCell(), merged);
    EXPECT_EQ(second->cellAt(1, 1)->sourceCell(), merged);
    // Linked to the same cell: the same merge on both pages, over both rows on the second.
    EXPECT_NE(first->cellAt(1, 24)->mergeID(), 0);
    EXPECT_EQ(second->cellAt(1, 1)->mergeID(), first->cellAt(1, 24)->mergeID());
    EXPECT_EQ(second->cellAt(1, 2)->mergeID(), first->cellAt(1, 24)->mergeID());
    EXPECT_EQ(second->cellAt(2, 1)->mergeID(), 0);
    CKRTCellFormat *f = merged->formatObj();
    QFont font(f->fontName());
    font.setPointSize(f->fontSize());
    const int need = krtpaging::textHeight(text, 100 - 2 * f->leftMargin(), font) + 2 * f->topMargin();
    EXPECT_GT(need, 2 * 18);
    EXPECT_GE(second->rowHeights(1) + second->rowHeights(2), need);
    EXPECT_EQ(second->cellAt(2, 3)->value(), QStringLiteral("r28c2"));
}

} // namespace krtcolumnbands_test
