#include "ktbdatabase.h"
#include "ktbdefinitionlists.h"
#include "ktbexception.h"
#include "ktbfield.h"
#include "ktbfieldschema.h"
#include "ktbforeignkeyschema.h"
#include "ktbmodel.h"
#include "ktbmodeldatatypes.h"
#include "ktbmodelenums.h"
#include "ktbmacrocycles.h"
#include "ktbmacrodefs.h"
#include "ktbparamtransfer.h"
#include "ktbruledefs.h"
#include "ktbvariables.h"
#include "ktbpropertytable.h"
#include "ktbrecordlookups.h"
#include "ktbrecord.h"
#include "ktbsymbolrefs.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include <functional>
#include <memory>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbrecordrelations_test {

namespace {
struct Raised {
    int code = 0;
    QString message;
};

Raised raised(const std::function<void()> &f)
{
    Raised r;
    try {
        f();
    } catch (const KVNException &e) {
        r.code = e.code();
        r.message = e.message();
    }
    return r;
}

// Project <- Bill (a tree through Parent) <- Item (cascading key) and Note (restricting key).
class RecordRelationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerModelDataTypes();
        model = createModel(true, nullptr);
        model->setMode(0);
        IKTBDatabase *d = model->New(QStringLiteral("Main"), QString());
        model->add(d);
        d->Release();
        db = dynamic_cast<CKTBDatabase *>(d);
        project = table("Project");
        bill = table("Bill");
        item = table("Item");
        note = table("Note");
        field(project, fkNormalData, "Name", dtString);
        field(bill, fkNormalData, "Name", dtString);
        field(bill, fkNormalData, "Day", dtDateTime);
        field(bill, fkNormalData, "Flag", dtBoolean);
        key(bill, "ProjectID", "Project", false);
        key(bill, "Parent", "Bill", false);
        field(item, fkNormalData, "Qty", dtDouble);
        key(item, "BillID", "Bill", true);
        key(note, "BillID", "Bill", false);
        CKTBPropTableClass cls;
        props = cls.createTable(db->tableList(), nullptr, nullptr);
        props->setName(QStringLiteral("Props"));
        db->tableList()->add(props);
        field(props, fkNormalData, "Title", dtString);
    }
    void TearDown() override
    {
        model->Release();
    }
    CKTBTable *table(const char *name)
    {
        CKTBTable *t = db->tableList()->newTable(0);
        t->setName(QString::fromUtf8(name));
        db->tableList()->add(t);
        t->Release();
        field(t, fkPrimaryKey, "ID", dtLongInt);
        return t;
    }
    CKTBFieldSchema *field(CKTBTable *t, int kind, const char *name, int type)
    {
        CKTBFieldSchema *f = t->schema()->fieldSchemaList()->insertField(-1, kind);
        f->setFieldName(QString::fromUtf8(name));
        f->setDataType(type);
        return f;
    }
    void key(CKTBTable *t, const char *name, const char *master, bool aggregate)
    {
        auto *k = dynamic_cast<CKTBForeignKeyFieldSchema *>(t->schema()->fieldSchemaList()->insertField(-1, fkForeignKey));
        k->setFieldName(QString::fromUtf8(name));
        k->setMasterTableName(QString::fromUtf8(master));
        k->setAggregate(aggregate);
    }
    // Loads rows in the loading period: each row's values by field name.
    CKTBRecord *row(CKTBTable *t, const QStringList &names, const QVariantList &values)
    {
        CKTBRecord *r = t->createRecord();
        for (int i = 0; i < names.size(); ++i)
            r->setValue(names[i], values[i]);
        t->append(r);
        r->Release();
        return r;
    }
    // Project 1; bills 1 (root), 2 (child of 1), 3 (child of 2); items 1, 2 of bill 2.
    void load()
    {
        model->setMode(1);
        row(project, {"ID", "Name"}, {1, "P"});
        b1 = row(bill, {"ID", "Name", "ProjectID"}, {1, "root", 1});
        b2 = row(bill, {"ID", "Name", "ProjectID", "Parent", "Day", "Flag"}, {2, "A'B", 1, 1, 2.5, true});
        b3 = row(bill, {"ID", "Name", "ProjectID", "Parent"}, {3, "leaf", 1, 2});
        i1 = row(item, {"ID", "Qty", "BillID"}, {1, 2.0, 2});
        i2 = row(item, {"ID", "Qty", "BillID"}, {2, 3.0, 2});
        props->recordAt(0)->setValue(QStringLiteral("Title"), QStringLiteral("Depot"));
        model->setMode(2);
    }

    CKTBModel *model = nullptr;
    CKTBDatabase *db = nullptr;
    CKTBTable *project = nullptr, *bill = nullptr, *item = nullptr, *note = nullptr, *props = nullptr;
    CKTBRecord *b1 = nullptr, *b2 = nullptr, *b3 = nullptr, *i1 = nullptr, *i2 = nullptr;
};
} // namespace

