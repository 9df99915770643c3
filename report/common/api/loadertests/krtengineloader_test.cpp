// The engine loader over small fixture libraries and over the real engine beside the library.
#include "krtengineloader.h"
#include "ktb/ktbexceptions.h"
#include "lib/klibraryloader.h"
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace krtengineloader_test {

QString fixture(const char *name)
{
    return QDir(klib::programFolder() + QStringLiteral("/../testlibs/krtengine")).absoluteFilePath(QString::fromLatin1(name));
}

const QString kGood = fixture("libkrttestengine_good.so");

// Counters of the loaded good fixture (the loader holds it loaded while it is registered).
int fixtureCall(const char *symbol)
{
    QLibrary lib(kGood);
    auto f = reinterpret_cast<int (*)()>(lib.resolve(symbol));
    return f ? f() : -1;
}

// Raises and returns the message of a KVNException, or an empty text when nothing is raised.
template <class F> QString raisedText(F f)
{
    try {
        f();
    } catch (const KVNException &e) {
        return e.message();
    }
    return QString();
}

struct VariableGuard {
    QByteArray saved = qgetenv("KRTEngine.dll");
    bool had = qEnvironmentVariableIsSet("KRTEngine.dll");
    ~VariableGuard()
    {
        if (had)
            qputenv("KRTEngine.dll", saved);
        else
            qunsetenv("KRTEngine.dll");
        krt::initEngine(QString());
    }
};

TEST(KrtEngineLoaderFixtures, OneEnginePerResolvedPathLoadedOnce)
{
    KRTEngine a = krtEngine(kGood);
    ASSERT_FALSE(a.isNull());
    // A relative spelling of the same file is expanded before the lookup.
    const QString relative = QDir::current().relativeFilePath(kGood);
    ASSERT_NE(relative, kGood);
    KRTEngine b = krtEngine(relative);
    EXPECT_EQ(static_cast<IKRTEngine *>(a), static_cast<IKRTEngine *>(b));
    EXPECT_EQ(fixtureCall("krtTestLoads"), 1);
    // The loader's own reference plus the two wrappers.
    EXPECT_EQ(fixtureCall("krtTestRefs"), 3);
    a.Release();
    b.Release();
    EXPECT_EQ(krt::freeEngine(relative), kGood);
    // The engine's last reference went with its entry.
    EXPECT_EQ(fixtureCall("krtTestRefs"), 0);
}

TEST(KrtEngineLoaderFixtures, DefaultEngineIsOneObjectAndFreeingItDropsTheDefault)
{
    VariableGuard guard;
    krt::initEngine(kGood);
    KRTEngine a = krtEngine(QString());
    KRTEngine b = krtEngine(QString());
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(static_cast<IKRTEngine *>(a), static_cast<IKRTEngine *>(b));
    EXPECT_EQ(fixtureCall("krtTestLoads"), 1);
    // Loader entry, default, and the two wrappers.
    EXPECT_EQ(fixtureCall("krtTestRefs"), 4);
    a.Release();
    b.Release();
    EXPECT_EQ(fixtureCall("krtTestRefs"), 2);
    EXPECT_EQ(krt::freeEngine(kGood), kGood);
    // A later default request loads afresh instead of handing out the freed object.
    KRTEngine c = krtEngine(QString());
    EXPECT_FALSE(c.isNull());
    // Leaves no default behind for the tests that follow.
    c.Release();
    EXPECT_EQ(krt::freeEngine(kGood), kGood);
}

TEST(KrtEngineLoaderFixtures, InitEngineWithAnEmptyPathSetsNoVariable)
{
    VariableGuard guard;
    qputenv("KRTEngine.dll", QByteArray("/some/where/libKRTEngine.so"));
    EXPECT_EQ(krt::initEngine(QString()), QStringLiteral("/some/where/libKRTEngine.so"));
    qunsetenv("KRTEngine.dll");
    EXPECT_EQ(krt::initEngine(QString()), QString());
    EXPECT_FALSE(qEnvironmentVariableIsSet("KRTEngine.dll"));
    EXPECT_EQ(krt::initEngine(kGood), kGood);
    EXPECT_EQ(qgetenv("KRTEngine.dll"), kGood.toLocal8Bit());
}

TEST(KrtEngineLoaderFixtures, FailuresRaiseTheirTextAndRegisterNothing)
{
    VariableGuard guard;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("libnothing.so"));
    const QString notLibrary = dir.filePath(QStringLiteral("libnotalib.so"));
    {
        QFile f(notLibrary);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is no library\n");
    }
    const QString noExport = fixture("libkrttestengine_noexport.so");
    const QString fails = fixture("libkrttestengine_fails.so");
    // The variable naming a good engine does not rescue a given name.
    qputenv("KRTEngine.dll", kGood.toLocal8Bit());
    struct Case {
        QString path;
        QString text;
    } cases[] = {
        {missing, QStringLiteral("报表引擎文件 %1 不存在").arg(missing)},
        {dir.path(), QStringLiteral("报表引擎文件 %1 不存在").arg(dir.path())},
        {notLibrary, QStringLiteral("初始化的报表引擎文件 %1 失败").arg(notLibrary)},
        {fails, qt_error_string(static_cast<int32_t>(0x80004005u))},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(raisedText([&] { krtEngine(c.path); }), c.text) << qPrintable(c.path);
        EXPECT_EQ(raisedText([&] { krt::freeEngine(c.path); }).isEmpty(), false);
    }
    const QString text = raisedText([&] { krtEngine(noExport); });
    EXPECT_TRUE(text.startsWith(QStringLiteral("创建报表引擎对象 %1 失败：").arg(noExport))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QLatin1String("_GetKRTEngine"))) << qPrintable(text);
    EXPECT_EQ(raisedText([&] { krt::freeEngine(noExport); }), QStringLiteral("报表引擎文件 %1 没有注册").arg(noExport));
    // The failing export is the engine's own exception type, not the model's.
    try {
        krtEngine(fails);
        ADD_FAILURE();
    } catch (const KTBException &) {
        ADD_FAILURE() << "raised as KTBException";
    } catch (const KVNException &e) {
        EXPECT_EQ(e.code(), -1);
    }
}

TEST(KrtEngineLoaderFixtures, FreeingAPathNeverLoadedRaisesAndKeepsTheLoadedOnes)
{
    KRTEngine a = krtEngine(kGood);
    const QString other = fixture("libkrttestengine_other.so");
    EXPECT_EQ(raisedText([&] { krt::freeEngine(other); }), QStringLiteral("报表引擎文件 %1 没有注册").arg(other));
    EXPECT_EQ(static_cast<IKRTEngine *>(krtEngine(kGood)), static_cast<IKRTEngine *>(a));
    EXPECT_EQ(fixtureCall("krtTestLoads"), 1);
}

} // namespace krtengineloader_test
