// The comparison centre over its two panels, driven through the message centre with job data in
// the comparison's thread-data map; its registrations go to the stand-in. The standalone form
// opens the generated sample through a real comparison controller.
#include "kmxcharttestsupport.h"
#include "ktestsupport.h"

#include "comparecentre/kmxcomparecenterwidget.h"
#include "comparecentre/kmxfirstpanelwidget.h"
#include "comparecentre/kmxhxcalculateframe.h"
#include "comparecentre/kmxprocesspanel.h"
#include "flows/valuation/kmxprotyframes.h"
#include "flows/widgets/kmxbuildingwidget.h"
#include "kdiffdialoganswer.h"

#include "compare/kcomparecontroller.h"
#include "compare/kcomparedatasource.h"
#include "service/kcompareregistration.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"
#include "kwebservicestandin.h"
#include "noticeboard.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kmxcomparecenterwidget_test {

namespace {

// The id of the comparison under test. The job map is stored under it, the widget is built with
// it, and nearly every message carries it, so a message with another id, such as "other", belongs
// to another comparison.
const QString kWin = QStringLiteral("centre-win");

// Runs the event loop until the condition holds or the time is up. The condition is tested first,
// so one that already holds returns true without handling any event. With a condition that stays
// false it serves as a plain wait.
bool waitFor(const std::function<bool()> &done, int ms = ktest::kEventWaitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents called from a plain loop leaves deferred deletions queued, so they are
        // sent by hand. Without this the tests that wait for a worker to be deleted would time
        // out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(2);
    }
    return true;
}

// Resets the three global category maps, so what an earlier test added does not matter. A level-2
// code starts with the code of its level 1, as 101001 does with 101. 102001 has no level-1 entry
// and is missing from the selection map, so it serves for a category known only by its code.
void setCategories()
{
    g_mapProjCategoryLevel1.clear();
    g_mapProjCategoryLevel2.clear();
    g_mapProjCategory.clear();
    g_mapProjCategoryLevel1.insert(QStringLiteral("101"), QStringLiteral("居住建筑"));
    g_mapProjCategoryLevel2.insert(QStringLiteral("101001"), QStringLiteral("住宅"));
    g_mapProjCategoryLevel2.insert(QStringLiteral("102001"), QStringLiteral("办公楼"));
    g_mapProjCategory.insert(QStringLiteral("0-居住建筑"), QStringList{QStringLiteral("住宅")});
}

// Records every comparison worker that is deleted, by the deferred deletion it receives.
struct WorkerDeletions : QObject {
    // A QPointer turns null once its object is destroyed. The size of the list therefore tells how
    // many deletions were delivered, and the null entries tell that they were carried out.
    QList<QPointer<QObject>> seen;
    // A filter on the application sees the events of every object in the main thread, so the
    // workers need not be known beforehand.
    WorkerDeletions() { qApp->installEventFilter(this); }
    ~WorkerDeletions() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter runs before the object handles the event, so the worker is still whole and
        // the cast to its type works.
        if (event->type() == QEvent::DeferredDelete && qobject_cast<KDoCompareWhole *>(watched))
            seen << QPointer<QObject>(watched);
        // Returning false lets the event go on to the worker; swallowing it would stop the very
        // deletion being recorded.
        return false;
    }
};

// Builds the whole surroundings of one comparison: the service, the user, the categories, the job
// map and the hooks that replace dialogs and usage reports. The destructor takes them down again,
// because most of them are process-wide globals that the next test would inherit.
struct Centre {
    KWebServiceStandin standin;
    // Owned by this struct; the global map only holds the same pointer while the test runs.
    KThreadDataHash *jobs = new KThreadDataHash;
    std::unique_ptr<KMXCompareCenterWidget> centre;
    QStringList dialogs;
    QStringList descriptions;
    QStringList events;

