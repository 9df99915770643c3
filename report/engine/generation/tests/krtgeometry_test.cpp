// Page geometry: the template's paper in pixels with binding and orientation, new result pages
// with their three grids and numbers, where grids are placed and what each page's setting says.
#include "krtattribs.h"
#include "krtcontainerhelper.h"
#include "krterrors.h"
#include "krtpagingfixture.h"

namespace krtgeometry_test {

using namespace krtpagingfixture;

// The scale is 96 pixels for 254 tenths, rounded to the nearest pixel: 1 tenth is 0.38 and gives
// 0, while 2 are 0.76 and give 1. Negative input rounds by size too, so -2 gives -1 where plain
// truncation would give 0. No whole number of tenths lands exactly on half a pixel, so no tie has
// to be settled.
TEST(ReportGeometry, TenthsOfAMillimetreBecomeRoundedPixels)
{
    pagingApp();
    const struct {
        int tenths, pixels;
    } cases[] = {{254, 96}, {2540, 960}, {127, 48}, {1, 0}, {2, 1}, {3, 1}, {0, 0}, {-2, -1}, {-254, -96}};
    for (const auto &c : cases)
        EXPECT_EQ(CKRTContainerHelper::toPixels(c.tenths), c.pixels) << c.tenths;
}

// The paper is 960 x 480 pixels and each margin 96, which leaves 768 x 288. A binding side adds
// its 48 pixels to that one margin and takes them from the printable area: bound left gives 96 +
// 48 = 144 on the left and 768 - 48 = 720 across. Landscape swaps the paper's width and height but
// leaves the margins on their sides.
TEST(ReportGeometry, BindingAndOrientationShapeThePrintableArea)
{
    // Paper 2540 x 1270 with margins of 254 and a binding space of 127.
    const struct {
        const char *name;
        KRTBindSideType side;
        KRTPrinterOrientation orientation;
        int paperWidth, paperHeight, printableWidth, printableHeight, left, right, top, bottom;
    } cases[] = {
        {"portrait", bstNone, poPortrait, 960, 480, 768, 288, 96, 96, 96, 96},
        {"bound left", bstLeft, poPortrait, 960, 480, 720, 288, 144, 96, 96, 96},
        {"bound right", bstRight, poPortrait, 960, 480, 720, 288, 96, 144, 96, 96},
        {"bound top", bstTop, poPortrait, 960, 480, 768, 240, 96, 96, 144, 96},
        {"bound bottom", bstBottom, poPortrait, 960, 480, 768, 240, 96, 96, 96, 144},
        {"landscape", bstNone, poLandscape, 480, 960, 288, 768, 96, 96, 96, 96},
    };
    for (const auto &c : cases) {
        Report report(2, 2);
        report.paper(2540, 1270, 254);
        // The binding space is set in every case, so the rows with bstNone also prove that it
        // counts for nothing until a side is chosen.
        report.setting()->setBindLineSpace(127);
        report.setting()->setBindSide(c.side);
        report.setting()->setOrientation(c.orientation);
        CKRTContainerHelper helper(report.meta, report.container);
        EXPECT_EQ(helper.paperWidth(), c.paperWidth) << c.name;
        EXPECT_EQ(helper.paperHeight(), c.paperHeight) << c.name;
        EXPECT_EQ(helper.printableWidth(), c.printableWidth) << c.name;
        EXPECT_EQ(helper.printableHeight(), c.printableHeight) << c.name;
        EXPECT_EQ(helper.leftMargin(), c.left) << c.name;
        EXPECT_EQ(helper.rightMargin(), c.right) << c.name;
        EXPECT_EQ(helper.topMargin(), c.top) << c.name;
        EXPECT_EQ(helper.bottomMargin(), c.bottom) << c.name;
    }
}

// Numbers go on from the pages the container already holds, and a grid on an earlier page must not
// be counted into a new one.
TEST(ReportGeometry, ANewPageHasExactlyThreeGridsAndItsNumbers)
{
    Report report(2, 2);
    report.option(otBodyLineColor)->setAsInteger(0x12345678);
    report.option(otAllowRePrint)->setAsBoolean(true);
    // A page already there, holding grids of its own.
    report.container->appendPage()->appendGrid();
    CKRTContainerHelper helper(report.meta, report.container);
    // Constructing the helper is enough to carry the reprint option into the container's
    // attributes; no page has been asked for yet.
    EXPECT_TRUE(report.container->containerAttribs().boolValue(2));
    // One page is there already, so the two new ones carry the numbers 2 and 3.
    for (int n = 2; n <= 3; ++n) {
        CKRTPage *page = helper.newPage();
        EXPECT_EQ(helper.currentPage(), page);
        ASSERT_EQ(page->gridCount(), 3);
        for (int g = 0; g < 3; ++g)
            EXPECT_EQ(page->gridAt(g)->boundLineColor(), 0x12345678);
        EXPECT_EQ(page->pageAttribs().intValue(0), n);
        EXPECT_EQ(page->pageAttribs().intValue(1), n);
        EXPECT_EQ(page->pageAttribs().intValue(2), 1);
        EXPECT_EQ(page->pageAttribs().intValue(3), 1);
    }
    // These indexes count from 0, so 2 is the page numbered 3. A page with a single grid has no
    // body grid, and an index past the end answers 0 or null instead of raising.
    EXPECT_EQ(helper.bodyGridCount(2), 1);
    EXPECT_EQ(helper.bodyGridCount(0), 0);
    EXPECT_EQ(helper.bodyGridCount(7), 0);
    EXPECT_EQ(helper.bodyGrid(2, 1), nullptr);
    // The grid is added to the current page, the last one made, and takes the body line colour
    // like the first three.
    helper.newBodyGrid();
    EXPECT_EQ(helper.bodyGridCount(2), 2);
    EXPECT_EQ(helper.bodyGrid(2, 1)->boundLineColor(), 0x12345678);
}

// In pixels the margins are 96 left, 192 right and 48 top and bottom, so 960 - 96 - 192 = 672 can
// be printed across. The body's 203 are two columns of 100 and three lines. What is left over,
// 469, goes wholly to the left of a right-aligned body and half of it, cut to 234, to the left of
// a centred one.
TEST(ReportGeometry, PagesArePlacedOnThePaperAndRecordTheirSetting)
{
    // Paper 2540 x 1270, left margin 254, right 508, others 127; the body is 2 columns of 100
    // (203 pixels with lines) and 60 rows, so two page rows.
    const struct {
        const char *name;
        bool sym;
        KRTBindSideType side;
        KRTPrinterOrientation orientation;
        KRTHorzAlignment align;
        int page;
        int paperWidth, leftMargin, rightMargin, bodyLeft;
    } cases[] = {
        {"plain", false, bstNone, poPortrait, haLeft, 1, 960, 96, 192, 96},
        {"sym, first page row", true, bstNone, poPortrait, haLeft, 0, 960, 96, 192, 96},
        {"sym, second page row", true, bstNone, poPortrait, haLeft, 1, 960, 192, 96, 192},
        {"bound left", false, bstLeft, poPortrait, haGeneral, 0, 960, 144, 192, 144},
        {"landscape", false, bstNone, poLandscape, haLeft, 0, 480, 96, 192, 96},
        // Printable width 672 - 203 left over.
        {"right aligned", false, bstNone, poPortrait, haRight, 0, 960, 96, 192, 96 + 469},
        {"centred", false, bstNone, poPortrait, haCenter, 0, 960, 96, 192, 96 + 234},
    };
    for (const auto &c : cases) {
        MirrorCompiler compiler;
        Report report(3, 61);
        report.paper(2540, 1270, 127);
        report.setting()->setLeftMargin(254);
        report.setting()->setRightMargin(508);
        report.setting()->setSymPageMargin(c.sym);
        report.setting()->setBindSide(c.side);
        report.setting()->setBindLineSpace(127);
        report.setting()->setOrientation(c.orientation);
        report.meta->setHorzAlignment(c.align);
        EXPECT_TRUE(report.run(report.extend())) << c.name;
        // The page index below is valid only if paging made that many pages, so a short run ends
        // the test here.
        ASSERT_GT(report.pages(), c.page) << c.name;
        CKRTPage *page = report.container->pageAt(c.page);
        CKRTPageSetting &s = page->pageSetting();
        EXPECT_EQ(s.paperWidth(), c.paperWidth) << c.name;
        EXPECT_EQ(s.leftMargin(), c.leftMargin) << c.name;
        EXPECT_EQ(s.rightMargin(), c.rightMargin) << c.name;
        // The recorded margins are already swapped for the second page row, so the flag must be
        // off: a reader that honoured it would swap them back.
        EXPECT_FALSE(s.symPageMargin()) << c.name;
        EXPECT_EQ(s.orientation(), c.orientation) << c.name;
        EXPECT_EQ(s.paperNum(), report.setting()->paperNum()) << c.name;
        EXPECT_EQ(report.grid(c.page, 2)->left(), c.bodyLeft) << c.name;
        // The body starts below the page's first grid, so its top is the 48 pixel margin plus that
        // grid's total size.
        EXPECT_EQ(report.grid(c.page, 2)->top(), 48 + report.grid(c.page, 0)->totalSize(1)) << c.name;
    }
}

// Each case leaves nothing in at least one direction: no width, a negative height, margins larger
// than the paper, and margins that use it up exactly. In the last, 200 tenths are 76 pixels and
// the two margins of 100 are 38 each, so the width left is 0 although there is still height.
TEST(ReportGeometry, PaperWithoutAPrintableAreaIsAClearError)
{
    const struct {
        int width, height, margins;
    } cases[] = {{0, 1270, 0}, {2540, -10, 0}, {2540, 1270, 1270}, {200, 1270, 100}};
    for (const auto &c : cases) {
        MirrorCompiler compiler;
        Report report(3, 5);
        report.paper(c.width, c.height, c.margins);
        // It stays empty when nothing is raised, so a run that wrongly succeeds fails the
        // comparison below.
        QString message;
        try {
            report.run(report.extend());
        } catch (const KRTException &e) {
            message = e.message();
        }
        EXPECT_EQ(message, QString::fromUtf8("页面设置错误：纸张减去页边距后没有可打印的区域")) << c.width << "x" << c.height;
        // The refusal must come before the first page is appended.
        EXPECT_EQ(report.pages(), 0);
    }
}

} // namespace krtgeometry_test
