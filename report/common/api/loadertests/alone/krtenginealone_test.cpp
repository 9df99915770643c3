// The loader from a copy of the library that has no engine beside it: only the environment
// variable can name one.
#include "krtengineloader.h"
#include "ktb/ktbexceptions.h"
#include "lib/klibraryloader.h"
#include <QFileInfo>
#include <QLibrary>
#include <gtest/gtest.h>

namespace krtenginealone_test {

TEST(KrtEngineLoaderFixtures, WithNoFileBesideTheModuleTheVariableLoadsTheEngine)
{
    // The folder is that of the module holding krt::initEngine, not that of the test program. The
    // same path must come back in the error text below, so it is built once and used for both.
    const QString beside = klib::moduleFolder(reinterpret_cast<const void *>(&krt::initEngine)) +
                           QStringLiteral("/libKRTEngine.so");
    ASSERT_FALSE(QFileInfo::exists(beside)) << qPrintable(beside);
    const QString good = QStringLiteral(KRT_TEST_ENGINE_DIR "/libkrttestengine_good.so");
    // An unset variable and an empty one both read as an empty array, so whether it was set is
    // kept apart from its value.
    const bool had = qEnvironmentVariableIsSet("KRTEngine.dll");
    const QByteArray saved = qgetenv("KRTEngine.dll");

    qunsetenv("KRTEngine.dll");
    try {
        krtEngine(QString());
        ADD_FAILURE() << "no engine, yet one loaded";
    } catch (const KVNException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("报表引擎文件 %1 不存在").arg(beside));
    }

    qputenv("KRTEngine.dll", good.toLocal8Bit());
    {
        KRTEngine engine = krtEngine(QString());
        EXPECT_FALSE(engine.isNull());
        // Opening a file that is already loaded gives the same library, so this reads the counter
        // of the loader's own load.
        QLibrary lib(good);
        auto loads = reinterpret_cast<int (*)()>(lib.resolve("krtTestLoads"));
        ASSERT_NE(loads, nullptr);
        EXPECT_EQ(loads(), 1);
    }
    EXPECT_EQ(krt::freeEngine(), good);

    if (had)
        qputenv("KRTEngine.dll", saved);
    else
        qunsetenv("KRTEngine.dll");
}

} // namespace krtenginealone_test
