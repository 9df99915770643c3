// The plug-in's sums in expressions as a pricing model writes them: key-value arrays summed key
// by key and a difference of amounts through the engine's operator, against the figures by hand.
#include "framework/kce4registration.h"
#include "framework/tests/kce4testengine.h"
#include "model/kce4modelutils.h"

#include <gtest/gtest.h>

namespace kce4sumsanddifferences_test {

using namespace kce4test;

class SumsAndDifferencesAsByHand : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = newExpressionEngine();
        kce4::RegisterFunctions(engine.get(), KCE4Build::MultiRegion);
        sheet.reset(new Sheet(engine.get()));
    }
    void TearDown() override
    {
        sheet.reset();
        kce4::UnRegisterFunctions(engine.get());
    }
    TIntf<IKXPEngine> engine;
    std::unique_ptr<Sheet> sheet;
};

TEST_F(SumsAndDifferencesAsByHand, KeyValueArraysSumAsTheirDecimals)
{
    TCostItemArr items;
    TKCE4CostItemArrayUtils::StrToCostItems(
        CostTextBytes(sheet->eval(QStringLiteral("KCE4SUMKeyValueArray(KCE4KeyValueArray(1, 100.005, 2, 10.135, 3, 0.1), "
                                                 "KCE4KeyValueArray(1, -100.0, 2, -10.0, 3, 0.2))"))
                          ->asString()),
        items);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].Value, 0.005);
    EXPECT_EQ(items[1].Value, 0.135);
    EXPECT_EQ(items[2].Value, 0.3);
    // A value read back out of the sum, less a typed figure: 8939.863 - 7941.188.
    EXPECT_EQ(sheet->eval(QStringLiteral("KCE4ValueByKey(1, KCE4SUMKeyValueArray(KCE4KeyValueArray(1, 8939.863), "
                                         "KCE4KeyValueArray(1, 1.0))) - 7942.188"))
                  ->asFloat(),
              998.675);
}

} // namespace kce4sumsanddifferences_test
