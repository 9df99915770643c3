// The scratch models as a host meets them: the host's engine (build/bin) loads the plug-in with
// its custom-library loader, InitEngine points the plug-in at a copy of the engine in a
// temporary folder, and a recalculation of the fixture model gives gross rates, a quantity-detail
// total and a norm hash, the scratch models coming from the copy. The plug-in is loaded into
// the process, so this file is a program of its own.
#include "framework/tests/kce4testengine.h"
#include "functions/tests/kce4normtestmodel.h"

#include <QFile>
#include <QTemporaryDir>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace kce4scratchendtoend_test {

using namespace kce4normtest;

TEST(ScratchModelsEndToEnd, ARecalculationGivesGrossRatesAQuantityTotalAndANormHash)
{
    QTemporaryDir dir;
    const QString copy = dir.path() + QStringLiteral("/libKTBEngine.so");
    ASSERT_TRUE(QFile::copy(QStringLiteral(KTB_ENGINE_LIBRARY), copy));

    TIntf<IKXPEngine> host = kce4test::newExpressionEngine();
    void *ex = nullptr;
    ASSERT_EQ(host->QueryInterface(IID_IKXPEngineEx, &ex), S_OK);
    TIntf<IKXPEngineEx> loader = TIntf<IKXPEngineEx>::Adopt(static_cast<IKXPEngineEx *>(ex));
    const QString plugin = QStringLiteral(KCE4_BIN_DIR "/libKCE4.CustomFunctions.so");
    KXPLibraryHandle handle = loader->loadLibrary(plugin);
    ASSERT_NE(handle, nullptr);
    void *module = dlopen(QFile::encodeName(plugin).constData(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr);
    auto initEngine = reinterpret_cast<void (*)(const char *)>(dlsym(module, "InitEngine"));
    ASSERT_NE(initEngine, nullptr);
    initEngine(QFile::encodeName(copy).constData());

    {
        TIntf<IKTBModel> model = openModel(host.get(), "scratchmodel.KTB");
        const auto bill = [&](int id, const char *field) {
            return recordOf(model.get(), "BQItem", id)->asFloat(QString::fromLatin1(field));
        };
        EXPECT_EQ(shown(recordOf(model.get(), "BQItem", 1)->asString(QStringLiteral("GrossRateDetail"))), "(1,10)(2,15)");
        EXPECT_DOUBLE_EQ(bill(2, "LabourRate"), 20);
        EXPECT_DOUBLE_EQ(bill(2, "MaterialRate"), 21);
        EXPECT_DOUBLE_EQ(bill(1, "DayWorkRate"), 19);
        EXPECT_DOUBLE_EQ(bill(1, "QuantityTotal"), 35.5);
        const QString hash = recordOf(model.get(), "FBFX:NormItem", 1)->asString(QStringLiteral("NormHash"));
        QFile golden(QStringLiteral(KCE4_FIXTURE_DIR "/normitemhash-golden.txt"));
        ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
        EXPECT_EQ(hash.toLatin1(), golden.readAll().split('\n').value(1));

        // A changed input, evaluated again through the cached scratch model.
        TIntf<IKTBRecord> item = recordOf(model.get(), "BQItem", 1);
        item->setAsFloat(QStringLiteral("RGF"), 11);
        TIntf<IKXPData> labour = TIntf<IKXPData>::Adopt(
            item->evalExpr(QStringLiteral("KCE4GrossRateByType(1, KCE4GrossRateDetail(TempletName, BQItemID))")));
        EXPECT_DOUBLE_EQ(labour->asFloat(), 11);
    }
    void *scratchEngine = dlopen(QFile::encodeName(copy).constData(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(scratchEngine, nullptr) << "the scratch models came from the copy";
    if (scratchEngine)
        dlclose(scratchEngine);
    initEngine("");
    dlclose(module);
    EXPECT_TRUE(loader->unloadLibrary(handle));
    unsetenv("KTBEngine");
}

} // namespace kce4scratchendtoend_test
