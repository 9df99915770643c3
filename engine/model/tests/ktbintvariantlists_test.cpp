/*
 * Exercises the reference-counted lists of integers and of variants through their interfaces. Both
 * follow the same index rules: reading, inserting, swapping or moving out of range raises an
 * exception, while removing something absent is silently ignored. Each test takes a reference
 * first and ends with the matching release, since a new list starts with a count of zero.
 */
#include "ktbexception.h"
#include "ktbintvariantlists.h"
#include <functional>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbintvariantlists_test {

namespace {
// Returns 0 when nothing is raised, and checks the message on the way, so callers need to compare
// the code alone.
int raisedCode(const std::function<void()> &f)
{
    try {
        f();
    } catch (const KTBException &e) {
        EXPECT_EQ(e.message(), "Index access out of bound");
        return e.code();
    }
    return 0;
}

QList<int> contents(IKTBIntegerList *list)
{
    QList<int> out;
    for (int i = 0; i < list->count(); ++i)
        out << list->items(i);
    return out;
}
} // namespace

TEST(KTBIntVariantListsTest, IntegerListOperations)
{
    CKTBIntegerList *object = new CKTBIntegerList;
    IKTBIntegerList *list = object;
    list->AddRef();
    EXPECT_EQ(list->add(5), 0);
    EXPECT_EQ(list->add(7), 1);
    EXPECT_EQ(list->add(5), 2);
    EXPECT_EQ(list->indexOf(5), 0);
    EXPECT_EQ(list->indexOf(9), -1);
    // Removes the first match only: {5, 7, 5} becomes {7, 5}.
    list->removeOne(5);
    EXPECT_EQ(contents(list), QList<int>({7, 5}));
    // Neither an absent value nor an index just outside either end raises or changes the list.
    list->removeOne(9);
    list->removeAt(-1);
    list->removeAt(list->count());
    EXPECT_EQ(contents(list), QList<int>({7, 5}));
    // An index equal to the count is valid for insert and appends.
    list->insert(2, 1); // at the end
    list->insert(0, 3);
    EXPECT_EQ(contents(list), QList<int>({3, 7, 5, 1}));
    // The swap turns {3, 7, 5, 1} into {1, 7, 5, 3}. The move then takes out the 1 and puts it
    // where it ends up at index 2, giving {7, 5, 1, 3}.
    list->swap(0, 3);
    list->move(0, 2);
    EXPECT_EQ(contents(list), QList<int>({7, 5, 1, 3}));
    list->removeAt(1);
    EXPECT_EQ(contents(list), QList<int>({7, 1, 3}));

    // With three entries, 3 is the first bad index for items, swap and move, while insert still
    // accepts 3 and fails from 4 on.
    for (const auto &f : {std::function<void()>([&] { list->items(3); }), std::function<void()>([&] { list->items(-1); }),
                          std::function<void()>([&] { list->swap(0, 3); }),
                          std::function<void()>([&] { list->insert(4, 0); }),
                          std::function<void()>([&] { list->insert(-1, 0); }),
                          std::function<void()>([&] { list->move(3, 0); })})
        EXPECT_EQ(raisedCode(f), 50);
    // The refused calls must not have changed anything halfway.
    EXPECT_EQ(contents(list), QList<int>({7, 1, 3}));

    list->clear();
    EXPECT_EQ(list->count(), 0);
    list->Release();
}

TEST(KTBIntVariantListsTest, VariantListUsesVariantEquality)
{
    auto *values = new QList<QVariant>{QVariant(QStringLiteral("x")), QVariant(2), QVariant(QStringLiteral("x"))};
    CKTBGVariantList *object = new CKTBGVariantList(values); // takes the list over
    IKTBGVariantList *list = object;
    list->AddRef();
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->indexOf(QVariant(QStringLiteral("X"))), -1);
    EXPECT_EQ(list->indexOf(QVariant(QStringLiteral("x"))), 0);
    list->removeOne(QVariant(QStringLiteral("x")));
    EXPECT_EQ(list->items(0), QVariant(2));
    EXPECT_EQ(list->items(1), QVariant(QStringLiteral("x")));
    EXPECT_EQ(list->add(QVariant(1.5)), 2);
    list->insert(3, QVariant());
    // The list is {2, "x", 1.5, invalid} here. The swap gives {invalid, "x", 1.5, 2}, and moving
    // the last entry to the front gives {2, invalid, "x", 1.5}. An invalid variant is thus kept as
    // an ordinary entry.
    list->swap(0, 3);
    list->move(3, 0);
    EXPECT_EQ(list->items(0), QVariant(2));
    EXPECT_FALSE(list->items(1).isValid());
    EXPECT_EQ(list->items(3), QVariant(1.5));
    list->removeAt(7);
    EXPECT_EQ(list->count(), 4);
    EXPECT_EQ(raisedCode([&] { list->items(4); }), 50);
    EXPECT_EQ(raisedCode([&] { list->move(0, 4); }), 50);
    list->clear();
    EXPECT_EQ(list->count(), 0);
    list->Release();
}

TEST(KTBIntVariantListsTest, InterfaceQueries)
{
    CKTBIntegerList *ints = new CKTBIntegerList;
    CKTBGVariantList *vars = new CKTBGVariantList;
    ints->AddRef();
    vars->AddRef();
    void *out = nullptr;
    ASSERT_EQ(ints->QueryInterface(IID_IKTBIntegerList, &out), S_OK);
    EXPECT_EQ(out, static_cast<IKTBIntegerList *>(ints));
    // A successful query adds a reference that the caller must release. The refused query that
    // follows adds none, or the final Release() would not return 0.
    EXPECT_EQ(ints->refCount(), 2);
    static_cast<IKTBIntegerList *>(out)->Release();
    EXPECT_EQ(ints->QueryInterface(IID_IKTBGVariantList, &out), E_NOINTERFACE);
    ASSERT_EQ(vars->QueryInterface(IID_IKTBGVariantList, &out), S_OK);
    EXPECT_EQ(out, static_cast<IKTBGVariantList *>(vars));
    static_cast<IKTBGVariantList *>(out)->Release();
    EXPECT_EQ(vars->QueryInterface(IID_IKTBIntegerList, &out), E_NOINTERFACE);
    EXPECT_EQ(ints->QueryInterface(IID_IUnknown, &out), S_OK);
    static_cast<IUnknown *>(out)->Release();
    // A result of 0 proves that every reference taken above was given back.
    EXPECT_EQ(ints->Release(), 0u);
    EXPECT_EQ(vars->Release(), 0u);
}

} // namespace ktbintvariantlists_test
