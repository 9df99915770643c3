// The pop-up pricing flow window driven through the message centre: the handed facts that skip
// or show the confirmation page, the confirmation page itself, closing and the boxes, the chains,
// the error boxes and the save dialog whose page sends its command.
#include "shelltestsupport.h"
#include "ktestsupport.h"

#include "flows/popup/kmxkce5progressbar.h"
#include "flows/popup/kmxkce5savecomfirmdlg.h"
#include "flows/popup/kmxkce5valloadedtitle.h"
#include "flows/popup/kmxkce5valuaconfirmframe.h"
#include "flows/popup/kmxkce5valuawidget.h"
#include "flows/popup/kmxkce5widgets.h"
#include "kshellwindows.h"
#include "pages/kflowwindows.h"
#include "web/kce5webframe.h"
#include "widgets/kmxbrokennetwidget.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"
#include "kwebservicestandin.h"
#include "noticeboard.h"
#include "service/kuploads.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTest>
#include <QUrlQuery>
#include <QWebFrame>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kpopuppricing_test {

namespace {

const QString kJob = QStringLiteral("job-1");

struct Box {
    QString cls;
    QString title;
    QStringList lines;
};

struct FlowsPopupPricingUi : ::testing::Test {
    std::unique_ptr<KWebServiceStandin> standin;
    QList<Box> boxes;
    // Acts on each modal window (a box is still open while it runs).
    std::function<void(QWidget *)> driver;
    KThreadData *job = nullptr;
    KKCEFileData *file = nullptr;
    KBidNodeData *node = nullptr;

    void SetUp() override
    {
        shelltest::init();
        standin = std::make_unique<KWebServiceStandin>();
        QString error;
        ASSERT_TRUE(standin->start(&error)) << qPrintable(error);
        g_strServerUrl = g_strZbUrl = standin->productUrl();
        g_strCheckNetUrl = QStringLiteral("127.0.0.1:%1").arg(QUrl(standin->productUrl()).port());
        ASSERT_TRUE(kglobal::checkNetNow(2000));
        g_pFromOtherAppArg->m_strAppType = QStringLiteral("KCE");
        g_pFromOtherAppArg->m_dBuildArea = 880.5;
        g_pFromOtherAppArg->m_strProjTypeLevel2 = QStringLiteral("住宅");
        g_pFromOtherAppArg->m_strKCECategory.clear();
        g_pFromOtherAppArg->m_strStructType.clear();
        g_pUserInfo->m_bAutoSave = false;
        g_pUserInfo->m_strTenantId = QStringLiteral("t-1");
        g_mapProjCategoryLevel1.insert(QStringLiteral("001"), QStringLiteral("居住建筑"));
        g_mapProjCategoryLevel1.insert(QStringLiteral("002"), QStringLiteral("办公-商业"));
        g_mapProjCategoryLevel2.insert(QStringLiteral("001001"), QStringLiteral("住宅"));
        g_mapProjCategoryLevel2.insert(QStringLiteral("001002"), QStringLiteral("别墅"));
        g_mapProjCategoryLevel2.insert(QStringLiteral("002001"), QStringLiteral("写字楼"));
        g_mapProjCategory.insert(QStringLiteral("001-居住建筑"), {QStringLiteral("住宅"), QStringLiteral("别墅")});
        g_mapProjCategory.insert(QStringLiteral("002-办公"), {QStringLiteral("写字楼")});
        g_mapProjKeyword.insert(QStringLiteral("住宅"), QStringLiteral("001001"));
        g_mapProjKeyword.insert(QStringLiteral("别墅"), QStringLiteral("001002"));
        g_mapProjKeyword.insert(QStringLiteral("办公楼"), QStringLiteral("002001"));
        g_mapProjTypeUint.insert(QStringLiteral("001"), {QStringLiteral("建筑面积"), QStringLiteral("m2")});
        job = new KThreadData;
        job->uuid = kJob;
        file = new KKCEFileData;
        node = new KBidNodeData;
        node->nodeName = QStringLiteral("一号住宅楼");
        node->floorArea = 1234.5;
        file->bidNodes.insert(QStringLiteral("n1"), node);
        job->fileDatas.insert(QStringLiteral("/p/一号楼.KCE5"), file);
        g_pMapThreadData->insert(kJob, job);
        g_mapCurKCE5FileNames.insert(kJob, QStringLiteral("/p/一号楼.KCE5"));
        kshell::setModalAnswerer([this](QWidget *window) {
            Box box{QLatin1String(window->metaObject()->className()), QString(), {}};
            if (auto *b = qobject_cast<KMXKCE5BrokenNetWidget *>(window)) {
                box.title = b->m_popTitleLabel->text();
                box.lines = b->textList();
            } else if (auto *b = qobject_cast<KMXBrokenNetWidget *>(window)) {
                box.title = b->m_popTitleLabel->text();
                box.lines = b->textList();
            }
            boxes << box;
            if (driver)
                driver(window);
            return 0;
        });
    }

