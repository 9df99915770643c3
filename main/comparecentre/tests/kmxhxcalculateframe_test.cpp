// The calculation frame with its process rows, the comparison worker against the stand-in, and
// the failure dialog answered through the comparison views' hook.
#include "kmxcharttestsupport.h"
#include "ktestsupport.h"

#include "comparecentre/kmxhxcalculateframe.h"
#include "comparecentre/kmxprocesspanel.h"
#include "kdiffdialoganswer.h"

#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "kwebservicestandin.h"
#include "service/kcompareregistration.h"
#include "noticeboard.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kmxhxcalculateframe_test {

namespace {

const QString kWin = QStringLiteral("win-1");

bool waitFor(const std::function<bool()> &done, int ms = ktest::kEventWaitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

struct Frame {
    KWebServiceStandin standin;
    std::unique_ptr<KMXHXCalculateFrame> frame;
    QStringList dialogs; // title|description of each failure dialog
    // Of each dialog: 重试 and 关闭 (the service failed), or its one button.
    QList<bool> retryBoxes;
    bool clickOk = false;
    // The answer to a box with 重试: 1 重试, 0 关闭.
    int retryAnswer = 0;
    std::unique_ptr<QSignalSpy> warnings, results, ends, quits, centreEnds, retrySteps, offers;

    explicit Frame(const QStringList &ids)
    {
        charttest::initApplication();
        if (!g_pNoticeBoard)
            g_pNoticeBoard = new NoticeBoard;
        QString error;
        EXPECT_TRUE(standin.start(&error)) << error.toStdString();
        g_strServerUrl = standin.productUrl();
        g_pUserInfo->m_strTenantId = QStringLiteral("t-1");
        frame = std::make_unique<KMXHXCalculateFrame>(kWin, nullptr);
        warnings = std::make_unique<QSignalSpy>(frame.get(), &KMXHXCalculateFrame::sig_showWarningText);
        results = std::make_unique<QSignalSpy>(g_pNoticeBoard, &NoticeBoard::sig_startResultWidget);
        ends = std::make_unique<QSignalSpy>(frame.get(), &KMXHXCalculateFrame::sig_endCompareDlg);
        quits = std::make_unique<QSignalSpy>(g_pNoticeBoard, &NoticeBoard::sig_quitCompareSingleThread);
        centreEnds = std::make_unique<QSignalSpy>(g_pNoticeBoard, &NoticeBoard::sig_endCopmpareWidget);
        retrySteps = std::make_unique<QSignalSpy>(g_pNoticeBoard, &NoticeBoard::sig_retryCompareStep);
        offers = std::make_unique<QSignalSpy>(frame.get(), &KMXHXCalculateFrame::sig_retryOffered);
        kdiff::setAnswerHook([this](QDialog *d) {
            auto *dlg = qobject_cast<KMXHXDBConfirmDlg *>(d);
            if (!dlg)
                return 0;
            const bool retry = dlg->okButton()->objectName() == QLatin1String("retryButton");
            // A box with 重试 offers 关闭 beside it; any other has its one button.
            EXPECT_EQ(dlg->cancelButton()->isHidden(), !retry);
            if (retry)
                EXPECT_EQ(dlg->cancelButton()->objectName(), QStringLiteral("closeButton"));
            dialogs << dlg->askTitle()->text() + QLatin1Char('|') + dlg->askDesc()->text();
            retryBoxes << retry;
            if (retry)
                return retryAnswer;
            if (clickOk)
                dlg->okButton()->click();
            return 1;
        });
        QList<QPair<QString, QString>> projects;
        for (const QString &id : ids)
            projects.append(qMakePair(id, QStringLiteral("工程 ") + id));
        frame->startProjects(projects);
    }
    ~Frame()
    {
        kdiff::setAnswerHook({});
        frame.reset();
        g_strServerUrl = QStringLiteral("http://127.0.0.1:9/");
        g_pUserInfo->clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void fail(const QString &id, int type, int step = 1) { Q_EMIT g_pNoticeBoard->sig_popOpenCompareFileError(kWin, id, step, type); }
    QList<KWsRecordedRequest> posts() const { return standin.requests(QStringLiteral("api/ndb!insertCompareProjids.do")); }
    // The projects whose step went again, in the order sent.
    QStringList retried() const
    {
        QStringList ids;
        for (const QList<QVariant> &call : *retrySteps) {
            EXPECT_EQ(call.at(0).toString(), kWin);
            ids << call.at(1).toString();
        }
        return ids;
    }
};

const QString kRetry = QStringLiteral("请确认网络连接正常后重试\n仍然失败请联系客服");

// The box when fewer than two projects calculated: each failed one with its reason.
QString tooFew(const QStringList &failed)
{
    return QStringLiteral("计算成功的工程少于两个，无法对比|") + (failed + QStringList{QStringLiteral("建议您更换文件重试")}).join(QLatin1Char('\n'));
}

} // namespace

// The rows 开始对比 shows have no delete button to offer: its style asks for no image and says
// nothing the style-sheet reader refuses (before, an image address without a name gave "Could
// not create pixmap" for every row, and a four-part rgb() a parser complaint).
TEST(CompareCalculateFrame, RowsWithoutADeleteIconAskForNoNamelessImageAndNoBadColour)
{
    QStringList complaints;
    {
        const charttest::StyleComplaints style;
        Frame f({"c", "a", "b"});
        KMXProcessPanel *panel = f.frame->findChild<KMXProcessPanel *>();
        ASSERT_TRUE(panel);
        for (const QString &id : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
            KMXProcessItem *row = panel->item(id);
            ASSERT_TRUE(row) << id.toStdString();
            row->show();
            // Drawn, as the user sees it: the style's images are asked for now.
            row->grab();
            auto *remove = row->findChild<QPushButton *>(id + QStringLiteral("_deleteitem"));
            ASSERT_TRUE(remove);
            EXPECT_FALSE(remove->styleSheet().contains(QLatin1String("url("))) << remove->styleSheet().toStdString();
            EXPECT_NE(remove->cursor().shape(), Qt::PointingHandCursor);
        }
        complaints = style.texts();
    }
    EXPECT_EQ(complaints, QStringList());
}

TEST(CompareCalculateFrame, AllFinishedRegistersTheComparisonOnce)
{
    Frame f({"c", "a", "b"});
    KMXProcessPanel *panel = f.frame->panel();
    ASSERT_EQ(panel->itemCount(), 3);
    // The rows in the order the projects were given.
    EXPECT_EQ(panel->item("c")->index(), 1);
    EXPECT_EQ(panel->item("a")->index(), 2);
    EXPECT_TRUE(panel->item("a")->deleteButton()->isHidden());
    EXPECT_EQ(panel->item("b")->projectName(), QStringLiteral("工程 b"));
    f.frame->updateProgress("a", 3, 40);
    EXPECT_EQ(panel->item("a")->percent(), 40);
    f.frame->updateProgress("zzz", 3, 100); // never started
    EXPECT_EQ(f.quits->count(), 0);
    EXPECT_EQ(f.frame->states().size(), 3);
    for (const char *id : {"b", "c", "a"})
        f.frame->updateProgress(id, 4, 100);
    EXPECT_EQ(f.frame->findChildren<KDoCompareWhole *>().size(), 1) << "one worker, waiting for its answer";
    EXPECT_EQ(f.quits->count(), 3);
    // In the order they were started, not the order they finished in.
    EXPECT_EQ(f.frame->finishedProjectIds(), (QStringList{"c", "a", "b"}));
    ASSERT_TRUE(waitFor([&] { return f.results->count() == 1; }));
    const QList<KWsRecordedRequest> posts = f.posts();
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts.front().body.formValue("projids"), QStringLiteral("c_a_b"));
    EXPECT_EQ(posts.front().body.formValue("compareid"), kWin);
    EXPECT_EQ(f.results->at(0).at(0).toString(), kWin);
    EXPECT_EQ(f.results->at(0).at(1).toString(),
              f.standin.productUrl() + QStringLiteral("mci/mci-compare!compareResult.do?tenantid=t-1&compareid=win-1"));
    EXPECT_TRUE(f.dialogs.isEmpty());
    // The worker went once it had told.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(f.frame->findChildren<KDoCompareWhole *>().isEmpty());
}

TEST(CompareCalculateFrame, OneFailedOfThreeWarnsTwiceAndRegistersNothing)
{
    Frame f({"a", "b", "c"});
    f.fail("b", 6);
    EXPECT_EQ(f.warnings->count(), 1);
    EXPECT_TRUE(f.frame->panel()->item("b")->hasError());
    EXPECT_EQ(f.frame->panel()->item("b")->errorMessageLabel()->text(), QStringLiteral("计算失败，该工程无法加入对比"));
    // Other windows and other steps are not this frame's.
    Q_EMIT g_pNoticeBoard->sig_popOpenCompareFileError(QStringLiteral("other"), "a", 1, 3);
    f.fail("a", 3, 0);
    f.frame->updateProgress("a", 3, 100);
    f.frame->updateProgress("c", 3, 100);
    EXPECT_EQ(f.warnings->count(), 2);
    waitFor([] { return false; }, 100); // no time bound: nothing is to be posted; load cannot make one
    EXPECT_TRUE(f.posts().isEmpty());
    EXPECT_TRUE(f.dialogs.isEmpty());
    EXPECT_EQ(f.frame->finishedProjectIds(), (QStringList{"a", "c"}));
}

TEST(CompareCalculateFrame, TooFewFinishedEndsInTheBrokenFileDialog)
{
    {
        Frame f({"a", "b"});
        f.fail("a", 6);
        EXPECT_TRUE(f.dialogs.isEmpty()); // b still calculates
        f.frame->updateProgress("b", 3, 100);
        EXPECT_EQ(f.dialogs, QStringList{tooFew({QStringLiteral("工程 a：计算失败，该工程无法加入对比")})});
    }
    // The last project failing shows it as well.
    Frame g({"a", "b"});
    g.frame->updateProgress("a", 3, 100);
    g.fail("b", 6);
    EXPECT_EQ(g.dialogs, QStringList{tooFew({QStringLiteral("工程 b：计算失败，该工程无法加入对比")})});
}

TEST(CompareCalculateFrame, AFailureOfTheProjectsDataShowsAtOnceAndOkEndsTheComparison)
{
    Frame f({"a", "b", "c"});
    f.clickOk = true;
    f.fail("a", 7);
    EXPECT_EQ(f.dialogs, QStringList{QStringLiteral("指标计算失败|工程 a：指标计算失败\n请重新打开计价文件后再试")});
    EXPECT_EQ(f.retryBoxes, QList<bool>{false});
    ASSERT_EQ(f.ends->count(), 1);
    EXPECT_EQ(f.ends->at(0).at(0).toString(), kWin);
    EXPECT_EQ(f.centreEnds->count(), 1);
    // OK listens again for errors.
    f.fail("b", 3);
    EXPECT_EQ(f.dialogs.size(), 2);
}

// What the service failed (an upload not answered, the templates refused) is said once no project
// still calculates, every such project named, with 重试 and 关闭; neither ends the comparison. 关闭
// offers the step again (the centre's 开始对比 calls retry), 重试 takes it again at once; each
// project goes again from no progress, and once all have finished the comparison is registered.
TEST(NoRoadHangsAfterAFault, TheComparisonCentreSaysWhatTheServiceFailedWithRetryAndTakesTheStepAgain)
{
    Frame f({"a", "b", "c"});
    f.frame->updateProgress("a", 3, 70);
    f.fail("a", 12);
    f.fail("b", 5);
    EXPECT_TRUE(f.dialogs.isEmpty()) << "c still calculates";
    EXPECT_EQ(f.frame->states().value(QStringLiteral("a")), KMXHXCalculateFrame::ServiceFailed);
    EXPECT_EQ(f.frame->panel()->item("a")->errorMessageLabel()->text(), QStringLiteral("上传计算结果失败"));
    // A second report of the same failure says nothing more.
    f.fail("a", 12);
    f.frame->updateProgress("c", 3, 100);
    const QString firstBox = QStringLiteral("上传计算结果失败，无法对比|工程 a：上传计算结果失败\n工程 b：读取指标模板失败\n") + kRetry;
    ASSERT_EQ(f.dialogs, QStringList{firstBox});
    EXPECT_EQ(f.retryBoxes, QList<bool>{true});
    // 关闭: the comparison stays, the step offered again, nothing sent.
    EXPECT_EQ(f.ends->count(), 0);
    EXPECT_EQ(f.centreEnds->count(), 0);
    EXPECT_EQ(f.offers->count(), 1);
    ASSERT_TRUE(ktest::afterPostedEvents());
    EXPECT_TRUE(f.retried().isEmpty());
    EXPECT_TRUE(f.posts().isEmpty());

    // Again, as the centre's 开始对比 asks: a and b, in the order they were started, from no progress.
    QSignalSpy retrying(f.frame.get(), &KMXHXCalculateFrame::sig_retrying);
    f.frame->retry();
    EXPECT_EQ(f.retried(), (QStringList{"a", "b"}));
    EXPECT_EQ(retrying.count(), 1);
    for (const char *id : {"a", "b"}) {
        KMXProcessItem *row = f.frame->panel()->item(id);
        EXPECT_FALSE(row->hasError()) << id;
        EXPECT_EQ(row->percent(), 0) << id;
        EXPECT_EQ(f.frame->states().value(QString::fromLatin1(id)), KMXHXCalculateFrame::Calculating) << id;
    }
    // Nothing failed is left: another call sends nothing.
    f.frame->retry();
    EXPECT_EQ(f.retried().size(), 2);

    // a's upload fails again, b finishes: a alone is said; 重试 sends it again at once.
    f.retryAnswer = 1;
    f.fail("a", 12);
    f.frame->updateProgress("b", 3, 100);
    ASSERT_EQ(f.dialogs.size(), 2);
    EXPECT_EQ(f.dialogs.at(1), QStringLiteral("上传计算结果失败，无法对比|工程 a：上传计算结果失败\n") + kRetry);
    EXPECT_EQ(f.offers->count(), 1);
    ASSERT_TRUE(waitFor([&] { return f.retried().size() == 3; }));
    EXPECT_EQ(f.retried().last(), QStringLiteral("a"));
    EXPECT_EQ(f.ends->count(), 0);

    // a finishes: the three are registered once.
    f.frame->updateProgress("a", 3, 100);
    ASSERT_TRUE(waitFor([&] { return f.results->count() == 1; }));
    ASSERT_EQ(f.posts().size(), 1);
    EXPECT_EQ(f.posts().front().body.formValue("projids"), QStringLiteral("a_b_c"));
    EXPECT_EQ(f.dialogs.size(), 2);
}

// Each failed registration says what the service answered, or that it did not.
TEST(CompareCalculateFrame, EveryFailedRegistrationSaysWhatTheServiceAnswered)
{
    const struct {
        const char *what;
        KWebServiceStandin::Fault fault;
        const char *why;
    } faults[] = {{"status 500", KWebServiceStandin::Fault::Http500, "服务返回了错误（HTTP 500）"},
                  {"HTML reply", KWebServiceStandin::Fault::Html, "服务返回了一个网页，而不是数据"},
                  {"empty reply", KWebServiceStandin::Fault::Empty, "服务的回复是空的"},
                  {"closed connection", KWebServiceStandin::Fault::CloseBeforeReply, "服务没有回复就中断了连接"}};
    for (const auto &c : faults) {
        Frame f({"a", "b"});
        // Qt sends a request again once when the connection closes before the reply.
        f.standin.scriptFault(QStringLiteral("api/ndb!insertCompareProjids.do"), c.fault, 3);
        f.frame->updateProgress("a", 3, 100);
        f.frame->updateProgress("b", 3, 100);
        ASSERT_TRUE(waitFor([&] { return !f.dialogs.isEmpty(); })) << c.what;
        EXPECT_EQ(f.dialogs, QStringList{QStringLiteral("生成对比结果失败|%1\n%2").arg(QString::fromUtf8(c.why), kRetry)}) << c.what;
        EXPECT_EQ(f.retryBoxes, QList<bool>{true}) << c.what;
        EXPECT_EQ(f.results->count(), 0) << c.what;
        // Closed, then again once the service answers: the comparison is registered.
        EXPECT_EQ(f.offers->count(), 1) << c.what;
        EXPECT_EQ(f.ends->count(), 0) << c.what;
        f.standin.clearFaults();
        f.frame->retry();
        ASSERT_TRUE(waitFor([&] { return f.results->count() == 1; })) << c.what;
        EXPECT_TRUE(f.retried().isEmpty()) << "the projects had finished";
        EXPECT_EQ(f.dialogs.size(), 1) << c.what;
    }
    // A refusal with its message, and a reply without an address.
    const struct {
        QJsonObject body;
        const char *why;
    } refusals[] = {{QJsonObject{{"result", "fail"}, {"msg", "对比 <b>已满</b>"}}, "服务拒绝了请求：对比 <b>已满</b>"},
                    {QJsonObject{{"result", "fail"}}, "服务拒绝了请求，没有说明原因"},
                    {QJsonObject{{"result", "success"}}, "服务没有给出对比结果页的地址"}};
    for (const auto &c : refusals) {
        Frame f({"a", "b"});
        f.standin.addReply(QJsonObject{{"path", "api/ndb!insertCompareProjids.do"}, {"method", "POST"}, {"body", c.body}});
        f.frame->updateProgress("a", 3, 100);
        f.frame->updateProgress("b", 3, 100);
        ASSERT_TRUE(waitFor([&] { return !f.dialogs.isEmpty() || f.results->count() > 0; }));
        EXPECT_EQ(f.dialogs, QStringList{QStringLiteral("生成对比结果失败|%1\n%2").arg(QString::fromUtf8(c.why), kRetry)});
    }
}

// A failed step of a project's calculation: its row and the box say what failed and why, with
// the project's file; only a calculation that lacks data lets the others go on, and what the
// service failed is said with 重试 once the others have finished.
TEST(CompareCalculateFrame, EachFailedStepSaysWhatFailedAndWhyWithTheFile)
{
    const QString unit = QStringLiteral("单位工程 建筑工程A 的数据已损坏，无法读取");
    const struct {
        int code;
        QString detail;
        QString row;
        QString box; // title|description; empty: no box, the comparison goes on
        bool service = false; // the service failed it: said with 重试 once no project calculates
    } cases[] = {
        {5, QStringLiteral("服务返回了错误（HTTP 500）"), QStringLiteral("读取指标模板失败：服务返回了错误（HTTP 500）"),
         QStringLiteral("读取指标模板失败，无法计算|a.KCE5：服务返回了错误（HTTP 500）\n") + kRetry, true},
        {5, QStringLiteral("服务返回了一个网页，而不是数据"), QStringLiteral("读取指标模板失败：服务返回了一个网页，而不是数据"),
         QStringLiteral("读取指标模板失败，无法计算|a.KCE5：服务返回了一个网页，而不是数据\n") + kRetry, true},
        {12, QStringLiteral("服务没有应答（连接被拒绝）"), QStringLiteral("上传计算结果失败：服务没有应答（连接被拒绝）"),
         QStringLiteral("上传计算结果失败，无法对比|a.KCE5：服务没有应答（连接被拒绝）\n") + kRetry, true},
        {8, QStringLiteral("服务拒绝了请求：工程已锁定"), QStringLiteral("上传计算结果失败：服务拒绝了请求：工程已锁定"),
         QStringLiteral("上传计算结果失败，无法对比|a.KCE5：服务拒绝了请求：工程已锁定\n") + kRetry, true},
        {9, QString(), QStringLiteral("计算结果无法上传"),
         QStringLiteral("工程的计算结果已不在，无法上传|a.KCE5：计算结果无法上传\n请关闭对比后重新打开文件进行对比")},
        {20, unit, unit,
         QStringLiteral("计价文件中有工程数据已损坏，无法读取|a.KCE5：") + unit + QStringLiteral("\n请检查计价文件是否损坏，修复后重新选择")},
        {7, QString(), QStringLiteral("指标计算失败"), QStringLiteral("指标计算失败|a.KCE5：指标计算失败\n请重新打开计价文件后再试")},
        {6, QStringLiteral("没有读取到工程的清单和人材机数据"), QStringLiteral("计算失败，该工程无法加入对比：没有读取到工程的清单和人材机数据"),
         QString()},
    };
    for (const auto &c : cases) {
        Frame f({"a", "b", "c"});
        auto *jobs = new KThreadDataHash;
        auto *job = new KThreadData;
        job->faultDetail = c.detail;
        jobs->insert(QStringLiteral("a"), job);
        g_pMapCompareThreadData->insert(kWin, jobs);
        g_mapCompareFullFileNames.insert(kWin, QHash<QString, QString>{{QStringLiteral("a"), QStringLiteral("a.KCE5")}});
        f.fail("a", c.code);
        EXPECT_EQ(f.frame->panel()->item("a")->errorMessageLabel()->text(), c.row) << c.code;
        if (c.service) {
            EXPECT_TRUE(f.dialogs.isEmpty()) << c.code;
            f.frame->updateProgress("b", 3, 100);
            f.frame->updateProgress("c", 3, 100);
        }
        EXPECT_EQ(f.dialogs, c.box.isEmpty() ? QStringList() : QStringList{c.box}) << c.code;
        EXPECT_EQ(f.retryBoxes, c.box.isEmpty() ? QList<bool>() : QList<bool>{c.service}) << c.code;
        EXPECT_EQ(f.frame->states().value(QStringLiteral("a")), c.service        ? KMXHXCalculateFrame::ServiceFailed
                                                                 : c.box.isEmpty() ? KMXHXCalculateFrame::Failed
                                                                                   : KMXHXCalculateFrame::Calculating)
            << c.code;
        g_mapCompareFullFileNames.remove(kWin);
        g_pMapCompareThreadData->remove(kWin);
        delete job;
        delete jobs;
    }
}

// A box of the frame comes over the window its page is in, and that window is raised.
TEST(CompareCalculateFrame, TheBoxIsOverTheWindowOfThePage)
{
    // The service's failure box (with 重试, once b has finished) and a one-button box.
    for (const int code : {12, 7}) {
        Frame f({"a", "b"});
        QWidget window;
        f.frame->setParent(&window);
        QWidget *boxParent = nullptr;
        kdiff::setAnswerHook([&](QDialog *d) {
            boxParent = d->parentWidget();
            EXPECT_TRUE(d->isWindow());
            return 0;
        });
        f.fail("a", code);
        f.frame->updateProgress("b", 3, 100);
        EXPECT_EQ(boxParent, &window) << code;
        f.frame->setParent(nullptr);
    }
}

TEST(CompareConfirmDialog, ButtonsReportWithTheWindowAndParameter)
{
    charttest::initApplication();
    auto *dlg = new KMXHXDBConfirmDlg(kWin, QStringLiteral("p7"), nullptr);
    EXPECT_EQ(dlg->okButton()->objectName(), QStringLiteral("m_pOk"));
    EXPECT_EQ(dlg->cancelButton()->objectName(), QStringLiteral("m_pOk"));
    EXPECT_EQ(dlg->askTitle()->text(), QStringLiteral("确认将该工程移除对比吗?"));
    EXPECT_TRUE(dlg->testAttribute(Qt::WA_DeleteOnClose));
    QSignalSpy ok(dlg, &KMXHXDBConfirmDlg::sig_comfirmClick);
    QSignalSpy cancel(dlg, &KMXHXDBConfirmDlg::sig_cancelClick);
    QPointer<KMXHXDBConfirmDlg> guard = dlg;
    dlg->show();
    dlg->cancelButton()->click();
    ASSERT_EQ(cancel.count(), 1);
    EXPECT_EQ(cancel.at(0), (QList<QVariant>{kWin, QStringLiteral("p7")}));
    EXPECT_EQ(ok.count(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());

    auto *single = new KMXHXDBConfirmDlg(kWin, QString(), nullptr);
    single->setSingleButton(2);
    EXPECT_FALSE(single->cancelButton()->isHidden());
    single->setSingleButton(1);
    EXPECT_TRUE(single->cancelButton()->isHidden());
    EXPECT_EQ(single->okButton()->pos(), QPoint(113, 14));
    QSignalSpy singleOk(single, &KMXHXDBConfirmDlg::sig_comfirmClick);
    single->show();
    single->okButton()->click();
    EXPECT_EQ(singleOk.count(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace kmxhxcalculateframe_test