    Centre()
    {
        charttest::initApplication();
        if (!g_pNoticeBoard)
            g_pNoticeBoard = new NoticeBoard;
        QString error;
        // A constructor cannot use the ASSERT macros, since they return from the function, so a
        // failed start is only recorded here.
        EXPECT_TRUE(standin.start(&error)) << error.toStdString();
        g_strServerUrl = standin.productUrl();
        g_pUserInfo->m_strTenantId = QStringLiteral("t-1");
        setCategories();
        g_pMapCompareThreadData->insert(kWin, jobs);
        kglobal::setUsageRecorder([this](const kglobal::KUsageEvent &e) { events << e.event; });
        // Answers each dialog in place of a user, so no test blocks on one. Title and description
        // are kept for the confirmation dialogs; a dialog of another type is accepted with 1 and
        // leaves no record.
        kdiff::setAnswerHook([this](QDialog *d) {
            auto *dlg = qobject_cast<KMXHXDBConfirmDlg *>(d);
            if (dlg) {
                dialogs << dlg->askTitle()->text();
                descriptions << dlg->askDesc()->text();
            }
            // What the service failed: 关闭, the step waits for the start button.
            return dlg && dlg->okButton()->objectName() == QLatin1String("retryButton") ? 0 : 1;
        });
        // Made last, so that the job map, the categories and the hooks are in place when the
        // widget is constructed.
        centre = std::make_unique<KMXCompareCenterWidget>(kWin, nullptr);
    }
    ~Centre()
    {
        // The widget goes first, while the jobs, the hooks and the user data it may use still
        // exist.
        centre.reset();
        kdiff::setAnswerHook({});
        kglobal::setUsageRecorder({});
        // Taken out of the global map before the jobs are freed, so that no lookup by id can reach
        // a deleted job.
        g_pMapCompareThreadData->remove(kWin);
        qDeleteAll(jobs->values());
        delete jobs;
        g_strServerUrl = QStringLiteral("http://127.0.0.1:9/");
        g_pUserInfo->clear();
        // Deletions still queued are carried out here and not in the middle of the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Adds a job with one file and one bid node, which carries the floor area. Nothing is
    // announced by this; the panels hear of the project only through openAll, which must use the
    // same id.
    void job(const QString &id, const QString &name, double area)
    {
        auto *data = new KThreadData;
        auto *file = new KKCEFileData;
        file->projectName = name;
        auto *node = new KBidNodeData;
        node->floorArea = area;
        file->bidNodes.insert(QStringLiteral("1"), node);
        data->fileDatas.insert(QStringLiteral("/p/") + id, file);
        jobs->insert(id, data);
    }
    // The files of the comparison opened and analysed, as their jobs report them.
    void openAll(const QStringList &ids)
    {
        // All projects finish step 0 before the first one reports step 1. The total sent with each
        // start is the number of ids, so one call must name every project of the comparison.
        for (const QString &id : ids) {
            Q_EMIT g_pNoticeBoard->sig_startCompareProjThread(kWin, id, id + QStringLiteral(".KCE5"), ids.size());
            Q_EMIT g_pNoticeBoard->sig_sendCompareCalStepNum(kWin, id, 0, 100);
        }
        for (const QString &id : ids)
            Q_EMIT g_pNoticeBoard->sig_sendCompareCalStepNum(kWin, id, 1, 100);
    }
    // The signal takes the level-2 name first and the level-1 name second, the reverse of the
    // "level 1-level 2" text that categoryCodes reads.
    void chooseCategory() { Q_EMIT g_pNoticeBoard->sig_selectProName(kWin, QStringLiteral("住宅"), QStringLiteral("居住建筑")); }
    QPushButton *start() const { return centre->startButton(); }
    QLabel *warning() const { return centre->warningText(); }
    QList<KWsRecordedRequest> posts() const { return standin.requests(QStringLiteral("api/ndb!insertCompareProjids.do")); }
};

} // namespace

TEST(CompareCentre, CategoryTextsGiveTheirCodes)
{
    setCategories();
    // A second pair lets the table mix levels. "x-住宅" must give 201 beside 101001, which shows
    // that a known level-1 name wins over the head of the level-2 code.
    g_mapProjCategoryLevel1.insert(QStringLiteral("201"), QStringLiteral("x"));
    g_mapProjCategoryLevel2.insert(QStringLiteral("201009"), QStringLiteral("y"));
    const struct {
        const char *text, *code1, *code2;
    } cases[] = {
        {"居住建筑-住宅", "101", "101001"},
        {"x-y-z", "201", "201009"},          // only the first two parts count
        {"x-住宅", "201", "101001"},
        {"-住宅", "101", "101001"},          // no level 1: the level-2 code's head
        {"未知-住宅", "101", "101001"},
        {"居住建筑-未知", "101", ""},
        {"未知-未知", "", ""},
        {"住宅", "", ""},                    // no "-": no level-2 name
    };
    for (const auto &c : cases) {
        // Fresh strings for each case, so a code left over from the case before cannot pass for a
        // result.
        QString code1, code2;
        kcentre::categoryCodes(QString::fromUtf8(c.text), code1, code2);
        EXPECT_EQ(code1, QString::fromUtf8(c.code1)) << c.text;
        EXPECT_EQ(code2, QString::fromUtf8(c.code2)) << c.text;
    }
    g_mapProjCategoryLevel1.clear();
    g_mapProjCategoryLevel2.clear();
}

