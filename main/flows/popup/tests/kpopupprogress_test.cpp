// The pop-up's progress strip: the pricing stages only, in the pricing program's look.
#include "shelltestsupport.h"

#include "flows/popup/kmxkce5progressbar.h"

#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "noticeboard.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kpopupprogress_test {

namespace {

// The strip's pictures are set through style sheets, so a test recognises the picture by the file
// name in the sheet. The name must be that of an existing child, because the result is
// dereferenced at once.
QString look(const KMXProgressBar &bar, const char *child)
{
    return bar.findChild<QWidget *>(QLatin1String(child))->styleSheet();
}

QWidget *child(const KMXProgressBar &bar, const char *name)
{
    return bar.findChild<QWidget *>(QLatin1String(name));
}

// Goes through the shared notice board, not to one bar, so a bar has to pick out its own reports
// by uuid.
void report(const char *uuid, int step, int percent)
{
    Q_EMIT g_pNoticeBoard->sig_sendCalStepNum(QLatin1String(uuid), step, percent);
}

// Sets the global application type for one scope. The old value is saved before the body
// overwrites it and is put back by the destructor. Each test declares it before the bar, so the
// type is in place when the bar is built and outlasts it.
struct Kind {
    explicit Kind(const char *kind) : saved(g_pFromOtherAppArg->m_strAppType) { g_pFromOtherAppArg->m_strAppType = QLatin1String(kind); }
    ~Kind() { g_pFromOtherAppArg->m_strAppType = saved; }
    QString saved;
};

} // namespace

TEST(FlowsPopupProgressBar, KceLookAndStages)
{
    shelltest::init();
    Kind kind("KCE");
    KMXKCE5ProgressBar bar(QStringLiteral("j"));
    bar.setMode(1);
    // The name comes from the meta-object, so this holds only while the class has its own
    // Q_OBJECT; without it the base class's name would come back.
    EXPECT_STREQ(bar.metaObject()->className(), "KMXKCE5ProgressBar");
    EXPECT_TRUE(bar.styleSheet().contains(QLatin1String("rgb(67, 184, 228)")));
    EXPECT_TRUE(look(bar, "m_logoLabel").contains(QLatin1String("KCE5-valuation.png")));
    EXPECT_EQ(child(bar, "m_logoLabel")->pos(), QPoint(100, 5));
    EXPECT_EQ(child(bar, "m_progressBar")->geometry(), QRect(157, 30, 628, 6));
    // isVisibleTo() asks whether the child would show if the bar did. The bar itself is not shown
    // here, so isVisible() would be false for every child and prove nothing.
    EXPECT_FALSE(child(bar, "m_firstStepLabel")->isVisibleTo(&bar));
    EXPECT_FALSE(child(bar, "m_selectfileLabel")->isVisibleTo(&bar));
    EXPECT_EQ(child(bar, "m_secondStepLabel")->pos(), QPoint(471, 10));
    EXPECT_EQ(child(bar, "m_makesureLabel")->pos(), QPoint(456, 46));
    EXPECT_EQ(child(bar, "m_cancelButton")->pos(), QPoint(783, 15));
    EXPECT_TRUE(look(bar, "m_secondStepLabel").contains(QLatin1String("KCE5-progress2.png")));

    report("j", 0, 3);
    EXPECT_EQ(bar.value(), 1);
    report("j", 1, 100);
    EXPECT_EQ(bar.value(), 50);
    EXPECT_TRUE(look(bar, "m_secondStepLabel").contains(QLatin1String("KCE5-progress2-stop.png")));
    // Were the uuid ignored, this report would move the bar to 100, as the same step and
    // percentage do for "j" below.
    report("other", 2, 100);
    EXPECT_EQ(bar.value(), 50);
    // The template signal alone turns the finished stage's picture from "stop" to "ok", before
    // step 2 has reported anything.
    Q_EMIT g_pNoticeBoard->sig_startGetTemplate(QStringLiteral("j"));
    EXPECT_TRUE(look(bar, "m_secondStepLabel").contains(QLatin1String("KCE5-progress2-ok.png")));
    report("j", 2, 100);
    EXPECT_EQ(bar.value(), 100);
}

