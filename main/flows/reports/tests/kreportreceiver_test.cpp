// The receiver with frames sent by a separate client process over the real window-message
// sockets, as the extraction library and the launcher send them.
#include "flows/kextractorbridge.h"
#include "ktestsupport.h"
#include "flows/kopenprojfile.h"
#include "flows/reports/kgetextractormessage.h"
#include "kflowstestapp.h"
#include "kflowstestworkers.h"
#include "kmxmain.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "kwebservicestandin.h"
#include "kwinmsg.h"
#include "noticeboard/noticeboard.h"
#include "service/kservicesettings.h"
#include "text/kgbkcodec.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QFileDialog>
#include <QJsonArray>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kreportreceiver_test {

namespace {

bool spinUntil(const std::function<bool()> &done, int ms = ktest::kEventWaitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

QString hex(const QByteArray &bytes) { return bytes.isEmpty() ? QStringLiteral("-") : QString::fromLatin1(bytes.toHex()); }
// A text as the library and the launcher send it: GBK with its zero counted.
QByteArray zt(const QString &text) { return kgbk::encode(text) + '\0'; }

// The client process; the test's event loop runs while it waits for each answer.
class Client {
public:
    Client()
    {
        m_process.start(QStringLiteral(KMX_REPORT_SENDER), QStringList());
        m_started = m_process.waitForStarted(ktest::kEventWaitMs);
    }
    ~Client()
    {
        m_process.write("quit\n");
        if (!m_process.waitForFinished(ktest::kEventWaitMs))
            m_process.kill();
        m_process.waitForFinished(ktest::kEventWaitMs);
    }
    QString ask(const QString &line)
    {
        if (!m_started)
            return QStringLiteral("not started");
        m_process.write(line.toLatin1() + '\n');
        if (!spinUntil([&] { return m_process.canReadLine(); }))
            return QStringLiteral("no answer");
        return QString::fromLatin1(m_process.readLine()).trimmed();
    }
    // "delivered 1" when the receiver handled it.
    QString send(const QString &title, quint32 message, quintptr wParam, quintptr tag, const QByteArray &data)
    {
        return ask(QStringLiteral("send %1 %2 %3 %4 %5")
                       .arg(hex(title.toUtf8()))
                       .arg(message)
                       .arg(wParam)
                       .arg(tag)
                       .arg(hex(data)));
    }
    QString copyData(const QString &title, quintptr code, const QByteArray &data, quintptr tag = 0)
    {
        return send(title, kwin::WM_COPYDATA, code, tag, data);
    }

private:
    QProcess m_process;
    bool m_started = false;
};

// What the receiver and a registered job said, in order.
struct Events {
    QStringList list;
    void watch(KGetExtractorMessage *r)
    {
        QObject::connect(r, &KGetExtractorMessage::sig_finalQuitApp, [this] { list << QStringLiteral("quit"); });
        QObject::connect(r, &KGetExtractorMessage::sig_extractorCheckData,
                         [this](const QString &id) { list << QStringLiteral("check:") + id; });
        QObject::connect(r, &KGetExtractorMessage::sig_popExtractorError,
                         [this](const QString &id, int code) { list << QStringLiteral("error:%1,%2").arg(id).arg(code); });
        QObject::connect(r, &KGetExtractorMessage::sig_sendCalStepNum, [this](const QString &id, int s, int p) {
            list << QStringLiteral("step:%1,%2,%3").arg(id).arg(s).arg(p);
        });
        QObject::connect(r, &KGetExtractorMessage::sig_updateWebView,
                         [this](const QString &id) { list << QStringLiteral("web:") + id; });
    }
    void watch(KOpenExtractorFile *job)
    {
        QObject::connect(job, &KOpenExtractorFile::sig_cancelExtractorThreadMsg,
                         [this](const QString &id) { list << QStringLiteral("end:") + id; });
    }
};

struct Receiver {
    KGetExtractorMessage receiver;
    Events events;
    Receiver()
    {
        for (const QString &title : KGetExtractorMessage::reportTitles())
            EXPECT_TRUE(receiver.listen(title)) << title.toStdString();
        qApp->installNativeEventFilter(&receiver);
        events.watch(&receiver);
    }
};

void resetRecord() { *g_pFromOtherAppArg = KFromOtherAppArgument(); }

// Project files the jobs are opened with; the bridge has no library, so only the names matter,
// but the file dialog wants them to exist.
QString fixture(const char *name)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(QLatin1String(name));
    QFile file(path);
    if (!file.exists() && file.open(QIODevice::WriteOnly))
        file.write("project");
    return path;
}

TEST(FlowsReportReceiver, FramesFromAnotherProcess)
{
    kflowstest::ensureApp();
    Receiver r;
    ASSERT_EQ(r.receiver.listeningTitles().size(), 4);
    // A job of this thread, so its end shows at once.
    KOpenExtractorFile job(nullptr, QString(), QStringLiteral("job1"), QStringLiteral("KRB"));
    g_hashExtractorFile.insert(QStringLiteral("job1"), &job);
    r.events.watch(&job);

    const QString floors = QStringLiteral(
        "{\"projid\":\"p9\",\"name\":\"一号楼\",\"floorarea\":\"600\",\"underarea\":\"400\",\"floor\":["
        "{\"floorname\":\"基础层\",\"area\":\"100\",\"Order\":0,\"ID\":11,\"pos\":0},"
        "{\"floorname\":\"首层\",\"area\":\"200\",\"Order\":1,\"ID\":12,\"pos\":1}]}");
    struct Case {
        const char *name;
        quint32 message;
        quintptr wParam;
        quintptr tag;
        QByteArray data;
        QString answer;
        QStringList events;
    };
    const quint32 cd = kwin::WM_COPYDATA;
    const Case cases[] = {
        {"the quit message", 0x1400, 0, 0, {}, "delivered 0", {"quit"}},
        {"another plain message", 0x0401, 5214, 0, {}, "delivered 0", {}},
        {"progress", cd, 5214, 0, zt("{\"projid\":\"u1\",\"step\":3,\"percent\":40}"), "delivered 1", {"step:u1,3,40"}},
        {"the tag is ignored", cd, 5214, 7, zt("{\"projid\":\"u1\",\"step\":0,\"percent\":1}"), "delivered 1", {"step:u1,0,1"}},
        {"fields of the wrong type read as empty and 0", cd, 5214, 0,
         zt("{\"projid\":5,\"step\":\"3\",\"percent\":40.7}"), "delivered 1", {"step:,0,40"}},
        {"an error without errorid ends the job", cd, 5213, 0, zt("{\"projid\":\"job1\"}"), "delivered 1",
         {"error:job1,0", "end:job1"}},
        {"an error of an unknown job ends nothing", cd, 5213, 0, zt("{\"projid\":\"nojob\",\"errorid\":4}"),
         "delivered 1", {"error:nojob,4"}},
        {"finished: the page first, then the end", cd, 5217, 0, zt("{\"projid\":\"job1\"}"), "delivered 1",
         {"web:job1", "end:job1"}},
        {"cancelled", cd, 5216, 0, zt("{\"projid\":\"job1\"}"), "delivered 1", {"end:job1"}},
        {"malformed JSON is not handled", cd, 5214, 0, zt("{\"projid\":"), "delivered 0", {}},
        {"without its terminator the last byte is lost", cd, 5214, 0, QByteArray("{\"projid\":\"u1\"}"),
         "delivered 0", {}},
        {"a JSON array is swallowed", cd, 5217, 0, zt("[\"job1\"]"), "delivered 1", {}},
        {"empty error report", cd, 5213, 0, {}, "delivered 0", {}},
        {"empty progress report", cd, 5214, 0, {}, "delivered 0", {}},
        {"empty check report", cd, 5215, 0, {}, "delivered 0", {}},
        {"empty cancel report", cd, 5216, 0, {}, "delivered 0", {}},
        {"empty finish report", cd, 5217, 0, {}, "delivered 0", {}},
        {"an empty hand-over", cd, 0, 0, {}, "delivered 1", {}},
        {"a second start's JSON", cd, 0, 10, QByteArray("{\"argc\":2,\"0\":\"KMXMain\",\"1\":\"a.KCE5\"} "),
         "delivered 1", {}},
        {"check data in GBK", cd, 5215, 0, zt(floors), "delivered 1", {"check:p9"}},
    };
    Client client;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        r.events.list.clear();
        resetRecord();
        // Every report title reaches the same handler.
        for (const QString &title : {KMXMain::mainWindowTitle(), kflows::rebarFlowTitle()}) {
            r.events.list.clear();
            EXPECT_EQ(client.send(title, c.message, c.wParam, c.tag, c.data), c.answer);
            EXPECT_EQ(r.events.list, c.events);
        }
        EXPECT_TRUE(g_pFromOtherAppArg->m_strAppType.isEmpty());
    }

