// The page grid widget: sizes from the grid, exact zooming, cell values and handlers, the
// background behind cells, clicks; and its borders around cells and merged areas, by pixels.
#include "krtpagesetting.h"
#include "krtpreviewtestkit.h"
#include "krttableview.h"
#include <QHeaderView>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace krttableview_test {

using namespace krtpreviewtestkit;

// Drives a grid view inside a hidden or shown host widget and compares its sizes, model values,
// signals and painted pixels with values worked out by hand. A test puts a grid on a page, show()
// gives it to a new view and fits that view, and widths() and heights() then read the sizes back
// from the view, so they need show() first. The border tests build on the same fixture: they set
// cell lines and merge ids on the grid, paint once, and look for dark pixels at positions relative
// to the view's own column and row positions.
struct Fixture {
    Container container;
    CKRTPage *page;
    CKRTPrevMatrix *grid = nullptr;
    // Declared after the container, so it is destroyed first: the view, a child of this widget, is
    // gone before the pages and the grid it displays.
    std::unique_ptr<QWidget> host;
    KRTTableView *view = nullptr;

    // The comma expression runs app() before the widget is constructed, since a QWidget needs an
    // existing QApplication.
    Fixture() : page(addPage(container.p)), host((app(), new QWidget))
    {
        app();
        host->resize(600, 400);
    }
    KRTTableView *show(CKRTPrevMatrix *g)
    {
        // Kept because widths() and heights() take their counts from the grid, while the sizes
        // themselves come from the view.
        grid = g;
        view = new KRTTableView(host.get());
        view->setMatrix(g);
        view->fitToContents();
        return view;
    }
    QVector<int> widths() const
    {
        QVector<int> out;
        for (int c = 0; c < grid->colCount(); ++c)
            out << view->cellWidth(c);
        return out;
    }
    QVector<int> heights() const
    {
        QVector<int> out;
        for (int r = 0; r < grid->rowCount(); ++r)
            out << view->cellHeight(r);
        return out;
    }
};

TEST(ReportTableView, AGridWithoutRowsSetsNoColumnWidth)
{
    Fixture f;
    CKRTPrevMatrix *g = addGrid(f.page, 3, 0, 57);
    KRTTableView *v = f.show(g);
    const int initial = v->horizontalHeader()->defaultSectionSize();
    // Without this check the loop below could pass by chance, if the header's default happened to
    // equal the 57 given to the grid.
    ASSERT_NE(initial, 57);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(v->columnWidth(c), initial) << c;
}

TEST(ReportTableView, ZoomingAwayAndBackRestoresTheSizesTakenAt100)
{
    Fixture f;
    CKRTPrevMatrix *g = addGrid(f.page, 4, 4);
    // Uneven sizes with a zero in each direction: hidden columns and rows have to come back as 0,
    // and odd sizes would reveal any rounding carried from one zoom to the next.
    const int w[] = {13, 7, 0, 21};
    const int h[] = {0, 11, 19, 5};
    for (int i = 0; i < 4; ++i) {
        g->setColWidths(i, w[i]);
        g->setRowHeights(i, h[i]);
    }
    KRTTableView *v = f.show(g);
    v->setGridLineWidthKept(1);
    v->move(33, 17);
    const QVector<int> widths = f.widths();
    const QVector<int> heights = f.heights();
    ASSERT_EQ(widths, (QVector<int>{13, 7, 0, 21}));
    for (int there : {50, 37, 150, 200, 5}) {
        v->setZoom(there);
        EXPECT_EQ(v->zoom(), there);
        // Proves that the zoom changed something; otherwise coming back to 100 would show nothing.
        EXPECT_NE(f.widths(), widths) << there;
        v->setZoom(100);
        EXPECT_EQ(f.widths(), widths) << there;
        EXPECT_EQ(f.heights(), heights) << there;
        EXPECT_EQ(v->gridLineWidth(), 1) << there;
        EXPECT_EQ(v->pos(), QPoint(33, 17)) << there;
    }
    // Going from one zoom to another starts from the sizes at 100 again.
    v->setZoom(50);
    const QVector<int> atHalf = f.widths();
    v->setZoom(150);
    v->setZoom(50);
    EXPECT_EQ(f.widths(), atHalf);
    // The position scales with the zoom as well, from the one at 100: 33 and 17 halve to 16.5 and
    // 8.5, which round up to 17 and 9. The detour over 150 leaves no trace in it.
    EXPECT_EQ(v->pos(), QPoint(17, 9));
}

