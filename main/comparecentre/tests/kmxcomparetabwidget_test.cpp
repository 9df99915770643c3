// The comparison's page in the main window: step texts by phase, the end and back roles of the
// title button, the confirmation before a running comparison ends, and which presses end the
// centre's editing.
#include "comparetabtestsupport.h"

#include "comparecentre/kmxcomparecenterwidget.h"
#include "comparecentre/kmxcompareresultwidget.h"
#include "comparecentre/kmxcomparetabwidget.h"
#include "comparecentre/kmxfirstpanelwidget.h"
#include "comparecentre/kmxhxcalculateframe.h"
#include "comparecentre/kmxprocesspanel.h"
#include "kdiffdialoganswer.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kmxcomparetabwidget_test {

namespace {

// Id the tab is built with. Reports carry a comparison's id, and the tests send the same report
// under both ids: kOther to see it ignored, kWin to see it acted on.
const QString kWin = QStringLiteral("win-tab");
const QString kOther = QStringLiteral("win-other");

// The tab's filter, reachable without the centre's own handling of the same press.
struct ProbeTab : KMXCompareTabWidget {
    ProbeTab() : KMXCompareTabWidget(kWin, nullptr) {}
    using KMXCompareTabWidget::eventFilter;
};

// What a confirmation showed at the moment it was answered. Texts and position are copied out
// because the tests compare them later, when the dialog itself may already be deleted.
struct Asked {
    QString title, heading, description;
    QPoint at;
};

// Each test gets a new tab, spies on the three signals that ending a comparison sends, and a hook
// that answers the confirmation, so no test waits for a user.
struct TabTest : ::testing::Test {
    std::unique_ptr<ProbeTab> tab;
    std::unique_ptr<QSignalSpy> ends, quits, pageEnds;
    QList<Asked> asked;
    // Answer the hook gives. While it is false a question is recorded in asked and then cancelled,
    // so asked grows and ends does not.
    bool confirm = false;

    void SetUp() override
    {
        tabtest::init();
        tab = std::make_unique<ProbeTab>();
        // The 634 are the title strip's 60 and the 574 left for the pages. The dialog position
        // expected further down is worked out from this size too.
        tab->resize(990, 634);
        ends = std::make_unique<QSignalSpy>(tab.get(), &KMXCompareTabWidget::sig_endCompareDlg);
        // The board has to exist by now: this spy and the next connect to it, not to the tab.
        quits = std::make_unique<QSignalSpy>(g_pNoticeBoard, &NoticeBoard::sig_quitCompareThread);
        pageEnds = std::make_unique<QSignalSpy>(g_pNoticeBoard, &NoticeBoard::sig_endCopmpareWidget);
        // The hook captures the fixture, so TearDown has to clear it. A dialog of another type
        // gets 0 and leaves no record.
        kdiff::setAnswerHook([this](QDialog *d) {
            auto *dialog = qobject_cast<KMXHXDBConfirmDlg *>(d);
            if (!dialog)
                return 0;
            // Recorded before the click, since answering closes the dialog.
            asked << Asked{dialog->m_popTitleLabel->text(), dialog->askTitle()->text(), dialog->askDesc()->text(), dialog->pos()};
            (confirm ? dialog->okButton() : dialog->cancelButton())->click();
            return confirm ? 1 : 0;
        });
    }
    void TearDown() override
    {
        // Hook first, as it points into this fixture, then the tab, then the deletions still
        // queued: without a running event loop, objects given to deleteLater would live on into
        // the next test.
        kdiff::setAnswerHook({});
        tab.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QString step() const { return tab->stepLabel()->text(); }
};

TEST_F(TabTest, StartsOnTheCentreWithTheFirstStepAndTheEndButtonHidden)
{
    EXPECT_EQ(tab->objectName(), QStringLiteral("tabwidget"));
    EXPECT_EQ(tab->titleFrame()->size(), QSize(990, 60));
    EXPECT_EQ(step(), QStringLiteral("解析文件..."));
    // The tab is not shown here, so isVisible() would be false for every child; isHidden() tells
    // whether the button itself was hidden.
    EXPECT_TRUE(tab->endButton()->isHidden());
    EXPECT_EQ(tab->endButton()->text(), QStringLiteral("结束对比"));
    ASSERT_EQ(tab->stack()->count(), 2);
    // The other tests read the page by index: 0 is the centre, 1 the results.
    EXPECT_EQ(tab->stack()->widget(0), tab->centerWidget());
    EXPECT_EQ(tab->stack()->widget(1), tab->resultWidget());
    EXPECT_EQ(tab->stack()->currentIndex(), 0);
    EXPECT_EQ(tab->centerWidget()->size(), QSize(990, 574));
}

TEST_F(TabTest, StepTextFollowsThePhasesOfItsOwnComparison)
{
    // Three of the phases are reported by emitting the centre's own signals, so no calculation has
    // to run.
    KMXCompareCenterWidget *centre = tab->centerWidget();
    struct Case {
        const char *phase;
        std::function<void(const QString &)> report;
        QString text;
    };
    // The order matters: each case starts from the text the last one left, and neighbouring texts
    // differ, so a report that does nothing is noticed. The last case repeats the first, now
    // coming from a second reading.
    const Case cases[] = {
        {"all analysed", [](const QString &id) { Q_EMIT g_pNoticeBoard->sig_compareAllAnalysisEnd(id); }, QStringLiteral("确认工程信息")},
        {"calculating", [&](const QString &id) { Q_EMIT centre->sig_changeName(id); }, QStringLiteral("正在计算...")},
        {"some failed", [&](const QString &id) { Q_EMIT centre->sig_showWarningLabel(id); }, QStringLiteral("计算完毕，有工程计算失败")},
        {"reading again", [&](const QString &id) { Q_EMIT centre->sig_changeTitleName(id); }, QStringLiteral("解析文件...")},
        {"all analysed again", [](const QString &id) { Q_EMIT g_pNoticeBoard->sig_compareAllAnalysisEnd(id); }, QStringLiteral("确认工程信息")},
    };
    // Shown and laid out first, so that the label widths measured below come from a real layout.
    tab->show();
    QCoreApplication::sendPostedEvents();
    for (const Case &c : cases) {
        const QString before = step();
        c.report(kOther);
        EXPECT_EQ(step(), before) << c.phase;
        c.report(kWin);
        EXPECT_EQ(step(), c.text) << c.phase;
        // Whole from the moment it changes, not only after the title's next layout pass.
        const QLabel *label = tab->stepLabel();
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width()) << c.phase;
        // Delivers the layout requests the new text posted; the width is then measured again, as
        // that pass could narrow the label.
        QCoreApplication::sendPostedEvents();
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width()) << c.phase;
    }
    EXPECT_FALSE(tab->stepLabel()->isHidden());
}

