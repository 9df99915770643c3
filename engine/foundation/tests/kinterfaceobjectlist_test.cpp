/*
 * Checks that a list built with true holds one reference per stored entry and one built with false
 * leaves counts alone. Probes write their address to a log when destroyed and, if given a list,
 * look themselves up in it, which shows whether an entry leaves the list before its reference is
 * dropped. The last test covers the plain vector's moving, searching and bounds checks.
 */
#include "kinterfaceobject.h"
#include "kinterfaceobjectlist.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kinterfaceobjectlist_test {

namespace {

// Records every destruction, and what the owning list held at that moment.
struct Probe : KInterfaceObject {
    Probe(std::vector<Probe *> *log, KInterfaceObjectList<Probe *> *watched = nullptr)
        : log(log), watched(watched) {}
    ~Probe() override
    {
        // The logged address dangles once this destructor ends, so tests may compare it but not
        // dereference it.
        log->push_back(this);
        if (watched)
            stillListed = watched->indexOf(this) >= 0;
    }
    std::vector<Probe *> *log;
    KInterfaceObjectList<Probe *> *watched;
    // Static because the probe is gone by the time a test reads it. Tests set it to true
    // beforehand, so a later false proves both that the destructor ran and that the entry was
    // already out.
    static bool stillListed;
};
bool Probe::stillListed = false;

TEST(KInterfaceObjectList, OwningListTakesAndGivesBackReferences)
{
    // Declared before the list, here and in the other tests, so that it outlives probes released
    // by the list's destructor.
    std::vector<Probe *> log;
    KInterfaceObjectList<Probe *> list(true);
    Probe *a = new Probe(&log, &list);
    list.append(a);
    EXPECT_EQ(a->refCount(), 1);
    list.insert(0, a);
    // The same object stored twice counts twice, so the first Delete only lowers the count to 1
    // and the second destroys it.
    EXPECT_EQ(a->refCount(), 2);
    list.Delete(0);
    EXPECT_EQ(a->refCount(), 1);
    Probe::stillListed = true;
    list.Delete(0);
    EXPECT_FALSE(Probe::stillListed);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], a);
    EXPECT_EQ(list.count(), 0);
}

TEST(KInterfaceObjectList, NonOwningListLeavesCounts)
{
    std::vector<Probe *> log;
    // On the stack with a count of 0: a list that released it could end up deleting memory that
    // was never allocated with new.
    Probe a(&log);
    {
        KInterfaceObjectList<Probe *> list(false);
        list.append(&a);
        list.insert(0, &a);
        EXPECT_EQ(a.refCount(), 0);
        EXPECT_EQ(list.remove(&a), 0);
        list.clear();
        // Refills the list after clear, so that its destructor also runs with an entry it must not
        // release.
        list.append(&a);
    }
    EXPECT_EQ(a.refCount(), 0);
    EXPECT_TRUE(log.empty());
}

TEST(KInterfaceObjectList, NullItemsAreStoredButNeverCounted)
{
    std::vector<Probe *> log;
    KInterfaceObjectList<Probe *> list(true);
    Probe *a = new Probe(&log);
    list.append(nullptr);
    list.append(a);
    list.insert(0, nullptr);
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.indexOf(nullptr), 0);
    // The list is now null, null, a. The second argument is the index where the search starts, so
    // from 1 it finds the second null and from 2 nothing.
    EXPECT_EQ(list.indexOf(nullptr, 1), 1);
    EXPECT_EQ(list.indexOf(nullptr, 2), -1);
    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(log.size(), 1u);
}

TEST(KInterfaceObjectList, RemoveTakesFirstOccurrenceOutBeforeReleasing)
{
    std::vector<Probe *> log;
    KInterfaceObjectList<Probe *> list(true);
    Probe *a = new Probe(&log, &list);
    Probe *b = new Probe(&log);
    Probe *stranger = new Probe(&log);
    // This reference belongs to the test: the failed remove below must leave it at 1, and the test
    // drops it itself at the end.
    stranger->AddRef();
    list.append(b);
    list.append(a);
    list.append(a);

    EXPECT_EQ(list.remove(stranger), -1);
    EXPECT_EQ(stranger->refCount(), 1);
    EXPECT_EQ(list.count(), 3);

    // From b, a, a the first a goes, at index 1. The other moves down to index 1 and keeps the
    // object alive until the next remove.
    EXPECT_EQ(list.remove(a), 1);
    EXPECT_EQ(a->refCount(), 1);
    EXPECT_EQ(list.indexOf(a), 1);

    Probe::stillListed = true;
    EXPECT_EQ(list.remove(a), 1);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_FALSE(Probe::stillListed);
    stranger->Release();
}

TEST(KInterfaceObjectList, DestructionReleasesEveryItemInOrder)
{
    std::vector<Probe *> log;
    std::vector<Probe *> made;
    {
        KInterfaceObjectList<Probe *> list(true);
        for (int i = 0; i < 3; ++i) {
            made.push_back(new Probe(&log));
            list.append(made.back());
        }
        // The null adds nothing to the log, so the log must equal the three probes in the order
        // they were appended.
        list.append(nullptr);
    }
    EXPECT_EQ(log, made);
}

TEST(KInterfaceObjectList, ClearKeepsTheListUsable)
{
    std::vector<Probe *> log;
    KInterfaceObjectList<Probe *> list(true);
    list.append(new Probe(&log, &list));
    Probe::stillListed = true;
    list.clear();
    EXPECT_FALSE(Probe::stillListed);
    EXPECT_EQ(list.count(), 0);
    list.append(new Probe(&log));
    EXPECT_EQ(list.count(), 1);
}

TEST(KVNVector, MoveIndexOfAndCheckedAccess)
{
    struct Case {
        int from, to;
        std::vector<char> expected;
    };
    // The target is the index the item has afterwards: moving 0 to 2 takes out a, leaving b, c,
    // and puts it back last, giving b, c, a.
    const Case cases[] = {
        {2, 0, {'c', 'a', 'b'}},
        {0, 2, {'b', 'c', 'a'}},
        {1, 1, {'a', 'b', 'c'}},
        {1, 2, {'a', 'c', 'b'}},
    };
    for (const Case &c : cases) {
        KVNVector<char> v;
        for (char ch : {'a', 'b', 'c'})
            v.append(ch);
        v.move(c.from, c.to);
        EXPECT_EQ(std::vector<char>(v.begin(), v.end()), c.expected) << c.from << "->" << c.to;
    }

    KVNVector<int> v;
    for (int x : {5, 7, 5})
        v.append(x);
    EXPECT_EQ(v.indexOf(5), 0);
    EXPECT_EQ(v.indexOf(5, 1), 2);
    // A start index equal to the count is allowed and finds nothing.
    EXPECT_EQ(v.indexOf(5, 3), -1);
    EXPECT_EQ(v.remove(5), 0);
    EXPECT_EQ(v.remove(9), -1);
    // After remove(5) the vector is 7, 5, so index 2 equals the count and the insert appends,
    // making 2 the last valid index.
    v.insert(2, 1);
    EXPECT_EQ(v.at(2), 1);
    EXPECT_THROW(v.at(3), std::out_of_range);
    EXPECT_THROW(v.at(-1), std::out_of_range);
}

} // namespace

} // namespace kinterfaceobjectlist_test
