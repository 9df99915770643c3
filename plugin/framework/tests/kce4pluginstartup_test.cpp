// The library loaded and unloaded three times in one process: its units start and end each
// time, and every registry and function is there once. A program of its own: loading changes
// the whole process.
#include "kce4testengine.h"

#include "drawsymbol/drawsymbol.h"
#include "drawsymbol/gridtheme.h"
#include "framework/kce4functiontable.h"
#include "framework/kce4registries.h"
#include "framework/kce4unitstartup.h"
#include "kqy/kqyfunctiontransfers.h"
#include "kqy/kqyparser.h"
#include "kqy/kqytransfer.h"
#include "model/kce4tableschemaxml.h"

#include <gtest/gtest.h>

namespace kce4pluginstartup_test {

using namespace kce4test;

// Fetches the centre and its list afresh on each call, so the figure tells the state at that
// moment. Adopt takes over the references, which end with the function.
int functionCount(IKXPEngine *engine)
{
    TIntf<IKXPFunctionCenter> center = TIntf<IKXPFunctionCenter>::Adopt(engine->functionCenter());
    TIntf<IKXPFunctionList> list = TIntf<IKXPFunctionList>::Adopt(center->functions());
    return list->count();
}

TEST(PluginStartup, LoadsAndUnloadsThreeTimesWithItsFunctionsOnce)
{
    ASSERT_NE(dataEngine(), nullptr);
    TIntf<IKXPEngine> engine = newExpressionEngine();
    void *ex = nullptr;
    ASSERT_EQ(engine->QueryInterface(IID_IKXPEngineEx, &ex), S_OK);
    TIntf<IKXPEngineEx> loader = TIntf<IKXPEngineEx>::Adopt(static_cast<IKXPEngineEx *>(ex));
    TIntf<IKXPFunctionCenter> center = TIntf<IKXPFunctionCenter>::Adopt(engine->functionCenter());
    // The engine's own functions, counted before the first load. Later figures are compared with
    // this one, so the test needs no fixed number of built-ins.
    const int before = functionCount(engine.get());
    // Minus one means no round has been measured. Round 0 only stores its count; rounds 1 and 2
    // must reach the same one, which shows that nothing piles up from load to load.
    int loaded = -1;
    for (int round = 0; round < 3; ++round) {
        KXPLibraryHandle handle = loader->loadLibrary(QStringLiteral(KCE4_BIN_DIR "/libKCE4.CustomFunctions.so"));
        ASSERT_NE(handle, nullptr) << round;
        const int now = functionCount(engine.get());
        EXPECT_GT(now, before) << round;
        if (loaded >= 0) {
            EXPECT_EQ(now, loaded) << round;
        }
        loaded = now;
        // The count alone would not show which function is missing, so each name is looked up too.
        // A name that several rows share passes with the first of them, and "dtor" passes through
        // the engine's own.
        for (const TKCE4FunctionRow *row : KCE4FunctionRows(KCE4Build::MultiRegion))
            EXPECT_TRUE(center->exists(QString::fromLatin1(row->Name))) << row->Name;
        EXPECT_TRUE(loader->unloadLibrary(handle)) << round;
        // Back at the starting figure, so the next round loads into the same state as the first.
        EXPECT_EQ(functionCount(engine.get()), before) << round;
    }
}

// The same units in this program: each start fills every registry once, each end empties it.
TEST(PluginStartup, EachStartFillsEveryRegistryOnceAndEachEndEmptiesIt)
{
    // Two starts stand against one finish: the second start must add nothing, and the single
    // finish must still empty everything, so starts are not counted.
    for (int round = 0; round < 3; ++round) {
        kce4::UnitsStartup();
        kce4::UnitsStartup();
        ASSERT_TRUE(TKQYFuncionClassCenter::Started()) << round;
        EXPECT_EQ(TKQYFuncionClassCenter::Instance()->Count(), 72) << round;
        EXPECT_EQ(QuoteName(QStringLiteral("User")), QStringLiteral("[User]")) << round;
        // The parser's keywords and the statement classes that exist so far.
        EXPECT_EQ(StatementKeyKind(QStringLiteral("Rename Field")), 58) << round;
        EXPECT_TRUE(IsSelectKeyword(QStringLiteral("where"))) << round;
        // Adds one for each kind from 0 to 127 that has a statement class. Nine is a lower bound,
        // so further classes do not break the test.
        int classes = 0;
        for (int kind = 0; kind < 128; ++kind)
            classes += StatementClassOf(uint8_t(kind)) != nullptr;
        EXPECT_GE(classes, 9) << round;
        ASSERT_NE(DrawSymbolManager(), nullptr) << round;
        // Asserted rather than expected, because the next two lines read items 0 and 1.
        ASSERT_EQ(DrawSymbolManager()->Count(), 2) << round;
        EXPECT_EQ(DrawSymbolManager()->Items(0), TMeterDrawSymbol::Class()) << round;
        EXPECT_EQ(DrawSymbolManager()->Items(1), TDiaDrawSymbol::Class()) << round;
        // Starting the units makes no theme object. The first NewInstance does, and a second call
        // returns that same object.
        EXPECT_EQ(TVastoGridThemeServices::Instance(), nullptr) << round;
        TVastoGridThemeServices *theme = TVastoGridThemeServices::NewInstance();
        EXPECT_EQ(TVastoGridThemeServices::NewInstance(), theme) << round;
        EXPECT_GT(kce4::TimerFrequency(), 0) << round;
        EXPECT_EQ(KCE4FieldSchemaWriters::Count(), 8) << round;
        TKRptDataSourceClassList *list = TKRptDataSourceClassList::Create();
        EXPECT_EQ(TKRptDataSourceClassList::Create(), list) << round;
        ASSERT_NE(TKCE4RegionPluginLibContainer::Instance(), nullptr) << round;
        ASSERT_NE(TKCE4RegionPluginLibContainer::IntKeyHash(), nullptr) << round;
        EXPECT_EQ(TKCE4RegionPluginLibContainer::IntKeyHash()->BucketCount(), 257u) << round;
        EXPECT_EQ(TKCE4RegionPluginLibContainer::Instance()->Libraries().Count(), 0) << round;

        kce4::UnitsFinish();
        EXPECT_FALSE(TKQYFuncionClassCenter::Started()) << round;
        EXPECT_EQ(DrawSymbolManager(), nullptr) << round;
        EXPECT_EQ(TVastoGridThemeServices::Instance(), nullptr) << round;
        EXPECT_EQ(kce4::TimerFrequency(), 0) << round;
        EXPECT_EQ(KCE4FieldSchemaWriters::Count(), 0) << round;
        EXPECT_EQ(TKRptDataSourceClassList::Instance(), nullptr) << round;
        EXPECT_EQ(TKCE4RegionPluginLibContainer::Instance(), nullptr) << round;
        EXPECT_EQ(TKCE4RegionPluginLibContainer::IntKeyHash(), nullptr) << round;
    }
    // Each round ends with the registries empty, so one more start leaves them filled when the
    // test returns.
    kce4::UnitsStartup();
}

} // namespace kce4pluginstartup_test