TEST_F(TabTest, ARunningComparisonEndsOnlyOnceConfirmed)
{
    Q_EMIT g_pNoticeBoard->sig_isRunningTread(kOther, false);
    Q_EMIT g_pNoticeBoard->sig_isRunningTread(kOther, true);
    EXPECT_EQ(ends->count(), 0);
    EXPECT_TRUE(asked.isEmpty());

    // Nothing running: ended at once, without a question.
    Q_EMIT g_pNoticeBoard->sig_isRunningTread(kWin, false);
    EXPECT_TRUE(asked.isEmpty());
    ASSERT_EQ(ends->count(), 1);
    EXPECT_EQ(ends->at(0).at(0).toString(), kWin);
    // Ending is told three times, each with the id: by the tab's own signal and by two of the
    // board's.
    ASSERT_EQ(quits->count(), 1);
    EXPECT_EQ(quits->at(0).at(0).toString(), kWin);
    ASSERT_EQ(pageEnds->count(), 1);
    EXPECT_EQ(pageEnds->at(0).at(0).toString(), kWin);

    // Running: asked; cancelled changes nothing, confirmed ends it.
    Q_EMIT g_pNoticeBoard->sig_isRunningTread(kWin, true);
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(ends->count(), 1);
    confirm = true;
    // Ending only sends signals here and the tab lives on, so it can end again: one end without a
    // question and one confirmed make 2, against two questions asked.
    Q_EMIT g_pNoticeBoard->sig_isRunningTread(kWin, true);
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(ends->count(), 2);
    EXPECT_EQ(pageEnds->count(), 2);

    const QPoint origin = tab->mapToGlobal(QPoint(0, 0));
    for (const Asked &a : asked) {
        EXPECT_EQ(a.title, QStringLiteral("科尔万造价罗盘"));
        EXPECT_EQ(a.heading, QStringLiteral("确认要结束对比？"));
        EXPECT_EQ(a.description, QStringLiteral("结束对比将关闭当前窗口"));
        // Relative to the tab's top left corner this is 495 - 177 = 318 across and 317 - 110 = 207
        // down.
        EXPECT_EQ(a.at, origin + QPoint(990 / 2 - 177, 634 / 2 - 110));
    }
    // Each answered dialog goes by itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Must read null once the dialog is deleted, not keep the old address.
    EXPECT_EQ(tab->confirmDialog(), nullptr);
}

TEST_F(TabTest, EndButtonSwitchesBetweenBackAndEndAndBackToItsFirstRole)
{
    KMXCompareResultWidget *result = tab->resultWidget();
    QPushButton *button = tab->endButton();

    // The results open on page 1: the button steps back.
    result->slot_changeResultWidget(kWin, QString());
    EXPECT_EQ(tab->stack()->currentIndex(), 1);
    // One click moves the results from page 0 to 1, and their toggle signal shows the tab's button
    // in its back role.
    result->bottomButton()->click();
    ASSERT_EQ(result->currentPage(), 1);
    EXPECT_FALSE(button->isHidden());
    EXPECT_EQ(button->text(), QStringLiteral("返回上一级"));
    tab->slot_changEndBtn(kOther);
    EXPECT_EQ(button->text(), QStringLiteral("返回上一级"));

    button->click();
    EXPECT_EQ(result->currentPage(), 0);
    EXPECT_TRUE(asked.isEmpty());
    // Back on page 0 the result widget toggled the button back.
    EXPECT_TRUE(button->isHidden());
    EXPECT_EQ(button->text(), QStringLiteral("结束对比"));

    // Twice by hand from the back role: hidden again with the end role only.
    result->bottomButton()->click();
    ASSERT_EQ(result->currentPage(), 1);
    // Called directly, the slot flips the button but not the results, which stay on page 1. A back
    // role left connected would therefore show as a page change below.
    tab->slot_changEndBtn(kWin);
    EXPECT_TRUE(button->isHidden());
    EXPECT_EQ(button->text(), QStringLiteral("结束对比"));
    // click() works on a hidden button as long as it is enabled. The question is cancelled, so
    // nothing ends.
    button->click();
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(result->currentPage(), 1);
    EXPECT_EQ(ends->count(), 0);
}

