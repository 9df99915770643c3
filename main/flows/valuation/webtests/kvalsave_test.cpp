// Saving from the pricing flow window and its result pages, against the stand-in service.
#include "flows/valuation/kmxvalloadedtitle.h"
#include "flows/valuation/kmxvaluaresulttitle.h"
#include "flows/valuation/kmxvaluaresultwidget.h"
#include "flows/valuation/kmxvaluawidget.h"
#include "kmxclicklabel.h"
#include "kservicepagestestsupport.h"
#include "ktestsupport.h"
#include "kvaltestapp.h"
#include "kwebservicestandin.h"
#include "readconfigfile.h"
#include "web/kmxsavecomfirmdlg.h"
#include "web/webframe.h"
#include "web/webview.h"
#include "widgets/kmxbrokennetwidget.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"
#include "noticeboard/noticeboard.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTest>
#include <QWebFrame>
#include <QWebView>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kvalsave_test {

namespace {

struct ServiceJob {
    explicit ServiceJob(const QString &uuid)
    {
        EXPECT_TRUE(standin.start());
        savedUrl = g_strServerUrl;
        g_strServerUrl = standin.productUrl();
        // The check address has to be in place before checkNetNow is called on the next line.
        g_strCheckNetUrl = standin.address();
        kglobal::checkNetNow();
        data = new KThreadData;
        data->uuid = uuid;
        KMatchResult *m = data->matchResult;
        m->name = QStringLiteral("示例工程");
        m->categorycode1 = QStringLiteral("101");
        m->categorycode2 = QStringLiteral("101001");
        m->clientversion = QStringLiteral("1.0.0.1");
        // The map and this struct hold the same raw pointer, and the struct owns it. The entry
        // must be there before a window is made for the uuid.
        g_pMapThreadData->insert(uuid, data);
        g_pUserInfo->m_strTenantId = QStringLiteral("tenant-1");
        // A token the service issued: it refuses one it never did.
        g_pUserInfo->m_strAccessToken = kservicepages::accessToken(standin);
        // The last test searches request addresses for "secret", which is part of this value, so
        // keep that word in it.
        g_pUserInfo->m_strRefreshToken = QStringLiteral("refresh-secret");
        // Travels as popupwindowstyle in the settings post, where the first test expects to read
        // "2" back.
        g_pUserInfo->popupwindowstyle = 2;
        g_pUserInfo->m_bAutoSave = false;
    }
    // The hook is cleared first because it captures locals of the test body by reference, and
    // those are gone by the time this runs. The entry leaves the map before the data is deleted,
    // so the map is never left with a dangling pointer. The globals would otherwise carry this
    // job's server address and automatic saving into the next test.
    ~ServiceJob()
    {
        kvaltest::setModalHook(nullptr);
        g_pMapThreadData->remove(data->uuid);
        delete data;
        g_strServerUrl = savedUrl;
        g_pUserInfo->m_bAutoSave = false;
    }
    // The window at its result, as the job leaves it.
    void toResult(KMXValuaWidget &window)
    {
        window.show();
        // The window reacts while the signal is being emitted, which is why the result can be
        // asserted on the next line without a wait.
        Q_EMIT g_pNoticeBoard->sig_updateWebView(data->uuid);
        ASSERT_TRUE(window.resultsShown());
    }
    QList<KWsRecordedRequest> settings() const { return standin.requests(QStringLiteral("api/ndb!KMXUserSetting.do")); }

    KWebServiceStandin standin;
    QString savedUrl;
    KThreadData *data = nullptr;
};

bool waitFor(const std::function<bool()> &done) { return ktest::waitFor(done); }

} // namespace