    void TearDown() override
    {
        kshell::setModalAnswerer({});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete g_pMapThreadData->take(kJob);
        g_mapCurKCE5FileNames.clear();
        for (auto *map : {&g_mapProjCategoryLevel1, &g_mapProjCategoryLevel2, &g_mapProjKeyword})
            map->clear();
        g_mapProjCategory.clear();
        g_mapProjTypeUint.clear();
        g_pUserInfo->m_bAutoSave = false;
        if (standin)
            standin->stop();
    }

    QStringList titles() const
    {
        QStringList out;
        for (const Box &b : boxes)
            out << b.title;
        return out;
    }
};

// Clicks the box's button as the user would, once the box runs.
std::function<void(QWidget *)> press(const char *which)
{
    const QString w = QLatin1String(which);
    return [w](QWidget *window) {
        auto *box = qobject_cast<KMXKCE5BrokenNetWidget *>(window);
        if (!box)
            return;
        QPushButton *button = w == QLatin1String("first") ? box->m_firstBtn : w == QLatin1String("second") ? box->m_secondBtn : box->m_popCloseBtn;
        button->click();
    };
}

} // namespace

TEST_F(FlowsPopupPricingUi, RegisteredWindowStartsWaitingAndIgnoresOtherJobs)
{
    kpopup::registerPopupPricingWindow();
    QPointer<QWidget> made = kshell::createFlowWindow(kshell::FlowKind::PopupPricing, {kJob});
    auto *window = qobject_cast<KMXKCE5ValuaWidget *>(made.data());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("KCECalculateWindow"));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(window->currentPage(), 0);
    EXPECT_EQ(window->m_pWaitFrame->text(), QStringLiteral("正在分析工程文件"));
    EXPECT_TRUE(window->m_titleBar->styleSheet().contains(QLatin1String("rgb(67,184,228)")));
    EXPECT_FALSE(window->m_setBtn->isVisibleTo(window));

    QSignalSpy quits(g_pNoticeBoard, &NoticeBoard::sig_quit);
    Q_EMIT g_pNoticeBoard->sig_getFileDataOK(QStringLiteral("other"));
    Q_EMIT g_pNoticeBoard->sig_popOpenKCE5FileError(QStringLiteral("other"), QString(), 1);
    Q_EMIT g_pNoticeBoard->sig_saveIndex(QStringLiteral("other"), QStringLiteral("success"));
    Q_EMIT g_pNoticeBoard->sig_getQueryDataOK(QStringLiteral("other"));
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(window->currentPage(), 0);
    EXPECT_FALSE(window->isSaved());
    EXPECT_TRUE(quits.isEmpty());

    // The job's file data: the queries start with step 1 at 18 and a new waiting text.
    QSignalSpy steps(g_pNoticeBoard, QOverload<const QString &, int, int>::of(&NoticeBoard::sig_sendCalStepNum));
    QSignalSpy queries(g_pNoticeBoard, &NoticeBoard::sig_nextGetQueryData);
    Q_EMIT g_pNoticeBoard->sig_getFileDataOK(kJob);
    ASSERT_EQ(steps.size(), 1);
    EXPECT_EQ(steps.first(), (QVariantList{kJob, 1, 18}));
    EXPECT_EQ(queries.size(), 1);
    EXPECT_EQ(window->m_pWaitFrame->text(), QStringLiteral("正在提取工程信息"));
    delete window;
    kshell::registerFlowWindow(kshell::FlowKind::PopupPricing, {});
}

