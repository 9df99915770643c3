// The pricing flow window driven by the reports a job sends through the message centre, with the
// user clicking its boxes; the stand-in serves its pages and records the settings posted.
#include "flows/valuation/kmxvalloadedtitle.h"
#include "ktestsupport.h"
#include "flows/valuation/kmxvaluaconfirmframe.h"
#include "flows/valuation/kmxvaluaresulttitle.h"
#include "flows/valuation/kmxvaluaresultwidget.h"
#include "flows/valuation/kmxvaluatreeframe.h"
#include "flows/valuation/kmxvaluawidget.h"
#include "flows/widgets/kmxfacteditors.h"
#include "flows/widgets/kmxprogressbar.h"
#include "kvaltestapp.h"
#include "kwebservicestandin.h"
#include "pages/kflowwindows.h"
#include "web/kmxsavecomfirmdlg.h"
#include "web/webframe.h"
#include "web/webview.h"
#include "widgets/kmxbrokennetwidget.h"
#include "widgets/kmxcomputingwaitframe.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"
#include "noticeboard/noticeboard.h"

#include <QApplication>
#include <QLabel>
#include "kmxclicklabel.h"
#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTest>
#include <QWebView>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kvalwindow_test {

namespace {

// A job as the window finds it once the job has read, queried and calculated.
struct WindowJob {
    // Builds the job that a KMXValuaWidget looks up by uuid, so declare it before the window. The
    // window is then destroyed first and never outlives the data it points to. The category key
    // below starts with "0-" whatever projectType is passed.
    explicit WindowJob(const QString &uuid, int projectType = 0)
    {
        data = new KThreadData;
        data->uuid = uuid;
        data->checkScore = 88;
        data->problemCount = 4;
        // KThreadData brings its own matchResult; the constructor fills it and allocates nothing
        // for it but the child records.
        KMatchResult *m = data->matchResult;
        m->name = QStringLiteral("示例工程");
        m->categorycode1 = QStringLiteral("101");
        m->categorycode2 = QStringLiteral("101001");
        m->clientversion = QStringLiteral("1.0.0.1");
        m->projecttype = projectType;
        // Three child results of different model types go in, yet the result page's count is
        // expected to read 2. Changing these types may therefore change the count that
        // StepsFollowTheJobAndIgnoreOtherJobs checks.
        for (int type : {5, 6, 7}) {
            auto *r = new KMatchResultChildRecord;
            r->modeltype = type;
            m->results << r;
        }
        // From here the job can be found by its uuid. The map holds the same pointer as the data
        // member, and the destructor below does the deleting.
        g_pMapThreadData->insert(uuid, data);
        g_mapProjCategory.insert(QStringLiteral("0-居住建筑"), {QStringLiteral("住宅")});
        g_pUserInfo->m_strTenantId = QStringLiteral("tenant-1");
        g_pUserInfo->m_strAccessToken = QStringLiteral("access-secret");
        g_pUserInfo->m_strRefreshToken = QStringLiteral("refresh-secret");
    }
    // Undoes the shared state. The map entry goes before the object, so that a lookup cannot meet
    // a freed pointer. The category map is emptied whole, including entries a test added itself.
    // The tenant and tokens stay set until the next WindowJob overwrites them or a test clears
    // them.
    ~WindowJob()
    {
        g_pMapThreadData->remove(data->uuid);
        delete data;
        g_mapProjCategory.clear();
        g_pUserInfo->m_bAutoSave = false;
    }
    // Owned by this object and also reachable through g_pMapThreadData. Tests change it directly
    // to prepare a case, or read it to see what the window wrote back.
    KThreadData *data;
};

// Gives an empty string when there is no waiting page, so a comparison fails with a readable
// message instead of a crash on null.
QString waitText(KMXValuaWidget &w) { return w.waitPage() ? w.waitPage()->text() : QString(); }

// The box the hook got, answered by clicking one of its buttons (1 first, 2 second, 0 close).
void clickBox(QWidget *window, int button, bool tick = false)
{
    // The checks live in this helper because gtest's ASSERT macros need a function returning void,
    // while the modal hooks return int. A failed check leaves this helper alone; the hook and the
    // test carry on.
    auto *box = qobject_cast<KMXBrokenNetWidget *>(window);
    ASSERT_TRUE(box);
    // The tick is set before the click, so that whatever handles the click already sees it. A box
    // without the check box ignores the request.
    if (tick && box->m_saveCBox)
        box->m_saveCBox->setChecked(true);
    // Any number other than 1 or 2 picks the box's own close button.
    QPushButton *b = button == 1 ? box->m_firstBtn : button == 2 ? box->m_secondBtn : box->m_popCloseBtn;
    ASSERT_TRUE(b);
    b->click();
}

// Returns a copy of the matching usage events and leaves the log as it is, so a test that expects
// exactly one record must clear the log first. A record is "ProjCancel|" followed by JSON; callers
// cut it with section('|', 1), which keeps everything after the first bar, even if the JSON
// contains bars itself.
QStringList cancelRecords()
{
    return kvaltest::usageEvents().filter(QStringLiteral("ProjCancel|"));
}

} // namespace