// Closing an unsaved result goes from the close button to the prompt, and from there to the
// settings post. The window hides at once and does not wait for the reply, so the test looks at
// the state straight after the click first and at what the service received second.
TEST(FlowsValuaWidgetSave, DontSaveWithTheBoxTickedPostsAutoSaveAndCloses)
{
    ServiceJob job(QStringLiteral("s-1"));
    KMXValuaWidget window(QStringLiteral("s-1"));
    job.toResult(window);
    QStringList titles;
    // Stands in for the user at a modal box. It runs inside the click that opens the box, so
    // titles is already filled when mouseClick returns.
    kvaltest::setModalHook([&](QWidget *w) {
        auto *box = qobject_cast<KMXBrokenNetWidget *>(w);
        titles << box->m_popTitleLabel->text();
        // The tick comes before the click, since the click is what answers the box.
        box->m_saveCBox->setChecked(true);
        box->m_secondBtn->click(); // don't save
        return 0;
    });
    // Counts the posts under way: each has a network manager of its own, parented to the
    // application. Only direct children count, so managers owned by objects deeper in the tree do
    // not disturb the number.
    const auto posting = [] {
        return QCoreApplication::instance()->findChildren<QNetworkAccessManager *>(QString(), Qt::FindDirectChildrenOnly).size();
    };
    const int managers = posting();
    QTest::mouseClick(window.m_closeBtn, Qt::LeftButton);
    // Checked before events run again, as the reply frees the manager. With 1 manager before the
    // click, 2 are expected here and 1 again once the reply has been handled.
    ASSERT_EQ(posting(), managers + 1);
    EXPECT_EQ(titles, QStringList{QStringLiteral("保存提示")});
    EXPECT_TRUE(window.isAutoSaved());
    EXPECT_FALSE(window.isVisible());
    ASSERT_TRUE(waitFor([&] { return job.settings().size() == 1; }));
    const KWsRecordedRequest post = job.settings().at(0);
    EXPECT_EQ(post.method, QByteArray("POST"));
    EXPECT_EQ(post.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    EXPECT_EQ(post.body.formValue(QStringLiteral("autosaveproject")), QStringLiteral("1"));
    EXPECT_EQ(post.body.formValue(QStringLiteral("tenantid")), QStringLiteral("tenant-1"));
    EXPECT_EQ(post.body.formValue(QStringLiteral("popupwindowstyle")), QStringLiteral("2"));
    // The choice is also kept in the account's record in memory, which the fixture had set to
    // false.
    EXPECT_TRUE(g_pUserInfo->m_bAutoSave);
    // After the reply nothing opens: the window has handled it once the post's manager, which
    // it frees there, is gone.
    ASSERT_TRUE(waitFor([&] { return posting() == managers; }));
    // Anything the reply handler posted for later is delivered first, so a dialog opened with a
    // delay would be seen too.
    ASSERT_TRUE(ktest::afterPostedEvents());
    EXPECT_FALSE(window.saveDialog());
}

// The other answer to the same prompt: the box is left unticked, so the post carries 0, and the
// window stays until the save page confirms. That confirmation is emitted here directly on the
// notice board instead of being clicked in the page.
TEST(FlowsValuaWidgetSave, TheSaveButtonPostsOpensTheDialogAndAConfirmedSaveCloses)
{
    ServiceJob job(QStringLiteral("s-2"));
    KMXValuaWidget window(QStringLiteral("s-2"));
    job.toResult(window);
    kvaltest::setModalHook([&](QWidget *w) {
        qobject_cast<KMXBrokenNetWidget *>(w)->m_firstBtn->click(); // save
        return 0;
    });
    QTest::mouseClick(window.m_closeBtn, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return window.saveDialog() != nullptr; }));
    // No wait is needed: the post goes out before the dialog opens, so it has been recorded by
    // now.
    ASSERT_EQ(job.settings().size(), 1);
    EXPECT_EQ(job.settings().at(0).body.formValue(QStringLiteral("autosaveproject")), QStringLiteral("0"));
    EXPECT_TRUE(window.isVisible());
    ASSERT_TRUE(waitFor([&] { return !job.standin.requests(QStringLiteral("mci/mci-review!initSaveDialogInfo.do")).isEmpty(); }));
    const KWsRecordedRequest page = job.standin.requests(QStringLiteral("mci/mci-review!initSaveDialogInfo.do")).at(0);
    // The raw path shows that the product address and the page's path were joined with a single
    // slash.
    EXPECT_EQ(page.rawPath, QByteArray("/kmx/mci/mci-review!initSaveDialogInfo.do"));
    EXPECT_EQ(page.queryValue(QStringLiteral("mcisingleprojid")), QStringLiteral("s-2"));
    EXPECT_EQ(page.queryValue(QStringLiteral("frameid")), QStringLiteral("s-2"));

    // The page confirms: the success box, then the window ends.
    QStringList boxes;
    // Replaces the first hook, which kept no record, so that boxes holds only what the
    // confirmation brings up.
    kvaltest::setModalHook([&](QWidget *w) {
        auto *box = qobject_cast<KMXBrokenNetWidget *>(w);
        boxes << box->m_popTitleLabel->text() + QLatin1Char('|') + box->textList().value(0);
        box->m_firstBtn->click();
        return 0;
    });
    QSignalSpy quits(g_pNoticeBoard, &NoticeBoard::sig_quit);
    // The notice board reaches every job window, and each must act on its own uuid alone. A
    // confirmation for another job may neither close this window nor add to boxes, which is
    // compared below with exactly one entry.
    Q_EMIT g_pNoticeBoard->sig_KCE5CloseComfirmDlg(QStringLiteral("other-job"));
    EXPECT_TRUE(window.isVisible());
    Q_EMIT g_pNoticeBoard->sig_KCE5CloseComfirmDlg(QStringLiteral("s-2"));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("保存成功|本工程已经保存在【我的指标库】，可随时查看")});
    EXPECT_TRUE(window.isSaved());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(quits.count(), 1);
    // A dialog released with deleteLater lives until its DeferredDelete event is delivered. The
    // test body runs no event loop at this point, so the event is sent by hand before the pointer
    // is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window.saveDialog());
}

