// The plug-in's sums in expressions as a pricing model writes them: key-value arrays summed key
// by key, two-dimensional key-value texts merged, and a difference of amounts through the
// engine's operator, against the figures by hand.
#include "framework/kce4registration.h"
#include "framework/tests/kce4testengine.h"
#include "functions/kce42dkeyvaluearrayfunctions.h"
#include "model/kce4modelutils.h"

#include <gtest/gtest.h>

#include <cstdlib>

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

// A key-value text merged into another adds as every sum of figures does: past 15 digits a smaller
// value keeps its decimals, large values that cancel leave the rest its digits, a value that is no
// 15-digit figure's neighbour doubles as it is, and one within 2^-51 of such a figure (the 15
// digits the text is written with) doubles as that figure.
TEST_F(SumsAndDifferencesAsByHand, KeyValueTextsMergeAsTheirFigures)
{
    const struct {
        const char *text, *merged;
        const char *sum; // by hand
    } cases[] = {
        {"a;54321098765432.1|", "a;0.07|", "54321098765432.17"},
        {"a;98765432109876.5|", "a;-0.03|", "98765432109876.47"},
        {"a;12345678901.23|", "a;-12345678901.23|a;100.00499|", "100.00499"},
        {"a;444444444224.444224|", "a;444444444224.444224|", "888888888448.888448"},
        {"a;444444444224.4441|", "a;444444444224.4441|", "888888888448.888"},
    };
    for (const auto &c : cases) {
        TKCE4StrKeyDoubleValueHash hash(QString::fromLatin1(c.text));
        hash.MergeText(QString::fromLatin1(c.merged));
        EXPECT_EQ(hash.Value(QStringLiteral("a")), std::strtod(c.sum, nullptr)) << c.text << " and " << c.merged;
    }
}

} // namespace kce4sumsanddifferences_test