// Walks one window through the whole job by sending the reports by hand: waiting, tree, waiting,
// confirmation, waiting, results. The checks follow each emit directly, without an event loop in
// between, so the window has to react within the emit.
TEST(FlowsValuaWidget, StepsFollowTheJobAndIgnoreOtherJobs)
{
    WindowJob job(QStringLiteral("w-1"));
    KMXValuaWidget window(QStringLiteral("w-1"));
    window.show();
    EXPECT_EQ(window.currentPage(), window.waitPage());
    EXPECT_EQ(waitText(window), QStringLiteral("正在分析工程文件"));
    EXPECT_EQ(window.pageStack()->count(), 7);

    // All windows listen to the same notice board and have to pick out their own reports by uuid.
    // The empty uuid is tried as well, since it must not count as a match for every window. The
    // last report is an error that closes the window when the uuid is its own.
    for (const char *other : {"w-2", ""}) {
        Q_EMIT g_pNoticeBoard->sig_getFileDataOK(QString::fromLatin1(other));
        Q_EMIT g_pNoticeBoard->sig_getQueryDataOK(QString::fromLatin1(other));
        Q_EMIT g_pNoticeBoard->sig_updateWebView(QString::fromLatin1(other));
        Q_EMIT g_pNoticeBoard->sig_popOpenKCE5FileError(QString::fromLatin1(other), QString(), 1);
    }
    EXPECT_EQ(window.currentPage(), window.waitPage());
    EXPECT_FALSE(window.resultsShown());
    EXPECT_TRUE(window.isVisible());

    // The log is shared by the tests in the process; emptying it here lets the check below demand
    // exactly the two next-step events.
    kvaltest::usageEvents().clear();
    Q_EMIT g_pNoticeBoard->sig_getFileDataOK(QStringLiteral("w-1"));
    EXPECT_EQ(window.currentPage(), window.treePage());
    // The number tells which page's next button was clicked: 1 for the tree page, 2 for the
    // confirmation page. It also ends the usage event's name, as in kcenextstep1.
    Q_EMIT g_pNoticeBoard->sig_clickedNextBtn(QStringLiteral("w-1"), 1);
    EXPECT_EQ(window.currentPage(), window.waitPage());
    EXPECT_EQ(waitText(window), QStringLiteral("正在提取工程信息"));
    // The waiting page keeps slot 0 of the stack after the tree page has been shown and left
    // again.
    EXPECT_EQ(window.pageStack()->indexOf(window.waitPage()), 0);
    Q_EMIT g_pNoticeBoard->sig_getQueryDataOK(QStringLiteral("w-1"));
    EXPECT_EQ(window.currentPage(), window.confirmPage());
    ASSERT_TRUE(window.confirmPage()->nameField());
    Q_EMIT g_pNoticeBoard->sig_clickedNextBtn(QStringLiteral("w-1"), 2);
    EXPECT_EQ(waitText(window), QStringLiteral("正在计算工程指标"));
    EXPECT_TRUE(window.progressBar()->isVisible());
    EXPECT_EQ(kvaltest::usageEvents().filter(QStringLiteral("kcenextstep")),
              (QStringList{QStringLiteral("kcenextstep1"), QStringLiteral("kcenextstep2")}));

    // The result: the cards page, its counts, the loaded title with the project's name.
    Q_EMIT g_pNoticeBoard->sig_updateWebView(QStringLiteral("w-1"));
    EXPECT_TRUE(window.resultsShown());
    EXPECT_EQ(window.currentPage(), window.resultPage());
    // The stack shrinks from 7 pages to 4 once the result is there, with the result page at index
    // 1. Code that keeps page indexes from before this point would address the wrong page.
    EXPECT_EQ(window.pageStack()->count(), 4);
    EXPECT_EQ(window.pageStack()->indexOf(window.resultPage()), 1);
    EXPECT_FALSE(window.progressBar()->isVisible());
    EXPECT_TRUE(window.loadedTitle()->isVisible());
    EXPECT_EQ(window.loadedTitle()->m_titleLabel->text(), QStringLiteral("示例工程"));
    EXPECT_EQ(window.resultPage()->m_resultNumLabel->text(), QStringLiteral("2"));
    // Nothing in the test touches this flag, so it shows that the job is marked as no longer
    // active by the time the result is on screen.
    EXPECT_FALSE(job.data->jobActive);
    // The window keeps its fixed 1002 x 704: no maximise button that would do nothing.
    EXPECT_FALSE(window.m_maxBtn->isVisibleTo(&window));
}