    const KFloorFromExtractor *data = g_mapFloorFromExtractor.value(QStringLiteral("p9"));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_strProjName, QStringLiteral("一号楼"));
    ASSERT_EQ(data->m_lstFloors.size(), 2);
    EXPECT_EQ(data->m_lstFloors.at(0).m_strName, QStringLiteral("基础层"));
    EXPECT_EQ(data->m_lstFloors.at(1).m_nID, 12);
    delete g_mapFloorFromExtractor.take(QStringLiteral("p9"));

    // A header that declares more bytes than the sender wrote never becomes a message.
    r.events.list.clear();
    EXPECT_EQ(client.ask(QStringLiteral("cut %1 %2 5214 0 4096 %3")
                             .arg(hex(kflows::rebarFlowTitle().toUtf8()))
                             .arg(cd)
                             .arg(hex(zt("{\"projid\":\"cut\",\"step\":1,\"percent\":9}")))),
              QStringLiteral("cut"));
    EXPECT_EQ(client.copyData(kflows::rebarFlowTitle(), 5214, zt("{\"projid\":\"u2\",\"step\":1,\"percent\":9}")),
              QStringLiteral("delivered 1"));
    EXPECT_EQ(r.events.list, QStringList{QStringLiteral("step:u2,1,9")});
    g_hashExtractorFile.remove(QStringLiteral("job1"));
}

