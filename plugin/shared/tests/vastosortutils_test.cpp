// Sort lists: locale order for texts, stability for equal keys, and the integer sort.
#include "shared/vastosortutils.h"

#include "vasto/vastoerror.h"

#include <QLocale>
#include <algorithm>
#include <gtest/gtest.h>
#include <random>

namespace vastosortutils_test {

TEST(PluginSharedSortLists, StringKeysSortInLocaleOrderNotByteOrder)
{
    // The machine may have no locale but C; the comparison follows the default locale.
    const QLocale saved;
    // The default locale belongs to the whole process. EXPECT checks let the test run on to the
    // restore at the end, where a failed ASSERT would return before it.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TStringSortList list;
    for (const char *s : {"b", "a", "B"})
        list.Add(s);
    list.Sort();
    QList<QByteArray> got;
    for (int i = 0; i < list.Count(); ++i)
        got << list.Items(i)->Value;
    // Byte order would put "B" first; any locale order puts "a" first.
    EXPECT_EQ(got.first(), QByteArray("a"));
    // Locales may differ on whether b or B comes first, so just the byte order is ruled out.
    EXPECT_NE(got, (QList<QByteArray>{"B", "a", "b"}));
    EXPECT_EQ(got.size(), 3);
    QLocale::setDefault(saved);
}

TEST(PluginSharedSortLists, EqualIntegersKeepTheirInsertionOrder)
{
    // The fixed seed gives the same keys on each run. Values run from 0 to 3, so longer lists are
    // full of duplicates, without which stability couldn't be seen.
    std::mt19937 random(7);
    for (int count : {0, 1, 2, 3, 5, 16, 17, 100}) {
        TIntegerSortList list;
        std::vector<std::pair<int, TIntegerKey *>> expected;
        for (int i = 0; i < count; ++i) {
            // Add returns the key object, whose address identifies it after sorting even among
            // equal values.
            TIntegerKey *key = list.Add(int(random() % 4));
            expected.emplace_back(key->Value, key);
        }
        // The comparison looks at the value alone; comparing whole pairs would order duplicates by
        // address.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        list.Sort();
        // Fatal on purpose: with a wrong count the loop below would ask for indexes that Items
        // refuses.
        ASSERT_EQ(list.Count(), count);
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(list.Items(i), expected[size_t(i)].second) << count << " at " << i;
    }
}

TEST(PluginSharedSortLists, IndexesAndKeyKindsAreChecked)
{
    TIntegerSortList list;
    list.Add(1);
    EXPECT_THROW(list.Items(1), EAssertionFailed);
    EXPECT_THROW(list.Items(-1), EAssertionFailed);
    TStringKey text;
    // An integer key refuses to be compared with a text key.
    EXPECT_THROW(list.Items(0)->Compare(text), EAssertionFailed);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

// The bounds are inclusive and 0-based, and INT_MAX stands for the end of the range not given.
// Bounds 1 and 3 sort the middle of 9, 3, 1, 2, 0 and leave 9 and 0 in place; a right bound of -1
// lies before the start, so nothing moves.
TEST(PluginSharedSortLists, SortIntegersInPlace)
{
    const struct {
        std::vector<int> values;
        int left, right;
        std::vector<int> sorted;
    } cases[] = {
        {{3, 1, 2}, INT_MAX, INT_MAX, {1, 2, 3}},
        {{}, INT_MAX, INT_MAX, {}},
        {{3, 1, 2}, INT_MAX, -1, {3, 1, 2}},
        {{9, 3, 1, 2, 0}, 1, 3, {9, 1, 2, 3, 0}},
        {{5, 5, -1, 5, INT_MIN}, INT_MAX, INT_MAX, {INT_MIN, -1, 5, 5, 5}},
    };
    // Taken by value because the sort works in place and the cases are const. An empty vector
    // passes -1 as its last index.
    for (auto c : cases) {
        SortIntegers(c.values, int(c.values.size()) - 1, c.left, c.right);
        EXPECT_EQ(c.values, c.sorted);
    }
}

} // namespace vastosortutils_test
