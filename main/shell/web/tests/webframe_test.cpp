// The web frame against the stand-in: page commands through the bridge, links, the token
// hand-off, downloads and what a page of a foreign host can (not) do.
#include "shelltestsupport.h"
#include "shellwebtestsupport.h"
#include "ktestsupport.h"

#include "kshellwindows.h"
#include "web/kmxsavecomfirmdlg.h"
#include "web/kpagecommand.h"
#include "web/webframe.h"
#include "web/webpage.h"
#include "web/webview.h"
#include "widgets/kmxbrokennetwidget.h"

#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "noticeboard.h"

#include <QDir>
#include <QLabel>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QNetworkRequest>
#include <QPalette>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>
#include <QWebFrame>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace webframe_test {

using namespace shellwebtest;

namespace {

// Every signal the frame sends, as "name:argument|argument".
struct FrameSignals {
    QStringList log;
    QObject context;  // the connections end with the log
    explicit FrameSignals(WebFrame &f)
    {
        // Copied into each connection with its pointer to this object, so a FrameSignals must not
        // be moved or copied while the frame can send.
        auto add = [this](const QString &line) { log.append(line); };
        QObject::connect(&f, &WebFrame::sig_webChanged, &context, [add](int i, const QString &u) { add(QStringLiteral("webChanged:%1|%2").arg(i).arg(u)); });
        QObject::connect(&f, &WebFrame::sig_saveIndex, &context, [add](const QString &a, const QString &b) { add("saveIndex:" + a + "|" + b); });
        QObject::connect(&f, &WebFrame::sig_closePopAdDialog, &context, [add] { add("closePopAdDialog"); });
        QObject::connect(&f, &WebFrame::sig_firstWebChanged, &context, [add] { add("firstWebChanged"); });
        QObject::connect(&f, &WebFrame::sig_KCE5CloseComfirmDlg, &context, [add](const QString &a) { add("closeConfirm:" + a); });
        QObject::connect(&f, &WebFrame::sig_KCE5QuitComfirmDlg, &context, [add](const QString &a) { add("quitConfirm:" + a); });
        QObject::connect(&f, &WebFrame::sig_changeResultTitleNum, &context, [add](const QString &a, const QString &b) { add("titleNum:" + a + "|" + b); });
        QObject::connect(&f, &WebFrame::sig_valuaNoSave, &context, [add](const QString &a) { add("noSave:" + a); });
        QObject::connect(&f, &WebFrame::sig_compareResultHttp, &context, [add](const QString &a, const QString &b) { add("compare:" + a + "|" + b); });
    }
};

class ShellWebBridge : public ::testing::Test {
protected:
    void SetUp() override
    {
        standin = startService();
        ASSERT_TRUE(standin);
        // The limit is shared by the whole program and may have been made small by a test before.
        kshellweb::setDownloadLimit(0);
        // Logged in, but with no token set: requests go out without a credential unless a test
        // fills m_strAccessToken.
        g_pUserInfo->m_bLoginSuccess = true;
        frame = std::make_unique<WebFrame>(QString());
        frame->resize(900, 600);
        frame->show();
    }
    void TearDown() override
    {
        frame.reset();
        g_pUserInfo->m_bLoginSuccess = false;
        g_pUserInfo->m_strAccessToken.clear();
    }
    QString page(const QString &name) { return standin->productUrl() + "bridge/command.html?name=" + name; }
    // Loads the command's page and clicks its button.
    void send(const QString &name)
    {
        // A failed ASSERT returns from send() alone. Callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE so that the test stops as well.
        ASSERT_TRUE(load(*frame, page(name))) << name.toStdString();
        clickElement(*frame, "#kws-send");
        // The page's script sends in the click; what the frame relays after it has had its turn.
        ASSERT_TRUE(ktest::afterPostedEvents());
    }

