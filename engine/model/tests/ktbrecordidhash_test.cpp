#include "ktbrecordidhash.h"
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <vector>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbrecordidhash_test {

namespace {
int g_destroyed = 0;

struct FakeRecord {
    QVariant key;
    explicit FakeRecord(QVariant k) : key(std::move(k)) {}
    ~FakeRecord() { ++g_destroyed; }
    int id() const { return key.type() == QVariant::Int ? key.toInt() : -1; }
    QVariant idValue() const { return key; }
};

// An item that reaches its ID through the record it carries.
struct Node {
    FakeRecord *record;
    Node *previous = nullptr, *next = nullptr;
};

const QUuid G1 = QUuid::fromString(QStringLiteral("{6f9619ff-8b86-d011-b42d-00c04fc964ff}"));
const QUuid G2 = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-000000000001}"));

template <class H> void exerciseKind(const QVariant &a, const QVariant &b, const QVariant &absent)
{
    FakeRecord r1(a), r2(a), r3(b);
    H hash;
    CKTBRecordIDHash<FakeRecord *> &h = hash;
    EXPECT_TRUE(h.isEmpty());
    EXPECT_TRUE(h.empty());
    EXPECT_EQ(h.find(a), nullptr);
    EXPECT_EQ(h.value(a), nullptr);
    EXPECT_EQ(h.remove(a), 0);

    h.add(&r1);
    h.add(&r2); // same ID: the later record wins
    EXPECT_EQ(h.count(), 1);
    EXPECT_EQ(h.find(a), &r2);
    h.insert(b, &r3);
    EXPECT_EQ(h.count(), 2);
    EXPECT_TRUE(h.contains(b));
    EXPECT_EQ(h.value(b), &r3);
    EXPECT_FALSE(h.contains(absent));
    EXPECT_EQ(h.find(absent), nullptr);
    EXPECT_EQ(h.count(), 2); // lookups create nothing

    EXPECT_EQ(h.remove(absent), 0);
    EXPECT_EQ(h.count(), 2);
    EXPECT_EQ(h.remove(b), 1);
    EXPECT_FALSE(h.contains(b));
    h.remove(&r2);
    EXPECT_TRUE(h.isEmpty());

    FakeRecord *&slot = h[absent];
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(h.count(), 1);
    EXPECT_TRUE(h.contains(absent));
    slot = &r1;
    EXPECT_EQ(h.find(absent), &r1);
    h.clear();
    EXPECT_EQ(h.count(), 0);
}
} // namespace

TEST(KTBRecordIDHashTest, AllKeyKinds)
{
    exerciseKind<CKTBRecordIDIntHash<FakeRecord *>>(QVariant(7), QVariant(-3), QVariant(8));
    exerciseKind<CKTBRecordIDInt64Hash<FakeRecord *>>(QVariant(quint64(1) << 40), QVariant(qulonglong(~0ull)),
                                                      QVariant(qulonglong(5)));
    exerciseKind<CKTBRecordIDGUIDHash<FakeRecord *>>(QVariant(G1), QVariant(G2), QVariant(QUuid::createUuid()));
    exerciseKind<CKTBRecordIDStringHash<FakeRecord *>>(QVariant("a1"), QVariant("A1"), QVariant(" a1"));
}

TEST(KTBRecordIDHashTest, KeyConversions)
{
    FakeRecord r(QVariant(QStringLiteral("12")));
    CKTBRecordIDStringHash<FakeRecord *> strings;
    strings.add(&r);
    EXPECT_EQ(strings.find(12), &r); // an integer key is looked up as its decimal text
    EXPECT_EQ(strings.find(QVariant(QStringLiteral("12 "))), nullptr);

    CKTBRecordIDInt64Hash<FakeRecord *> wide;
    wide.insert(QVariant(qlonglong(-1)), &r); // negative keeps its bit pattern
    EXPECT_EQ(wide.find(QVariant(qulonglong(~0ull))), &r);
    wide.insert(5, &r);
    EXPECT_TRUE(wide.contains(QVariant(qulonglong(5))));
    EXPECT_EQ(wide.remove(5), 1);

    CKTBRecordIDGUIDHash<FakeRecord *> guids;
    guids.insert(QVariant(QUuid()), &r);
    EXPECT_EQ(guids.find(3), &r); // an integer becomes the null GUID

    CKTBRecordIDIntHash<FakeRecord *> ints;
    ints.insert(QVariant(QStringLiteral("nonsense")), &r); // unconvertible: 0
    EXPECT_EQ(ints.find(0), &r);
    EXPECT_EQ(ints.find(QVariant(QStringLiteral("0"))), &r);
    EXPECT_EQ(ints.remove(QVariant(0.0)), 1);
}