TEST(ReportTableView, TheSmallestZoomIsFive)
{
    // Requests below 5, negative ones included, end at 5, while 5 and 6 are taken as they are. The
    // row starting at 5 and asking for 4 covers a request that is raised to the zoom already set.
    const struct {
        int from, asked, expected;
    } cases[] = {{100, 3, 5}, {100, 5, 5}, {5, 4, 5}, {100, 6, 6}, {50, -20, 5}};
    for (const auto &c : cases) {
        Fixture f;
        KRTTableView *v = f.show(addGrid(f.page, 3, 3, 40, 20));
        v->setZoom(c.from);
        const QVector<int> before = f.widths();
        v->setZoom(c.asked);
        EXPECT_EQ(v->zoom(), c.expected) << c.from << " " << c.asked;
        // True for the row {5, 4, 5} alone: there the widths must stay exactly as they were.
        if (c.from == c.expected) {
            EXPECT_EQ(f.widths(), before) << "nothing happens at " << c.from;
        }
    }
}

// Worked by hand from the distribution rules: the columns keep their lines out of the
// scaling, the rows scale theirs, and the extra pixels start at column 0 but at row 1.
TEST(ReportTableView, ZoomDistributesExactPixels)
{
    // At 50 the columns 7, 7, 7 share 10 pixels: three each, and the one left over goes to column
    // 0, giving 4, 3, 3. At 200 a column of 3 becomes 6, but a row of 3 is scaled with its line:
    // (3 + 1) * 2 = 8, less the line of 1, is 7. A size of 0 stays 0 in both directions.
    const struct {
        QVector<int> sizes;
        int zoom;
        QVector<int> columns, rows;
    } cases[] = {
        {{10, 10, 10}, 50, {5, 5, 5}, {4, 4, 4}},
        {{7, 7, 7}, 50, {4, 3, 3}, {3, 3, 3}},
        {{10, 0, 10}, 150, {15, 0, 15}, {15, 0, 15}},
        {{3, 3, 3, 3}, 200, {6, 6, 6, 6}, {7, 7, 7, 7}},
    };
    for (const auto &c : cases) {
        Fixture f;
        const int n = c.sizes.size();
        CKRTPrevMatrix *g = addGrid(f.page, n, n);
        for (int i = 0; i < n; ++i) {
            g->setColWidths(i, c.sizes[i]);
            g->setRowHeights(i, c.sizes[i]);
        }
        KRTTableView *v = f.show(g);
        // Set before the zoom because the line width enters the row sizes: with another width the
        // expected rows would differ.
        v->setGridLineWidthKept(1);
        v->setZoom(c.zoom);
        EXPECT_EQ(f.widths(), c.columns) << c.zoom;
        EXPECT_EQ(f.heights(), c.rows) << c.zoom;
    }
}

TEST(ReportTableView, FitToContentsCountsALinePerSizedRowAndColumn)
{
    Fixture f;
    CKRTPrevMatrix *g = addGrid(f.page, 3, 2);
    g->setColWidths(0, 0);
    g->setColWidths(1, 30);
    g->setColWidths(2, 12);
    g->setRowHeights(0, 9);
    g->setRowHeights(1, 0);
    KRTTableView *v = f.show(g);
    v->setGridLineWidthKept(2);
    // Fitted again, since show() did so before the line width became 2.
    v->fitToContents();
    // One line of 2 at the start, then each sized column or row with its own line: 2 + (30 + 2) +
    // (12 + 2) = 48 wide and 2 + (9 + 2) = 13 high. Column 0 and row 1 have size 0 and add neither
    // size nor line.
    EXPECT_EQ(v->size(), QSize(2 + 32 + 14, 2 + 11));
}

