/*
 * Checks how extension libraries are found, loaded into an engine and unloaded again. The
 * resolving tests need only placeholder files, as they look at names and folders, directly or
 * through an XML descriptor. The loading tests use real shared libraries built beside the test
 * program and are skipped when one is missing. They compare three things that can differ after an
 * unload: the value returned, the functions still listed in the function center, and whether the
 * library is still mapped in the process.
 */
#include "ksysfuncs.h"
#include "kvnexception.h"
#include "kxpcustomlib.h"
#include "kxpengine.h"
#include "kxpfunctioncenter.h"
#include "ktestsupport.h"
#include "lib/klibraryname.h"
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <dlfcn.h>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kxpcustomlib_test {

namespace {

// Creates missing parent folders and overwrites an existing file. The file is closed on return, so
// its content is complete before the caller uses it. The assertion leaves only this helper, which
// must return void for it to compile.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

TEST(KXPLibraryName, MapsToThisPlatform)
{
    // A trailing .dll in any case turns into a lib prefix and .so on the last path part, and
    // backslashes become slashes. Names without that ending keep their form, and so does a bare
    // .dll, which has no base name to carry over.
    const char *cases[][2] = {
        {"KTBEngine.dll", "libKTBEngine.so"},
        {"Calculator\\Numa.dll", "Calculator/libNuma.so"},
        {"Calc\\Sub\\X.DLL", "Calc/Sub/libX.so"},
        {"/opt/k/libA.so", "/opt/k/libA.so"},
        {"Plain", "Plain"},
        {".dll", ".dll"},
        {"dir.dll\\file.txt", "dir.dll/file.txt"},
        {"", ""},
    };
    for (auto &c : cases)
        EXPECT_EQ(klib::platformLibraryName(QString::fromLatin1(c[0])), QString::fromLatin1(c[1])) << c[0];
}

// Descriptors over placeholder files: resolving only looks at names and folders.
class KXPResolveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = ktest::tempDir() + QStringLiteral("/resolve");
        plugins = root + QStringLiteral("/plugins");
        outside = root + QStringLiteral("/outside");
        writeFile(plugins + QStringLiteral("/libA.so"), "x");
        writeFile(plugins + QStringLiteral("/sub/libNuma.so"), "x");
        writeFile(outside + QStringLiteral("/libB.so"), "x");
        writeFile(plugins + QStringLiteral("/libDirect.so"), "x");
    }
    // Writes into the plugins folder, against which relative names in the descriptor are resolved.
    // An empty body leaves just the XML declaration, which is not a complete document.
    QString descriptor(const char *body)
    {
        const QString path = plugins + QStringLiteral("/d%1.xml").arg(++m_count);
        writeFile(path, QByteArray("<?xml version=\"1.0\"?>\n") + body);
        return path;
    }
    QString root, plugins, outside;

private:
    // Each test gets a new fixture object, so numbering restarts at d1.xml and files of an earlier
    // test are overwritten.
    int m_count = 0;
};

TEST_F(KXPResolveTest, DirectPaths)
{
    EXPECT_EQ(resolveCustomLibraryPath(plugins + QStringLiteral("/libA.so"), {}), plugins + QStringLiteral("/libA.so"));
    // The library name is converted before the file is looked up, so \Direct.dll finds
    // /libDirect.so.
    EXPECT_EQ(resolveCustomLibraryPath(plugins + QStringLiteral("\\Direct.dll"), {}),
              plugins + QStringLiteral("/libDirect.so"));
    // A folder exists but is no library file, so it resolves to nothing, just like an empty or
    // missing path.
    EXPECT_EQ(resolveCustomLibraryPath(plugins, {}), QString());
    EXPECT_EQ(resolveCustomLibraryPath(QString(), {}), QString());
    EXPECT_EQ(resolveCustomLibraryPath(plugins + QStringLiteral("/missing.so"), {}), QString());
}

TEST_F(KXPResolveTest, Descriptors)
{
    struct Case {
        const char *body;
        const char *expected; // relative to root, or null for none
    };
    // The first entry whose file exists wins. Element names match in any case, but the attribute
    // must be spelled FileName, and only direct children of the root count. Names that lead out of
    // the descriptor's folder or start with a drive letter give nothing. Malformed XML yields no
    // path even when a usable entry comes before the error.
    const Case cases[] = {
        {"<R><Extension FileName=\"missing.dll\"/><Extension FileName=\"A.dll\"/></R>", "plugins/libA.so"},
        {"<R><extension FileName=\"libA.so\"/></R>", "plugins/libA.so"},
        {"<R><Extension filename=\"libA.so\"/></R>", nullptr},
        {"<R><Other FileName=\"libA.so\"/><EXTENSION FileName=\"sub\\Numa.dll\"/></R>", "plugins/sub/libNuma.so"},
        {"<R><Group><Extension FileName=\"libA.so\"/></Group></R>", nullptr},
        {"<R><Extension FileName=\"../outside/libB.so\"/></R>", nullptr},
        {"<R><Extension FileName=\"C:\\plugins\\A.dll\"/></R>", nullptr},
        {"<R><Extension/></R>", nullptr},
        {"<R/>", nullptr},
        {"<R><Extension FileName=\"libA.so\">", nullptr},
        {"", nullptr},
    };
    for (const Case &c : cases) {
        const QString expected = c.expected ? root + QLatin1Char('/') + QString::fromLatin1(c.expected) : QString();
        EXPECT_EQ(resolveCustomLibraryPath(descriptor(c.body), {}), expected) << c.body;
    }
}

