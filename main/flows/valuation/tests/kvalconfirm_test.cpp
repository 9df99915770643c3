// The confirmation page of the pricing flow, typed and clicked as a user does.
#include "flows/valuation/kmxprotyframes.h"
#include "ktestsupport.h"
#include "flows/valuation/kmxvaluaconfirmframe.h"
#include "flows/widgets/kmxbuildingwidget.h"
#include "flows/widgets/kmxfacteditors.h"
#include "kmxclicklabel.h"
#include "kvaltestapp.h"

#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"
#include "noticeboard/noticeboard.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kvalconfirm_test {

namespace {

// The category list as the service gives it, and a job of one file with two ticked units.
struct ConfirmFixture {
    // Fills the global tables before a page is built, since the page looks up its job and the
    // categories there. The default user category 101001 is in the tables and gets preselected;
    // passing 999999 instead gives a page with no category chosen.
    ConfirmFixture(const QString &uuid, double areaA, double areaB, const QString &userCategory = QStringLiteral("101001"))
    {
        g_mapProjCategoryLevel1.insert(QStringLiteral("101"), QStringLiteral("居住建筑"));
        g_mapProjCategoryLevel1.insert(QStringLiteral("102"), QStringLiteral("交通工程"));
        // A second-level code begins with the code of its parent: 101001 belongs to 101 and 102001
        // to 102.
        g_mapProjCategoryLevel2.insert(QStringLiteral("101001"), QStringLiteral("住宅"));
        g_mapProjCategoryLevel2.insert(QStringLiteral("102001"), QStringLiteral("桥梁"));
        // The number and dash in front of the key are not part of the shown name: this entry
        // appears in the field as 居住建筑-住宅.
        g_mapProjCategory.insert(QStringLiteral("0-居住建筑"), {QStringLiteral("住宅")});
        g_mapProjCategory.insert(QStringLiteral("1-交通工程"), {QStringLiteral("桥梁")});
        // Only 102 has an entry for what is measured and in which unit. Housing has none, and the
        // tests expect 建筑面积 in m2 for it.
        g_mapProjTypeUint.insert(QStringLiteral("102"), {QStringLiteral("桥梁长度"), QStringLiteral("m")});
        g_pUserInfo->m_strKCECategory = userCategory;
        data = new KThreadData;
        data->uuid = uuid;
        auto *file = new KKCEFileData;
        file->fileName = QStringLiteral("sample.KCE5");
        file->projectName = QStringLiteral("示例工程");
        int id = 0;
        for (double area : {areaA, areaB}) {
            auto *unit = new KBidNodeData;
            // The counter gives the two units the ids 1003 and 1004; the first test uses 1004 to
            // change the second unit's area.
            unit->bidNodeId = QString::number(1003 + id++);
            unit->nodeType = 2;
            unit->checked = true;
            unit->floorArea = area;
            file->bidNodes.insert(unit->bidNodeId, unit);
        }
        data->fileDatas.insert(QStringLiteral("/data/sample.KCE5"), file);
        g_pMapThreadData->insert(uuid, data);
    }
    // The job leaves the map before it is deleted, so no lookup can return a freed pointer. The
    // category tables are cleared as a whole, so two fixtures must not be alive together. Each
    // test declares its page after the fixture, which means the page is destroyed first, while the
    // job still exists.
    ~ConfirmFixture()
    {
        g_pMapThreadData->remove(data->uuid);
        delete data;
        g_mapProjCategoryLevel1.clear();
        g_mapProjCategoryLevel2.clear();
        g_mapProjCategory.clear();
        g_mapProjTypeUint.clear();
        g_pUserInfo->m_strKCECategory.clear();
    }
    KThreadData *data;
};

// Keyboard input needs an active window, so callers assert the result before they type. The size
// matters too: the helpers and tests click at (20, 580), which lies just above the bottom edge of
// a page 600 high.
bool showActive(QWidget *w)
{
    w->resize(1000, 600);
    w->show();
    QApplication::setActiveWindow(w);
    return QTest::qWaitForWindowActive(w, ktest::kEventWaitMs);
}

// Replaces the editor's text as the user does: click in, select all, type, click the page.
void typeInto(QWidget *page, KMXProLineEdit *editor, const QString &text)
{
    // The closing click on the page is part of the entry: the tests read the formatted text, such
    // as 1200.000m2, only after it. Without it the editor would still be in the middle of being
    // edited.
    QTest::mouseClick(editor, Qt::LeftButton);
    editor->selectAll();
    // The deletion is a step of its own because typing an empty text sends no keys. That is how
    // the second test empties the project name.
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClicks(editor, text);
    QTest::mouseClick(page, Qt::LeftButton, Qt::NoModifier, QPoint(20, 580));
}

// Opens the list through the field's header and clicks the first entry with the given name. Only
// the second-level name is compared, so it has to be unique among the fixture's entries. It
// returns straight after the click, as the choice changes the list being walked, and a missing
// name is recorded as a failure without ending the test.
void chooseInList(KMXProtypeLabelFrame *field, const QString &name)
{
    QTest::mouseClick(field->m_headerFrame, Qt::LeftButton);
    for (KMXClickLabel *label : field->m_dropDown->findChildren<KMXClickLabel *>()) {
        if (label->text() == name) {
            QTest::mouseClick(label, Qt::LeftButton);
            return;
        }
    }
    ADD_FAILURE() << "no entry " << name.toStdString();
}

} // namespace