// The categories the confirmation page offers come from the service: without them the window
// asks for them once more (no service listens here), then says so with 重试, and stays on the tree
// page with the units ticked; the job goes on. 重试 with the categories there brings the page.
TEST(FlowsValuaWidget, AnEmptyCategoryListIsAskedForAgainAndTheStepOffersRetry)
{
    WindowJob job(QStringLiteral("w-3"));
    // The order matters: WindowJob has just put its category into the map, the snapshot keeps it,
    // and only then is the map emptied. The snapshot is a separate copy, so the clear does not
    // reach it.
    const auto categories = g_mapProjCategory.snapshot();
    g_mapProjCategory.clear();
    KMXValuaWidget window(QStringLiteral("w-3"));
    window.show();
    Q_EMIT g_pNoticeBoard->sig_getFileDataOK(QStringLiteral("w-3"));
    Q_EMIT g_pNoticeBoard->sig_clickedNextBtn(QStringLiteral("w-3"), 1);
    kvaltest::modalWindows().clear();
    QSignalSpy quits(g_pNoticeBoard, &NoticeBoard::sig_quit);
    QPushButton *retry = nullptr;
    // The hook keeps the button without clicking it. The click comes later, after the categories
    // are back, so the box has to stay alive once the hook has returned.
    kvaltest::setModalHook([&](QWidget *w) {
        auto *box = qobject_cast<KMXBrokenNetWidget *>(w);
        retry = box ? box->m_firstBtn : nullptr;
        return 0;
    });
    Q_EMIT g_pNoticeBoard->sig_getQueryDataOK(QStringLiteral("w-3"));
    // The window first asks the service again, so the box appears some time after the emit. The
    // hook must stay installed until this wait is over, or the box would come up without it.
    ASSERT_TRUE(ktest::waitFor([] { return !kvaltest::modalWindows().isEmpty(); }));
    kvaltest::setModalHook(nullptr);
    // The log joins the class name, the title and the text lines with bars, while the error text
    // separates its lines with line breaks. Splitting and joining again turns "A\nB" into "A|B",
    // the form the log uses.
    const QStringList lines = getErrorCode2String(12).split(QLatin1Char('\n'));
    EXPECT_EQ(kvaltest::modalWindows().at(0), QStringLiteral("KMXBrokenNetWidget|科尔万造价罗盘|") + lines.join(QLatin1Char('|')));
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->objectName(), QStringLiteral("retryButton"));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.currentPage(), window.treePage());
    // No quit has been sent: a missing category list holds the step up but does not end the job.
    EXPECT_EQ(quits.count(), 0);

    // The categories come; 重试 goes on to the confirmation page.
    for (auto it = categories.cbegin(); it != categories.cend(); ++it)
        g_mapProjCategory.insert(it.key(), it.value());
    if (g_mapProjCategory.isEmpty())
        g_mapProjCategory.insert(QStringLiteral("0-居住建筑"), QStringList{QStringLiteral("住宅")});
    retry->click();
    ASSERT_TRUE(ktest::waitFor([&] { return window.currentPage() == window.confirmPage(); }));
    EXPECT_EQ(quits.count(), 0);
    if (categories.isEmpty())
        g_mapProjCategory.clear();
}

