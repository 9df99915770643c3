/*
 * Checks who owns the entries of two schema lists. The table schema list stores plain pointers, so
 * the fixture holds a reference to each of its three schemas for the length of a test; the
 * foreign-key list takes references and can keep a key alive alone. The tests read reference
 * counts before and after list calls, and also check ordering, indexes out of range and null
 * entries.
 */
#include "ktbschemalists.h"
#include "ktbtableschema.h"
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbschemalists_test {

namespace {
// A counted foreign-key field schema that answers nothing else.
class FakeKey : public KInterfaceObject, public IKTBForeignKeyFieldSchema {
public:
    // References taken through the interface go to the one count of KInterfaceObject, so
    // refCount() shows what a list has added or dropped.
    K_FORWARD_IUNKNOWN(KInterfaceObject)
    bool hasLookup() override { return {}; }
    // An empty brace return gives false, 0 or an empty string. The overrides have to be here
    // because a class with a pure virtual method left over cannot be created.
    bool markFlag() override { return {}; }
    void assign(IKTBFieldSchema *) override {}
    void rename(const QString &) override {}
    IKTBTableSchema * tableSchema() override { return nullptr; }
    int32_t index() override { return {}; }
    QString fieldName() override { return {}; }
    void setFieldName(const QString &) override {}
    QString aliasName() override { return {}; }
    void setAliasName(const QString &) override {}
    QString displayName() override { return {}; }
    void setDisplayName(const QString &) override {}
    QString hint() override { return {}; }
    void setHint(const QString &) override {}
    QString remark() override { return {}; }
    void setRemark(const QString &) override {}
    QString extData() override { return {}; }
    void setExtData(const QString &) override {}
    IKTBExtPropDefs * extPropDefs() override { return nullptr; }
    int32_t fieldKind() override { return {}; }
    int32_t dataType() override { return {}; }
    void setDataType(int32_t) override {}
    int32_t valueCategory() override { return {}; }
    bool isUniCode() override { return {}; }
    void setIsUniCode(bool) override {}
    int16_t strLength() override { return {}; }
    void setStrLength(int16_t) override {}
    bool trimSpace() override { return {}; }
    void setTrimSpace(bool) override {}
    bool caseSensitive() override { return {}; }
    void setCaseSensitive(bool) override {}
    uint8_t precision() override { return {}; }
    void setPrecision(uint8_t) override {}
    bool ignoreZero() override { return {}; }
    void setIgnoreZero(bool) override {}
    bool required() override { return {}; }
    void setRequired(bool) override {}
    QString requiredErrMsg() override { return {}; }
    void setRequiredErrMsg(const QString &) override {}
    bool isUnique() override { return {}; }
    void setIsUnique(bool) override {}
    QString isUniqueErrMsg() override { return {}; }
    void setIsUniqueErrMsg(const QString &) override {}
    QString constraint() override { return {}; }
    void setConstraint(const QString &) override {}
    QString constraintErrMsg() override { return {}; }
    void setConstraintErrMsg(const QString &) override {}
    bool applyUpdateEnabled() override { return {}; }
    void setApplyUpdateEnabled(bool) override {}
    bool isIndexField() override { return {}; }
    void setIsIndexField(bool) override {}
    QString lookupCondition() override { return {}; }
    void setLookupCondition(const QString &) override {}
    QString lookupNullStr() override { return {}; }
    void setLookupNullStr(const QString &) override {}
    QString lookupDescription() override { return {}; }
    void setLookupDescription(const QString &) override {}
    QString lookupResult() override { return {}; }
    void setLookupResult(const QString &) override {}
    QString lookupTableName() override { return {}; }
    void setLookupTableName(const QString &) override {}
    int32_t lookupKind() override { return {}; }
    void setLookupKind(int32_t) override {}
    QString lookupList() override { return {}; }
    void setLookupList(const QString &) override {}
    QString lookupSQL() override { return {}; }
    void setLookupSQL(const QString &) override {}
    QString readonlyExpr() override { return {}; }
    void setReadonlyExpr(const QString &) override {}
    QString defaultExpr() override { return {}; }
    void setDefaultExpr(const QString &) override {}
    IKTBFieldEventContainer * fieldEvents() override { return nullptr; }
    IUnknown * userObject() override { return nullptr; }
    void setUserObject(IUnknown *) override {}
    int32_t tag() override { return {}; }
    void setTag(int32_t) override {}
    QString masterTableName() override { return {}; }
    void setMasterTableName(const QString &) override {}
    bool aggregate() override { return {}; }
    void setAggregate(bool) override {}
    int32_t relationship() override { return {}; }
    void setRelationship(int32_t) override {}
    IKTBTableSchema * masterTableSchema() override { return nullptr; }
};

class SchemaListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These references are the ones that keep the schemas alive; a list filled with them adds
        // none.
        for (auto &s : m_s) {
            s = new CKTBTableSchema(nullptr);
            s->AddRef();
        }
    }
    void TearDown() override
    {
        for (auto *s : m_s)
            s->Release();
    }
    // Returns a new list without adding a reference: the caller must call AddRef() and later
    // Release(). The schemas stand in it in the order of m_s.
    CKTBTableSchemaList *filled()
    {
        auto *list = new CKTBTableSchemaList;
        for (auto *s : m_s)
            list->add(s);
        return list;
    }
    CKTBTableSchema *m_s[3];
};
} // namespace

