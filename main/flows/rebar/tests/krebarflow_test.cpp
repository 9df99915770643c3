// The rebar window and its confirmation page typed and clicked as a user would, offscreen, and a
// rebar project run end to end through the real job opener, extraction library and rebar adapter
// against the stand-in.
#include "kquantitytestsupport.h"

#include "flows/kopenprojfile.h"
#include "flows/quantity/kquantityflow.h"
#include "flows/rebar/kmxsteelconfirmframe.h"
#include "flows/rebar/kmxsteelwidget.h"
#include "flows/reports/kgetextractormessage.h"
#include "flows/valuation/kmxprotyframes.h"
#include "kmxclicklabel.h"
#include "widgets/kmxcomputingwaitframe.h"
#include "flows/valuation/kmxvalloadedtitle.h"
#include "flows/widgets/kmxfacteditors.h"
#include "flows/widgets/kmxprogressbar.h"
#include "flows/widgets/kmxsteelwarngdlg.h"
#include "kwebservicestandin.h"
#include "web/webframe.h"
#include "web/webpage.h"
#include "web/webview.h"
#include "flows/widgets/kmxprogressbar.h"
#include "widgets/kmxbrokennetwidget.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "kwinmsg.h"
#include "noticeboard/noticeboard.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWebFrame>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace krebarflow_test {

using namespace kqtytest;

namespace {

// Builds the check result of a small building whose floors add up to the default total: 300 + 600
// + 600 = 1500. Passing another floorArea changes the stated total alone, so a test can make it
// disagree with the rows. The basement floor has pos 2, the others pos 1.
QString threeFloors(const QString &uuid, const QString &floorArea = QStringLiteral("1500"))
{
    return QStringLiteral(R"({"projid":"%1","name":"钢筋楼","floorarea":"%2","underarea":"300","floor":[)"
                          R"({"floorname":"-1层","area":"300","Order":0,"ID":41,"pos":2},)"
                          R"({"floorname":"首层","area":"600","Order":1,"ID":42,"pos":1},)"
                          R"({"floorname":"二层","area":"600","Order":2,"ID":43,"pos":1}]})")
        .arg(uuid, floorArea);
}

// Shows the confirmation page without its job window and keeps every start request it emits,
// parsed, in tasks. The page is a child of window and is deleted with it. Categories are shared
// global state, filled on construction and cleared again at the end.
struct Page {
    QWidget window;
    KMXSteelConfirmFrame *page;
    QList<QJsonObject> tasks;
    explicit Page(const QString &uuid, const QString &check)
    {
        ensureApp();
        fillCategories();
        // The check has to be stored first: setCheckData() gets nothing but the uuid to find it
        // by.
        storeCheck(uuid, check);
        window.resize(1000, 600);
        page = new KMXSteelConfirmFrame(uuid, &window);
        page->resize(1000, 600);
        page->setCheckData(uuid);
        window.show();
        QObject::connect(page, &KMXSteelConfirmFrame::sig_startExtractorKRBCalculate, [this](const QString &, const QString &json) {
            tasks << QJsonDocument::fromJson(json.toUtf8()).object();
        });
    }
    ~Page()
    {
        clearModals();
        clearCategories();
    }
    void next() { QTest::mouseClick(page->nextButton(), Qt::LeftButton); }
};

// Holds a whole job window that may delete itself during a test. The QPointer turns null when that
// happens, so the destructor's delete then does nothing, and a window still open at the end of a
// test is removed there.
struct Window {
    QPointer<KMXSteelWidget> w;
    explicit Window(const QString &uuid)
    {
        ensureApp();
        w = new KMXSteelWidget(uuid);
        w->show();
        // Drops the usage events recorded so far, so that a test compares just the ones its own
        // clicks cause.
        takeUsage();
    }
    ~Window()
    {
        clearModals();
        delete w.data();
    }
    // Runs the event loop until the window has deleted itself or the wait time is over; false
    // means it is still there.
    bool gone() { return spinUntil([this] { return w.isNull(); }, ktest::kEventWaitMs); }
};

// Records the copy-data reports reaching this process, by code and project id.
struct ReportLog : QAbstractNativeEventFilter {
    QStringList seen;
    ReportLog() { QCoreApplication::instance()->installNativeEventFilter(this); }
    ~ReportLog() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    // Returns false on every path, so a logged message still travels on to the other filters and
    // to its real receiver.
    bool nativeEventFilter(const QByteArray &type, void *message, long *) override
    {
        if (type != kwin::kNativeEventType || !message)
            return false;
        const auto *msg = static_cast<const kwin::MSG *>(message);
        if (msg->message != kwin::WM_COPYDATA)
            return false;
        const auto *record = reinterpret_cast<const kwin::COPYDATASTRUCT *>(msg->lParam);
        // The copy is bounded by cbData, and a record without data gives an empty array. The JSON
        // text is then read up to its first NUL byte.
        const QByteArray bytes = record && record->lpData ? QByteArray(static_cast<const char *>(record->lpData), int(record->cbData)) : QByteArray();
        // An entry is the message's wParam, a space and the project id, for example "5216 "
        // followed by the uuid; tests look for exactly that form.
        seen << QStringLiteral("%1 %2").arg(msg->wParam).arg(
                    QJsonDocument::fromJson(bytes.left(bytes.indexOf('\0'))).object().value(QStringLiteral("projid")).toString());
        return false;
    }
};

} // namespace