    std::unique_ptr<KWebServiceStandin> standin;
    std::unique_ptr<WebFrame> frame;
    // Takes the browser opens in every test of the fixture, so that no link starts a real browser.
    BrowserRecorder browser;
};

// Answers a save dialog with the path (after noting the name it proposed), anything else with 0.
struct SaveAnswer {
    QString proposed;
    QString path;
    QStringList filters;
    // Runs as the answer of a ModalLog; its result is what the modal call returns to the frame.
    int operator()(QWidget *w)
    {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        if (!dialog)
            return 0;
        filters = dialog->nameFilters();
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        proposed = edit ? edit->text() : QString();
        // An empty path stands for a cancelled dialog. The name and the filters have been noted by
        // then, so they can be checked in that case too.
        if (path.isEmpty())
            return 0;
        edit->setText(path);
        // Called by name because QFileDialog::accept() is protected, and directly so that result()
        // is set when it is read.
        QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
        return dialog->result();
    }
};

// The texts of all boxes in the order they were run, one entry per line: a single box with two
// lines gives two entries. Windows of another class and windows already gone, which are null here,
// are passed over by the cast.
QStringList boxLines(const ModalLog &modal)
{
    QStringList lines;
    for (QWidget *w : modal.windows)
        if (auto *box = qobject_cast<KMXBrokenNetWidget *>(w))
            lines << box->textList();
    return lines;
}

// The tips of the boxes' second lines: the whole path of a saved file.
QStringList boxTips(const ModalLog &modal)
{
    QStringList tips;
    for (QWidget *w : modal.windows)
        if (auto *box = qobject_cast<KMXBrokenNetWidget *>(w))
            tips << box->m_secondLabel->toolTip();
    return tips;
}

} // namespace

TEST_F(ShellWebBridge, EachCommandPageSendsItsSignalsAndTheCentreRelaysThem)
{
    const QString server = standin->productUrl();
    // The ids are taken in their order and the "x=1" between them is skipped: the signals below
    // carry c1 and then c2, each with the whole address.
    const QString compare = server + "mci/mci-compare!compareResult.do?tenantid=t-2001&compareid=c1&x=1&compareid=c2";
    const struct {
        const char *page;
        QStringList expected;
    } cases[] = {
        {"hxdb", {"compare:c1|" + compare, "compare:c2|" + compare}},
        {"changewarningnums", {"titleNum:job-uuid-1|7"}},
        {"saveMciOk0", {}},
        {"unknown", {"webChanged:1|" + server + "personal/other.do?a=1"}},
        {"login", {}},
        {"success", {"saveIndex:p1|success"}},
    };
    // Given no answer function, so a window that is run is recorded and returns 0.
    ModalLog modal;
    // Spans the whole table. Only the "success" row saves an index, so a single relay is expected
    // at the end.
    QSignalSpy relayed(g_pNoticeBoard, &NoticeBoard::sig_saveIndex);
    for (const auto &c : cases) {
        // A new log for each page; what the row before sent does not count.
        FrameSignals sent(*frame);
        ASSERT_NO_FATAL_FAILURE(send(QLatin1String(c.page)));
        EXPECT_EQ(sent.log, c.expected) << c.page;
        // Tells a command that relays nothing from a page without a command: for "login" and
        // "saveMciOk0" the text was there and the frame still sent no signal.
        EXPECT_EQ(evaluate(*frame, "GetPopUrl()").isEmpty(), false) << c.page;
    }
    // Logged in, "login" opened nothing; every signal also went out through the centre.
    EXPECT_TRUE(modal.windows.isEmpty()) << modal.classes.join(',').toStdString();
    ASSERT_EQ(relayed.count(), 1);
    EXPECT_EQ(relayed.at(0).at(0).toString(), QString("p1"));

    // The same page with the login state turned round now has to open the login window.
    g_pUserInfo->m_bLoginSuccess = false;
    ASSERT_NO_FATAL_FAILURE(send("login"));
    EXPECT_EQ(modal.classes, QStringList{"KMXUserLoadWidget"});
    // The answer left the window alive, so it is deleted here. An entry whose window is already
    // gone is null, and deleting null does nothing.
    qDeleteAll(modal.windows);
}