TEST(FlowsReportReceiver, DeclaredLengthsBeyondTheBytesAreNotRead)
{
    kflowstest::ensureApp();
    KGetExtractorMessage receiver;
    QSignalSpy steps(&receiver, &KGetExtractorMessage::sig_sendCalStepNum);
    const QByteArray report = zt("{\"projid\":\"u1\",\"step\":3,\"percent\":40}");
    EXPECT_FALSE(receiver.handleMessage(kwin::WM_COPYDATA, 5214, 0, report, report.size() + 1));
    EXPECT_FALSE(receiver.handleMessage(kwin::WM_COPYDATA, 5214, 0, report, -1));
    EXPECT_FALSE(receiver.handleMessage(kwin::WM_COPYDATA, 0, 0, zt("KRB|||a"), 1 << 20));
    EXPECT_EQ(steps.count(), 0);
    // A shorter declared length cuts the text there.
    EXPECT_TRUE(receiver.handleMessage(kwin::WM_COPYDATA, 5214, 0, report + "trailing", report.size()));
    EXPECT_EQ(steps.count(), 1);
}

// The global opener with pricing workers of the tests and no extraction library.
struct GlobalOpener {
    KOpenProjFile *opener;
    GlobalOpener()
    {
        kflowstest::ensureApp();
        g_strExtractorDllName = QStringLiteral("NoSuchExtractor.dll");
        opener = new KOpenProjFile;
        g_strExtractorDllName = QStringLiteral("MetricExtractor.dll");
        KOpenProjFile::setInstance(opener);
        kflows::setPricingWorkerMaker([this](const QStringList &files) {
            auto *w = new KFlowsTestPricingWorker(setCommonUuid(), files);
            pricingFiles << files;
            return kflows::JobWorker{w, w->m_uuid};
        });
        resetRecord();
    }
    ~GlobalOpener()
    {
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
        kflows::setPricingWorkerMaker({});
        delete opener;
        resetRecord();
    }
    QStringList pricingFiles;
};

