// The figure sets of norm-item pricing on their own: reading cost-item texts, writing them back
// rounded, scaling, adding and the usage codes a line's info keeps.
#include "model/kce4normpriceinfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace kce4normpriceinfo_test {

// Lets a braced list stand as an argument where the cost-item functions take a TCostItemArr.
TCostItemArr itemsOf(std::initializer_list<TCostItem> list)
{
    return TCostItemArr(list);
}

// Builds the input through CostItemsToStr, so the tests hand Create the same byte form that
// StrToCostItems reads. Two items take 24 bytes, which is why the case below with one byte
// appended speaks of 25.
QByteArray textOf(std::initializer_list<TCostItem> list)
{
    return TKCE4CostItemArrayUtils::CostItemsToStr(itemsOf(list));
}

// Parses a written text back and prints each item as (ID,value), in the order it was written.
// Values show at most 9 significant digits, so binary tails such as 3.0149999999999997 read as
// 3.015; a difference beyond the ninth digit would not show here. Empty text gives an empty
// string.
std::string shown(const QByteArray &text)
{
    TCostItemArr items;
    TKCE4CostItemArrayUtils::StrToCostItems(text, items);
    std::string out;
    for (const TCostItem &item : items)
        out += "(" + std::to_string(item.ID) + "," + QByteArray::number(item.Value, 'g', 9).toStdString() + ")";
    return out;
}

// A subclass with a figure of its own, as the province forms add theirs.
class InfoWithExtra : public TKCE4NormPriceInfo {
public:
    // The base codes go first and 5001 after them, which keeps the list ascending. ToText and Add
    // both rely on a code being listed here and on ValuePtr finding its storage, so the two
    // overrides belong together.
    void GetCodes(TKCE4Codes &codes) const override
    {
        TKCE4NormPriceInfo::GetCodes(codes);
        codes.push_back(5001);
    }
    double *ValuePtr(int32_t code) override { return code == 5001 ? &extra : TKCE4NormPriceInfo::ValuePtr(code); }
    double extra = 0.0;
};

using Base = TKCE4NormPriceInfo;
using BeiJing = TKCE4NormPriceInfoForBeiJing4606;