TEST_F(ShellWebBridge, TheScriptSeesOnlyTheBridgeAndAForeignHostSeesNothing)
{
    ASSERT_TRUE(load(*frame, page("success")));
    EXPECT_EQ(evaluate(*frame, "typeof QtWindow.slot_popQtWin"), QString("function"));
    EXPECT_NE(evaluate(*frame, "typeof QtWindow.sig_saveIndex"), QString("undefined"));
    // The frame's own slots, and two that any QWidget has: close() and setStyleSheet() would be
    // callable if the bridge were the widget itself.
    for (const char *hidden : {"slot_openUrl", "slot_linkUrl", "slot_httpFinished", "slot_getLoginTokenSCC", "close", "setStyleSheet"})
        EXPECT_EQ(evaluate(*frame, QStringLiteral("typeof QtWindow.%1").arg(hidden)), QString("undefined")) << hidden;
    // A page may emit the listed signals itself.
    FrameSignals own(*frame);
    // A signal of the bridge is a function to the script, and calling it emits the signal.
    evaluate(*frame, "QtWindow.sig_valuaNoSave('u-1')");
    EXPECT_EQ(own.log, QStringList{"noSave:u-1"});

    KWebServiceStandin foreign;
    ASSERT_TRUE(foreign.start());
    FrameSignals sent(*frame);
    ASSERT_TRUE(load(*frame, foreign.productUrl() + "bridge/command.html?name=success"));
    EXPECT_EQ(evaluate(*frame, "typeof window.QtWindow"), QString("undefined"));
    // The foreign page's script still runs and sets its command text, as the next check shows;
    // what it lacks is the object to send it through.
    clickElement(*frame, "#kws-send");
    EXPECT_EQ(evaluate(*frame, "GetPopUrl()"), QString("success|@||@|p1"));
    // Even a call that reached the frame would not act for that page.
    frame->slot_popQtWin();
    ASSERT_TRUE(ktest::afterPostedEvents());
    // Covers both ways at once: the click in the foreign page and the direct call of the slot.
    EXPECT_TRUE(sent.log.isEmpty()) << sent.log.join(',').toStdString();

    // The bridge is given for each page anew: having been on a foreign host does not keep it from
    // the service's next page.
    ASSERT_TRUE(load(*frame, page("success")));
    EXPECT_EQ(evaluate(*frame, "typeof window.QtWindow"), QString("object"));
}

TEST_F(ShellWebBridge, LinksLoadInPlaceOrGoToTheBrowserWithATokenOnlyForTheService)
{
    g_pUserInfo->m_strAccessToken = demoAccessToken(*standin);
    g_pUserInfo->m_strTenantId = QStringLiteral("t-2001");
    ASSERT_FALSE(g_pUserInfo->m_strAccessToken.isEmpty());
    const QString links = standin->productUrl() + "bridge/links.html";
    ASSERT_TRUE(load(*frame, links));

    clickElement(*frame, "#new-window");
    ASSERT_TRUE(spinUntil([&] { return browser.opened.size() == 1; }));
    EXPECT_EQ(browser.opened.at(0), QUrl("http://127.0.0.1:9/elsewhere.html"));
    // The view has not moved: a link for a new window goes to the browser and leaves the page
    // where it is.
    EXPECT_EQ(frame->view()->url(), QUrl(links));

    clickElement(*frame, "#token-twice");
    ASSERT_TRUE(spinUntil([&] { return browser.opened.size() == 2; }));
    EXPECT_FALSE(browser.opened.at(1).toString().contains("logintoken"));
    // No login token was asked for, so this link reached the browser without a hand-off.
    EXPECT_EQ(standin->requests("account/logintoken/", KWsService::Account).size(), 0);

    clickElement(*frame, "#token");
    ASSERT_TRUE(spinUntil([&] { return browser.opened.size() == 3; }));
    // The opens add up over the test: index 2 is the third one, after "#new-window" and
    // "#token-twice".
    const QUrl handed = browser.opened.at(2);
    const QString text = handed.toString();
    EXPECT_TRUE(text.startsWith(standin->productUrl() + "cas!clientToWebByLoginToken.do?logintoken=")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("&tenantid=t-2001&jumpUrl=member/index.html")) << text.toStdString();
    // What travels in the address is the login token, and the service still accepts it when the
    // browser gets it.
    EXPECT_TRUE(standin->isValidLoginToken(QUrlQuery(handed).queryItemValue("logintoken")));
    // The access token went in a header only.
    for (const KWsRecordedRequest &r : standin->requests())
        EXPECT_FALSE(QString::fromLatin1(r.rawPath + r.query).contains(g_pUserInfo->m_strAccessToken)) << r.rawPath.constData();

    // The same token link on a foreign host opens without any token.
    KWebServiceStandin foreign;
    ASSERT_TRUE(foreign.start());
    ASSERT_TRUE(load(*frame, foreign.productUrl() + "bridge/links.html"));
    const int tokenRequests = standin->requests().size();
    clickElement(*frame, "#token");
    ASSERT_TRUE(spinUntil([&] { return browser.opened.size() == 4; }));
    EXPECT_EQ(browser.opened.at(3), QUrl(foreign.productUrl() + "cas!clientToWebByLoginToken.do?jumpUrl=member/index.html"));
    EXPECT_EQ(standin->requests().size(), tokenRequests);

    // A main-frame link loads in the view itself.
    ASSERT_TRUE(load(*frame, links));
    // Watched from before the click: the load may end while the click is still being delivered.
    QSignalSpy loaded(&*frame, &WebFrame::sig_loadwebfinished);
    clickElement(*frame, "#in-place");
    // wait() returns on a further signal only, so a load that has already ended has to be looked
    // for first.
    ASSERT_TRUE(!loaded.isEmpty() || loaded.wait(ktest::kEventWaitMs));
    EXPECT_TRUE(loaded.first().at(0).toBool());
    EXPECT_EQ(frame->view()->url(), QUrl(standin->productUrl() + "bridge/command.html?name=success"));
    // Still the four opens from above: a link that loads in place does not go to the browser as
    // well.
    EXPECT_EQ(browser.opened.size(), 4);
}