// With no usable floor area in the check, the page hides the floor table and leaves the total and
// the underground area to be entered by hand.
TEST(FlowsRebarUi, WithoutFloorAreasBothFieldsOpenAndAMissingTotalIsShown)
{
    Page p(QStringLiteral("rb-noarea"),
           QStringLiteral(R"({"projid":"rb-noarea","name":"钢筋楼","floorarea":"0","underarea":"0","floor":[)"
                          R"({"floorname":"首层","area":"0.5","Order":0,"ID":51,"pos":1},)"
                          R"({"floorname":"二层","area":"0","Order":1,"ID":52,"pos":1}]})"));
    EXPECT_TRUE(p.page->buildingWidget()->isHidden());
    EXPECT_TRUE(p.page->floorCaption()->isHidden());
    // The status label is what a user clicks to edit a field, so its presence shows that the field
    // is open for input.
    ASSERT_NE(p.page->floorAreaFrame()->statusLabel(), nullptr);
    ASSERT_NE(p.page->underAreaFrame()->statusLabel(), nullptr);
    EXPECT_EQ(p.page->floorAreaFrame()->statusLabel()->text(), QStringLiteral("信息缺失"));
    EXPECT_TRUE(p.page->promptLabel()->isVisible());
    // The 0.5 floor keeps its place with an empty area and adds nothing.
    EXPECT_EQ(p.page->floors().value(0), QStringList({"首层", "", "1", "51"}));
    EXPECT_EQ(p.page->floorTotal(), 0);

    // Name and category are there, the total reads "0.000m2": still missing.
    Q_EMIT g_pNoticeBoard->sig_selectProName(QStringLiteral("rb-noarea"), QStringLiteral("办公"), QStringLiteral("B"));
    // The click must end in the message box and leave tasks empty: a total of zero counts as not
    // filled in, even with everything else chosen.
    p.next();
    EXPECT_EQ(boxText(lastBox()), QStringLiteral("科尔万造价罗盘|当前工程信息还没有完善|请补全信息缺失项后在点击【下一步】计算"));
    EXPECT_TRUE(p.tasks.isEmpty());
}

