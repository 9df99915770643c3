// The shared pieces of the flow windows as a user meets them: the category fields, the base
// window's footer and the loaded-project title bar.
#include "flows/valuation/kmxprotyframes.h"
#include "flows/valuation/kmxvalloadedtitle.h"
#include "flows/valuation/kmxvaluationbasewidget.h"
#include "flows/widgets/kmxbuildingwidget.h"
#include "kvaltestapp.h"

#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"
#include "noticeboard/noticeboard.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kvalpieces_test {

namespace {

// Sends a choice the way the fields receive it, over the shared notice board, so every living
// field hears it. The parent comes last here but first in the shown text: name B with parent A
// reads A-B.
void choose(const QString &id, const QString &name, const QString &parent)
{
    Q_EMIT g_pNoticeBoard->sig_selectProName(id, name, parent);
}

} // namespace

// Both choices below go out with the same name and parent, so the job id alone decides whether the
// frame takes them.
TEST(FlowsProtyFrames, LineFrameTakesOnlyItsOwnChoiceAndReportsIt)
{
    KMXProtyLineFrame frame(QStringLiteral("job-1"), kflows::categoryPlaceholder(), QStringLiteral("x"), true);
    QSignalSpy chosen(&frame, &KMXProtyLineFrame::sig_ProIsSelect);
    // While the placeholder is shown the selection is empty. Callers can tell a missing choice by
    // that, without comparing the label's text.
    EXPECT_EQ(frame.selectedText(), QString());
    EXPECT_EQ(frame.size(), QSize(240, 32));
    EXPECT_TRUE(frame.m_textLabel->styleSheet().contains(QStringLiteral("181, 181, 181")));

    choose(QStringLiteral("job-2"), QStringLiteral("B"), QStringLiteral("A"));
    EXPECT_EQ(frame.selectedText(), QString());
    EXPECT_EQ(frame.m_textLabel->text(), kflows::categoryPlaceholder());
    EXPECT_EQ(chosen.count(), 0);

    // The frame has to be shown before the drop-down is checked, since a child of a hidden window
    // never counts as visible.
    frame.show();
    QTest::mouseClick(frame.m_textLabel, Qt::LeftButton);
    EXPECT_TRUE(frame.m_dropDown->isVisible());
    choose(QStringLiteral("job-1"), QStringLiteral("B"), QStringLiteral("A"));
    EXPECT_EQ(frame.selectedText(), QStringLiteral("A-B"));
    EXPECT_FALSE(frame.m_dropDown->isVisible());
    // Taking a choice closes the list and also gives the frame its closed size back; otherwise it
    // would keep covering the space the list needed.
    EXPECT_EQ(frame.size(), QSize(240, 32));
    EXPECT_TRUE(frame.m_textLabel->styleSheet().contains(QStringLiteral("102, 102, 102")));
    ASSERT_EQ(chosen.count(), 1);
    // The signal names the job as well, so one receiver can serve several frames.
    EXPECT_EQ(chosen.at(0).at(0).toString(), QStringLiteral("job-1"));
    EXPECT_TRUE(chosen.at(0).at(1).toBool());
}

TEST(FlowsProtyFrames, LineFrameOpensOnItsLabelsOnlyWhileEnabled)
{
    KMXProtyLineFrame frame(QStringLiteral("job-3"), kflows::categoryPlaceholder(), QString(), false);
    QSignalSpy shown(&frame, &KMXProtyLineFrame::sig_frameShow);
    frame.show();
    // The clicks go straight to the two labels, which are disabled together with their parent
    // frame. Neither may open the list or announce it.
    frame.setEnabled(false);
    QTest::mouseClick(frame.m_textLabel, Qt::LeftButton);
    QTest::mouseClick(frame.m_iconLabel, Qt::LeftButton);
    EXPECT_FALSE(frame.m_dropDown->isVisible());
    EXPECT_EQ(shown.count(), 0);
    EXPECT_EQ(frame.size(), QSize(240, 32));

    frame.setEnabled(true);
    frame.setNoEditStyle(); // read-only looks, still opens
    QTest::mouseClick(frame.m_iconLabel, Qt::LeftButton);
    EXPECT_TRUE(frame.m_dropDown->isVisible());
    EXPECT_EQ(shown.count(), 1);
    // Opening enlarges the frame itself from 240x32 to 443x252, as the list needs room inside the
    // window. The list is wider still, 450 against the frame's 443.
    EXPECT_EQ(frame.size(), QSize(443, 214 + 38));
    EXPECT_EQ(frame.m_dropDown->width(), 450);
    EXPECT_EQ(frame.m_dropDown->ownerId(), QStringLiteral("job-3"));
    // Closes the list without a choice, the way a page does when the user clicks elsewhere.
    frame.hideDropDown();
    EXPECT_FALSE(frame.m_dropDown->isVisible());
}