TEST_F(SchemaListTest, Move)
{
    struct Case {
        // order[i] is the index in m_s expected at position i. Moving 0 to 2 gives {1, 2, 0}: the
        // target is the final position, after the others have closed up.
        int from, to, order[3];
    } cases[] = {{0, 2, {1, 2, 0}}, {2, 0, {2, 0, 1}}, {1, 1, {0, 1, 2}}};
    for (const Case &c : cases) {
        // move() changes the list, so each case starts from a fresh one.
        CKTBTableSchemaList *list = filled();
        list->AddRef();
        list->move(c.from, c.to);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(list->schemaAt(i), m_s[c.order[i]]) << c.from << "->" << c.to;
        list->Release();
    }
}

TEST_F(SchemaListTest, NoReferencesHeldButItemsAddsOne)
{
    // Reading the count first keeps the checks independent of what the fixture already holds.
    const int before = m_s[0]->refCount();
    CKTBTableSchemaList *list = filled();
    list->AddRef();
    EXPECT_EQ(m_s[0]->refCount(), before);
    // items() hands out a counted reference that the caller must release, while the pointer from
    // schemaAt() is compared without any release.
    IKTBTableSchema *item = list->items(0);
    EXPECT_EQ(m_s[0]->refCount(), before + 1);
    item->Release();
    auto *outside = new CKTBTableSchema(nullptr);
    outside->AddRef();
    // Removing a schema that is not in the list leaves the three entries alone.
    list->remove(outside);
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->indexOf(outside), -1);
    list->exchange(0, 2);
    EXPECT_EQ(list->schemaAt(0), m_s[2]);
    // Bad indexes are ignored rather than touching memory.
    list->removeAt(7);
    // Here -1 is a bad index and nothing is inserted; it does not mean the end of the list.
    list->insert(-1, outside);
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->items(5), nullptr);
    outside->Release();
    list->Release();
}

TEST(ForeignKeyListTest, HoldsReferences)
{
    auto *key = new FakeKey;
    key->AddRef();
    auto *list = new CKTBForeignKeyFieldSchemaList;
    list->AddRef();
    // add() returns the count after adding, and null is accepted as an entry.
    EXPECT_EQ(list->add(key), 1);
    EXPECT_EQ(list->add(nullptr), 2);
    // One reference is the test's own and one is the list's.
    EXPECT_EQ(key->refCount(), 2);
    // remove() returns the index where the entry stood, here 1, and -1 when it is not found, as
    // shown further down.
    EXPECT_EQ(list->remove(nullptr), 1);
    IKTBForeignKeyFieldSchema *item = list->items(0);
    EXPECT_EQ(item, key);
    item->Release();
    key->Release(); // the list keeps it alive
    EXPECT_EQ(key->refCount(), 1);
    // Without this reference clear() would drop the last one, and the count below would be read
    // from a destroyed object.
    key->AddRef();
    list->clear();
    EXPECT_EQ(key->refCount(), 1);
    EXPECT_EQ(list->remove(key), -1);
    key->Release();
    list->Release();
}

} // namespace ktbschemalists_test
