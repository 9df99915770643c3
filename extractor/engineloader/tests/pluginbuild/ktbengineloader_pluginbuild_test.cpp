// The plug-in's build of the engine loader: any engine version loads, the empty path gives one
// process-wide loader object apart from the per-path list, and the messages name the binding.
#include "ktbengineutils.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <dlfcn.h>
#include <functional>
#include <gtest/gtest.h>
#include <stdlib.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbengineloader_pluginbuild_test {

namespace {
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
    Clean() { reset(); }
    ~Clean() { reset(); }
    static void reset()
    {
        UnloadAllEngines();
        SetKTBEnginePresetPath(QString());
        unsetenv("KTBEngine");
    }
};

// References the loader holds on the test engine of the path (the library is loaded).
int referencesOf(const QString &path)
{
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return -1;
    auto references = reinterpret_cast<int32_t (*)()>(dlsym(handle, "TestEngineReferences"));
    const int n = references ? references() : -1;
    dlclose(handle);
    return n;
}
} // namespace

TEST(KTBEngineLoaderPluginBuild, LoadsEveryEngineVersion)
{
    Clean clean;
    for (const char *name : {"2511", "305"}) {
        IKTBEngine *e = nullptr;
        EXPECT_EQ(errorOf([&] { e = GetEngine(testEngine(name)); }), QStringLiteral("(no error)")) << name;
        if (e)
            e->Release();
    }
    // The suite's engine loads as well.
    IKTBEngine *suite = GetEngine(QStringLiteral(KTB_ENGINE_LIBRARY));
    EXPECT_EQ(suite->version(), QStringLiteral("2.5.12"));
    suite->Release();
}

TEST(KTBEngineLoaderPluginBuild, HandsOutOneLoaderForTheEmptyPath)
{
    Clean clean;
    // "KTBEngine" names a copy of an old engine in a temporary folder; the preset file is missing.
    QTemporaryDir dir;
    const QString copy = dir.path() + QStringLiteral("/libKTBEngine.so");
    ASSERT_TRUE(QFile::copy(testEngine("2511"), copy));
    SetKTBEnginePresetPath(QStringLiteral("/no/such/folder/KTBEngine.dll"));
    setenv("KTBEngine", QFile::encodeName(copy).constData(), 1);

    IKTBEngine *a = GetEngine();
    IKTBEngine *b = GetEngine();
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->version(), QStringLiteral("2.5.11"));
    EXPECT_EQ(referencesOf(copy), 1);
    // The same file by its path is a listed loader of its own, which unloading by path removes;
    // the process-wide one is not listed.
    IKTBEngine *byPath = GetEngine(copy);
    EXPECT_NE(byPath, a);
    EXPECT_EQ(referencesOf(copy), 2);
    byPath->Release();
    EXPECT_EQ(UnloadEngine(copy), copy);
    EXPECT_EQ(errorOf([&] { UnloadEngine(copy); }), QStringLiteral("平台引擎文件 %1 未注册").arg(copy));
    EXPECT_EQ(referencesOf(copy), 1);
    IKTBEngine *still = GetEngine();
    EXPECT_EQ(still, a);
    still->Release();

    // Unloading everything releases it once its holders let go; the next call makes a new one.
    UnloadAllEngines();
    EXPECT_EQ(referencesOf(copy), 1);
    a->Release();
    b->Release();
    EXPECT_EQ(referencesOf(copy), 0);
    SetKTBEnginePresetPath(QStringLiteral("/no/such/folder/KTBEngine.dll")); // unloading cleared it
    IKTBEngine *fresh = GetEngine();
    EXPECT_EQ(referencesOf(copy), 1);
    // Releasing the process-wide engine drops the loader's hold; its last holder frees it.
    ReleaseProcessEngine();
    EXPECT_EQ(referencesOf(copy), 1);
    fresh->Release();
    EXPECT_EQ(referencesOf(copy), 0);
    IKTBEngine *next = GetEngine();
    EXPECT_EQ(referencesOf(copy), 1);
    ReleaseProcessEngine();
    next->Release();
    EXPECT_EQ(referencesOf(copy), 0);
}

TEST(KTBEngineLoaderPluginBuild, MessagesOfTheLoader)
{
    Clean clean;
    QTemporaryDir dir;
    const QString notALibrary = dir.path() + QStringLiteral("/libKTBEngine.so");
    QFile f(notALibrary);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not an ELF file");
    f.close();
    const QString missing = QDir::temp().absoluteFilePath(QStringLiteral("no-such-engine/libKTBEngine.so"));
    const QString noExport = testEngine("noexport");
    const QString binding = QStringLiteral("com.bexmoor.shares.vastosimpleplatform.");

    struct Case {
        const char *what;
        std::function<void()> load;
        QString starts; // the message begins so
        QString holds;  // and holds this
    } cases[] = {
        {"missing file", [&] { GetEngine(missing); }, QStringLiteral("平台引擎文件 %1 不存在").arg(missing), QString()},
        {"missing file named by the variable", [&] {
             SetKTBEnginePresetPath(QStringLiteral("/no/such/folder/KTBEngine.dll"));
             setenv("KTBEngine", QFile::encodeName(missing).constData(), 1);
             GetEngine();
         },
         QStringLiteral("平台引擎文件 %1 不存在").arg(missing), QString()},
        {"no library", [&] { GetEngine(notALibrary); }, QStringLiteral("初始化的平台引擎文件 %1 失败：").arg(notALibrary), QString()},
        {"no engine", [&] { GetEngine(noExport); }, QStringLiteral("创建引擎对象 %1 失败：").arg(noExport), binding},
    };
    for (const Case &c : cases) {
        const QString message = errorOf(c.load);
        EXPECT_TRUE(message.startsWith(c.starts)) << c.what << ": " << message.toStdString();
        EXPECT_TRUE(message.contains(c.holds)) << c.what << ": " << message.toStdString();
    }
    // A failed load leaves no process-wide loader behind: the next call tries again.
    setenv("KTBEngine", QFile::encodeName(testEngine("305")).constData(), 1);
    IKTBEngine *e = GetEngine();
    EXPECT_EQ(e->version(), QStringLiteral("3.0.5"));
    e->Release();
}

TEST(KTBEngineLoaderPluginBuild, BindingNames)
{
    struct Case {
        quintptr module;
        qint64 process;
        const char *name;
    } cases[] = {
        {0x1234abcdu, 42, "com.bexmoor.shares.vastosimpleplatform.1234ABCD0000002A"},
        {0, 0, "com.bexmoor.shares.vastosimpleplatform.0000000000000000"},
        {quintptr(0xffffffffu), 0x7fffffff, "com.bexmoor.shares.vastosimpleplatform.FFFFFFFF7FFFFFFF"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KTBEngineBindingName(c.module, c.process), QLatin1String(c.name)) << c.name;
}

} // namespace ktbengineloader_pluginbuild_test