TEST(FlowsValuaConfirmFrame, EqualUnitAreasCountOnceAndAKnownCategoryIsPreselected)
{
    // Two ticked units of 1200 each must give 1200.00m2 and not 2400.00m2, while 1200 and 800
    // further down give 2000.00m2.
    ConfirmFixture fixture(QStringLiteral("c-1"), 1200, 1200);
    KMXValuaConfirmFrame page(QStringLiteral("c-1"));
    // Initialising with another job's id builds nothing, so the name field is still null
    // afterwards. The call with the page's own id then creates the fields.
    page.initConfirmInfo(QStringLiteral("c-2"));
    EXPECT_FALSE(page.nameField());
    page.initConfirmInfo(QStringLiteral("c-1"));
    ASSERT_TRUE(showActive(&page));
    EXPECT_EQ(page.computedAreaText(), QStringLiteral("1200.00m2"));
    // A figure taken from the file has two decimals; one typed by the user is shown with three.
    EXPECT_EQ(page.areaField()->editor()->text(), QStringLiteral("1200.00m2"));
    EXPECT_FALSE(page.promptLabel()->isVisible());
    EXPECT_EQ(page.nameField()->valueText(), QStringLiteral("示例工程"));
    EXPECT_EQ(page.categoryField()->selectedText(), QStringLiteral("居住建筑-住宅"));
    EXPECT_EQ(page.areaLabel()->text(), QStringLiteral("建筑面积"));
    EXPECT_EQ(page.categoryField()->m_dropDown->height(), 288);

    // Different areas add up.
    fixture.data->fileDatas.cbegin().value()->bidNodes.value(QStringLiteral("1004"))->floorArea = 800;
    // The page is not initialised again after the change, so this also shows that the text is
    // worked out from the job's data at each call.
    EXPECT_EQ(page.computedAreaText(), QStringLiteral("2000.00m2"));
}

