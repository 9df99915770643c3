#include "ktbenginesvr.h"
#include "ktbexception.h"
#include "ktbnestedtable.h"
#include "ktbtable.h"
#include "ktbtableclasses.h"
#include <gtest/gtest.h>
#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbtableclasses_test {

namespace {

int raisedCode(const std::function<void()> &f)
{
    try {
        f();
    } catch (const KVNException &e) {
        return e.code();
    }
    return 0;
}

CKTBEngineSvr *svr()
{
    IKTBEngine *e = nullptr;
    ktbGetEngine(&e);
    e->Release();
    return ktbEngineSvr();
}

class KindClass : public CKTBTableClass {
public:
    explicit KindClass(int32_t kind) : m_kind(kind) {}
    int32_t tableKind() override { return m_kind; }

private:
    int32_t m_kind;
};

} // namespace

TEST(KTBTableClasses, KindsZeroAndTwoMakePlainTablesWithSchema)
{
    for (int kind : {0, 2}) {
        CKTBTableClass *c = svr()->tableClass(kind);
        ASSERT_NE(c, nullptr) << kind;
        EXPECT_EQ(c->tableKind(), kind);
        CKTBTable *t = c->createTable(nullptr, nullptr, nullptr);
        ASSERT_NE(t, nullptr);
        // Handed out without a reference: the caller takes the first one.
        EXPECT_EQ(t->refCount(), 0);
        t->AddRef();
        EXPECT_EQ(t->tableKind(), 0);
        EXPECT_EQ(dynamic_cast<CKTBNestedTable *>(t), nullptr);
        EXPECT_NE(t->schema(), nullptr);
        t->Release();
    }
    EXPECT_EQ(ktbTableClass(2), svr()->tableClass(2));
}

TEST(KTBTableClasses, KindOutsideTheRegistryIsARangeError)
{
    for (int kind : {-1, 4, 100})
        EXPECT_EQ(raisedCode([&] { svr()->tableClass(kind); }), 50) << kind;
}

TEST(KTBTableClasses, RegistrationRefusesTakenAndForeignKinds)
{
    CKTBEngineSvr local;
    EXPECT_EQ(local.tableClass(3), nullptr); // grown to four empty entries on first use
    EXPECT_EQ(local.registerTableClass(new KindClass(3)), 3);
    EXPECT_EQ(local.tableClass(3)->tableKind(), 3);
    for (int kind : {3, 4, -1}) {
        std::unique_ptr<KindClass> c(new KindClass(kind));
        const int code = raisedCode([&] { local.registerTableClass(c.get()); });
        EXPECT_EQ(code, kind == 3 ? 4008 : 50) << kind;
    }
    EXPECT_EQ(local.tableClass(0), nullptr);
}

} // namespace ktbtableclasses_test