TEST_F(FlowsPopupPricingUi, HandedFactsSkipTheConfirmationOnlyWhenComplete)
{
    struct Case {
        const char *name;
        double area;
        const char *level2;
        const char *nodeName;
        bool skipped;
    };
    const Case cases[] = {
        {"all present", 880.5, "住宅", "一号住宅楼", true},
        {"area 0", 0, "住宅", "一号住宅楼", false},
        {"no level-2 part", 880.5, "", "一号住宅楼", false},
        {"unknown level-2 part", 880.5, "厂房", "一号住宅楼", false},
        {"no bid-node name", 880.5, "住宅", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g_pFromOtherAppArg->m_dBuildArea = c.area;
        g_pFromOtherAppArg->m_strProjTypeLevel2 = QString::fromUtf8(c.level2);
        node->nodeName = QString::fromUtf8(c.nodeName);
        job->matchResult->categorycode1.clear();
        job->matchResult->categorycode2.clear();
        KMXKCE5ValuaWidget window(kJob);
        QSignalSpy steps(g_pNoticeBoard, QOverload<const QString &, int, int>::of(&NoticeBoard::sig_sendCalStepNum));
        QSignalSpy templates(g_pNoticeBoard, &NoticeBoard::sig_startGetTemplate);
        Q_EMIT g_pNoticeBoard->sig_getQueryDataOK(kJob);
        if (c.skipped) {
            EXPECT_EQ(window.currentPage(), 0);
            ASSERT_EQ(steps.size(), 1);
            EXPECT_EQ(steps.first(), (QVariantList{kJob, 2, 15}));
            EXPECT_EQ(templates.size(), 1);
            EXPECT_EQ(job->matchResult->categorycode2, QStringLiteral("001001"));
            EXPECT_EQ(job->matchResult->categorycode1, QStringLiteral("001"));
            EXPECT_EQ(file->buildArea, 880.5);
            EXPECT_EQ(file->fileName, QStringLiteral("一号楼"));
            EXPECT_EQ(window.m_pWaitFrame->text(), QStringLiteral("正在计算工程指标"));
        } else {
            EXPECT_EQ(window.currentPage(), 2);
            EXPECT_TRUE(steps.isEmpty());
            EXPECT_TRUE(templates.isEmpty());
        }
    }
    // Missing reference data, asked for once more and not given (the service fails the list):
    // error 12 for the window itself.
    g_mapProjCategory.clear();
    standin->scriptFault(QStringLiteral("api/ndb!categorylist.do"), KWsFault::Http500);
    KMXKCE5ValuaWidget window(kJob);
    Q_EMIT g_pNoticeBoard->sig_getQueryDataOK(kJob);
    ASSERT_TRUE(ktest::waitFor([&] { return !titles().isEmpty(); }));
    EXPECT_EQ(titles(), QStringList{QStringLiteral("断网通知")});
}

// The calculation the service did not answer (the template, the uploads): the window stays, the
// box says what failed with 重试 and 关闭, and 重试 starts the calculation again; the box's close
// leaves the window as it was. A file's fault still ends the job.
TEST_F(FlowsPopupPricingUi, ServiceAwayKeepsTheEntriesTheStepOffersRetry)
{
    for (const int code : {5, 8, 13}) {
        SCOPED_TRACE(code);
        boxes.clear();
        KMXKCE5ValuaWidget window(kJob);
        QSignalSpy quits(g_pNoticeBoard, &NoticeBoard::sig_quit);
        QSignalSpy templates(g_pNoticeBoard, &NoticeBoard::sig_startGetTemplate);
        Q_EMIT g_pNoticeBoard->sig_getQueryDataOK(kJob);
        ASSERT_EQ(templates.size(), 1);
        Q_EMIT g_pNoticeBoard->sig_clickedNextBtn(kJob, 2);
        QPushButton *retry = nullptr;
        driver = [&](QWidget *w) {
            if (auto *box = qobject_cast<KMXKCE5BrokenNetWidget *>(w)) {
                retry = box->m_firstBtn;
                EXPECT_EQ(retry->objectName(), QStringLiteral("retryButton"));
                EXPECT_TRUE(box->m_secondBtn->isVisibleTo(box));
                box->m_popCloseBtn->click();
            }
        };
        Q_EMIT g_pNoticeBoard->sig_popOpenKCE5FileError(kJob, QString(), code);
        driver = nullptr;
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes.first().lines, getErrorCode2String(code).split(QLatin1Char('\n')));
        EXPECT_EQ(quits.count(), 0);
        EXPECT_FALSE(window.isSaved());
        EXPECT_EQ(templates.size(), 1);

        // Again, this time 重试: the calculation starts over.
        driver = press("first");
        Q_EMIT g_pNoticeBoard->sig_popOpenKCE5FileError(kJob, QString(), code);
        driver = nullptr;
        ASSERT_TRUE(ktest::waitFor([&] { return templates.size() == 2; }));
        EXPECT_EQ(templates.last().value(0).toString(), kJob);
        EXPECT_EQ(quits.count(), 0);
    }
}

