// The comparison tab strip: its map from tab index to comparison id stays in step with the tabs
// through removals, and a close request reports the id of the tab asked for.
#include "kmxcharttestsupport.h"

#include "comparecentre/kmxtabbar.h"
#include "kmxtitleframe.h"

#include "global/kglobalvars.h"
#include "noticeboard.h"

#include <QIcon>
#include <QSignalSpy>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kmxtabbar_test {

namespace {

const QString kIcon = QStringLiteral(":/images/Resources/tab_tb_01.png");

QStringList ids(const KMXTabBar &bar)
{
    QStringList out;
    for (int i = 0; i < bar.count(); ++i)
        out << bar.tabUuid(i);
    return out;
}

QStringList texts(const KMXTabBar &bar)
{
    QStringList out;
    for (int i = 0; i < bar.count(); ++i)
        out << bar.tabText(i);
    return out;
}

struct App {
    App() { charttest::initApplication(); }
};

struct TabBarTest : ::testing::Test {
    App app;
    KMXTabBar bar;
    TabBarTest()
    {
        for (const char *id : {"a", "b", "c"})
            bar.slt_newTab(QLatin1String(id), QStringLiteral("工程 ") + QLatin1String(id), kIcon);
    }
};

TEST_F(TabBarTest, NewTabsAreClosableCurrentAndStoredUnderTheirIndex)
{
    EXPECT_TRUE(bar.tabsClosable());
    EXPECT_EQ(bar.currentIndex(), 2);
    EXPECT_EQ(ids(bar), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(bar.tabUuids().size(), 3);
    EXPECT_FALSE(bar.tabIcon(0).isNull());
}

TEST_F(TabBarTest, EndingTabsKeepsTheMapInStepWithTheTabs)
{
    struct Case {
        QStringList ended;
        QStringList ids;
    };
    // Each case starts from a, b, c.
    const Case cases[] = {
        {{"b"}, {"a", "c"}},
        {{"a"}, {"b", "c"}},
        {{"c"}, {"a", "b"}},
        {{"x"}, {"a", "b", "c"}},
        {{"b", "b"}, {"a", "c"}},
        {{"a", "c", "b"}, {}},
    };
    for (const Case &c : cases) {
        KMXTabBar fresh;
        for (const char *id : {"a", "b", "c"})
            fresh.slt_newTab(QLatin1String(id), QLatin1String(id), kIcon);
        for (const QString &id : c.ended)
            fresh.endCompareTab(id);
        const QString label = c.ended.join(QLatin1Char(','));
        EXPECT_EQ(ids(fresh), c.ids) << label.toStdString();
        EXPECT_EQ(texts(fresh), c.ids) << label.toStdString();
        EXPECT_EQ(fresh.tabUuids().size(), c.ids.size()) << label.toStdString();
    }
}

TEST_F(TabBarTest, CloseRequestReportsTheIdOfThatTab)
{
    QSignalSpy closes(&bar, &KMXTabBar::sig_closeWidget);
    bar.endCompareTab(QStringLiteral("b"));
    ASSERT_EQ(bar.count(), 2);
    bar.slt_closeTab(1);
    // The bar's own close button goes the same way.
    Q_EMIT bar.tabCloseRequested(0);
    bar.slt_closeTab(7);
    ASSERT_EQ(closes.count(), 3);
    EXPECT_EQ(closes.at(0).at(0).toString(), QStringLiteral("c"));
    EXPECT_EQ(closes.at(1).at(0).toString(), QStringLiteral("a"));
    EXPECT_EQ(closes.at(2).at(0).toString(), QString());
    // A close request leaves the tab to its owner.
    EXPECT_EQ(bar.count(), 2);
}

TEST_F(TabBarTest, TabAddedAfterARemovalIsStoredUnderTheNewCount)
{
    bar.endCompareTab(QStringLiteral("a"));
    bar.slt_newTab(QStringLiteral("d"), QStringLiteral("工程 d"), kIcon);
    EXPECT_EQ(ids(bar), (QStringList{"b", "c", "d"}));
    EXPECT_EQ(bar.currentIndex(), 2);
    QSignalSpy closes(&bar, &KMXTabBar::sig_closeWidget);
    bar.slt_closeTab(2);
    ASSERT_EQ(closes.count(), 1);
    EXPECT_EQ(closes.at(0).at(0).toString(), QStringLiteral("d"));
}

TEST_F(TabBarTest, CurrentTabAfterAnEndNamesARemainingComparison)
{
    // The owner follows the bar's current tab once one has gone: it must name a tab still there.
    bar.setCurrentIndex(0);
    QStringList seen;
    QObject::connect(&bar, &QTabBar::currentChanged, [&](int index) { seen << bar.tabUuid(index); });
    bar.endCompareTab(QStringLiteral("a"));
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.last(), QStringLiteral("b"));
}

TEST(TitleFrameTabs, StripShowsWithItsFirstTabAndACloseAsksWhetherTheComparisonRuns)
{
    charttest::initApplication();
    if (!g_pNoticeBoard)
        g_pNoticeBoard = new NoticeBoard;
    KMXTitleFrame frame;
    KMXTabBar *bar = frame.tabBar();
    EXPECT_TRUE(bar->isHidden());
    frame.addJobTab(QStringLiteral("w1"), 1, QStringLiteral("其他"));
    EXPECT_FALSE(bar->styleSheet().contains(QStringLiteral("tab_close.png")));
    frame.addJobTab(QStringLiteral("w2"), 0, QStringLiteral("对比"));
    frame.addJobTab(QStringLiteral("w3"), 7, QStringLiteral("再一个"));
    EXPECT_FALSE(bar->isHidden());
    EXPECT_TRUE(bar->styleSheet().contains(QStringLiteral("QTabBar::close-button {image: url(:/images/Resources/tab_close.png);}")));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(bar->tabIcon(i).isNull()) << i;

    QSignalSpy asks(g_pNoticeBoard, &NoticeBoard::sig_quitCompareTabIsRunningThread);
    QSignalSpy shows(&frame, &KMXTitleFrame::sig_showCompareTab);
    Q_EMIT bar->tabCloseRequested(1);
    Q_EMIT bar->tabBarClicked(2);
    ASSERT_EQ(asks.count(), 1);
    EXPECT_EQ(asks.at(0).at(0).toString(), QStringLiteral("w2"));
    ASSERT_EQ(shows.count(), 1);
    EXPECT_EQ(shows.at(0).at(0).toString(), QStringLiteral("w3"));

    for (const char *id : {"w2", "w1", "w3"})
        frame.endCompareTab(QLatin1String(id));
    EXPECT_EQ(bar->count(), 0);
    EXPECT_TRUE(bar->isHidden());
}

} // namespace

} // namespace kmxtabbar_test
