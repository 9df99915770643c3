// The message centre: the connect texts its callers use, the relays from job threads to the GUI
// thread, the slots that re-emit, and the login token it keeps for Global.
#include "noticeboard.h"

#include "global/kgetproxy.h"
#include "global/kglobalfuncs.h"
#include "global/kglobalvars.h"
#include "ktestsupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QThread>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace knoticeboard_test {

namespace {

void app() { ktest::application<QCoreApplication>("noticeboard_tests"); }

bool waitFor(const std::function<bool()> &done, int ms = ktest::kEventWaitMs)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// A job object living on a job thread, with the progress signal the jobs relay.
class Job : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void report(const QString &uuid, int step, int percent) { Q_EMIT sig_sendCalStepNum(uuid, step, percent); }
Q_SIGNALS:
    void sig_sendCalStepNum(const QString &uuid, int step, int percent);
};

// A window on the GUI thread that listens for its own job only.
class Listener : public QObject {
    Q_OBJECT
public:
    explicit Listener(const QString &uuid = QString()) : m_uuid(uuid) {}
    struct Call {
        QString uuid;
        int step;
        int percent;
        QThread *thread;
    };
    QList<Call> calls;
    int anyCount = 0;
public Q_SLOTS:
    void slot_sendCalStepNum(const QString &uuid, int step, int percent)
    {
        if (!m_uuid.isEmpty() && uuid != m_uuid)
            return;
        calls << Call{uuid, step, percent, QThread::currentThread()};
    }
    void slot_any() { ++anyCount; }

private:
    QString m_uuid;
};

// Every connect text the callers use, spelt as they spell it.
const char *const kSignals[] = {
    // account, quit, windows
    "sig_finalQuitApp()", "sig_quitApp()", "sig_closeMainWindows()", "sig_closeMainWindowsRequest()", "sig_quitUser()",
    "sig_quitLogin()", "sig_loginSuccess(bool)", "sig_loginPlaceOther(int)", "sig_reLoginOk(bool, int)",
    "sig_KCheckUserIsExist(bool,int)", "sig_girManShow()", "sig_networkOK(bool)", "sig_testProxyOk(bool)",
    "sig_loadUserIcon()", "sig_openLoadDlg()", "sig_openValmainwidget(int)", "sig_changedTitle(int)",
    "sig_widgetZoom(bool)", "sig_closePopDialog()", "sig_closeCheckok(bool)", "sig_closePopAdDialog()",
    "sig_webChanged(int,const QString &)", "sig_firstWebChanged()", "sig_updateWeb()", "sig_updateWebView()",
    "sig_updateWebView(const QString)", "sig_updateWebView(const QString )", "sig_KCE5CloseComfirmDlg(const QString&)",
    "sig_KCE5QuitComfirmDlg(const QString&)", "sig_valuaNoSave(const QString&)",
    "sig_changeResultTitleNum(const QString&, const QString &)", "sig_compareResultHttp(const QString&, const QString&)",
    "sig_selectProName(const QString&,const QString&,const QString&)", "sig_changedAreaNum(double)",
    "sig_killCenterItermFocus()",
    // jobs
    "sig_OpenKCE5File(int)", "sig_OpenKVQFile(int)", "sig_OpenKRBFile(int)", "sig_openCompare(int)",
    "sig_GetProjCityOK()", "sig_GetProjSpecialBQItemOK()", "sig_openKCE5FileOk(const QString)",
    "sig_openKVQFileOk(const QString)", "sig_openKRBFileOk(const QString)", "sig_popOpenActionError(int)",
    "sig_getFileDataOK(const QString&)", "sig_getQueryDataOK(const QString&)", "sig_nextGetQueryData(const QString&)",
    "sig_nextGetQueryData(QString)", "sig_startGetTemplate(const QString &)", "sig_getTemplateOk(const QString&)",
    "sig_matchCalcResultOK(const QString&)", "sig_startupLoadData(const QString )", "sig_getProblemDatas(const QString&)",
    "sig_getCheckDatas(const QString&)", "sig_calStartThread(const QString&)", "sig_stopCalculation(const QString &)",
    "sig_changeCalculation(const QString&,int)", "sig_clickedNextBtn(const QString&,int)",
    "sig_sendCalStepNum(const QString&,int,int)", "sig_sendCalStepNum(const QString &,int)",
    "sig_extractorCheckData(const QString&)", "sig_popExtractorError(const QString&, int)",
    "sig_popOpenKCE5FileError(const QString, const QString, int)", "sig_saveIndex(const QString&,const QString&)",
    "sig_quit(const QString)", "sig_closeChildCancelDlg(const QString&, QList<QString>)",
    "sig_quitChildCancelDlg(const QString&, QList<QString>)",
    // comparisons
    "sig_openCompareFileOk(const QString&, const QString&, const QString&, int)",
    "sig_startCompareProjThread(const QString &,const QString&,const QString&,int)",
    "sig_startCompareSingleFileOk(const QString&, const QString&, const QString&)",
    "sig_openCompareSingleFile(const QString&)", "sig_openCompareSingleFileOk(const QString &,const QString&,const QString&)",
    "sig_openCompareSingleFileFailed(const QString&)", "sig_popOpenCompareFileError(const QString&, const QString&, int, int)",
    "sig_nextGetCompareQueryData(const QString&, const QString&)", "sig_startGetCompareTemplate(const QString &, const QString&)",
    "sig_retryCompareStep(const QString&, const QString&)",
    "sig_getCompareQueryDataOK(const QString&, const QString&)",
    "sig_sendCompareCalStepNum(const QString&, const QString&, int, int)",
    "sig_quitCompareSingleThread(const QString&, const QString&)", "sig_quitCompareThread( const QString&)",
    "sig_quitCompareTabIsRunningThread(const QString&)", "sig_isRunningTread(const QString&,bool)",
    "sig_compareAllAnalysisEnd(const QString&)", "sig_endCopmpareWidget(const QString&)",
    "sig_startResultWidget(const QString&, const QString&)",
};