TEST(PluginNormPricing, PriceInfosReadWriteScaleAndAdd)
{
    const struct {
        const char *what;
        std::function<QByteArray()> run;
        const char *expected;
    } cases[] = {
        {"empty text", [] { return Base::Create<Base>(QByteArray())->ToText(2, 4, 2, 2); }, ""},
        {"unknown code dropped", [] { return Base::Create<Base>(textOf({{100, 1.5}, {999, 2.0}}))->ToText(2, 4, 2, 2); },
         "(100,1.5)"},
        {"later item wins", [] { return Base::Create<Base>(textOf({{101, 1.0}, {101, 3.0}}))->ToText(2, 4, 2, 2); },
         "(101,3)"},
        {"25 bytes read as two items",
         [] { return Base::Create<Base>(textOf({{100, 1.0}, {200, 2.0}}) + "x")->ToText(2, 4, 2, 2); },
         "(100,1)(200,2)"},
        {"digits by code",
         [] {
             // Each value is the same, so the output shows which argument rules which code: the
             // first (2) gives 100 two decimals, the second (4) gives 400 and 901 four, the third
             // (1) gives 802 one and the fourth (3) gives 401 three.
             return Base::Create<Base>(textOf({{100, 1.23456}, {400, 1.23456}, {401, 1.23456}, {802, 1.23456},
                                               {901, 1.23456}}))
                 ->ToText(2, 4, 1, 3);
         },
         "(100,1.23)(400,1.2346)(401,1.235)(802,1.2)(901,1.2346)"},
        {"rounds to zero, still written; exact zero left out",
         [] { return Base::Create<Base>(textOf({{101, 0.004}, {102, 0.0}}))->ToText(2, 4, 2, 2); }, "(101,0)"},
        {"scale", [] {
             // Six decimals for code 101 keep ToText from rounding the product, so 1.005 x 3 shows
             // as 3.015.
             auto info = Base::Create<Base>(textOf({{101, 1.005}}));
             info->Scale(3);
             return info->ToText(6, 4, 2, 2);
         }, "(101,3.015)"},
        {"Beijing scale rounds first", [] {
             // Same input and same digits as the case above, so the difference comes from Scale:
             // 1.005 becomes 1.01 before it is multiplied, giving 3.03.
             auto info = Base::Create<BeiJing>(textOf({{101, 1.005}}));
             info->Scale(3);
             return info->ToText(6, 4, 2, 2);
         }, "(101,3.03)"},
        {"codes beside, between and far from the list dropped", [] {
             // 99 and 1046 lie just outside the codes kept, 108 in a gap between them, and the two
             // INT32 limits would overflow a lookup that subtracts carelessly. 1045 comes last to
             // show that the items dropped before it do not end the reading.
             return Base::Create<Base>(textOf({{99, 1}, {108, 1}, {1046, 1}, {-1, 1}, {INT32_MIN, 1}, {INT32_MAX, 1}, {1045, 2}}))
                 ->ToText(2, 4, 2, 2);
         }, "(1045,2)"},
        {"codes come out ascending", [] {
             return Base::Create<Base>(textOf({{1045, 1}, {223, 1}, {100, 1}, {741, 1}}))->ToText(2, 4, 2, 2);
         }, "(100,1)(223,1)(741,1)(1045,1)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shown(c.run()), c.expected) << c.what;
}

// Adding goes code by code over the receiver's class: a subclass's own figure doubles, and a
// smaller class added into a larger one reads nothing past its own figures.
TEST(PluginNormPricing, AddCoversSubclassFiguresAndReadsNoMoreThanTheOtherHas)
{
    const QByteArray text = textOf({{100, 1.0}, {1045, 2.0}});
    auto a = Base::Create<InfoWithExtra>(text);
    auto b = Base::Create<InfoWithExtra>(text);
    // The text holds no item for 5001, so the extra figure is set directly on each object.
    static_cast<InfoWithExtra &>(*a).extra = 4.0;
    static_cast<InfoWithExtra &>(*b).extra = 4.0;
    a->Add(*b);
    EXPECT_EQ(shown(a->ToText(2, 4, 2, 2)), "(100,2)(1045,4)(5001,8)");
    auto base = Base::Create<Base>(text);
    // The base info has no figure for 5001, so extra stays at 8 while 100 and 1045 grow by 1 and
    // 2.
    a->Add(*base);
    EXPECT_EQ(shown(a->ToText(2, 4, 2, 2)), "(100,3)(1045,6)(5001,8)");
    // The receiver is now the smaller class: 5001 is not carried over, and 1 + 3 and 2 + 6 give
    // the figures below.
    base->Add(*a);
    EXPECT_EQ(shown(base->ToText(2, 4, 2, 2)), "(100,4)(1045,8)");
}

TEST(PluginNormPricing, UsageInfosKeepTheirClassesCodes)
{
    TKCE4LMMUsageInfo base;
    TKCE4LMMUsageInfoEx ex;
    // Both infos get the same items. 2023 is kept by both, 101 and 1005 by the larger class alone,
    // and the remaining four codes by neither.
    for (const TCostItem &item : {TCostItem{2023, 5.0}, TCostItem{101, 5.0}, TCostItem{1005, 2.0}, TCostItem{7, 1.0},
                                  TCostItem{2024, 3.0}, TCostItem{INT32_MIN, 3.0}, TCostItem{99, 3.0}}) {
        base.SetValue(item);
        ex.SetValue(item);
    }
    // A code that was refused and a code that was not set, such as 100, both read as 0.
    const struct {
        int32_t code;
        double base;
        double ex;
    } cases[] = {{2023, 5, 5}, {101, 0, 5}, {1005, 0, 2}, {7, 0, 0}, {100, 0, 0}, {2024, 0, 0}, {INT32_MIN, 0, 0}, {99, 0, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(base.Value(c.code), c.base) << c.code;
        EXPECT_EQ(ex.Value(c.code), c.ex) << c.code;
    }
    // One list serves both calls on purpose: GetCodes appends without clearing, so the second call
    // leaves the first 14 codes in place and adds 27.
    TKCE4Codes codes;
    base.GetCodes(codes);
    EXPECT_EQ(codes.size(), 14u);
    ex.GetCodes(codes);
    // Must stop the test on failure, because the fixed indexes below would otherwise run past the
    // end of the list.
    ASSERT_EQ(codes.size(), 14u + 27u);
    EXPECT_EQ(codes[13], 2023);
    EXPECT_EQ(codes[14], 101);
    EXPECT_EQ(codes.back(), 1005);
}

} // namespace kce4normpriceinfo_test
