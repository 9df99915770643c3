// 我的指标 after a save, as its user meets it: the main window's my-indices tab over the stand-in,
// sample.KCE5 run through the real pricing flow to its result, 保存指标 and the save page's 保存,
// then the tab and its 刷新. `ctest -R FlowsMyIndicesAfterSaveScreens` leaves the pictures in
// build/screens/FlowsMyIndicesAfterSaveScreens. Then the same road with the service stopped at
// the result and started again: 保存指标 says the network is down while it is, and saves at once
// when it is back, before the background network check has come round.
#include "flows/kopenprojfile.h"
#include "ktestsupport.h"
#include "flows/valuation/kmxvaluaconfirmframe.h"
#include "flows/valuation/kmxvaluaresulttitle.h"
#include "flows/valuation/kmxvaluatree.h"
#include "flows/valuation/kmxvaluatreeframe.h"
#include "flows/valuation/kmxvaluawidget.h"
#include "flows/widgets/kmxfacteditors.h"
#include "kpricingfixtures.h"
#include "kservicepagestestsupport.h"
#include "kvaltestapp.h"
#include "kvalwebsupport.h"
#include "kwebservicestandin.h"
#include "pages/kyjcenterwidget.h"
#include "web/kmxsavecomfirmdlg.h"
#include "web/webframe.h"
#include "web/webpage.h"
#include "web/webview.h"
#include "widgets/kmxbrokennetwidget.h"
#include "widgets/kmxtreeframe.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"

#include <QApplication>
#include <QNetworkRequest>
#include <QPushButton>
#include <QStackedLayout>
#include <QTest>
#include <QThread>
#include <QTreeWidget>
#include <QWebFrame>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kvalmyindices_test {

namespace {

bool waitFor(const std::function<bool()> &done, int ms = ktest::kEventWaitMs) { return ktest::waitFor(done, ms); }

QString textOf(WebFrame *frame) { return frame->page()->mainFrame()->toPlainText(); }

// The names in the first column of the table under the heading, as the page shows them.
QStringList firstColumnUnder(WebFrame *frame, const QString &heading)
{
    const QString script = QStringLiteral(
        "(function(h){var out=[];var t=document.getElementsByTagName('table');"
        "for(var i=0;i<t.length;++i){var c=t[i].getElementsByTagName('caption')[0];var p=t[i].previousElementSibling;"
        "var title=c?c.textContent:(p?p.textContent:'');if(title.indexOf(h)<0)continue;"
        "var r=t[i].getElementsByTagName('tr');for(var j=0;j<r.length;++j){var d=r[j].getElementsByTagName('td');"
        "if(d.length)out.push(d[0].textContent.trim());}}return out.join('\\n');})(%1)")
                               .arg(QLatin1Char('"') + heading + QLatin1Char('"'));
    const QString joined = frame->page()->mainFrame()->evaluateJavaScript(script).toString();
    return joined.isEmpty() ? QStringList() : joined.split(QLatin1Char('\n'));
}

void clickButton(WebFrame *frame, const QString &label)
{
    frame->runScript(QStringLiteral("var b = document.getElementsByTagName('button');"
                                    "for (var i = 0; i < b.length; ++i) if (b[i].textContent == '%1') b[i].click();")
                         .arg(label));
}

// The pricing windows of the job that are open.
QList<KMXValuaWidget *> pricingWindows(const QString &uuid)
{
    QList<KMXValuaWidget *> found;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *window = qobject_cast<KMXValuaWidget *>(w);
        if (window && window->uuid() == uuid)
            found << window;
    }
    return found;
}

void saveShot(QWidget *w, const QString &pictures, const char *name)
{
    if (pictures.isEmpty())
        return;
    QApplication::processEvents();
    w->grab().save(pictures + QLatin1Char('/') + QLatin1String(name));
}