// Appends its text to whatever value reaches it, so the final string shows which handlers ran and
// in what order. An invalid value turns into an empty string first, leaving just the appended
// text.
struct Filler : KRTQueryCellValueEvent {
    QString text;
    int calls = 0;
    explicit Filler(const QString &t) : text(t) {}
    void onQueryCellValue(int, int, QVariant &value) override
    {
        ++calls;
        value = value.toString() + text;
    }
};

TEST(ReportTableView, CellValuesPassEveryHandlerAndPicturesShowNoText)
{
    Fixture f;
    CKRTPrevMatrix *g = addGrid(f.page, 2, 1);
    // Cells are addressed by column, then row, but model indexes by row, then column: cellAt(1, 0)
    // is index(0, 1).
    g->cellAt(0, 0)->setValue("text");
    g->cellAt(1, 0)->setValue("drawing");
    g->cellAt(1, 0)->setDataType(rdtVectorGraphic);
    KRTTableView *v = f.show(g);
    QAbstractItemModel *m = v->model();
    EXPECT_EQ(m->index(0, 0).data().toString(), "text");
    EXPECT_FALSE(m->index(0, 1).data().isValid());

    Filler first("-1"), second("-2");
    v->addQueryCellValueEvent(&first);
    v->addQueryCellValueEvent(&second);
    // A null handler is accepted and must leave the result of the other two unchanged.
    v->addQueryCellValueEvent(nullptr);
    EXPECT_EQ(m->index(0, 0).data().toString(), "text-1-2");
    // The picture cell still gives no text of its own, yet the handlers are asked and their
    // additions appear.
    EXPECT_EQ(m->index(0, 1).data().toString(), "-1-2");
}

TEST(ReportTableView, AHandlerDestroyedByItsHostIsNoLongerCalled)
{
    Fixture f;
    CKRTPrevMatrix *g = addGrid(f.page, 1, 1);
    g->cellAt(0, 0)->setValue("v");
    KRTTableView *v = f.show(g);
    auto gone = std::make_unique<Filler>("!");
    Filler kept("+");
    v->addQueryCellValueEvent(gone.get());
    v->addQueryCellValueEvent(&kept);
    // Destroyed while still registered and without being removed by the test. The list must shrink
    // to one entry by itself, or the next data() call would reach a deleted object.
    gone.reset();
    EXPECT_EQ(v->gridSource()->queryCellValueEvents().count(), 1);
    EXPECT_EQ(v->model()->index(0, 0).data().toString(), "v+");
}

TEST(ReportTableView, OnlyALeftClickIsReported)
{
    const struct {
        Qt::MouseButton button;
        int reported;
    } cases[] = {{Qt::LeftButton, 1}, {Qt::RightButton, 0}, {Qt::MiddleButton, 0}};
    for (const auto &c : cases) {
        Fixture f;
        KRTTableView *v = f.show(addGrid(f.page, 2, 2));
        f.host->show();
        QSignalSpy spy(v, &KRTTableView::mousePress);
        // Sent to the viewport, which is the widget that receives mouse input in a Qt item view;
        // the position lies within the first cell.
        QTest::mousePress(v->viewport(), c.button, Qt::NoModifier, QPoint(5, 5));
        EXPECT_EQ(spy.count(), c.reported) << c.button;
        EXPECT_FALSE(v->selectionModel()->hasSelection());
    }
}

