// Comparisons as pages of the main window: the centre creates, records and removes one page per
// comparison window id, the tab strip follows, and a tab's close button asks whether the
// comparison still runs.
#include "shelltestsupport.h"

#include "kmxcenterbasewidget.h"
#include "kmxnmain.h"
#include "kmxtitleframe.h"

#include "comparecentre/kmxcomparetabwidget.h"
#include "comparecentre/kmxtabbar.h"
#include "global/kglobalvars.h"
#include "noticeboard.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QStackedLayout>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace comparetabs_test {

namespace {

struct TestMain : KMXNMain {
    QWidget *home = new QWidget;
    TestMain() : KMXNMain(nullptr, true) { installCenterBase(home); }
};

void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

struct CompareTabsTest : ::testing::Test {
    void SetUp() override { shelltest::init(); }
    void TearDown() override { flushDeletes(); }
};

TEST_F(CompareTabsTest, CentreRecordsOnePagePerComparisonAndDeletesItOnceEnded)
{
    auto *home = new QWidget;
    KMXCenterBaseWidget centre(home, nullptr);
    QSignalSpy starts(g_pNoticeBoard, &NoticeBoard::sig_startCompareProjThread);

    centre.slot_openCompareFileOk(QStringLiteral("w1"), QStringLiteral("t1"), QStringLiteral("a.KCE5"), 3);
    centre.slot_openCompareFileOk(QStringLiteral("w2"), QStringLiteral("t9"), QStringLiteral("b.KCE5"), 2);
    ASSERT_EQ(centre.compareTabCount(), 2);
    QPointer<KMXCompareTabWidget> first = centre.compareTab(QStringLiteral("w1"));
    KMXCompareTabWidget *second = centre.compareTab(QStringLiteral("w2"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->compareWinId(), QStringLiteral("w1"));
    EXPECT_EQ(centre.stack()->currentWidget(), second);
    EXPECT_EQ(centre.stack()->count(), 3);
    ASSERT_EQ(starts.count(), 2);
    EXPECT_EQ(starts.at(0), (QVariantList{"w1", "t1", "a.KCE5", 3}));

    // The page goes from the record and the stack at once, and is deleted afterwards.
    centre.slot_endCompareWidget(QStringLiteral("w1"));
    EXPECT_EQ(centre.compareTab(QStringLiteral("w1")), nullptr);
    EXPECT_EQ(centre.stack()->count(), 2);
    EXPECT_TRUE(first);
    flushDeletes();
    EXPECT_FALSE(first);
    // Its message-centre slots are gone with it: a report for it reaches no one.
    Q_EMIT g_pNoticeBoard->sig_isRunningTread(QStringLiteral("w1"), false);

    centre.slot_endCompareWidget(QStringLiteral("w1"));
    centre.slot_endCompareWidget(QStringLiteral("unknown"));
    EXPECT_EQ(centre.compareTabCount(), 1);

    // The navigation buttons lead back to the home pages.
    Q_EMIT g_pNoticeBoard->sig_openValmainwidget(0);
    EXPECT_EQ(centre.stack()->currentWidget(), home);
    EXPECT_TRUE(centre.showCompareTab(QStringLiteral("w2")));
    EXPECT_FALSE(centre.showCompareTab(QStringLiteral("w1")));
    EXPECT_EQ(centre.stack()->currentWidget(), second);
}

TEST_F(CompareTabsTest, MainWindowOpensAComparisonAsCurrentTabAndClosesItOnItsEnd)
{
    TestMain window;
    KMXCenterBaseWidget *centre = window.centerBaseWidget();
    KMXTabBar *tabs = window.titleFrame()->tabBar();
    EXPECT_TRUE(tabs->isHidden());

    Q_EMIT g_pNoticeBoard->sig_openCompareFileOk(QStringLiteral("w1"), QStringLiteral("t1"), QStringLiteral("甲.KCE5"), 2);
    Q_EMIT g_pNoticeBoard->sig_openCompareFileOk(QStringLiteral("w2"), QStringLiteral("t2"), QStringLiteral("乙.KCE5"), 2);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_FALSE(tabs->isHidden());
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("乙.KCE5"));
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(centre->stack()->currentWidget(), centre->compareTab(QStringLiteral("w2")));
    EXPECT_EQ(window.navigationState(), 3);

    // Picking the other tab brings its page to the front.
    Q_EMIT tabs->tabBarClicked(0);
    EXPECT_EQ(centre->stack()->currentWidget(), centre->compareTab(QStringLiteral("w1")));

    // A tab's close button only asks whether the comparison still runs.
    QSignalSpy asks(g_pNoticeBoard, &NoticeBoard::sig_quitCompareTabIsRunningThread);
    Q_EMIT tabs->tabCloseRequested(1);
    ASSERT_EQ(asks.count(), 1);
    EXPECT_EQ(asks.at(0).at(0).toString(), QStringLiteral("w2"));
    EXPECT_EQ(tabs->count(), 2);

    // The comparison's end takes its tab and page; the remaining tab's page is in front.
    Q_EMIT g_pNoticeBoard->sig_endCopmpareWidget(QStringLiteral("w2"));
    EXPECT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->tabUuid(0), QStringLiteral("w1"));
    EXPECT_EQ(centre->compareTab(QStringLiteral("w2")), nullptr);
    EXPECT_EQ(centre->stack()->currentWidget(), centre->compareTab(QStringLiteral("w1")));

    Q_EMIT g_pNoticeBoard->sig_endCopmpareWidget(QStringLiteral("w1"));
    EXPECT_EQ(tabs->count(), 0);
    EXPECT_TRUE(tabs->isHidden());
    EXPECT_EQ(centre->stack()->currentWidget(), window.home);
    EXPECT_EQ(window.navigationState(), 0);
    EXPECT_EQ(centre->compareTabCount(), 0);
}

TEST_F(CompareTabsTest, TitleBarPressAsksTheComparisonsToEndTheirEditing)
{
    TestMain window;
    QSignalSpy kills(g_pNoticeBoard, &NoticeBoard::sig_killCenterItermFocus);
    QMouseEvent press(QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.m_titleBar, &press);
    EXPECT_EQ(kills.count(), 1);
}

} // namespace

} // namespace comparetabs_test
