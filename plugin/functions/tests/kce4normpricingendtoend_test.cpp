// The norm-pricing functions as a host meets them: the engine loads the plug-in's build through
// its custom-library loader, opens the generated pricing model and computes its array fields,
// whose expressions call the functions; the stored arrays hold the priced figures.
#include "kce4normtestmodel.h"

#include <gtest/gtest.h>

namespace kce4normpricingendtoend_test {

using namespace kce4normtest;

TIntf<IKXPEngineEx> loaderOf(IKXPEngine *engine)
{
    void *ex = nullptr;
    engine->QueryInterface(IID_IKXPEngineEx, &ex);
    return TIntf<IKXPEngineEx>::Adopt(static_cast<IKXPEngineEx *>(ex));
}

TEST(NormPricingEndToEnd, TheRecalculatedModelStoresThePricedArrays)
{
    TIntf<IKXPEngine> engine = kce4test::newExpressionEngine();
    TIntf<IKXPEngineEx> loader = loaderOf(engine.get());
    KXPLibraryHandle handle = loader->loadLibrary(QStringLiteral(KCE4_BIN_DIR "/libKCE4.CustomFunctions.so"));
    ASSERT_NE(handle, nullptr);
    {
        TIntf<IKTBModel> model = openModel(engine.get(), "normpricing.KTB");
        const struct {
            const char *table;
            int id;
            const char *field;
            const char *expected;
        } cases[] = {
            {"FBFX:LMMDetail", 1, "UsageAmountArray", "(100,40)(200,50)(1022,40)(1023,0)(2022,50)(2023,0)"},
            {"FBFX:NormItem", 1, "NormRateArray", "(100,40)(101,40)(200,50)(201,50)(901,0.5)"},
            {"FBFX:NormItem", 1, "NormAmountArray", "(100,80)(101,80)(200,100)(201,100)(901,1)"},
            {"FBFX:NormItem", 2, "NormRateArray", "(100,2.01)(101,2.01)(901,2)"},
            {"FBFX:NormItem", 5, "NormRateArray", "(100,10)(102,10)(122,10)(200,12)(202,12)(222,12)(400,2)(402,2)(404,3)(405,4)"},
            {"FBFX:NormItem", 6, "NormAmountArray", ""},
            {"FBFX:NormItem", 7, "NormAmountArray", "(100,14)(103,14)"},
            // One line and one child, both first-supply: each adds to 722 and 742 once.
            {"FBFX:NormItem", 8, "NormAmountArray", "(100,12)(102,12)(122,12)(200,16)(202,16)(222,16)(702,12)(722,12)(742,16)"},
            {"FBFX:LMMDetail", 11, "UsageAmountArray", "(100,6.667)(1022,6.667)(1023,0)"},
            {"FBFX:LMMDetail", 12, "UsageAmountArray", "(100,66.666)(1022,66.666)(1023,0)"},
            {"FBFX:LMMDetail", 13, "UsageAmountArray", "(100,4)(200,4)(1022,0)(1023,4)(2022,0)(2023,4)"},
            // A PartialOSM record: the chosen rate's usage amount, both rates' own, then the amounts.
            {"FBFX:NormItem", 11, "NormRateArray", "(100,4)(102,4)(123,4)(200,4)(202,4)(223,4)(702,3)(722,3)(742,5)"},
            {"FBFX:NormItem", 11, "NormAmountArray", "(100,4)(102,4)(123,4)(200,4)(202,4)(223,4)(702,6)(722,6)(742,10)"},
            {"CSXM:NormItem", 1, "NormRateArray", "(100,40)(101,40)(200,50)(201,50)(901,0.5)"},
        };
        for (const auto &c : cases) {
            TIntf<IKTBRecord> record = recordOf(model.get(), c.table, c.id);
            ASSERT_TRUE(record) << c.table << " " << c.id;
            EXPECT_EQ(shown(record->asString(QString::fromLatin1(c.field))), c.expected)
                << c.table << " " << c.id << " " << c.field;
        }
    }
    EXPECT_TRUE(loader->unloadLibrary(handle));
}

} // namespace kce4normpricingendtoend_test
