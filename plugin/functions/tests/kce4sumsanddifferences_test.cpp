// The plug-in's sums in expressions as a pricing model writes them: key-value arrays summed key
// by key, two-dimensional key-value texts merged, and a difference of amounts through the
// engine's operator, against the figures by hand.
#include "framework/kce4registration.h"
#include "framework/tests/kce4testengine.h"
#include "functions/kce42dkeyvaluearrayfunctions.h"
#include "model/kce4mergedsum.h"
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

// A key-value text merged into another adds its figures as their decimals combine: past 15 digits
// a smaller value keeps its decimals, large values that cancel leave the rest its digits; a value
// that holds no figure doubles as it is, one within 2^-51 of a 15-digit figure as that figure.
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

// The merges' rule for figures and longer values, the engine's one rule: a value within 2^-51 of
// its magnitude of a figure of at most 15 significant digits is that figure, and figures add as
// their decimals combine; a value that holds none is the double nearest it and adds as doubles add
// (the exact sum of the two doubles, rounded once), so it merged with itself is twice itself. Each
// sum is the double nearest the decimal worked out by hand, and the merged table's text reads
// back as the table.
class PluginMergeSumsAndDifferencesAsByHand : public SumsAndDifferencesAsByHand {};

TEST_F(PluginMergeSumsAndDifferencesAsByHand, KeyValueTextsMergeFiguresAndLongerValues)
{
    const struct {
        const char *text, *merged;
        const char *sum;     // by hand
        const char *written; // the merged table's text, where the digits it is written in matter
    } cases[] = {
        // Figures of at most 15 digits.
        {"a;0.1|", "a;0.2|", "0.3", "a;0.3|"},
        {"a;100.005|", "a;-100|", "0.005", "a;0.005|"},
        {"a;999999999999999|", "a;1|", "1000000000000000", nullptr},
        {"a;123456789012.345|", "a;123456789012.345|", "246913578024.69", "a;246913578024.69|"},
        // Two figures whose sum has 16 digits: written in all of them.
        {"a;54321098765432.1|", "a;0.07|", "54321098765432.17", "a;54321098765432.17|"},
        // Values of 16 and 17 digits within 2^-51 of a 15-digit figure are that figure, as a
        // double cannot tell them from it computed a few units off: 0.30000000000000004 is 0.3,
        // 444444444224.4441 is 444444444224.444.
        {"a;0.30000000000000004|", "a;0.30000000000000004|", "0.6", "a;0.6|"},
        {"a;444444444224.4441|", "a;444444444224.4441|", "888888888448.888", "a;888888888448.888|"},
        // Values past 15 digits that hold no figure doubled, written whole: 2222210.111111111
        // lies 1e-9 from 2222210.11111111, past 2^-51 of it (9.87e-10); the double nearest
        // 12345678901234567 is 12345678901234568.
        {"a;2222210.111111111|", "a;2222210.111111111|", "4444420.222222222", "a;4444420.222222222|"},
        {"a;12345678901234567|", "a;12345678901234567|", "24691357802469136", nullptr},
        // Mixed: a figure and a longer value, and a total past 15 digits merged again.
        {"a;444444444224.4441|", "a;0.0009|", "444444444224.4449", "a;444444444224.4449|"},
        {"a;0.0009|", "a;444444444224.4441|", "444444444224.4449", nullptr},
        {"a;444444444224.444224|", "a;0.03|", "444444444224.474224", nullptr},
        {"a;54321098765432.1|", "a;0.07|a;0.01|", "54321098765432.18", "a;54321098765432.18|"},
        {"a;2222210.111111111|", "a;-0.000000001|", "2222210.11111111", "a;2222210.11111111|"},
    };
    for (const auto &c : cases) {
        TKCE4StrKeyDoubleValueHash hash(QString::fromLatin1(c.text));
        hash.MergeText(QString::fromLatin1(c.merged));
        const double sum = std::strtod(c.sum, nullptr);
        EXPECT_EQ(hash.Value(QStringLiteral("a")), sum) << c.text << " and " << c.merged;
        const QString written = hash.ToText();
        if (c.written) {
            EXPECT_EQ(written, QString::fromLatin1(c.written)) << c.text << " and " << c.merged;
        }
        EXPECT_EQ(TKCE4StrKeyDoubleValueHash(written).Value(QStringLiteral("a")), sum) << written.toStdString();
    }
}