// Follows one confirmation from the preselected category to the JSON sent, then confirms again
// after the account's flag has changed. The auto-save choice is stored per job as text but has to
// leave as a JSON boolean both times.
TEST(FlowsRebarUi, ConfirmingSendsABooleanAutoSaveEveryTimeAndTheLevel2CodeOfAPreselection)
{
    const QString uuid = QStringLiteral("rb-next");
    // A choice left under this uuid would win over the account's flag set on the next line.
    g_hashSteelExtractorWidget.remove(uuid);
    g_pUserInfo->m_bAutoSave = false;
    g_pUserInfo->m_strKRBCategory = QStringLiteral("0102"); // "高层-住宅", pre-selected
    g_pUserInfo->m_strTenantId = QStringLiteral("t-r");
    Page p(uuid, threeFloors(uuid));
    EXPECT_FALSE(p.page->buildingWidget()->isHidden());
    EXPECT_EQ(p.page->categoryFrame()->selectedText(), QStringLiteral("-高层-住宅"));
    takeUsage();

    // One floor's area edited in the table; releasing the mouse on the table adds the rows up.
    KMXBuildingWidget *table = p.page->buildingWidget();
    // Row 1 is 首层 and column 2 the area. The new total is 300 + 650 + 600 = 1550, which the page
    // shows with three decimals and its unit.
    table->item(1, 2)->setText(QStringLiteral("650"));
    // Changing the item's text is not enough for the total; the click on another row's cell stands
    // for the user leaving the edited one.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(0, 1)).center());
    EXPECT_EQ(p.page->floorAreaFrame()->valueText(), QStringLiteral("1550.000m2"));
    p.next();
    ASSERT_EQ(p.tasks.size(), 1) << boxText(lastBox());
    const QJsonObject task = p.tasks.first();
    EXPECT_EQ(task.value("autosave"), QJsonValue(false));
    EXPECT_EQ(task.value("categorycode").toString(), QStringLiteral("0102"));
    EXPECT_EQ(task.value("tenantid").toString(), QStringLiteral("t-r"));
    EXPECT_EQ(task.value("floorarea").toString(), QStringLiteral("1550.000"));
    const QJsonArray floors = task.value("floor").toArray();
    ASSERT_EQ(floors.size(), 3);
    // The floor's area goes out as it was entered, "650", while the total goes out formatted,
    // "1550.000". The ID is a number and pos is text.
    EXPECT_EQ(floors.at(1).toObject(), (QJsonObject{{"ID", 42}, {"area", "650"}, {"pos", "1"}}));
    EXPECT_EQ(g_hashSteelExtractorWidget.value(uuid), QStringLiteral("false"));
    // Confirming with the preselection untouched must leave the remembered code as it was.
    EXPECT_EQ(g_pUserInfo->m_strKRBCategory, QStringLiteral("0102"));
    EXPECT_EQ(g_hashSteelCalProject.value(uuid), QStringLiteral("钢筋楼"));
    EXPECT_TRUE(takeUsage().contains(QStringLiteral("krbFloorAreaChange")));

    // The account's flag changes later: the stored choice of the first confirmation still goes.
    g_pUserInfo->m_bAutoSave = true;
    p.next();
    ASSERT_EQ(p.tasks.size(), 2);
    EXPECT_EQ(p.tasks.last().value("autosave"), QJsonValue(false));
    // Both values live in the shared user record, so they are put back for the tests that follow.
    g_pUserInfo->m_bAutoSave = false;
    g_pUserInfo->m_strKRBCategory.clear();

    // A table ID without a stored floor gives an object without "pos".
    const QJsonArray lone = kflows::startRequestFloors({{99, QStringLiteral("5")}}, {});
    EXPECT_EQ(lone.at(0).toObject(), (QJsonObject{{"ID", 99}, {"area", "5"}}));
}

