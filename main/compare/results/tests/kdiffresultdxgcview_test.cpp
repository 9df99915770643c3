// The single-project page on hand-filled comparison models.
#include "kdiffresultdxgcview.h"
#include "kresulttablesettings.h"
#include "resulttestsupport.h"

#include "comparecentre/charts/kmxcharthistogramlayout.h"
#include "comparecentre/charts/kmxhistogramitem.h"
#include "comparecentre/charts/kmxhistogramview.h"
#include "ktb/ktb.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kdiffresultdxgcview_test {

using kresulttest::Fixture;

namespace {

// An invalid value turns into an empty string here, so checks that a role gives nothing call
// data() directly and ask isValid().
QString cell(const QAbstractItemModel *model, int row, int column, int role = Qt::DisplayRole)
{
    return model->data(model->index(row, column), role).toString();
}

QStringList column(const QAbstractItemModel *model, int c)
{
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r)
        out << cell(model, r, c);
    return out;
}

// Two projects with the elements of the usual breakdown.
struct Breakdown : Fixture {
    // Members are initialised in the order they are declared, so 甲工程 is the first project, with
    // table columns 2 and 3, and 乙工程 the second, with columns 4 and 5.
    QString a = addProject(QStringLiteral("甲工程")), b = addProject(QStringLiteral("乙工程"));
    Breakdown()
    {
        for (const QString &p : {a, b}) {
            // The second project has twice the prices but the same shares, so a value taken from
            // the wrong project shows up in the price columns.
            const double k = p == a ? 1 : 2;
            add(p, QStringLiteral("001"), QStringLiteral("单项工程"), 1500 * k, 100);
            add(p, QStringLiteral("001001"), QStringLiteral("建筑工程"), 1000 * k, 66.7);
            add(p, QStringLiteral("001002"), QStringLiteral("安装工程"), 500 * k, 33.3);
            // Each level adds three digits to the code. Below 建筑工程 the children reach 900 of 1000
            // and 90 of 100 percent; the gap is what the page has to show as 其他.
            add(p, QStringLiteral("001001001"), QStringLiteral("土建"), 600 * k, 60);
            add(p, QStringLiteral("001001002"), QStringLiteral("装饰"), 300 * k, 30);
        }
    }
};

// A page that is shown, filled and settled. The view is given the address of the fixture's data
// source, so the fixture has to be declared before the page and outlive it. setDataSource() comes
// before reload(), which without a source yields the whole-project row alone.
struct Page {
    KDiffResultDXGCView view;
    explicit Page(Fixture &fx, QSize size = QSize(1000, 700))
    {
        view.resize(size);
        view.show();
        view.setDataSource(&fx.source);
        view.reload();
        QCoreApplication::processEvents();
    }
    DXGCViewData *model() const { return view.tableModel(); }
};

} // namespace