TEST_F(FlowsPopupPricingUi, ConfirmationPageProposesMarksAndGoesOn)
{
    // No keyword in the name and no handed category: the chooser asks and next shows the box.
    g_pFromOtherAppArg->m_strProjTypeLevel2.clear();
    g_pFromOtherAppArg->m_dBuildArea = 0;
    node->nodeName = QStringLiteral("综合楼");
    {
        KMXKCE5ValuaConfirmFrame page(kJob);
        page.buildPage(kJob);
        ASSERT_TRUE(page.m_pCategoryFrame);
        EXPECT_EQ(page.m_pCategoryFrame->m_titleLabel->text(), QStringLiteral("点击选择分类"));
        EXPECT_TRUE(page.m_pAreaEdit->editor()->isMissing());
        EXPECT_FALSE(page.m_pPromptLabel->isHidden());
        QSignalSpy templates(g_pNoticeBoard, &NoticeBoard::sig_startGetTemplate);
        QTest::mouseClick(page.nextButton(), Qt::LeftButton);
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes.first().lines.value(0), QStringLiteral("当前工程信息还没有完善"));
        EXPECT_TRUE(templates.isEmpty());
        // A second build replaces the first fields.
        page.buildPage(kJob);
        EXPECT_EQ(page.findChildren<KMXProtypeLabelFrame *>().size(), 1);
    }
    // Outside the KCE start the first node's area and the keyword's category are proposed.
    g_pFromOtherAppArg->m_strAppType = QStringLiteral("Whole");
    node->nodeName = QStringLiteral("住宅办公楼");
    {
        KMXKCE5ValuaConfirmFrame page(kJob);
        page.buildPage(kJob);
        EXPECT_EQ(page.m_pAreaEdit->valueText(), QStringLiteral("1234.50m2"));
        EXPECT_TRUE(page.m_pPromptLabel->isHidden());
        // "办公楼" starts later than "住宅".
        EXPECT_EQ(page.level2Name(), QStringLiteral("写字楼"));
    }
    // In the KCE start an unknown handed part clears the keyword's category.
    g_pFromOtherAppArg->m_strAppType = QStringLiteral("KCE");
    g_pFromOtherAppArg->m_strProjTypeLevel2 = QStringLiteral("厂房");
    g_pFromOtherAppArg->m_dBuildArea = 1234.5;
    node->nodeName = QStringLiteral("一号住宅楼");
    KMXKCE5ValuaConfirmFrame page(kJob);
    page.buildPage(kJob);
    EXPECT_TRUE(page.level2Name().isEmpty());
    EXPECT_EQ(page.m_pAreaEdit->valueText(), QStringLiteral("1234.50m2"));
    // A pick whose level-1 name holds "-" keeps its code; next writes the facts and goes on.
    Q_EMIT g_pNoticeBoard->sig_selectProName(kJob, QStringLiteral("写字楼"), QStringLiteral("办公-商业"));
    QSignalSpy steps(g_pNoticeBoard, QOverload<const QString &, int, int>::of(&NoticeBoard::sig_sendCalStepNum));
    QSignalSpy templates(g_pNoticeBoard, &NoticeBoard::sig_startGetTemplate);
    QTest::mouseClick(page.nextButton(), Qt::LeftButton);
    ASSERT_EQ(templates.size(), 1);
    EXPECT_EQ(steps.first(), (QVariantList{kJob, 2, 5}));
    EXPECT_EQ(job->matchResult->categorycode1, QStringLiteral("002"));
    EXPECT_EQ(job->matchResult->categorycode2, QStringLiteral("002001"));
    EXPECT_DOUBLE_EQ(file->buildArea, 1234.5);
    EXPECT_EQ(file->fileName, QStringLiteral("一号住宅楼"));
}

