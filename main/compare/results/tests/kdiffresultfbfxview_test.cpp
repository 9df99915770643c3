// The bill-item page and its detail page on hand-filled comparison models, with the two pages in
// a stack as the result container holds them.
#include "kcomparemultitabview.h"
#include "kdiffresultfbfxdetailview.h"
#include "kdiffresultfbfxview.h"
#include "resulttestsupport.h"

#include "comparecentre/charts/kmxcharthistogramlayout.h"
#include "comparecentre/charts/kmxhistogramitem.h"
#include "comparecentre/charts/kmxhistogramview.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kdiffresultfbfxview_test {

using kresulttest::Fixture;

namespace {

QString cell(const QAbstractItemModel *model, int row, int column, int role = Qt::DisplayRole)
{
    return model->data(model->index(row, column), role).toString();
}

QStringList line(const QAbstractItemModel *model, int r)
{
    QStringList out;
    for (int c = 0; c < model->columnCount(); ++c)
        out << cell(model, r, c);
    return out;
}

// Two trades; the first has three bill items, the third of them with two child elements.
struct Trades : Fixture {
    QString a = addProject(QStringLiteral("甲工程")), b = addProject(QStringLiteral("乙工程"));
    Trades()
    {
        add(a, QStringLiteral("010"), QStringLiteral("土建"), 900, 0, 1, 1);
        add(b, QStringLiteral("010"), QStringLiteral("土建"), 800, 0, 1, 1);
        add(a, QStringLiteral("020"), QStringLiteral("安装"), 90, 0, 1, 1);
        add(a, QStringLiteral("010001"), QStringLiteral("土方"), 11.5);
        add(b, QStringLiteral("010001"), QStringLiteral("土方"), 12.25);
        add(a, QStringLiteral("010002"), QStringLiteral("砌筑's"), 21);
        add(a, QStringLiteral("010003"), QStringLiteral("混凝土"), 31);
        add(b, QStringLiteral("010003"), QStringLiteral("混凝土"), 32);
        add(a, QStringLiteral("010003001"), QStringLiteral("垫层"), 4.5);
        add(b, QStringLiteral("010003002"), QStringLiteral("基础"), 5.5);
        add(a, QStringLiteral("020001"), QStringLiteral("给排水"), 7);
        // A quantity record with a bill item's code is no bill item.
        add(a, QStringLiteral("010004"), QStringLiteral("数量"), 1, 0, 2);
    }
};

struct Pages {
    QStackedWidget stack;
    KDiffResultFBFXView *fbfx = new KDiffResultFBFXView;
    KDiffResultFBFXDetailView *detail = new KDiffResultFBFXDetailView;
    explicit Pages(Fixture &fx)
    {
        stack.addWidget(fbfx);
        stack.addWidget(detail);
        // What the result container does between the two.
        QObject::connect(fbfx, &KDiffResultFBFXView::sig_tabChange, &stack, [this](int key) {
            if (key != 1)
                return;
            detail->setTradeCode(fbfx->currentCode());
            detail->setCurrentRow(fbfx->detailRow());
            detail->reloadTabs();
            stack.setCurrentWidget(detail);
        });
        QObject::connect(detail, &KDiffResultFBFXDetailView::sig_tabChange, &stack, [this](int key) {
            if (key == 0)
                stack.setCurrentWidget(fbfx);
        });
        stack.resize(900, 700);
        stack.show();
        fbfx->setDataSource(&fx.source);
        detail->setDataSource(&fx.source);
        fbfx->reloadTabs();
        QCoreApplication::processEvents();
    }
    FBFXData *model() const { return fbfx->tableModel(); }
    // The centre of a cell of the data table, in its viewport.
    QPoint centre(int row, int column) const { return fbfx->tableView()->visualRect(model()->index(row, column)).center(); }
};

void mouse(QWidget *target, QEvent::Type type, QPoint at)
{
    QMouseEvent event(type, at, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

} // namespace

TEST(DiffResultFBFX, TradeTableValuesAndHistogram)
{
    Trades fx;
    kresulttest::UsageEvents usage;
    Pages pages(fx);
    KDiffResultFBFXView *page = pages.fbfx;
    ASSERT_EQ(page->tabView()->items().size(), 2);
    EXPECT_EQ(page->tabView()->items().at(1)->title(), QStringLiteral("安装"));
    EXPECT_EQ(page->tabView()->selected(), QList<int>{0});
    EXPECT_EQ(page->currentCode(), QStringLiteral("010"));
    const FBFXData *m = pages.model();
    ASSERT_EQ(m->rowCount(), 3);
    ASSERT_EQ(m->columnCount(), 4);
    EXPECT_EQ(line(m, 0), (QStringList{"土方", "11.500", "12.250", "查看明细"}));
    // A name with a quote is no trouble, and a missing record shows as zero.
    EXPECT_EQ(line(m, 1), (QStringList{"砌筑's", "21.000", "0.000", "查看明细"}));
    EXPECT_EQ(m->data(m->index(0, 1), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(m->data(m->index(0, 3), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    EXPECT_EQ(m->data(m->index(0, 0), Qt::BackgroundRole).value<QColor>(), QColor(QStringLiteral("#eaf5ff")));
    EXPECT_FALSE(m->data(m->index(0, 0), Qt::ToolTipRole).isValid());
    EXPECT_FALSE(m->data(m->index(3, 0)).isValid());
    const FBFXHeaderData *h = page->headerModel();
    EXPECT_EQ(line(h, 0), (QStringList{"指标项", "甲工程", "乙工程", "操作"}));
    EXPECT_EQ(cell(h, 0, 2, Qt::ToolTipRole), QStringLiteral("乙工程"));
    EXPECT_FALSE(h->data(h->index(0, 3), Qt::ToolTipRole).isValid());
    EXPECT_EQ(h->flags(h->index(0, 1)), Qt::NoItemFlags);

    // Row 0 was selected by the load; the keyboard moves on and the histogram follows.
    EXPECT_EQ(usage.count("diff_fbfx_table"), 1);
    FBFXHistogramDataSource *bars = page->histogramSource();
    EXPECT_EQ(bars->title(), QStringLiteral("土方"));
    EXPECT_EQ(bars->unit(), QString());
    EXPECT_DOUBLE_EQ(bars->value(1), 12.25);
    page->tableView()->setFocus();
    QTest::keyClick(page->tableView(), Qt::Key_Down);
    EXPECT_EQ(usage.count("diff_fbfx_table"), 2);
    EXPECT_EQ(bars->title(), QStringLiteral("砌筑's"));
    EXPECT_DOUBLE_EQ(bars->value(0), 21);
    EXPECT_DOUBLE_EQ(bars->value(1), 0);
    KMXChartHistogramLayout *layout = page->histogramView()->histogramLayout();
    ASSERT_EQ(layout->barCount(), 2);
    EXPECT_EQ(layout->numberItem(0)->number()->text(), QStringLiteral("21.000"));
    // Its cell reads 0.000: so does its bar.
    EXPECT_EQ(layout->numberItem(1)->number()->text(), QStringLiteral("0.000"));
    EXPECT_EQ(layout->nameItem(1)->name(), QStringLiteral("乙工程"));

    // The second trade.
    page->tabView()->slot_onItemClicked(1);
    EXPECT_EQ(page->currentCode(), QStringLiteral("020"));
    EXPECT_EQ(line(m, 0), (QStringList{"给排水", "7.000", "0.000", "查看明细"}));
    EXPECT_EQ(page->tableView()->itemDelegateForColumn(3), page->delegate());
}

// However often the page is loaded (a user switching between two trades many times over), each
// load shows its own trade's rows, never the rows a load before it left.
TEST(DiffResultFBFX, EveryLoadOfManyShowsItsOwnTradesRows)
{
    Trades fx;
    FBFXData model;
    const QList<QStringList> first{{"土方", "11.500", "12.250", "查看明细"},
                                   {"砌筑's", "21.000", "0.000", "查看明细"},
                                   {"混凝土", "31.000", "32.000", "查看明细"}};
    const QList<QStringList> second{{"给排水", "7.000", "0.000", "查看明细"}};
    for (int load = 1; load <= 40; ++load) {
        SCOPED_TRACE(load);
        const bool odd = load % 2 == 1;
        model.loadData(&fx.source, odd ? QStringLiteral("010") : QStringLiteral("020"));
        QList<QStringList> shown;
        for (int r = 0; r < model.rowCount(); ++r)
            shown << line(&model, r);
        ASSERT_EQ(shown, odd ? first : second);
    }
}

TEST(DiffResultFBFX, LinkColumnClicksCursorAndItsDelegateFollowingTheProjects)
{
    Trades fx;
    Pages pages(fx);
    KDiffResultFBFXView *page = pages.fbfx;
    QWidget *viewport = page->tableView()->viewport();
    QSignalSpy clicked(page->delegate(), &ButtonDelegate::sig_clicked);
    QSignalSpy detail(page, &KDiffResultFBFXView::sig_tabChange);
    const QRect link = page->tableView()->visualRect(pages.model()->index(1, 3));
    // A release near the cell's corner, far from the text, still counts.
    mouse(viewport, QEvent::MouseButtonPress, link.topLeft() + QPoint(2, 2));
    mouse(viewport, QEvent::MouseButtonRelease, link.topLeft() + QPoint(2, 2));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 1);
    EXPECT_EQ(detail.count(), 1);
    EXPECT_EQ(page->detailRow(), 1);
    // The hand shows over the text only.
    pages.stack.setCurrentWidget(page);
    mouse(viewport, QEvent::MouseMove, link.center());
    EXPECT_EQ(page->tableView()->cursor().shape(), Qt::PointingHandCursor);
    mouse(viewport, QEvent::MouseMove, link.topLeft() + QPoint(1, 1));
    EXPECT_EQ(page->tableView()->cursor().shape(), Qt::ArrowCursor);
    // Another column is no link.
    const QPoint value = pages.centre(1, 1);
    mouse(viewport, QEvent::MouseButtonPress, value);
    mouse(viewport, QEvent::MouseButtonRelease, value);
    EXPECT_EQ(clicked.count(), 1);

    // A third project: the delegate leaves column 3 for the new last column.
    fx.addProject(QStringLiteral("丙工程"));
    page->tabView()->slot_onItemClicked(1);
    EXPECT_EQ(pages.model()->columnCount(), 5);
    EXPECT_EQ(page->tableView()->itemDelegateForColumn(3), nullptr);
    EXPECT_EQ(page->tableView()->itemDelegateForColumn(4), page->delegate());
    EXPECT_EQ(cell(pages.model(), 0, 3), QStringLiteral("0.000"));
}

TEST(DiffResultFBFX, WithoutProjectsTwoColumnsAndWithoutTradesNothingChanges)
{
    Fixture fx;
    fx.add(QStringLiteral("nobody"), QStringLiteral("010"), QStringLiteral("土建"), 1, 0, 1, 1);
    fx.add(QStringLiteral("nobody"), QStringLiteral("010001"), QStringLiteral("土方"), 1);
    Pages pages(fx);
    EXPECT_EQ(pages.model()->columnCount(), 2);
    EXPECT_EQ(line(pages.model(), 0), (QStringList{"土方", "查看明细"}));
    EXPECT_EQ(line(pages.fbfx->headerModel(), 0), (QStringList{"指标项", "操作"}));

    // A model without trades leaves the page as it was.
    Fixture empty;
    pages.fbfx->setDataSource(&empty.source);
    pages.fbfx->reloadTabs();
    EXPECT_TRUE(pages.fbfx->trades().empty());
    EXPECT_EQ(pages.fbfx->tabView()->items().size(), 1);
    EXPECT_EQ(pages.model()->rowCount(), 1);
    pages.fbfx->tabView()->slot_onItemClicked(0);
    EXPECT_EQ(pages.model()->rowCount(), 1);
}

TEST(DiffResultFBFXDetail, OpensOnTheClickedItemAndReturnsUnchanged)
{
    Trades fx;
    kresulttest::UsageEvents usage;
    Pages pages(fx);
    const QPoint link = pages.centre(2, 3);
    mouse(pages.fbfx->tableView()->viewport(), QEvent::MouseButtonPress, link);
    mouse(pages.fbfx->tableView()->viewport(), QEvent::MouseButtonRelease, link);
    ASSERT_EQ(pages.stack.currentWidget(), pages.detail);
    // The press selected the row on its way.
    const QString title = pages.fbfx->histogramSource()->title();
    EXPECT_EQ(title, QStringLiteral("混凝土"));
    EXPECT_EQ(usage.count("diff_fbfx_detail"), 1);
    KDiffResultFBFXDetailView *d = pages.detail;
    EXPECT_EQ(d->tradeCode(), QStringLiteral("010"));
    EXPECT_EQ(d->tabView()->items().size(), 3);
    EXPECT_EQ(d->tabView()->selected(), QList<int>{2});
    EXPECT_EQ(usage.count("diff_fbfx_detail_fb"), 1);
    const FBFXDetailData *m = d->tableModel();
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_EQ(line(m, 0), (QStringList{"垫层", "4.500", "0.000"}));
    EXPECT_EQ(line(m, 1), (QStringList{"基础", "0.000", "5.500"}));
    EXPECT_EQ(line(d->headerModel(), 0), (QStringList{"指标项", "甲工程", "乙工程"}));
    EXPECT_EQ(cell(d->headerModel(), 0, 1, Qt::ToolTipRole), QStringLiteral("甲工程"));
    EXPECT_EQ(d->headerModel()->flags(d->headerModel()->index(0, 0)), Qt::NoItemFlags);
    EXPECT_EQ(m->data(m->index(0, 0), Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
    EXPECT_EQ(m->data(m->index(0, 2), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));

    // An item without children: an empty table, the header still naming the projects. The
    // event is recorded for every tab, even one out of range.
    d->tabView()->slot_onItemClicked(0);
    EXPECT_EQ(m->rowCount(), 0);
    EXPECT_EQ(d->headerModel()->columnCount(), 3);
    d->slot_onItemClicked(9);
    EXPECT_EQ(usage.count("diff_fbfx_detail_fb"), 3);

    // Back: the bill-item page as it was.
    QTest::mouseClick(d->returnButton(), Qt::LeftButton);
    EXPECT_EQ(pages.stack.currentWidget(), pages.fbfx);
    EXPECT_EQ(usage.count("diff_fbfx_detail_retun"), 1);
    EXPECT_TRUE(pages.fbfx->tableView()->selectionModel()->isRowSelected(2, QModelIndex()));
    EXPECT_EQ(pages.fbfx->histogramSource()->title(), title);
    EXPECT_EQ(pages.model()->rowCount(), 3);

    // A row past the items selects the first tab; without a trade code the old tabs stay.
    d->setCurrentRow(7);
    d->reloadTabs();
    EXPECT_EQ(d->tabView()->selected(), QList<int>{0});
    d->setTradeCode(QString());
    d->reloadTabs();
    EXPECT_EQ(d->tabItems().size(), 3);
}

TEST(DiffResultFBFX, OutsideValuesStayReadable)
{
    Fixture fx;
    const QString a = fx.addProject(QStringLiteral("甲"));
    fx.add(a, QStringLiteral("0'1"), QStringLiteral("'"), 1, 0, 1, 1);
    fx.add(a, QStringLiteral("0'1001"), QString(), std::numeric_limits<double>::quiet_NaN());
    fx.add(a, QStringLiteral("0'1002"), QStringLiteral("x"), -std::numeric_limits<double>::infinity());
    Pages pages(fx);
    EXPECT_EQ(line(pages.model(), 0), (QStringList{"", "nan", "查看明细"}));
    EXPECT_EQ(line(pages.model(), 1), (QStringList{"x", "-inf", "查看明细"}));
    EXPECT_DOUBLE_EQ(pages.fbfx->histogramSource()->value(0), -1);
}

} // namespace kdiffresultfbfxview_test