TEST(FlowsValuaWidget, ErrorCodesOfferChoosingAgainOrOnlyClose)
{
    // A file the road cannot take names the file and what of it could not be read, and offers
    // another file; 4 and 11 keep their own lines.
    const struct {
        // One row per error code. chooseAgain says whether the first button offers another file,
        // reason is the text expected in the cancel record, and detail is what the job noted about
        // the fault. With code 20 the detail follows the file name in the second line; with code 1
        // it is empty and the name stands alone.
        int code;
        bool chooseAgain;
        const char *reason;
        const char *detail;
        QStringList lines;
    } cases[] = {
        {4, true, "计价规则不同", "", {QStringLiteral("您同时选择了不同计价规则的文件"), QStringLiteral("暂时无法计算，请您重新选择计价文件")}},
        {11, true, "计价规则不同", "", {QStringLiteral("您同时选择了不同计价规则的文件"), QStringLiteral("暂时无法计算，请您重新选择计价文件")}},
        {6, false, "", "", {QStringLiteral("计算所需的工程数据缺失"), QStringLiteral("请重新打开计价文件后再试")}},
        {7, false, "", "", {QStringLiteral("指标计算失败"), QStringLiteral("请重新打开计价文件后再试")}},
        {1, true, "文件错误", "", {QStringLiteral("计价文件无法打开"), QStringLiteral("a.KCE5\n请确认文件完整后重新选择")}},
        {20, true, "文件错误", "单位工程 建筑工程A 的数据已损坏，无法读取",
         {QStringLiteral("计价文件中有工程数据已损坏，无法读取"),
          QStringLiteral("a.KCE5：单位工程 建筑工程A 的数据已损坏，无法读取\n请检查计价文件是否损坏，修复后重新选择")}},
        {21, true, "文件错误", "工程的工程结构表中没有造价",
         {QStringLiteral("计价文件缺少指标计算所需的数据"),
          QStringLiteral("a.KCE5：工程的工程结构表中没有造价\n"
                         "请确认选择的是完整的清单或定额计价工程后重新选择")}},
        {18, true, "文件错误", "", {QStringLiteral("这是钢筋算量工程文件，不是计价文件"),
                                   QStringLiteral("a.KCE5\n请在钢筋指标计算中打开它，或重新选择计价文件")}},
        {9, false, "断网", "", {QStringLiteral("服务器检查工程失败"), QStringLiteral("请检查网络连接后重试")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        // The same uuid serves all rows, because the window and the job of one round are gone
        // before the next round creates its own.
        WindowJob job(QStringLiteral("w-err"));
        // Set before the error is reported, since the box's text is put together from it when the
        // report arrives.
        job.data->faultDetail = QString::fromUtf8(c.detail);
        KMXValuaWidget window(QStringLiteral("w-err"));
        window.show();
        // The signal is overloaded; qOverload picks the version with an int, and the spy counts
        // that one alone.
        QSignalSpy reopen(g_pNoticeBoard, qOverload<int>(&NoticeBoard::sig_OpenKCE5File));
        QSignalSpy quits(g_pNoticeBoard, &NoticeBoard::sig_quit);
        QString style;
        QStringList lines;
        kvaltest::usageEvents().clear();
        // Runs inside the emit below. Style and text are copied before the click, because the
        // click closes the box and they could not be relied on afterwards.
        kvaltest::setModalHook([&](QWidget *w) {
            auto *box = qobject_cast<KMXBrokenNetWidget *>(w);
            style = box->m_firstBtn->styleSheet();
            lines = box->textList();
            box->m_firstBtn->click();
            return 0;
        });
        Q_EMIT g_pNoticeBoard->sig_popOpenKCE5FileError(QStringLiteral("w-err"), QStringLiteral("a.KCE5"), c.code);
        kvaltest::setModalHook(nullptr);
        EXPECT_EQ(style.contains(QStringLiteral("newselect.png")), c.chooseAgain) << c.code;
        EXPECT_EQ(reopen.count(), c.chooseAgain ? 1 : 0) << c.code;
        EXPECT_EQ(lines, c.lines) << c.code << " " << lines.join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(window.isVisible()) << c.code;
        // 6 and 7 only close; the others end the job.
        EXPECT_EQ(quits.count() > 0, c.code != 6 && c.code != 7) << c.code;
        const QStringList records = cancelRecords();
        ASSERT_EQ(records.size(), 1) << c.code;
        const QJsonObject record = QJsonDocument::fromJson(records.at(0).section(QLatin1Char('|'), 1).toUtf8()).object();
        // Reason 2 stands for a job stopped by an error; a cancel by the user is recorded with 1,
        // as the test of the close button checks. The stage is 0 because the error arrives before
        // any step has been reported.
        EXPECT_EQ(record.value(QLatin1String("reason")).toInt(), 2);
        EXPECT_EQ(record.value(QLatin1String("stage")).toInt(), 0);
        EXPECT_EQ(record.value(QLatin1String("text")).toString(), QString::fromUtf8(c.reason)) << c.code;
    }
}

// The job has ended with the error: the box's own close takes the window with it as its button
// does. A step the service did not answer has not ended the job: the box's close leaves the window
// on the step's page, the job going on.
TEST(FlowsValuaWidget, AnErrorBoxClosedWithItsOwnCloseTakesTheWindowWithIt)
{
    for (int code : {1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}) {
        SCOPED_TRACE(code);
        // Sorts the codes into three groups. 5, 8, 9, 12 and 13 leave the window open; 1, 4, 10
        // and 11 close it and send a quit; 6 and 7 close it without one.
        const bool service = code == 5 || code == 8 || code == 9 || code == 12 || code == 13;
        WindowJob job(QStringLiteral("w-err"));
        KMXValuaWidget window(QStringLiteral("w-err"));
        window.show();
        // Takes the window past the tree page to the waiting page. For a service error the return
        // to the tree page is then a real step back and not just the page it was already on.
        Q_EMIT g_pNoticeBoard->sig_getFileDataOK(QStringLiteral("w-err"));
        Q_EMIT g_pNoticeBoard->sig_clickedNextBtn(QStringLiteral("w-err"), 1);
        QSignalSpy quits(g_pNoticeBoard, &NoticeBoard::sig_quit);
        kvaltest::setModalHook([](QWidget *w) {
            qobject_cast<KMXBrokenNetWidget *>(w)->m_popCloseBtn->click();
            return 0;
        });
        Q_EMIT g_pNoticeBoard->sig_popOpenKCE5FileError(QStringLiteral("w-err"), QStringLiteral("a.KCE5"), code);
        kvaltest::setModalHook(nullptr);
        EXPECT_EQ(window.isVisible(), service);
        if (service)
            EXPECT_EQ(window.currentPage(), window.treePage());
        // The codes that end the job say so again; 6 and 7 only close, as their button does.
        EXPECT_EQ(quits.count() > 0, !service && code != 6 && code != 7);
        cancelRecords();
    }
}

// A step refused for the login is held while the login again is open (no box of the job's), and
// goes again under the renewed login with the entries of its page; not renewed, the page comes
// back with a box that says why and offers 重试. The job's account takes the new token.
TEST(FlowsValuaWidget, ExpiredLoginKeepsTheResultARefusedStepGoesAgainOnceLoggedIn)
{
    for (const bool renewed : {true, false}) {
        SCOPED_TRACE(renewed);
        WindowJob job(QStringLiteral("w-exp"));
        // The job carries its own copy of the token and session number, apart from g_pUserInfo. It
        // starts with an old token, so that the later check can tell whether the renewed one was
        // copied in.
        job.data->account.accessToken = QStringLiteral("old-token");
        job.data->account.session = kglobal::sessionNumber();
        KMXValuaWidget window(QStringLiteral("w-exp"));
        window.show();
        Q_EMIT g_pNoticeBoard->sig_getFileDataOK(QStringLiteral("w-exp"));
        Q_EMIT g_pNoticeBoard->sig_clickedNextBtn(QStringLiteral("w-exp"), 1);
        Q_EMIT g_pNoticeBoard->sig_getQueryDataOK(QStringLiteral("w-exp"));
        ASSERT_EQ(window.currentPage(), window.confirmPage());
        // The user's entries: a name, the area and the category.
        KMXValuaConfirmFrame *confirm = window.confirmPage();
        // Mouse and key events reach the fields as a user's would only if the window is active,
        // since the fields take and lose focus here.
        QApplication::setActiveWindow(&window);
        for (const auto &entry : {qMakePair(confirm->nameField(), QStringLiteral("Demo")), qMakePair(confirm->areaField(), QStringLiteral("1200"))}) {
            KMXProLineEdit *field = entry.first->editor();
            QTest::mouseClick(field, Qt::LeftButton);
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Delete);
            QTest::keyClicks(field, entry.second);
            // Clicking an empty spot of the page takes the focus off the field, which ends the
            // entry before the next field is filled.
            QTest::mouseClick(confirm, Qt::LeftButton, Qt::NoModifier, QPoint(20, 500));
        }
        Q_EMIT g_pNoticeBoard->sig_selectProName(QStringLiteral("w-exp"), QStringLiteral("住宅"), QStringLiteral("居住建筑"));
        QSignalSpy firstStart(g_pNoticeBoard, &NoticeBoard::sig_startGetTemplate);
        QTest::mouseClick(confirm->nextButton(), Qt::LeftButton);
        // A refused entry would open a box instead of starting the calculation, so the failure
        // message lists the boxes seen.
        ASSERT_EQ(firstStart.count(), 1) << qPrintable(kvaltest::modalWindows().join(';'));
        ASSERT_EQ(window.currentPage(), window.waitPage());
        const double area = job.data->matchResult->floorarea;
        EXPECT_EQ(area, 1200);

        kvaltest::modalWindows().clear();
        // The refusal is reported before the error, so the window knows that code 8 comes from the
        // login and holds the step back. Without it, code 8 brings up a box, as the test of the
        // box's own close shows.
        kglobal::reportRefusedCredential();
        Q_EMIT g_pNoticeBoard->sig_popOpenKCE5FileError(QStringLiteral("w-exp"), QString(), 8);
        EXPECT_TRUE(kvaltest::modalWindows().isEmpty());
        EXPECT_TRUE(window.isVisible());
        kglobal::clearRefusedCredential();

        // A fresh spy, created after the first start, so that it counts restarts alone.
        QSignalSpy starts(g_pNoticeBoard, &NoticeBoard::sig_startGetTemplate);
        g_pUserInfo->m_strAccessToken = QStringLiteral("new-token");
        QWidget *shown = nullptr;
        kvaltest::setModalHook([&](QWidget *w) {
            shown = w;
            return 0;
        });
        // Ends the login again, with the outcome as the argument. The new token is already in
        // g_pUserInfo, because the window takes it over during this emit.
        Q_EMIT g_pNoticeBoard->sig_loginAgain(renewed);
        kvaltest::setModalHook(nullptr);
        if (renewed) {
            // The confirmation page's 下一步 again: the calculation starts over with the new login.
            EXPECT_EQ(starts.count(), 1);
            // QList::value gives an empty default when the index is out of range, so a missing
            // start fails the comparison instead of crashing.
            EXPECT_EQ(starts.value(0).value(0).toString(), QStringLiteral("w-exp"));
            EXPECT_EQ(job.data->account.accessToken, QStringLiteral("new-token"));
            EXPECT_EQ(job.data->account.session, kglobal::sessionNumber());
            EXPECT_EQ(window.currentPage(), window.waitPage());
            EXPECT_EQ(shown, nullptr);
            EXPECT_EQ(job.data->matchResult->floorarea, 1200);
        } else {
            EXPECT_EQ(starts.count(), 0);
            EXPECT_EQ(window.currentPage(), window.confirmPage());
            auto *box = qobject_cast<KMXBrokenNetWidget *>(shown);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->textList(), (QStringList{QStringLiteral("登录已过期，未能完成这一步"), QStringLiteral("请重新登录后点击“重试”")}));
            box->m_firstBtn->click();
            ASSERT_TRUE(ktest::waitFor([&] { return starts.count() == 1; }));
        }
        // Said once: a second end of a login again finds nothing held.
        Q_EMIT g_pNoticeBoard->sig_loginAgain(true);
        // One start in both rounds: when renewed it came from the held step, otherwise from the
        // click on 重试. The extra report adds none, so a held step is used up by the first answer.
        EXPECT_EQ(starts.count(), 1);
        cancelRecords();
        kvaltest::usageEvents().clear();
    }
    g_pUserInfo->m_strAccessToken.clear();
}

