// The hash that lists its keys in the order they were first inserted: what a comparison lists of
// its projects and a job of its units, bills and measure items.
#include "global/korderedhash.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace korderedhash_test {

namespace {

using Hash = KOrderedHash<QString, int>;

QStringList walked(const Hash &hash)
{
    QStringList keys;
    for (auto it = hash.cbegin(); it != hash.cend(); ++it)
        keys << it.key() + QLatin1Char('=') + QString::number(it.value());
    return keys;
}

} // namespace

TEST(OrderedHash, KeysComeInTheOrderTheyWereFirstInserted)
{
    // Each step on a hash that starts empty, then what a walk lists.
    const struct Case {
        const char *what;
        std::function<void(Hash &)> steps;
        QStringList listed;
    } cases[] = {
        {"inserted", [](Hash &h) { h.insert("c", 1); h.insert("a", 2); h.insert("b", 3); }, {"c=1", "a=2", "b=3"}},
        {"inserted again keeps its place", [](Hash &h) { h.insert("c", 1); h.insert("a", 2); h.insert("c", 9); },
         {"c=9", "a=2"}},
        {"a new key by []", [](Hash &h) { h["b"] = 1; h["a"] += 2; h["b"] += 5; }, {"b=6", "a=2"}},
        {"removed from the middle", [](Hash &h) { h.insert("a", 1); h.insert("b", 2); h.insert("c", 3); h.remove("b"); },
         {"a=1", "c=3"}},
        {"removed, then inserted anew goes last",
         [](Hash &h) { h.insert("a", 1); h.insert("b", 2); h.remove("a"); h.insert("a", 3); }, {"b=2", "a=3"}},
        {"taken", [](Hash &h) { h.insert("a", 1); h.insert("b", 2); EXPECT_EQ(h.take("a"), 1); EXPECT_EQ(h.take("x"), 0); },
         {"b=2"}},
        {"cleared, then filled", [](Hash &h) { h.insert("a", 1); h.clear(); h.insert("z", 2); }, {"z=2"}},
    };
    for (const Case &c : cases) {
        Hash h;
        c.steps(h);
        EXPECT_EQ(walked(h), c.listed) << c.what;
        QStringList keys;
        for (const QString &k : c.listed)
            keys << k.section(QLatin1Char('='), 0, 0);
        EXPECT_EQ(h.keys(), keys) << c.what;
        EXPECT_EQ(h.size(), keys.size()) << c.what;
        QList<int> values;
        for (const QString &k : c.listed)
            values << k.section(QLatin1Char('='), 1).toInt();
        EXPECT_EQ(h.values(), values) << c.what;
        QList<int> ranged;
        for (int v : h)
            ranged << v;
        EXPECT_EQ(ranged, values) << c.what;
    }
}

// 5000 keys whose hash would scatter them, most removed again: the rest keep their order, and
// every lookup finds its own value after the gaps have been closed many times.
TEST(OrderedHash, ManyRemovalsKeepTheOrderAndTheLookups)
{
    Hash h;
    QStringList kept;
    for (int i = 0; i < 5000; ++i)
        h.insert(QStringLiteral("key-%1").arg((i * 7919) % 5000), i);
    for (int i = 0; i < 5000; ++i) {
        const QString key = QStringLiteral("key-%1").arg((i * 7919) % 5000);
        if (i % 5 == 0)
            kept << key;
        else
            EXPECT_EQ(h.remove(key), 1);
    }
    EXPECT_EQ(h.remove(QStringLiteral("key-none")), 0);
    EXPECT_EQ(h.keys(), kept);
    for (int i = 0; i < 5000; i += 5) {
        const QString key = QStringLiteral("key-%1").arg((i * 7919) % 5000);
        EXPECT_EQ(h.value(key, -1), i);
        EXPECT_TRUE(h.contains(key));
        EXPECT_EQ(h.find(key).key(), key);
    }
    EXPECT_EQ(h.find(QStringLiteral("key-1")), h.end());
    EXPECT_EQ(h.key(10), QStringLiteral("key-%1").arg((10 * 7919) % 5000));
    EXPECT_EQ(h.key(11, QStringLiteral("none")), QStringLiteral("none"));
}

TEST(OrderedHash, ACopyIsItsOwn)
{
    Hash h;
    h.insert("a", 1);
    h.insert("b", 2);
    const Hash copy = h;
    h.remove("a");
    h.insert("c", 3);
    h["b"] = 7;
    EXPECT_EQ(walked(copy), (QStringList{"a=1", "b=2"}));
    EXPECT_EQ(walked(h), (QStringList{"b=7", "c=3"}));
    EXPECT_TRUE(std::all_of(copy.cbegin(), copy.cend(), [](int v) { return v < 3; }));
}

} // namespace korderedhash_test
