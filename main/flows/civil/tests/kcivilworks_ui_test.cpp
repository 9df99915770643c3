// The civil-works window and its confirmation page driven as a user would, offscreen: project
// checks stored as the report receiver stores them, the extraction library's reports sent over
// the window messages by this test, pop-ups shown without a modal loop and clicked.
#include "kquantitytestsupport.h"
#include "ktestsupport.h"

#include "flows/civil/kmxcalconfirmframe.h"
#include "flows/civil/kmxcaluawidget.h"
#include "flows/rebar/kmxsteelwidget.h"
#include "klookcheck.h"
#include "flows/kextractorbridge.h"
#include "flows/quantity/kquantityflow.h"
#include "flows/reports/kgetextractormessage.h"
#include "flows/valuation/kmxprotyframes.h"
#include "flows/valuation/kmxvalloadedtitle.h"
#include "kmxclicklabel.h"
#include "flows/widgets/kmxfacteditors.h"
#include "flows/widgets/kmxprogressbar.h"
#include "flows/widgets/kmxsteelwarngdlg.h"
#include "kwebservicestandin.h"
#include "widgets/kmxbrokennetwidget.h"
#include "widgets/kmxcomputingwaitframe.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "kwinmsg.h"
#include "noticeboard/noticeboard.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kcivilworks_ui_test {

using namespace kqtytest;

namespace {

// Four floors with areas: a foundation, an underground floor and two above ground. The totals are
// the extraction library's: every floor, 100 + 300 + 500 + 434.5 = 1334.5; the foundation and the
// underground floor, 100 + 300 = 400.
QString fourFloors(const QString &uuid, const QString &underArea = QStringLiteral("400"))
{
    return QStringLiteral(R"({"projid":"%1","name":"一号楼","floorarea":"1334.5","underarea":"%2","floor":[)"
                          R"({"floorname":"基础层","area":"100","Order":0,"ID":11,"pos":0},)"
                          R"({"floorname":"-1层","area":"300","Order":1,"ID":12,"pos":2},)"
                          R"({"floorname":"首层","area":"500","Order":2,"ID":13,"pos":1},)"
                          R"({"floorname":"二层","area":"434.5","Order":3,"ID":14,"pos":1}]})")
        .arg(uuid, underArea);
}

// What the page sends, in order.
struct Sent {
    QStringList signalNames;
    QList<QJsonObject> tasks;
    explicit Sent(KMXCalConfirmFrame &page)
    {
        QObject::connect(&page, &KMXCalConfirmFrame::sig_clickNextBtn, [this](const QString &, int step) {
            signalNames << QStringLiteral("next %1").arg(step);
        });
        QObject::connect(&page, &KMXCalConfirmFrame::sig_startGetTemplate, [this](const QString &) { signalNames << "template"; });
        QObject::connect(&page, &KMXCalConfirmFrame::sig_startExtractorKRBCalculate, [this](const QString &, const QString &json) {
            signalNames << "start";
            tasks << QJsonDocument::fromJson(json.toUtf8()).object();
        });
    }
};

struct Page {
    QWidget window;
    KMXCalConfirmFrame *page;
    explicit Page(const QString &uuid, const QString &check)
    {
        ensureApp();
        fillCategories();
        storeCheck(uuid, check);
        window.resize(1000, 600);
        page = new KMXCalConfirmFrame(uuid, &window);
        page->resize(1000, 600);
        page->setData(uuid);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window, ktest::kEventWaitMs));
    }
    ~Page()
    {
        clearModals();
        clearCategories();
    }
    void pick(const QString &level2, const QString &level1)
    {
        Q_EMIT g_pNoticeBoard->sig_selectProName(page->categoryFrame()->id(), level2, level1);
    }
    void next() { QTest::mouseClick(page->nextButton(), Qt::LeftButton); }
};

void postReport(int code, const QByteArray &json)
{
    const auto window = kwin::findWindow(kflows::civilFlowTitle());
    ASSERT_TRUE(window);
    ASSERT_TRUE(kwin::postCopyData(window, quintptr(code), 0, json + '\0'));
}