TEST(CompareCentre, StartWaitsForReadyProjectsAndACategory)
{
    Centre c;
    EXPECT_FALSE(c.start()->isEnabled());
    EXPECT_EQ(c.start()->text(), QStringLiteral("开始对比"));
    EXPECT_TRUE(c.centre->categorySelector()->selectedText().isEmpty());
    // Ready projects alone do not free the button: it needs both this and a category, and until
    // then the warning stays visible.
    c.centre->slot_compareOK(true);
    EXPECT_FALSE(c.start()->isEnabled());
    EXPECT_FALSE(c.warning()->isHidden());
    // Another comparison's choice is not this one's.
    Q_EMIT g_pNoticeBoard->sig_selectProName(QStringLiteral("other"), QStringLiteral("住宅"), QStringLiteral("居住建筑"));
    EXPECT_FALSE(c.start()->isEnabled());
    c.chooseCategory();
    EXPECT_TRUE(c.start()->isEnabled());
    EXPECT_TRUE(c.warning()->isHidden());
    // Readiness can be withdrawn again. The category is still chosen, yet the button is blocked at
    // once.
    c.centre->slot_compareOK(false);
    EXPECT_FALSE(c.start()->isEnabled());

    // The warning texts: false changes a hidden label without showing it.
    c.warning()->hide();
    c.centre->slot_changedWarningText(false);
    EXPECT_TRUE(c.warning()->isHidden());
    EXPECT_EQ(c.warning()->text(), QStringLiteral("完善所有工程信息后即可开始对比"));
    // True sets the other text and also shows the label, which was hidden just before.
    c.centre->slot_changedWarningText(true);
    EXPECT_FALSE(c.warning()->isHidden());
    EXPECT_EQ(c.warning()->text(), QStringLiteral("至少需要两个工程才能开始对比"));
}

TEST(CompareCentre, TheSavedCategoryIsShownAtOnce)
{
    charttest::initApplication();
    setCategories();
    // Must be set before the widget is constructed, because the saved code is looked up then.
    // 102001 is found among the level-2 names and shown as 办公楼, although it has no level-1 entry.
    g_pUserInfo->m_strCompareCategory = QStringLiteral("102001");
    KMXCompareCenterWidget saved(kWin, nullptr);
    EXPECT_EQ(saved.categorySelector()->m_textLabel->text(), QStringLiteral("办公楼"));
    // The saved category counts as chosen, so ready projects are enough to enable the start
    // without any selection.
    saved.slot_compareOK(true);
    EXPECT_TRUE(saved.startButton()->isEnabled());
    // A code that is not in the map leaves the selector with its prompt, as if nothing had been
    // saved.
    g_pUserInfo->m_strCompareCategory = QStringLiteral("999");
    KMXCompareCenterWidget unknown(kWin, nullptr);
    EXPECT_EQ(unknown.categorySelector()->m_textLabel->text(), QStringLiteral("点击选择分类"));
    // The user record is global; a category left in it would count as chosen in later tests.
    g_pUserInfo->clear();
}