TEST_F(FlowsPopupPricingUi, ConfirmationPageProposesTheFilesFirstBidNode)
{
    // The nodes as the file lists them, forward and reversed: a hash walked in its own order
    // would propose the same node for both.
    const QStringList names{QStringLiteral("1号楼"), QStringLiteral("建筑工程B"), QStringLiteral("地下车库")};
    delete file->bidNodes.take(QStringLiteral("n1"));
    node = nullptr;
    std::vector<std::unique_ptr<KBidNodeData>> owned;
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "reversed" : "forward");
        file->bidNodes.clear();
        for (int i = 0; i < names.size(); ++i) {
            const int at = reversed ? names.size() - 1 - i : i;
            owned.push_back(std::make_unique<KBidNodeData>());
            owned.back()->bidNodeId = QStringLiteral("{node-%1}").arg(at);
            owned.back()->nodeName = names.at(at);
            file->bidNodes.insert(owned.back()->bidNodeId, owned.back().get());
        }
        KMXKCE5ValuaConfirmFrame page(kJob);
        page.buildPage(kJob);
        EXPECT_EQ(page.m_pNameEdit->valueText(), names.value(reversed ? names.size() - 1 : 0));
    }
    // The job must not delete the nodes this test owns.
    file->bidNodes.clear();
}

TEST_F(FlowsPopupPricingUi, ClosingOnTheResultPageAndDuringARun)
{
    // Saved: closes at once.
    {
        QPointer<KMXKCE5ValuaWidget> window = new KMXKCE5ValuaWidget(kJob);
        window->showPage(3);
        EXPECT_TRUE(window->m_maxBtn->isVisibleTo(window));
        window->m_bSaved = true;
        QSignalSpy quits(g_pNoticeBoard, &NoticeBoard::sig_quit);
        window->m_closeBtn->click();
        EXPECT_TRUE(boxes.isEmpty());
        EXPECT_EQ(quits.size(), 1);
        EXPECT_FALSE(job->jobActive);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull());
    }
    // Not saved: box A.
    job->jobActive = true;
    {
        KMXKCE5ValuaWidget window(kJob);
        window.showPage(3);
        window.m_closeBtn->click();
        EXPECT_EQ(titles(), QStringList{QStringLiteral("保存提示")});
        EXPECT_EQ(boxes.last().lines.value(0), QStringLiteral("您的工程是否需要保存"));
    }
    boxes.clear();
    // During a run: the job is told to stop, reports are ignored until going on.
    KMXKCE5ValuaWidget window(kJob);
    QSignalSpy stops(g_pNoticeBoard, &NoticeBoard::sig_stopCalculation);
    QSignalSpy goOn(g_pNoticeBoard, &NoticeBoard::sig_calStartThread);
    window.m_closeBtn->click();
    EXPECT_EQ(titles(), QStringList{QStringLiteral("科尔万造价罗盘")});
    EXPECT_EQ(stops.size(), 1);
    EXPECT_FALSE(window.isPageSwitchOn());
    Q_EMIT g_pNoticeBoard->sig_getQueryDataOK(kJob);
    g_pFromOtherAppArg->m_dBuildArea = 0;
    Q_EMIT g_pNoticeBoard->sig_getQueryDataOK(kJob);
    EXPECT_EQ(window.currentPage(), 0);
    // The progress bar's cancel, going on with the first button.
    driver = press("first");
    window.m_pProgressBar->cancelButton()->click();
    EXPECT_EQ(boxes.last().title, QStringLiteral("取消通知"));
    EXPECT_EQ(goOn.size(), 1);
    EXPECT_TRUE(window.isPageSwitchOn());
    EXPECT_EQ(stops.size(), 1);
    Q_EMIT g_pNoticeBoard->sig_getQueryDataOK(kJob);
    EXPECT_EQ(window.currentPage(), 2);
    // The second button closes the window.
    QSignalSpy quits(g_pNoticeBoard, &NoticeBoard::sig_quit);
    driver = press("second");
    window.m_closeBtn->click();
    EXPECT_EQ(quits.size(), 1);
}

