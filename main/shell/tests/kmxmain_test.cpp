// The main window: navigation, dragging, Escape, the tray menus, the window messages it handles,
// the open-file routine and the close chain; the project frames.
#include "shellrecordingopener.h"
#include "ktestsupport.h"
#include "shelltestsupport.h"

#include "kmxmain.h"
#include "kmxproframe.h"
#include "kmxclicklabel.h"
#include "kshellwindows.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "kwinmsg.h"
#include "noticeboard.h"

#include <QAction>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QThread>

#include "widgets/kmxbrokennetwidget.h"

#include <gtest/gtest.h>

#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kmxmain_test {

namespace {

struct MainWindowTest : ::testing::Test {
    void SetUp() override
    {
        shelltest::init();
        g_pFromOtherAppArg->m_strAppType = QStringLiteral("Whole");
        g_pSetting->m_bMinToTray = false;
        g_mapThread.clear();
        g_lstDelThreadID.clear();
        g_hashSteelExtractorWidget.clear();
    }
    void TearDown() override
    {
        g_mapThread.clear();
        g_lstDelThreadID.clear();
        g_hashSteelExtractorWidget.clear();
    }
};

QStringList actionTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << action->text();
    return texts;
}

QByteArray handOver(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + ' ';
}

} // namespace

TEST_F(MainWindowTest, TheIndexSiteWithoutABrowserSaysSoInTheProgramsMessageBox)
{
    KMXMain window;
    window.show();
    QStringList asked;
    kshell::setUrlOpener([&](const QUrl &url) { return asked << url.toString(), false; });
    QStringList boxes;
    kshell::setModalAnswerer([&](QWidget *w) {
        if (auto *box = qobject_cast<KMXBrokenNetWidget *>(w))
            boxes << box->textList().join(QLatin1Char('|'));
        return 0;
    });
    QTest::mouseClick(window.m_skillBtn, Qt::LeftButton);
    kshell::setModalAnswerer({});
    kshell::setUrlOpener([](const QUrl &) { return true; });
    EXPECT_EQ(asked, QStringList{g_strServerUrl});
    EXPECT_EQ(boxes, QStringList{QStringLiteral("未找到可用的网页浏览器|请安装浏览器后再打开指标网")});
}

TEST_F(MainWindowTest, ShellMainWindowUiNavigationGoesThroughTheCentre)
{
    KMXMain window;
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("科尔万造价罗盘"));
    EXPECT_EQ(g_strReceiveMsgWindowName, QStringLiteral("科尔万造价罗盘"));
    EXPECT_EQ(window.size(), QSize(1002, 704));
    EXPECT_EQ(window.navigationState(), 0);
    QSignalSpy pages(g_pNoticeBoard, &NoticeBoard::sig_openValmainwidget);
    shelltest::takeUsageEvents();

    QTest::mouseClick(window.m_myObjectBtn, Qt::LeftButton);
    EXPECT_EQ(window.navigationState(), 1);
    // The index site opens in the browser: the highlight goes back to the page still shown.
    QTest::mouseClick(window.m_skillBtn, Qt::LeftButton);
    EXPECT_EQ(window.navigationState(), 1);
    QTest::mouseClick(window.m_calculateBtn, Qt::LeftButton);
    EXPECT_EQ(window.navigationState(), 0);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pages.at(0).at(0).toInt(), 1);
    EXPECT_EQ(pages.at(1).at(0).toInt(), 0);
    EXPECT_TRUE(window.m_calculateBtn->styleSheet().contains(QStringLiteral("object-select.png);}")));

    // A title change from the pages selects my indices whatever its argument.
    Q_EMIT g_pNoticeBoard->sig_changedTitle(5);
    EXPECT_EQ(window.navigationState(), 1);
    EXPECT_EQ(pages.size(), 3);
    EXPECT_EQ(shelltest::takeUsageEvents(), (QStringList{"myIndex", "zbwebsite", "calcular"}));

    // The bottom links run their windows modally; the buttons record their usage.
    QStringList modal;
    kshell::setModalAnswerer([&](QWidget *w) { return modal << QLatin1String(w->metaObject()->className()), 0; });
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("m_viewBtn")), Qt::LeftButton);
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("m_touchmeBtn")), Qt::LeftButton);
    kshell::setModalAnswerer({});
    EXPECT_EQ(modal, (QStringList{"KMXIderaWidget", "KMXTouchWidget"}));
    QTest::mouseClick(window.m_minButton, Qt::LeftButton);
    QTest::mouseClick(window.m_setButton, Qt::LeftButton);
    EXPECT_EQ(shelltest::takeUsageEvents(), (QStringList{"feedback", "connecttous", "main_minclick", "main_dropmenu"}));
    EXPECT_EQ(window.findChild<QPushButton *>(QStringLiteral("m_touchmeBtn"))->text(), QStringLiteral("联系我们"));
    EXPECT_EQ(window.findChild<QPushButton *>(QStringLiteral("m_viewBtn"))->text(), QStringLiteral("意见反馈"));
    EXPECT_EQ(window.iconLabel->text(), QStringLiteral("点击登录"));
}