TEST(CompareCentre, AddingAProjectAfterTheAnalysisRenamesTheTabOnce)
{
    Centre c;
    QSignalSpy title(c.centre.get(), &KMXCompareCenterWidget::sig_changeTitleName);
    QSignalSpy opens(g_pNoticeBoard, &NoticeBoard::sig_openCompareSingleFile);
    c.centre->slot_compareOK(true);
    c.chooseCategory();
    ASSERT_TRUE(c.start()->isEnabled());
    // The end of another comparison's analysis must not arm the renaming, so the click that
    // follows opens a file but leaves the title alone.
    Q_EMIT g_pNoticeBoard->sig_compareAllAnalysisEnd(QStringLiteral("other"));
    c.centre->addProjectButton()->click();
    EXPECT_EQ(title.count(), 0);
    // Asking for another project blocks the start again, even though a category is chosen and the
    // projects were ready.
    EXPECT_FALSE(c.start()->isEnabled());
    Q_EMIT g_pNoticeBoard->sig_compareAllAnalysisEnd(kWin);
    c.centre->addProjectButton()->click();
    // The second click after the analysis renames nothing. Of three clicks in all, one renames the
    // tab, while all three ask for a file and are counted as usage.
    c.centre->addProjectButton()->click();
    EXPECT_EQ(title.count(), 1);
    ASSERT_EQ(opens.count(), 3);
    EXPECT_EQ(opens.at(0).at(0).toString(), kWin);
    EXPECT_EQ(c.events.count(QStringLiteral("addcompareproj")), 3);
}

TEST(CompareCentre, StartHandsTheConfirmedProjectsOverInTheOrderAdded)
{
    // The ids are added as c, a, b on purpose: a container sorted by key would give a, b, c, and
    // the order check below would fail.
    Centre c;
    for (const char *id : {"c", "a", "b"})
        c.job(QString::fromLatin1(id), QStringLiteral("工程") + QLatin1String(id), 100);
    QSignalSpy templates(g_pNoticeBoard, &NoticeBoard::sig_startGetCompareTemplate);
    QSignalSpy calculating(c.centre.get(), &KMXCompareCenterWidget::sig_changeName);
    // An empty category stops the start after its usage event.
    c.centre->slot_startCompareBtn();
    EXPECT_EQ(c.events, QStringList{"comparestart"});
    EXPECT_EQ(c.centre->currentPage(), 0);

    // Announced in the same order as the jobs were added; this is the order the start has to keep.
    c.openAll({"c", "a", "b"});
    // Another comparison's progress reaches neither panel.
    Q_EMIT g_pNoticeBoard->sig_sendCompareCalStepNum(QStringLiteral("other"), "a", 0, 50);
    EXPECT_EQ(c.centre->firstPanel()->states().value("a"), KMXFirstPanelWidget::Opened);
    c.chooseCategory();
    ASSERT_TRUE(c.start()->isEnabled());
    c.start()->click();
    // One template request goes out for each project, and its second argument is the project id.
    ASSERT_EQ(templates.count(), 3);
    QStringList order;
    for (const QList<QVariant> &t : templates) {
        EXPECT_EQ(t.at(0).toString(), kWin);
        order << t.at(1).toString();
    }
    EXPECT_EQ(order, (QStringList{"c", "a", "b"}));
    EXPECT_EQ(calculating.count(), 1);
    // Page 1 is the calculation. From here the start and add buttons are hidden and the category
    // is locked, so the set of projects and their category cannot change while they are
    // calculated.
    EXPECT_EQ(c.centre->currentPage(), 1);
    EXPECT_TRUE(c.start()->isHidden());
    EXPECT_TRUE(c.centre->addProjectButton()->isHidden());
    EXPECT_FALSE(c.centre->categorySelector()->isEnabled());
    // Only the level-2 code is remembered for the user; it is what the next widget reads to show
    // the saved category.
    EXPECT_EQ(g_pUserInfo->m_strCompareCategory, QStringLiteral("101001"));
    // The start also writes both category codes and the project name into the match result of each
    // job. Project a stands for all three here.
    const KMatchResult *match = c.jobs->value("a")->matchResult;
    EXPECT_EQ(match->categorycode1, QStringLiteral("101"));
    EXPECT_EQ(match->categorycode2, QStringLiteral("101001"));
    EXPECT_EQ(match->name, QStringLiteral("工程a"));
    EXPECT_EQ(c.centre->calculateFrame()->states().keys(), (QStringList{"c", "a", "b"}));

    // Later steps go to the calculation frame.
    Q_EMIT g_pNoticeBoard->sig_sendCompareCalStepNum(kWin, "b", 2, 40);
    // After the page change the same progress signal moves the item in the calculation panel: step
    // 2 at 40 shows as 40 percent.
    EXPECT_EQ(c.centre->calculateFrame()->panel()->item("b")->percent(), 40);
}