struct Window {
    QPointer<KMXCaluaWidget> w;
    explicit Window(const QString &uuid)
    {
        ensureApp();
        kflows::installExtractorMessageFilter();
        w = new KMXCaluaWidget(uuid);
        w->show();
        takeUsage();
    }
    ~Window()
    {
        clearModals();
        delete w.data();
    }
    bool gone() { return spinUntil([this] { return w.isNull(); }, ktest::kEventWaitMs); }
};

} // namespace

TEST(FlowsCivilWorksUi, TheConfirmationPageShowsTheCheckAndItsAreaRules)
{
    {
        Page p(QStringLiteral("cw-fill"), fourFloors(QStringLiteral("cw-fill"), QStringLiteral("0.009")));
        const KMXBuildingWidget::FloorMap floors = p.page->floors();
        ASSERT_EQ(floors.size(), 4);
        // Keyed by position; the floor ID is the fourth text, the kind the third.
        EXPECT_EQ(floors.value(1), QStringList({"-1层", "300", "2", "12"}));
        EXPECT_DOUBLE_EQ(p.page->floorTotal(), 1234.5);
        EXPECT_DOUBLE_EQ(p.page->underTotal(), 300);
        EXPECT_FALSE(p.page->buildingWidget()->isHidden());
        EXPECT_EQ(p.page->buildingWidget()->rowCount(), 4);
        EXPECT_EQ(p.page->floorAreaFrame()->valueText(), QStringLiteral("1334.500m2"));
        EXPECT_FALSE(p.page->isFloorAreaMissing());
        EXPECT_EQ(p.page->underAreaFrame()->valueText(), QStringLiteral("0.000m2"));
        EXPECT_TRUE(p.page->isUnderAreaMissing());
        // Read-only: the display form has no status text.
        EXPECT_EQ(p.page->floorAreaFrame()->statusLabel(), nullptr);
    }
    struct Case {
        const char *area;
        const char *shown;
        bool missing;
    };
    for (const Case &c : {Case{"0.009", "0.000m2", true}, Case{"0.01", "0.010m2", false}, Case{"12.3456", "12.346m2", false},
                          Case{"abc", "0.000m2", true}, Case{"nan", "0.000m2", true}, Case{"-5", "0.000m2", true}}) {
        bool missing = false;
        EXPECT_EQ(kflows::areaDisplayText(QString::fromLatin1(c.area), &missing), QString::fromLatin1(c.shown)) << c.area;
        EXPECT_EQ(missing, c.missing) << c.area;
    }
}

TEST(FlowsCivilWorksUi, FloorsWithoutAreasHideTheTableAndOpenBothFields)
{
    Page p(QStringLiteral("cw-noarea"),
           QStringLiteral(R"({"projid":"cw-noarea","name":"二号楼","floorarea":"0","underarea":"0","floor":[)"
                          R"({"floorname":"首层","area":"0.5","Order":0,"ID":21,"pos":1},)"
                          R"({"floorname":"二层","area":"x","Order":1,"ID":22,"pos":1}]})"));
    // Below 1 (or no number) a floor keeps its row with "0.00" and adds nothing.
    EXPECT_EQ(p.page->floors().value(0).value(1), QStringLiteral("0.00"));
    EXPECT_EQ(p.page->floors().value(1).value(1), QStringLiteral("0.00"));
    EXPECT_EQ(p.page->floorTotal(), 0);
    EXPECT_TRUE(p.page->buildingWidget()->isHidden());
    EXPECT_TRUE(p.page->floorCaption()->isHidden());
    ASSERT_NE(p.page->floorAreaFrame()->statusLabel(), nullptr);
    ASSERT_NE(p.page->underAreaFrame()->statusLabel(), nullptr);
    EXPECT_EQ(p.page->floorAreaFrame()->statusLabel()->text(), QStringLiteral("信息缺失"));
    EXPECT_TRUE(p.page->promptLabel()->isVisible());

    // The user types the total and picks a category: the task goes out with the typed area.
    Sent sent(*p.page);
    QLineEdit *editor = p.page->floorAreaFrame()->editor();
    QTest::mouseClick(editor, Qt::LeftButton);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    typeKeys(editor, QStringLiteral("1234.5"));
    // A click on the page takes the focus: the field shows its value with the unit.
    QTest::mouseClick(p.page, Qt::LeftButton, {}, QPoint(950, 40));
    EXPECT_FALSE(editor->hasFocus());
    EXPECT_EQ(editor->text(), QStringLiteral("1234.500m2"));
    p.pick(QStringLiteral("办公"), QStringLiteral("B"));
    p.next();
    ASSERT_EQ(sent.tasks.size(), 1) << boxText(lastBox());
    EXPECT_EQ(sent.tasks.first().value("floorarea").toString(), QStringLiteral("1234.500"));
    EXPECT_EQ(sent.tasks.first().value("categorycode").toString(), QStringLiteral("0201"));
}

