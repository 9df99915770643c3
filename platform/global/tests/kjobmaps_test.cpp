// The job maps shared by job threads and the GUI thread.
#include "global/kglobalvars.h"

#include <QSet>
#include <QStringList>

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kjobmaps_test {

namespace {

KThreadData *fakeJob(int i)
{
    // Never dereferenced: the maps only keep the pointers.
    return reinterpret_cast<KThreadData *>(quintptr(i + 1) * 16);
}

QStringList makeIds(const char *prefix, int n)
{
    QStringList ids;
    for (int i = 0; i < n; ++i)
        ids << QStringLiteral("%1-%2").arg(QLatin1String(prefix)).arg(i);
    return ids;
}

} // namespace

TEST(GlobalJobMapsTwoThreads, InsertAndRemoveWhileTheGuiThreadIterates)
{
    g_pMapThreadData->clear();
    const int n = 10000;
    const QStringList a = makeIds("a", n);
    const QStringList b = makeIds("b", n);
    std::atomic<int> running{2};
    std::atomic<int> snapshots{0};
    // Each thread inserts its ids, then removes the odd ones, checking what it takes back.
    // The removals wait for the first snapshot, so on a loaded machine the iteration still
    // overlaps the writers.
    auto work = [&running, &snapshots](const QStringList &ids, std::atomic<int> *bad) {
        for (int i = 0; i < ids.size(); ++i)
            g_pMapThreadData->insert(ids[i], fakeJob(i));
        while (snapshots.load() == 0)
            std::this_thread::yield();
        for (int i = 1; i < ids.size(); i += 2)
            if (g_pMapThreadData->take(ids[i]) != fakeJob(i))
                ++*bad;
        --running;
    };
    std::atomic<int> badA{0};
    std::atomic<int> badB{0};
    std::thread ta(work, a, &badA);
    std::thread tb(work, b, &badB);
    int inconsistent = 0;
    do {
        const auto copy = g_pMapThreadData->snapshot();
        for (auto it = copy.cbegin(); it != copy.cend(); ++it)
            if (!it.value())
                ++inconsistent;
        ++snapshots;
    } while (running > 0);
    ta.join();
    tb.join();
    EXPECT_GT(snapshots.load(), 0);
    EXPECT_EQ(inconsistent, 0);
    EXPECT_EQ(badA, 0);
    EXPECT_EQ(badB, 0);

    const auto end = g_pMapThreadData->snapshot();
    EXPECT_EQ(end.size(), n);
    for (int i = 0; i < n; ++i) {
        const bool kept = i % 2 == 0;
        EXPECT_EQ(end.contains(a[i]), kept) << a[i].toStdString();
        EXPECT_EQ(end.contains(b[i]), kept) << b[i].toStdString();
        if (kept) {
            EXPECT_EQ(end.value(a[i]), fakeJob(i));
            EXPECT_EQ(end.value(b[i]), fakeJob(i));
        }
    }
    g_pMapThreadData->clear();
    EXPECT_TRUE(g_pMapThreadData->isEmpty());
}

TEST(GlobalJobMapsTwoThreads, AComparisonTableIsMadeOnceForItsWindow)
{
    // Two comparison jobs of one window register at the same time: one table, both jobs in it.
    std::vector<KThreadDataHash *> seen(2, nullptr);
    auto job = [&seen](int i) {
        KThreadDataHash *table =
            g_pMapCompareThreadData->valueOrInsert(QStringLiteral("w1"), [] { return new KThreadDataHash; });
        table->insert(QStringLiteral("job%1").arg(i), fakeJob(i));
        seen[size_t(i)] = table;
    };
    std::thread t0(job, 0);
    std::thread t1(job, 1);
    t0.join();
    t1.join();
    ASSERT_NE(seen[0], nullptr);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(g_pMapCompareThreadData->count(), 1);
    EXPECT_EQ(seen[0]->keys().size(), 2);
    delete g_pMapCompareThreadData->take(QStringLiteral("w1"));
    EXPECT_FALSE(g_pMapCompareThreadData->contains(QStringLiteral("w1")));
}

TEST(GlobalJobMapsTwoThreads, ListsAndNestedValuesChangeInOneStep)
{
    g_lstDelThreadID.clear();
    std::thread t0([] {
        for (int i = 0; i < 2000; ++i)
            g_lstDelThreadID.appendIfAbsent(QString::number(i % 500));
    });
    std::thread t1([] {
        for (int i = 0; i < 2000; ++i)
            g_lstDelThreadID.appendIfAbsent(QString::number(i % 500));
    });
    t0.join();
    t1.join();
    // Each id once, though both threads tried to add every one of them.
    EXPECT_EQ(g_lstDelThreadID.count(), 500);
    const QStringList ids = g_lstDelThreadID.snapshot();
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 500);
    g_lstDelThreadID.clear();

    g_mapCompareThread.update(QStringLiteral("w"), [](QHash<QString, QThread *> &threads) {
        threads.insert(QStringLiteral("t1"), nullptr);
    });
    g_mapCompareThread.update(QStringLiteral("w"), [](QHash<QString, QThread *> &threads) {
        threads.insert(QStringLiteral("t2"), nullptr);
    });
    EXPECT_EQ(g_mapCompareThread.value(QStringLiteral("w")).size(), 2);
    g_mapCompareThread.clear();

    // Key order and the first key of a value, as the category lookups use them.
    g_mapProjCategoryLevel2.insert(QStringLiteral("b2"), QStringLiteral("住宅"));
    g_mapProjCategoryLevel2.insert(QStringLiteral("a1"), QStringLiteral("住宅"));
    EXPECT_EQ(g_mapProjCategoryLevel2.key(QStringLiteral("住宅")), QStringLiteral("a1"));
    EXPECT_EQ(g_mapProjCategoryLevel2.key(QStringLiteral("无")), QString());
    EXPECT_EQ(g_mapProjCategoryLevel2.keys(), (QStringList{QStringLiteral("a1"), QStringLiteral("b2")}));
    g_mapProjCategoryLevel2.clear();
}