TEST_F(TabTest, PressesOutsideTheCentreEndItsEditing)
{
    tab->show();
    // Ending the editing is seen as the focus moving to this panel.
    QWidget *panel = tab->centerWidget()->firstPanel()->panel();
    struct Case {
        const char *what;
        QObject *watched;
        QEvent::Type type;
        QPoint at;
        bool ends;
    };
    // The strip is 60 high, so y = 30 lies on it and y = 300 below it. The last case has the tab
    // as receiver, like the first, and differs by position alone.
    const Case cases[] = {
        {"press on the title strip", tab.get(), QEvent::MouseButtonPress, QPoint(500, 30), true},
        {"release on the title strip", tab.get(), QEvent::MouseButtonRelease, QPoint(500, 30), false},
        {"press on the centre", tab->centerWidget(), QEvent::MouseButtonPress, QPoint(10, 10), false},
        {"press the centre passed on", tab.get(), QEvent::MouseButtonPress, QPoint(500, 300), false},
    };
    for (const Case &c : cases) {
        // Focus goes back to the tab before each case, or the panel's focus from an earlier one
        // would pass for a result. focusWidget() gives the child last focused, even in a window
        // that is not active.
        tab->setFocus();
        ASSERT_EQ(tab->focusWidget(), tab.get()) << c.what;
        QMouseEvent event(c.type, c.at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        tab->eventFilter(c.watched, &event);
        EXPECT_EQ(tab->focusWidget() == panel, c.ends) << c.what;
    }
    // A real click on the strip reaches the tab's filter.
    tab->setFocus();
    QTest::mouseClick(tab->titleFrame(), Qt::LeftButton, Qt::NoModifier, QPoint(400, 30));
    EXPECT_EQ(tab->focusWidget(), panel);
}

TEST_F(TabTest, ReportsForAnotherComparisonChangeNothingButTheResultSlots)
{
    // The slots are called directly, so each one's own check of the id is tested, whoever emits
    // the signal. Afterwards the tab must still look newly built.
    tab->slot_compareAllAnalysisEnd(kOther);
    tab->slot_changeTitleName(kOther);
    tab->slot_changeName(kOther);
    tab->slot_changeTitle(kOther);
    tab->slot_endComfirm(kOther, QString());
    tab->slot_changEndBtn(kOther);
    tab->slot_resultEndCompare(kOther);
    tab->slot_isRunningTread(kOther, true);
    tab->slot_isRunningTread(kOther, false);
    EXPECT_EQ(step(), QStringLiteral("解析文件..."));
    EXPECT_TRUE(tab->endButton()->isHidden());
    EXPECT_EQ(tab->endButton()->text(), QStringLiteral("结束对比"));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(ends->count(), 0);
    EXPECT_EQ(tab->stack()->currentIndex(), 0);

    // Only its own result widget calls these two, so they act for any id.
    tab->slot_changeResultFrame(kOther);
    EXPECT_TRUE(tab->separatorLabel()->isHidden());
    EXPECT_TRUE(tab->stepLabel()->isHidden());
    // The two slots split the work: the one above hides the step text and its separator, this one
    // turns the stack to the results.
    tab->slot_changeCurrentWidget(kOther);
    EXPECT_EQ(tab->stack()->currentIndex(), 1);

    // The own result widget's asking to end goes through the confirmation.
    tab->slot_resultEndCompare(kWin);
    // No running report came before this, yet it asks: this route does not end without a question.
    EXPECT_EQ(asked.size(), 1);
}

TEST_F(TabTest, ResultsShownMoveTheTabToItsResultPage)
{
    Q_EMIT g_pNoticeBoard->sig_startResultWidget(kOther, QString());
    EXPECT_EQ(tab->stack()->currentIndex(), 0);
    // One report on the board goes through the result widget and sets off both result slots, so
    // the page turns and the step text goes together.
    Q_EMIT g_pNoticeBoard->sig_startResultWidget(kWin, QStringLiteral("http://127.0.0.1/result"));
    EXPECT_EQ(tab->stack()->currentIndex(), 1);
    EXPECT_TRUE(tab->separatorLabel()->isHidden());
    EXPECT_TRUE(tab->stepLabel()->isHidden());
}

} // namespace

} // namespace kmxcomparetabwidget_test
