// The key-value array functions as expressions use them: registered with a real engine through
// the plug-in's table, evaluated on a table of it.
#include "framework/kce4registration.h"
#include "framework/tests/kce4testengine.h"
#include "model/kce4modelutils.h"

#include <gtest/gtest.h>

namespace kce4keyvaluearray_test {

using namespace kce4test;

class PluginFrameworkKeyValue : public ::testing::Test {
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

    TCostItemArr items(const char *expression) const
    {
        TCostItemArr result;
        TKCE4CostItemArrayUtils::StrToCostItems(CostTextBytes(sheet->eval(QString::fromLatin1(expression))->asString()),
                                                result);
        return result;
    }

    TIntf<IKXPEngine> engine;
    std::unique_ptr<Sheet> sheet;
};

// Values to twelve digits: the rounding adds its integer part in binary, a unit in the last place off.
std::string shown(const TCostItemArr &items)
{
    std::string text;
    for (const TCostItem &item : items)
        text += "(" + std::to_string(item.ID) + "," + QByteArray::number(item.Value, 'g', 12).toStdString() + ")";
    return text;
}

TEST_F(PluginFrameworkKeyValue, ArraysAreBuiltScaledAndSummed)
{
    // Qty is null in the sheet's record: a pair holding it is skipped.
    const struct {
        const char *expression;
        const char *expected;
    } cases[] = {
        {"KCE4KeyValueArray(1, 2.5, 3, 4.0)", "(1,2.5)(3,4)"},
        {"KCE4KeyValueArray(1, Qty, 3, 4.0)", "(3,4)"},
        {"KCE4KeyValueArray(1, 2.5, 3, 4.0, 5)", "(1,2.5)(3,4)"},
        {"KCE4KeyValueArray(3, 1.0, 1, 2.0, 3, 0.5)", "(3,1)(1,2)(3,0.5)"},
        {"KCE4MultiKeyValueArray(KCE4KeyValueArray(1, 10.005), 1.1, 2)", "(1,11.01)"},
        {"KCE4MultiKeyValueArray(KCE4KeyValueArray(1, 10.005, 2, -1.25), 1.1, 2.5)", "(1,11.01)(2,-1.38)"},
        {"KCE4MultiKeyValueArray('', 1.1, 2)", ""},
        {"KCE4SUMKeyValueArray(KCE4KeyValueArray(1, 1.0, 3, 1.0), KCE4KeyValueArray(2, 5.0, 3, 2.0))",
         "(1,1)(2,5)(3,3)"},
        {"KCE4SUMKeyValueArray('', '')", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shown(items(c.expression)), c.expected) << c.expression;
}

TEST_F(PluginFrameworkKeyValue, ValueByKeySearchesSortedKeys)
{
    const struct {
        const char *expression;
        double expected;
    } cases[] = {
        {"KCE4ValueByKey(3, KCE4KeyValueArray(1, 2.5, 3, 4.0))", 4.0},
        {"KCE4ValueByKey(2, KCE4KeyValueArray(1, 2.5, 3, 4.0))", 0.0},
        {"KCE4ValueByKey(1, 'short')", 0.0},
        // Keys out of order: the binary search may miss a present key.
        {"KCE4ValueByKey(1, KCE4KeyValueArray(5, 1.0, 3, 2.0, 1, 7.0))", 0.0},
        {"KCE4ValueByKey(3, KCE4SUMKeyValueArray(KCE4KeyValueArray(1, 1.0, 3, 1.0), KCE4KeyValueArray(3, 2.0)))", 3.0},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(sheet->eval(QString::fromLatin1(c.expression))->asFloat(), c.expected) << c.expression;
}

TEST_F(PluginFrameworkKeyValue, CallsNoClassAcceptsAreRefused)
{
    for (const char *expression : {"KCE4ValueByKey('a', 'b')", "KCE4ValueByKey(1)", "KCE4KeyValueArray(1)",
                                   "KCE4KeyValueArray(1.5, 2.0)", "KCE4MultiKeyValueArray('', 'x', 2)",
                                   "KCE4SUMKeyValueArray(1, '')"}) {
        bool refused = false;
        try {
            sheet->eval(QString::fromLatin1(expression));
        } catch (...) {
            refused = true;
        }
        EXPECT_TRUE(refused) << expression;
    }
}

} // namespace kce4keyvaluearray_test