const char *const kSlots[] = {
    "slot_openValmainwidget(int)", "slot_sendCalStepNum(const QString&, int, int)", "slot_clickedNextBtn(const QString&,int)",
    "slot_loginSucess(bool)", "slot_popOpenKCE5FileError(const QString, const QString, int)", "slot_OpenKCE5File()",
    "slot_OpenKCE5File(int)", "slot_OpenKVQFile(int)", "slot_OpenKRBFile(int)", "slot_openKCE5FileOk(const QString)",
    "slot_loginToken(const QString&,int)", "slot_selectProName(const QString&,const QString&,const QString&)",
    "slot_getProjConstructMsg()", "slot_getProgressMsg()",
};

} // namespace

TEST(NoticeBoardConnectTexts, EveryCallersTextConnects)
{
    app();
    NoticeBoard centre;
    Listener listener;
    for (const char *text : kSignals) {
        const QByteArray signal = QByteArray("2") + text;
        // As a caller connects by text: to a slot of its own, and signal to signal.
        EXPECT_TRUE(QObject::connect(&centre, signal.constData(), &listener, SLOT(slot_any()))) << text;
        EXPECT_TRUE(QObject::connect(&centre, signal.constData(), &centre, signal.constData())) << text;
        QObject::disconnect(&centre, signal.constData(), &centre, signal.constData());
    }
    for (const char *text : kSlots) {
        const QByteArray normalized = QMetaObject::normalizedSignature(text);
        EXPECT_GE(centre.metaObject()->indexOfSlot(normalized.constData()), 0) << text;
    }
}