TEST(FlowsReportReceiver, HandOverTexts)
{
    GlobalOpener global;
    Receiver r;
    QSignalSpy rebar(global.opener, &KOpenProjFile::sig_openKRBFileOk);
    QSignalSpy civil(global.opener, &KOpenProjFile::sig_openKVQFileOk);
    const QString facts4 = QStringLiteral("BuildArea:12.5|@|ProjType:住宅|#|高层|@|StructType:框架|@|KCECategory:k1");
    struct Case {
        const char *name;
        QString text;
        QString answer;
        QStringList record; // kind, path, extra1, extra2, tag, user, password
        QStringList pricing; // files opened as pricing jobs
        int rebarJobs;
        int civilJobs;
        double buildArea;
    };
    const QString many = QStringLiteral("KRB|||t|||/p/m.KRB12|||u|||pw") + QStringLiteral("|||x").repeated(3000);
    const Case cases[] = {
        {"no separator", "KCE", "delivered 1", {"", "", "", "", "", "", ""}, {}, 0, 0, 0},
        {"KCE with three items opens nothing", "KCE|||/p/a.KCE5|||e1", "delivered 0",
         {"KCE", "/p/a.KCE5", "e1", "", "", "", ""}, {}, 0, 0, 0},
        {"KCE with four items opens the file", "KCE|||/p/b.KCE5|||e1|||e2", "delivered 0",
         {"KCE", "/p/b.KCE5", "e1", "e2", "", "", ""}, {"/p/b.KCE5"}, 0, 0, 0},
        {"KCE with four items and no path", "KCE||||||e1|||e2", "delivered 0", {"KCE", "", "e1", "e2", "", "", ""},
         {}, 0, 0, 0},
        {"KCE with three facts opens without reading them", "KCE|||/p/c.KCE5|||e1|||e2|||BuildArea:3|@|x|@|y",
         "delivered 0", {"KCE", "/p/c.KCE5", "e1", "e2", "", "", ""}, {"/p/c.KCE5"}, 0, 0, 0},
        {"KCE with four facts reads them", "KCE|||/p/d.KCE5|||e1|||e2|||" + facts4, "delivered 1",
         {"KCE", "/p/d.KCE5", "e1", "e2", "", "", ""}, {"/p/d.KCE5"}, 0, 0, 12.5},
        {"KRB with four items stores them", "KRB|||tag|||/p/a.KRB12|||user1", "delivered 0",
         {"KRB", "/p/a.KRB12", "", "", "tag", "user1", ""}, {}, 0, 0, 0},
        {"KRB with the password opens a rebar job", "KRB|||tag|||/p/b.KRB12|||user1|||secret1", "delivered 1",
         {"KRB", "/p/b.KRB12", "", "", "tag", "user1", "secret1"}, {}, 1, 0, 0},
        {"KVQ opens a civil-works job", "KVQ|||tag|||/p/a.KVQ9|||user1|||secret1", "delivered 1",
         {"KVQ", "/p/a.KVQ9", "", "", "tag", "user1", "secret1"}, {}, 0, 1, 0},
        {"another kind opens nothing", "KXX|||tag|||/p/a|||user1|||secret1", "delivered 1",
         {"KXX", "/p/a", "", "", "tag", "user1", "secret1"}, {}, 0, 0, 0},
        {"empty items", "|||", "delivered 0", {"", "", "", "", "", "", ""}, {}, 0, 0, 0},
        {"thousands of items: the first five count", many, "delivered 1",
         {"KRB", "/p/m.KRB12", "", "", "t", "u", "pw"}, {}, 1, 0, 0},
    };
    Client client;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetRecord();
        global.pricingFiles.clear();
        rebar.clear();
        civil.clear();
        EXPECT_EQ(client.copyData(KMXMain::mainWindowTitle(), 0, zt(c.text)), c.answer);
        const KFromOtherAppArgument &a = *g_pFromOtherAppArg;
        EXPECT_EQ((QStringList{a.m_strAppType, a.m_strFilePath, a.m_strExtra1, a.m_strExtra2, a.m_strStartTag,
                               a.m_strUserName, a.m_strPassword}),
                  c.record);
        EXPECT_EQ(global.pricingFiles, c.pricing);
        EXPECT_EQ(rebar.count(), c.rebarJobs);
        EXPECT_EQ(civil.count(), c.civilJobs);
        EXPECT_EQ(a.m_dBuildArea, c.buildArea);
        if (c.buildArea > 0) {
            EXPECT_EQ(a.m_strProjType, QStringLiteral("住宅"));
            EXPECT_EQ(a.m_strProjTypeLevel2, QStringLiteral("高层"));
            EXPECT_EQ(a.m_strKCECategory, QStringLiteral("k1"));
        }
    }
    // The account never reaches the log.
    const QString log = kflowstest::logText();
    EXPECT_TRUE(log.contains(QStringLiteral("/p/b.KRB12")));
    EXPECT_FALSE(log.contains(QStringLiteral("secret1")));
    EXPECT_FALSE(log.contains(QStringLiteral("user1")));
}

// Accepts the next file dialog with the given file.
void answerFileDialog(const QString &path)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, path] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
        QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    });
    timer->start(20);
}