TEST(FlowsValuaConfirmFrame, MissingAreaAndUnknownCategoryShowTheirPlaceholdersAndNextOnlyExplains)
{
    // Both units have an area of 0, which counts as missing, and the user's category code is in
    // neither category table, so nothing can be preselected.
    ConfirmFixture fixture(QStringLiteral("c-3"), 0, 0, QStringLiteral("999999"));
    KMXValuaConfirmFrame page(QStringLiteral("c-3"));
    page.initConfirmInfo(QStringLiteral("c-3"));
    ASSERT_TRUE(showActive(&page));
    // The placeholder is the editor's real text, set apart by its grey colour. The page therefore
    // has to recognise it as no entry when 下一步 is pressed, which the first two presses below
    // check.
    EXPECT_EQ(page.areaField()->editor()->text(), QStringLiteral("点击填写建筑面积"));
    EXPECT_TRUE(page.areaField()->editor()->styleSheet().contains(QStringLiteral("181,181,181")));
    EXPECT_EQ(page.areaField()->statusLabel()->text(), QStringLiteral("信息缺失"));
    EXPECT_TRUE(page.promptLabel()->isVisible());
    EXPECT_EQ(page.categoryField()->m_titleLabel->text(), QStringLiteral("点击选择分类"));
    EXPECT_TRUE(page.categoryField()->m_titleLabel->styleSheet().contains(QStringLiteral("181, 181, 181")));
    EXPECT_EQ(page.categoryField()->m_valueLabel->text(), QStringLiteral("信息缺失"));

    QSignalSpy next(&page, &KMXValuaConfirmFrame::sig_clickNextBtn);
    QSignalSpy tmpl(&page, &KMXValuaConfirmFrame::sig_startGetTemplate);
    QSignalSpy steps(&page, &KMXValuaConfirmFrame::sig_sendCalStepNum);
    // The list of shown boxes is shared by the tests, so it is emptied before the presses that are
    // counted.
    kvaltest::modalWindows().clear();
    // Nothing chosen, the area a placeholder: next explains and sends nothing.
    QTest::mouseClick(page.nextButton(), Qt::LeftButton);
    // A category chosen, the area still the placeholder.
    chooseInList(page.categoryField(), QStringLiteral("住宅"));
    QTest::mouseClick(page.nextButton(), Qt::LeftButton);
    // Area typed, but the name emptied.
    typeInto(&page, page.areaField()->editor(), QStringLiteral("1200"));
    // The area is valid by now, so the empty name alone has to hold back the third press.
    typeInto(&page, page.nameField()->editor(), QString());
    QTest::mouseClick(page.nextButton(), Qt::LeftButton);
    // One box for each of the three presses. The assertion stops the test on a wrong count, since
    // the loop below would pass on an empty list.
    ASSERT_EQ(kvaltest::modalWindows().size(), 3);
    for (const QString &box : kvaltest::modalWindows())
        EXPECT_EQ(box, QStringLiteral("KMXBrokenNetWidget|科尔万造价罗盘|当前工程信息还没有完善|请补全信息缺失项后在点击【下一步】计算"));
    EXPECT_EQ(next.count(), 0);
    EXPECT_EQ(tmpl.count(), 0);
    EXPECT_EQ(steps.count(), 0);
    // A refused press writes nothing to the job: 1200 was already in the area field at the third
    // press, yet the result still holds 0.
    EXPECT_EQ(fixture.data->matchResult->floorarea, 0.0);
}