// A level-2 name may stand under two level-1 categories (here 住宅 under A, "0101", and under
// 居住建筑, "101001"): a pick sends the code under the level-1 category picked, a pre-selection
// the remembered code.
TEST(FlowsRebarUi, ALevel2NameOfTwoLevel1CategoriesGoesAsTheOneChosen)
{
    // One row is a remembered code, an optional pick and the code expected in the request. With
    // "0101" remembered and 居住建筑 picked, the pick wins and "101001" goes out; with no pick, the
    // remembered code goes out unchanged.
    struct Case {
        const char *remembered;
        const char *pickedLevel1; // empty: the pre-selection is kept
        const char *code;
    };
    int n = 0;
    for (const Case &c : {Case{"", "A", "0101"}, Case{"", "居住建筑", "101001"}, Case{"0101", "居住建筑", "101001"},
                          Case{"101001", "", "101001"}, Case{"0101", "", "0101"}}) {
        const QString uuid = QStringLiteral("rb-two-%1").arg(++n);
        const QString picked = QString::fromUtf8(c.pickedLevel1);
        // These entries put 住宅 under a second level-1 category, so the name alone no longer
        // determines a code. They are inserted on each pass because the Page of the previous pass
        // cleared the categories when it ended.
        g_mapProjCategoryLevel1.insert(QStringLiteral("101"), QStringLiteral("居住建筑"));
        g_mapProjCategoryLevel2.insert(QStringLiteral("101001"), QStringLiteral("住宅"));
        g_mapProjCategory.insert(QStringLiteral("3-居住建筑"), {QStringLiteral("住宅")});
        g_pUserInfo->m_strKRBCategory = QString::fromUtf8(c.remembered);
        {
            // The page lives in an inner scope, so it is gone before the entries stored for its
            // job are removed below.
            Page p(uuid, threeFloors(uuid));
            if (!picked.isEmpty())
                Q_EMIT g_pNoticeBoard->sig_selectProName(uuid, QStringLiteral("住宅"), picked);
            p.next();
            ASSERT_EQ(p.tasks.size(), 1) << c.remembered << " " << c.pickedLevel1 << ": " << boxText(lastBox()).toStdString();
            EXPECT_EQ(p.tasks.first().value("categorycode").toString(), QString::fromUtf8(c.code))
                << c.remembered << " " << c.pickedLevel1;
            // The code that was sent also becomes the remembered one, which would be the
            // preselection of the user's next project.
            EXPECT_EQ(g_pUserInfo->m_strKRBCategory, QString::fromUtf8(c.code));
        }
        // Confirming fills these global maps by uuid; they outlive the page and are emptied by
        // hand.
        g_hashSteelExtractorWidget.remove(uuid);
        g_hashSteelCalProject.remove(uuid);
    }
    takeUsage();
}

// Shows that a negative area stops the confirmation with a warning that names the floor and the
// typed figure.
TEST(FlowsRebarUi, ANegativeFloorAreaBringsTheWarningAndNothingIsSent)
{
    Page p(QStringLiteral("rb-neg"), threeFloors(QStringLiteral("rb-neg")));
    // With the category chosen, the negative area is the one thing left that can hold back the
    // request.
    Q_EMIT g_pNoticeBoard->sig_selectProName(QStringLiteral("rb-neg"), QStringLiteral("住宅"), QStringLiteral("A"));
    p.page->buildingWidget()->item(2, 2)->setText(QStringLiteral("-20"));
    p.next();
    // Comparing the whole list also proves that no second box opened. Each entry is the dialog's
    // class name followed by its text.
    EXPECT_EQ(modalClasses(), QStringList{"KMXSteelWarngDlg “二层”的建筑面积“-20”是负数\n“二层”的建筑面积不能为负数"});
    EXPECT_TRUE(p.tasks.isEmpty());
}