TEST(FlowsValuaWidget, CloseWhileRunningHoldsThePagesUntilTheUserAnswers)
{
    WindowJob job(QStringLiteral("w-4"));
    KMXValuaWidget window(QStringLiteral("w-4"));
    window.show();
    Q_EMIT g_pNoticeBoard->sig_getFileDataOK(QStringLiteral("w-4"));
    Q_EMIT g_pNoticeBoard->sig_clickedNextBtn(QStringLiteral("w-4"), 1);
    ASSERT_EQ(window.currentPage(), window.waitPage());

    // The close button asks; meanwhile the job finishes its extraction, unseen.
    QSignalSpy stops(g_pNoticeBoard, &NoticeBoard::sig_stopCalculation);
    QStringList lines;
    QWidget *pageWhileOpen = nullptr;
    // While the box is open the hook plays the job's part and reports the extraction as done. The
    // page is noted before the button is clicked, which proves that the report was held back and
    // not shown behind the box.
    kvaltest::setModalHook([&](QWidget *w) {
        lines = qobject_cast<KMXBrokenNetWidget *>(w)->textList();
        Q_EMIT g_pNoticeBoard->sig_sendCalStepNum(QStringLiteral("w-4"), 1, 100);
        Q_EMIT g_pNoticeBoard->sig_getQueryDataOK(QStringLiteral("w-4"));
        pageWhileOpen = window.currentPage();
        clickBox(w, 1); // continue
        return 0;
    });
    QTest::mouseClick(window.m_closeBtn, Qt::LeftButton);
    kvaltest::setModalHook(nullptr);
    EXPECT_EQ(lines.value(0), QStringLiteral("正在计算，关闭后将会终止指标计算"));
    // The stop signal goes out once for the close button, although the user then chose to continue
    // and the job is still running.
    EXPECT_EQ(stops.count(), 1);
    EXPECT_EQ(pageWhileOpen, window.waitPage());
    EXPECT_TRUE(window.isRunning());
    // The report held while the box was open takes effect after the answer; had it been dropped,
    // the window would still be waiting.
    EXPECT_EQ(window.currentPage(), window.confirmPage());
    EXPECT_TRUE(window.isVisible());

    // The cancel button, then confirming: the record names the confirmation page's stage.
    kvaltest::usageEvents().clear();
    QSignalSpy quits(g_pNoticeBoard, &NoticeBoard::sig_quit);
    kvaltest::setModalHook([&](QWidget *w) {
        lines = qobject_cast<KMXBrokenNetWidget *>(w)->textList();
        clickBox(w, 2);
        return 0;
    });
    window.progressBar()->cancelButton()->click();
    kvaltest::setModalHook(nullptr);
    EXPECT_EQ(lines.value(0), QStringLiteral("正在计算，取消后将会退出计算窗口"));
    const QStringList records = cancelRecords();
    ASSERT_EQ(records.size(), 1);
    const QJsonObject record = QJsonDocument::fromJson(records.at(0).section(QLatin1Char('|'), 1).toUtf8()).object();
    // Stage 3 is the confirmation page, which the window reached only through the held report. The
    // stage recorded is thus the page on screen at the cancel, not the one where the first close
    // was tried.
    EXPECT_EQ(record.value(QLatin1String("stage")).toInt(), 3);
    EXPECT_EQ(record.value(QLatin1String("reason")).toInt(), 1);
    EXPECT_EQ(record.value(QLatin1String("text")).toString(), QStringLiteral("手动取消计算"));
    EXPECT_TRUE(kvaltest::usageEvents().contains(QStringLiteral("kcecalcelproj")));
    EXPECT_EQ(quits.count(), 1);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(job.data->jobActive);
}