TEST(NoticeBoardRelayFromJobThread, ProgressReachesGuiListenersOnTheGuiThread)
{
    app();
    auto *centre = new NoticeBoard;
    g_pNoticeBoard = centre;
    QThread worker;
    Job job;
    job.moveToThread(&worker);
    // The job's own signal relayed to the centre's, as the job opener wires it.
    ASSERT_TRUE(QObject::connect(&job, SIGNAL(sig_sendCalStepNum(const QString&,int,int)), g_pNoticeBoard,
                                 SIGNAL(sig_sendCalStepNum(const QString&,int,int))));
    Listener first;
    Listener second;
    Listener other(QStringLiteral("u2"));
    for (Listener *l : {&first, &second, &other})
        ASSERT_TRUE(QObject::connect(g_pNoticeBoard, SIGNAL(sig_sendCalStepNum(const QString &,int, int)), l,
                                     SLOT(slot_sendCalStepNum(const QString &,int, int))));
    worker.start();
    QMetaObject::invokeMethod(&job, "report", Qt::QueuedConnection, Q_ARG(QString, QStringLiteral("u1")), Q_ARG(int, 3),
                              Q_ARG(int, 40));
    ASSERT_TRUE(waitFor([&] { return first.calls.size() == 1 && second.calls.size() == 1; }));
    for (Listener *l : {&first, &second}) {
        EXPECT_EQ(l->calls[0].uuid, QStringLiteral("u1"));
        EXPECT_EQ(l->calls[0].step, 3);
        EXPECT_EQ(l->calls[0].percent, 40);
        EXPECT_EQ(l->calls[0].thread, QCoreApplication::instance()->thread());
    }
    EXPECT_TRUE(other.calls.isEmpty());

    // A listener that goes away while connected is simply no longer called.
    {
        Listener gone;
        QObject::connect(g_pNoticeBoard, SIGNAL(sig_sendCalStepNum(const QString&,int,int)), &gone,
                         SLOT(slot_sendCalStepNum(const QString&,int,int)));
    }
    QMetaObject::invokeMethod(&job, "report", Qt::QueuedConnection, Q_ARG(QString, QStringLiteral("u2")), Q_ARG(int, 4),
                              Q_ARG(int, 100));
    ASSERT_TRUE(waitFor([&] { return other.calls.size() == 1; }));
    EXPECT_EQ(first.calls.size(), 2);
    EXPECT_EQ(other.calls[0].percent, 100);

    worker.quit();
    worker.wait();
    delete centre;
    EXPECT_EQ(g_pNoticeBoard, nullptr);
    EXPECT_EQ(kglobal::noticeBoardObject(), nullptr);
}

TEST(NoticeBoardRelayFromJobThread, CancelChainsCrossThreadsWithTheirList)
{
    app();
    NoticeBoard centre;
    QList<QString> seen;
    QString first;
    QObject::connect(&centre, &NoticeBoard::sig_quitChildCancelDlg, &centre, [&](const QString &uuid, QList<QString> rest) {
        first = uuid;
        seen = rest;
    });
    QThread worker;
    worker.start();
    QObject sender;
    sender.moveToThread(&worker);
    QMetaObject::invokeMethod(&sender, [&centre] {
        Q_EMIT centre.sig_quitChildCancelDlg(QStringLiteral("a"), QList<QString>{QStringLiteral("b"), QStringLiteral("c")});
    });
    ASSERT_TRUE(waitFor([&] { return !first.isEmpty(); }));
    EXPECT_EQ(first, QStringLiteral("a"));
    EXPECT_EQ(seen, (QList<QString>{QStringLiteral("b"), QStringLiteral("c")}));
    worker.quit();
    worker.wait();
}

