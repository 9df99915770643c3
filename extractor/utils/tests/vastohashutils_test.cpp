#include "vasto/vastohashutils.h"

#include <QByteArrayList>
#include <gtest/gtest.h>

#include <functional>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace vastohashutils_test {

namespace {

QString raisedMessage(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EVastoError &e) {
        return e.Message();
    }
    return QString();
}

QByteArray key(int i)
{
    return "key" + QByteArray::number(i);
}

} // namespace

TEST(ExtractorHash, BucketCountsAreOddAndNeverZero)
{
    const struct {
        quint32 requested;
        quint32 expected;
    } cases[] = {{0, 1}, {1, 1}, {32, 33}, {257, 257}};
    for (const auto &c : cases) {
        EXPECT_EQ(TStrKeyHash(c.requested, false).BucketCount(), c.expected) << c.requested;
        EXPECT_EQ(TIntKeyHash(c.requested, false).BucketCount(), c.expected) << c.requested;
        EXPECT_EQ(TIntKeyStrHash(c.requested, false).BucketCount(), c.expected) << c.requested;
        EXPECT_EQ(TStrKeyStrHash(c.requested, false).BucketCount(), c.expected) << c.requested;
        EXPECT_EQ(TStrKeyObjHash<int>(c.requested, false).BucketCount(), c.expected) << c.requested;
    }
}

TEST(ExtractorHash, GrowsAtOneEntryPerBucketAndClearShrinksBack)
{
    TStrKeyHash table(257, false);
    for (int i = 0; i < 257; ++i)
        table.Add(key(i), i);
    EXPECT_EQ(table.BucketCount(), 257u);
    table.Add(key(257), 257);
    EXPECT_EQ(table.BucketCount(), 385u);
    for (int i = 0; i < 200; ++i)
        table.Add(key(1000 + i), i);
    EXPECT_EQ(table.BucketCount(), 577u);
    for (int i = 0; i <= 257; ++i)
        ASSERT_EQ(table.ValueOf(key(i)), i) << i;
    EXPECT_EQ(table.Entries().size(), table.Count());

    table.Clear();
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.BucketCount(), 257u);
    EXPECT_EQ(table.ValueOf(key(1)), -1);

    // Small tables step by 4, then by 16, then by half.
    TIntKeyHash small(1, false);
    QVector<quint32> seen{small.BucketCount()};
    for (int i = 0; i < 80; ++i) {
        small.Add(i, nullptr);
        if (small.BucketCount() != seen.last())
            seen.append(small.BucketCount());
    }
    EXPECT_EQ(seen, (QVector<quint32>{1, 5, 9, 25, 41, 57, 73, 109}));
    for (int i = 0; i < 80; ++i)
        EXPECT_NE(small.FindValue(i), nullptr);
}

TEST(ExtractorHash, KeysDifferingInAsciiCaseAreOneKey)
{
    TStrKeyHash table(257, false);
    table.Add("abc", 1);
    EXPECT_EQ(raisedMessage([&] { table.Add("ABC", 2); }), QStringLiteral("键[ABC]对应的节点已存在"));
    EXPECT_EQ(table.Count(), 1);
    EXPECT_EQ(table.ValueOf("AbC"), 1);

    // Only ASCII letters fold: bytes above 127 are compared as they are, and still hash alike
    // whenever they compare alike.
    TStrKeyStrHash texts(257, false);
    texts.Add("\xE1", "a-acute");
    texts.Add("\xC1", "A-acute");
    texts.Add("\xD6\xD0", "zhong");
    EXPECT_EQ(texts.ValueOf("\xE1"), QByteArray("a-acute"));
    EXPECT_EQ(texts.ValueOf("\xC1"), QByteArray("A-acute"));
    EXPECT_EQ(raisedMessage([&] { texts.Add("\xD6\xD0", "again"); }), QStringLiteral("键[中]对应的节点已存在"));

    TIntKeyStrHash numbers(32, false);
    numbers.Add(42, "x");
    EXPECT_EQ(raisedMessage([&] { numbers.Add(42, "y"); }), QStringLiteral("键[42]对应的节点已存在"));
    EXPECT_EQ(vastohash::HashText("ab"), vastohash::HashText("AB"));
    EXPECT_EQ(vastohash::HashText("AB"), (65u - 31u) * 95u + 66u - 31u);
}