TEST(FlowsValuaConfirmFrame, TypedAreaAndChosenCategoryReachTheMatchResultAndStartTheCalculation)
{
    ConfirmFixture fixture(QStringLiteral("c-4"), 0, 0);
    KMXValuaConfirmFrame page(QStringLiteral("c-4"));
    page.initConfirmInfo(QStringLiteral("c-4"));
    ASSERT_TRUE(showActive(&page));
    // The three signals are recorded in one list because separate spies would show how often each
    // was sent but not their order relative to each other.
    QStringList order;
    QObject::connect(&page, &KMXValuaConfirmFrame::sig_clickNextBtn, [&](const QString &u, int s) { order << QStringLiteral("next %1 %2").arg(u).arg(s); });
    QObject::connect(&page, &KMXValuaConfirmFrame::sig_startGetTemplate, [&](const QString &u) { order << QStringLiteral("template ") + u; });
    QObject::connect(&page, &KMXValuaConfirmFrame::sig_sendCalStepNum,
                     [&](const QString &u, int s, int p) { order << QStringLiteral("progress %1 %2 %3").arg(u).arg(s).arg(p); });

    // A choice for another job changes nothing here.
    const QString shownBefore = page.areaLabel()->text();
    // The choice travels over a notice board that all fields share, so each field has to compare
    // the job id and ignore the others' choices.
    Q_EMIT g_pNoticeBoard->sig_selectProName(QStringLiteral("c-other"), QStringLiteral("桥梁"), QStringLiteral("交通工程"));
    EXPECT_EQ(page.areaLabel()->text(), shownBefore);
    EXPECT_EQ(page.categoryField()->selectedText(), QStringLiteral("居住建筑-住宅"));

    // The bridge category measures a length in metres; the placeholder follows it.
    kvaltest::usageEvents().clear();
    chooseInList(page.categoryField(), QStringLiteral("桥梁"));
    // This tells that the list has been opened at some time, not that it is open now: the choice
    // just made has closed it.
    EXPECT_TRUE(page.isCategoryListOpened());
    EXPECT_TRUE(kvaltest::usageEvents().contains(QStringLiteral("kcecategoryclick")));
    EXPECT_EQ(page.areaLabel()->text(), QStringLiteral("桥梁长度"));
    // The placeholder is built from the name of what the category measures, so it has to be
    // renewed with the label at each change of category.
    EXPECT_EQ(page.areaField()->editor()->text(), QStringLiteral("点击填写桥梁长度"));
    // Back to housing, in square metres.
    chooseInList(page.categoryField(), QStringLiteral("住宅"));
    EXPECT_EQ(page.areaField()->editor()->text(), QStringLiteral("点击填写建筑面积"));

    typeInto(&page, page.areaField()->editor(), QStringLiteral("1200"));
    EXPECT_EQ(page.areaField()->editor()->text(), QStringLiteral("1200.000m2"));
    EXPECT_FALSE(page.promptLabel()->isVisible());
    // Emptied again so that the events checked after the press do not include those from choosing
    // the categories.
    kvaltest::usageEvents().clear();
    QTest::mouseClick(page.nextButton(), Qt::LeftButton);
    // The order is part of the contract: the step change to 2 comes first, then the request for
    // the template, then the progress report of 5 percent for step 2.
    EXPECT_EQ(order, (QStringList{QStringLiteral("next c-4 2"), QStringLiteral("template c-4"), QStringLiteral("progress c-4 2 5")}));
    const KMatchResult *match = fixture.data->matchResult;
    EXPECT_DOUBLE_EQ(match->floorarea, 1200.0);
    EXPECT_EQ(match->name, QStringLiteral("示例工程"));
    // The field holds names, while the result needs the codes that the tables pair with them:
    // 居住建筑-住宅 becomes 101 and 101001.
    EXPECT_EQ(match->categorycode1, QStringLiteral("101"));
    EXPECT_EQ(match->categorycode2, QStringLiteral("101001"));
    // The bridge category was chosen in between; its code 102001 must not be left behind as the
    // user's category.
    EXPECT_EQ(g_pUserInfo->m_strKCECategory, QStringLiteral("101001"));
    EXPECT_TRUE(kvaltest::usageEvents().contains(QStringLiteral("kceareachanged")));
    // The name was never edited, so only the area may be reported as changed.
    EXPECT_FALSE(kvaltest::usageEvents().contains(QStringLiteral("kceprojnamechanged")));

    // A press on the page closes an opened list.
    QTest::mouseClick(page.categoryField()->m_headerFrame, Qt::LeftButton);
    ASSERT_TRUE(page.categoryField()->isOpen());
    // Press and release are sent separately because the list has to close on the press already.
    // The release at the end leaves the mouse button up again.
    QTest::mousePress(&page, Qt::LeftButton, Qt::NoModifier, QPoint(20, 580));
    EXPECT_FALSE(page.categoryField()->isOpen());
    QTest::mouseRelease(&page, Qt::LeftButton, Qt::NoModifier, QPoint(20, 580));
}

} // namespace kvalconfirm_test