TEST_F(KXPResolveTest, AbsoluteNamesNeedATrustedFolder)
{
    const QByteArray body = "<R><Extension FileName=\"" + outside.toUtf8() + "/libB.so\"/></R>";
    // The descriptor lies in plugins but names a file in outside by its full path, so the result
    // depends on the folder list alone.
    const QString path = descriptor(body.constData());
    EXPECT_EQ(resolveCustomLibraryPath(path, {}), QString());
    EXPECT_EQ(resolveCustomLibraryPath(path, {plugins}), QString());
    EXPECT_EQ(resolveCustomLibraryPath(path, {QStringLiteral("outside")}), QString()); // not absolute
    // One matching folder in the list is enough.
    EXPECT_EQ(resolveCustomLibraryPath(path, {plugins, outside}), outside + QStringLiteral("/libB.so"));
    // A trusted folder's name that only starts the same does not count.
    writeFile(root + QStringLiteral("/outsideX/libB.so"), "x");
    // Here outsideX starts with the listed name outside, so the comparison must respect whole
    // folder names.
    const QByteArray other = "<R><Extension FileName=\"" + root.toUtf8() + "/outsideX/libB.so\"/></R>";
    EXPECT_EQ(resolveCustomLibraryPath(descriptor(other.constData()), {outside}), QString());
}

// The test libraries are built beside this program.
class KXPLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = new CKXPEngine;
        // Takes the reference that TearDown releases.
        engine->AddRef();
        // Borrowed from the engine and usable only while the engine lives.
        center = engine->functionCenterObj();
    }
    void TearDown() override { engine->Release(); }
    QString lib(const char *variant)
    {
        return exePath() + QStringLiteral("/libkxptestlib_%1.so").arg(QString::fromLatin1(variant));
    }
    bool haveLibraries()
    {
        for (const char *v : {"lower", "upper", "nounregister", "noregister", "raise"})
            if (!QFile::exists(lib(v)))
                return false;
        return true;
    }
    static bool loadedInProcess(const QString &path)
    {
        // RTLD_NOLOAD loads nothing and gives a handle only if the library is already mapped. That
        // handle counts as a reference, so it must be closed or the check itself would keep the
        // library loaded.
        void *h = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_NOLOAD);
        if (h)
            dlclose(h);
        return h != nullptr;
    }
    CKXPEngine *engine = nullptr;
    CKXPFunctionCenter *center = nullptr;
};

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper it would
// leave the helper and let the test run on.
#define REQUIRE_LIBRARIES()                                                                        \
    if (!haveLibraries())                                                                          \
    GTEST_SKIP() << "test libraries not built beside the test program"

TEST_F(KXPLibraryTest, LoadsDirectlyAndUnloadsWithLowerCaseExport)
{
    REQUIRE_LIBRARIES();
    KXPLibraryHandle h = engine->loadLibrary(lib("lower"));
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(center->exists(QStringLiteral("LibLowerFunc")));
    // Unloading first takes the library's functions out of the center and then unmaps it, so no
    // listed function points to code that is gone.
    EXPECT_TRUE(engine->unloadLibrary(h));
    EXPECT_FALSE(center->exists(QStringLiteral("LibLowerFunc")));
    EXPECT_FALSE(loadedInProcess(lib("lower")));
    // The freed handle is refused, not followed.
    EXPECT_FALSE(engine->unloadLibrary(h));
    EXPECT_FALSE(engine->unloadLibrary(nullptr));
    // An address loadLibrary never returned must be refused by comparing it with the known
    // handles, since reading through it would be invalid.
    int notAHandle = 0;
    EXPECT_FALSE(engine->unloadLibrary(&notAHandle));
}