// Walks one window through a cancel that is withdrawn and a cancel that is confirmed. Extraction
// pauses as soon as the prompt opens, and the answer decides whether it resumes or is cancelled.
// Page 0 is the wait page and page 2 the result page.
TEST(FlowsRebarUi, CancelPromptPausesHoldsTheStepsAndContinueResumes)
{
    Window win(QStringLiteral("rb-cancel"));
    QSignalSpy paused(win.w.data(), &KMXSteelWidget::sig_pauseExtractor);
    QSignalSpy resumed(win.w.data(), &KMXSteelWidget::sig_resumExtractor);
    // No bridge for this job: the prompts still work.
    QTest::mouseClick(win.w->progressBar()->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(paused.count(), 1);
    KMXBrokenNetWidget *prompt = lastBox();
    ASSERT_EQ(boxText(prompt), QStringLiteral("取消通知|正在计算，取消后将会退出计算窗口|取消后将无法保存之前填写的工程信息"));
    // A step that arrives while the prompt is open must not change the page under it. The same
    // step sent again after the user continues does take effect.
    win.w->setstep(QStringLiteral("rb-cancel"), 2);
    EXPECT_EQ(win.w->currentPage(), 0);
    // The first button of this prompt means continue, the second confirms the cancel.
    QTest::mouseClick(prompt->m_firstBtn, Qt::LeftButton);
    EXPECT_EQ(resumed.count(), 1);
    EXPECT_TRUE(win.w->isRunning());
    win.w->setstep(QStringLiteral("rb-cancel"), 2);
    EXPECT_EQ(win.w->currentPage(), 2);
    EXPECT_TRUE(win.w->titleFrame()->isVisible());
    // takeUsage() also empties the record, so every later comparison starts from here.
    EXPECT_EQ(takeUsage(), QStringList({"krbcancelproj", "krbcanceldlg_continue"}));

    // Next steps are recorded for every job; only the own one changes the page.
    Q_EMIT g_pNoticeBoard->sig_clickedNextBtn(QStringLiteral("another-job"), 2);
    EXPECT_EQ(win.w->currentPage(), 2);
    Q_EMIT g_pNoticeBoard->sig_clickedNextBtn(QStringLiteral("rb-cancel"), 2);
    // Only the signal with this window's own id has moved it, from the result page back to the
    // wait page. The event for the other job is recorded all the same, which is why two
    // krbnextstep entries follow.
    EXPECT_EQ(win.w->currentPage(), 0);
    EXPECT_EQ(win.w->waitFrame()->text(), QStringLiteral("正在计算工程指标"));
    EXPECT_EQ(takeUsage(), QStringList({"krbnextstep", "krbnextstep"}));

    // A confirmed cancel ends the job and records the stage.
    QSignalSpy cancelled(win.w.data(), &KMXSteelWidget::sig_cancelExtractor);
    QTest::mouseClick(win.w->progressBar()->cancelButton(), Qt::LeftButton);
    // lastBox() is asked again because the second click on cancel opened a new prompt; the earlier
    // one has already been answered.
    QTest::mouseClick(lastBox()->m_secondBtn, Qt::LeftButton);
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_TRUE(win.gone());
    // The record says stage 2 although the wait page, page 0, is showing, so the stage is not
    // simply the current page number. Reason 1 goes with a cancel by the user; the error pop-ups
    // below record reason 2.
    EXPECT_EQ(takeUsage(), QStringList({"krbcancelproj", "krbcanceldlg_confirm",
                                        R"(ProjCancel {"kind":2,"reason":1,"stage":2,"text":"用户手动取消"})"}));
}

// The library has given up on the job: the window goes with the pop-up, whichever way it is
// closed, after the cancel record with the error's short name.
TEST(FlowsRebarUi, AnErrorPopUpTakesTheWindowWithItHoweverItIsClosed)
{
    // image is a part of the button's style sheet, ownClose picks the pop-up's own close button
    // over its main button, and name is the text expected in the cancel record.
    struct Case {
        int code;
        const char *image;
        bool ownClose;
        const char *name;
    };
    // Code 3 runs both ways of closing with the same expected record. Codes 1 and 5 share one
    // name, and 42 has none, so its record carries an empty text.
    for (const Case &c : {Case{3, "returnfirst.png", true, "网络连接失败"}, Case{3, "returnfirst.png", false, "网络连接失败"},
                          Case{1, "newselect.png", true, "非法文件"}, Case{2, "newselect.png", true, "钢筋算量没有汇总"},
                          Case{5, "newselect.png", false, "非法文件"},
                          // A code outside the table: the support button, not a blank one.
                          Case{42, "qq-hover.png", true, ""}}) {
        SCOPED_TRACE(testing::Message() << c.code << (c.ownClose ? " own close" : " button"));
        // The window closes with its pop-up, so every case needs a new one. No step has been set
        // on it, hence stage 0 in the record.
        Window win(QStringLiteral("rb-err"));
        Q_EMIT g_pNoticeBoard->sig_popExtractorError(QStringLiteral("rb-err"), c.code);
        KMXBrokenNetWidget *box = lastBox();
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->m_firstBtn->styleSheet().contains(QLatin1String(c.image)));
        QTest::mouseClick(c.ownClose ? box->m_popCloseBtn : box->m_firstBtn, Qt::LeftButton);
        EXPECT_TRUE(win.gone());
        EXPECT_EQ(takeUsage(), QStringList{QStringLiteral(R"(ProjCancel {"kind":2,"reason":2,"stage":0,"text":"%1"})")
                                               .arg(QString::fromUtf8(c.name))});
    }
}