TEST(KTBRecordIDHashTest, DeleteAllDestroysEachItemOnce)
{
    g_destroyed = 0;
    auto *hash = new CKTBRecordIDIntHash<FakeRecord *>;
    FakeRecord *shared = new FakeRecord(QVariant(1));
    hash->add(shared);
    hash->insert(2, shared); // the same item under a second key
    hash->add(new FakeRecord(QVariant(3)));
    (*hash)[4]; // a null entry
    hash->deleteAll();
    EXPECT_EQ(g_destroyed, 2);
    EXPECT_EQ(hash->count(), 4); // the entries stay until cleared
    hash->clear();
    EXPECT_TRUE(hash->isEmpty());
    delete hash; // frees the container only
    EXPECT_EQ(g_destroyed, 2);
}

TEST(KTBRecordIDHashTest, InsertNodesUseTheirRecordsID)
{
    g_destroyed = 0;
    FakeRecord r1(QVariant(10)), r2(QVariant(QStringLiteral("k")));
    CKTBRecordIDIntHash<Node *> ints;
    CKTBRecordIDStringHash<Node *> texts;
    ints.add(new Node{&r1});
    texts.add(new Node{&r2});
    EXPECT_EQ(ints.find(10)->record, &r1);
    EXPECT_EQ(texts.find(QVariant(QStringLiteral("k")))->record, &r2);
    ints.deleteAll();
    texts.deleteAll();
    EXPECT_EQ(g_destroyed, 0); // nodes go, records stay
}

TEST(KTBRecordIDHashTest, LargeTables)
{
    constexpr int N = 300000;
    std::vector<std::unique_ptr<FakeRecord>> records;
    records.reserve(N);
    CKTBRecordIDIntHash<FakeRecord *> ints;
    CKTBRecordIDStringHash<FakeRecord *> texts;
    for (int i = 0; i < N; ++i) {
        records.emplace_back(new FakeRecord(QVariant(i * 7)));
        ints.add(records.back().get());
        texts.insert(QVariant(QString::number(i)), records.back().get());
    }
    ASSERT_EQ(ints.count(), N);
    for (int i = 0; i < N; i += 997) {
        EXPECT_EQ(ints.find(i * 7), records[size_t(i)].get());
        EXPECT_EQ(texts.find(QVariant(QString::number(i))), records[size_t(i)].get());
    }
    for (int i = 0; i < N; ++i)
        ints.remove(records[size_t(i)].get());
    EXPECT_TRUE(ints.isEmpty());
    g_destroyed = 0;
    records.clear();
    EXPECT_EQ(g_destroyed, N);
}

// Integer keys live in one open-addressed array: growth, removals and re-insertions over many
// keys must keep every lookup what a plain map gives.
TEST(KTBRecordIDHashTest, IntegerKeysThroughGrowthAndRemovals)
{
    std::vector<FakeRecord> records;
    records.reserve(64);
    for (int i = 0; i < 64; ++i)
        records.emplace_back(QVariant(i));
    CKTBRecordIDIntHash<FakeRecord *> ints;
    std::map<int, FakeRecord *> want;
    uint32_t state = 99;
    auto next = [&state] { return (state = state * 1664525u + 1013904223u) >> 8; };
    for (int step = 0; step < 20000; ++step) {
        // Keys cluster in a small range, with a few far out, so slots collide and are reused.
        const int key = next() % 8 == 0 ? int(next()) - (1 << 23) : int(next() % 3000) - 1500;
        FakeRecord *item = &records[next() % 64];
        switch (next() % 4) {
        case 0:
        case 1:
            ints.insert(key, item);
            want[key] = item;
            break;
        case 2:
            EXPECT_EQ(ints.remove(key), int(want.erase(key)));
            break;
        default: {
            auto it = want.find(key);
            EXPECT_EQ(ints.find(key), it == want.end() ? nullptr : it->second);
            EXPECT_EQ(ints.contains(key), it != want.end());
        }
        }
        ASSERT_EQ(ints.count(), int(want.size())) << step;
    }
    for (const auto &entry : want)
        EXPECT_EQ(ints.find(entry.first), entry.second);
    for (const auto &entry : want)
        ints.remove(entry.first);
    EXPECT_TRUE(ints.isEmpty());
    EXPECT_EQ(ints.find(0), nullptr);
}

} // namespace ktbrecordidhash_test