TEST_F(MainWindowTest, ShellMainWindowUiDragStopsAtTheTopAndEscapeKeepsItOpen)
{
    KMXMain window;
    window.move(100, 100);
    window.show();
    const QPoint press(220, 50);
    QTest::mousePress(window.m_titleBar, Qt::LeftButton, Qt::NoModifier, press);
    ASSERT_TRUE(window.isDragging());
    const QPoint pressGlobal = window.m_titleBar->mapToGlobal(press);
    auto moveTo = [&](const QPoint &global) {
        QMouseEvent move(QEvent::MouseMove, window.mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &move);
    };
    moveTo(pressGlobal + QPoint(20, -50));
    EXPECT_EQ(window.pos(), QPoint(120, 50));
    moveTo(pressGlobal + QPoint(0, -1000));
    EXPECT_EQ(window.y(), -6);
    QTest::mouseRelease(window.m_titleBar, Qt::LeftButton, Qt::NoModifier, press);
    EXPECT_FALSE(window.isDragging());
    // Without a held button nothing moves.
    const QPoint before = window.pos();
    QMouseEvent idle(QEvent::MouseMove, QPointF(10, 10), QPointF(500, 500), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &idle);
    EXPECT_EQ(window.pos(), before);

    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(MainWindowTest, ShellMainWindowUiTrayMenuByStartKind)
{
    {
        KMXMain window;
        EXPECT_EQ(actionTexts(window.trayMenu()), (QStringList{"打开造价罗盘", "设置", "退出"}));
        EXPECT_EQ(window.trayIcon()->contextMenu(), window.trayMenu());
    }
    g_pFromOtherAppArg->m_strAppType = QStringLiteral("KCE");
    {
        KMXMain window;
        EXPECT_EQ(actionTexts(window.trayMenu()), (QStringList{"设置", "退出"}));
    }
    // A single click changes nothing; a double click shows the window.
    g_pFromOtherAppArg->m_strAppType = QStringLiteral("Whole");
    KMXMain window;
    window.hide();
    window.slot_TrayIcon_Activated(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(window.isVisible());
    window.slot_TrayIcon_Activated(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(MainWindowTest, WindowMessagesItHandles)
{
    RecordingOpener opener;
    KMXMain window;
    QTemporaryDir dir;
    const QString pricing = dir.filePath(QStringLiteral("a.KCE5"));
    const QString civil = dir.filePath(QStringLiteral("b.kvq10"));
    const QString text = dir.filePath(QStringLiteral("c.txt"));
    const QString bare = dir.filePath(QStringLiteral("d"));
    for (const QString &path : {pricing, civil, text, bare})
        QFile(path).open(QIODevice::WriteOnly);

    struct Case {
        quint32 message;
        quintptr wParam;
        quintptr tag;
        QByteArray bytes;
        bool handled;
        QStringList opened;
    };
    const Case cases[] = {
        {kwin::WM_COPYDATA, 0, 10, handOver({{"argc", 1}, {"0", "p"}}), true, {}},
        {kwin::WM_COPYDATA, 0, 9, handOver({{"argc", 2}, {"0", "p"}, {"1", pricing}}), false, {}},
        {kwin::WM_COPYDATA, 0, 11, handOver({{"argc", 2}, {"0", "p"}, {"1", pricing}}), false, {}},
        {kwin::WM_COPYDATA, 0, 0, handOver({{"argc", 2}, {"0", "p"}, {"1", pricing}}), false, {}},
        {kwin::WM_COPYDATA, 0, 10, handOver({{"argc", 2}, {"0", "p"}, {"1", pricing}}), true, {"KCE5:" + pricing}},
        {kwin::WM_COPYDATA, 0, 10, handOver({{"argc", 2}, {"0", "p"}, {"1", civil}}), true, {"KVQ:" + civil}},
        {kwin::WM_COPYDATA, 0, 10, handOver({{"argc", 2}, {"0", "p"}, {"1", text}}), true, {}},
        {kwin::WM_COPYDATA, 0, 10, handOver({{"argc", 2}, {"0", "p"}, {"1", bare}}), true, {}},
        {kwin::WM_COPYDATA, 0, 10, handOver({{"argc", 2}, {"0", "p"}, {"1", pricing + "x"}}), true, {}},
        {kwin::WM_COPYDATA, 0, 10, "not json", true, {}},
        {kwin::WM_COPYDATA, 0, 10, handOver({{"0", "p"}, {"1", pricing}}), true, {}},
        {kwin::WM_COPYDATA, 0, 10, handOver({{"argc", "2"}, {"1", pricing}}), true, {}},
        {kwin::WM_COPYDATA, 0, 10, handOver({{"argc", 2}, {"1", 5}}), true, {}},
        {kwin::WM_COPYDATA, 0, 10, handOver({{"argc", 1e300}, {"1", "KRB"}}), true, {}},
        {kwin::WM_COPYDATA, 0, 10, QByteArray(), true, {}},
        {0x1400, 0, 0, QByteArray(), false, {}},
        {3734, 8021, 0, QByteArray(), true, {}},
        {3734, 8020, 0, QByteArray(), false, {}},
    };
    for (const Case &c : cases) {
        opener.calls.clear();
        EXPECT_EQ(window.handleWindowMessage(c.message, c.wParam, c.tag, c.bytes), c.handled) << c.bytes.constData();
        EXPECT_EQ(opener.calls, c.opened) << c.bytes.constData();
    }
}

TEST_F(MainWindowTest, SuffixRulesOfTheOpenFileRoutine)
{
    RecordingOpener opener;
    QTemporaryDir dir;
    struct Case {
        const char *name;
        QStringList kinds;
    };
    const Case cases[] = {
        {"a.KCE5", {"KCE5"}}, {"a.khn", {"KCE5"}}, {"a.kzt3", {"KCE5"}}, {"a.KVQ10", {"KVQ"}},
        {"a.krb", {"KRB"}},   {"a.kcekvq", {"KCE5", "KVQ"}}, {"a.txt", {}}, {"noext", {}}, {"kce.dir.txt", {}},
    };
    for (const Case &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile(path).open(QIODevice::WriteOnly);
        opener.calls.clear();
        kshell::openHandedFile(path);
        QStringList expected;
        for (const QString &kind : c.kinds)
            expected << kind + QLatin1Char(':') + path;
        EXPECT_EQ(opener.calls, expected) << c.name;
    }
    opener.calls.clear();
    kshell::openHandedFile(dir.filePath(QStringLiteral("missing.KCE5")));
    kshell::openHandedFile(dir.path());
    EXPECT_TRUE(opener.calls.isEmpty());
}

TEST_F(MainWindowTest, QuantityHandOverIsLoggedWithoutTheAccount)
{
    const QByteArray bytes = handOver({{"argc", 6}, {"0", "p"}, {"1", "KVQ"}, {"2", "tag"}, {"3", "/x/a.kvq"}, {"4", "alice"}, {"5", "s3cret"}});
    const QString logged = kshell::handOverLogText(bytes);
    EXPECT_FALSE(logged.contains(QStringLiteral("alice")));
    EXPECT_FALSE(logged.contains(QStringLiteral("s3cret")));
    EXPECT_TRUE(logged.contains(QStringLiteral("/x/a.kvq")));
    const QByteArray pricing = handOver({{"argc", 2}, {"0", "p"}, {"1", "/x/a.KCE5"}});
    EXPECT_EQ(kshell::handOverLogText(pricing), QString::fromUtf8(pricing));
}

TEST_F(MainWindowTest, CloseAsksTheRunningJobsOneByOne)
{
    KMXMain window;
    window.show();
    QSignalSpy ask(g_pNoticeBoard, &NoticeBoard::sig_closeChildCancelDlg);
    QSignalSpy quit(g_pNoticeBoard, &NoticeBoard::sig_quitApp);

    // Two jobs, one already ending, no quantity window.
    g_mapThread.insert(QStringLiteral("job-a"), nullptr);
    g_mapThread.insert(QStringLiteral("job-b"), nullptr);
    g_lstDelThreadID.append(QStringLiteral("job-a"));
    QTest::mouseClick(window.m_closeButton, Qt::LeftButton);
    ASSERT_EQ(ask.size(), 1);
    EXPECT_EQ(ask.at(0).at(0).toString(), QStringLiteral("job-b"));
    EXPECT_TRUE(ask.at(0).at(1).value<QList<QString>>().isEmpty());
    EXPECT_EQ(quit.size(), 0);
    EXPECT_TRUE(window.isVisible());

    // A quantity window that has not saved is asked after the jobs.
    g_hashSteelExtractorWidget.insert(QStringLiteral("qty-1"), QStringLiteral("false"));
    g_hashSteelExtractorWidget.insert(QStringLiteral("qty-2"), QStringLiteral("true"));
    QTest::mouseClick(window.m_closeButton, Qt::LeftButton);
    ASSERT_EQ(ask.size(), 2);
    EXPECT_EQ(ask.at(1).at(0).toString(), QStringLiteral("job-b"));
    EXPECT_EQ(ask.at(1).at(1).value<QList<QString>>(), QList<QString>{QStringLiteral("qty-1")});

    // Every job already ending: closing quits at once.
    g_hashSteelExtractorWidget.clear();
    g_lstDelThreadID.append(QStringLiteral("job-b"));
    QTest::mouseClick(window.m_closeButton, Qt::LeftButton);
    EXPECT_EQ(ask.size(), 2);
    EXPECT_EQ(quit.size(), 1);
    EXPECT_FALSE(window.isVisible());
    const QStringList log = readTxtFile(g_strLogPathFileName);
    EXPECT_TRUE(log.contains(QStringLiteral("KMXMain-close()-g_mapThread size")));
}

TEST_F(MainWindowTest, CloseWithoutJobsQuitsAndMinimiseToTrayKeepsTheProgram)
{
    KMXMain window;
    window.show();
    QSignalSpy quit(g_pNoticeBoard, &NoticeBoard::sig_quitApp);
    g_pSetting->m_bMinToTray = true;
    QTest::mouseClick(window.m_closeButton, Qt::LeftButton);
    EXPECT_EQ(quit.size(), 0);
    // No tray here: the window is minimised rather than lost.
    EXPECT_EQ(QSystemTrayIcon::isSystemTrayAvailable(), !window.isVisible());
    g_pSetting->m_bMinToTray = false;
    window.showNormal();
    g_hashSteelExtractorWidget.insert(QStringLiteral("qty-1"), QStringLiteral("false"));
    QTest::mouseClick(window.m_closeButton, Qt::LeftButton);
    EXPECT_EQ(quit.size(), 1);
    EXPECT_TRUE(g_hashSteelExtractorWidget.isEmpty());
    Q_EMIT g_pNoticeBoard->sig_closeMainWindows();
    EXPECT_EQ(quit.size(), 2);
}

TEST_F(MainWindowTest, CloseWithAComparisonRunningEndsItAndQuits)
{
    KMXMain window;
    window.show();
    QSignalSpy quit(g_pNoticeBoard, &NoticeBoard::sig_quitApp);
    QSignalSpy ended(g_pNoticeBoard, &NoticeBoard::sig_quitCompareThread);
    QSignalSpy asked(g_pNoticeBoard, &NoticeBoard::sig_closeChildCancelDlg);
    QThread comparison;
    g_mapThread.insert(QStringLiteral("cmp-1"), &comparison);
    g_mapCompareThread.insert(QStringLiteral("cmp-1"), QHash<QString, QThread *>{{QStringLiteral("p1"), &comparison}});
    QTest::mouseClick(window.m_closeButton, Qt::LeftButton);
    g_mapCompareThread.remove(QStringLiteral("cmp-1"));
    ASSERT_EQ(ended.size(), 1);
    EXPECT_EQ(ended.at(0).at(0).toString(), QStringLiteral("cmp-1"));
    EXPECT_EQ(asked.size(), 0);
    EXPECT_EQ(quit.size(), 1);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(MainWindowTest, TheHandOverWindowLivesWithTheMainWindow)
{
    EXPECT_EQ(kwin::findWindow(QStringLiteral("KMXMain")), kwin::HWND(0));
    {
        RecordingOpener opener;
        KMXMain window;
        const kwin::HWND handle = kwin::findWindow(QStringLiteral("KMXMain"));
        ASSERT_NE(handle, kwin::HWND(0));
        const kwin::SendResult sent = kwin::sendCopyData(handle, 0, 10, handOver({{"argc", 2}, {"0", "p"}, {"1", "/nothing/here.KCE5"}}));
        EXPECT_TRUE(sent.delivered());
        EXPECT_TRUE(sent.handled);
    }
    EXPECT_EQ(kwin::findWindow(QStringLiteral("KMXMain")), kwin::HWND(0));
}

TEST_F(MainWindowTest, FirstShowOpensTheCommandLineFileOnce)
{
    RecordingOpener opener;
    KMXMain window;
    EXPECT_TRUE(window.isFirstShowPending());
    window.show();
    EXPECT_FALSE(window.isFirstShowPending());
    window.hide();
    window.show();
    // The test program has no argument 1, so nothing opens.
    EXPECT_TRUE(opener.calls.isEmpty());
}

TEST(ShellProjectFrames, NamesInRowsOfThree)
{
    shelltest::init();
    const QStringList seven = {"a", "b", "c", "d", "e", "f", "g"};
    KMXProFrame frame(QStringLiteral("u1"), seven, QStringLiteral("parent"));
    const auto labels = frame.findChildren<KMXClickLabel *>();
    ASSERT_EQ(labels.size(), 7);
    EXPECT_EQ(frame.height(), 100);
    EXPECT_EQ(frame.width(), 440);
    EXPECT_EQ(labels.at(0)->pos(), QPoint(20, 10));
    EXPECT_EQ(labels.at(4)->pos(), QPoint(168, 40));
    EXPECT_EQ(labels.at(6)->pos(), QPoint(20, 70));

    KMXNProFrame narrow(QStringLiteral("u2"), seven, QStringLiteral("parent"));
    EXPECT_EQ(narrow.height(), 100);
    EXPECT_EQ(narrow.width(), 340);
    EXPECT_EQ(narrow.findChildren<KMXClickLabel *>().at(5)->pos(), QPoint(220, 35));

    KMXProFrame empty(QStringLiteral("u3"), {}, QString());
    EXPECT_EQ(empty.height(), 10);
    EXPECT_TRUE(empty.findChildren<KMXClickLabel *>().isEmpty());

    QSignalSpy selected(g_pNoticeBoard, &NoticeBoard::sig_selectProName);
    QTest::mouseClick(labels.at(4), Qt::LeftButton);
    QTest::mouseClick(labels.at(4), Qt::RightButton);
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.at(0), (QList<QVariant>{"u1", "e", "parent"}));
}

TEST_F(MainWindowTest, AccountPopUpStaysWhileThePointerMovesOntoIt)
{
    g_pUserInfo->m_bLoginSuccess = true;
    KMXMain window;
    window.move(50, 40);
    window.show();
    QWidget *popup = window.accountPopup();
    ASSERT_NE(popup, nullptr);
    QEvent enter(QEvent::Enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(window.m_avatarArea, &enter);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->pos(), window.pos() + QPoint(34, 90));
    QCoreApplication::sendEvent(window.m_avatarArea, &leave);
    const QPointer<QTimer> closing = window.pendingCloseTimer();
    ASSERT_NE(closing, nullptr);
    QCoreApplication::sendEvent(popup, &enter);
    EXPECT_EQ(window.pendingCloseTimer(), nullptr);
    // The close it had pending goes with its timer: nothing is left that could close the pop-up.
    ASSERT_TRUE(ktest::waitFor([&] { return closing.isNull(); }));
    EXPECT_TRUE(popup->isVisible());
    QCoreApplication::sendEvent(popup, &leave);
    EXPECT_FALSE(popup->isVisible());

    // Leaving the avatar without reaching the pop-up closes it, once its timer has run.
    QCoreApplication::sendEvent(window.m_avatarArea, &enter);
    QCoreApplication::sendEvent(window.m_avatarArea, &leave);
    ASSERT_NE(window.pendingCloseTimer(), nullptr);
    EXPECT_EQ(window.pendingCloseTimer()->interval(), 200);
    ASSERT_TRUE(ktest::waitFor([&] { return !popup->isVisible(); }));
    EXPECT_EQ(window.pendingCloseTimer(), nullptr);
    g_pUserInfo->m_bLoginSuccess = false;
}

} // namespace kmxmain_test
