// The plug-in as a host meets it: the engine library of build/bin loads each build of
// libKCE4.CustomFunctions.so through its custom-library loader, which calls Register and
// UnRegister; expressions then use the functions. Registration changes the whole process, so
// this file is a program of its own.
#include "kce4testengine.h"

#include "framework/kce4functiontable.h"

#include <QStringList>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace kce4registerendtoend_test {

using namespace kce4test;

const QStringList kKeyValueNames{QStringLiteral("KCE4MultiKeyValueArray"), QStringLiteral("KCE4SUMKeyValueArray"),
                                 QStringLiteral("KCE4ValueByKey"), QStringLiteral("KCE4KeyValueArray")};

QString pluginPath(const char *folder)
{
    return QStringLiteral(KCE4_BIN_DIR "%1/libKCE4.CustomFunctions.so").arg(QLatin1String(folder));
}

TIntf<IKXPEngineEx> loaderOf(IKXPEngine *engine)
{
    void *ex = nullptr;
    engine->QueryInterface(IID_IKXPEngineEx, &ex);
    return TIntf<IKXPEngineEx>::Adopt(static_cast<IKXPEngineEx *>(ex));
}

bool hasAll(IKXPEngine *engine, const QStringList &names)
{
    TIntf<IKXPFunctionCenter> center = TIntf<IKXPFunctionCenter>::Adopt(engine->functionCenter());
    for (const QString &name : names)
        if (!center->exists(name))
            return false;
    return true;
}

bool hasNone(IKXPEngine *engine, const QStringList &names)
{
    TIntf<IKXPFunctionCenter> center = TIntf<IKXPFunctionCenter>::Adopt(engine->functionCenter());
    for (const QString &name : names)
        if (center->exists(name))
            return false;
    return true;
}

TEST(PluginRegisterEndToEnd, EveryBuildLoadsAndItsFunctionsEvaluate)
{
    ASSERT_NE(dataEngine(), nullptr);
    for (const char *folder : {"", "/plugin-early", "/plugin-gansuvat"}) {
        TIntf<IKXPEngine> engine = newExpressionEngine();
        TIntf<IKXPEngineEx> loader = loaderOf(engine.get());
        ASSERT_TRUE(loader) << folder;
        ASSERT_TRUE(hasNone(engine.get(), kKeyValueNames));
        KXPLibraryHandle handle = loader->loadLibrary(pluginPath(folder));
        ASSERT_NE(handle, nullptr) << folder;
        EXPECT_TRUE(hasAll(engine.get(), kKeyValueNames)) << folder;
        {
            Sheet sheet(engine.get());
            EXPECT_DOUBLE_EQ(
                sheet.eval(QStringLiteral("KCE4ValueByKey(3, KCE4KeyValueArray(1, 2.5, 3, 4.0))"))->asFloat(), 4.0)
                << folder;
            // A field-valued argument: the text travels through the model byte for byte.
            sheet.record->setAsString(QStringLiteral("Detail"),
                                      sheet.eval(QStringLiteral("KCE4KeyValueArray(1, 2.5, 3, 4.0)"))->asString());
            EXPECT_DOUBLE_EQ(sheet.eval(QStringLiteral("KCE4ValueByKey(1, Detail)"))->asFloat(), 2.5) << folder;
        }
        EXPECT_TRUE(loader->unloadLibrary(handle)) << folder;
        EXPECT_TRUE(hasNone(engine.get(), kKeyValueNames)) << folder;
    }
}

// The plug-in keeps one set per engine: removing one engine's leaves the other's working.
TEST(PluginRegisterEndToEnd, TwoEnginesKeepTheirOwnSets)
{
    TIntf<IKXPEngine> a = newExpressionEngine();
    TIntf<IKXPEngine> b = newExpressionEngine();
    KXPLibraryHandle ha = loaderOf(a.get())->loadLibrary(pluginPath(""));
    KXPLibraryHandle hb = loaderOf(b.get())->loadLibrary(pluginPath(""));
    ASSERT_NE(ha, nullptr);
    ASSERT_NE(hb, nullptr);
    EXPECT_TRUE(loaderOf(a.get())->unloadLibrary(ha));
    EXPECT_TRUE(hasNone(a.get(), kKeyValueNames));
    EXPECT_TRUE(hasAll(b.get(), kKeyValueNames));
    {
        Sheet sheet(b.get());
        EXPECT_DOUBLE_EQ(sheet.eval(QStringLiteral("KCE4ValueByKey(1, KCE4KeyValueArray(1, 2.5))"))->asFloat(), 2.5);
    }
    EXPECT_TRUE(loaderOf(b.get())->unloadLibrary(hb));
    EXPECT_TRUE(hasNone(b.get(), kKeyValueNames));
}

// Register twice with one engine adds two sets under one key; one UnRegister takes both back.
// The exports are called directly here, as a host without the engine's loader would.
TEST(PluginRegisterEndToEnd, ADoubleRegisterIsUndoneByOneUnRegister)
{
    void *library = dlopen(pluginPath("").toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto doRegister = reinterpret_cast<KXPLibraryRegisterProc>(dlsym(library, "Register"));
    auto doUnRegister = reinterpret_cast<KXPLibraryRegisterProc>(dlsym(library, "UnRegister"));
    ASSERT_NE(doRegister, nullptr);
    ASSERT_NE(doUnRegister, nullptr);
    TIntf<IKXPEngine> engine = newExpressionEngine();
    TIntf<IKXPEngine> other = newExpressionEngine();
    TIntf<IKXPFunctionCenter> center = TIntf<IKXPFunctionCenter>::Adopt(engine->functionCenter());
    TIntf<IKXPFunctionList> before = TIntf<IKXPFunctionList>::Adopt(center->functions());
    const int builtIns = before->count();
    // The engine's own "dtor" (the alias of DegToRad) keeps the plug-in's out.
    int added = 0;
    for (const TKCE4FunctionRow *row : KCE4FunctionRows(KCE4Build::MultiRegion))
        added += !row->OnlyWhenAbsent || !center->exists(QString::fromLatin1(row->Name));

    doRegister(engine.get());
    doRegister(engine.get());
    doRegister(other.get());
    TIntf<IKXPFunctionList> twice = TIntf<IKXPFunctionList>::Adopt(center->functions());
    EXPECT_EQ(twice->count(), builtIns + 2 * added);
    {
        Sheet sheet(engine.get());
        EXPECT_DOUBLE_EQ(sheet.eval(QStringLiteral("KCE4ValueByKey(3, KCE4KeyValueArray(1, 2.5, 3, 4.0))"))->asFloat(),
                         4.0);
    }
    doUnRegister(engine.get());
    TIntf<IKXPFunctionList> after = TIntf<IKXPFunctionList>::Adopt(center->functions());
    EXPECT_EQ(after->count(), builtIns);
    EXPECT_TRUE(hasNone(engine.get(), kKeyValueNames));
    // A second UnRegister, and one for an engine never registered, do nothing.
    doUnRegister(engine.get());
    TIntf<IKXPEngine> stranger = newExpressionEngine();
    doUnRegister(stranger.get());
    EXPECT_TRUE(hasAll(other.get(), kKeyValueNames));
    doUnRegister(other.get());
    EXPECT_TRUE(hasNone(other.get(), kKeyValueNames));
    center.reset();
    engine.reset();
    other.reset();
    dlclose(library);
}

} // namespace kce4registerendtoend_test