// A value the engine computed enters an array as the figure it holds (1.1 x 3 is 3.3), and is
// written so; summed with itself through the functions, each value doubles, and a longer one is
// written in all its digits.
TEST_F(PluginMergeSumsAndDifferencesAsByHand, ArraysOfComputedValuesSumAsTheirFigures)
{
    const struct {
        const char *expression;
        const char *expected;
    } cases[] = {
        {"KCE42dKeyValueArray('A', '1', 1.1 * 3)", "A,1;3.3|"},
        {"KCE4SUM2dKeyValueArray(KCE42dKeyValueArray('A', '1', 1.1 * 3), KCE42dKeyValueArray('A', '1', 1.1 * 3))",
         "A,1;6.6|"},
        {"KCE4SUM2dKeyValueArray('A,1;0.30000000000000004|', 'A,1;0.30000000000000004|')", "A,1;0.6|"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sheet->eval(QString::fromLatin1(c.expression))->asString(), QString::fromLatin1(c.expected))
            << c.expression;
}

// One rule of a figure for every merge and text: a computed value is the figure it holds when it
// enters an array, when it is merged, and when a merged text is written: 1.1 x 3 is written 3.3,
// 1.1 x 3 merged with 0.1 is 3.4 (not the double sums 3.3000000000000003 and 3.4000000000000004),
// and a sum past 15 digits that holds no 15-digit figure is written in all its digits.
class OneRuleOfAFigure : public SumsAndDifferencesAsByHand {};

TEST_F(OneRuleOfAFigure, MergesAndKeyValueTextsHoldComputedValuesAsTheirFigures)
{
    EXPECT_EQ(MergedSum(1.1 * 3, 0.1), std::strtod("3.4", nullptr));
    EXPECT_EQ(MergedSum(0.1 * 3, 0.0), 0.1 * 3); // nothing added moves nothing
    EXPECT_EQ(HeldFigure(1.1 * 3), std::strtod("3.3", nullptr));
    const struct {
        const char *expression;
        const char *expected; // the text, or past 15 digits the sum by hand its value is the double nearest
    } cases[] = {
        {"KCE42dKeyValueArray('A', '1', 1.1 * 3)", "A,1;3.3|"},
        {"KCE4SUM2dKeyValueArray(KCE42dKeyValueArray('A', '1', 1.1 * 3), 'A,1;0.1|')", "A,1;3.4|"},
        {"KCE4SUM2dKeyValueArray('A,1;3.3000000000000003|', 'A,1;0.1|')", "A,1;3.4|"},
        {"KCE4Multi2dKeyValueArray(KCE42dKeyValueArray('A', '1', 0.1 + 0.2), 3.0, 6)", "A,1;0.9|"},
        // Past 15 digits, whole: 54321098765432.1 and 0.07; 444444444224.444224 and 0.03.
        {"KCE4SUM2dKeyValueArray('A,1;54321098765432.1|', KCE42dKeyValueArray('A', '1', 0.07))",
         "A,1;54321098765432.17|"},
        {"KCE4SUM2dKeyValueArray(KCE42dKeyValueArray('A', '1', 444444444224.444224), 'A,1;0.03|')",
         "444444444224.474224"},
    };
    for (const auto &c : cases) {
        const QString text = sheet->eval(QString::fromLatin1(c.expression))->asString();
        if (c.expected[0] == 'A') {
            EXPECT_EQ(text, QString::fromLatin1(c.expected)) << c.expression;
            continue;
        }
        EXPECT_EQ(text.section(QLatin1Char(';'), 1).chopped(1).toDouble(), std::strtod(c.expected, nullptr))
            << c.expression << " gave " << text.toStdString();
        EXPECT_GT(text.size(), 20) << text.toStdString(); // all its digits
    }
}

} // namespace kce4sumsanddifferences_test