TEST_F(ShellWebBridge, APopCommandDownloadsTheCutAddressUnderTheProposedNameAndSaysWhereItWent)
{
    QTemporaryDir dir;
    SaveAnswer save{QString(), dir.filePath("report.xls")};
    // Holds save by reference, so changing save.path further down changes the answer to the next
    // dialog.
    ModalLog modal([&](QWidget *w) { return save(w); });
    ASSERT_NO_FATAL_FAILURE(send("pop"));
    // The proposal is the "projname" value of the address, percent-decoded; its encoded form
    // stands in the query checked below.
    EXPECT_EQ(save.proposed, QString("一号楼"));
    ASSERT_TRUE(spinUntil([&] { return !frame->isDownloading(); }));
    QFile file(save.path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Ten characters 2000 times, 20000 bytes in all, so a body cut short anywhere shows.
    EXPECT_EQ(file.readAll(), QByteArray("0123456789").repeated(2000));
    const QList<KWsRecordedRequest> got = standin->requests("bridge/report.xls");
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got.at(0).rawPath, QByteArray("/kmx/bridge/report.xls"));
    // The query ends after the project name: the "personFlag" and "type" fields of the page's
    // command are cut off before the request.
    EXPECT_EQ(got.at(0).query, QByteArray("mcisingleprojid=p9&projname=%E4%B8%80%E5%8F%B7%E6%A5%BC"));
    // The saved file is the only one in the folder, so no temporary file of the download is left
    // beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"report.xls"});
    // The box says where the file went: its name, its folder, the whole path as the tip.
    ASSERT_EQ(boxLines(modal).size(), 2);
    EXPECT_EQ(boxLines(modal).at(0), QStringLiteral("report.xls"));
    EXPECT_TRUE(boxLines(modal).at(1).startsWith(QStringLiteral("文件夹：/tmp"))) << boxLines(modal).at(1).toStdString();
    EXPECT_EQ(boxTips(modal), QStringList{QDir::toNativeSeparators(save.path)});
    // The boxes stay alive after the download, and the frame is used again below. Other entries,
    // such as the save dialog, are not this loop's to delete.
    for (QWidget *w : modal.windows)
        if (qobject_cast<KMXBrokenNetWidget *>(w))
            delete w;
    // The entries of the deleted boxes are null by now; an empty list lets the next download be
    // judged by its own windows.
    modal.windows.clear();

    // Cancelling the dialog fetches nothing.
    save.path.clear();
    ASSERT_NO_FATAL_FAILURE(send("pop"));
    EXPECT_FALSE(frame->isDownloading());
    // The one request is that of the first download: the dialog comes before the fetch, so a
    // cancelled one never reaches the service.
    EXPECT_EQ(standin->requests("bridge/report.xls").size(), 1);

    // A workbook by default: a name typed without extension is saved as ".xlsx".
    save.path = dir.filePath("second");
    ASSERT_NO_FATAL_FAILURE(send("pop"));
    ASSERT_TRUE(spinUntil([&] { return !frame->isDownloading(); }));
    ASSERT_FALSE(save.filters.isEmpty());
    EXPECT_TRUE(save.filters.first().contains("(*.xlsx)")) << save.filters.first().toStdString();
    // entryList() sorts by name, which puts "report.xls" before "second.xlsx" whatever the order
    // of saving.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"report.xls", "second.xlsx"}));
    // The tip carries the path really written, with the extension that was added and not the name
    // as typed.
    EXPECT_EQ(boxTips(modal), QStringList{QDir::toNativeSeparators(dir.filePath("second.xlsx"))});
    for (QWidget *w : modal.windows)
        if (qobject_cast<KMXBrokenNetWidget *>(w))
            delete w;
}

