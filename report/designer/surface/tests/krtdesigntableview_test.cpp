// The design grid: border widths, the page guide, and what it tells the surface.
#include "krtdesigndatasourcemodel.h"
#include "krtdesigntableview.h"
#include "krtsurfacetestkit.h"
#include "kvntableview/kvntableroles.h"
#include "kvnwidget/kvnbuttonedit.h"
#include <QHeaderView>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>
#include <memory>
#include <gtest/gtest.h>

namespace krtdesigntableview_test {

using krtsurfacetestkit::Template;

// A shown grid over the detail band of a new template, together with what it draws from. Members
// are destroyed in reverse order: the view goes first, then the model, and the undo stack and
// matrix that the model points to outlast both. Keep this order when adding members.
struct Grid {
    explicit Grid(int rows = 7, int columns = 6) : t(rows, columns)
    {
        matrix = t.report.detailBand().designMatrix();
        // std::addressof yields the real address even where a type overloads the & operator.
        model.setDesignMatrix(std::addressof(matrix), &stack);
        view.setModel(&model);
        view.setIsCustomStyle(true);
        // Black makes the pixel probes clear-cut: a drawn border is pure black, while a side
        // without a line is expected in light grey.
        view.setGridLineColor(Qt::black);
        // Row 0 and column 0 are shrunk to nothing, so the first visible cell is (1, 1) and model
        // indexes match the matrix's cells, which count from 1.
        view.setColumnWidth(0, 0);
        view.setRowHeight(0, 0);
        view.resize(600, 400);
        view.show();
    }
    // Takes the row first, unlike the matrix, whose cells take the column first.
    QModelIndex at(int row, int column) { return model.index(row, column); }
    Template t;
    KRTDesignMatrix matrix;
    QUndoStack stack;
    KRTDesignDataSourceModel model;
    KRTDesignTableView view;
};

TEST(KrtDesignTableView, BorderWidthsUnpackByTheirSide)
{
    // left bits 16-23, top 0-7, right 24-31, bottom 8-15.
    const QVariant packed = QVariant(uint(0x04030201));
    // Each byte of 0x04030201 differs, so a mixed-up side would show: 0x03 is left (side 0), 0x01
    // top (1), 0x04 right (2) and 0x02 bottom (3).
    EXPECT_EQ(krtdesignview::borderWidth(packed, 0), 3);
    EXPECT_EQ(krtdesignview::borderWidth(packed, 1), 1);
    EXPECT_EQ(krtdesignview::borderWidth(packed, 2), 4);
    EXPECT_EQ(krtdesignview::borderWidth(packed, 3), 2);
    // An invalid variant, as from a cell without border data, must read as width 0 on each side.
    for (int side = 0; side < 4; ++side)
        EXPECT_EQ(krtdesignview::borderWidth(QVariant(), side), 0);
}

TEST(KrtDesignTableView, PageGuideStandsWherePrintableWidthEnds)
{
    struct Case {
        int left, right;
        bool portrait;
        int dpi;
        QLine line;
    };
    // The guide stands at the page width less both margins, which are in tenths of a millimetre:
    // 254 is one inch, or 96 pixels at 96 DPI. Portrait gives 794 - 96 - 96 = 602 and landscape
    // 1122 - 96 - 96 = 930. Only the margins follow the DPI: at 192 they take 192 pixels each, so
    // 794 - 384 = 410.
    const Case cases[] = {
        {254, 254, true, 96, QLine(602, 0, 602, 1122)},
        {254, 254, false, 96, QLine(930, 0, 930, 794)},
        // Halves round away from zero: 127 tenths at 96 DPI are 48 pixels.
        {127, 0, true, 96, QLine(746, 0, 746, 1122)},
        {254, 254, true, 192, QLine(410, 0, 410, 1122)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(krtdesignview::pageGuideLine(c.left, c.right, c.portrait, c.dpi), c.line);
}

// The match is exact, so light grey sides and blended pixels do not count as black.
bool isBlack(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y) == QColor(Qt::black);
}

TEST(KrtDesignTableView, GuideLineIsDrawnDashedAtItsPixelColumn)
{
    // The view is a widget and needs the application to exist first.
    krtsurfacetestkit::app();
    Template t;
    KRTPageSetting page = t.report.pageSetting();
    page.setLeftMargin(254);
    page.setRightMargin(254);
    page.setOrientation(poPortrait);
    KRTDesignTableView view;
    // The guide is off until a page setting is given, and setPageSetting alone turns it on.
    ASSERT_FALSE(view.showPageLine());
    view.setPageSetting(page);
    EXPECT_TRUE(view.showPageLine());
    // The viewport is made larger than the 794 by 1122 page, so that the guide's column and its
    // foot both fall inside the grabbed image.
    view.viewport()->setFixedSize(1000, 1200);
    // The screen's DPI decides the margins' pixels (602 at 96 DPI).
    const QLine guide = krtdesignview::pageGuideLine(254, 254, true, view.logicalDpiX());
    const int x = guide.x1();
    // The pixel loops below take 1122 as the page's foot, so that value is pinned first.
    ASSERT_EQ(guide.y2(), 1122);
    const QImage image = view.viewport()->grab().toImage();
    EXPECT_TRUE(isBlack(image, x, 0));
    // The last dash ends at the page's foot.
    int last = -1;
    for (int y = 0; y < 1200; ++y)
        if (isBlack(image, x, y))
            last = y;
    // The foot may fall into a gap between two dashes, so the last black pixel may stand up to six
    // pixels above 1122, but not below it.
    EXPECT_GE(last, 1116);
    EXPECT_LE(last, 1122);
    // The guide is one pixel wide, so the columns on both sides of it stay clear.
    EXPECT_FALSE(isBlack(image, x - 1, 1) || isBlack(image, x + 1, 1));
    int dark = 0;
    for (int y = 0; y < 1122; ++y)
        dark += isBlack(image, x, y);
    // Dashed: much drawn, not all.
    EXPECT_GT(dark, 500);
    // A solid line would count 1122 black pixels, so this upper bound is what proves the gaps.
    EXPECT_LT(dark, 1100);
}

TEST(KrtDesignTableView, BorderWidthsAndPlainSidesAsPainted)
{
    Grid g;
    // A second handle on the same band: what is set through it reaches the cells that the view
    // paints.
    KRTDesignMatrix m = g.t.report.detailBand().designMatrix();
    m.cells(2, 2).format().setLeftLineWidth(3);
    // A block without lines around the probed cell.
    for (int r = 3; r <= 5; ++r)
        for (int c = 3; c <= 5; ++c) {
            // The format acts as a handle on the cell, so its setters take effect without storing
            // it back. The cleared block reaches one cell beyond (4, 4) on each side, because a
            // neighbour's line on a shared edge would also show there.
            KRTCellFormat f = m.cells(c, r).format();
            f.setLeftLineWidth(0);
            f.setTopLineWidth(0);
            f.setRightLineWidth(0);
            f.setBottomLineWidth(0);
        }
    g.view.viewport()->update();
    const QImage image = g.view.viewport()->grab().toImage();
    const QRect cell = g.view.visualRect(g.at(2, 2));
    const int y = cell.center().y();
    int run = 0;
    // A wide line may spread to both sides of the cell's edge, so ten pixels around it are scanned
    // and the black ones counted. The scan runs at mid-height, clear of the horizontal lines.
    for (int x = cell.left() - 5; x < cell.left() + 5; ++x)
        run += isBlack(image, x, y);
    EXPECT_EQ(run, 3);
    // The plain cell beside it draws its sides light grey.
    const QRect plain = g.view.visualRect(g.at(4, 4));
    // left() and bottom() are the cell's own outermost pixels, so the grid line lies one pixel
    // further out.
    EXPECT_EQ(image.pixelColor(plain.left() - 1, plain.center().y()), QColor(192, 192, 192));
    EXPECT_EQ(image.pixelColor(plain.center().x(), plain.bottom() + 1), QColor(192, 192, 192));
}

TEST(KrtDesignTableView, MergedAreaHasLinesOnlyOnItsOuterEdges)
{
    Grid g;
    KRTDesignMatrix m = g.t.report.detailBand().designMatrix();
    // The arguments are column, row, column, row: the area covers columns 2 to 4 of rows 2 and 3.
    m.merge(2, 2, 4, 3);
    KRTCellFormat f = m.cells(2, 2).format();
    f.setLeftLineWidth(3);
    f.setRightLineWidth(3);
    // The merge was made directly on the matrix, so the view has to bind its merged cells again
    // before it is painted.
    g.view.bindMergeCell();
    g.view.viewport()->update();
    const QImage image = g.view.viewport()->grab().toImage();
    // Counts the black pixels from x0 to x1 on one row, both ends included.
    const auto dark = [&](int x0, int x1, int y) {
        int run = 0;
        for (int x = x0; x <= x1; ++x)
            run += isBlack(image, x, y);
        return run;
    };
    // Positions from the headers: a covered cell's visual rectangle is its whole area.
    const int left = g.view.columnVisualPosition(2), inner = g.view.columnVisualPosition(3);
    // Column 5 begins where the area ends, so its position is the area's right edge. Row 3's
    // position is where a line between the two merged rows would be.
    const int right = g.view.columnVisualPosition(5), split = g.view.rowVisualPosition(3);
    const int y = split + g.view.rowHeight(3) / 2;
    // The master's wide left and right lines on the area's edges, in its second row too ...
    EXPECT_GE(dark(left - 4, left + 2, y), 3);
    EXPECT_GE(dark(right - 4, right + 2, y), 3);
    // ... and no line inside it.
    EXPECT_EQ(dark(inner - 2, inner + 2, y), 0);
    // This point is ten pixels past the inner column edge and on the last pixel of row 2, so only
    // a horizontal line inside the area could make it black.
    EXPECT_FALSE(isBlack(image, inner + 10, split - 1));
}

TEST(KrtDesignTableView, ReleaseTellsWhetherTheCellMayMoveUpOrLeft)
{
    Grid g;
    QSignalSpy spy(&g.view, &KRTDesignTableView::cellMoveDirection);
    struct Case {
        int row, column;
        bool up, left;
    };
    // Row 1 has nothing above it and column 1 nothing to its left: (1, 4) may move left only, (5,
    // 1) up only, and (3, 3) both ways.
    const Case cases[] = {{1, 1, false, false}, {1, 4, false, true}, {5, 1, true, false}, {3, 3, true, true}};
    for (const Case &c : cases) {
        // The spy is emptied for each case, so that the count of 1 belongs to this click alone.
        spy.clear();
        QTest::mouseClick(g.view.viewport(), Qt::LeftButton, {}, g.view.visualRect(g.at(c.row, c.column)).center());
        ASSERT_EQ(spy.count(), 1) << c.row << "," << c.column;
        EXPECT_EQ(spy.at(0).at(0).toBool(), c.up) << c.row << "," << c.column;
        EXPECT_EQ(spy.at(0).at(1).toBool(), c.left) << c.row << "," << c.column;
    }
}

TEST(KrtDesignTableView, SelectAllEmitsWithAndWithoutModel)
{
    krtsurfacetestkit::app();
    KRTDesignTableView bare;
    QSignalSpy bareSpy(&bare, &KRTDesignTableView::selectAllClicked);
    // Without a model there is nothing to select, yet the signal must still go out.
    bare.selectAll();
    EXPECT_EQ(bareSpy.count(), 1);
    Grid g;
    QSignalSpy spy(&g.view, &KRTDesignTableView::selectAllClicked);
    g.view.selectAll();
    EXPECT_EQ(spy.count(), 1);
    // Emitting the signal does not replace the selection: the cells are really selected as well.
    EXPECT_TRUE(g.view.selectionModel()->isSelected(g.at(3, 3)));
}

TEST(KrtDesignTableView, DataTypeAnswerLeavesForeignModelsAlone)
{
    Grid g;
    // The type goes in as a preset and changes only where the view has an answer for the index.
    KorvanDefaultItemDelegate::KDataType type = KorvanDefaultItemDelegate::dtNumber;
    // The expected type is worked out from the model's own flag for this cell, so the check holds
    // whichever way the flag stands.
    g.view.queryIndexDataType(g.at(2, 2), type);
    EXPECT_EQ(type, g.model.cellHandleSymbol(2, 2) ? KorvanDefaultItemDelegate::dtSymbolText
                                                   : KorvanDefaultItemDelegate::dtNumber);
    type = KorvanDefaultItemDelegate::dtNumber;
    // An invalid index belongs to no model, so the preset must come back untouched.
    g.view.queryIndexDataType(QModelIndex(), type);
    EXPECT_EQ(type, KorvanDefaultItemDelegate::dtNumber);
}

TEST(KrtDesignTableView, EveryEditorHasTheEllipsisWithCopyAndPasteOff)
{
    Grid g;
    KRTDesignTableViewDelegate delegate;
    g.view.setItemDelegate(&delegate);
    for (const QModelIndex &at : {g.at(1, 1), g.at(4, 3)}) {
        // The delegate is called directly, so no edit session of the view looks after the widget.
        // The unique_ptr deletes it at the end of each round, before the viewport that is its
        // parent.
        std::unique_ptr<QWidget> editor(delegate.createEditor(g.view.viewport(), QStyleOptionViewItem(), at));
        auto *edit = qobject_cast<KVNLineButtonEditEx *>(editor.get());
        ASSERT_NE(edit, nullptr);
        EXPECT_NE(edit->ellipsisButton(), nullptr);
        EXPECT_TRUE(edit->isCopyClosed());
        EXPECT_TRUE(edit->isPasteClosed());
    }
}

} // namespace krtdesigntableview_test