// Emits the outcome of a save directly, without a save page, to pin down how the window reads the
// result string and the uuid.
TEST(FlowsValuaWidgetSave, AFailedSaveKeepsTheWindowAndASuccessfulOneClosesWithoutAPrompt)
{
    ServiceJob job(QStringLiteral("s-3"));
    KMXValuaWidget window(QStringLiteral("s-3"));
    job.toResult(window);
    QStringList boxes;
    kvaltest::setModalHook([&](QWidget *w) {
        auto *box = qobject_cast<KMXBrokenNetWidget *>(w);
        boxes << box->m_popTitleLabel->text() + QLatin1Char('|') + box->textList().value(0);
        box->m_firstBtn->click();
        return 0;
    });
    // Three signals, two boxes: neither of the first two results is "success", so each brings a
    // failure box, while the third succeeds for another job and is ignored here.
    Q_EMIT g_pNoticeBoard->sig_saveIndex(QStringLiteral("s-3"), QStringLiteral("error"));
    Q_EMIT g_pNoticeBoard->sig_saveIndex(QStringLiteral("s-3"), QString());
    Q_EMIT g_pNoticeBoard->sig_saveIndex(QStringLiteral("s-x"), QStringLiteral("success"));
    EXPECT_EQ(boxes, (QStringList{QStringLiteral("科尔万造价罗盘|您的工程保存失败"), QStringLiteral("科尔万造价罗盘|您的工程保存失败")}));
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isSaved());

    boxes.clear();
    QSignalSpy refresh(g_pNoticeBoard, &NoticeBoard::sig_updateWeb);
    Q_EMIT g_pNoticeBoard->sig_saveIndex(QStringLiteral("s-3"), QStringLiteral("success"));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("保存成功|本工程已经保存在【我的指标库】，可随时查看")});
    EXPECT_EQ(refresh.count(), 1);
    EXPECT_TRUE(window.isSaved());
    // The outcome is written to the shared job data as well as to the window, so code that knows
    // only the uuid can see it.
    EXPECT_TRUE(job.data->indexSaved);
    boxes.clear();
    // The hook is still in place, so a save prompt would be recorded in boxes.
    QTest::mouseClick(window.m_closeBtn, Qt::LeftButton);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_FALSE(window.isVisible());
}

// The save page's 不保存 and 取消, through the page and its bridge as the user clicks them: the
// page closes and nothing is said of a save that failed (none was asked for); the project is not
// saved, and the service got no store.
TEST(FlowsValuaWidgetSave, NoSaveAndCancelOnTheSavePageCloseItWithoutAWordOfAFailure)
{
    for (const QString button : {QStringLiteral("不保存"), QStringLiteral("取消")}) {
        SCOPED_TRACE(button.toStdString());
        // Made anew for each button. The same uuid can be used again because the previous round's
        // destructor took its entry out of the map.
        ServiceJob job(QStringLiteral("s-nosave"));
        KMXValuaWidget window(QStringLiteral("s-nosave"));
        job.toResult(window);
        QStringList boxes;
        kvaltest::setModalHook([&](QWidget *w) {
            // Modal widgets of another class are let through with 0 and not recorded.
            if (auto *box = qobject_cast<KMXBrokenNetWidget *>(w)) {
                boxes << box->m_popTitleLabel->text() + QLatin1Char('|') + box->textList().join(QLatin1Char('|'));
                box->m_firstBtn->click();
            }
            return 0;
        });
        QTest::mouseClick(window.loadedTitle()->m_saveBtn, Qt::LeftButton);
        // A QPointer turns null when the dialog is deleted, so the wait below can accept either a
        // hidden dialog or a deleted one without touching freed memory.
        QPointer<KMXSaveComfirmDlg> dialog = window.saveDialog();
        ASSERT_TRUE(dialog);
        QWebFrame *page = dialog->m_webFrame->page()->mainFrame();
        // The script finds buttons only once the page's markup is there; run earlier, it would
        // click nothing and report no error.
        ASSERT_TRUE(waitFor([&] { return page->toHtml().contains(QStringLiteral("saveMciOk0")); }));
        // The label is compared whole, not searched for: 不保存 contains 保存, so a partial match could
        // press the wrong button.
        page->evaluateJavaScript(QStringLiteral("var b = document.getElementsByTagName('button');"
                                                "for (var i = 0; i < b.length; ++i) if (b[i].textContent.trim() == '%1') b[i].click();")
                                     .arg(button));
        ASSERT_TRUE(waitFor([&] { return dialog.isNull() || !dialog->isVisible(); }));
        // Gives a failure box that was posted for later the chance to appear before boxes is read.
        ASSERT_TRUE(ktest::afterPostedEvents());
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(window.isSaved());
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(job.standin.indexLibrary().isEmpty());
    }
}