TEST_F(ShellWebBridge, AFailedDownloadLeavesNoFileAndSaysSo)
{
    // A short time-out, so that the case without a reply ends after 400 ms and not after the
    // default 30 seconds.
    shelltest::writeConfig("[Network]\nWebRequestTimeoutMs=400\n");
    // A KPageNetwork takes its time-out in its constructor, so the frame is made anew after the
    // configuration has been written.
    frame = std::make_unique<WebFrame>(QString());
    frame->resize(900, 600);
    frame->show();
    const struct {
        const char *what;
        const char *page;
        // Puts the row's fault in place; a row whose page already fails by itself has an empty
        // one.
        std::function<void()> arrange;
    } cases[] = {
        {"status 500", "pop", [&] { standin->scriptFault("bridge/report.xls", KWsFault::Http500); }},
        {"an HTML page with 200", "html", [] {}},
        {"a connection closed after the headers", "pop", [&] { standin->scriptFault("bridge/report.xls", KWsFault::CloseAfterHeaders, 2); }},
        {"no reply within the time-out", "pop", [&] { standin->scriptFault("bridge/report.xls", KWsFault::Never); }},
        {"a body above the limit", "pop", [] { kshellweb::setDownloadLimit(4096); }},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        SaveAnswer save{QString(), dir.filePath("report.xls")};
        ModalLog modal([&](QWidget *w) { return save(w); });
        // Comes before the click, because the download request can follow as soon as the command
        // is sent.
        c.arrange();
        ASSERT_NO_FATAL_FAILURE(send(QLatin1String(c.page)));
        ASSERT_TRUE(spinUntil([&] { return !frame->isDownloading(); })) << c.what;
        // Hidden files are listed too, so a partial file under a name with a leading dot would be
        // found.
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()) << c.what;
        // The user reads the same two lines whatever the cause; neither the status nor the limit
        // is mentioned.
        EXPECT_EQ(boxLines(modal), (QStringList{"下载失败", "请检查网络连接后重试"})) << c.what;
        // Undoes what the row arranged, limit or fault, before the next row starts. Under a limit
        // of 0 the 20000-byte report of the test above is saved whole.
        kshellweb::setDownloadLimit(0);
        standin->clearFaults();
        for (QWidget *w : modal.windows)
            if (qobject_cast<KMXBrokenNetWidget *>(w))
                delete w;
    }
    // Takes the 400 ms back, so that later tests run with the default time-out.
    shelltest::writeConfig("");
}

