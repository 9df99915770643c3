// The centre widget's page stack in the main window and the calculation page's entries, against
// the stand-in and the real job opener.
#include "shelltestsupport.h"
#include "shellwebtestsupport.h"
#include "ktestsupport.h"

#include "flows/kopenprojfile.h"
#include "kmxmain.h"
#include "kshellwindows.h"
#include "pages/kflowwindows.h"
#include "pages/kmxcalculationmainwidget.h"
#include "pages/kyjcenterwidget.h"
#include "readconfigfile.h"
#include "web/webframe.h"
#include "widgets/kmxbrokennetwidget.h"
#include "web/webview.h"
#include "widgets/kmxbrokennetwidget.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "kmxclicklabel.h"
#include "noticeboard.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWebFrame>
#include <QWebView>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace centrepages_test {

using namespace shellwebtest;

namespace {

QString logText()
{
    QFile f(g_strLogPathFileName);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Chooses the files in a page's dialog (names relative to the folder it opened on, or paths).
int chooseFiles(QWidget *w, const QStringList &names)
{
    auto *dialog = qobject_cast<QFileDialog *>(w);
    if (!dialog || names.isEmpty())
        return 0;
    QStringList quoted;
    for (const QString &n : names)
        quoted << QLatin1Char('"') + n + QLatin1Char('"');
    dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(names.size() == 1 ? names.first() : quoted.join(' '));
    QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    return dialog->result();
}

void touch(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("x");
}

struct Page {
    KMXCalculationMainwidget page;
    Page()
    {
        page.resize(990, 563);
        page.show();
    }
    void click(KMXClickLabel *entry) { QTest::mouseClick(entry, Qt::LeftButton); }
};

} // namespace

TEST(ShellCentrePagesUi, LoggedOutTheCivilWorksEntryOpensTheLoginAndAsksNothing)
{
    shelltest::init();
    g_pUserInfo->m_bLoginSuccess = false;
    Page p;
    shelltest::takeUsageEvents();
    QSignalSpy asked(g_pNoticeBoard, &NoticeBoard::sig_OpenKVQFile);
    ModalLog modal;
    p.click(p.page.m_calculationCLabel);
    EXPECT_EQ(shelltest::takeUsageEvents(), QStringList{"openkvqfile"});
    EXPECT_EQ(modal.classes, QStringList{"KMXUserLoadWidget"});
    EXPECT_EQ(asked.count(), 0);
    qDeleteAll(modal.windows);
}

TEST(ShellCentrePagesUi, LoggedInTheCivilWorksEntryReachesTheOpenerWhoseJobOpensTheRegisteredWindow)
{
    auto standin = startService();
    ASSERT_TRUE(standin);
    g_pUserInfo->m_bLoginSuccess = true;
    g_pUserInfo->m_strLoginLocation.clear();
    g_pFromOtherAppArg->m_strAppType = QStringLiteral("Whole");
    g_strExtractorDllName = QStringLiteral("NoSuchExtractor.dll");
    auto *opener = new KOpenProjFile;
    QTemporaryDir dir;
    const QString project = dir.filePath("一号楼.KVQ9");
    touch(project);

    QStringList madeFor;
    kshell::registerFlowWindow(kshell::FlowKind::CivilWorks, [&](const QStringList &args) {
        madeFor << args;
        auto *w = new QWidget;
        w->setAttribute(Qt::WA_DeleteOnClose);
        return w;
    });
    // The opener's own dialog, answered once it is up.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            answer.stop();
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(project);
            QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
        }
    });
    answer.start(20);
    Page p;
    p.click(p.page.m_calculationCLabel);
    ASSERT_TRUE(spinUntil([&] { return !madeFor.isEmpty(); }));
    ASSERT_EQ(madeFor.size(), 1);
    EXPECT_TRUE(g_mapThread.contains(madeFor.first()));

    for (const QString &id : g_mapThread.keys()) {
        if (QThread *t = g_mapThread.value(id))
            t->quit();
        g_lstDelThreadID.appendIfAbsent(id);
    }
    spinUntil([] {
        for (QThread *t : g_mapThread.values())
            if (t && !t->isFinished())
                return false;
        return true;
    });
    opener->deleteFinishedJobs();
    g_lstDelThreadID.clear();
    delete opener;
    kshell::registerFlowWindow(kshell::FlowKind::CivilWorks, {});
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->testAttribute(Qt::WA_DeleteOnClose) && !qobject_cast<KMXCalculationMainwidget *>(w))
            w->close();
    g_pUserInfo->m_bLoginSuccess = false;
}