// Follows one field through its whole life: missing, opened, left alone by another job's choice,
// chosen, then with its hints hidden and shown again. Each step builds on the state the previous
// one left.
TEST(FlowsProtyFrames, LabelFrameShowsMissingInformationUntilAChoice)
{
    KMXProtypeLabelFrame frame(QStringLiteral("job-4"), kflows::categoryPlaceholder(), QStringLiteral("信息缺失"), true);
    QSignalSpy shown(&frame, &KMXProtypeLabelFrame::sig_frameShow);
    frame.show();
    EXPECT_EQ(frame.width(), 560);
    EXPECT_EQ(frame.height(), 30);
    EXPECT_TRUE(frame.m_valueLabel->styleSheet().contains(QStringLiteral("255, 68, 0")));
    EXPECT_TRUE(frame.m_statusIcon->styleSheet().contains(QStringLiteral("infolose.png")));
    EXPECT_TRUE(frame.m_arrowLabel->styleSheet().contains(QStringLiteral("pull-gray.png")));
    EXPECT_EQ(frame.selectedText(), QString());

    // The height is set before the first opening; the open field is then 288 + 38 = 326 high and
    // falls back to 30 when it closes.
    frame.setDropDownHeight(288);
    QTest::mouseClick(frame.m_titleLabel, Qt::LeftButton);
    EXPECT_EQ(shown.count(), 1);
    EXPECT_TRUE(frame.isOpen());
    EXPECT_EQ(frame.height(), 288 + 38);

    choose(QStringLiteral("job-5"), QStringLiteral("住宅"), QStringLiteral("居住建筑"));
    // A choice for another job must neither close this list nor turn the status icon, although the
    // same category is offered here.
    EXPECT_TRUE(frame.isOpen());
    EXPECT_TRUE(frame.m_statusIcon->styleSheet().contains(QStringLiteral("infolose.png")));

    choose(QStringLiteral("job-4"), QStringLiteral("住宅"), QStringLiteral("居住建筑"));
    EXPECT_FALSE(frame.isOpen());
    EXPECT_EQ(frame.height(), 30);
    EXPECT_EQ(frame.selectedText(), QStringLiteral("居住建筑-住宅"));
    // After a choice the label on the right no longer warns but invites a change, and its colour
    // goes from orange-red to grey. The chosen category itself is read through selectedText().
    EXPECT_EQ(frame.m_valueLabel->text(), QStringLiteral("点击修改详细分类"));
    EXPECT_TRUE(frame.m_valueLabel->styleSheet().contains(QStringLiteral("181, 181, 181")));
    EXPECT_TRUE(frame.m_statusIcon->styleSheet().contains(QStringLiteral("yes-blue.png")));
    EXPECT_TRUE(frame.m_arrowLabel->styleSheet().contains(QStringLiteral("pull-blue.png")));

    // Only the hint and its icon are hidden; the field keeps its selection and can still be opened
    // from the header afterwards.
    frame.slot_hide();
    EXPECT_FALSE(frame.m_valueLabel->isVisible());
    EXPECT_FALSE(frame.m_statusIcon->isVisible());
    frame.slot_show();
    EXPECT_TRUE(frame.m_valueLabel->isVisible());
    QTest::mouseClick(frame.m_headerFrame, Qt::LeftButton);
    // Collapsing closes the list without a choice and restores the closed height of 30.
    frame.collapse();
    EXPECT_FALSE(frame.isOpen());
    EXPECT_EQ(frame.height(), 30);
}

