// The preview paper (one page at a zoom with a view per grid) and the preview (paging, zoom
// kinds, double display, the paper cache, clicks, host callbacks and painting for printing),
// with the pictures users see compared against reviewed golden images.
#include "krtimage.h"
#include "krtpagesetting.h"
#include "krtpreview.h"
#include "krtpreviewtestkit.h"
#include "krtwrappers.h"
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QPainter>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace krtpreview_test {

using namespace krtpreviewtestkit;

// A page as the builder leaves it: a title grid, a header grid and a body grid with merged
// header cells, tree rows and thick outer lines.
void fillOrderPage(CKRTPageContainer *c, int number)
{
    // Builds the page with three grids in the order title, header, body, and
    // OfThreeGridsTheFirstTwoHaveNoLinesAndLieAbove relies on that order: views 0 and 1 are the
    // bands, view 2 is the body. PrintPaintsThePageGridsOntoTheHostsPainter reads pixels at the
    // places set here, so a moved or resized grid needs new numbers there too.
    CKRTPage *page = addPage(c);
    // Two columns and two rows of size 0, of which only index 1 is given a size, so the single
    // cell (1, 1) fills the whole 600 by 40 band.
    CKRTPrevMatrix *title = addGrid(page, 2, 2, 0, 0);
    title->setColWidths(1, 600);
    title->setRowHeights(1, 40);
    title->setLeft(97);
    title->setTop(60);
    title->cellAt(1, 1)->setValue(QString::fromUtf8("订单明细"));
    title->cellAt(1, 1)->format().setFontSize(16);
    title->cellAt(1, 1)->format().setHorzAlignment(KRTHorzAlignment(2));
    CKRTPrevMatrix *head = addGrid(page, 2, 2, 0, 0);
    head->setColWidths(1, 600);
    head->setRowHeights(1, 22);
    head->setLeft(97);
    head->setTop(104);
    head->cellAt(1, 1)->setValue(QString::fromUtf8("第%1页").arg(number));
    // Column 0 and row 0 are set to zero size below, which leaves three columns of 200. They add
    // up to 600, so the body runs from 97 to 697 and lines up with both bands above it.
    CKRTPrevMatrix *body = addGrid(page, 4, 6, 200, 24);
    body->setColWidths(0, 0);
    body->setRowHeights(0, 0);
    body->setLeft(97);
    body->setTop(130);
    for (int col = 1; col < 4; ++col)
        for (int row = 1; row < 6; ++row)
            setLines(body, col, row, 1, 1, 1, 1);
    // Cells are addressed by column, then row. The two cells share merge ID 1, so the first
    // heading covers columns 1 and 2 and the amount heading stays alone in column 3.
    body->cellAt(1, 1)->setMergeID(1);
    body->cellAt(2, 1)->setMergeID(1);
    body->cellAt(1, 1)->setValue(QString::fromUtf8("订单"));
    body->cellAt(3, 1)->setValue(QString::fromUtf8("金额"));
    for (int row = 2; row < 6; ++row) {
        // Row 2 is level 0 and rows 3 to 5 are level 1, which makes row 2 the parent of the three
        // rows after it in the row tree.
        body->setRowLevels(row, row == 2 ? 0 : 1);
        body->cellAt(1, row)->setValue(QString::fromUtf8("行%1").arg(row - 1));
        // The amount follows from the row index: row 2 shows 25.00 and row 5 shows 62.50.
        body->cellAt(3, row)->setValue(QString::number(12.5 * row, 'f', 2));
        body->cellAt(3, row)->format().setHorzAlignment(KRTHorzAlignment(1));
    }
    body->cellAt(3, 5)->format().setBackColor(0xFFCCEEFFu);
    // Must come after the loop that gives the body cells lines of 1, because it sets the last row
    // again with 2 as its fourth width. In the other order that loop would overwrite it.
    for (int col = 1; col < 4; ++col)
        setLines(body, col, 5, 1, 1, 1, 2);
}

// Members are destroyed in reverse order: the host goes first and takes the paper, its child, with
// it, then the background and last the pages. The paper therefore does not outlive the background
// and the container it was given.
struct PaperFixture {
    Container container;
    KRTGridBackground background;
    // The comma expression runs app() before the widget is created, since Qt needs an application
    // object before the first QWidget. The constructor body would be too late for this, as members
    // are initialized before it.
    std::unique_ptr<QWidget> host{(app(), new QWidget)};
    CKRTPaper *paper = nullptr;
    PaperFixture()
    {
        app();
        paper = new CKRTPaper(&background, host.get());
    }
};

TEST(ReportPaper, SetPageIndexKeepsThePageForTheSameOrABadIndex)
{
    PaperFixture f;
    addNumberedPages(f.container.p, 2);
    f.paper->setPageContainer(f.container.p);
    f.paper->setPageIndex(0);
    ASSERT_EQ(f.paper->pageIndex(), 0);
    // A copy of the view pointers, so that comparing it with the later list shows whether the
    // paper still holds the same views.
    const std::vector<KRTTableView *> views = f.paper->views();
    ASSERT_EQ(views.size(), 1u);
    // 0 is the page already shown, -1 lies below the range, and 2 is the first index past two
    // pages.
    for (int bad : {0, -1, 2, 1000}) {
        f.paper->setPageIndex(bad);
        EXPECT_EQ(f.paper->pageIndex(), 0) << bad;
        EXPECT_EQ(f.paper->views(), views) << "views rebuilt for " << bad;
    }
    // A valid index must still be accepted after the rejected ones.
    f.paper->setPageIndex(1);
    EXPECT_EQ(f.paper->pageIndex(), 1);
}

TEST(ReportPaper, ZoomIsKeptWithinItsRange)
{
    // The zoom is held between 20 and 200, so 10 is stored as 20 and 300 as 200. With setFixed100
    // on, the request for 50 gives 100 both as the stored and as the effective zoom.
    const struct {
        bool fixed100;
        int asked, stored, effective;
    } cases[] = {{false, 10, 20, 20}, {false, 300, 200, 200}, {false, 150, 150, 150}, {true, 50, 100, 100}};
    for (const auto &c : cases) {
        PaperFixture f;
        f.paper->setFixed100(c.fixed100);
        f.paper->setZoom(c.asked);
        EXPECT_EQ(f.paper->zoom(), c.stored) << c.asked;
        EXPECT_EQ(f.paper->effectiveZoom(), c.effective) << c.asked;
    }
}

TEST(ReportPaper, ThePaperHasThePageSizeAtTheZoom)
{
    PaperFixture f;
    // The width a paper reports before it has any page.
    EXPECT_EQ(f.paper->paperWidth(), 794);
    addNumberedPages(f.container.p, 1);
    f.paper->setPageContainer(f.container.p);
    // Set before a page is chosen, so the page built by setPageIndex must pick up a zoom that is
    // already in place.
    f.paper->setZoom(50);
    f.paper->setPageIndex(0);
    // Only the widget's size follows the zoom. At 50 the widget is 397 wide, while paperWidth()
    // stays at the unscaled 797 and the background's width is 2 more.
    EXPECT_EQ(f.paper->size(), QSize(397, 561));
    EXPECT_EQ(f.paper->paperWidth(), 797);
    EXPECT_EQ(f.background.paperWidth(), 799);
}

TEST(ReportPaper, OfThreeGridsTheFirstTwoHaveNoLinesAndLieAbove)
{
    PaperFixture f;
    fillOrderPage(f.container.p, 1);
    f.paper->setPageContainer(f.container.p);
    f.paper->setPageIndex(0);
    const std::vector<KRTTableView *> &views = f.paper->views();
    ASSERT_EQ(views.size(), 3u);
    for (int i : {0, 1}) {
        EXPECT_FALSE(views[size_t(i)]->showGrid()) << i;
        EXPECT_FALSE(views[size_t(i)]->drawTopAndLeftBorderLineEnabled()) << i;
        EXPECT_EQ(views[size_t(i)]->gridLineWidth(), 0) << i;
    }
    EXPECT_TRUE(views[2]->showGrid());
    EXPECT_EQ(views[2]->gridLineWidth(), 1);
    // Qt paints sibling widgets in the order of the child list, and raise() moves a widget to its
    // end, so a higher index means that the view lies on top.
    const QObjectList order = f.paper->children();
    EXPECT_GT(order.indexOf(views[0]), order.indexOf(views[2])) << "raised above the body";
    EXPECT_GT(order.indexOf(views[1]), order.indexOf(views[2]));
    // At zoom 100 the view sits exactly at the left and top set on the grid.
    EXPECT_EQ(views[2]->pos(), QPoint(97, 130));
}

// Records the values it is asked to draw and paints nothing, so the colour found in the cell comes
// from the back image in both rounds.
struct Drawer : KRTVectorDrawEvent {
    QVector<QByteArray> values;
    void draw(QPainter *, const QRect &, const QVariant &value) override { values << value.toByteArray(); }
};

TEST(ReportPaper, AVectorGraphicCellWithoutAHandlerPaintsOnlyItsBackImage)
{
    QTemporaryDir dir;
    QImage blue(8, 8, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    const QString file = dir.filePath("back.png");
    ASSERT_TRUE(blue.save(file));
    CKRTImage picture;
    picture.loadFromFile(file);
    for (bool withHandler : {false, true}) {
        PaperFixture f;
        CKRTPrevMatrix *g = addGrid(addPage(f.container.p), 2, 2);
        g->cellAt(1, 1)->setBackImage(picture.text());
        g->cellAt(1, 1)->setDataType(rdtVectorGraphic);
        g->cellAt(1, 1)->setValue("M0,0L9,9");
        Drawer drawer;
        if (withHandler)
            f.paper->setVectorDrawHandler(&drawer);
        f.paper->setPageContainer(f.container.p);
        f.paper->setPageIndex(0);
        KRTTableView *view = f.paper->views()[0];
        QImage canvas(40, 20, QImage::Format_ARGB32);
        canvas.fill(Qt::white);
        {
            QPainter p(&canvas);
            // The signal is emitted by hand, so the cell painting runs without showing a widget.
            // The slots are in the same thread and have finished when the emit returns. The inner
            // block then ends the painter before the canvas is read.
            Q_EMIT view->onAfterDrawCellBackImage(&p, QRect(0, 0, 40, 20), view->model()->index(1, 1));
        }
        // The centre of the 40 by 20 rectangle, a point that an unscaled 8 by 8 picture drawn at
        // the corner would not reach.
        EXPECT_EQ(QColor(canvas.pixel(20, 10)), QColor(Qt::blue)) << withHandler;
        EXPECT_EQ(drawer.values, withHandler ? QVector<QByteArray>{"M0,0L9,9"} : QVector<QByteArray>{});
    }
}

// Sizes and grids from a damaged file: the paper stays within what a widget can be.
TEST(ReportPaper, AnExtremePageIsClippedNotAllocated)
{
    PaperFixture f;
    // One side is far too large and the other negative, so a single page exercises both limits:
    // the width is capped and the height becomes 0.
    CKRTPage *page = addPage(f.container.p, 2000000000, -5);
    CKRTPrevMatrix *g = addGrid(page, 2, 2);
    g->setColWidths(1, 2000000000);
    g->setRowHeights(1, 2000000000);
    // A second grid that is given no cells or sizes here; it must still get a view, hence the two
    // views expected below.
    page->appendGrid();
    f.paper->setPageContainer(f.container.p);
    f.paper->setZoom(200);
    f.paper->setPageIndex(0);
    // The cap applies to the unscaled side, and zoom 200 may double it, hence the factor 2.
    EXPECT_LE(f.paper->width(), 2 * CKRTPaper::maxPaperSide);
    EXPECT_EQ(f.paper->height(), 0);
    EXPECT_EQ(f.background.picture(), nullptr);
    ASSERT_EQ(f.paper->views().size(), 2u);
    // QWIDGETSIZE_MAX is the largest size Qt allows for a widget; the column of 2000000000 must be
    // cut down to it.
    EXPECT_LE(f.paper->views()[0]->width(), QWIDGETSIZE_MAX);
}

TEST(ReportPaper, TheFirstOrderPageAt100LooksAsReviewed)
{
    PaperFixture f;
    fillOrderPage(f.container.p, 1);
    f.paper->setPageContainer(f.container.p);
    f.paper->setPageIndex(0);
    // The host takes the paper's size so that it does not cut off any of the paper when shown.
    f.host->resize(f.paper->size());
    f.host->show();
    const QImage shot = f.paper->grab().toImage();
    saveShot(shot, "paper-100.png");
    expectGolden(shot, QStringLiteral("preview_paper_100.png"));
}

// A preview in a host widget, already showing its first page when the test body starts. The widget
// gets its size before preview() runs, because the fitting zoom kinds are worked out from that
// size.
struct PreviewFixture {
    Container container;
    std::unique_ptr<QWidget> host{(app(), new QWidget)};
    CKRTPreview *preview = nullptr;
    explicit PreviewFixture(int pages = 3, QSize size = QSize(900, 1200))
    {
        app();
        preview = new CKRTPreview(host.get());
        preview->resize(size);
        host->resize(size);
        addNumberedPages(container.p, pages);
        preview->containers()->add(container.p);
        preview->preview();
    }
    ~PreviewFixture()
    {
        // The host goes first and deletes the preview with it; flushDeletes() then carries out the
        // deletions still pending. Both happen before the container member is destroyed, so the
        // pages are still there while papers go away.
        host.reset();
        flushDeletes();
    }
};

TEST(ReportPreview, ZoomKindsFitTheWidgetToThePages)
{
    PreviewFixture f;
    ASSERT_FALSE(f.preview->papers().isEmpty());
    // Kind 3 fits the width: a page of 797 at 106 percent is about 845 wide and fits into the
    // widget's 900 with some margin left.
    f.preview->zoom(3);
    EXPECT_EQ(f.preview->pageWidth(), 797);
    EXPECT_EQ(f.preview->scale(), 106);
    // The row count of 0 is taken as 1. The fit is worked out again without another zoom() call:
    // two pages at 52 percent take about 829 of the 900.
    f.preview->setLayOuts(2, 0);
    EXPECT_EQ(f.preview->layOutCols(), 2);
    EXPECT_EQ(f.preview->layOutRows(), 1);
    EXPECT_EQ(f.preview->scale(), 52);
    f.preview->zoom(5);
    EXPECT_EQ(f.preview->scale(), 52);
    EXPECT_EQ(f.preview->rememberedScale(), 52);
    f.preview->zoom(6);
    EXPECT_EQ(f.preview->scale(), 52);
}

TEST(ReportPreview, BeforeAnyPaperThePageSizeIsUnknown)
{
    // With no paper there is no page size to fit, so the result is an end of the zoom range: 20
    // for kinds 3 and 4, 200 for kind 5.
    const struct {
        int type, scale;
    } cases[] = {{3, 20}, {4, 20}, {5, 200}};
    for (const auto &c : cases) {
        app();
        CKRTPreview preview(nullptr);
        preview.resize(900, 1200);
        preview.zoom(c.type);
        EXPECT_EQ(preview.scale(), c.scale) << c.type;
    }
}

TEST(ReportPreview, ClicksSwitchBetween100AndTheRememberedZoom)
{
    PreviewFixture f;
    f.host->show();
    QSignalSpy spy(f.preview, &CKRTPreview::curZoomScale);
    // The preview starts at 100 and remembers 83 without any zoom call in this test, so the first
    // click goes to 83, the second back to 100 and the third to 83 again.
    for (int expected : {83, 100, 83}) {
        ASSERT_FALSE(f.preview->papers().isEmpty());
        // The paper is looked up again for each click, so no pointer from before the previous
        // click and its flushed deletions is used.
        QTest::mouseClick(f.preview->papers().last(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
        flushDeletes();
        EXPECT_EQ(f.preview->scale(), expected);
        EXPECT_EQ(spy.last().at(0).toInt(), expected);
    }
    // The paper itself has followed the preview's scale.
    EXPECT_EQ(f.preview->papers().last()->zoom(), 83);
}

TEST(ReportPreview, PagingMovesByPagesAndStopsAtTheEnds)
{
    // Two up, a step is two pages (0 to 2, 3 to 1), and page 1 stays put because there is no full
    // step before it. With a 2 by 2 layout the last group starts at (10 - 1) / 4 * 4 = 8 for 10
    // pages and at 4 for 8 pages. The ends differ: a move down past the end leaves the index at 7,
    // while a move up past the start goes to 0. An index set directly is clamped to the first or
    // last page.
    const struct {
        const char *what;
        int pages;
        bool twoUp;
        int cols, rows;
        int from;
        std::function<void(CKRTPreview *)> step;
        int expected;
    } cases[] = {
        {"next, two up", 6, true, 1, 1, 0, [](CKRTPreview *p) { p->pageNext(); }, 2},
        {"previous on page 1, two up", 6, true, 1, 1, 1, [](CKRTPreview *p) { p->pagePre(); }, 1},
        {"previous, two up", 6, true, 1, 1, 3, [](CKRTPreview *p) { p->pagePre(); }, 1},
        {"next on the last page", 3, false, 1, 1, 2, [](CKRTPreview *p) { p->pageNext(); }, 2},
        {"last, 10 pages by 4", 10, false, 2, 2, 0, [](CKRTPreview *p) { p->pageLast(); }, 8},
        {"last, 8 pages by 4", 8, false, 2, 2, 0, [](CKRTPreview *p) { p->pageLast(); }, 4},
        {"down beyond the end", 10, false, 2, 2, 7, [](CKRTPreview *p) { p->pageDown(); }, 7},
        {"up below the start", 10, false, 2, 2, 3, [](CKRTPreview *p) { p->pageUp(); }, 0},
        {"first", 10, false, 1, 1, 5, [](CKRTPreview *p) { p->pageFirst(); }, 0},
        {"index -3", 5, false, 1, 1, 2, [](CKRTPreview *p) { p->setPageIndex(-3); }, 0},
        {"index 1000", 5, false, 1, 1, 2, [](CKRTPreview *p) { p->setPageIndex(1000); }, 4},
    };
    for (const auto &c : cases) {
        PreviewFixture f(c.pages);
        f.preview->setDoubleDisplay(c.twoUp);
        f.preview->setLayOuts(c.cols, c.rows);
        f.preview->setPageIndex(c.from);
        // Display mode and layout are set before the start page, and this makes sure the start
        // page was taken as given, also when it is not the first of a group, such as 7 with four
        // pages shown.
        ASSERT_EQ(f.preview->pageIndex(), c.from) << c.what;
        c.step(f.preview);
        EXPECT_EQ(f.preview->pageIndex(), c.expected) << c.what;
    }
}

TEST(ReportPreview, BeyondSixteenPapersTheFourOldestGo)
{
    PreviewFixture f(40);
    QList<CKRTPaper *> before = f.preview->papers();
    int drops = 0;
    for (int page = 1; page < 40; ++page) {
        f.preview->setPageIndex(page);
        const QList<CKRTPaper *> now = f.preview->papers();
        EXPECT_LE(now.size(), CKRTPreview::maxCachedPapers) << page;
        // A list that got shorter although another page was visited shows that papers were
        // dropped. The list is ordered by age, so the first four must be gone and the fifth must
        // remain.
        if (now.size() < before.size()) {
            ++drops;
            for (int k = 0; k < 4; ++k)
                EXPECT_FALSE(now.contains(before[k])) << page;
            EXPECT_TRUE(now.contains(before[4])) << page;
        }
        // The pointers kept here may belong to papers that flushDeletes() destroys next. They are
        // only compared, never dereferenced.
        before = now;
        flushDeletes();
    }
    // Without this the test would pass even if no paper was ever dropped, since the checks on the
    // dropped ones would not run.
    EXPECT_GE(drops, 2);
}

TEST(ReportPreview, TheAlignValueStaysFive)
{
    app();
    KComPtr<CKRTPreviewImpl> impl(new CKRTPreviewImpl(nullptr));
    EXPECT_EQ(int(impl->align()), 5);
    // Setting another value is accepted without effect: the getter still answers 5.
    impl->setAlign(KRTAlign(1));
    EXPECT_EQ(int(impl->align()), 5);
    // With no pages at all the preview still counts as being on its first page.
    EXPECT_TRUE(impl->firstPage());
    EXPECT_EQ(impl->theme(), QString());
    EXPECT_FALSE(impl->print(QStringLiteral("printer")));
}

// A host callback that calls back into the preview while it rebuilds.
struct Reentrant : IKRTNotifyEvent {
    IKRTPreview *preview = nullptr;
    int calls = 0;
    void notify(quintptr) override
    {
        // The nested preview() notifies this object again, so only the first call may start one;
        // otherwise the recursion would not end. The outer preview() makes call 1, the nested one
        // call 2, hence the expected count of 2.
        if (++calls == 1)
            preview->preview();
        preview->setPageIndex(1);
    }
};

TEST(ReportPreview, AHostCallbackMayCallThePreviewAgain)
{
    app();
    Container container;
    addNumberedPages(container.p, 3);
    KComPtr<CKRTPreviewImpl> impl(new CKRTPreviewImpl(nullptr));
    impl->widget()->resize(900, 1200);
    KComPtr<IKRTPageContainers>(impl->pageContainers(), true)->add(container.p);
    Reentrant hook;
    hook.preview = impl;
    impl->setOnPreview(&hook);
    impl->preview();
    EXPECT_EQ(hook.calls, 2);
    // Both notifications ask for page 1, and the rebuild that goes on after the callback must not
    // reset it. With three pages, index 1 is not the last.
    EXPECT_EQ(impl->pageIndex(), 1);
    EXPECT_FALSE(impl->lastPage());
    flushDeletes();
}

TEST(ReportPreview, ContainerHandlesTheHostDropsLeaveTheListToThePreview)
{
    app();
    Container container;
    addNumberedPages(container.p, 2);
    KComPtr<CKRTPreviewImpl> impl(new CKRTPreviewImpl(nullptr));
    impl->widget()->resize(900, 1200);
    CKRTPageContainers *list = impl->widget()->containers();
    // Taken before any wrapper exists. The wrappers live in the inner block, so the count is
    // compared only after each of them has given up its reference.
    const int32_t held = list->refCount();
    {
        KRTPreview host(static_cast<IKRTPreview *>(static_cast<CKRTPreviewImpl *>(impl)));
        host.pageContainers().add(KRTPageContainer(container.p));
        EXPECT_EQ(host.pageContainers().pageCount(), 2);
    }
    EXPECT_EQ(list->refCount(), held);
    // Containers and pages read back through the host's wrappers are lent, not handed over.
    const int32_t listed = container->refCount();
    {
        KRTPreview host(static_cast<IKRTPreview *>(static_cast<CKRTPreviewImpl *>(impl)));
        // Three rounds let a reference gained or lost per call add up, so it shows clearly in the
        // count compared afterwards.
        for (int k = 0; k < 3; ++k) {
            EXPECT_TRUE(host.pageContainers().items(0));
            EXPECT_TRUE(host.pageContainers().itemsByPageIndex(1));
            EXPECT_TRUE(host.pageContainers().pageByIndex(1));
        }
    }
    EXPECT_EQ(container->refCount(), listed);
    // The list must still work once the host's wrappers are gone: both pages can be shown and the
    // last has index 1.
    impl->preview();
    EXPECT_TRUE(impl->firstPage());
    EXPECT_FALSE(impl->lastPage());
    impl->pageLast();
    EXPECT_EQ(impl->pageIndex(), 1);
    flushDeletes();
}

// The preview as the paper source of pages it lists: told of a refill it shows them again
// without listing them twice, told of new pages they replace its first; and what it registers
// does not keep it alive, so preview and pages go once the host lets go of both.
TEST(ReportNewPaper, ThePreviewShowsRefilledPagesAndItsPaperSourceHoldsNoReferenceOnIt)
{
    app();
    auto *impl = new CKRTPreviewImpl(nullptr);
    // The reference is held by hand and not by a KComPtr, so that the result of the final
    // Release() can be checked. The pages container is handled the same way.
    impl->AddRef();
    impl->widget()->resize(900, 1200);
    // Registers the preview's paper source with the pages, as a host does.
    auto registerWith = [impl](CKRTPageContainer *c) {
        IKRTAllocNewPaperEvent *source = nullptr;
        ASSERT_EQ(impl->QueryInterface(IID_IKRTAllocNewPaperEvent, reinterpret_cast<void **>(&source)), S_OK);
        c->setOnAllocNewPaper(source);
        // Gives back the reference that QueryInterface added. From here on a container has to
        // manage with a plain registration, which the Release() result of 0 further down depends
        // on.
        source->Release();
    };
    Container other, fresh;
    addNumberedPages(other.p, 3);
    addNumberedPages(fresh.p, 1);
    auto *pages = new CKRTPageContainer;
    pages->AddRef();
    addNumberedPages(pages, 2);
    for (CKRTPageContainer *c : {other.p, fresh.p, pages})
        registerWith(c);
    CKRTPageContainers *list = impl->widget()->containers();
    list->add(other.p);
    list->add(pages);
    impl->preview();
    // The container grows from two pages to four while it is already listed, so the notification
    // must refresh it and not add a second entry.
    addNumberedPages(pages, 2);
    pages->notifyAllocNewPaper();
    EXPECT_EQ(list->count(), 2);
    impl->pageLast();
    // Three pages of the first container and four of the refilled one make seven, so the last
    // index is 6.
    EXPECT_EQ(impl->pageIndex(), 3 + 4 - 1);

    // This container was never added to the list. Announcing it removes the first entry, so the
    // refilled pages move up to place 0 and the new ones follow at place 1.
    fresh->notifyAllocNewPaper();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->items(0), static_cast<IKRTPageContainer *>(pages));
    EXPECT_EQ(list->items(1), static_cast<IKRTPageContainer *>(fresh.p));

    // Three containers still have the preview registered as their paper source, yet the count
    // reaches 0, so none of those registrations holds a reference.
    EXPECT_EQ(impl->Release(), 0u);
    flushDeletes();
    // The last reference: the preview's list let go of the pages, and they tell nobody now.
    pages->notifyAllocNewPaper();
    EXPECT_EQ(pages->Release(), 0u);
}

// Appends a mark to the cell text, which makes it visible in the model's data whether the handler
// was asked.
struct Tagger : KRTQueryCellValueEvent {
    void onQueryCellValue(int, int, QVariant &value) override { value = value.toString() + "#"; }
};

TEST(ReportPreview, AHandlerTheHostDestroysFirstLeavesEveryView)
{
    PreviewFixture f;
    auto handler = std::make_unique<Tagger>();
    // Added after the fixture has built its papers, so the handler must also reach views that
    // already exist.
    f.preview->addCellValueEvent(handler.get());
    ASSERT_FALSE(f.preview->papers().isEmpty());
    KRTTableView *view = f.preview->papers().first()->views()[0];
    EXPECT_EQ(view->model()->index(1, 1).data().toString(), "1#");
    EXPECT_EQ(CKRTPreview::lastCellValueEvent(), handler.get());
    // The handler is destroyed without being removed first. Its end must take it out of the event
    // list of every view, or the next read of a cell would call a dead object.
    handler.reset();
    EXPECT_EQ(CKRTPreview::lastCellValueEvent(), nullptr);
    for (CKRTPaper *paper : f.preview->papers())
        for (KRTTableView *v : paper->views())
            EXPECT_EQ(v->gridSource()->queryCellValueEvents().count(), 0);
    EXPECT_EQ(view->model()->index(1, 1).data().toString(), "1");
    // Painting reads the cells again, this time through the real drawing path and without the
    // handler.
    f.host->show();
    EXPECT_FALSE(f.preview->grab().isNull());
}

TEST(ReportPreview, PrintPaintsThePageGridsOntoTheHostsPainter)
{
    Container container;
    fillOrderPage(container.p, 1);
    app();
    CKRTPreview preview(nullptr);
    preview.resize(900, 1200);
    preview.containers()->add(container.p);
    preview.preview();
    QImage sheet(800, 1130, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    {
        QPainter painter(&sheet);
        preview.print(&painter, 0);
    }
    saveShot(sheet, "print.png");
    // The body's outer frame at its place on the page, and text in the title band.
    EXPECT_GT(darkInRow(sheet, 130, 97, 697), 500);
    // The title band covers y 60 to 99, its top of 60 plus its height of 40. Its grid draws no
    // lines, so the ink counted there comes from the text.
    int titleInk = 0;
    for (int y = 60; y < 100; ++y)
        titleInk += darkInRow(sheet, y, 97, 697);
    EXPECT_GT(titleInk, 30);
    // The paper used for printing is removed by a deferred delete, so this has to run before the
    // child papers are counted; after it only the papers the preview lists may remain.
    flushDeletes();
    EXPECT_EQ(preview.findChildren<CKRTPaper *>().size(), preview.papers().size()) << "the print paper is gone";
}

TEST(ReportPreview, TwoPagesSideBySideLookAsReviewed)
{
    app();
    Container container;
    fillOrderPage(container.p, 1);
    fillOrderPage(container.p, 2);
    std::unique_ptr<QWidget> host(new QWidget);
    auto *preview = new CKRTPreview(host.get());
    host->resize(1100, 700);
    preview->resize(1100, 700);
    preview->containers()->add(container.p);
    preview->setDoubleDisplay(true);
    preview->preview();
    // At 60 percent two pages of 797 take about 956 of the widget's 1100, so both are fully
    // visible side by side.
    preview->setScale(60);
    host->show();
    ASSERT_EQ(preview->visiblePages(), (QVector<int>{0, 1}));
    const QImage shot = preview->grab().toImage();
    saveShot(shot, "preview-double.png");
    expectGolden(shot, QStringLiteral("preview_double_60.png"));
    // Deletes the preview and its papers, and then the pending deletions, while the container is
    // still alive.
    host.reset();
    flushDeletes();
}

} // namespace krtpreview_test