TEST_F(RecordRelationsTest, TreesAndMasters)
{
    load();
    EXPECT_EQ(b1->level(QString()), 0);
    EXPECT_EQ(b3->level(QStringLiteral("parent")), 2);
    EXPECT_TRUE(b1->isRoot(QString()));
    EXPECT_FALSE(b2->isRoot(QString()));
    EXPECT_TRUE(i1->isRoot(QString())); // no parent key
    EXPECT_FALSE(b2->isLeaf(QStringLiteral("PARENT")));
    EXPECT_TRUE(b3->isLeaf(QString()));
    EXPECT_EQ(raised([&] { b1->level(QStringLiteral("ProjectID")); }).code, 5009);
    EXPECT_TRUE(b2->hasDetail(true));
    EXPECT_TRUE(b2->hasDetail(false)); // bill 3 hangs on it through the restricting parent key
    EXPECT_FALSE(b3->hasDetail(true));

    IKTBRecord *master = i1->masterRecord(2);
    EXPECT_EQ(master, static_cast<IKTBRecord *>(b2));
    master->Release();
    EXPECT_EQ(raised([&] { i1->masterRecord(1); }).code, 8036);
}

TEST_F(RecordRelationsTest, ParentChainThatClosesStops)
{
    load();
    b1->storeInteger(bill->schema()->fieldSchemaList()->findField(QStringLiteral("Parent")), 3);
    b1->setNullFlag(bill->schema()->fieldSchemaList()->findField(QStringLiteral("Parent")), false);
    EXPECT_EQ(raised([&] { b3->level(QString()); }).code, 7017);
}