TEST(FlowsValuaWidget, StagesOfTheCancelRecord)
{
    // 0 analysing, 1 tree, 2 extracting, 3 confirmation, 4 calculating.
    const QList<std::function<void(const QString &)>> steps = {
        [](const QString &) {},
        [](const QString &u) { Q_EMIT g_pNoticeBoard->sig_getFileDataOK(u); },
        [](const QString &u) { Q_EMIT g_pNoticeBoard->sig_clickedNextBtn(u, 1); },
        [](const QString &u) { Q_EMIT g_pNoticeBoard->sig_getQueryDataOK(u); },
        [](const QString &u) { Q_EMIT g_pNoticeBoard->sig_clickedNextBtn(u, 2); },
    };
    // Each round sends a new window the one signal of its stage; the steps do not add up. Stage 3,
    // for example, gets the extraction report without having passed the tree page, so the window
    // must be able to enter a stage directly.
    for (int stage = 0; stage < steps.size(); ++stage) {
        WindowJob job(QStringLiteral("w-st"));
        KMXValuaWidget window(QStringLiteral("w-st"));
        window.show();
        steps[stage](QStringLiteral("w-st"));
        // Cleared after the step, because the next-button signals write usage events of their own.
        kvaltest::usageEvents().clear();
        kvaltest::setModalHook([](QWidget *w) {
            clickBox(w, 2);
            return 0;
        });
        QTest::mouseClick(window.m_closeBtn, Qt::LeftButton);
        kvaltest::setModalHook(nullptr);
        const QStringList records = cancelRecords();
        ASSERT_EQ(records.size(), 1) << stage;
        EXPECT_EQ(QJsonDocument::fromJson(records.at(0).section(QLatin1Char('|'), 1).toUtf8()).object().value(QLatin1String("stage")).toInt(),
                  stage);
        EXPECT_FALSE(window.isVisible());
    }
}