// The background behind cells: the watermark's picture shows through white cells only.
TEST(ReportTableView, ACellWithItsOwnColourHidesTheWatermark)
{
    Fixture f;
    CKRTPrevMatrix *g = addGrid(f.page, 2, 1, 200, 100);
    g->cellAt(1, 0)->format().setBackColor(0xFF3366CCu);
    KRTTableView *v = f.show(g);
    auto *mark = new CKRTWaterMark;
    // The test holds a reference of its own, so the mark outlives its removal from the background
    // and goes with the Release() at the end.
    mark->AddRef();
    mark->setText(QString::fromUtf8("样本"));
    mark->setFontName(QString::fromUtf8("宋体"));
    mark->setFontSize(20);
    mark->setFontColor(0xFF000000u);
    mark->setTextOpacity(100);
    mark->setFontOrientation(0);
    KRTGridBackground background;
    background.setWaterMark(mark);
    background.setPaperWidth(400);
    background.setPaperHeight(200);
    background.addView(v);
    background.setEnabled(true);
    ASSERT_NE(background.picture(), nullptr);
    const QRect whole(0, 0, 200, 100);
    for (int col : {0, 1}) {
        QImage canvas(200, 100, QImage::Format_ARGB32);
        canvas.fill(Qt::white);
        {
            QPainter p(&canvas);
            // Emitting the signal by hand runs just the background's part of the drawing, on a
            // canvas that is plain white, so any dark pixel for column 0 comes from the watermark.
            Q_EMIT v->onBeforeDrawCellBackImage(&p, whole, v->model()->index(0, col));
        }
        int dark = 0;
        for (int y = 0; y < 100; ++y)
            dark += darkInRow(canvas, y, 0, 199);
        if (col == 0)
            EXPECT_GT(dark, 20) << "the watermark shows behind a white cell";
        else
            EXPECT_EQ(dark, 0) << "a coloured cell covers the watermark";
    }
    background.setBackImage(QString());
    EXPECT_EQ(background.backImage(), nullptr);
    background.setWaterMark(nullptr);
    mark->Release();
}

// A page far larger than a widget can be gets no background picture at all.
TEST(ReportTableView, AHugePaperMakesNoBackgroundPicture)
{
    // No fixture here, so the application object has to be made explicitly.
    app();
    auto *mark = new CKRTWaterMark;
    mark->AddRef();
    mark->setText("x");
    KRTGridBackground background;
    background.setWaterMark(mark);
    // Still below the 32-bit maximum of 2147483647, so the setter receives the number unchanged.
    background.setPaperWidth(2000000000);
    background.setPaperHeight(1000);
    background.setEnabled(true);
    EXPECT_EQ(background.picture(), nullptr);
    background.setWaterMark(nullptr);
    mark->Release();
}

// Borders, read from the viewport's pixels. Columns and rows of 30 x 20 with a grid line of 1.
struct BorderGrid : Fixture {
    QImage shot;
    explicit BorderGrid(int cols = 4, int rows = 4)
    {
        // Only the grid is made here, so that a test can set lines and merges first. The view
        // appears in paint(), and x() and y() must not be called before it.
        grid = addGrid(page, cols, rows, 30, 20);
    }
    void mergeMiddle()
    {
        // The four cells of columns 1 and 2 in rows 1 and 2 become one area by sharing the id 1.
        // Columns and rows 0 and 3 remain around it as ordinary neighbours.
        for (int c = 1; c <= 2; ++c)
            for (int r = 1; r <= 2; ++r)
                grid->cellAt(c, r)->setMergeID(1);
    }
    void allLines(int width)
    {
        for (int c = 0; c < grid->colCount(); ++c)
            for (int r = 0; r < grid->rowCount(); ++r)
                setLines(grid, c, r, width, width, width, width);
    }
    void paint(bool gridShown = true)
    {
        show(grid);
        view->setGridLineWidthKept(1);
        view->setShowGrid(gridShown);
        // show() fitted the view before the line width was set, so the size is enlarged here to
        // leave a margin at the right and bottom.
        view->resize(view->width() + 10, view->height() + 10);
        host->show();
        shot = view->viewport()->grab().toImage();
    }
    // The first pixel of the cell itself: its left grid line of 1 is at x(col) - 1, and likewise
    // its top line at y(row) - 1.
    int x(int col) const { return view->columnVisualPosition(col); }
    int y(int row) const { return view->rowVisualPosition(row); }
};

TEST(ReportBorders, AMergedAreaShowsNoInnerLines)
{
    BorderGrid b;
    b.allLines(1);
    b.mergeMiddle();
    b.paint();
    saveShot(b.shot, "borders-merge.png");
    // Stays a few pixels inside the area, so its frame does not count when the inner lines are
    // looked for.
    const int top = b.y(1) + 4, bottom = b.y(3) - 5;
    const int left = b.x(1) + 4, right = b.x(3) - 5;
    EXPECT_EQ(darkInColumn(b.shot, b.x(2) - 1, top, bottom), 0) << "inner vertical line";
    EXPECT_EQ(darkInRow(b.shot, b.y(2) - 1, left, right), 0) << "inner horizontal line";
    // The area's own frame and the lines of the cells around it stay.
    EXPECT_EQ(darkInColumn(b.shot, b.x(1) - 1, top, bottom), bottom - top + 1);
    EXPECT_EQ(darkInColumn(b.shot, b.x(3) - 1, top, bottom), bottom - top + 1);
    EXPECT_EQ(darkInRow(b.shot, b.y(1) - 1, left, right), right - left + 1);
    // From 3 to 15 inclusive are 13 pixels, so the line must be unbroken there.
    EXPECT_EQ(darkInColumn(b.shot, b.x(2) - 1, b.y(3) + 3, b.y(3) + 15), 13)
        << "the line below the area is an ordinary one";
}

