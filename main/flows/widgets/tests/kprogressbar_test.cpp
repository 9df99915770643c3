// The flow progress bar driven through the message centre.
#include "flows/widgets/kmxprogressbar.h"
#include "kwidgetstestapp.h"

#include "global/kglobalvars.h"
#include "noticeboard/noticeboard.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kprogressbar_test {

namespace {

// One progress message for a job. The uuid is the job id that a bar compares with its own, and
// percent counts within the step, not over the whole run.
struct Report {
    const char *uuid;
    int step;
    int percent;
};

// Finds the label by object name, so the strings the tests pass in have to match the names the bar
// gives its children. The picture is read back from the style sheet text, which needs no painting.
QString image(const KMXProgressBar &bar, const char *label)
{
    return bar.findChild<QLabel *>(QLatin1String(label))->styleSheet();
}

// Goes out on the shared board, so every living bar connected to it hears the report and has to
// pick by uuid. The tests read the bar straight afterwards without running an event loop, so the
// handling must finish inside the emit.
void report(const Report &r)
{
    Q_EMIT g_pNoticeBoard->sig_sendCalStepNum(QLatin1String(r.uuid), r.step, r.percent);
}

TEST(FlowsProgressBar, StepsOfEachFlowType)
{
    kwidgettest::ensureApp();
    struct Case {
        const char *name;
        int type;
        QList<Report> reports;
        int value;
        // Null skips the image check for that row; it does not mean that the label has no picture.
        const char *firstImage;  // expected in the first step label's style, or null
        const char *secondImage;
    };
    // The expected values follow a share per step. For type 1 the steps end at 20, 50 and 100, so
    // step 1 at 99 per cent is 20 + 29.7, cut to 49. For type 2 they end at 40 and 100, so step 1
    // at 50 per cent is 40 + 30 = 70. Small progress is lifted: 3 per cent of 20 is 0.6, yet 1 is
    // expected.
    const Case cases[] = {
        {"pricing step 0 at 3 per cent shows at least 1", 1, {{"j", 0, 3}}, 1, "val-1.png", "val-20.png"},
        {"pricing step 0 done", 1, {{"j", 0, 100}}, 20, "val-2.png", "val-20.png"},
        {"pricing step 1 done", 1, {{"j", 1, 100}}, 50, nullptr, "val-21.png"},
        {"pricing step 1 at 99 per cent", 1, {{"j", 1, 99}}, 49, nullptr, "val-20.png"},
        {"pricing step 2 at 99 per cent", 1, {{"j", 2, 99}}, 99, nullptr, nullptr},
        {"pricing step 2 done", 1, {{"j", 2, 100}}, 100, nullptr, nullptr},
        {"civil step 0 done", 2, {{"j", 0, 100}}, 40, "cal-11.png", nullptr},
        {"civil step 1 at 50 per cent", 2, {{"j", 1, 50}}, 70, nullptr, nullptr},
        {"civil step 2 changes nothing", 2, {{"j", 1, 50}, {"j", 2, 100}}, 70, nullptr, nullptr},
        {"rebar step 0 done", 3, {{"j", 0, 100}}, 40, "steel-2.png", nullptr},
        {"rebar step 0 at 1 per cent", 3, {{"j", 0, 1}}, 1, "steel-1.png", nullptr},
        {"another job's report changes nothing", 1, {{"j", 0, 50}, {"other", 2, 100}}, 10, "val-1.png", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new bar for each row, so no value or picture carries over, and the previous row's bar
        // is gone before the next reports are sent.
        KMXProgressBar bar(QStringLiteral("j"));
        bar.setMode(c.type);
        for (const Report &r : c.reports)
            report(r);
        EXPECT_EQ(bar.value(), c.value);
        if (c.firstImage)
            EXPECT_TRUE(image(bar, "m_firstStepLabel").contains(QLatin1String(c.firstImage)));
        if (c.secondImage)
            EXPECT_TRUE(image(bar, "m_secondStepLabel").contains(QLatin1String(c.secondImage)));
    }
}

TEST(FlowsProgressBar, LooksAndMilestonesByType)
{
    kwidgettest::ensureApp();
    KMXProgressBar bar(QStringLiteral("j"));
    EXPECT_EQ(bar.objectName(), QStringLiteral("progressbarfrmae"));
    EXPECT_EQ(bar.size(), QSize(990, 77));
    // No setMode call came before this, so the val- pictures also pin the look a bar has by
    // default.
    Q_EMIT g_pNoticeBoard->sig_nextGetQueryData(QStringLiteral("j"));
    EXPECT_TRUE(image(bar, "m_firstStepLabel").contains(QLatin1String("val-ok.png")));
    Q_EMIT g_pNoticeBoard->sig_startGetTemplate(QStringLiteral("j"));
    EXPECT_TRUE(image(bar, "m_secondStepLabel").contains(QLatin1String("val-ok.png")));

    KMXProgressBar civil(QStringLiteral("c"));
    civil.setMode(2);
    EXPECT_TRUE(image(civil, "m_logoLabel").contains(QLatin1String("calubuttont.png")));
    EXPECT_TRUE(civil.findChild<QProgressBar *>()->styleSheet().contains(QLatin1String("121,189,35")));
    // isHidden is true only for a widget hidden explicitly. The bar is never shown here, so
    // isVisible would be false for every label and prove nothing.
    EXPECT_TRUE(civil.findChild<QLabel *>(QStringLiteral("m_secondStepLabel"))->isHidden());
    EXPECT_TRUE(civil.findChild<QLabel *>(QStringLiteral("m_selectfileLabel"))->isHidden());
    // On the pricing captions' line (48), where the title bar does not cut it.
    EXPECT_EQ(civil.findChild<QLabel *>(QStringLiteral("m_makesureLabel"))->pos(), QPoint(365, 48));
    EXPECT_EQ(civil.findChild<QLabel *>(QStringLiteral("m_firstStepLabel"))->pos(), QPoint(375, 15));
    Q_EMIT g_pNoticeBoard->sig_nextGetQueryData(QStringLiteral("c"));
    EXPECT_TRUE(image(civil, "m_firstStepLabel").contains(QLatin1String("cal-1.png")));
    Q_EMIT g_pNoticeBoard->sig_startGetTemplate(QStringLiteral("c"));
    EXPECT_TRUE(image(civil, "m_firstStepLabel").contains(QLatin1String("cal-12.png")));

    // The bar follows the job it is given later.
    KMXProgressBar rebar{QString()};
    rebar.setMode(3);
    rebar.addJob(QStringLiteral("r"));
    EXPECT_EQ(rebar.findChild<QLabel *>(QStringLiteral("m_makesureLabel"))->pos(), QPoint(355, 48));
    Q_EMIT g_pNoticeBoard->sig_startGetTemplate(QStringLiteral("r"));
    EXPECT_TRUE(image(rebar, "m_firstStepLabel").contains(QLatin1String("steel-3.png")));
    // Rebar shares civil's split: 40 for step 0 plus half of the remaining 60 gives 70.
    report({"r", 1, 50});
    EXPECT_EQ(rebar.value(), 70);
}

TEST(FlowsProgressBar, PauseHoldsReportsAndTheRestartReplaysACompletedStep)
{
    kwidgettest::ensureApp();
    struct Case {
        const char *name;
        int type;
        bool byButton;
        Report held;
        int value;
        // The step announced on restart, which is the completed step plus one, so a real value is
        // at least 1 and 0 is free to mean none.
        int replay; // 0: none
    };
    const Case cases[] = {
        {"pricing, step 1 done while paused", 1, false, {"j", 1, 100}, 50, 2},
        {"civil, step 1 done while paused", 2, false, {"j", 1, 100}, 100, 2},
        {"pricing, step 0 done, paused by the cancel button", 1, true, {"j", 0, 100}, 20, 1},
        {"step 2 done is not replayed", 1, false, {"j", 2, 100}, 0, 0},
        {"step 1 half done is not replayed", 1, false, {"j", 1, 50}, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KMXProgressBar bar(QStringLiteral("j"));
        bar.setMode(c.type);
        // Set up before the pause so that it catches anything announced from then on, not only
        // after the restart.
        QSignalSpy changed(g_pNoticeBoard, &NoticeBoard::sig_changeCalculation);
        if (c.byButton)
            QTest::mouseClick(bar.cancelButton(), Qt::LeftButton);
        else
            Q_EMIT g_pNoticeBoard->sig_stopCalculation(QStringLiteral("j"));
        EXPECT_FALSE(bar.isShowing());
        report(c.held);
        // A foreign report must not displace the held one. In the first row that would restart the
        // bar at 20 and announce step 1, as in the button row, instead of 50 and step 2.
        report({"other", 0, 100});
        EXPECT_EQ(bar.value(), 0);
        // Restarting another job must leave this bar paused.
        Q_EMIT g_pNoticeBoard->sig_calStartThread(QStringLiteral("other"));
        EXPECT_FALSE(bar.isShowing());
        Q_EMIT g_pNoticeBoard->sig_calStartThread(QStringLiteral("j"));
        EXPECT_TRUE(bar.isShowing());
        EXPECT_EQ(bar.value(), c.value);
        if (c.replay) {
            // ASSERT rather than EXPECT, because at(0) needs an entry; a failure here ends the
            // whole test, including the rows still to come.
            ASSERT_EQ(changed.count(), 1);
            EXPECT_EQ(changed.at(0), (QVariantList{QStringLiteral("j"), c.replay}));
        } else {
            EXPECT_EQ(changed.count(), 0);
        }
    }
}

} // namespace

} // namespace kprogressbar_test