// A firm's account saves automatically: its uploads leave the job marked so. The result is
// saved already: both titles offer editing the project, and closing asks nothing and posts nothing.
TEST(FlowsValuaWidgetSave, AnAutomaticallySavedResultOffersEditingAndClosesWithoutAPrompt)
{
    ServiceJob job(QStringLiteral("s-auto"));
    // Set before toResult, because the window takes it over when it reaches its result.
    job.data->autoSave = true;
    KMXValuaWidget window(QStringLiteral("s-auto"));
    job.toResult(window);
    EXPECT_TRUE(window.isAutoSaved());
    // The test set only autoSave; it is the window that marks the index as saved on reaching the
    // result.
    EXPECT_TRUE(job.data->indexSaved);
    auto *loaded = window.findChild<KMXValLoadedTitle *>();
    ASSERT_TRUE(loaded);
    // The button's picture is named only in its style sheet, so the text of the sheet is what
    // tells editing from saving.
    EXPECT_TRUE(loaded->m_saveBtn->styleSheet().contains(QLatin1String("editProj.png"))) << loaded->m_saveBtn->styleSheet().toStdString();
    QStringList boxes;
    kvaltest::setModalHook([&](QWidget *w) {
        if (auto *box = qobject_cast<KMXBrokenNetWidget *>(w)) {
            boxes << box->m_popTitleLabel->text();
            box->m_firstBtn->click();
        }
        return 0;
    });
    QTest::mouseClick(window.m_closeBtn, Qt::LeftButton);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(window.isVisible());
    // Unlike the first test, where closing posts the setting, here there was no prompt and so no
    // answer to send.
    EXPECT_TRUE(job.settings().isEmpty());
}

// 退出登录 asks every job window in turn: an unsaved result asks whether to save (不保存 ends it),
// a result kept automatically ends without a question; either way the chain goes on to the end.
TEST(FlowsValuaWidgetSave, TheLogoutChainAsksOnlyAnUnsavedResult)
{
    for (const bool autoSave : {false, true}) {
        SCOPED_TRACE(autoSave ? "kept automatically" : "unsaved");
        const QString uuid = autoSave ? QStringLiteral("s-quit-auto") : QStringLiteral("s-quit");
        ServiceJob job(uuid);
        job.data->autoSave = autoSave;
        KMXValuaWidget window(uuid);
        job.toResult(window);
        QStringList boxes;
        kvaltest::setModalHook([&](QWidget *w) {
            if (auto *box = qobject_cast<KMXBrokenNetWidget *>(w)) {
                boxes << box->m_popTitleLabel->text();
                (box->m_secondBtn ? box->m_secondBtn : box->m_firstBtn)->click(); // 不保存
            }
            return 0;
        });
        // The spy is made before the chain starts, so an end announced during the emit is counted
        // too.
        QSignalSpy ends(g_pNoticeBoard, &NoticeBoard::sig_quitUser);
        Q_EMIT g_pNoticeBoard->sig_quitChildCancelDlg(uuid, {});
        // The prompt is raised and answered within the emit. The end of the chain may come later,
        // so that is waited for.
        EXPECT_EQ(boxes, autoSave ? QStringList() : QStringList{QStringLiteral("保存提示")});
        ASSERT_TRUE(waitFor([&] { return ends.count() == 1; }));
        EXPECT_FALSE(window.isVisible());
    }
}

