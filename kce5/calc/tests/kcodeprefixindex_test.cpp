// The code-prefix index against the walk it replaces: every key gives the codes startsWith gives,
// in their order, also for codes that prefix each other, repeat, are empty or null.
#include "calc/kcodeprefixindex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kcodeprefixindex_test {

namespace {

const QStringList &codes()
{
    static const QStringList list{QStringLiteral("0101"),   QStringLiteral("01"),     QString(),
                                  QStringLiteral("010101"), QStringLiteral(""),       QStringLiteral("0102"),
                                  QStringLiteral("011"),    QStringLiteral("0101"),   QStringLiteral("1"),
                                  QStringLiteral("0"),      QString::fromUtf8("é01"), QString::fromUtf8("𝟘1"),
                                  QStringLiteral("01\uffff"), QStringLiteral("010")};
    return list;
}

std::vector<int> scan(const QString &key)
{
    std::vector<int> out;
    for (int i = 0; i < codes().size(); ++i)
        if (codes().at(i).startsWith(key))
            out.push_back(i);
    return out;
}

} // namespace

TEST(PricingCodePrefixIndex, KeysMatchAsStartsWith)
{
    kce5::KCodePrefixIndex index(codes());
    QStringList keys = codes();
    keys << QString() << QStringLiteral("") << QStringLiteral("02") << QStringLiteral("01010101") << QStringLiteral("01\uffff0")
         << QString(QChar(0xD835)) << QString::fromUtf8("é") << QStringLiteral("0 ");
    for (int round = 0; round < 2; ++round) // the second round answers from the kept lists
        for (const QString &key : keys)
            EXPECT_EQ(index.matches(key), scan(key)) << key.toStdString() << (key.isNull() ? " (null)" : "");
    // The null key takes the null code too, the empty one does not.
    EXPECT_EQ(index.matches(QString()).size(), size_t(codes().size()));
    EXPECT_EQ(index.matches(QStringLiteral("")).size(), size_t(codes().size() - 1));

    kce5::KCodePrefixIndex empty{QStringList()};
    EXPECT_TRUE(empty.matches(QStringLiteral("0")).empty());
    EXPECT_TRUE(empty.matches(QString()).empty());
}

TEST(PricingCodePrefixIndex, KeyListsInTheWalksOrder)
{
    const QList<QStringList> lists{{"01", "0101"}, {"0101", "01"}, {"01", "01"}, {"", "01"}, {QString(), "1"},
                                   {"9"},          {"0", "01", "010"}, {"010101", "02", ""}};
    for (const QStringList &keys : lists) {
        kce5::KCodePrefixIndex index(codes());
        // Codes outside, keys inside; a code that two keys take comes twice.
        std::vector<std::pair<int, int>> walk, got;
        std::vector<int> walkAny, gotAny;
        for (int i = 0; i < codes().size(); ++i) {
            bool any = false;
            for (int k = 0; k < keys.size(); ++k)
                if (codes().at(i).startsWith(keys.at(k))) {
                    walk.emplace_back(i, k);
                    any = true;
                }
            if (any)
                walkAny.push_back(i);
        }
        index.forEachByCode(keys, [&](int at, int k) { got.emplace_back(at, k); });
        index.forEachAny(keys, [&](int at) { gotAny.push_back(at); });
        EXPECT_EQ(got, walk) << keys.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(gotAny, walkAny) << keys.join(QLatin1Char('|')).toStdString();
    }
}

TEST(PricingCodePrefixIndex, ManyCodesOfFewUnitsMatchAsStartsWith)
{
    // Long shared beginnings, NUL and high units, nulls and repeats, enough codes for the sort's
    // own paths.
    const QChar units[] = {QLatin1Char('0'), QLatin1Char('1'), QChar(0), QChar(0xe9), QChar(0xffff)};
    std::mt19937 random(7);
    auto text = [&](int maxSize) {
        QString s;
        for (int i = 0, n = int(random() % unsigned(maxSize + 1)); i < n; ++i)
            s.append(units[random() % 5]);
        return s;
    };
    QStringList list;
    for (int i = 0; i < 3000; ++i)
        list << (i % 97 == 0 ? QString() : QStringLiteral("0101") + text(7));
    kce5::KCodePrefixIndex index(list);
    // The positions by code as QString orders them, equal codes by position.
    std::vector<int> sorted(size_t(list.size()));
    for (int i = 0; i < list.size(); ++i)
        sorted[size_t(i)] = i;
    std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) { return list.at(a) < list.at(b); });
    EXPECT_EQ(index.order(), sorted);
    for (int i = 0; i < 300; ++i) {
        const QString key = i % 3 == 0 ? text(4) : QStringLiteral("0101") + text(4);
        std::vector<int> expected;
        for (int at = 0; at < list.size(); ++at)
            if (list.at(at).startsWith(key))
                expected.push_back(at);
        EXPECT_EQ(index.matches(key), expected) << i;
    }
    // Codes about as long as the sort's heads, shorter and longer, sharing nine units.
    QStringList near;
    for (int i = 0; i < 3000; ++i)
        near << QStringLiteral("010101001") + text(7);
    std::vector<int> nearSorted(size_t(near.size()));
    for (int i = 0; i < near.size(); ++i)
        nearSorted[size_t(i)] = i;
    std::stable_sort(nearSorted.begin(), nearSorted.end(), [&](int a, int b) { return near.at(a) < near.at(b); });
    EXPECT_EQ(kce5::KCodePrefixIndex(near).order(), nearSorted);
}

} // namespace kcodeprefixindex_test