TEST(ShellWebBridgeCommands, TextsReadIntoActions)
{
    const QString server = QStringLiteral("http://s/");
    // In the first "Pop" row the address ends before "&personFlag=1", and "A%2Fb" decodes to
    // "A/b", whose separator becomes "_": the name is "A_b". The second row has the two fields the
    // other way round, is cut at "&type=2" and proposes an empty name, as its address has no
    // project.
    const struct {
        QString text;
        // Commands are matched with their case: "Pop" downloads, while "pop" falls to WebChanged.
        // A lone "|@|" is a command with an empty name and goes the same way. "saveMciOk2" without
        // a field 3 is None, whereas "saveMciOk1" accepts an empty one.
        KPageCommand::Action action;
        QString url;
        // An id may be empty: in the "hxdb" row the piece "compareid=" adds an empty entry, and
        // "compareid=compareid=b" gives "b".
        QStringList values;
    } cases[] = {
        {"", KPageCommand::None, "", {}},
        {"Pop no separator", KPageCommand::None, "", {}},
        {"Pop|@| a/b.do?qtyprojid=q1&projname=A%2Fb&personFlag=1&type=2", KPageCommand::Download,
         "http://s/a/b.do?qtyprojid=q1&projname=A%2Fb", {"A_b"}},
        {"Pop|@|a.do?x=1&type=2&personFlag=1", KPageCommand::Download, "http://s/a.do?x=1", {""}},
        {"ADDLOG|@| detail ", KPageCommand::AddLog, "http://s/detail", {"detail"}},
        {"error|@||@|u9", KPageCommand::SaveIndex, "http://s/", {"u9", "error"}},
        {"saveMciOk1|@||@||@|", KPageCommand::CloseConfirm, "http://s/", {""}},
        {"saveMciOk2|@||@||@|u3|@|extra", KPageCommand::NoSave, "http://s/", {"u3"}},
        {"saveMciOk2|@||@|", KPageCommand::None, "http://s/", {}},
        {"hxdb|@|x?compareid=a&compareid=&y&compareid=compareid=b", KPageCommand::CompareResult,
         "http://s/x?compareid=a&compareid=&y&compareid=compareid=b", {"", "b"}},
        {"pop|@|x", KPageCommand::WebChanged, "http://s/x", {}},
        {"|@|", KPageCommand::WebChanged, "http://s/", {}},
    };
    for (const auto &c : cases) {
        const KPageCommand got = kshellweb::parsePageCommand(c.text, server);
        EXPECT_EQ(got.action, c.action) << c.text.toStdString();
        // After None the address and the values are not compared, so what such a row lists for
        // them has no effect.
        if (c.action == KPageCommand::None)
            continue;
        EXPECT_EQ(got.url, c.url) << c.text.toStdString();
        EXPECT_EQ(got.values, c.values) << c.text.toStdString();
    }
}

TEST_F(ShellWebBridge, TheSaveVeilClosesOnThePagesQuitCommand)
{
    // On the stack, so it outlives the veil's use here and deletes the veil as its child at the
    // end of the test.
    QWidget owner;
    owner.resize(996, 712);
    owner.show();
    auto *veil = new KMXSaveComfirmDlg(&owner);
    veil->move(6, 6);
    veil->show();
    // The owner's size less 6 on every side: 996 - 12 = 984 and 712 - 12 = 700, which matches the
    // move to (6, 6).
    EXPECT_EQ(veil->size(), QSize(984, 700));
    EXPECT_EQ(veil->m_innerFrame->size(), QSize(542, 475));
    EXPECT_EQ(veil->palette().color(QPalette::Window), QColor(100, 100, 100, 50));
    QWebFrame *page = veil->m_webFrame->page()->mainFrame();
    // Only the horizontal bar is switched off; the vertical one is needed for the scrolling
    // checked below.
    EXPECT_EQ(page->scrollBarPolicy(Qt::Horizontal), Qt::ScrollBarAlwaysOff);
    ASSERT_TRUE(load(*veil->m_webFrame, standin->productUrl() + "mci/mci-review!initSaveDialogInfo.do?mcisingleprojid=p1"));
    // A page taller than the frame scrolls to its buttons.
    if (page->contentsSize().height() > veil->m_webFrame->height()) {
        EXPECT_GT(page->scrollBarMaximum(Qt::Vertical), 0);
        page->setScrollBarValue(Qt::Vertical, page->scrollBarMaximum(Qt::Vertical));
        EXPECT_GT(page->scrollBarValue(Qt::Vertical), 0);
    }
    // The page's second button: "saveMciOk0" with the project in field 3.
    veil->m_webFrame->runJavaScript("document.querySelectorAll('.kws-commands button')[1].click()");
    // Waited for, since the quit command need not have come back to the veil by the time the
    // script call returns.
    EXPECT_TRUE(spinUntil([&] { return !veil->isVisible(); }));
    // The closed veil still exists as the owner's child: closing hides it and does not delete it.
    EXPECT_EQ(veil->parentWidget(), &owner);
}

} // namespace webframe_test

