// A pricing job as the user opens it: the pricing dialog, sample.KCE5 chosen, the real pricing
// processor reading it on its own thread, the stand-in service on 127.0.0.1, and the quit held
// until the job was told to quit.
#include "flows/kopenprojfile.h"
#include "kflowstestapp.h"
#include "kmxreportreceiver.h"
#include "kwebservicestandin.h"

#include "global/kglobalvars.h"
#include "noticeboard/noticeboard.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kflowspricing_test {

TEST(FlowsOpenerPricingJob, SampleChosenInTheDialogIsReadOnItsOwnThreadAndTheQuitWaitsForIt)
{
    kflowstest::ensureApp();
    KWebServiceStandin standin;
    ASSERT_TRUE(standin.start());
    g_strServerUrl = standin.productUrl();
    g_mapProjCity.insert(QStringLiteral("flows"), QStringLiteral("flows"));
    g_strExtractorDllName = QStringLiteral("NoSuchExtractor.dll");
    KOpenProjFile opener;
    g_strExtractorDllName = QStringLiteral("MetricExtractor.dll");
    kflows::setStoredFolder(0, QStringLiteral(KMX_PRICING_FIXTURES));

    QStringList order;
    bool threadRunningAtOpen = true;
    QObject::connect(&opener, &KOpenProjFile::sig_openKCE5FileOk, [&](const QString &uuid) {
        order << QStringLiteral("open");
        QThread *t = g_mapThread.value(uuid);
        threadRunningAtOpen = t && t->isRunning();
    });
    // The centre outlives the test: the listener, made after what it fills, goes before it.
    QObject orderListener;
    QObject::connect(g_pNoticeBoard, &NoticeBoard::sig_getFileDataOK, &orderListener,
                     [&](const QString &) { order << QStringLiteral("data"); });
    QSignalSpy opened(g_pNoticeBoard, &NoticeBoard::sig_openKCE5FileOk);
    QSignalSpy errors(g_pNoticeBoard, &NoticeBoard::sig_popOpenKCE5FileError);
    QSignalSpy quits(g_pNoticeBoard, &NoticeBoard::sig_finalQuitApp);

    // The user picks the sample and accepts.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("\"sample.KCE5\""));
        QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    });
    timer->start(20);
    opener.slot_openKCE5File();

    ASSERT_EQ(opened.count(), 1);
    const QString uuid = opened.at(0).at(0).toString();
    EXPECT_FALSE(threadRunningAtOpen);
    ASSERT_TRUE(KMXReportReceiver::spinUntil([&] { return order.contains(QStringLiteral("data")); }, ktest::kEventWaitMs));
    EXPECT_EQ(order, (QStringList{QStringLiteral("open"), QStringLiteral("data")}));
    EXPECT_TRUE(errors.isEmpty());
    ASSERT_TRUE(g_mapThread.value(uuid));
    EXPECT_TRUE(g_mapThread.value(uuid)->isRunning());

    // The quit waits for the job.
    Q_EMIT g_pNoticeBoard->sig_quitApp();
    EXPECT_EQ(quits.count(), 0);
    Q_EMIT g_pNoticeBoard->sig_quit(uuid);
    EXPECT_EQ(quits.count(), 1);
    ASSERT_TRUE(KMXReportReceiver::spinUntil([&] { return g_mapThread.value(uuid)->isFinished(); }));
    opener.deleteFinishedJobs();
    EXPECT_FALSE(g_mapThread.contains(uuid));
    EXPECT_FALSE(g_pMapThreadData->contains(uuid));
    g_mapProjCity.clear();
    g_lstDelThreadID.clear();
}

} // namespace kflowspricing_test