// A stored cause is used up by the first pop-up for its job, and the text layout depends on
// whether there is one.
TEST(FlowsRebarUi, AnUnknownErrorShowsTheCauseOnceUnderTheErrorsText)
{
    {
        Window win(QStringLiteral("rb-cause"));
        // The cause is stored before the error is announced, since the pop-up picks it up when it
        // opens.
        kflows::setExtractorErrorCause(QStringLiteral("rb-cause"), QStringLiteral("钢筋工作模型缺少表 tb_floor"));
        Q_EMIT g_pNoticeBoard->sig_popExtractorError(QStringLiteral("rb-cause"), 99);
        // With a cause, the code's two lines are joined into the first and the cause takes the
        // second. Without one, as further down, the same text fills both lines.
        EXPECT_EQ(boxText(lastBox()), QStringLiteral("科尔万造价罗盘|未知计算错误 请联系客服|钢筋工作模型缺少表 tb_floor"));
        QTest::mouseClick(lastBox()->m_popCloseBtn, Qt::LeftButton);
        EXPECT_TRUE(win.gone());
    }
    // The cause was taken with the first pop-up: the next job's pop-up has the code's text alone.
    Window win(QStringLiteral("rb-cause"));
    // The job id is the same as before on purpose: a cause left behind under it would show up in
    // this box.
    Q_EMIT g_pNoticeBoard->sig_popExtractorError(QStringLiteral("rb-cause"), 99);
    EXPECT_EQ(boxText(lastBox()), QStringLiteral("科尔万造价罗盘|未知计算错误|请联系客服"));
    QTest::mouseClick(lastBox()->m_popCloseBtn, Qt::LeftButton);
    takeUsage();
}

// Covers two ways a window ends: after a successful save it closes without asking, and as the last
// of a chain of closing windows it asks first and then requests that the main windows close.
TEST(FlowsRebarUi, ClosingAfterASaveIsImmediateAndAnEmptyChainEndsWithTheMainWindow)
{
    {
        Window win(QStringLiteral("rb-saved"));
        win.w->setstep(QStringLiteral("rb-saved"), 2);
        // Stands for the result page reporting a successful save, so no web page is needed here.
        Q_EMIT g_pNoticeBoard->sig_saveIndex(QStringLiteral("rb-saved"), QStringLiteral("success"));
        EXPECT_EQ(lastBox()->m_popTitleLabel->text(), QStringLiteral("保存成功"));
        // The success box has to go first, otherwise the check for open boxes below would find it
        // and not a close prompt.
        clearModals();
        QTest::mouseClick(win.w->m_closeBtn, Qt::LeftButton);
        EXPECT_TRUE(openBoxes().isEmpty());
        EXPECT_TRUE(win.gone());
    }
    {
        Window win(QStringLiteral("rb-chain"));
        QSignalSpy closing(g_pNoticeBoard, &NoticeBoard::sig_closeMainWindowsRequest);
        // The empty list means no further job window is waiting to be closed after this one.
        Q_EMIT g_pNoticeBoard->sig_closeChildCancelDlg(QStringLiteral("rb-chain"), {});
        KMXBrokenNetWidget *box = lastBox();
        ASSERT_EQ(boxText(box), QStringLiteral("科尔万造价罗盘|正在计算，关闭后将会终止指标计算|关闭将无法保存之前填写的工程信息"));
        QTest::mouseClick(box->m_secondBtn, Qt::LeftButton);
        EXPECT_TRUE(win.gone());
        // The request is sent once, after the user has agreed; a window still in the chain would
        // have to be asked before it.
        EXPECT_EQ(closing.count(), 1);
    }
}