TEST(ReportBorders, AThickRightBorderOfAMergedAreaStaysVisible)
{
    BorderGrid b;
    b.allLines(1);
    b.mergeMiddle();
    for (int r = 1; r <= 2; ++r) {
        // The shared line is set from both sides: the third width is the right line of column 2,
        // the first is the left line of column 3.
        setLines(b.grid, 2, r, 1, 1, 3, 1);
        setLines(b.grid, 3, r, 3, 1, 1, 1);
    }
    b.paint();
    saveShot(b.shot, "borders-thick-right.png");
    const int row = (b.y(1) + b.y(3)) / 2;
    // Three dark columns around the shared line, in the middle of the area's height.
    int dark = 0;
    // The range of nine pixels is wider than the border, so a line that is too thick fails as well
    // as one partly covered.
    for (int xx = b.x(3) - 5; xx <= b.x(3) + 3; ++xx)
        dark += isDark(b.shot.pixel(xx, row));
    EXPECT_EQ(dark, 3);
    EXPECT_EQ(darkInColumn(b.shot, b.x(2) - 1, b.y(1) + 4, b.y(3) - 5), 0);
}

// The leftmost dark column of a cell's left line, on a middle row of the cell.
int leftLineStart(int width, bool gridShown)
{
    BorderGrid b(3, 3);
    b.allLines(0);
    // Just the middle cell has a line, so a dark pixel in the scanned range can come from no
    // neighbour.
    setLines(b.grid, 1, 1, width, 0, 0, 0);
    b.paint(gridShown);
    const int row = b.y(1) + 10;
    for (int xx = b.x(1) - 6; xx <= b.x(1) + 4; ++xx)
        if (isDark(b.shot.pixel(xx, row)))
            return xx - b.x(1);
    // Outside the scanned offsets of -6 to 4, so it cannot be mistaken for a found line.
    return 100;
}

TEST(ReportBorders, ThickLinesAreCentredOnTheGridLine)
{
    // With the grid hidden the origin moves by w / 2; shown, by (w - 1) / 2.
    const struct {
        int width;
        // Width 2 moves left by 2 / 2 = 1 when hidden and by (2 - 1) / 2 = 0 when shown, a
        // difference of -1. Widths 1 and 3 give 0 - 0 and 1 - 1 in integer division.
        int hiddenMinusShown;
    } cases[] = {{1, 0}, {2, -1}, {3, 0}};
    const int thin = leftLineStart(1, true);
    EXPECT_EQ(thin, -1) << "a thin left line lies on the grid line before the cell";
    for (const auto &c : cases)
        EXPECT_EQ(leftLineStart(c.width, false) - leftLineStart(c.width, true), c.hiddenMinusShown) << c.width;
    EXPECT_EQ(leftLineStart(3, true), leftLineStart(2, true) - 1) << "width 3 moves by 1, width 2 does not";
}

TEST(ReportBorders, CellsWithoutWidthsDrawNoLines)
{
    // Run with the grid shown too: the view's own grid lines must not appear as dark pixels
    // either.
    for (bool gridShown : {true, false}) {
        BorderGrid b;
        b.allLines(0);
        b.mergeMiddle();
        b.paint(gridShown);
        saveShot(b.shot, gridShown ? "borders-none-grid.png" : "borders-none.png");
        int dark = 0;
        for (int yy = 3; yy < b.y(3) + 17; ++yy)
            dark += darkInRow(b.shot, yy, 3, b.x(3) + 27);
        EXPECT_EQ(dark, 0) << gridShown;
    }
}

} // namespace krttableview_test