TEST(DiffResultDXGC, RowsLabelsAndTheRemainder)
{
    Breakdown fx;
    // The recorder must exist before the page does: filling the page selects row 0, and that event
    // is counted below.
    kresulttest::UsageEvents usage;
    Page page(fx);
    const DXGCViewData *m = page.model();
    // A number and a name, then a price and a share for each of the two projects.
    EXPECT_EQ(m->columnCount(), 6);
    // The numbers follow the place in the tree, not the digits of the code: the remainder has the
    // code 001001007 but is the third child and reads 1.1.3.
    EXPECT_EQ(column(m, 0), (QStringList{"1", "1.1", "1.1.1", "1.1.2", "1.1.3", "1.2"}));
    EXPECT_EQ(column(m, 1), (QStringList{"总平米造价", "建筑工程", "土建", "装饰", "其他", "安装工程"}));
    EXPECT_EQ(m->remainderCode(), QStringLiteral("001001007"));
    // 1000 − 600 − 300 and 100 − 60 − 30, per project.
    EXPECT_EQ(cell(m, 4, 2), QStringLiteral("100.000"));
    EXPECT_EQ(cell(m, 4, 3), QStringLiteral("10.000"));
    EXPECT_EQ(cell(m, 4, 4), QStringLiteral("200.000"));
    EXPECT_EQ(cell(m, 0, 2), QStringLiteral("1500.000"));
    EXPECT_EQ(cell(m, 1, 3), QStringLiteral("66.700"));
    EXPECT_EQ(cell(m, 5, 4), QStringLiteral("1000.000"));

    // The looks of every cell kind.
    EXPECT_EQ(m->data(m->index(1, 0), Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
    EXPECT_EQ(m->data(m->index(1, 2), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(m->data(m->index(1, 3), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    EXPECT_EQ(m->data(m->index(2, 5), Qt::BackgroundRole).value<QColor>(), QColor(234, 245, 255));
    EXPECT_EQ(m->data(m->index(2, 5), Qt::ForegroundRole).value<QColor>(), QColor(51, 51, 51));
    EXPECT_EQ(m->data(m->index(2, 5), Qt::FontRole).value<QFont>().pixelSize(), 12);
    // Column 6 is past the end, so index() gives an invalid index and data() has to answer it with
    // nothing.
    EXPECT_FALSE(m->data(m->index(2, 6)).isValid());
    EXPECT_FALSE(m->data(m->index(2, 2), Qt::ToolTipRole).isValid());
    // The table's model has no headings of its own; they come from the separate header model.
    EXPECT_FALSE(m->headerData(0, Qt::Horizontal).isValid());
    EXPECT_TRUE(m->flags(m->index(1, 1)) & Qt::ItemIsSelectable);
    EXPECT_FALSE(m->flags(m->index(1, 1)) & Qt::ItemIsEditable);

    // The automatic selection of row 0 fed the histogram and was recorded.
    EXPECT_EQ(usage.count("diff_dxgc_table"), 1);
    DXGCHistogramDataSource *h = page.view.histogramSource();
    EXPECT_EQ(h->title(), QStringLiteral("总平米造价"));
    EXPECT_EQ(h->count(), 2);
    EXPECT_EQ(h->name(1), QStringLiteral("乙工程"));
    EXPECT_DOUBLE_EQ(h->value(1), 3000);
    // Index 2 is past the two projects and gives an empty name.
    EXPECT_EQ(h->name(2), QString());
    // Selecting a row is all it takes to refill the histogram: row 3 is 装饰, with 300 for the first
    // project, and the selection is recorded as a second event.
    page.view.tableView()->selectRow(3);
    EXPECT_EQ(usage.count("diff_dxgc_table"), 2);
    EXPECT_EQ(h->title(), QStringLiteral("装饰"));
    EXPECT_DOUBLE_EQ(h->value(0), 300);
}

TEST(DiffResultDXGC, ReloadGivesTheSameRowsAndRecords)
{
    Breakdown fx;
    Page page(fx);
    const QStringList labels = column(page.model(), 0), values = column(page.model(), 2);
    const int records = fx.matchResult().recordCount();
    // Five records for each of two projects make 10; the remaining two are the page's own
    // remainder, one per project. The reloads below must not add these again.
    EXPECT_EQ(records, 12);
    page.view.reload();
    page.view.reload();
    EXPECT_EQ(column(page.model(), 0), labels);
    EXPECT_EQ(column(page.model(), 2), values);
    EXPECT_EQ(fx.matchResult().recordCount(), records);
}

TEST(DiffResultDXGC, RemainderAvoidsATakenCodeAndRowsGoByCode)
{
    Breakdown fx;
    // A real seventh child, and a second "其他" one level up with its own values.
    fx.add(fx.a, QStringLiteral("001001007"), QStringLiteral("其他"), 50, 5);
    // This code is a child of 001, so the row stands beside 建筑工程 and 安装工程. Three rows now share
    // the name 其他, and only their codes tell them apart.
    fx.add(fx.a, QStringLiteral("001003"), QStringLiteral("其他"), 77, 7);
    Page page(fx);
    const DXGCViewData *m = page.model();
    // The usual code 001001007 belongs to a real element here, so the remainder moves on to the
    // next one.
    EXPECT_EQ(m->remainderCode(), QStringLiteral("001001008"));
    EXPECT_EQ(column(m, 1), (QStringList{"总平米造价", "建筑工程", "土建", "装饰", "其他", "其他", "安装工程", "其他"}));
    EXPECT_EQ(column(m, 0), (QStringList{"1", "1.1", "1.1.1", "1.1.2", "1.1.3", "1.1.4", "1.2", "1.3"}));
    EXPECT_EQ(cell(m, 4, 2), QStringLiteral("50.000"));
    EXPECT_EQ(cell(m, 5, 2), QStringLiteral("50.000")); // 1000 − 600 − 300 − 50
    // The real element is taken off as well: 100 − 60 − 30 − 5.
    EXPECT_EQ(cell(m, 5, 3), QStringLiteral("5.000"));
    EXPECT_EQ(cell(m, 7, 2), QStringLiteral("77.000"));
    // The second project has no record for 001003 and shows zero; the 77 of the first project must
    // not spill over.
    EXPECT_EQ(cell(m, 7, 4), QStringLiteral("0.000"));
}

TEST(DiffResultDXGC, HeaderTexts)
{
    Fixture fx;
    // Names of three, seven and eight characters cover the padding and its limit.
    fx.addProject(QStringLiteral("abc"));
    fx.addProject(QStringLiteral("abcdefg"));
    fx.addProject(QStringLiteral("abcdefgh"));
    Page page(fx);
    const DXGCHeaderData *h = page.view.headerModel();
    EXPECT_EQ(h->rowCount(), 2);
    EXPECT_EQ(h->columnCount(), 8);
    // Short names are padded on both sides: abc lacks five of eight characters and gets three
    // spaces each side, abcdefg lacks one and gets one each side, and eight characters stay as
    // they are.
    EXPECT_EQ(cell(h, 0, 2), QStringLiteral("   abc   "));
    EXPECT_EQ(cell(h, 0, 4), QStringLiteral(" abcdefg "));
    EXPECT_EQ(cell(h, 0, 6), QStringLiteral("abcdefgh"));
    // The second column of a project's pair holds the plain name without a tooltip. The pair is
    // merged into one cell, so the first column is the one that shows.
    EXPECT_EQ(cell(h, 0, 3), QStringLiteral("abc"));
    EXPECT_EQ(cell(h, 0, 2, Qt::ToolTipRole), QStringLiteral("abc"));
    EXPECT_FALSE(h->data(h->index(0, 3), Qt::ToolTipRole).isValid());
    EXPECT_EQ(cell(h, 1, 0), QStringLiteral("编号"));
    EXPECT_EQ(cell(h, 1, 1), QStringLiteral("指标项"));
    EXPECT_EQ(cell(h, 1, 6), QStringLiteral("平米造价(元/m2)"));
    EXPECT_EQ(cell(h, 1, 7), QStringLiteral("占比(%)"));
    EXPECT_EQ(h->data(h->index(1, 7), Qt::BackgroundRole).value<QColor>(), QColor(214, 235, 255));
    EXPECT_EQ(h->data(h->index(1, 7), Qt::ForegroundRole).value<QColor>(), QColor(102, 102, 102));
    EXPECT_EQ(h->flags(h->index(0, 0)), Qt::NoItemFlags);
    EXPECT_EQ(page.view.headerView()->columnSpan(0, 2), 2);
    EXPECT_EQ(page.view.headerView()->rowSpan(0, 0), 2);
    // The frozen columns are a table view of their own, so the merged heading cells have to be set
    // there too.
    EXPECT_EQ(page.view.headerFrozen()->frozenTableView()->rowSpan(0, 1), 2);
    // No records: the whole-project row and the remainder, zero everywhere, and bars of 0.000.
    EXPECT_EQ(column(page.model(), 1), (QStringList{"总平米造价", "其他"}));
    EXPECT_EQ(cell(page.model(), 0, 6), QStringLiteral("0.000"));
    // A project without records counts as 0 and not as an unusable value, so its bar is labelled
    // 0.000 and not with a dash.
    EXPECT_DOUBLE_EQ(page.view.histogramSource()->value(2), 0);
    KMXChartHistogramLayout *bars = page.view.histogramView()->histogramLayout();
    ASSERT_EQ(bars->barCount(), 3);
    EXPECT_EQ(bars->numberItem(2)->number()->text(), QStringLiteral("0.000"));
}

TEST(DiffResultDXGC, TenRowsInThreeHundredPixelsSwitchTheHeaderBarOn)
{
    Fixture fx;
    const QString a = fx.addProject(QStringLiteral("甲")), b = fx.addProject(QStringLiteral("乙"));
    fx.add(a, QStringLiteral("001"), QStringLiteral("单项"), 1);
    // The number is padded to two digits, which gives the codes 001001 to 001008, all direct
    // children of 001.
    for (int i = 1; i <= 8; ++i)
        fx.add(b, QStringLiteral("0010%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("元素%1").arg(i), i);
    // Page height: the 365-pixel chart, the 23-pixel line and 300 pixels of tables.
    Page page(fx, QSize(1200, 365 + 23 + 300));
    // The rest of the test rests on this height, so a changed layout stops it here and not at some
    // column width later.
    ASSERT_EQ(page.view.widgetTable()->height(), 300);
    ASSERT_EQ(page.model()->rowCount(), 10); // the whole project, eight elements and the remainder
    page.view.adjustColumnWidths();
    QTableView *t = page.view.tableView();
    EXPECT_EQ(page.view.headerView()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // With the bar on, its 15 pixels and the two label columns come off the width first; the four
    // value columns share the rest in whole pixels.
    const int share = (1200 - 15 - t->columnWidth(0) - t->columnWidth(1)) / 4;
    for (int c = 2; c < 6; ++c)
        EXPECT_EQ(t->columnWidth(c), share) << c;
    // The header has the same widths as the table, or the headings would drift away from their
    // columns.
    EXPECT_EQ(page.view.headerView()->columnWidth(3), share);

    // Taller, the rows fit and the bar goes.
    page.view.resize(1200, 365 + 23 + 400);
    QCoreApplication::processEvents();
    // No call to adjustColumnWidths() is needed this time: the resize itself turns the bar off and
    // gives its 15 pixels back to the columns.
    EXPECT_EQ(page.view.headerView()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(t->columnWidth(2), (1200 - t->columnWidth(0) - t->columnWidth(1)) / 4);
}

// With more rows than the page shows, the table's bar is the one bar beside the tables: the
// header keeps a band of the bar's width (its columns stand over the table's) that is blank, with
// no track, handle or arrows of a second bar.
TEST(NothingCutOrOverlapping, TheComparisonTablesShowOneScrollBarNotTwo)
{
    Fixture fx;
    const QString a = fx.addProject(QStringLiteral("甲")), b = fx.addProject(QStringLiteral("乙"));
    fx.add(a, QStringLiteral("001"), QStringLiteral("单项"), 1);
    for (int i = 1; i <= 8; ++i)
        fx.add(b, QStringLiteral("0010%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("元素%1").arg(i), i);
    Page page(fx, QSize(1200, 365 + 23 + 300));
    page.view.adjustColumnWidths();
    // The header's own bar only reserves space. It stays visible so that the header is as narrow
    // as the table beside its bar, but is disabled because there is nothing to scroll in it.
    QScrollBar *band = page.view.headerView()->verticalScrollBar();
    ASSERT_TRUE(band->isVisibleTo(page.view.headerView()));
    EXPECT_FALSE(band->isEnabled());
    EXPECT_EQ(band->width(), page.view.tableView()->verticalScrollBar()->width());
    const QImage picture = band->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    // The first pixel is the reference. Any part of a bar, such as a handle or an arrow, would
    // differ from it somewhere, so every other pixel is compared with it.
    const QColor blank = picture.pixelColor(0, 0);
    int others = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            others += picture.pixelColor(x, y) != blank;
    EXPECT_EQ(others, 0) << "the header's band draws a bar's parts";
}

TEST(DiffResultDXGC, OutsideRecordsNeverBreakThePage)
{
    Fixture fx;
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // An apostrophe in names and codes, and an empty project name, have to pass through like any
    // other text.
    const QString a = fx.addProject(QStringLiteral("O'Brien")), b = fx.addProject(QString());
    fx.add(a, QStringLiteral("001"), QStringLiteral("单项"), nan, inf);
    fx.add(a, QStringLiteral("001001"), QStringLiteral("it's"), 500, 50);
    fx.add(b, QStringLiteral("001001"), QStringLiteral("it's"), -20, 10);
    fx.add(b, QStringLiteral("001001"), QStringLiteral("it's"), 999, 10); // a duplicate: the first counts
    // Seven characters do not fill the groups of three, nor do the five of "00100" below, so
    // neither record gets a row.
    fx.add(a, QStringLiteral("0010011"), QStringLiteral("odd"), 1);
    // Nine characters do make a third-level code, although one of them is no digit. The row
    // appears under "it's" with an empty name, and its infinite price goes into the remainder.
    fx.add(a, QStringLiteral("001001'01"), QString(), inf);
    fx.add(b, QStringLiteral("00100"), QStringLiteral("short"), 3);
    Page page(fx);
    const DXGCViewData *m = page.model();
    EXPECT_EQ(column(m, 1), (QStringList{"总平米造价", "it's", "", "其他"}));
    EXPECT_EQ(cell(m, 0, 2), QStringLiteral("nan"));
    EXPECT_EQ(cell(m, 0, 3), QStringLiteral("inf"));
    EXPECT_EQ(cell(m, 1, 2), QStringLiteral("500.000"));
    EXPECT_EQ(cell(m, 1, 4), QStringLiteral("-20.000"));
    EXPECT_EQ(cell(m, 2, 2), QStringLiteral("inf"));
    // 500 less infinity. The second project has no such child, so its remainder stays at -20: the
    // duplicate with 999 counts neither here nor in the row above.
    EXPECT_EQ(cell(m, 3, 2), QStringLiteral("-inf"));
    EXPECT_EQ(cell(m, 3, 4), QStringLiteral("-20.000"));
    DXGCHistogramDataSource *h = page.view.histogramSource();
    // The table prints nan and inf as text, but a bar needs a finite height: the histogram gives
    // -1 for both, and the number over the bar becomes a dash.
    EXPECT_DOUBLE_EQ(h->value(0), -1);
    // The second project has no whole-project record: 0.000 in its cell and its bar.
    EXPECT_EQ(cell(m, 0, 4), QStringLiteral("0.000"));
    EXPECT_DOUBLE_EQ(h->value(1), 0);
    page.view.tableView()->selectRow(1);
    EXPECT_DOUBLE_EQ(h->value(0), 500);
    // A real negative price reaches the histogram unchanged.
    EXPECT_DOUBLE_EQ(h->value(1), -20);
    page.view.tableView()->selectRow(2);
    EXPECT_DOUBLE_EQ(h->value(0), -1);
    EXPECT_EQ(page.view.histogramView()->histogramLayout()->numberItem(0)->number()->text(), QStringLiteral("—"));
}

TEST(DiffResultDXGC, WithoutDataSourceOnlyTheWholeProjectRow)
{
    Fixture fx;
    KDiffResultDXGCView view;
    // reload() has to cope with a data source that was never set. With no projects there are no
    // value columns, just the number and the name.
    view.reload();
    EXPECT_EQ(view.tableModel()->rowCount(), 1);
    EXPECT_EQ(view.tableModel()->columnCount(), 2);
    EXPECT_EQ(cell(view.tableModel(), 0, 1), QStringLiteral("总平米造价"));
}

} // namespace kdiffresultdxgcview_test