TEST(FlowsCivilWorksUi, NextSendsTheTaskWithTheFloorIdsOnceCompleteAndAutoSaveOnlyFirst)
{
    const QString uuid = QStringLiteral("cw-next");
    g_hashSteelExtractorWidget.remove(uuid);
    g_hashSteelCalProject.remove(uuid);
    g_pUserInfo->m_bAutoSave = true;
    g_pUserInfo->m_strTenantId = QStringLiteral("t-7");
    g_pUserInfo->m_strKVQCategory.clear();
    Page p(uuid, fourFloors(uuid));
    Sent sent(*p.page);

    // Without a category the facts are incomplete: the pop-up, nothing sent.
    p.next();
    EXPECT_EQ(boxText(lastBox()), QStringLiteral("科尔万造价罗盘|当前工程信息还没有完善|请补全信息缺失项后在点击【下一步】计算"));
    EXPECT_TRUE(sent.signalNames.isEmpty());
    clearModals();

    // A level-2 name holding "-" keeps its code.
    p.pick(QStringLiteral("高层-住宅"), QStringLiteral("A"));
    takeUsage();
    p.next();
    EXPECT_EQ(sent.signalNames, QStringList({"next 2", "template", "start"}));
    ASSERT_EQ(sent.tasks.size(), 1);
    const QJsonObject task = sent.tasks.first();
    QStringList keys = task.keys();
    EXPECT_EQ(keys, QStringList({"autosave", "categorycode", "floor", "floorarea", "name", "projid", "tenantid", "underarea",
                                 "version"}));
    EXPECT_EQ(task.value("projid").toString(), uuid);
    EXPECT_EQ(task.value("tenantid").toString(), QStringLiteral("t-7"));
    EXPECT_EQ(task.value("name").toString(), QStringLiteral("一号楼"));
    EXPECT_EQ(task.value("floorarea").toString(), QStringLiteral("1334.500"));
    EXPECT_EQ(task.value("underarea").toString(), QStringLiteral("400.000"));
    EXPECT_EQ(task.value("autosave"), QJsonValue(true));
    EXPECT_EQ(task.value("categorycode").toString(), QStringLiteral("0102"));
    EXPECT_EQ(p.page->categoryCode(), QStringLiteral("0102"));
    EXPECT_EQ(g_pUserInfo->m_strKVQCategory, QStringLiteral("0102"));
    EXPECT_EQ(g_hashSteelExtractorWidget.value(uuid), QStringLiteral("true"));
    EXPECT_EQ(g_hashSteelCalProject.value(uuid), QStringLiteral("一号楼"));
    const QJsonArray floors = task.value("floor").toArray();
    ASSERT_EQ(floors.size(), 4);
    EXPECT_EQ(floors.at(0).toObject(), (QJsonObject{{"ID", 11}, {"area", "100"}, {"pos", "0"}}));
    EXPECT_EQ(floors.at(1).toObject(), (QJsonObject{{"ID", 12}, {"area", "300"}, {"pos", "2"}}));
    EXPECT_EQ(floors.at(3).toObject(), (QJsonObject{{"ID", 14}, {"area", "434.5"}, {"pos", "1"}}));
    EXPECT_TRUE(takeUsage().isEmpty());

    // The second next step: the entry is there, so no "autosave".
    p.next();
    ASSERT_EQ(sent.tasks.size(), 2);
    EXPECT_FALSE(sent.tasks.last().contains("autosave"));
    g_pUserInfo->m_bAutoSave = false;
}