TEST(FlowsValuationBaseWidget, FooterLinksFollowTheRightEdgeAndDialogsAreFreed)
{
    KMXValuationBaseWidget window;
    EXPECT_EQ(window.size(), QSize(1002, 704));
    // The window is not shown yet, so isVisible() would be false for every child. isVisibleTo()
    // asks whether the button would appear once the window does.
    EXPECT_FALSE(window.m_maxBtn->isVisibleTo(&window));
    auto *layout = new QVBoxLayout;
    auto *page = new QLabel(QStringLiteral("page"));
    layout->addWidget(page);
    // The page widget was added to a layout that had no owner yet. Handing the layout over has to
    // move the widget into the content frame, or it would not appear in the window.
    window.setContentLayout(layout);
    window.show();
    EXPECT_EQ(page->parentWidget(), window.m_contentFrame);
    EXPECT_EQ(window.m_footerFrame->height(), 30);
    EXPECT_EQ(window.m_touchmeBtn->text(), QStringLiteral("联系我们"));
    EXPECT_EQ(window.m_viewBtn->text(), QStringLiteral("意见反馈"));

    window.setFixedSize(1200, 800);
    Q_EMIT g_pNoticeBoard->sig_widgetZoom(true);
    // The links keep their distance from the right edge, so the new width of 1200 puts them at
    // 1117 and 1058.
    EXPECT_EQ(window.m_touchmeBtn->pos(), QPoint(1200 - 83, 10));
    EXPECT_EQ(window.m_viewBtn->pos(), QPoint(1200 - 142, 10));

    // A window of fixed size shows no maximise button, asked or not; one that can grow does.
    window.showMaxButton(true);
    EXPECT_FALSE(window.m_maxBtn->isVisibleTo(&window));
    // A fixed size is a minimum equal to the maximum. Both limits are loosened before the button
    // is asked for again, because the earlier request was turned down for the fixed size.
    window.setMinimumSize(1002, 704);
    window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window.showMaxButton(true);
    EXPECT_TRUE(window.m_maxBtn->isVisible());
    window.setFooterVisible(false);
    EXPECT_FALSE(window.m_footerFrame->isVisible());

    kvaltest::modalWindows().clear();
    QTest::mouseClick(window.m_touchmeBtn, Qt::LeftButton);
    QTest::mouseClick(window.m_viewBtn, Qt::LeftButton);
    // The second press on the same link shows that the dialog can be opened again after it was
    // closed and freed.
    QTest::mouseClick(window.m_viewBtn, Qt::LeftButton);
    ASSERT_EQ(kvaltest::modalWindows().size(), 3);
    EXPECT_TRUE(kvaltest::modalWindows().at(0).startsWith(QStringLiteral("KMXTouchWidget")));
    EXPECT_TRUE(kvaltest::modalWindows().at(1).startsWith(QStringLiteral("KMXIderaWidget")));
    // Pending events get their turn first, then no dialog of either class may be left among the
    // top-level windows. Without the freeing, each press would leave one behind.
    QApplication::processEvents();
    for (QWidget *w : QApplication::topLevelWidgets()) {
        EXPECT_STRNE(w->metaObject()->className(), "KMXTouchWidget");
        EXPECT_STRNE(w->metaObject()->className(), "KMXIderaWidget");
    }
}