TEST(NoticeBoardSlots, SlotsReEmitAndRequestsReachTheOpener)
{
    app();
    NoticeBoard centre;
    QStringList got;
    auto record = [&got](const QString &what) { got << what; };
    QObject::connect(&centre, &NoticeBoard::sig_openValmainwidget, [&](int p) { record(QStringLiteral("open %1").arg(p)); });
    QObject::connect(&centre, qOverload<const QString &, int, int>(&NoticeBoard::sig_sendCalStepNum),
                     [&](const QString &u, int s, int p) { record(QStringLiteral("step %1 %2 %3").arg(u).arg(s).arg(p)); });
    QObject::connect(&centre, &NoticeBoard::sig_clickedNextBtn, [&](const QString &u, int s) { record(QStringLiteral("next %1 %2").arg(u).arg(s)); });
    QObject::connect(&centre, &NoticeBoard::sig_loginSuccess, [&](bool ok) { record(QStringLiteral("login %1").arg(ok)); });
    QObject::connect(&centre, &NoticeBoard::sig_popOpenKCE5FileError,
                     [&](const QString &u, const QString &f, int t) { record(QStringLiteral("error %1 %2 %3").arg(u, f).arg(t)); });
    QObject::connect(&centre, &NoticeBoard::sig_OpenKCE5File, [&](int k) { record(QStringLiteral("kce %1").arg(k)); });
    QObject::connect(&centre, &NoticeBoard::sig_OpenKVQFile, [&](int k) { record(QStringLiteral("kvq %1").arg(k)); });
    QObject::connect(&centre, &NoticeBoard::sig_OpenKRBFile, [&](int k) { record(QStringLiteral("krb %1").arg(k)); });
    QObject::connect(&centre, &NoticeBoard::sig_openKCE5FileOk, [&](const QString &u) { record(QStringLiteral("ok %1").arg(u)); });
    QObject::connect(&centre, &NoticeBoard::sig_selectProName,
                     [&](const QString &u, const QString &n, const QString &p) { record(QStringLiteral("name %1 %2 %3").arg(u, n, p)); });

    centre.slot_openValmainwidget(2);
    centre.slot_sendCalStepNum(QStringLiteral("u1"), 3, 40);
    centre.slot_clickedNextBtn(QStringLiteral("u1"), 2);
    centre.slot_loginSucess(false);
    centre.slot_popOpenKCE5FileError(QStringLiteral("u1"), QStringLiteral("a.KCE5"), 4);
    centre.slot_OpenKCE5File();
    centre.slot_OpenKCE5File(5);
    centre.slot_OpenKVQFile(1);
    centre.slot_OpenKRBFile(2);
    centre.slot_openKCE5FileOk(QStringLiteral("u9"));
    centre.slot_selectProName(QStringLiteral("w"), QStringLiteral("住宅"), QStringLiteral("居住建筑"));
    EXPECT_EQ(got, (QStringList{QStringLiteral("open 2"), QStringLiteral("step u1 3 40"), QStringLiteral("next u1 2"),
                                QStringLiteral("login 0"), QStringLiteral("error u1 a.KCE5 4"), QStringLiteral("kce 0"),
                                QStringLiteral("kce 5"), QStringLiteral("kvq 1"), QStringLiteral("krb 2"),
                                QStringLiteral("ok u9"), QStringLiteral("name w 住宅 居住建筑")}));
}

TEST(NoticeBoardSlots, TheLoginTokenAndTheProxyAnswerGoThroughGlobal)
{
    app();
    NoticeBoard centre;
    // The token request relays to the centre's slot by text; Global hands the token out.
    centre.slot_loginToken(QStringLiteral("t"), 1);
    EXPECT_EQ(getLoginToken(), QStringLiteral("t"));

    QTcpServer proxy;
    ASSERT_TRUE(proxy.listen(QHostAddress::LocalHost, 0));
    QList<bool> answers;
    QObject::connect(&centre, &NoticeBoard::sig_testProxyOk, [&answers](bool ok) { answers << ok; });
    KGetProxy test(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.serverPort(), QString(), QString());
    test.slot_testProxyOk();
    ASSERT_TRUE(waitFor([&] { return !answers.isEmpty(); }));
    EXPECT_EQ(answers, QList<bool>{true});
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
}

} // namespace knoticeboard_test

#include "knoticeboard_test.moc"