TEST(ExtractorHash, AbsentKeys)
{
    TStrKeyHash ints(257, false);
    TStrKeyStrHash texts(257, false);
    TIntKeyStrHash byNumber(257, false);
    ints.Add("present", 7);
    EXPECT_EQ(ints.ValueOf("absent"), -1);
    EXPECT_EQ(ints.FindValue("absent"), nullptr);
    EXPECT_EQ(texts.ValueOf("absent"), QByteArray());
    EXPECT_EQ(byNumber.ValueOf(3), QByteArray());
    EXPECT_EQ(raisedMessage([&] { ints.Remove("k"); }), QStringLiteral("键[k]对应的节点不存在"));
    EXPECT_EQ(ints.Count(), 1);
    EXPECT_EQ(ints.ValueOf("present"), 7);
}

TEST(ExtractorHash, DuplicatesAllowedFindAndRemoveTheNewest)
{
    TStrKeyHash table(32, true);
    table.Add("k", 1);
    table.Add("K", 2);
    EXPECT_EQ(table.Count(), 2);
    EXPECT_EQ(table.ValueOf("k"), 2);
    table.Remove("k");
    EXPECT_EQ(table.ValueOf("k"), 1);
    table.Remove("k");
    EXPECT_EQ(table.Count(), 0);
}

TEST(ExtractorHash, EntriesGoBucketByBucketNewestFirst)
{
    // Hashes: "A" 34, "B" 35, "F" 39; with 5 buckets A and F share bucket 4, B is in bucket 0.
    TStrKeyStrHash table(5, false);
    table.Add("A", "1");
    table.Add("B", "2");
    table.Add("F", "3");
    QByteArrayList keys;
    for (auto *e : table.Entries())
        keys << e->Key;
    EXPECT_EQ(keys, (QByteArrayList{"B", "F", "A"}));
}

namespace {
struct Counted {
    explicit Counted(int &deleted) : m_deleted(deleted) {}
    ~Counted() { ++m_deleted; }
    int &m_deleted;
};
} // namespace

TEST(ExtractorHash, ObjectTableFreesOnlyWhatItOwns)
{
    int deleted = 0;
    {
        TStrKeyObjHash<Counted> owning(257, true);
        owning.Add("a", new Counted(deleted));
        owning.Add("b", new Counted(deleted));
        owning.Add("c", new Counted(deleted));
        EXPECT_EQ(raisedMessage([&] { owning.Add("A", nullptr); }), QStringLiteral("键[A]对应的节点已存在"));
        owning.Remove("a");
        EXPECT_EQ(deleted, 1);
        EXPECT_EQ(owning.Get("a"), nullptr);
        EXPECT_EQ(raisedMessage([&] { owning.Remove("a"); }), QStringLiteral("键[a]对应的节点不存在"));
        EXPECT_EQ(deleted, 1);
        EXPECT_EQ(owning.Keys().size(), 2);
        EXPECT_EQ(owning.Objects().size(), 2);
        EXPECT_EQ(owning.Objects().first(), owning[owning.Keys().first()]);
        owning.Clear();
        EXPECT_EQ(deleted, 3);
        owning.Add("d", new Counted(deleted));
    }
    EXPECT_EQ(deleted, 4);

    Counted kept(deleted);
    {
        TStrKeyObjHash<Counted> borrowing(32, false);
        borrowing.Add("x", &kept);
        EXPECT_EQ(borrowing.Get("X"), &kept);
        borrowing.Remove("x");
        borrowing.Add("x", &kept);
        borrowing.Clear();
        borrowing.Add("x", &kept);
    }
    EXPECT_EQ(deleted, 4);
}

} // namespace vastohashutils_test
