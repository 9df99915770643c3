/*
 * Checks reference-counted objects through small probe types: when a count deletes its object,
 * what an interface query does to the count and the out pointer, and how a constructor may hand
 * out its own object. The last test throws through the error helpers and reads message and code
 * back from the caught exception.
 */
#include "kinterfaceobject.h"
#include "kvnexception.h"
#include "ki18n.h"
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kinterfaceobject_test {

namespace {
// Shared by every Probe in this file, and the query test destroys one too, so the counting test
// sets it to zero first.
int g_deleted = 0;
struct Probe : KInterfaceObject {
    ~Probe() override { ++g_deleted; }
};
struct NoRef : KNoRefInterfaceObject {
};
// The hand-out runs at a count of 1, so a callback that takes and drops a reference goes 1, 2, 1.
// Without the bracket it would go 0, 1, 0 and delete the object inside its own constructor.
struct SelfRegistering : KInterfaceObject {
    explicit SelfRegistering(void (*hand)(IUnknown *))
    {
        doAddRef();
        hand(this);
        doRelease();
    }
};
} // namespace

TEST(InterfaceObject, CountingAndDeletion)
{
    g_deleted = 0;
    auto *p = new Probe;
    EXPECT_EQ(p->refCount(), 0);
    EXPECT_EQ(p->AddRef(), 1u);
    // The result of AddRef is not the count: it is 1 again although two references are now held,
    // as the two releases (1, then 0) show.
    EXPECT_EQ(p->AddRef(), 1u);
    EXPECT_EQ(p->Release(), 1u);
    EXPECT_EQ(g_deleted, 0);
    EXPECT_EQ(p->Release(), 0u);
    EXPECT_EQ(g_deleted, 1);
}

TEST(InterfaceObject, Query)
{
    auto *p = new Probe;
    p->AddRef();
    void *out = reinterpret_cast<void *>(1);
    EXPECT_EQ(p->QueryInterface(IID_IUnknown, &out), S_OK);
    EXPECT_EQ(out, static_cast<IUnknown *>(p));
    EXPECT_EQ(p->refCount(), 2);
    EXPECT_EQ(p->QueryInterface(IID_IDispatch, &out), E_NOINTERFACE);
    EXPECT_EQ(static_cast<uint32_t>(E_NOINTERFACE), 0x80004002u);
    // A failed query must clear the pointer, which still held the object from the successful one,
    // and must leave the count at 2.
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(p->refCount(), 2);
    p->Release();
    p->Release();
}

TEST(InterfaceObject, NoRefObjectNeverCounts)
{
    // Lives on the stack, so five releases after one AddRef must not lead to a delete.
    NoRef n;
    EXPECT_EQ(n.AddRef(), 0xFFFFFFFFu);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(n.Release(), 0xFFFFFFFFu);
    void *out = nullptr;
    EXPECT_EQ(n.QueryInterface(IID_IUnknown, &out), S_OK);
    EXPECT_EQ(out, static_cast<IUnknown *>(&n));
}

TEST(InterfaceObject, ConstructorBracketSurvivesHandOut)
{
    auto *s = new SelfRegistering([](IUnknown *u) {
        u->AddRef();
        u->Release();
    });
    // The bracket ends at 0 without deleting; the ordinary AddRef and Release below then destroy
    // the object.
    EXPECT_EQ(s->refCount(), 0);
    s->AddRef();
    s->Release();
}

TEST(Exceptions, CodesAndMessages)
{
    try {
        kvnError(QString(), 7);
        FAIL();
    } catch (const KVNException &e) {
        EXPECT_TRUE(e.message().isEmpty());
        EXPECT_EQ(e.code(), 7);
        // The code travels only in code(); the text of what() must not contain it.
        EXPECT_EQ(QString::fromUtf8(e.what()).indexOf("7"), -1);
    }
    EXPECT_EQ(KVNException("x").code(), -1);
    try {
        kvnErrorFmt("List index out of bounds (%d)", 5, -1);
    } catch (const KVNException &e) {
        EXPECT_EQ(e.message(), "List index out of bounds (5)");
    }
    try {
        kvnErrorFmt(getKVNi18nStr(KVNMsg::InvalidInteger), QString("12a"), -1);
    } catch (const KVNException &e) {
        EXPECT_EQ(e.message(), "Invalid integer [12a]");
    }
    try {
        kvnErrorFmt("Field %1 missing", QString("a"), 0);
    } catch (const KVNException &e) {
        EXPECT_EQ(e.message(), "Field a missing");
        EXPECT_EQ(e.code(), 0);
    }
}

} // namespace kinterfaceobject_test