TEST(FlowsValuaWidget, ACloseChainOfThreeWindowsEndsWithCloseMainWindows)
{
    // The jobs are declared before the windows, so all three windows are destroyed before the data
    // they refer to.
    WindowJob a(QStringLiteral("chain-a")), b(QStringLiteral("chain-b")), c(QStringLiteral("chain-c"));
    KMXValuaWidget wa(QStringLiteral("chain-a")), wb(QStringLiteral("chain-b")), wc(QStringLiteral("chain-c"));
    for (KMXValuaWidget *w : {&wa, &wb, &wc})
        w->show();
    QSignalSpy closed(g_pNoticeBoard, &NoticeBoard::sig_closeMainWindows);
    QStringList asked;
    kvaltest::setModalHook([&](QWidget *w) {
        asked << QStringLiteral("box");
        clickBox(w, 2); // confirm the stop
        return 0;
    });
    // A single signal starts the chain: it is addressed to chain-a and names the other two as
    // those still to be closed. All the boxes have to come up within this emit, since the hook is
    // removed right after it.
    Q_EMIT g_pNoticeBoard->sig_closeChildCancelDlg(QStringLiteral("chain-a"), {QStringLiteral("chain-b"), QStringLiteral("chain-c")});
    kvaltest::setModalHook(nullptr);
    EXPECT_EQ(asked.size(), 3);
    EXPECT_FALSE(wa.isVisible());
    EXPECT_FALSE(wb.isVisible());
    EXPECT_FALSE(wc.isVisible());
    // Three windows close but the main windows are told once, when the chain is through, not once
    // per window.
    EXPECT_EQ(closed.count(), 1);
}

TEST(FlowsValuaWidget, RegisteredAsThePricingWindowOfTheCalculationPage)
{
    // Registered here again, so that the test does not depend on another test having done it.
    kflows::registerPricingFlowWindow();
    ASSERT_TRUE(kshell::isFlowWindowRegistered(kshell::FlowKind::Pricing));
    // No WindowJob exists for this uuid, so a window can be created before its job has any data in
    // the map.
    QWidget *w = kshell::createFlowWindow(kshell::FlowKind::Pricing, {QStringLiteral("reg-1")});
    auto *window = qobject_cast<KMXValuaWidget *>(w);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->uuid(), QStringLiteral("reg-1"));
    // The window comes without an owner that would free it, so the caller deletes it.
    delete w;
}

} // namespace kvalwindow_test