TEST(ShellCentrePagesUi, OpenActionErrorsShowOneNoticeAndFlowKindsWithoutAWindowAreLogged)
{
    shelltest::init();
    Page p;
    ModalLog modal([](QWidget *w) {
        w->close();
        return 0;
    });
    Q_EMIT g_pNoticeBoard->sig_popOpenActionError(3);
    EXPECT_TRUE(modal.windows.isEmpty());
    Q_EMIT g_pNoticeBoard->sig_popOpenActionError(15);
    Q_EMIT g_pNoticeBoard->sig_popOpenActionError(15);
    EXPECT_EQ(modal.classes, QStringList{"KMXBrokenNetWidget"});
    EXPECT_FALSE(p.page.isErrorNoticeArmed());

    // Nothing registered a window for these kinds yet: each says so in the log.
    const struct {
        void (KMXCalculationMainwidget::*slot)(const QString);
        const char *line;
    } kinds[] = {
        {&KMXCalculationMainwidget::slot_openValuationWidget, "KMXValuaWidget: the pricing-file flow window is not built yet"},
        {&KMXCalculationMainwidget::slot_openCaluaWidget, "KMXCaluaWidget: the civil-works flow window is not built yet"},
        {&KMXCalculationMainwidget::slot_openSteelWidget, "KMXSteelWidget: the rebar flow window is not built yet"},
    };
    for (const auto &k : kinds) {
        (p.page.*k.slot)(QStringLiteral("job-1"));
        EXPECT_TRUE(logText().contains(QLatin1String(k.line))) << k.line;
    }
    g_pFromOtherAppArg->m_strAppType = QStringLiteral("KCE");
    p.page.slot_openValuationWidget(QStringLiteral("job-2"));
    EXPECT_TRUE(logText().contains("KMXKCE5ValuaWidget: the pop-up pricing-file flow window is not built yet"));
    g_pFromOtherAppArg->m_strAppType = QStringLiteral("Whole");
}