void myIndicesAfterASave(const QString &pictures)
{
    kvaltest::ensureApp();
    KWebServiceStandin standin;
    ASSERT_TRUE(standin.start());
    const kvalweb::JobGlobals globals(standin, QStringLiteral("101"), QStringLiteral("居住建筑"), QStringLiteral("101001"),
                                      QStringLiteral("住宅"));
    // The demo account as its login leaves it: the service's own access token for the pages.
    const QByteArray bearer = kservicepages::personalRequest(standin).rawHeader("Authorization");
    ASSERT_TRUE(bearer.startsWith("Bearer ") && bearer.size() > 7);
    g_pUserInfo->m_strUserName = standin.demoAccount().user;
    g_pUserInfo->m_strGlobalId = standin.demoAccount().globalId;
    g_pUserInfo->m_strAccessToken = QString::fromLatin1(bearer.mid(7));
    g_pUserInfo->m_strTenantId = QStringLiteral("t-2001");
    g_pUserInfo->m_bLoginSuccess = true;
    ASSERT_NO_FATAL_FAILURE(kvalweb::serveSampleRegion(standin));

    // The main window's centre on its my-indices tab, as after the login.
    auto centre = std::make_unique<KYJCenterWidget>();
    centre->resize(990, 564);
    centre->m_stack->setCurrentIndex(1);
    centre->show();
    centre->slot_loginSuccess(true);
    ASSERT_TRUE(waitFor([&] { return textOf(centre->m_personalFrame).contains(QStringLiteral("我的指标库中还没有工程")); }))
        << textOf(centre->m_personalFrame).toStdString();
    ASSERT_TRUE(waitFor([&] { return textOf(centre->m_navigationFrame).contains(QStringLiteral("刷新")); }));
    saveShot(centre.get(), pictures, "01-my-indices-before.png");

    // The centre's calculation page opens the job's window, as in the program: the test drives
    // that one and frees it (a second window of its own would share the job and outlive the test).
    KOpenProjFile opener;
    kflows::registerPricingFlowWindow();
    QString uuid;
    auto openConnection = QObject::connect(&opener, &KOpenProjFile::sig_openKCE5FileOk, [&uuid](const QString &id) { uuid = id; });
    opener.openKCE5File(QStringLiteral(KMX_PRICING_FIXTURES) + QStringLiteral("/sample.KCE5"));
    QObject::disconnect(openConnection);
    ASSERT_FALSE(uuid.isEmpty());
    const QList<KMXValuaWidget *> opened = pricingWindows(uuid);
    ASSERT_EQ(opened.size(), 1);
    std::unique_ptr<KMXValuaWidget> window(opened.first());
    ASSERT_NO_FATAL_FAILURE(kvalweb::runToResults(window.get()));

    // 保存指标, then the save page's 保存; the success box is answered.
    QTest::mouseClick(window->resultTitle()->m_saveBtn, Qt::LeftButton);
    ASSERT_TRUE(window->saveDialog());
    WebFrame *saveFrame = window->saveDialog()->m_webFrame;
    ASSERT_TRUE(waitFor([&] { return saveFrame->page()->mainFrame()->toHtml().contains(QStringLiteral("saveMciOk1")); }));
    kvaltest::setModalHook([](QWidget *w) {
        if (auto *box = qobject_cast<KMXBrokenNetWidget *>(w))
            box->m_firstBtn->click();
        return 0;
    });
    const int personalBefore = standin.requests(QStringLiteral("personal/personal!querypages.do")).size();
    clickButton(saveFrame, QStringLiteral("保存"));
    ASSERT_TRUE(waitFor([&] { return window->isSaved(); }, ktest::kEventWaitMs));
    kvaltest::setModalHook(nullptr);
    ASSERT_EQ(standin.indexLibrary(), QStringList{uuid});

    // The project's name as the job sent it: the bid project of the sample.
    const QString name = QString::fromUtf8(kpricing::kProjectName);
    // The tab asks the service again and lists the saved project.
    EXPECT_TRUE(waitFor([&] {
        return standin.requests(QStringLiteral("personal/personal!querypages.do")).size() > personalBefore &&
               firstColumnUnder(centre->m_personalFrame, QStringLiteral("已保存的工程")).contains(name);
    }, ktest::kEventWaitMs)) << textOf(centre->m_personalFrame).toStdString();
    EXPECT_FALSE(textOf(centre->m_personalFrame).contains(QStringLiteral("我的指标库中还没有工程")));
    saveShot(centre.get(), pictures, "02-my-indices-after-the-save.png");

    // 刷新 in the tab's strip asks the service for the page again, with the account's token.
    const int personalSaved = standin.requests(QStringLiteral("personal/personal!querypages.do")).size();
    clickButton(centre->m_navigationFrame, QStringLiteral("刷新"));
    EXPECT_TRUE(waitFor([&] {
        return standin.requests(QStringLiteral("personal/personal!querypages.do")).size() > personalSaved &&
               firstColumnUnder(centre->m_personalFrame, QStringLiteral("已保存的工程")).contains(name);
    }, ktest::kEventWaitMs)) << textOf(centre->m_personalFrame).toStdString();
    const QList<KWsRecordedRequest> asked = standin.requests(QStringLiteral("personal/personal!querypages.do"));
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_EQ(asked.last().credentialSent, QStringLiteral("bearer"));
    saveShot(centre.get(), pictures, "03-my-indices-after-refresh.png");

    QTest::mouseClick(window->m_closeBtn, Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(kvalweb::endTheJob(opener, uuid));
    window.reset();
    centre.reset();
}

// The pricing road to its result, the service stopped and started again there.
void saveAfterTheServiceReturns(const QString &pictures)
{
    kvaltest::ensureApp();
    KWebServiceStandin standin;
    ASSERT_TRUE(standin.start());
    const kvalweb::JobGlobals globals(standin, QStringLiteral("101"), QStringLiteral("居住建筑"), QStringLiteral("101001"),
                                      QStringLiteral("住宅"));
    // The demo account as its login leaves it, so that no request of the road is refused.
    const QByteArray bearer = kservicepages::personalRequest(standin).rawHeader("Authorization");
    ASSERT_TRUE(bearer.startsWith("Bearer ") && bearer.size() > 7);
    g_pUserInfo->m_strUserName = standin.demoAccount().user;
    g_pUserInfo->m_strGlobalId = standin.demoAccount().globalId;
    g_pUserInfo->m_strAccessToken = QString::fromLatin1(bearer.mid(7));
    g_pUserInfo->m_strTenantId = QStringLiteral("t-2001");
    g_pUserInfo->m_bLoginSuccess = true;
    ASSERT_NO_FATAL_FAILURE(kvalweb::serveSampleRegion(standin));
    // The main window's centre, whose calculation page opens the job's window.
    auto centre = std::make_unique<KYJCenterWidget>();
    centre->resize(990, 564);
    centre->show();
    KOpenProjFile opener;
    kflows::registerPricingFlowWindow();
    QString uuid;
    auto openConnection = QObject::connect(&opener, &KOpenProjFile::sig_openKCE5FileOk, [&uuid](const QString &id) { uuid = id; });
    opener.openKCE5File(QStringLiteral(KMX_PRICING_FIXTURES) + QStringLiteral("/sample.KCE5"));
    QObject::disconnect(openConnection);
    ASSERT_FALSE(uuid.isEmpty());
    const QList<KMXValuaWidget *> opened = pricingWindows(uuid);
    ASSERT_EQ(opened.size(), 1);
    std::unique_ptr<KMXValuaWidget> window(opened.first());
    ASSERT_NO_FATAL_FAILURE(kvalweb::runToResults(window.get()));

    QStringList boxes;
    kvaltest::setModalHook([&boxes](QWidget *w) {
        if (auto *box = qobject_cast<KMXBrokenNetWidget *>(w)) {
            boxes << box->m_popTitleLabel->text() + QLatin1Char('|') + box->textList().join(QLatin1Char('|'));
            box->m_firstBtn->click();
        }
        return 0;
    });
    // The service goes; the program's network state says so, and the background check is
    // started afresh, so that it comes round again only after its interval.
    standin.stop();
    kglobal::stopNetCheck();
    ASSERT_FALSE(kglobal::checkNetNow());
    QTest::mouseClick(window->resultTitle()->m_saveBtn, Qt::LeftButton);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("断网通知|网络中断|请检查您的网络连接是否正常，返回重试")});
    EXPECT_FALSE(window->saveDialog());
    saveShot(window.get(), pictures, "01-save-while-the-service-is-down.png");

    // Back on its port: the state still says unreachable, yet the click tries the service and
    // the save page opens; its 保存 stores the project.
    boxes.clear();
    ASSERT_TRUE(standin.start());
    QTest::mouseClick(window->resultTitle()->m_saveBtn, Qt::LeftButton);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char(';')).toStdString();
    ASSERT_TRUE(window->saveDialog());
    WebFrame *saveFrame = window->saveDialog()->m_webFrame;
    ASSERT_TRUE(waitFor([&] { return saveFrame->page()->mainFrame()->toHtml().contains(QStringLiteral("saveMciOk1")); }));
    saveShot(window.get(), pictures, "02-save-page-once-the-service-is-back.png");
    clickButton(saveFrame, QStringLiteral("保存"));
    ASSERT_TRUE(waitFor([&] { return window->isSaved(); }, ktest::kEventWaitMs));
    EXPECT_EQ(standin.indexLibrary(), QStringList{uuid});
    // The success box, not a failure.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().contains(QStringLiteral("保存成功"))) << boxes.first().toStdString();
    kvaltest::setModalHook(nullptr);

    QTest::mouseClick(window->m_closeBtn, Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(kvalweb::endTheJob(opener, uuid));
    window.reset();
    centre.reset();
    kglobal::stopNetCheck();
    // Neither stop turned into a refused login.
    EXPECT_FALSE(kglobal::credentialRefused());
}

} // namespace

TEST(FlowsEveryFaultNamedTrulyServiceReturns, TheSaveTriesTheServiceAtOnceWhenItIsBack)
{
    saveAfterTheServiceReturns(QString());
}

TEST(FlowsMyIndicesAfterSave, TheTabListsTheSavedProjectAndItsRefreshAsksTheServiceAgain)
{
    myIndicesAfterASave(QString());
}

TEST(FlowsMyIndicesAfterSaveScreens, TheTabAfterASaveForAPerson)
{
    kservicepages::walkOnDisplay(myIndicesAfterASave);
}

} // namespace kvalmyindices_test
