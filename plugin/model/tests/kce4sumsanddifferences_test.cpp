// The plug-in's sums as the figures' decimals combine: cost items merged item by item (the sums
// of the gross-rate, bid-cost and key-value functions), additional-cost records merged by rule,
// and norm-item figure sets added up, over hundreds of cent amounts with deductions among them.
// Every expectation is the double nearest the total worked out in integers.
#include "model/kce4modelutils.h"
#include "model/kce4normpriceinfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

namespace kce4sumsanddifferences_test {

// The double nearest cents / 100, as a user types the figure.
double typedCents(long long cents)
{
    const std::string digits = std::to_string(cents < 0 ? -cents : cents);
    const std::string padded = std::string(digits.size() < 3 ? 3 - digits.size() : 0, '0') + digits;
    const std::string text = (cents < 0 ? "-" : "") + padded.substr(0, padded.size() - 2) + "." + padded.substr(padded.size() - 2);
    return std::strtod(text.c_str(), nullptr);
}

// Cents from 0.01 to 99,999.99, every fifth one a deduction.
long long centsAt(std::mt19937_64 &random, int i)
{
    const long long cents = 1 + (long long)(random() % 9999999ull);
    return i % 5 == 4 ? -cents : cents;
}

TEST(SumsAndDifferencesAsByHand, CostItemsMergeAsTheirDecimals)
{
    std::mt19937_64 random(20270107);
    TCostItemArr merged, into;
    long long totals[4] = {};
    for (int i = 0; i < 600; ++i) {
        TCostItemArr items;
        for (int32_t id = 1; id <= 3; ++id) {
            const long long cents = centsAt(random, i + id);
            totals[id] += cents;
            items.push_back({id, typedCents(cents)});
        }
        TKCE4CostItemArrayUtils::MergeCostItems(merged, items, merged);
        TKCE4CostItemArrayUtils::MergeCostItemsInto(into, items.data(), int(items.size()));
    }
    ASSERT_EQ(merged.size(), 3u);
    ASSERT_EQ(into.size(), 3u);
    for (int32_t id = 1; id <= 3; ++id) {
        EXPECT_EQ(merged[size_t(id - 1)].Value, typedCents(totals[id])) << id;
        EXPECT_EQ(into[size_t(id - 1)].Value, typedCents(totals[id])) << id;
    }
    // A difference of two figures merged: 100.005 less 100.
    TKCE4CostItemArrayUtils::MergeCostItems({{7, 100.005}}, {{7, -100}}, merged);
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].Value, 0.005);
}

TEST(SumsAndDifferencesAsByHand, AdditionalCostRecordsAndFigureSetsAddUpAsTheirDecimals)
{
    std::mt19937_64 random(20270108);
    TKCE4AddiCostRecArray buffer;
    long long labour = 0, material = 0, machine = 0;
    auto total = TKCE4NormPriceInfo::Create<TKCE4NormPriceInfo>(QByteArray());
    long long figure101 = 0, figure201 = 0;
    for (int i = 0; i < 500; ++i) {
        const long long l = centsAt(random, i), m = centsAt(random, i + 1), k = centsAt(random, i + 2);
        labour += l;
        material += m;
        machine += k;
        const TKCE4AddiCostRec rec{11, typedCents(l), typedCents(m), typedCents(k)};
        TKCE4AddiCostUtils::MergeAddiCostRecs(buffer, &rec, 1);
        const long long a = centsAt(random, i + 3), b = centsAt(random, i + 4);
        figure101 += a;
        figure201 += b;
        auto unit = TKCE4NormPriceInfo::Create<TKCE4NormPriceInfo>(
            TKCE4CostItemArrayUtils::CostItemsToStr(TCostItemArr{{101, typedCents(a)}, {201, typedCents(b)}}));
        total->Add(*unit);
    }
    ASSERT_EQ(buffer.size(), 1u);
    EXPECT_EQ(buffer[0].LaborAmount, typedCents(labour));
    EXPECT_EQ(buffer[0].MaterialAmount, typedCents(material));
    EXPECT_EQ(buffer[0].MachineAmount, typedCents(machine));
    EXPECT_EQ(total->Value(101), typedCents(figure101));
    EXPECT_EQ(total->Value(201), typedCents(figure201));
}