TEST_F(KXPLibraryTest, LoadsThroughDescriptor)
{
    REQUIRE_LIBRARIES();
    const QString folder = ktest::tempDir() + QStringLiteral("/desc");
    QDir().mkpath(folder);
    // QFile::copy does not overwrite, so a copy left from before would make it fail.
    QFile::remove(folder + QStringLiteral("/libkxptestlib_upper.so"));
    ASSERT_TRUE(QFile::copy(lib("upper"), folder + QStringLiteral("/libkxptestlib_upper.so")));
    // The upper-case extension shows that a descriptor is recognised whatever the case of its
    // ending.
    const QString xml = folder + QStringLiteral("/ext.XML");
    // The first entry has no file and is passed over; the second maps to libkxptestlib_upper.so
    // beside the descriptor.
    writeFile(xml, "<Extensions><Extension FileName=\"gone.dll\"/>"
                   "<Extension FileName=\"kxptestlib_upper.dll\"/></Extensions>");
    KXPLibraryHandle h = engine->loadLibrary(xml);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(center->exists(QStringLiteral("LibUpperFunc")));
    EXPECT_TRUE(engine->unloadLibrary(h));
    EXPECT_FALSE(center->exists(QStringLiteral("LibUpperFunc")));

    // With no usable entry left, the load gives null.
    writeFile(xml, "<Extensions><Extension FileName=\"gone.dll\"/></Extensions>");
    EXPECT_EQ(engine->loadLibrary(xml), nullptr);
}

TEST_F(KXPLibraryTest, FailuresGiveNull)
{
    REQUIRE_LIBRARIES();
    const QString notALibrary = ktest::tempDir() + QStringLiteral("/libbroken.so");
    writeFile(notALibrary, "not a library");
    // Each of these fails at a different point: a library without the register export, a file that
    // is no library, a folder, and an empty path. All report null instead of throwing.
    EXPECT_EQ(engine->loadLibrary(lib("noregister")), nullptr);
    EXPECT_EQ(engine->loadLibrary(notALibrary), nullptr);
    EXPECT_EQ(engine->loadLibrary(exePath()), nullptr);
    EXPECT_EQ(engine->loadLibrary(QString()), nullptr);
}

TEST_F(KXPLibraryTest, WithoutUnregisterExportStaysLoaded)
{
    REQUIRE_LIBRARIES();
    KXPLibraryHandle h = engine->loadLibrary(lib("nounregister"));
    ASSERT_NE(h, nullptr);
    // With no way to unregister its functions, the library has to stay mapped, because the center
    // still lists LibKeptFunc.
    EXPECT_FALSE(engine->unloadLibrary(h));
    EXPECT_FALSE(engine->unloadLibrary(h)); // the handle stays valid
    EXPECT_TRUE(center->exists(QStringLiteral("LibKeptFunc")));
    EXPECT_TRUE(loadedInProcess(lib("nounregister")));
}

TEST_F(KXPLibraryTest, UnloadedByOtherMeans)
{
    REQUIRE_LIBRARIES();
    KXPLibraryHandle h = engine->loadLibrary(lib("lower"));
    ASSERT_NE(h, nullptr);
    // The handle is a QLibrary pointer underneath, which lets the test unload it without the
    // engine knowing.
    static_cast<QLibrary *>(h)->unload();
    EXPECT_FALSE(engine->unloadLibrary(h));
    // The refused unload ran no unregistering, so the name is still listed.
    EXPECT_TRUE(center->exists(QStringLiteral("LibLowerFunc")));
}

TEST_F(KXPLibraryTest, RegisterFailurePassesThrough)
{
    REQUIRE_LIBRARIES();
    // The exception reaches the caller, who gets no handle. The function registered before the
    // throw stays listed, so the library holding its code stays loaded.
    EXPECT_THROW(engine->loadLibrary(lib("raise")), KVNException);
    EXPECT_TRUE(center->exists(QStringLiteral("LibRaiseFunc")));
    EXPECT_TRUE(loadedInProcess(lib("raise")));
}

TEST_F(KXPLibraryTest, HeldFunctionsKeepTheLibraryLoaded)
{
    REQUIRE_LIBRARIES();
    KXPLibraryHandle h = engine->loadLibrary(lib("lower"));
    ASSERT_NE(h, nullptr);
    // As a tree's node would, hold the library's function across the unload.
    IKXPCustomFunction *held = center->find(QStringLiteral("LibLowerFunc"), ftmFunction, 0);
    ASSERT_NE(held, nullptr);
    // The unload succeeds as far as the engine is concerned: the name is gone at once, but
    // unmapping waits while the function is held.
    EXPECT_TRUE(engine->unloadLibrary(h));
    EXPECT_FALSE(center->exists(QStringLiteral("LibLowerFunc")));
    EXPECT_TRUE(loadedInProcess(lib("lower")));
    // Returns the number of libraries still waiting, 1 while the function is held and 0 after its
    // release.
    EXPECT_EQ(unloadReleasedCustomLibraries(), 1);
    // Runs code inside the library, which would crash if it had been unmapped already.
    EXPECT_EQ(held->name(), QStringLiteral("LibLowerFunc"));
    held->Release();
    EXPECT_EQ(unloadReleasedCustomLibraries(), 0);
    EXPECT_FALSE(loadedInProcess(lib("lower")));
}

} // namespace

} // namespace kxpcustomlib_test