TEST(CompareCentre, EachClickOnSeeResultsRegistersOnceAndItsWorkerGoes)
{
    Centre c;
    for (const char *id : {"a", "b", "c"})
        c.job(QString::fromLatin1(id), QString::fromLatin1(id), 50);
    c.openAll({"a", "b", "c"});
    c.chooseCategory();
    c.start()->click();
    // The spies are made after the start, so that they count only what the end of the calculation
    // and the clicks cause.
    QSignalSpy warned(c.centre.get(), &KMXCompareCenterWidget::sig_showWarningLabel);
    QSignalSpy results(g_pNoticeBoard, &NoticeBoard::sig_startResultWidget);
    WorkerDeletions deletions;

    // One project fails, the other two finish: the frame warns twice and registers nothing.
    Q_EMIT g_pNoticeBoard->sig_popOpenCompareFileError(kWin, "b", 1, 6);
    // Step 3 at 100 marks a project as calculated. With b failed, the report for c is the last one
    // awaited, and the button then returns with its new text.
    Q_EMIT g_pNoticeBoard->sig_sendCompareCalStepNum(kWin, "a", 3, 100);
    Q_EMIT g_pNoticeBoard->sig_sendCompareCalStepNum(kWin, "c", 3, 100);
    EXPECT_EQ(warned.count(), 2);
    EXPECT_FALSE(c.warning()->isHidden());
    EXPECT_EQ(c.warning()->text(), QStringLiteral("计算失败的工程无法加入对比"));
    EXPECT_EQ(c.start()->text(), QStringLiteral("查看对比结果"));
    ASSERT_TRUE(c.start()->isEnabled());
    ASSERT_FALSE(c.start()->isHidden());
    waitFor([] { return false; }, 100); // no time bound: nothing is to be posted; a late post still fails
    EXPECT_TRUE(c.posts().isEmpty());

    c.start()->click();
    // The first registration must be answered before the second click, so that two separate runs
    // are compared and not two overlapping ones.
    ASSERT_TRUE(waitFor([&] { return results.count() == 1; }));
    c.start()->click();
    ASSERT_TRUE(waitFor([&] { return results.count() == 2; }));
    const QList<KWsRecordedRequest> posts = c.posts();
    ASSERT_EQ(posts.size(), 2);
    // The failed project b is left out, and the ids of the other two are joined by an underscore,
    // giving "a_c" both times.
    for (const KWsRecordedRequest &p : posts)
        EXPECT_EQ(p.body.formValue("projids"), QStringLiteral("a_c"));
    // The result page is addressed by the tenant and the id of the comparison; the project ids are
    // not part of it.
    EXPECT_EQ(results.at(0).at(1).toString(),
              c.standin.productUrl() + QStringLiteral("mci/mci-compare!compareResult.do?tenantid=t-1&compareid=") + kWin);
    // The start's own work is not run again by the click.
    EXPECT_EQ(c.events.count(QStringLiteral("comparestart")), 1);
    // The result signal can arrive before the worker's deferred deletion is delivered, so this
    // needs a wait of its own. Two clicks make two workers, and both must be gone.
    ASSERT_TRUE(waitFor([&] { return deletions.seen.size() == 2; }));
    for (const QPointer<QObject> &w : deletions.seen)
        EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(c.dialogs.isEmpty());
}

TEST(CompareCentre, AllCalculatedRegisterFromTheFrameAndTheCentreStaysCalculating)
{
    Centre c;
    for (const char *id : {"a", "b"})
        c.job(QString::fromLatin1(id), QString::fromLatin1(id), 50);
    c.openAll({"a", "b"});
    c.chooseCategory();
    c.start()->click();
    QSignalSpy results(g_pNoticeBoard, &NoticeBoard::sig_startResultWidget);
    WorkerDeletions deletions;
    Q_EMIT g_pNoticeBoard->sig_sendCompareCalStepNum(kWin, "a", 3, 100);
    // The last project finishing starts the registration without a click, since none has failed.
    // The spy and the deletion recorder must therefore exist before this line.
    Q_EMIT g_pNoticeBoard->sig_sendCompareCalStepNum(kWin, "b", 3, 100);
    ASSERT_TRUE(waitFor([&] { return results.count() == 1; }));
    EXPECT_EQ(c.posts().size(), 1);
    // With nothing failed there is no choice to offer: the start button stays hidden and the
    // calculation page stays in front.
    EXPECT_TRUE(c.start()->isHidden());
    EXPECT_TRUE(c.warning()->isHidden());
    EXPECT_EQ(c.centre->currentPage(), 1);
    // The frame's own worker goes as well once it has told.
    ASSERT_TRUE(waitFor([&] { return deletions.seen.size() == 1; }));
    EXPECT_TRUE(deletions.seen.front().isNull());
}