TEST(FlowsCivilWorksUi, ARefusedFloorTableOrAMissingNameSendsNothing)
{
    Page p(QStringLiteral("cw-refuse"),
           QStringLiteral(R"({"projid":"cw-refuse","name":"","floorarea":"800","underarea":"0","floor":[)"
                          R"({"floorname":"首层","area":"500","Order":0,"ID":31,"pos":1},)"
                          R"({"floorname":"二层","area":"0.2","Order":1,"ID":32,"pos":1}]})"));
    Sent sent(*p.page);
    p.pick(QStringLiteral("住宅"), QStringLiteral("A"));
    p.next();
    // The floor below 1 m2 holds a number: the warning names the floor and what is wrong.
    EXPECT_EQ(modalClasses(), QStringList{"KMXSteelWarngDlg “二层”的建筑面积为0.000，请输入大于0的面积"});
    EXPECT_TRUE(sent.signalNames.isEmpty());
    clearModals();

    p.page->buildingWidget()->item(1, 2)->setText(QStringLiteral("300"));
    p.next();
    EXPECT_EQ(boxText(lastBox()), QStringLiteral("科尔万造价罗盘|当前工程信息还没有完善|请补全信息缺失项后在点击【下一步】计算"));
    EXPECT_TRUE(sent.signalNames.isEmpty());
}

TEST(FlowsCivilWorksUi, CategoryNamesAreTakenWholeAfterTheKeptLevel1Name)
{
    struct Case {
        const char *text;
        const char *level1;
        const char *name;
    };
    for (const Case &c : {Case{"A-高层-住宅", "A", "高层-住宅"}, Case{"-住宅", "", "住宅"}, Case{"住宅", "", ""},
                          Case{"B-办公", "A", ""}, Case{"", "", ""}}) {
        EXPECT_EQ(kflows::chosenLevel2Name(QString::fromUtf8(c.text), QString::fromUtf8(c.level1)), QString::fromUtf8(c.name))
            << c.text;
    }
    const FilledCategories categories;
    EXPECT_EQ(kflows::level2CategoryCode(QStringLiteral("高层-住宅")), QStringLiteral("0102"));
    EXPECT_EQ(kflows::level2CategoryCode(QString()), QString());
}

TEST(FlowsCivilWorksUi, BadCheckDataGiveThePartsOutcome)
{
    ensureApp();
    // No check for the uuid: the page stays empty.
    KMXCalConfirmFrame empty(QStringLiteral("cw-none"));
    empty.setData(QStringLiteral("cw-none"));
    EXPECT_EQ(empty.nameFrame(), nullptr);
    // Another uuid: nothing.
    storeCheck(QStringLiteral("cw-other"), fourFloors(QStringLiteral("cw-other")));
    empty.setData(QStringLiteral("cw-other"));
    EXPECT_EQ(empty.nameFrame(), nullptr);

    // Thousands of floors without IDs, areas that are no numbers: every floor is a row.
    QString floors;
    for (int i = 0; i < 3000; ++i)
        floors += QStringLiteral(R"(%1{"floorname":"F%2","area":"%3","pos":1})").arg(i ? "," : "").arg(i).arg(i % 2 ? "12" : "x");
    Page p(QStringLiteral("cw-many"),
           QStringLiteral(R"({"projid":"cw-many","name":"大楼","floorarea":"18000","underarea":"0","floor":[%1]})").arg(floors));
    EXPECT_EQ(p.page->floors().size(), 3000);
    EXPECT_EQ(p.page->buildingWidget()->rowCount(), 3000);
    EXPECT_DOUBLE_EQ(p.page->floorTotal(), 1500 * 12.0);
    // A second check for the page builds it again, in place of the first.
    storeCheck(QStringLiteral("cw-many"), fourFloors(QStringLiteral("cw-many")));
    p.page->setData(QStringLiteral("cw-many"));
    EXPECT_EQ(p.page->buildingWidget()->rowCount(), 4);
    EXPECT_EQ(p.page->findChildren<KMXBuildingWidget *>().size(), 1);
}