// Figure sets add past 15 digits as every sum of figures does: a smaller figure keeps its decimals
// beside a larger one of 15 digits, and a value that is no 15-digit figure's neighbour (its 16th
// and 17th digits lie farther than 2^-51 of it from every such figure) doubles as it is.
TEST(SumsAndDifferencesAsByHand, FigureSetsAddPastFifteenDigits)
{
    auto total = TKCE4NormPriceInfo::Create<TKCE4NormPriceInfo>(TKCE4CostItemArrayUtils::CostItemsToStr(
        TCostItemArr{{101, 98765432109876.5}, {102, 444444444224.444224}, {201, 54321098765432.1}}));
    auto more = TKCE4NormPriceInfo::Create<TKCE4NormPriceInfo>(TKCE4CostItemArrayUtils::CostItemsToStr(
        TCostItemArr{{101, 0.03}, {102, 444444444224.444224}, {201, -0.07}}));
    total->Add(*more);
    EXPECT_EQ(total->Value(101), std::strtod("98765432109876.53", nullptr));
    EXPECT_EQ(total->Value(102), std::strtod("888888888448.888448", nullptr));
    EXPECT_EQ(total->Value(201), std::strtod("54321098765432.03", nullptr));
}

// Figure sets hold computed values, so each is read as the figure of 15 digits it lies within
// 2^-51 of its magnitude of, any other as the double it is, and the two added as the key-value
// merge adds: figures as their decimals combine, any value that holds none as doubles add. A set
// added to itself is twice each figure it holds and twice each value that holds none.
TEST(PluginMergeSumsAndDifferencesAsByHand, FigureSetsAddHeldFiguresAndLongerValues)
{
    const struct {
        double mine, theirs;
        const char *sum; // by hand
    } cases[] = {
        // Figures of at most 15 digits.
        {0.1, 0.2, "0.3"},
        {100.005, -100, "0.005"},
        {123456789012.345, 123456789012.345, "246913578024.69"},
        {98765432109876.5, 0.03, "98765432109876.53"},
        // A product of two figures three units off its figure: 1.1 x 3 is 3.3.
        {1.1 * 3, 1.1 * 3, "6.6"},
        // Within 2^-51 of 444444444224.444, as a product a few units off it would be.
        {444444444224.4441, 444444444224.4441, "888888888448.888"},
        // Values that hold no figure of 15 digits, doubled.
        {444444444224.444224, 444444444224.444224, "888888888448.888448"},
        {0.3333333333333333, 0.3333333333333333, "0.6666666666666666"},
        {12345678901234567.0, 12345678901234567.0, "24691357802469136"},
        // Mixed: a figure and a value that holds none.
        {444444444224.444224, 0.03, "444444444224.474224"},
        {0.03, 444444444224.444224, "444444444224.474224"},
        // Nothing added moves nothing: a product stays as computed.
        {1.1 * 3, 0, "3.3000000000000003"},
    };
    for (const auto &c : cases) {
        auto mine = TKCE4NormPriceInfo::Create<TKCE4NormPriceInfo>(QByteArray());
        auto theirs = TKCE4NormPriceInfo::Create<TKCE4NormPriceInfo>(QByteArray());
        mine->SetFigure(101, c.mine);
        theirs->SetFigure(101, c.theirs);
        mine->Add(*theirs);
        EXPECT_EQ(mine->Value(101), std::strtod(c.sum, nullptr)) << c.mine << " and " << c.theirs;
    }
}

} // namespace kce4sumsanddifferences_test