TEST(CompareCentre, AFailedRegistrationReachesTheFrame)
{
    const struct {
        const char *what;
        KWebServiceStandin::Fault fault;
        const char *why;
    } faults[] = {{"status 500", KWebServiceStandin::Fault::Http500, "服务返回了错误（HTTP 500）"},
                  {"closed connection", KWebServiceStandin::Fault::CloseBeforeReply, "服务没有回复就中断了连接"}};
    for (const auto &f : faults) {
        // A new centre for each fault, so the recorded dialogs start empty and the state of one
        // failure does not reach the next.
        Centre c;
        for (const char *id : {"a", "b", "c"})
            c.job(QString::fromLatin1(id), QString::fromLatin1(id), 50);
        c.openAll({"a", "b", "c"});
        c.chooseCategory();
        c.start()->click();
        // One failed project keeps the frame from registering by itself, so the request is sent by
        // the click below, after the fault has been scripted.
        Q_EMIT g_pNoticeBoard->sig_popOpenCompareFileError(kWin, "b", 1, 6);
        Q_EMIT g_pNoticeBoard->sig_sendCompareCalStepNum(kWin, "a", 3, 100);
        Q_EMIT g_pNoticeBoard->sig_sendCompareCalStepNum(kWin, "c", 3, 100);
        // Qt sends a request again once when the connection closes before the reply.
        c.standin.scriptFault(QStringLiteral("api/ndb!insertCompareProjids.do"), f.fault, 3);
        WorkerDeletions deletions;
        c.start()->click();
        ASSERT_TRUE(waitFor([&] { return !c.dialogs.isEmpty(); })) << f.what;
        EXPECT_EQ(c.dialogs, QStringList{QStringLiteral("生成对比结果失败")}) << f.what;
        // The first line gives the reason for this fault; the two lines of advice after it are the
        // same for both.
        EXPECT_EQ(c.descriptions, QStringList{QString::fromUtf8(f.why) + QStringLiteral("\n请确认网络连接正常后重试\n仍然失败请联系客服")})
            << f.what;
        ASSERT_TRUE(waitFor([&] { return deletions.seen.size() == 1; })) << f.what;
        // Closed: 查看对比结果 stays to register them again.
        EXPECT_FALSE(c.start()->isHidden()) << f.what;
        EXPECT_EQ(c.start()->text(), QStringLiteral("查看对比结果")) << f.what;
    }
    // With only one calculated project the worker refuses at once; the frame still hears it.
    Centre c;
    // Two projects of which one fails leave a single calculated one, below the two a comparison
    // needs.
    for (const char *id : {"a", "b"})
        c.job(QString::fromLatin1(id), QString::fromLatin1(id), 50);
    c.openAll({"a", "b"});
    c.chooseCategory();
    c.start()->click();
    Q_EMIT g_pNoticeBoard->sig_popOpenCompareFileError(kWin, "b", 1, 6);
    ASSERT_EQ(c.start()->text(), QStringLiteral("查看对比结果"));
    // Dropped so that the comparison below sees only what this click raises.
    c.dialogs.clear();
    c.start()->click();
    // Checked straight after the click without running the event loop, so the refusal has to
    // arrive within the click itself.
    EXPECT_EQ(c.dialogs, QStringList{QStringLiteral("计算成功的工程少于两个，无法对比")});
    waitFor([] { return false; }, 50); // no time bound: nothing is to be posted; a late post still fails
    EXPECT_TRUE(c.posts().isEmpty());
}