TEST(FlowsPopupProgressBar, OtherStartsKeepTheShellLookWithLowerCaptions)
{
    shelltest::init();
    Kind kind("Whole");
    KMXKCE5ProgressBar bar(QStringLiteral("j"));
    bar.setMode(1);
    EXPECT_TRUE(bar.styleSheet().contains(QLatin1String("rgb(60, 157, 246)")));
    EXPECT_EQ(child(bar, "m_selectfileLabel")->pos(), QPoint(218, 51));
    // The caption is lower than under "KCE": y is 51 here and 46 there.
    EXPECT_EQ(child(bar, "m_makesureLabel")->pos(), QPoint(448, 51));
    EXPECT_TRUE(look(bar, "m_logoLabel").contains(QLatin1String("valuationbutton.png")));
    report("j", 1, 100);
    EXPECT_TRUE(look(bar, "m_secondStepLabel").contains(QLatin1String("val-21.png")));
    Q_EMIT g_pNoticeBoard->sig_startGetTemplate(QStringLiteral("j"));
    EXPECT_TRUE(look(bar, "m_secondStepLabel").contains(QLatin1String("val-ok.png")));
}

TEST(FlowsPopupProgressBar, CivilAndRebarReportsChangeNothing)
{
    shelltest::init();
    for (const char *kindText : {"KCE", "Whole"}) {
        Kind kind(kindText);
        for (int type : {2, 3}) {
            SCOPED_TRACE(std::string(kindText) + " type " + std::to_string(type));
            KMXKCE5ProgressBar bar(QStringLiteral("j"));
            bar.setMode(type);
            // The picture is compared with its own earlier state, so the check holds for both
            // kinds and both modes without naming an image.
            const QString first = look(bar, "m_firstStepLabel");
            report("j", 0, 100);
            report("j", 1, 50);
            EXPECT_EQ(bar.value(), 0);
            Q_EMIT g_pNoticeBoard->sig_startGetTemplate(QStringLiteral("j"));
            EXPECT_EQ(look(bar, "m_firstStepLabel"), first);
            // Paused and resumed: nothing was kept to replay.
            QSignalSpy replay(&bar, &KMXProgressBar::sig_changeCalculation);
            bar.slot_stopCalculation();
            report("j", 0, 100);
            Q_EMIT g_pNoticeBoard->sig_calStartThread(QStringLiteral("j"));
            EXPECT_EQ(replay.size(), 0);
            EXPECT_EQ(bar.value(), 0);
        }
    }
}

TEST(FlowsPopupProgressBar, PausedPricingStepIsReplayed)
{
    shelltest::init();
    Kind kind("KCE");
    KMXKCE5ProgressBar bar(QStringLiteral("j"));
    bar.setMode(1);
    QSignalSpy replay(&bar, &KMXProgressBar::sig_changeCalculation);
    // The pause comes before the report, so the value stays 0 until the start signal, though a
    // finished step 1 is worth 50.
    bar.slot_stopCalculation();
    report("j", 1, 100);
    EXPECT_EQ(bar.value(), 0);
    Q_EMIT g_pNoticeBoard->sig_calStartThread(QStringLiteral("j"));
    EXPECT_EQ(bar.value(), 50);
    // An assertion, not an expectation, because first() below needs a non-empty list.
    ASSERT_EQ(replay.size(), 1);
    // The replayed signal's second argument is 2 although the step was reported as 1.
    EXPECT_EQ(replay.first().at(1).toInt(), 2);
    EXPECT_TRUE(look(bar, "m_secondStepLabel").contains(QLatin1String("KCE5-progress2-stop.png")));
}

} // namespace kpopupprogress_test