TEST(FlowsValLoadedTitle, KindIconAndTheJobsNameForItsOwnUuidOnly)
{
    auto *data = new KThreadData;
    data->uuid = QStringLiteral("t-1");
    data->matchResult->name = QStringLiteral("山东某住宅工程");
    g_pMapThreadData->insert(data->uuid, data);

    // The setting is on only while the title bar is built. The save button is still hidden after
    // the setting is off again, so its first state is settled in the constructor.
    g_pUserInfo->m_bAutoSave = true;
    KMXValLoadedTitle title(QStringLiteral("t-1"));
    g_pUserInfo->m_bAutoSave = false;
    title.show();
    EXPECT_EQ(title.height(), 77);
    // This text stands in the bar until a project name is shown for the bar's own job.
    EXPECT_EQ(title.m_titleLabel->text(), QStringLiteral("山东地区.KCE4"));
    EXPECT_FALSE(title.m_saveBtn->isVisible());

    // Kind 0 gets the same picture as kind 3, so a value without a picture of its own still shows
    // an icon.
    const struct {
        int kind;
        const char *image;
    } kinds[] = {{1, "valuationbutton.png"}, {2, "calubuttont.png"}, {3, "steelbtns.png"}, {0, "steelbtns.png"}};
    for (const auto &k : kinds) {
        title.setFlowKind(k.kind);
        EXPECT_TRUE(title.m_iconLabel->styleSheet().contains(QLatin1String(k.image))) << k.kind;
    }

    // An id other than the bar's own must change neither the name nor the button.
    title.showProjectName(QStringLiteral("t-2"));
    EXPECT_EQ(title.m_titleLabel->text(), QStringLiteral("山东地区.KCE4"));
    EXPECT_FALSE(title.m_saveBtn->isVisible());

    // Once the index is saved, showing the name also brings the button back, now with the edit
    // picture.
    data->indexSaved = true;
    title.showProjectName(QStringLiteral("t-1"));
    EXPECT_EQ(title.m_titleLabel->text(), QStringLiteral("山东某住宅工程"));
    EXPECT_TRUE(title.m_saveBtn->isVisible());
    EXPECT_TRUE(title.m_saveBtn->styleSheet().contains(QStringLiteral("editProj.png")));

    // A name longer than the label is elided, the whole name in the tool tip.
    data->matchResult->name = QString(200, QChar(0x5de5));
    title.showProjectName(QStringLiteral("t-1"));
    // How many characters fit depends on the font, so the test only asks for fewer than 200 and
    // finds the full name in the tool tip.
    EXPECT_LT(title.m_titleLabel->text().size(), 200);
    EXPECT_EQ(title.m_titleLabel->toolTip(), data->matchResult->name);

    // The title bar lives to the end of the test, longer than the job. Taking the job out of the
    // map before deleting it keeps later lookups from reaching freed memory.
    g_pMapThreadData->remove(QStringLiteral("t-1"));
    delete data;
}

TEST(FlowsValLoadedTitle, QuantityFlowsTakeTheirNameAndSaveButtonFromTheirTables)
{
    // No job is registered under this id: the quantity flows find their name and button state in
    // two global tables, keyed by the same id.
    KMXValLoadedTitle title(QStringLiteral("q-1"));
    title.setFlowKind(2);
    title.show();
    ASSERT_TRUE(title.m_saveBtn->isVisible());
    title.showQuantityProjectName(QStringLiteral("q-1"));
    // With no table entry the name becomes empty, replacing the text the bar started with, and the
    // button stays as it was.
    EXPECT_EQ(title.m_titleLabel->text(), QString());
    EXPECT_TRUE(title.m_saveBtn->isVisible());

    g_hashSteelCalProject.insert(QStringLiteral("q-1"), QStringLiteral("土建工程"));
    // The table holds the state as text: "true" hides the save button and "false" shows it again.
    g_hashSteelExtractorWidget.insert(QStringLiteral("q-1"), QStringLiteral("true"));
    title.showQuantityProjectName(QStringLiteral("q-1"));
    EXPECT_EQ(title.m_titleLabel->text(), QStringLiteral("土建工程"));
    EXPECT_FALSE(title.m_saveBtn->isVisible());
    // Inserting under an existing key replaces the value, so the entry switches from "true" to
    // "false".
    g_hashSteelExtractorWidget.insert(QStringLiteral("q-1"), QStringLiteral("false"));
    title.showQuantityProjectName(QStringLiteral("q-1"));
    EXPECT_TRUE(title.m_saveBtn->isVisible());
    // The tables are global, so the entries are taken out again to keep them from reaching other
    // tests.
    g_hashSteelCalProject.remove(QStringLiteral("q-1"));
    g_hashSteelExtractorWidget.remove(QStringLiteral("q-1"));
}

} // namespace kvalpieces_test