TEST(FlowsCivilWorksUi, AnErrorWhileTheCancelPromptIsOpenShowsOnTopAndItsButtonClosesTheWindow)
{
    Window win(QStringLiteral("cw-err"));
    QTest::mouseClick(win.w->progressBar()->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(takeUsage(), QStringList{"cancelkvqcalc"});
    EXPECT_FALSE(win.w->isRunning());
    KMXBrokenNetWidget *cancelPrompt = lastBox();
    ASSERT_EQ(boxText(cancelPrompt), QStringLiteral("取消通知|正在计算，取消后将会退出计算窗口|取消后将无法保存之前填写的工程信息"));

    postReport(5213, R"({"projid":"cw-err","errorid":4})");
    ASSERT_TRUE(spinUntil([&] { return openBoxes().size() == 2; }));
    KMXBrokenNetWidget *error = lastBox();
    EXPECT_NE(error, cancelPrompt);
    EXPECT_EQ(error->m_popTitleLabel->text(), QStringLiteral("科尔万造价罗盘"));
    // Not summed: another file is the next step, support the other.
    EXPECT_TRUE(error->m_firstBtn->styleSheet().contains("newselect.png"));
    EXPECT_FALSE(error->m_secondBtn->isHidden());
    EXPECT_TRUE(error->m_secondBtn->styleSheet().contains("qq-hover.png"));

    // The button asks for another file: the file dialog, if an opener shows one, is left unanswered.
    QSignalSpy reopen(g_pNoticeBoard, &NoticeBoard::sig_OpenKVQFile);
    QTimer::singleShot(0, [] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    QTest::mouseClick(error->m_firstBtn, Qt::LeftButton);
    EXPECT_EQ(reopen.count(), 1);
    EXPECT_TRUE(win.gone());
    EXPECT_TRUE(openBoxes().isEmpty());
    const QStringList usage = takeUsage();
    ASSERT_EQ(usage.size(), 1);
    EXPECT_EQ(usage.first(), QStringLiteral(R"(ProjCancel {"kind":1,"reason":2,"stage":0,"text":"土建算量文件没做汇总"})"));
}

TEST(FlowsCivilWorksUi, ErrorCodesGiveTheirButtonAndReason)
{
    struct Case {
        int code;
        const char *image;
        const char *reason;
    };
    for (const Case &c : {Case{1, "newselect.png", "文件错误"}, Case{2, "newselect.png", "钢筋算量文件没做汇总"},
                          Case{6, "newselect.png", "文件错误"}, Case{8, "newselect.png", "文件错误"},
                          Case{3, "returnfirst.png", "网络连接失败"}, Case{99, "qq-hover.png", "未知错误"},
                          // A code outside the table asks support too, never with a blank button.
                          Case{42, "qq-hover.png", ""}}) {
        Window win(QStringLiteral("cw-code"));
        Q_EMIT g_pNoticeBoard->sig_popExtractorError(QStringLiteral("someone-else"), c.code);
        EXPECT_TRUE(openBoxes().isEmpty());
        Q_EMIT g_pNoticeBoard->sig_popExtractorError(QStringLiteral("cw-code"), c.code);
        KMXBrokenNetWidget *box = lastBox();
        ASSERT_TRUE(box) << c.code;
        EXPECT_TRUE(box->m_firstBtn->styleSheet().contains(QLatin1String(c.image))) << c.code;
        // The pop-up's own close button closes the window as well.
        QTest::mouseClick(box->m_popCloseBtn, Qt::LeftButton);
        EXPECT_TRUE(win.gone()) << c.code;
        EXPECT_EQ(takeUsage(), QStringList{QStringLiteral(R"(ProjCancel {"kind":1,"reason":2,"stage":0,"text":"%1"})")
                                                .arg(QString::fromUtf8(c.reason))})
            << c.code;
    }
}

TEST(FlowsCivilWorksUi, AnUnknownErrorShowsTheCauseTheLibraryReported)
{
    Window win(QStringLiteral("cw-cause"));
    // JSON escapes keep the report plain ASCII, as the library's code page would carry it.
    postReport(5213, R"({"projid":"cw-cause","errorid":99,"errormsg":"\u5de5\u7a0b\u6a21\u578b\u7f3a\u5c11\u8868 Business.ProjSetting"})");
    ASSERT_TRUE(spinUntil([&] { return openBoxes().size() == 1; }));
    EXPECT_EQ(boxText(lastBox()), QStringLiteral("科尔万造价罗盘|未知计算错误 请联系客服|工程模型缺少表 Business.ProjSetting"));
    QTest::mouseClick(lastBox()->m_popCloseBtn, Qt::LeftButton);
    EXPECT_TRUE(win.gone());
    takeUsage();

    // The cause belongs to that one report: a later error without one shows the code's text.
    Window again(QStringLiteral("cw-cause"));
    postReport(5213, R"({"projid":"cw-cause","errorid":99})");
    ASSERT_TRUE(spinUntil([&] { return openBoxes().size() == 1; }));
    EXPECT_EQ(boxText(lastBox()), QStringLiteral("科尔万造价罗盘|未知计算错误|请联系客服"));
    QTest::mouseClick(lastBox()->m_popCloseBtn, Qt::LeftButton);
    EXPECT_TRUE(again.gone());
    takeUsage();
}

TEST(FlowsCivilWorksUi, CloseChainsEndWithTheMainWindowOrPassOn)
{
    // A saved result closes at once and passes the chain on.
    {
        Window win(QStringLiteral("cw-saved"));
        win.w->setstep(QStringLiteral("cw-saved"), 2);
        ASSERT_EQ(win.w->currentPage(), 2);
        // A page's save answer for another job changes nothing here.
        Q_EMIT g_pNoticeBoard->sig_saveIndex(QStringLiteral("cw-another"), QStringLiteral("success"));
        EXPECT_TRUE(openBoxes().isEmpty());
        EXPECT_FALSE(win.w->isSaved());
        Q_EMIT g_pNoticeBoard->sig_saveIndex(QStringLiteral("cw-saved"), QStringLiteral("success"));
        EXPECT_EQ(boxText(lastBox()), QStringLiteral("保存成功|本工程已经保存在【我的指标库】，可随时查看|保存指标数据可快速形成经验区间，方便审核"));
        clearModals();
        QSignalSpy passed(g_pNoticeBoard, &NoticeBoard::sig_closeChildCancelDlg);
        Q_EMIT g_pNoticeBoard->sig_closeChildCancelDlg(QStringLiteral("cw-saved"), {QStringLiteral("n1"), QStringLiteral("n2")});
        EXPECT_TRUE(openBoxes().isEmpty());
        EXPECT_TRUE(win.gone());
        ASSERT_EQ(passed.count(), 2); // the main window's and this window's
        EXPECT_EQ(passed.first().at(0).toString(), QStringLiteral("n1"));
        EXPECT_EQ(passed.first().at(1).value<QList<QString>>(), QList<QString>{QStringLiteral("n2")});
    }
    // An empty list: the stop prompt, then this window ends the chain.
    struct Case {
        bool quit;
    };
    for (const Case &c : {Case{false}, Case{true}}) {
        Window win(QStringLiteral("cw-last"));
        QSignalSpy closing(g_pNoticeBoard, &NoticeBoard::sig_closeMainWindowsRequest);
        QSignalSpy quitting(g_pNoticeBoard, &NoticeBoard::sig_quitUser);
        if (c.quit)
            Q_EMIT g_pNoticeBoard->sig_quitChildCancelDlg(QStringLiteral("cw-last"), {});
        else
            Q_EMIT g_pNoticeBoard->sig_closeChildCancelDlg(QStringLiteral("cw-last"), {});
        KMXBrokenNetWidget *box = lastBox();
        ASSERT_EQ(boxText(box), QStringLiteral("科尔万造价罗盘|正在计算，关闭后将会终止指标计算|关闭将无法保存之前填写的工程信息"));
        QTest::mouseClick(box->m_secondBtn, Qt::LeftButton);
        EXPECT_TRUE(win.gone());
        EXPECT_EQ(closing.count(), c.quit ? 0 : 1);
        EXPECT_EQ(quitting.count(), c.quit ? 1 : 0);
    }
}

TEST(FlowsCivilWorksUi, AFailedSaveKeepsTheCloseChainWaitingUntilTheNoSaveButton)
{
    Window win(QStringLiteral("cw-fail"));
    win.w->setstep(QStringLiteral("cw-fail"), 2);
    QSignalSpy closing(g_pNoticeBoard, &NoticeBoard::sig_closeMainWindowsRequest);
    Q_EMIT g_pNoticeBoard->sig_closeChildCancelDlg(QStringLiteral("cw-fail"), {});
    ASSERT_EQ(win.w->savePrompt(), lastBox());
    clearModals();
    // The page reports a failed save: the failure pop-up, the window stays and the chain waits.
    Q_EMIT g_pNoticeBoard->sig_saveIndex(QStringLiteral("cw-fail"), QStringLiteral("error"));
    EXPECT_EQ(boxText(lastBox()), QStringLiteral("科尔万造价罗盘|您的工程保存失败|请检查网络连接是否正常尝试再次保存"));
    clearModals();
    spin(50); // no time bound: shows that the window stays and the chain waits
    ASSERT_FALSE(win.w.isNull());
    EXPECT_EQ(closing.count(), 0);
    // The user closes again and leaves without saving: now the chain goes on.
    QTest::mouseClick(win.w->m_closeBtn, Qt::LeftButton);
    ASSERT_TRUE(win.w->savePrompt());
    QTest::mouseClick(win.w->savePrompt()->m_secondBtn, Qt::LeftButton);
    EXPECT_TRUE(win.gone());
    EXPECT_EQ(closing.count(), 1);
}

TEST(FlowsCivilWorksUi, NoSaveWithAutoSaveTickedPostsOneAndClosesWithoutASave)
{
    ensureApp();
    KWebServiceStandin standin;
    ASSERT_TRUE(standin.start());
    const QString oldServer = g_strServerUrl;
    g_strServerUrl = standin.productUrl();
    // A tenant of no account, which goes without a token: a token left by an earlier login
    // belongs to another service's session.
    g_pUserInfo->m_strTenantId = QStringLiteral("t-nosave");
    g_pUserInfo->m_strAccessToken.clear();
    g_pUserInfo->m_bAutoSave = false;
    {
        Window win(QStringLiteral("cw-nosave"));
        win.w->setstep(QStringLiteral("cw-nosave"), 2);
        QTest::mouseClick(win.w->m_closeBtn, Qt::LeftButton);
        KMXBrokenNetWidget *prompt = win.w->savePrompt();
        ASSERT_TRUE(prompt);
        EXPECT_EQ(prompt->m_popTitleLabel->text(), QStringLiteral("保存提示"));
        EXPECT_EQ(prompt->m_saveCBox->text(), QStringLiteral("自动保存(不再提示保存)"));
        EXPECT_FALSE(prompt->m_saveCBox->isChecked());
        EXPECT_TRUE(prompt->findChild<QLabel *>(QStringLiteral("warnLabel")));
        QTest::mouseClick(prompt->m_saveCBox, Qt::LeftButton, {}, QPoint(5, prompt->m_saveCBox->height() / 2));
        ASSERT_TRUE(prompt->m_saveCBox->isChecked());
        QTest::mouseClick(prompt->m_secondBtn, Qt::LeftButton);
        EXPECT_TRUE(win.gone());
        EXPECT_TRUE(g_pUserInfo->m_bAutoSave);
        EXPECT_EQ(takeUsage(), QStringList({"closekvqcalc", "kvqclosepromtnosave"}));
    }
    // The post runs on this thread's event loop.
    ASSERT_TRUE(spinUntil([&] { return !standin.requests(QStringLiteral("api/ndb!KMXUserSetting.do")).isEmpty(); }));
    const auto posts = standin.requests(QStringLiteral("api/ndb!KMXUserSetting.do"));
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts.first().body.formValue(QStringLiteral("autosaveproject")), QStringLiteral("1"));
    EXPECT_EQ(posts.first().body.formValue(QStringLiteral("tenantid")), QStringLiteral("t-nosave"));
    QByteArray contentType;
    for (const auto &h : posts.first().headers)
        if (h.first.toLower() == "content-type")
            contentType = h.second;
    EXPECT_TRUE(contentType.startsWith("application/x-www-form-urlencoded")) << contentType.constData();
    spin(200); // no time bound: shows that no save is sent
    EXPECT_TRUE(standin.requests(QStringLiteral("api/ndb!saveIndexLibrary.do")).isEmpty());
    g_pUserInfo->m_bAutoSave = false;
    g_strServerUrl = oldServer;
}

TEST(FlowsCivilWorksUi, AFinishedJobWithoutACategoryCodeEndsInTheCalculationErrorBox)
{
    Window win(QStringLiteral("cw-nocode"));
    // The calculation runs: the wait page says so; no category was kept for the job.
    Q_EMIT g_pNoticeBoard->sig_clickedNextBtn(QStringLiteral("cw-nocode"), 2);
    ASSERT_EQ(win.w->waitFrame()->text(), QStringLiteral("正在计算工程指标"));
    ASSERT_TRUE(win.w->confirmFrame()->categoryCode().isEmpty());
    postReport(5217, R"({"projid":"cw-nocode"})");
    ASSERT_TRUE(spinUntil([&] { return openBoxes().size() == 1; }));
    EXPECT_EQ(boxText(lastBox()), QStringLiteral("科尔万造价罗盘|未知计算错误 请联系客服|工程分类为空，无法显示计算结果"));
    EXPECT_EQ(win.w->currentPage(), 0);
    EXPECT_TRUE(win.w->titleFrame()->isHidden());
    QTest::mouseClick(lastBox()->m_popCloseBtn, Qt::LeftButton);
    EXPECT_TRUE(win.gone());
    EXPECT_EQ(takeUsage(), QStringList({QStringLiteral("kvqnextstep"),
                                       QStringLiteral(R"(ProjCancel {"kind":1,"reason":2,"stage":2,"text":"未知错误"})")}));
}

TEST(FlowsCivilWorksUi, StepsOfAnotherJobOrUnderACancelPromptChangeNothing)
{
    Window win(QStringLiteral("cw-nocode"));
    win.w->setstep(QStringLiteral("cw-other"), 1);
    EXPECT_EQ(win.w->currentPage(), 0);
    QTest::mouseClick(win.w->progressBar()->cancelButton(), Qt::LeftButton);
    win.w->setstep(QStringLiteral("cw-nocode"), 2);
    EXPECT_EQ(win.w->currentPage(), 0);
    // Continue resumes and the steps follow again.
    QTest::mouseClick(lastBox()->m_firstBtn, Qt::LeftButton);
    EXPECT_TRUE(win.w->isRunning());
    EXPECT_EQ(takeUsage(), QStringList({"cancelkvqcalc", "kvqcalccontinue"}));
}

} // namespace kcivilworks_ui_test

// The civil-works and rebar windows as a person first sees them: the step caption under the
// progress bar and every other label and button inside the title bar.
TEST(FlowsLookFinished, TheStepCaptionsOfTheQuantityFlowsShowWhole)
{
    kqtytest::ensureApp();
    kflows::installExtractorMessageFilter();
    const struct {
        const char *flow;
        QWidget *(*make)();
    } flows[] = {
        {"civil", [] { return static_cast<QWidget *>(new KMXCaluaWidget(QStringLiteral("look-civil"))); }},
        {"rebar", [] { return static_cast<QWidget *>(new KMXSteelWidget(QStringLiteral("look-rebar"))); }},
    };
    for (const auto &f : flows) {
        QPointer<QWidget> window = f.make();
        window->show();
        QCoreApplication::processEvents();
        bool captionShown = false;
        for (QLabel *label : window->findChildren<QLabel *>())
            captionShown = captionShown || (label->text() == QStringLiteral("确认工程信息") && label->isVisibleTo(window));
        EXPECT_TRUE(captionShown) << f.flow;
        EXPECT_EQ(klook::cutOff(window).join(QLatin1Char('\n')).toStdString(), "") << f.flow;
        kqtytest::clearModals();
        delete window.data();
    }
}