namespace webframe_test {

// A page the service does not answer: the program's page in Chinese instead of the engine's
// English one, its 刷新 asks for the page again as first asked (its header with it), and a button
// given by the owner runs its page command. A page of another page's address cannot use them.
TEST_F(ShellWebBridge, APageTheServiceDoesNotAnswerSaysSoInChineseAndItsButtonsAskAgain)
{
    // Taken while the service still runs; once it is stopped there is nobody to issue one.
    const QString token = demoAccessToken(*standin);
    // Kept for the restart: the failure page asks for the address it failed on, which includes the
    // port.
    const quint16 port = standin->port();
    const QString address = standin->productUrl() + "personal/personal!querypages.do";
    QNetworkRequest request{QUrl(address)};
    request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
    standin->stop();
    QSignalSpy failed(frame->page(), &WebPage::loadFailed);
    frame->loadRequest(request);
    // Waits for the failure page itself, because the end of the load need not mean that it is
    // already shown.
    ASSERT_TRUE(spinUntil([&] { return frame->page()->showsFailurePage(); }));
    // One failed load and one signal: putting the program's page in its place does not count as
    // another failure.
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.at(0).at(0).toUrl(), QUrl(address));
    const QString text = frame->page()->mainFrame()->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("无法连接科尔万指标服务"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("服务没有应答（连接被拒绝）"))) << text.toStdString();
    // A word of the engine's English message, which must not show through.
    EXPECT_FALSE(text.contains("Failed")) << text.toStdString();
    EXPECT_EQ(evaluate(*frame, "document.getElementsByTagName('button')[0].textContent"), QStringLiteral("刷新"));

    // Back on its address: 刷新 brings the page, with the account's token in its header.
    QString error;
    ASSERT_TRUE(standin->start(&error)) << error.toStdString();
    // On another port the button would ask an address where nobody listens, so the test stops
    // here.
    ASSERT_EQ(standin->port(), port);
    clickElement(*frame, "button");
    ASSERT_TRUE(spinUntil([&] { return frame->page()->mainFrame()->toPlainText().contains(QStringLiteral("我的指标库")); }))
        << frame->page()->mainFrame()->toPlainText().toStdString();
    EXPECT_FALSE(frame->page()->showsFailurePage());
    const QList<KWsRecordedRequest> asked = standin->requests("personal/personal!querypages.do");
    // A single request reaches the restarted service, the one the button made; the first attempt
    // found no listener.
    ASSERT_EQ(asked.size(), 1);
    // This test puts no token in g_pUserInfo, so the header can only come from the request as
    // first made: its header is repeated along with its address.
    EXPECT_EQ(asked.first().credentialSent, QStringLiteral("bearer"));
    EXPECT_TRUE(asked.first().credentialValid);

    // The owner's buttons run their page commands.
    frame->page()->setFailureButtons({{QStringLiteral("我的指标库"), QStringLiteral("golist|@|")}, {QStringLiteral("刷新"), QStringLiteral("ReFreshTab1|@|")}});
    standin->stop();
    frame->loadUrl(address);
    ASSERT_TRUE(spinUntil([&] { return frame->page()->showsFailurePage(); }));
    // Made once the failure page is up, so the log holds only what the two clicks cause.
    FrameSignals sent(*frame);
    clickElement(*frame, "button:nth-of-type(1)");
    clickElement(*frame, "button:nth-of-type(2)");
    EXPECT_TRUE(spinUntil([&] { return sent.log.size() == 2; }));
    // "golist" arrives as webChanged with "ok" and "ReFreshTab1" as firstWebChanged, in the order
    // of the clicks.
    EXPECT_EQ(sent.log, (QStringList{"webChanged:1|ok", "firstWebChanged"}));
    // The rest of the test needs a page that the service really delivers.
    ASSERT_TRUE(standin->start(&error)) << error.toStdString();

    // A service page cannot reach the program through the failure page's addresses.
    ASSERT_TRUE(load(*frame, page("pop")));
    // The two signals of the failure page's buttons must not end the wait below.
    sent.log.clear();
    // The navigation is decided before a timer the page starts after asking for it: once the
    // page's own signal from that timer comes, the address has had its chance.
    frame->runScript("location.href = 'kmxcommand:ReFreshTab1%7C%40%7C';"
                     "setTimeout(function () { QtWindow.sig_valuaNoSave('after'); }, 0);");
    ASSERT_TRUE(spinUntil([&] { return !sent.log.isEmpty(); }));
    // Had the address been taken as a command, "firstWebChanged" would stand in the log too.
    EXPECT_EQ(sent.log, QStringList{"noSave:after"});
}

} // namespace webframe_test