TEST(ShellCentrePagesUi, TaxReformFilesStoreTheirFolderOnlyWhenItChanged)
{
    shelltest::init();
    QTemporaryDir stored, other;
    for (const QString &f : {stored.filePath("a.KCE5"), stored.filePath("b.KCE4"), other.filePath("c.KCE5")})
        touch(f);
    shelltest::writeConfig(QStringLiteral("[SelectFile]\nYGZPath=%1\n").arg(stored.path()).toUtf8());
    ReadConfigFile::getInstance()->m_strYGZPath = stored.path();
    QStringList handed;
    kshell::registerFlowWindow(kshell::FlowKind::TaxReform, [&](const QStringList &args) {
        handed = args;
        return nullptr;
    });
    Page p;
    auto iniBytes = [] {
        QFile f(g_strConfigFileName);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    const QByteArray before = iniBytes();
    {
        ModalLog modal([](QWidget *w) { return chooseFiles(w, {"a.KCE5", "b.KCE4"}); });
        p.click(p.page.m_ygzLabel);
        ASSERT_EQ(modal.classes, QStringList{"QFileDialog"});
    }
    EXPECT_EQ(handed, QStringList{stored.filePath("a.KCE5") + "|" + stored.filePath("b.KCE4")});
    EXPECT_EQ(iniBytes(), before);
    {
        ModalLog modal([&](QWidget *w) { return chooseFiles(w, {other.filePath("c.KCE5")}); });
        p.click(p.page.m_ygzLabel);
    }
    EXPECT_EQ(QSettings(g_strConfigFileName, QSettings::IniFormat).value("SelectFile/YGZPath").toString(), other.path());
    kshell::registerFlowWindow(kshell::FlowKind::TaxReform, {});

    // Without a host window the choice is logged and the user told what is missing; the
    // comparison's is logged.
    {
        ModalLog modal([&](QWidget *w) { return chooseFiles(w, {other.filePath("c.KCE5")}); });
        p.click(p.page.m_ygzLabel);
        ASSERT_EQ(modal.classes, (QStringList{"QFileDialog", "KMXBrokenNetWidget"}));
        auto *box = qobject_cast<KMXBrokenNetWidget *>(modal.windows.last());
        ASSERT_TRUE(box);
        EXPECT_EQ(box->textList(), (QStringList{"营改增转换组件尚未安装", "暂时无法转换所选的工程文件"}));
        p.click(p.page.m_rationCLabel);
    }
    EXPECT_TRUE(logText().contains("KMXYGZMainWidget: the tax-reform host window is not built yet"));
    EXPECT_TRUE(logText().contains("KMXHXDBMainWidget: the multi-project comparison window is not built yet"));
    shelltest::writeConfig("");
}

class ShellCentrePagesUiStack : public ::testing::Test {
protected:
    void SetUp() override
    {
        standin = startService();
        ASSERT_TRUE(standin);
        g_pUserInfo->m_bLoginSuccess = true;
        g_pUserInfo->m_strUserName = QStringLiteral("ÿÿ一");
        g_pUserInfo->m_strPassword = QStringLiteral("secret-password");
        g_pUserInfo->m_strGlobalId = QStringLiteral("g-1");
        g_pUserInfo->m_strTenantId = QStringLiteral("t-2001");
        g_pUserInfo->m_strLoginLocation = QStringLiteral("loc-1");
        g_pUserInfo->m_strAccessToken = demoAccessToken(*standin);
        main = std::make_unique<KMXMain>();
        centre = qobject_cast<KYJCenterWidget *>(main->centreWidget());
        ASSERT_TRUE(centre);
        main->show();
    }
    void TearDown() override
    {
        main.reset();
        g_pUserInfo->clear();
    }
    bool answered(const char *path, int count)
    {
        // The requests come from this thread's web views: the loop must run meanwhile.
        return spinUntil([&] {
            const QList<KWsRecordedRequest> got = standin->requests(QLatin1String(path));
            return got.size() >= count && got.at(count - 1).status != 0;
        });
    }
    std::unique_ptr<KWebServiceStandin> standin;
    std::unique_ptr<KMXMain> main;
    KYJCenterWidget *centre = nullptr;
};

TEST_F(ShellCentrePagesUiStack, OkOnTheMyIndicesPageBeforeAnyRefreshRunsTheLoggedInRefresh)
{
    g_pNoticeBoard->slot_openValmainwidget(1);
    ASSERT_EQ(centre->currentPage(), 1);
    centre->slot_webChanged(1, QStringLiteral("ok"));
    ASSERT_TRUE(answered("personal/navigation!nav.do", 1));
    ASSERT_TRUE(answered("personal/personal!querypages.do", 1));
    EXPECT_EQ(standin->requests("personal/navigation!nav.do").at(0).queryValue("tenantid"), QString("t-2001"));
    const KWsRecordedRequest personal = standin->requests("personal/personal!querypages.do").at(0);
    EXPECT_EQ(personal.status, 200);
    EXPECT_EQ(personal.credentialSent, QString("bearer"));
    EXPECT_TRUE(personal.credentialValid);
    // Base64 of the UTF-8 bytes, "+", "/" and "=" intact; no password and no token in the address.
    EXPECT_EQ(personal.queryValue("username"), QString("w7/Dv+S4gA=="));
    EXPECT_EQ(personal.queryValue("globalid"), QString::fromLatin1(QByteArray("g-1").toBase64()));
    EXPECT_EQ(personal.queryValue("currentLocation"), QString::fromLatin1(QByteArray("loc-1").toBase64()));
    for (const QByteArray &secret : {g_pUserInfo->m_strPassword.toUtf8().toBase64(), g_pUserInfo->m_strAccessToken.toUtf8(),
                                     g_pUserInfo->m_strAccessToken.toUtf8().toBase64(), QByteArray("password")})
        EXPECT_FALSE(personal.query.contains(secret)) << personal.query.constData();
    ASSERT_TRUE(spinUntil([&] { return evaluate(*centre->m_personalFrame, "document.title") == QString("我的指标库"); }));
    EXPECT_FALSE(centre->personalAddress().isEmpty());

    // A request for the help page while my indices show is not this page's.
    const int before = standin->requests().size();
    QSignalSpy help(centre->m_helpFrame->view(), &QWebView::loadStarted);
    QSignalSpy navigation(centre->m_navigationFrame->view(), &QWebView::loadStarted);
    QSignalSpy personalLoad(centre->m_personalFrame->view(), &QWebView::loadStarted);
    centre->slot_webChanged(2, standin->productUrl() + "member/index.html");
    // A load would start at the call or from what it posted.
    ASSERT_TRUE(ktest::afterPostedEvents());
    EXPECT_EQ(help.count() + navigation.count() + personalLoad.count(), 0);
    EXPECT_EQ(standin->requests().size(), before);
    EXPECT_EQ(centre->currentPage(), 1);
}

TEST_F(ShellCentrePagesUiStack, AnAddressForMyIndicesFromTheCalculationPageLoadsAndSwitchesThroughTheTitleBar)
{
    ASSERT_EQ(centre->currentPage(), 0);
    Q_EMIT g_pNoticeBoard->sig_webChanged(1, standin->productUrl() + "member/index.html");
    EXPECT_EQ(centre->currentPage(), 1);
    EXPECT_EQ(main->navigationState(), 1);
    ASSERT_TRUE(answered("member/index.html", 1));
    EXPECT_EQ(standin->requests("personal/personal!querypages.do").size(), 0);

    BrowserRecorder browser;
    centre->slot_urlChanged(QUrl(standin->productUrl() + "mci/ExprotExcel.do?a=1"));
    EXPECT_TRUE(browser.opened.isEmpty());
    centre->slot_urlChanged(QUrl(standin->productUrl() + "mci/exprotExcel.do?a=1"));
    EXPECT_EQ(browser.opened.size(), 1);
}

TEST_F(ShellCentrePagesUiStack, LoggingOutLoadsTheLoggedOutPages)
{
    // As 退出登录 leaves the account: logged out, its old token still held.
    g_pUserInfo->m_bLoginSuccess = false;
    Q_EMIT g_pNoticeBoard->sig_quitLogin();
    ASSERT_TRUE(answered("personal/personal!querypage1.do", 1));
    ASSERT_TRUE(answered("personal/navigation!nav.do", 1));
    EXPECT_EQ(standin->requests("personal/navigation!nav.do").at(0).queryValue("tenantid"), QString());
    EXPECT_EQ(standin->requests("personal/personal!querypage1.do").at(0).credentialSent, QString("none"));
}

} // namespace centrepages_test