TEST(FlowsRebarWindowUser, ARebarProjectIsConfirmedExtractedShownSavedAndClosedWithoutAPrompt)
{
    ensureApp();
    KWebServiceStandin standin;
    ASSERT_NO_FATAL_FAILURE(startAndLogIn(standin));
    g_pUserInfo->m_bAutoSave = false;
    const FilledCategories categories;

    // The opener returns a general widget, and the cast gives null if another kind of window came
    // up. The QPointer is needed because the window deletes itself at the end.
    QPointer<KMXSteelWidget> window =
        qobject_cast<KMXSteelWidget *>(openThroughCalculationPage(true, QStringLiteral(KMX_EXTRACTOR_FIXTURES "/project.KRB")));
    ASSERT_TRUE(window);
    QStringList starts;
    QObject::connect(window->confirmFrame(), &KMXSteelConfirmFrame::sig_startExtractorKRBCalculate,
                     [&](const QString &, const QString &json) { starts << json; });
    // Page 1 is the confirmation page, reached once the check of the project file is done. The
    // lambda tests the pointer first because the window could disappear while the event loop runs.
    ASSERT_TRUE(spinUntil([&] { return window && window->currentPage() == 1; }, ktest::kEventWaitMs));
    KMXSteelConfirmFrame *page = window->confirmFrame();
    ASSERT_TRUE(page->buildingWidget());
    ASSERT_GE(page->buildingWidget()->rowCount(), 1);

    // The shipped sample gives every floor an area: the page needs no typing to go on.
    for (int row = 0; row < page->buildingWidget()->rowCount(); ++row)
        EXPECT_GT(page->buildingWidget()->item(row, 2)->text().toDouble(), 0) << row;

    // One floor's area edited in the table, as typed into its cell.
    QTableWidgetItem *cell = page->buildingWidget()->item(0, 2);
    page->buildingWidget()->setCurrentItem(cell);
    page->buildingWidget()->editItem(cell);
    // The table creates the cell's editor when editing starts and gives it the focus, so it is
    // reached through the focus widget.
    QWidget *editor = QApplication::focusWidget();
    ASSERT_TRUE(editor);
    // Select-all makes the typed digits replace the area already in the cell, and Return commits
    // them to the item.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    typeKeys(editor, QStringLiteral("777"));
    QTest::keyClick(editor, Qt::Key_Return);
    Q_EMIT g_pNoticeBoard->sig_selectProName(page->categoryFrame()->id(), QStringLiteral("住宅"), QStringLiteral("A"));
    QTest::mouseClick(page->nextButton(), Qt::LeftButton);
    // One click must give exactly one request; on failure the text of the open box tells what held
    // it back.
    ASSERT_EQ(starts.size(), 1) << boxText(lastBox());
    const QJsonObject task = QJsonDocument::fromJson(starts.first().toUtf8()).object();
    EXPECT_TRUE(task.value("autosave").isBool());
    const QJsonArray floors = task.value("floor").toArray();
    ASSERT_FALSE(floors.isEmpty());
    QStringList areas;
    for (const QJsonValue &f : floors)
        areas << f.toObject().value("area").toString();
    // Looks for the typed figure anywhere in the list, so the test does not depend on the order of
    // the floors in the request.
    EXPECT_TRUE(areas.contains(QStringLiteral("777"))) << areas.join(',').toStdString();

    // Calculation and upload run in full before page 2 appears, so this wait has two minutes where
    // the others use the usual event time.
    ASSERT_TRUE(spinUntil([&] { return window && window->currentPage() == 2; }, 120000)) << boxText(lastBox());
    // The result page becomes current before its content has loaded, so the HTML is polled for the
    // heading.
    ASSERT_TRUE(spinUntil([&] { return window->webFrame()->page()->mainFrame()->toHtml().contains(QStringLiteral("钢筋指标")); },
                          ktest::kEventWaitMs));
    // Ties the loaded page to the address built by KMXSteelWidget::resultAddress().
    EXPECT_EQ(window->webFrame()->page()->mainFrame()->url().path(), QStringLiteral("/kmx/krb/krb-proj!rfmframe.do"));
    EXPECT_FALSE(standin.uploads(window->uuid()).isEmpty());
    EXPECT_GT(window->progressBar()->value(), 0);

    clearModals();
    QTest::mouseClick(window->titleFrame()->m_saveBtn, Qt::LeftButton);
    // The save goes through the web service, so its answer comes some time after the click.
    ASSERT_TRUE(spinUntil([&] { return lastBox() != nullptr; }, ktest::kEventWaitMs));
    EXPECT_EQ(lastBox()->m_popTitleLabel->text(), QStringLiteral("保存成功"));
    // The library must hold this one project and nothing else, which also rules out a double save.
    EXPECT_EQ(standin.indexLibrary(), QStringList{window->uuid()});
    clearModals();
    QTest::mouseClick(window->m_closeBtn, Qt::LeftButton);
    EXPECT_TRUE(spinUntil([&] { return window.isNull(); }, ktest::kEventWaitMs));
    EXPECT_TRUE(openBoxes().isEmpty());
    endJobs();
}

