/*
 * Exercises temporary tables against a model that is either passed in or, when null is given, made
 * privately by the table. A mode change on the table reaches its private model, and a table whose
 * shared model is released carries on with a private one. Further tests cover name matching and
 * lookup, the key rules applied on the switch to loading, and creation through the engine. Objects
 * are reference counted by hand, so the order of releases matters; TempRef ties a table's
 * reference to a scope.
 */
#include "kvnexception.h"
#include "ktbdatabase.h"
#include "ktbengineinterfaces.h"
#include "ktbenginesvr.h"
#include "ktbfieldschema.h"
#include "ktbforeignkeyschema.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktbtables.h"
#include "ktbtemptable.h"
#include <gtest/gtest.h>
#include <functional>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbtemptable_test {

namespace {
// Turns a thrown KVNException into its code so that a test can compare numbers. Zero stands for no
// exception, and exceptions of unrelated types pass through to the test framework.
int codeOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const KVNException &e) {
        return e.code();
    }
    return 0;
}

// Holds one reference to a new temporary table for the length of a scope. The reference is taken
// explicitly after newTempTable and given back by the destructor, also when a failed ASSERT
// returns early.
struct TempRef {
    CKTBTempTable *t;
    explicit TempRef(CKTBModel *model) : t(newTempTable(model, nullptr)) { t->AddRef(); }
    ~TempRef() { t->Release(); }
    CKTBTempTable *operator->() const { return t; }
};

// Inserting at count() appends, so field indexes follow the order of the calls; tests rely on this
// when they fetch the second field with fieldSchemaAt(1).
void addField(CKTBTable *table, const char *name, int kind, int type)
{
    CKTBFieldSchemas *fields = table->schema()->fieldSchemaList();
    CKTBFieldSchema *fs = fields->insertField(fields->count(), kind);
    fs->setFieldName(QString::fromLatin1(name));
    fs->setDataType(type);
}
} // namespace

TEST(TempTable, PrivateModelFollowsTheTableMode)
{
    TempRef t(nullptr);
    EXPECT_TRUE(t->ownsModel());
    ASSERT_NE(t->ownerModel(), nullptr);
    EXPECT_EQ(t->ownerModel()->mode(), mDesign);
    EXPECT_EQ(t->tableKind(), 3);
    EXPECT_EQ(t->schema()->tableKind(), 3);
    EXPECT_EQ(t->context(), t->ownerModel()->context());
    addField(t.t, "A", fkNormalData, dtLongInt); // no primary key: allowed here
    t->setMode(CKTBTable::mdOperating);
    EXPECT_EQ(t->mode(), CKTBTable::mdOperating);
    EXPECT_EQ(t->ownerModel()->mode(), mOperating);
}

TEST(TempTable, OutlivesItsModelWithRecords)
{
    CKTBModel *model = createModel(true, nullptr);
    // Kept now because the model cannot be asked once it is released; the address is compared with
    // the engine of the replacement models.
    IKXPEngine *engine = model->engineObj();
    CKTBTempTable *first = newTempTable(model, nullptr);
    first->AddRef();
    CKTBTempTable *second = newTempTable(model, nullptr);
    second->AddRef();
    EXPECT_EQ(model->tempTables().size(), 2u);
    EXPECT_FALSE(first->ownsModel());
    addField(first, "A", fkNormalData, dtLongInt);
    // Fields are added before this switch, records during loading, and only then does the table go
    // to operating.
    first->setMode(CKTBTable::mdLoading);
    CKTBRecord *r = first->createRecord();
    r->setValue(QStringLiteral("A"), 7);
    first->insert(-1, r);
    r->Release();
    first->setMode(CKTBTable::mdOperating);
    // Drops the test's reference to the model while both tables are still registered with it.
    model->Release();

    // The second table never had its mode set, yet its new model must be operating as well. One
    // registered table per model shows that the two do not share a replacement.
    for (CKTBTempTable *t : {first, second}) {
        EXPECT_TRUE(t->ownsModel());
        ASSERT_NE(t->ownerModel(), nullptr);
        EXPECT_EQ(t->ownerModel()->mode(), mOperating);
        EXPECT_EQ(t->ownerModel()->engineObj(), engine);
        EXPECT_EQ(t->ownerModel()->tempTables().size(), 1u);
    }
    EXPECT_EQ(first->mode(), CKTBTable::mdOperating);
    ASSERT_EQ(first->recordCount(), 1);
    // The value must still be readable through the table's own schema, so records and field
    // definitions both survive the change of model.
    EXPECT_EQ(first->recordAt(0)->fieldAsVariant(first->schema()->fieldSchemaAt(0)).toInt(), 7);
    second->Release();
    first->Release();
}

