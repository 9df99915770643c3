// The engine loader: path rules, the list of loaded engines, the version rule and its messages,
// with the suite's engine and small test engines loaded for real.
#include "ktbengineutils.h"
#include "ktbmodelinterfaces.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbengineloader_test {

namespace {
const QString kEngine = QStringLiteral(KTB_ENGINE_LIBRARY);
QString testEngine(const char *name) { return QStringLiteral(KTB_TEST_ENGINE_DIR "/libktbtestengine_") + QLatin1String(name) + ".so"; }

QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EKTBEngine &e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

struct Clean {
    Clean()
    {
        UnloadAllEngines();
        unsetenv("KTBEngine");
    }
    ~Clean()
    {
        UnloadAllEngines();
        unsetenv("KTBEngine");
    }
};
} // namespace

TEST(KTBEngineLoader, VersionsAreComparedNumberByNumber)
{
    struct Case {
        const char *version;
        bool accepted;
        int found, required;
    } cases[] = {
        {"2.5.12", true, 0, 0}, {"2.5.13", true, 0, 0}, {"3.0.5", true, 0, 0}, {"2.6", true, 0, 0},
        {"2.5.12.1", true, 0, 0}, {"2.5.11", false, 11, 12}, {"2.4.20", false, 4, 5}, {"1.0.99", false, 1, 2},
        {"2.5", false, 0, 12}, {"x.y.z", false, 0, 2}, {"", false, 0, 2},
    };
    for (const Case &c : cases) {
        int found = -1, required = -1;
        EXPECT_EQ(KTBEngineVersionAccepted(QString::fromLatin1(c.version), &found, &required), c.accepted) << c.version;
        if (!c.accepted) {
            EXPECT_EQ(found, c.found) << c.version;
            EXPECT_EQ(required, c.required) << c.version;
        }
    }
}

TEST(KTBEngineLoader, LoadsTheSuiteEngineOncePerFile)
{
    Clean clean;
    IKTBEngine *a = GetEngine(kEngine);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->version(), QStringLiteral("2.5.12"));
    IKTBModel *model = a->createModel(false, nullptr);
    ASSERT_NE(model, nullptr);
    model->Release();

    // A link to the same file is the same engine; the ".dll" name maps to the platform's.
    QTemporaryDir dir;
    const QString link = dir.path() + QStringLiteral("/libKTBEngine.so");
    ASSERT_TRUE(QFile::link(kEngine, link));
    IKTBEngine *b = GetEngine(dir.path() + QStringLiteral("/KTBEngine.dll"));
    EXPECT_EQ(a, b);
    b->Release();
    EXPECT_EQ(UnloadEngine(link), link);
    EXPECT_EQ(errorOf([&] { UnloadEngine(kEngine); }), QStringLiteral("平台引擎文件 %1 未注册").arg(kEngine));
    a->Release();
}

TEST(KTBEngineLoader, MessagesOfTheLoader)
{
    Clean clean;
    const QString missing = QDir::temp().absoluteFilePath(QStringLiteral("no-such-engine/libKTBEngine.so"));
    EXPECT_EQ(errorOf([&] { GetEngine(missing); }), QStringLiteral("平台引擎文件 %1 不存在").arg(missing));

    const QString old = testEngine("2511");
    EXPECT_EQ(errorOf([&] { GetEngine(old); }), QStringLiteral("平台引擎文件 %1 接口版本 11 与期望的版本 12 不匹配").arg(old));

    const QString noExport = testEngine("noexport");
    const QString message = errorOf([&] { GetEngine(noExport); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("创建引擎对象 %1 失败：").arg(noExport))) << message.toStdString();
    EXPECT_TRUE(message.contains(QLatin1String("_GetKTBEngine"))) << message.toStdString();

    QTemporaryDir dir;
    const QString notALibrary = dir.path() + QStringLiteral("/libKTBEngine.so");
    QFile f(notALibrary);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not an ELF file");
    f.close();
    EXPECT_TRUE(errorOf([&] { GetEngine(notALibrary); }).startsWith(QStringLiteral("初始化的平台引擎文件 %1 失败：").arg(notALibrary)));

    const QString never = testEngine("305");
    EXPECT_EQ(errorOf([&] { UnloadEngine(never); }), QStringLiteral("平台引擎文件 %1 未注册").arg(never));
    // Nothing stays listed after a failed creation.
    EXPECT_EQ(errorOf([&] { UnloadEngine(old); }), QStringLiteral("平台引擎文件 %1 未注册").arg(old));
}

TEST(KTBEngineLoader, TheDefaultEngineAndTheEnvironmentVariable)
{
    Clean clean;
    // The default file is missing: the environment variable names the engine.
    SetKTBEnginePresetPath(QStringLiteral("/no/such/folder/KTBEngine.dll"));
    const QString newer = testEngine("305");
    setenv("KTBEngine", QFile::encodeName(newer).constData(), 1);
    IKTBEngine *e = GetEngine();
    EXPECT_EQ(e->version(), QStringLiteral("3.0.5"));
    IKTBEngine *again = GetEngine();
    EXPECT_EQ(e, again);
    again->Release();
    // Unloading with no path takes the variable; the default engine stays.
    EXPECT_EQ(UnloadEngine(), newer);
    IKTBEngine *still = GetEngine();
    EXPECT_EQ(still, e);
    still->Release();
    e->Release();

    // Without the variable and without a preset, the engine beside this program is the default.
    UnloadAllEngines();
    unsetenv("KTBEngine");
    IKTBEngine *beside = GetEngine();
    EXPECT_EQ(beside->version(), QStringLiteral("2.5.12"));
    beside->Release();
    EXPECT_EQ(ResolveKTBEnginePath(QString()), QFileInfo(kEngine).absoluteFilePath());
}

TEST(KTBEngineLoader, TheLastHolderFreesTheLibrary)
{
    Clean clean;
    const QString path = testEngine("305");
    IKTBEngine *e = GetEngine(path);
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    auto references = reinterpret_cast<int32_t (*)()>(dlsym(handle, "TestEngineReferences"));
    ASSERT_NE(references, nullptr);
    EXPECT_EQ(references(), 1); // the proxy holds the engine once
    UnloadEngine(path);
    EXPECT_EQ(references(), 1); // the caller still holds the proxy
    e->Release();
    EXPECT_EQ(references(), 0);
    dlclose(handle);
}

} // namespace ktbengineloader_test