// Even when the rebar program itself launched the job, closing the window has to tell the
// extraction library to drop its task. The proof is the report that reaches this process for the
// job's id.
TEST(FlowsRebarWindowUser, ClosingAJobOfTheRebarProgramCancelsTheLibrarysTask)
{
    ensureApp();
    KWebServiceStandin standin;
    ASSERT_NO_FATAL_FAILURE(startAndLogIn(standin));
    // After the receiver, so this log sees the reports before the receiver takes them.
    kflows::installExtractorMessageFilter();
    ReportLog reports;
    QPointer<KMXSteelWidget> window =
        qobject_cast<KMXSteelWidget *>(openThroughCalculationPage(true, QStringLiteral(KMX_EXTRACTOR_FIXTURES "/project.KRB")));
    ASSERT_TRUE(window);
    // The id is copied now because the window may be gone by the time the report is looked for.
    const QString uuid = window->uuid();
    ASSERT_TRUE(spinUntil([&] { return window && window->currentPage() == 1; }, ktest::kEventWaitMs));
    // The rebar program started this one: the window's end still cancels the task.
    g_pFromOtherAppArg->m_strAppType = QStringLiteral("KRB");
    // From here startedForThisFlow() answers true. The value was switched after the window had
    // opened, so just the closing runs under it.
    QSignalSpy quits(window.data(), &KMXSteelWidget::sig_quit);
    QTest::mouseClick(window->m_closeBtn, Qt::LeftButton);
    // The job is still unsaved, so the close button brings a prompt, and its second button agrees
    // to the close.
    QTest::mouseClick(lastBox()->m_secondBtn, Qt::LeftButton);
    EXPECT_EQ(quits.count(), 1);
    // The report arrives as a window message, so the event loop must run before the log can
    // contain it; on failure all the reports seen are printed.
    EXPECT_TRUE(spinUntil([&] { return reports.seen.contains(QStringLiteral("5216 ") + uuid); }, ktest::kEventWaitMs))
        << reports.seen.join(',').toStdString();
    // The argument record is global; with "Whole" back in place, later tests do not count as
    // started by the rebar program.
    g_pFromOtherAppArg->m_strAppType = QStringLiteral("Whole");
    endJobs();
}

} // namespace krebarflow_test