// The category tables are replaced together: a reader on another thread sees one answer's tree
// with that answer's level maps, never a new tree with old codes.
// A snapshot is the reader's own: sharing the container's blocks would leave the writer's later
// change of a block ordered after the reader's last look at it by an unordered count alone.
TEST(GlobalJobMapsTwoThreads, ASnapshotSharesNoDataWithItsTable)
{
    KLockedMap<QString, int> map;
    KLockedHash<QString, int> hash;
    KLockedList<QString> list;
    map.insert(QStringLiteral("a"), 1);
    hash.insert(QStringLiteral("a"), 1);
    list.append(QStringLiteral("a"));
    const QMap<QString, int> mapCopy = map.snapshot();
    const QHash<QString, int> hashCopy = hash.snapshot();
    const QList<QString> listCopy = list.snapshot();
    QMutex shared;
    KLockedMap<QString, int> held(shared);
    held.insert(QStringLiteral("b"), 2);
    const QMap<QString, int> heldCopy = held.snapshot();
    {
        QMutexLocker lock(&shared);
        EXPECT_FALSE(heldCopy.isSharedWith(held.held(lock)));
    }
    EXPECT_EQ(heldCopy.value(QStringLiteral("b")), 2);
    // Each copy still reads as the table did, and a change after it is the table's alone.
    map.insert(QStringLiteral("a"), 3);
    hash.insert(QStringLiteral("a"), 3);
    list.append(QStringLiteral("b"));
    EXPECT_EQ(mapCopy.value(QStringLiteral("a")), 1);
    EXPECT_EQ(hashCopy.value(QStringLiteral("a")), 1);
    EXPECT_EQ(listCopy, QStringList{QStringLiteral("a")});

    KLockedOrderedHash<QString, int> ordered;
    ordered.insert(QStringLiteral("x"), 1);
    ordered.insert(QStringLiteral("y"), 2);
    const KOrderedHash<QString, int> orderedCopy = ordered.snapshot();
    ordered.insert(QStringLiteral("z"), 3);
    ordered.remove(QStringLiteral("x"));
    QStringList keys;
    for (auto it = orderedCopy.cbegin(); it != orderedCopy.cend(); ++it)
        keys << it.key() + QString::number(it.value());
    EXPECT_EQ(keys, (QStringList{QStringLiteral("x1"), QStringLiteral("y2")}));
}

TEST(GlobalJobMapsTwoThreads, TheCategoryTablesAreReplacedInOneStep)
{
    const auto tables = [](int answer) {
        const QString n = QString::number(answer);
        return KProjCategories{{{QStringLiteral("0-L") + n, {QStringLiteral("M") + n}}},
                               {{QStringLiteral("001"), QStringLiteral("L") + n}},
                               {{QStringLiteral("001001"), QStringLiteral("M") + n}}};
    };
    kglobal::setProjCategories(tables(0));
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int answer = 1; answer <= 3000; ++answer)
            kglobal::setProjCategories(tables(answer));
        done = true;
    });
    int mixed = 0;
    int reads = 0;
    while (!done.load() || reads == 0) {
        const KProjCategories seen = kglobal::projCategories();
        ++reads;
        const QString answer = seen.level1.value(QStringLiteral("001")).mid(1);
        if (seen.tree.firstKey() != QStringLiteral("0-L") + answer
            || seen.level2.value(QStringLiteral("001001")) != QStringLiteral("M") + answer
            || seen.tree.first() != QStringList{QStringLiteral("M") + answer})
            ++mixed;
    }
    writer.join();
    EXPECT_EQ(mixed, 0) << "of " << reads << " reads";
    EXPECT_EQ(g_mapProjCategoryLevel1.value(QStringLiteral("001")), QStringLiteral("L3000"));
    g_mapProjCategory.clear();
    g_mapProjCategoryLevel1.clear();
    g_mapProjCategoryLevel2.clear();
}

} // namespace kjobmaps_test