TEST(FlowsReportReceiver, HandOversAndReportsLeaveOneOpenerAndEndAJobOnce)
{
    GlobalOpener global;
    KWebServiceStandin standin;
    QString error;
    ASSERT_TRUE(standin.start(&error)) << error.toStdString();
    kce5settings::setAccountServiceUrl(standin.accountUrl());
    // The account check of an open request asks the stand-in about this login location.
    g_pUserInfo->m_strLoginLocation = QStringLiteral("flows-test-location");
    standin.addRoute(KWsService::Account, QStringLiteral("authorizing/authLocation"), "GET",
                     [](const KWsRecordedRequest &) {
                         return KWsReply::json(QJsonDocument(QJsonArray{QJsonObject{{"location", "flows-test-location"}}}));
                     });
    g_mapProjCategory.insert(QStringLiteral("0-住宅"), {QStringLiteral("高层")});

    Receiver r;
    QSignalSpy rebar(global.opener, &KOpenProjFile::sig_openKRBFileOk);
    QSignalSpy civil(global.opener, &KOpenProjFile::sig_openKVQFileOk);
    QSignalSpy civilOnBoard(g_pNoticeBoard, &NoticeBoard::sig_openKVQFileOk);
    Client client;
    const QString handOver = QStringLiteral("KRB|||tag|||%1|||user|||pw").arg(fixture("project.KRB"));
    EXPECT_EQ(client.copyData(kflows::rebarFlowTitle(), 0, zt(handOver)), QStringLiteral("delivered 1"));
    EXPECT_EQ(client.copyData(KMXMain::mainWindowTitle(), 0, zt(handOver)), QStringLiteral("delivered 1"));
    ASSERT_EQ(rebar.count(), 2);
    for (int i = 0; i < 2; ++i) {
        const QString id = rebar.at(i).at(0).toString();
        EXPECT_EQ(client.copyData(kflows::rebarFlowTitle(), 5216, zt(QStringLiteral("{\"projid\":\"%1\"}").arg(id))),
                  QStringLiteral("delivered 1"));
        EXPECT_TRUE(spinUntil([&] { return g_mapThread.value(id)->isFinished(); }));
    }

    // One open request through the centre: one account check, one dialog, one job.
    answerFileDialog(fixture("project.KVQ9"));
    Q_EMIT g_pNoticeBoard->sig_OpenKVQFile(1);
    ASSERT_TRUE(spinUntil([&] { return civilOnBoard.count() >= 1; }));
    spinUntil([] { return false; }, 300); // no time bound: no second job is to come; load cannot make one
    EXPECT_EQ(civil.count(), 1);
    EXPECT_EQ(civilOnBoard.count(), 1);
    EXPECT_EQ(standin.requests(QStringLiteral("authorizing/authLocation"), KWsService::Account).size(), 1);
    const QString job = civil.at(0).at(0).toString();
    KOpenExtractorFile *bridge = g_hashExtractorFile.value(job);
    ASSERT_NE(bridge, nullptr);
    EXPECT_EQ(bridge->kind(), QStringLiteral("KVQ"));
    EXPECT_EQ(bridge->filePath(), fixture("project.KVQ9"));

    // One report ends it once; a report of another job does not reach it.
    QObject context;
    int ends = 0;
    QObject::connect(bridge, &KOpenExtractorFile::sig_cancelExtractorThreadMsg, &context, [&](const QString &id) {
        EXPECT_EQ(id, job);
        ++ends;
    });
    EXPECT_EQ(client.copyData(kflows::civilFlowTitle(), 5213, zt(QStringLiteral("{\"projid\":\"%1\",\"errorid\":2}").arg(job))),
              QStringLiteral("delivered 1"));
    EXPECT_EQ(client.copyData(kflows::civilFlowTitle(), 5216, zt(QStringLiteral("{\"projid\":\"%1\"}").arg(rebar.at(0).at(0).toString()))),
              QStringLiteral("delivered 1"));
    ASSERT_TRUE(spinUntil([&] { return g_mapThread.value(job)->isFinished(); }));
    spinUntil([] { return false; }, 200); // no time bound: no second end is to come; load cannot make one
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(g_lstDelThreadID.contains(job));
    g_pUserInfo->m_strLoginLocation.clear();
    g_mapProjCategory.clear();
    standin.stop();
}

} // namespace

} // namespace kreportreceiver_test