TEST_F(RecordRelationsTest, FieldPaths)
{
    load();
    auto text = [&](CKTBRecord *r, const char *path) {
        CKTBField *f = r->findFieldByPath(QString::fromUtf8(path));
        return f ? f->asString() : QStringLiteral("<none>");
    };
    EXPECT_EQ(text(i1, "Qty"), QStringLiteral("2"));
    EXPECT_EQ(text(i1, "~BillID.Name"), QStringLiteral("A'B"));
    EXPECT_EQ(text(i1, "~BillID.~Parent.Name"), QStringLiteral("root"));
    EXPECT_EQ(text(i1, "~BillID.~ProjectID.Name"), QStringLiteral("P"));
    EXPECT_EQ(text(i1, "Bill.Name"), QStringLiteral("A'B"));
    EXPECT_EQ(text(i1, "Project.Name"), QStringLiteral("P"));
    EXPECT_EQ(text(i1, "~Nothing.Name"), QStringLiteral("<none>"));
    EXPECT_EQ(text(i1, "Nowhere.Name"), QStringLiteral("<none>"));
    EXPECT_EQ(text(b1, "~Parent.Name"), QStringLiteral("<none>")); // a root has no master
    EXPECT_EQ(text(i1, "Props.Title"), QStringLiteral("Depot"));

    std::unique_ptr<CKTBRefInfo> toBill(item->schema()->resolveRefInfo(QStringLiteral("Bill"), true, true));
    EXPECT_EQ(i1->resolveTable(toBill.get()), bill);
    std::unique_ptr<CKTBRefInfo> own(item->schema()->resolveRefInfo(QStringLiteral("Item"), true, true));
    EXPECT_EQ(i1->resolveTable(own.get()), item);
    EXPECT_EQ(item->resolveTable(toBill.get()), bill);

    // A table expression reads the property table's record.
    IKXPData *value = item->evalExpr(QStringLiteral("Props.Title + '!'"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->asString(), QStringLiteral("Depot!"));
    value->Release();

}

TEST_F(RecordRelationsTest, ParameterTransferQuotesWhatItSplices)
{
    load();
    struct Case {
        const char *text;
        const char *expected;
    };
    const Case cases[] = {
        {"Name = ?Name", "Name = 'A''B'"},
        {"Day = ?Day", "Day = 2.5"},
        {"Flag = ?Flag", "Flag = True"},
        {"ID = ?Missing", "ID = Null"},
        {"ID = ?~Parent.ID", "ID = 1"},
        {"Qty > 1", "Qty > 1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(b2->transferParams(QString::fromUtf8(c.text)).remove(QLatin1Char(' ')),
                  QString::fromUtf8(c.expected).remove(QLatin1Char(' ')));
    }
    EXPECT_EQ(b1->transferParams(QStringLiteral("Parent = ?Parent")).remove(QLatin1Char(' ')),
              QStringLiteral("Parent=Null"));
}

TEST_F(RecordRelationsTest, DeletionCascadesAndRestricts)
{
    load();
    CKTBRecordObjectList list(true);
    // Bill 3 has no details: alone.
    b3->collectForDeletion(&list);
    ASSERT_EQ(list.count(), 1);
    for (CKTBRecord *r : list)
        r->setDeleteMark(0);
    list.clear();
    // Bill 2 cascades to its items but bill 3 hangs on it: refused, nothing stays marked.
    const Raised r = raised([&] { b2->collectForDeletion(&list); });
    EXPECT_EQ(r.code, 6005);
    EXPECT_EQ(r.message, QStringLiteral("Record of Table[Bill] ID=2 has sub-table record"));
    for (CKTBRecord *x : {b2, i1, i2})
        EXPECT_EQ(x->deleteMark() & 1u, 0u);
    list.clear();

    // Once bill 3 is gone, bill 2 takes its items along.
    bill->remove(b3);
    b2->collectForDeletion(&list);
    ASSERT_EQ(list.count(), 3);
    EXPECT_TRUE(list.indexOf(i1) >= 0 && list.indexOf(i2) >= 0 && list.indexOf(b2) >= 0);
    for (CKTBRecord *x : list)
        x->setDeleteMark(0);
    list.clear();
    bill->remove(b2);
    EXPECT_EQ(item->recordCount(), 0);
}


TEST_F(RecordRelationsTest, LocateByCondition)
{
    load();
    CKTBRecordObjectList *rows = &bill->recordVector();
    EXPECT_EQ(locateRecordByCondition(bill, rows, QStringLiteral("Name = 'leaf'"), 0), b3);
    EXPECT_EQ(locateRecordByCondition(bill, rows, QStringLiteral("Project.Name = 'P'"), 1), b2);
    EXPECT_EQ(locateRecordByCondition(bill, rows, QStringLiteral("ID > 5"), 0), nullptr);
    EXPECT_EQ(locateRecordByCondition(bill, rows, QStringLiteral(" "), 2), b3);
    EXPECT_EQ(raised([&] { locateRecordByCondition(bill, rows, QStringLiteral("ID > 0"), 3); }).code, 50);
}

TEST_F(RecordRelationsTest, DeleteRulesAndLoading)
{
    CKTBRuleDef *rule = item->schema()->deleteRuleDefsObject()->insertRule(-1);
    rule->setConstraint(QStringLiteral("Qty < 3"));
    rule->setConstraintErrMsg(QStringLiteral("too much"));
    model->setMode(1);
    CKTBRecord *kept = row(item, {"ID", "Qty"}, {7, 9.0});
    CKTBRecordObjectList list(true);
    kept->collectForDeletion(&list); // loading: nothing checked, nothing gathered
    EXPECT_EQ(list.count(), 0);
    row(item, {"ID", "Qty"}, {8, 1.0});
    model->setMode(2);
    const Raised r = raised([&] { item->removeAt(0); });
    EXPECT_EQ(r.message, QStringLiteral("too much"));
    EXPECT_EQ(item->recordCount(), 2);
    item->removeAt(1);
    EXPECT_EQ(item->recordCount(), 1);
}

TEST_F(RecordRelationsTest, CustomMacroCycles)
{
    CKTBCustomMacroDefs *macros = bill->schema()->customMacroDefsObject();
    auto add = [&](const char *code, const char *expression) {
        IKTBCustomMacroDef *m = macros->insert(-1);
        m->setCode(QString::fromUtf8(code));
        m->setExpression(QString::fromUtf8(expression));
        m->Release();
    };
    add("A", "B + 1"); // resolves after B, whatever the order
    add("B", "C * 2");
    add("C", "3");
    ASSERT_EQ(raised([&] { model->setMode(1); }).code, 0);
    for (int i = 0; i < macros->CKTBSchemaDefs::count(); ++i)
        EXPECT_TRUE(macros->macroAt(i)->isCompiled()) << i;
    EXPECT_NO_THROW(checkCustomMacroCycles({bill, item}));
}

TEST_F(RecordRelationsTest, CircularCustomMacrosRaise)
{
    CKTBCustomMacroDefs *macros = item->schema()->customMacroDefsObject();
    for (const char *code : {"X", "Y"}) {
        IKTBCustomMacroDef *m = macros->insert(-1);
        m->setCode(QString::fromUtf8(code));
        m->setExpression(QString::fromUtf8(code[0] == 'X' ? "Y + 1" : "X + 1"));
        m->Release();
    }
    const Raised r = raised([&] { model->setMode(1); });
    EXPECT_EQ(r.code, 5025);
    EXPECT_TRUE(r.message.contains(QStringLiteral("ID[X]")) || r.message.contains(QStringLiteral("ID[Y]")))
        << r.message.toStdString();
}

TEST_F(RecordRelationsTest, EvalExprAndVarInfo)
{
    load();
    EXPECT_EQ(i1->evalExpr(QStringLiteral("  ")), nullptr);
    IKXPData *qty = i1->evalExpr(QStringLiteral("Qty"));
    ASSERT_NE(qty, nullptr);
    EXPECT_EQ(qty->dataType(), edtFloatProvider);
    i1->storeFloat(item->schema()->fieldSchemaList()->findField(QStringLiteral("Qty")), 4.5, false);
    EXPECT_DOUBLE_EQ(qty->asFloat(), 4.5); // follows the field
    qty->Release();
    IKXPData *master = i1->evalExpr(QStringLiteral("~BillID.Name"));
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master->asString(), QStringLiteral("A'B"));
    master->Release();
    IKXPData *sum = i1->evalExpr(QStringLiteral("Qty * 2 + Project.ID"));
    ASSERT_NE(sum, nullptr);
    EXPECT_DOUBLE_EQ(sum->asFloat(), 10.0);
    sum->Release();

    IKTBVarInfo *info = i1->createVarInfo(QStringLiteral("Qty"));
    ASSERT_NE(info, nullptr);
    info->Release();
    EXPECT_EQ(i1->createVarInfo(QStringLiteral("Qty + 1")), nullptr);
}

} // namespace ktbrecordrelations_test