// The job has ended with the error: the window goes with the box, however it is closed (the
// network box's own close left the window waiting for ever).
TEST_F(FlowsPopupPricingUi, ErrorBoxesCloseTheWindowHoweverTheyAreClosed)
{
    QSignalSpy quits(g_pNoticeBoard, &NoticeBoard::sig_quit);
    for (const char *how : {"close", "first"}) {
        SCOPED_TRACE(how);
        KMXKCE5ValuaWidget window(kJob);
        window.show();
        driver = press(how);
        Q_EMIT g_pNoticeBoard->sig_popOpenKCE5FileError(kJob, QString(), 12);
        EXPECT_FALSE(window.isVisible());
    }
    EXPECT_EQ(quits.size(), 2);
    for (int type : {1, 4, 9}) {
        SCOPED_TRACE(type);
        KMXKCE5ValuaWidget window(kJob);
        driver = press("close");
        Q_EMIT g_pNoticeBoard->sig_popOpenKCE5FileError(kJob, QStringLiteral("f"), type);
        EXPECT_EQ(quits.size(), 2 + (type == 1 ? 1 : type == 4 ? 2 : 3));
    }
    // A file's fault says what is wrong with the file, and names it.
    EXPECT_EQ(boxes.at(2).lines, (QStringList{QStringLiteral("计价文件无法打开"), QStringLiteral("f\n请确认文件完整后重新选择")}));
    EXPECT_EQ(boxes.at(3).lines.value(0), QStringLiteral("您同时选择了不同计价规则的文件"));
    EXPECT_EQ(boxes.at(4).lines.value(0), QStringLiteral("抱歉，无法进行计算"));
}

TEST_F(FlowsPopupPricingUi, ChainsPassOnAndASaveResultPassesThemOnlyAfterSuccess)
{
    QSignalSpy closeChain(g_pNoticeBoard, &NoticeBoard::sig_closeChildCancelDlg);
    QSignalSpy mainClose(g_pNoticeBoard, &NoticeBoard::sig_closeMainWindows);
    QSignalSpy quitUser(g_pNoticeBoard, &NoticeBoard::sig_quitUser);
    {
        KMXKCE5ValuaWidget window(kJob);
        window.showPage(3);
        window.m_bSaved = true;
        Q_EMIT g_pNoticeBoard->sig_closeChildCancelDlg(kJob, {QStringLiteral("u2"), QStringLiteral("u3")});
        ASSERT_EQ(closeChain.size(), 2);  // our own, then the passed chain
        EXPECT_EQ(closeChain.last().at(0).toString(), QStringLiteral("u2"));
        EXPECT_EQ(closeChain.last().at(1).value<QList<QString>>(), QList<QString>{QStringLiteral("u3")});
    }
    {
        KMXKCE5ValuaWidget window(kJob);
        window.showPage(3);
        window.m_bSaved = true;
        Q_EMIT g_pNoticeBoard->sig_closeChildCancelDlg(kJob, {});
        EXPECT_EQ(mainClose.size(), 1);
        KMXKCE5ValuaWidget other(kJob);
        other.showPage(3);
        other.m_bSaved = true;
        Q_EMIT g_pNoticeBoard->sig_quitChildCancelDlg(kJob, {});
        EXPECT_GE(quitUser.size(), 1);
    }
    // A save result while a chain waits: a failure keeps the chain and says so; success passes it on.
    quitUser.clear();
    KMXKCE5ValuaWidget window(kJob);
    window.showPage(3);
    driver = [](QWidget *) {};
    Q_EMIT g_pNoticeBoard->sig_quitChildCancelDlg(kJob, {});
    ASSERT_EQ(titles().last(), QStringLiteral("保存提示"));
    EXPECT_TRUE(quitUser.isEmpty());
    Q_EMIT g_pNoticeBoard->sig_saveIndex(kJob, QStringLiteral("error"));
    EXPECT_EQ(boxes.last().lines.value(0), QStringLiteral("您的工程保存失败"));
    EXPECT_TRUE(quitUser.isEmpty());
    const int shown = boxes.size();
    Q_EMIT g_pNoticeBoard->sig_saveIndex(kJob, QStringLiteral("success"));
    EXPECT_EQ(quitUser.size(), 1);
    EXPECT_EQ(boxes.size(), shown);
    EXPECT_TRUE(window.isSaved());
    EXPECT_TRUE(job->indexSaved);
}

