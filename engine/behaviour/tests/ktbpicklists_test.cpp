/*
 * Checks how a pick item list orders, bounds and reference-counts its items. Most checks flatten
 * the list to a string of its values, so an expected order reads as "bca". The fixture supplies a
 * list holding a, b and c.
 */
#include "ktbpicklists.h"
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbpicklists_test {

namespace {
std::string values(CKTBPickItemList &list)
{
    std::string out;
    for (int32_t i = 0; i < list.count(); ++i) {
        // items hands out a reference of its own, so each one is released here.
        IKTBPickItem *item = list.items(i);
        out += item->value().toStdString();
        item->Release();
    }
    return out;
}

struct Abc : ::testing::Test {
    CKTBPickItemList *list = new CKTBPickItemList;
    // Borrowed pointers: the fixture never releases them, as the list holds the items.
    IKTBPickItem *a, *b, *c;
    Abc()
    {
        list->AddRef();
        a = list->addItem(QStringLiteral("a"), QStringLiteral("first"));
        b = list->addItem(QStringLiteral("b"), QString());
        c = list->addItem(QStringLiteral("c"), QString());
    }
    ~Abc() override { list->Release(); }
};
} // namespace

TEST_F(Abc, MovesAndInsertsKeepTheOrderTheyName)
{
    struct Case {
        // The target is the index after the move: taking a from 0 leaves "bc", and putting it at 2
        // gives "bca".
        int from, to;
        const char *after;
    } moves[] = {{0, 2, "bca"}, {2, 0, "cab"}, {1, 1, "abc"}};
    for (const Case &m : moves) {
        CKTBPickItemList fresh;
        fresh.addItem(QStringLiteral("a"), QString());
        fresh.addItem(QStringLiteral("b"), QString());
        fresh.addItem(QStringLiteral("c"), QString());
        fresh.move(m.from, m.to);
        EXPECT_EQ(values(fresh), m.after) << m.from << "->" << m.to;
    }
    IKTBPickItem *d = new CKTBPickItem(QStringLiteral("d"), QString());
    d->AddRef();
    list->insert(0, d);
    // Index -1 appends, so d is now in the list twice, at 0 and 4.
    list->insert(-1, d);
    EXPECT_EQ(values(*list), "dabcd");
    EXPECT_EQ(list->removeAt(4), 0); // the first occurrence goes
    EXPECT_EQ(values(*list), "abcd");
    list->exchange(0, 3);
    EXPECT_EQ(values(*list), "dbca");
    // With four items left, 6 lies past the end for insert and 4 for items. The -1 that insert
    // accepts is an error for removeAt.
    EXPECT_THROW(list->insert(6, d), std::out_of_range);
    EXPECT_THROW(list->items(4), std::out_of_range);
    EXPECT_THROW(list->removeAt(-1), std::out_of_range);
    d->Release();
}

TEST_F(Abc, RemoveAndClearReleaseButCallersKeepTheirItems)
{
    IKTBPickItem *other = new CKTBPickItem(QStringLiteral("x"), QString());
    other->AddRef();
    EXPECT_EQ(list->remove(other), -1);
    EXPECT_EQ(list->count(), 3);
    other->Release();
    EXPECT_EQ(list->indexOf(b), 1);
    EXPECT_EQ(list->remove(b), 1);
    EXPECT_EQ(list->indexOf(b), -1);
    // This reference must outlive clear, so the description can still be read from the item
    // afterwards.
    IKTBPickItem *held = list->items(0);
    list->clear();
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(held->description(), QStringLiteral("first"));
    held->Release();
}

} // namespace ktbpicklists_test