TEST(CompareCentre, PressesAndTheMainWindowCloseTheCategoryList)
{
    Centre c;
    c.centre->resize(990, 574);
    c.centre->show();
    KMXProtyLineFrame *selector = c.centre->categorySelector();
    QTest::mouseClick(selector->m_textLabel, Qt::LeftButton);
    ASSERT_FALSE(selector->m_dropDown->isHidden());
    // The projects are made ready here, so that the check on the start button further down can
    // only be decided by the missing category.
    c.centre->slot_compareOK(true);
    // The press goes to the centre itself, away from the selector, and has to close the open list
    // without choosing anything.
    QTest::mousePress(c.centre.get(), Qt::LeftButton, {}, QPoint(500, 300));
    EXPECT_TRUE(selector->m_dropDown->isHidden());
    // Nothing was chosen: the start stays blocked.
    EXPECT_FALSE(c.start()->isEnabled());

    QTest::mouseClick(selector->m_textLabel, Qt::LeftButton);
    ASSERT_FALSE(selector->m_dropDown->isHidden());
    // This signal carries no comparison id, so it closes the list whichever comparison is open.
    Q_EMIT g_pNoticeBoard->sig_killCenterItermFocus();
    EXPECT_TRUE(selector->m_dropDown->isHidden());
}

TEST(CompareCentreStandalone, OpensTheSampleThroughAControllerOnceMarked)
{
    charttest::initApplication();
    // Built without a comparison id the widget takes the standalone form: it gives itself the id
    // "0101" and has a process panel instead of the first panel.
    KMXCompareCenterWidget centre(nullptr);
    EXPECT_EQ(centre.compareWinId(), QStringLiteral("0101"));
    EXPECT_EQ(centre.firstPanel(), nullptr);
    ASSERT_NE(centre.processPanel(), nullptr);
    KCompareProcessPanelDataSourceHXDB *source = centre.processDataSource();
    // For a project it does not know the source answers with fixed defaults: status 7, 0 percent
    // and the name test.kce.
    EXPECT_EQ(source->status(QStringLiteral("nobody")), 7);
    EXPECT_EQ(source->percent(QStringLiteral("nobody")), 0);
    EXPECT_EQ(source->fileName(QStringLiteral("nobody")), QStringLiteral("test.kce"));
    QString name = QStringLiteral("kept");
    double area = 3;
    // An unknown project leaves both output arguments as they were, so a caller has to fill them
    // before the call.
    source->projectInfo(QStringLiteral("nobody"), name, area);
    EXPECT_EQ(name, QStringLiteral("kept"));
    EXPECT_FALSE(source->captions(name, name));

    // Without the marker the button opens nothing.
    centre.addProjectButton()->click();
    EXPECT_TRUE(centre.controllers().isEmpty());
    KMXHXDBDataSource marker;
    // In this test the marker only has to be set; after that the same button that did nothing
    // before creates a controller.
    centre.setHXDBDataSource(&marker);
    EXPECT_EQ(kcentre::sampleFile(), QStringLiteral(KMX_PRICING_FIXTURES "/sample.KCE5"));
    centre.addProjectButton()->click();
    ASSERT_EQ(centre.controllers().size(), 1);
    // The id is made up when the file is opened, so the test reads it from the controller and uses
    // it to find the project in the panel's source.
    const QString id = centre.controllers().front()->dataSource()->getProjID();
    ASSERT_EQ(source->count(), 1);
    EXPECT_EQ(source->projectId(0), id);
    // The file is opened while the event loop runs, so the name and the progress are checked only
    // once status 2 is reached.
    ASSERT_TRUE(waitFor([&] { return source->status(id) == 2; }, ktest::kEventWaitMs));
    EXPECT_EQ(source->fileName(id), QStringLiteral("sample.KCE5"));
    EXPECT_GT(source->percent(id), 0);
    source->projectInfo(id, name, area);
    // The name read from the sample has replaced "kept", which the lookup of the unknown project
    // had left alone.
    EXPECT_EQ(name, QStringLiteral("示例工程"));
    ASSERT_EQ(centre.processPanel()->panel()->itemCount(), 1);
    // The panel's item shows the same name, so what the source knows has reached the display as
    // well.
    EXPECT_EQ(centre.processPanel()->panel()->item(id)->projectName(), QStringLiteral("示例工程"));
}

} // namespace kmxcomparecenterwidget_test