TEST(TempTable, NameMatchAndTableLookup)
{
    CKTBModel *model = createModel(true, nullptr);
    model->setMode(mDesign);
    IKTBDatabase *d = model->New(QStringLiteral("DB"), QString());
    model->add(d);
    CKTBTable *other = dynamic_cast<CKTBDatabase *>(d)->tableList()->newTable(0);
    other->setName(QStringLiteral("Other"));
    addField(other, "ID", fkPrimaryKey, dtLongInt);
    dynamic_cast<CKTBDatabase *>(d)->tableList()->add(other);
    // The list keeps the table alive from here on; the plain pointer stays usable for the lookup
    // below while the model exists.
    other->Release();
    d->Release();
    {
        // The inner scope releases the temporary table before the model is released.
        TempRef t(model);
        t->schema()->setName(QStringLiteral("Result"));
        struct Case {
            const char *name;
            bool matches;
        } plain[] = {{"", true}, {"result", true}, {"Alias", false}, {"DB:Result", false}, {"ns:Result", false}};
        // With neither alias nor namespace set, an empty name matches and case is ignored, but a
        // prefixed name such as "ns:Result" does not.
        for (const Case &c : plain)
            EXPECT_EQ(t->matchesName(QString::fromLatin1(c.name)), c.matches) << c.name;
        t->schema()->setAliasName(QStringLiteral("Alias"));
        EXPECT_TRUE(t->matchesName(QStringLiteral("alias")));
        EXPECT_FALSE(t->matchesName(QStringLiteral("ns:Alias")));
        // Once the namespace is set, "ns:Alias", refused just above, matches, and the bare alias
        // goes on matching.
        t->schema()->setNameSpace(QStringLiteral("ns"));
        for (const char *name : {"NS:result", "ns:Alias", "Alias"})
            EXPECT_TRUE(t->matchesName(QString::fromLatin1(name))) << name;

        // An empty database name searches the temporary table alone, so "Other" is not found that
        // way. Naming the database searches the model's tables instead, ignoring case, and there
        // the temporary table is not found.
        EXPECT_EQ(t->findTable(QString(), QStringLiteral("ns:Result")), t.t);
        EXPECT_EQ(t->findTable(QString(), QStringLiteral("Other")), nullptr);
        EXPECT_EQ(t->findTable(QStringLiteral("db"), QStringLiteral("other")), other);
        EXPECT_EQ(t->findTable(QStringLiteral("DB"), QStringLiteral("Result")), nullptr);
        EXPECT_TRUE(t->isDatabaseName(QString()));
        EXPECT_FALSE(t->isDatabaseName(QStringLiteral("DB")));
    }
    model->Release();
}

TEST(TempTable, SchemaKeysAndForeignKeys)
{
    // The code is what leaving design mode must raise, with 0 for a schema that is accepted. A key
    // is optional, but a foreign key needs one and may only point back to the same table.
    struct Case {
        const char *label;
        std::function<void(CKTBTable *)> fields;
        int code;
    } cases[] = {
        {"no key", [](CKTBTable *t) { addField(t, "A", fkNormalData, dtString); }, 0},
        {"two keys",
         [](CKTBTable *t) {
             addField(t, "K1", fkPrimaryKey, dtLongInt);
             addField(t, "K2", fkPrimaryKey, dtLongInt);
         },
         5008},
        {"foreign key without a key", [](CKTBTable *t) { addField(t, "F", fkForeignKey, dtLongInt); }, 5016},
        {"foreign key to another table",
         [](CKTBTable *t) {
             addField(t, "ID", fkPrimaryKey, dtLongInt);
             addField(t, "F", fkForeignKey, dtLongInt);
             dynamic_cast<CKTBForeignKeyFieldSchema *>(t->schema()->fieldSchemaAt(1))
                 ->setMasterTableName(QStringLiteral("Other"));
         },
         8032},
        {"foreign key to itself",
         [](CKTBTable *t) {
             addField(t, "ID", fkPrimaryKey, dtLongInt);
             addField(t, "F", fkForeignKey, dtLongInt);
             // Differs only in case from the name "Temp" given in the loop, so it counts as a
             // reference to itself.
             dynamic_cast<CKTBForeignKeyFieldSchema *>(t->schema()->fieldSchemaAt(1))
                 ->setMasterTableName(QStringLiteral("TEMP"));
         },
         0},
    };
    for (const Case &c : cases) {
        // A fresh table for each case keeps a refused schema from affecting the next one. Its name
        // is set before the fields so that the self reference has something to match.
        TempRef t(nullptr);
        t->schema()->setName(QStringLiteral("Temp"));
        c.fields(t.t);
        EXPECT_EQ(codeOf([&] { t->setMode(CKTBTable::mdLoading); }), c.code) << c.label;
    }
}

TEST(TempTable, EngineCreatesTempTables)
{
    IKTBEngine *engine = nullptr;
    ASSERT_EQ(ktbGetEngine(&engine), 0);
    // The surrounding blanks are trimmed from the name, and the null model makes the table supply
    // its own.
    IKTBTable *t = engine->createTempTable(QStringLiteral(" Result "), nullptr, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->tableKind(), 3);
    EXPECT_EQ(t->name(), QStringLiteral("Result"));
    IKTBModel *own = t->model();
    EXPECT_NE(own, nullptr);
    // model() hands out a counted reference, which has to be given back separately from the
    // table's.
    own->Release();
    t->Release();
    CKTBModel *model = createModel(true, nullptr);
    t = engine->createTempTable(QString(), model->modelIntf(), nullptr);
    EXPECT_EQ(dynamic_cast<CKTBTempTable *>(t)->ownerModel(), model);
    EXPECT_EQ(t->name(), QString());
    t->Release();
    model->Release();
    engine->Release();
}

} // namespace ktbtemptable_test
