#include "kmxtasktestsupport.h"
#include "ktestsupport.h"

#include "storage/kmxdatastorage.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <memory>
#include <gtest/gtest.h>

namespace kmxtest {

void setUp()
{
    static QTemporaryDir runtime;
    ktest::application<QCoreApplication>(
        "extractor_tasks_tests", [] { qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8()); });
    kmxexports::InitializeData();
}

void tearDown()
{
    EXPECT_TRUE(waitIdle());
    kmxexports::UnInitilizeData();
    KMXPipeline() = DefaultPipeline();
    kmxreports::SetSendTimeout(30000);
    kmxtasks::SetThreadEndWait(-1);
}

QString fixture(const char *name) { return QStringLiteral(KMX_FIXTURES "/") + QString::fromUtf8(name); }

std::unique_ptr<KMXReportReceiver> receiver()
{
    static int n = 0;
    auto window = std::make_unique<KMXReportReceiver>(
        QStringLiteral("KMXTaskTests-%1-%2").arg(QCoreApplication::applicationPid()).arg(++n));
    EXPECT_TRUE(window->isRegistered());
    return window;
}

bool check(KMXReportReceiver &window, const char *projectId, const char *kind, const QString &path)
{
    return kmxexports::ProjectCheck(window.title().toUtf8().constData(), "http://127.0.0.1:9/", projectId, kind,
                                    path.toUtf8().constData());
}

bool start(const QByteArray &json) { return kmxexports::StartExtractor(json.constData()); }

bool waitIdle(int timeoutMs)
{
    return KMXReportReceiver::spinUntil([] { return kmxtasks::ThreadCount() == 0; }, timeoutMs);
}

TScriptWork::TScriptWork(const QByteArray &projectId, std::function<void(TKMXWork &)> script)
    : TKMXWork(projectId), m_script(std::move(script))
{
    Init();
}

void TScriptWork::Launch(const QByteArray &projectId, std::function<void(TKMXWork &)> script)
{
    auto work = std::make_unique<TScriptWork>(projectId, std::move(script));
    work->Start();
    work.release();
}

void TScriptWork::Run()
{
    m_script(*this);
    Finish(false);
}

} // namespace kmxtest