// Follows one window through its three web pages and counts the requests for each, so that a page
// loaded twice shows up as a second request. The tokens are checked in the header of the first
// page and then searched for in the address of every request made.
TEST(FlowsValuaWidgetSave, CardsLoadTheirPagesOnceAndTokensTravelOnlyInTheHeader)
{
    ServiceJob job(QStringLiteral("s-4"));
    KMXValuaWidget window(QStringLiteral("s-4"));
    job.toResult(window);
    const QString reExamine = QStringLiteral("mci/mci-review!reExamine.do");
    const QString tradeList = QStringLiteral("mci/userbq!tradelist.do");
    const QString examine = QStringLiteral("mci/mci-examine!examine.do");

    // The problem card: the review page in the first frame, the tokens in the header.
    QTest::mouseClick(window.resultPage()->m_problemPromptLabel, Qt::LeftButton);
    EXPECT_EQ(window.currentPage(), window.firstWebFrame());
    EXPECT_TRUE(window.resultTitle()->isVisible());
    EXPECT_TRUE(window.returnButton()->isVisible());
    ASSERT_TRUE(waitFor([&] { return job.standin.requests(reExamine).size() == 1; }));
    const KWsRecordedRequest review = job.standin.requests(reExamine).at(0);
    EXPECT_EQ(review.credentialSent, QStringLiteral("bearer"));
    EXPECT_EQ(review.header("Authorization"), "Bearer " + g_pUserInfo->m_strAccessToken.toLatin1());
    EXPECT_EQ(review.queryValue(QStringLiteral("tenantid")), QStringLiteral("tenant-1"));
    EXPECT_EQ(review.queryValue(QStringLiteral("frameid")), QStringLiteral("s-4"));

    // The title's buttons: examination (the trade list), then back to the problems: not reloaded.
    ASSERT_EQ(window.resultTitle()->rightView(), KMXValuaResultTitle::ExamView);
    // The right button leads to whichever of the two views is not shown: the first click opens the
    // trade list, the second returns to the problems.
    QTest::mouseClick(window.resultTitle()->m_rightBtn, Qt::LeftButton);
    EXPECT_EQ(window.currentPage(), window.tradeListView());
    ASSERT_TRUE(waitFor([&] { return job.standin.requests(tradeList).size() == 1; }));
    // Spied on only from here, so the frame's first load is not counted.
    QSignalSpy reloaded(window.firstWebFrame()->view(), &QWebView::loadStarted);
    QTest::mouseClick(window.resultTitle()->m_rightBtn, Qt::LeftButton);
    EXPECT_EQ(window.currentPage(), window.firstWebFrame());
    // A reload would start at the click or from what it posted.
    ASSERT_TRUE(ktest::afterPostedEvents());
    EXPECT_EQ(reloaded.count(), 0);
    // The request count backs up the spy: one visit and one return still make a single request.
    EXPECT_EQ(job.standin.requests(reExamine).size(), 1);

    // The index results in the second frame, its first visit told to the page.
    ReadConfigFile::getInstance()->m_nUsed = 0;
    QTest::mouseClick(window.resultTitle()->m_leftBtn, Qt::LeftButton);
    EXPECT_EQ(window.currentPage(), window.secondWebFrame());
    ASSERT_TRUE(waitFor([&] { return job.standin.requests(examine).size() == 1; }))
        << job.standin.requests(examine).size() << " " << window.resultTitle()->mainView() << " "
        << window.secondWebFrame()->view()->url().toString().toStdString();
    // The flag was set to 0 before the click, so a nonzero value can only come from this visit. It
    // is waited for separately, as it may change after the request has been recorded.
    ASSERT_TRUE(waitFor([&] { return ReadConfigFile::getInstance()->isUsed() != 0; }));

    // Back to the cards; no request of the run carried a token in its address.
    kvaltest::usageEvents().clear();
    // The usage events were cleared just before, so the list compared below holds only what this
    // click reports.
    QTest::mouseClick(window.returnButton(), Qt::LeftButton);
    EXPECT_EQ(window.currentPage(), window.resultPage());
    EXPECT_FALSE(window.resultTitle()->isVisible());
    EXPECT_TRUE(window.loadedTitle()->isVisible());
    // The event has this name although the page being left is the index results.
    EXPECT_EQ(kvaltest::usageEvents(), QStringList{QStringLiteral("problemItem_back")});
    // Looks for the parameter names as well as the values, so a token sent under another name is
    // caught too. The double slash would come from joining an address that ends in a slash to a
    // path that starts with one.
    for (const KWsRecordedRequest &r : job.standin.requests()) {
        EXPECT_FALSE(r.query.contains("access_token")) << r.rawPath.toStdString();
        EXPECT_FALSE(r.query.contains("refresh_token")) << r.rawPath.toStdString();
        EXPECT_FALSE(r.query.contains("secret")) << r.rawPath.toStdString();
        EXPECT_FALSE(r.query.contains(g_pUserInfo->m_strAccessToken.toLatin1())) << r.rawPath.toStdString();
        EXPECT_FALSE(r.rawPath.contains("//")) << r.rawPath.toStdString();
    }
}

} // namespace kvalsave_test
