// The paged tab bar: pages by width, arrows, selection and its signals.
#include "comparetestsupport.h"
#include "kcomparemultitabview.h"
#include "resulttestsupport.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kcomparemultitabview_test {

namespace {

// A bar whose tabs have known widths, so that a test can work out by hand where each page breaks.
// The tabs are titled T0, T1 and so on, and the events are run before the constructor returns, so
// every test starts on a settled page 0.
struct Bar : kresulttest::App {
    KCompareMultiTabView view{nullptr};
    explicit Bar(const QList<int> &widths, int barWidth = 250)
    {
        kcomparetest::ensureApp();
        QStringList titles;
        for (int i = 0; i < widths.size(); ++i)
            titles << QStringLiteral("T%1").arg(i);
        view.resize(barWidth, 44);
        view.show();
        view.setItems(titles);
        view.rebuild();
        // Fixed widths take the place of ones that would follow the font, which differs between
        // machines. They can be set only after rebuild(), when items() holds one tab per title.
        for (int i = 0; i < widths.size(); ++i)
            view.items().at(i)->setFixedWidth(widths.at(i));
        // A resize pages again with the fixed widths.
        view.resize(barWidth + 1, 44);
        // Qt sends no resize event for an unchanged size, hence the step of one pixel out and
        // back. This second resize is the one that counts: it pages at barWidth itself.
        view.resize(barWidth, 44);
        QCoreApplication::processEvents();
    }
    QList<int> shown() const
    {
        QList<int> out;
        for (KCompareMultiTabItem *item : view.shownItems())
            out << item->index();
        return out;
    }
};

} // namespace

TEST(CompareMultiTabView, PagesByWidthWithArrows)
{
    // page0 holds the tab indexes expected on the first page, pages the number of pages in all.
    struct Case {
        QList<int> widths;
        int pages;
        QList<int> page0;
    };
    // In a bar of 250, two tabs of 100 fill 200 and a third would need 300, so it starts page 1.
    // In {100, 300, 100} the wide middle tab fits beside neither neighbour, which makes three
    // pages.
    const Case cases[] = {
        {{100, 100, 100}, 2, {0, 1}},
        // A first tab as wide as the bar gets a page of its own: no page is empty.
        {{300, 100}, 2, {0}},
        {{250, 100, 100}, 2, {0}},
        {{100, 300, 100}, 3, {0}},
        {{50, 50}, 1, {0, 1}},
    };
    for (const Case &c : cases) {
        Bar bar(c.widths);
        EXPECT_EQ(bar.view.pageCount(), c.pages) << c.widths.size();
        EXPECT_EQ(bar.shown(), c.page0) << c.widths.first();
        EXPECT_EQ(bar.view.rightButton()->isVisible(), c.pages > 1);
        EXPECT_FALSE(bar.view.leftButton()->isVisible());
        // The walk visits every page after the first; with a single page it does not run.
        for (int p = 1; p < c.pages; ++p) {
            bar.view.slot_onNextPage();
            EXPECT_FALSE(bar.shown().isEmpty()) << "page " << p;
        }
    }
}

TEST(CompareMultiTabView, TurningPagesAndResizing)
{
    // Two tabs of 100 fit into 250, so five tabs make the pages {0, 1}, {2, 3} and {4}.
    Bar bar({100, 100, 100, 100, 100});
    QSignalSpy pages(&bar.view, &KCompareMultiTabView::sig_pageChanged);
    ASSERT_EQ(bar.view.pageCount(), 3);
    // There is no page before page 0, so the call is ignored and must not signal.
    bar.view.slot_onPrePage();
    EXPECT_EQ(pages.count(), 0);
    bar.view.slot_onNextPage();
    EXPECT_EQ(bar.shown(), (QList<int>{2, 3}));
    EXPECT_TRUE(bar.view.leftButton()->isVisible());
    EXPECT_TRUE(bar.view.rightButton()->isVisible());
    bar.view.slot_onNextPage();
    EXPECT_EQ(bar.shown(), (QList<int>{4}));
    EXPECT_FALSE(bar.view.rightButton()->isVisible());
    bar.view.slot_onNextPage();
    EXPECT_EQ(pages.count(), 2);
    // The signal carries the new page, counted from 0. The third call to slot_onNextPage() came on
    // the last page and added no signal.
    EXPECT_EQ(pages.at(1).at(0).toInt(), 2);
    bar.view.slot_onPrePage();
    bar.view.slot_onPrePage();
    EXPECT_EQ(bar.view.currentPage(), 0);
    EXPECT_FALSE(bar.view.leftButton()->isVisible());
    EXPECT_TRUE(bar.view.rightButton()->isVisible());
    EXPECT_EQ(pages.count(), 4);

    // A resize returns to page 0 without a page signal.
    bar.view.slot_onNextPage();
    // The turn to page 1 has signalled; clearing leaves the count to the resize alone. Starting
    // from page 1 also makes the return to page 0 visible.
    pages.clear();
    bar.view.resize(260, 44);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.view.currentPage(), 0);
    EXPECT_EQ(bar.shown(), (QList<int>{0, 1}));
    EXPECT_EQ(pages.count(), 0);
}

TEST(CompareMultiTabView, SelectionUnderlinesOneTabAndSignalsOnce)
{
    Bar bar({100, 100, 100});
    QSignalSpy clicked(&bar.view, &KCompareMultiTabView::sig_itemClicked);
    // A press on a tab's text selects it.
    QLabel *text = bar.view.items().at(1)->textLabel();
    // The event goes to the label and not to the bar, so the test covers the way from a tab's text
    // up to the bar's signal. The press alone selects; no release follows.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(text, &press);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 1);
    EXPECT_TRUE(bar.view.items().at(1)->isUnderlined());
    EXPECT_EQ(text->cursor().shape(), Qt::PointingHandCursor);
    // The selected tab again: nothing.
    QCoreApplication::sendEvent(text, &press);
    EXPECT_EQ(clicked.count(), 1);
    // The slot selects as a press does: the underline leaves tab 1 in the same call that gives it
    // to tab 0.
    bar.view.slot_onItemClicked(0);
    EXPECT_EQ(clicked.count(), 2);
    EXPECT_FALSE(bar.view.items().at(1)->isUnderlined());
    EXPECT_TRUE(bar.view.items().at(0)->isUnderlined());
    // Out of range: no tab stays selected, no signal.
    bar.view.slot_onItemClicked(7);
    EXPECT_EQ(clicked.count(), 2);
    EXPECT_TRUE(bar.view.selected().isEmpty());
    EXPECT_FALSE(bar.view.items().at(0)->isUnderlined());
}

TEST(CompareMultiTabView, RebuildWithoutTitlesKeepsTheOldTabs)
{
    Bar bar({100, 100});
    bar.view.slot_onItemClicked(1);
    // The list holds pointers, so the comparison after the rebuild proves that the very same tab
    // objects remain, not just tabs with equal titles.
    const QList<KCompareMultiTabItem *> before = bar.view.items();
    bar.view.setItems({});
    bar.view.rebuild();
    EXPECT_EQ(bar.view.items(), before);
    EXPECT_EQ(bar.view.selected(), QList<int>{1});
    bar.view.setItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    bar.view.rebuild();
    EXPECT_EQ(bar.view.items().size(), 3);
    // New titles drop the selection, even though index 1 would still be valid among three tabs.
    EXPECT_TRUE(bar.view.selected().isEmpty());
    EXPECT_EQ(bar.view.items().at(2)->title(), QStringLiteral("c"));
}

} // namespace kcomparemultitabview_test