namespace {

// The job's project as its upload leaves it at the service (the single-project form), of no
// account: the test logs none in, and an account's project is saved by its credential alone.
bool uploadProject(const KWebServiceStandin &standin, const QString &id)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(standin.productUrl() + QStringLiteral("api/ndb!insertSingleProj.do?")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
    const QJsonObject head{{"mcisingleprojid", id}, {"name", "一号住宅楼"}};
    QNetworkReply *reply = manager.post(request, ksingleproj::body(QJsonObject{{"Data", QJsonArray{head}}}));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const bool ok = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
    delete reply;
    return ok && !standin.uploads(id).isEmpty();
}

} // namespace

TEST_F(FlowsPopupPricingUi, ResultAddressAndTheSaveDialogWhosePageConfirms)
{
    job->matchResult->categorycode1 = QStringLiteral("001");
    job->matchResult->categorycode2 = QStringLiteral("001001");
    job->matchResult->clientversion = QStringLiteral("1.0.0.1");
    g_pFromOtherAppArg->m_strKCECategory = QStringLiteral("住宅&公寓");
    KMXKCE5ValuaWidget window(kJob);
    window.resize(1004, 700);
    window.show();
    const QUrlQuery result(QUrl(window.resultUrl()));
    EXPECT_EQ(result.queryItemValue(QStringLiteral("sv")), QStringLiteral("jjzb"));
    EXPECT_EQ(result.queryItemValue(QStringLiteral("tenantid")), QStringLiteral("t-1"));
    g_pFromOtherAppArg->m_strAppType = QStringLiteral("Whole");
    EXPECT_FALSE(QUrlQuery(QUrl(window.resultUrl())).hasQueryItem(QStringLiteral("sv")));
    g_pFromOtherAppArg->m_strAppType = QStringLiteral("KCE");
    g_pUserInfo->m_strTenantId.clear();
    EXPECT_TRUE(window.resultUrl().isEmpty());
    g_pUserInfo->m_strTenantId = QStringLiteral("t-1");

    Q_EMIT g_pNoticeBoard->sig_updateWebView(kJob);
    EXPECT_EQ(window.currentPage(), 3);
    EXPECT_FALSE(window.m_pProgressBar->isVisibleTo(&window));
    EXPECT_TRUE(window.m_pLoadedTitle->isVisibleTo(&window));
    EXPECT_EQ(window.m_pLoadedTitle->m_titleLabel->text(), file->fileName);

    // The title bar's save button opens the dialog on the service's save page.
    window.m_pLoadedTitle->m_saveBtn->click();
    ASSERT_TRUE(window.m_pSaveDialog);
    KCE5WebFrame *frame = window.m_pSaveDialog->webFrame();
    QSignalSpy loaded(frame, &WebFrame::sig_loadwebfinished);
    ASSERT_TRUE(loaded.wait(ktest::kEventWaitMs));
    const QList<KWsRecordedRequest> asked = standin->requests(QStringLiteral("mci/mci-review!initSaveDialogInfo.do"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().rawPath, QByteArray("/kmx/mci/mci-review!initSaveDialogInfo.do"));
    const QUrlQuery query(QString::fromLatin1(asked.first().query));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("mcisingleprojid")), kJob);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("frameid")), kJob);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("sv")), QStringLiteral("jjzb"));
    // The page's save button: "saveMciOk1" with the job, once the service has stored the project
    // the job uploaded.
    ASSERT_TRUE(uploadProject(*standin, kJob));
    frame->runScript(QStringLiteral("document.querySelectorAll('.kws-commands button')[0].click()"));
    ASSERT_TRUE(ktest::waitFor([&] { return window.isSaved(); }));
    EXPECT_FALSE(window.m_pSaveDialog->isVisible());
    EXPECT_EQ(titles().last(), QStringLiteral("保存成功"));
    EXPECT_TRUE(window.m_pLoadedTitle->m_saveBtn->styleSheet().contains(QLatin1String("KCE5-editProj.png")));
}

} // namespace kpopuppricing_test
