/*
 * Runs the model functions inside parsed expressions against a small tree of records and compares
 * the results as text or as failure codes. The fixture builds the schema in design mode, resolves
 * the foreign keys, switches to operating mode and only then inserts rows, and that order matters
 * because the switch does not resolve the masters itself. Expressions take two routes: a record
 * evaluates its own text, or the fixture parses the text and binds the fields itself. Further
 * tests cover deletion checks, a cyclic parent chain, the types of field names, default
 * expressions and the registration of the functions.
 */
#include "kvnexception.h"
#include "ktbdatabase.h"
#include "ktbdatafieldschema.h"
#include "ktbfield.h"
#include "ktbenginesvr.h"
#include "ktbfieldschema.h"
#include "ktbforeignkeyschema.h"
#include "ktbkeyvalues.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbmodelfunctions.h"
#include "ktbmodelparser.h"
#include "ktbrecord.h"
#include "ktbsymbolrefs.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include "kxpengine.h"
#include "kxpfunctioncenter.h"
#include "kxpregistration.h"
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <vector>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbmodelfunctions_test {

namespace {

// The code of the failure, or -999 when nothing fails.
int codeOf(const std::function<void()> &f)
{
    // Only KVNException becomes a code. Any other exception passes through and fails the calling
    // test.
    try {
        f();
    } catch (const KVNException &e) {
        return e.code();
    }
    return -999;
}

// Appends the field at the end, so its position is the order of the calls. Tests rely on this: in
// Tree, position 1 is PID and position 3 is Qty.
CKTBFieldSchema *addField(CKTBTable *table, int kind, const char *name, int type)
{
    CKTBFieldSchemas *fields = table->schema()->fieldSchemaList();
    CKTBFieldSchema *fs = fields->insertField(fields->count(), kind);
    fs->setFieldName(QString::fromLatin1(name));
    fs->setDataType(type);
    return fs;
}

// An operating model with database "Business": table "Tree" (ID, PID parent key, Name, Qty)
// holding a root a, its children b and d and b's child c; table "Item" (ID, TreeID) with one
// item under b.
struct Model : ::testing::Test {
    // The fixture owns one reference each on engine and modelIntf. The pointers model, tree and
    // item hold none and are good only while modelIntf is held.
    IKTBEngine *engine = nullptr;
    IKTBModel *modelIntf = nullptr;
    CKTBModel *model = nullptr;
    CKTBTable *tree = nullptr, *item = nullptr;

    void SetUp() override
    {
        ASSERT_EQ(ktbGetEngine(&engine), 0);
        modelIntf = engine->createModel(false, nullptr);
        model = dynamic_cast<CKTBModel *>(modelIntf);
        model->setMode(mDesign);
        IKTBDatabase *d = model->New(QStringLiteral("Business"), QString());
        model->add(d);
        CKTBDatabase *db = dynamic_cast<CKTBDatabase *>(d);
        // The reference from New is given up once the model has the database; db stays usable
        // because the model keeps it. The tables below are handed to their list in the same way.
        d->Release();
        tree = db->tableList()->newTable(0);
        tree->setName(QStringLiteral("Tree"));
        addField(tree, fkPrimaryKey, "ID", dtLongInt);
        // The master table name belongs to the foreign key schema, hence the cast from the general
        // field schema. PID names Tree as its own master, and this is what turns the table into a
        // tree.
        dynamic_cast<CKTBForeignKeyFieldSchema *>(addField(tree, fkForeignKey, "PID", dtLongInt))
            ->setMasterTableName(QStringLiteral("Tree"));
        addField(tree, fkNormalData, "Name", dtString);
        addField(tree, fkNormalData, "Qty", dtLongInt);
        db->tableList()->add(tree);
        tree->Release();
        item = db->tableList()->newTable(0);
        item->setName(QStringLiteral("Item"));
        addField(item, fkPrimaryKey, "ID", dtLongInt);
        dynamic_cast<CKTBForeignKeyFieldSchema *>(addField(item, fkForeignKey, "TreeID", dtLongInt))
            ->setMasterTableName(QStringLiteral("Tree"));
        db->tableList()->add(item);
        item->Release();
        // The mode switch does not resolve foreign-key masters yet; resolve them here.
        tree->schema()->compileLists(false);
        item->schema()->compileLists(false);
        model->setMode(mOperating);
        ASSERT_EQ(model->mode(), mOperating);

        // No ID is given. The tests count on the rows getting the keys 0 to 3 in this order, so a
        // row's position in Tree is also its ID.
        insert(tree, {{"Name", "a"}, {"Qty", 1}});
        insert(tree, {{"Name", "b"}, {"Qty", 2}});
        insert(tree, {{"Name", "c"}, {"Qty", 3}});
        insert(tree, {{"Name", "d"}, {"Qty", 4}});
        // Parents are set once the rows exist: b and d go under key 0, c under key 1. Row 0 is
        // left without a parent and is the root.
        tree->recordAt(1)->setValue(QStringLiteral("PID"), 0);
        tree->recordAt(2)->setValue(QStringLiteral("PID"), 1);
        tree->recordAt(3)->setValue(QStringLiteral("PID"), 0);
        insert(item, {{"TreeID", 1}});
    }
    void TearDown() override
    {
        // Either pointer is still null when an ASSERT ended SetUp early. The model is released
        // before the engine that created it.
        if (modelIntf)
            modelIntf->Release();
        if (engine)
            engine->Release();
    }
    void insert(CKTBTable *table, const std::vector<std::pair<const char *, QVariant>> &values)
    {
        CKTBRecord *r = table->createRecord();
        for (const auto &v : values)
            r->setValue(QString::fromLatin1(v.first), v.second);
        QVector<CKTBRecord *> records{r};
        model->insertRecords(records, QVariantList{-1}, nullptr, true);
        // Gives back the reference from createRecord; the inserted row lives on in its table.
        r->Release();
    }
    // The text of an expression's value for a record of Tree; its references are the record's
    // own fields.
    QString eval(int row, const QString &text)
    {
        CKTBRecord *record = tree->recordAt(row);
        std::unique_ptr<CKTBParser> parser(createTableExprParser(tree, text, true, false, true));
        // One slot more than there are references, left null. An expression without references
        // therefore still passes a real array to evaluate.
        std::vector<IKTBProvider *> values(size_t(parser->refInfoCount() + 1), nullptr);
        for (int32_t i = 0; i < parser->refInfoCount(); ++i) {
            CKTBRefVarInfo *ref = parser->refVarInfos(i);
            // The cast in the next statement is right only for references of kind rkField, so the
            // kind is checked first. Slot i must hold the provider for reference i: with the text
            // "Qty" slot 0 gets the record's field at index 3.
            EXPECT_EQ(ref->kind(), rkField) << text.toStdString();
            values[size_t(i)] = static_cast<IKTBProvider *>(record->fieldAt(static_cast<CKTBRefFieldInfo *>(ref)->fieldSchema()->index()));
        }
        IKXPData *result = parser->evaluate(values.data());
        // A missing result and a null one give the same text, which lets the table of cases expect
        // "<null>" for a record that is not found.
        return result && !result->isNull() ? result->asVariant().toString() : QStringLiteral("<null>");
    }
};

} // namespace

// In an ordinary expression (fields bound as values) a field handed to a model function still
// reaches its record, also inside a condition over the record's own table with the outer record.
TEST_F(Model, TreeFunctionsTakeTheirFieldInOrdinaryExpressions)
{
    // Inside the brackets PID and Qty belong to the row being tested, and ?ID is the key of the
    // outer record. For row 2 the ancestors of c are a and b; Qty < 2 leaves a with quantity 1,
    // Qty > 1 leaves b with quantity 2. For row 3 only a is an ancestor of d, so the sum is 1.
    const struct {
        int row;
        const char *text;
        const char *expected;
    } cases[] = {{0, "IsParentRecord(PID, 2)", "True"},
                 {3, "IsParentRecord(PID, 2)", "False"},
                 {2, "IsChildRecord(PID, 0)", "True"},
                 {0, "HasChildRecord(PID)", "True"},
                 {2, "HasChildRecord(PID)", "False"},
                 {2, "Tree.Name[IsParentRecord(PID, ?ID) and (Qty < 2)]", "a"},
                 {2, "Tree.Name[IsParentRecord(PID, ?ID) and (Qty > 1)]", "b"},
                 {3, "Tree.Qty[IsParentRecord(PID, ?ID)].Sum", "1"},
                 {2, "Qty + 1", "4"}};
    for (const auto &c : cases) {
        IKXPData *result = tree->recordAt(c.row)->evalExpr(QString::fromLatin1(c.text));
        ASSERT_NE(result, nullptr) << c.text;
        // Truth values read "True" here through asString, while the fixture's eval goes through a
        // QVariant and yields "true".
        EXPECT_EQ(result->asString().toStdString(), std::string(c.expected)) << c.text;
        // evalExpr hands its result to the caller with a reference to give back.
        result->Release();
    }
}

TEST_F(Model, FunctionsAnswerForRecordsOfATree)
{
    struct Case {
        int row;
        const char *text;
        const char *expected;
    };
    // IsChildRecord asks whether the given key is an ancestor of the row, IsParentRecord whether
    // the row is an ancestor of the given key. For row 2 and key 0 the walk goes from c by PID 1
    // to b, and by PID 0 to a, which matches. In FindField a number is a position counted from 0,
    // so 3 gives Qty, whereas the text '3' is looked up as a name and finds nothing. Field names
    // match without regard to case, as 'name' shows, and the table name may carry spaces and its
    // database.
    const std::vector<Case> cases = {
        {2, "IsChildRecord(PID, 0)", "true"},       // grandparent
        {2, "IsChildRecord(PID, 1)", "true"},       // parent
        {2, "IsChildRecord(PID, 3)", "false"},      // unrelated
        {0, "IsChildRecord(PID, 0)", "false"},      // a root has no ancestors
        {2, "IsChildRecord(PID, Null)", "false"},
        {0, "IsParentRecord(PID, 2)", "true"},      // its child's child
        {0, "IsParentRecord(PID, 0)", "false"},     // its own key
        {3, "IsParentRecord(PID, 2)", "false"},
        {0, "HasChildRecord(PID)", "true"},
        {2, "HasChildRecord(PID)", "false"},
        {1, "HasBrotherRecord(PID)", "true"},
        {2, "HasBrotherRecord(PID)", "false"},      // an only child
        {0, "HasDetailRecord(PID)", "true"},        // its own table counts children
        {2, "HasDetailRecord(PID)", "false"},
        {1, "HasDetailRecord(PID, ' Business.Item ')", "true"},
        {0, "HasDetailRecord(PID, 'Item')", "false"},
        {1, "HasDetailRecord(Qty, 'NoSuchTable')", "false"},
        {1, "AsString(Qty) + 'x'", "2x"},
        {1, "AsFloat(Qty) / 4", "0.5"},
        {1, "Lookup(Name)", "b"},
        {1, "ExtStatus(Qty)", "false"},
        {1, "GetTableName(Qty)", "Tree"},
        {1, "GetRecordCount(Name)", "4"},
        {1, "GetPrimaryKeyName(Qty)", "ID"},
        {2, "GetRecordID(Qty)", "2"},
        {2, "GetRecno(Qty)", "2"},
        {1, "GetTableTag(Qty)", "0"},
        {1, "GetTableName(GetTable(GetRecord(Qty)))", "Tree"},
        {1, "GetTableName(GetTable(Qty))", "Tree"},
        {1, "AsString(FindField(GetRecord(Qty), 'name'))", "b"},
        {1, "AsString(FindField(GetRecord(Qty), 3))", "2"}, // a position
        {1, "AsString(FindField(GetRecord(Qty), '3'))", "<null>"}, // a name
        {3, "AsString(FindField(FindRecord(GetTable(Qty), 1), 'Name'))", "b"},
        {3, "GetRecordID(FindRecord(GetTable(Qty), 99))", "<null>"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(eval(c.row, QString::fromLatin1(c.text)), QString::fromLatin1(c.expected)) << c.text;
    // Tree has four fields, so position 12 lies past the end. This fails with a code, unlike an
    // unknown name, which yields null.
    const int outOfRange = codeOf([&] { eval(1, QStringLiteral("AsString(FindField(GetRecord(Qty), 12))")); });
    EXPECT_EQ(outOfRange, 50);
    // A function that exists and accepts its argument can still fail on evaluation: an integer
    // field is no expression, which gives 7019.
    EXPECT_EQ(codeOf([&] { eval(1, QStringLiteral("AsExpression(Qty)")); }), 7019);
    // No function takes these arguments.
    EXPECT_NE(codeOf([&] { eval(1, QStringLiteral("GetRecordCount(Qty, Name)")); }), -999);
    // Any failure will do here, since -999 is the only answer that means nothing was thrown.
    EXPECT_NE(codeOf([&] { eval(1, QStringLiteral("IsChildRecord(PID)")); }), -999);
}

// CanDelete asks the record's deletion check and never lets its refusal out: b keeps a child
// and an item that restrict it, c and the item are free; the check leaves no record marked.
TEST_F(Model, CanDeleteAnswersTheDeletionCheck)
{
    // c has neither children nor items. b is the parent of c and the master of the one item, so
    // either would be enough to hold it back.
    EXPECT_EQ(eval(2, QStringLiteral("CanDelete(Qty)")), QStringLiteral("true"));
    EXPECT_EQ(eval(1, QStringLiteral("CanDelete(Qty)")), QStringLiteral("false"));
    // The dependents of b lie in both tables, so both are searched for a mark left by the refused
    // check.
    for (CKTBTable *table : {tree, item})
        for (int i = 0; i < table->recordCount(); ++i)
            EXPECT_EQ(table->recordAt(i)->deleteMark() & 1u, 0u) << table->name().toStdString() << " " << i;
    EXPECT_EQ(tree->recordCount(), 4);
}

TEST_F(Model, ParentCyclesEndTheAncestorWalk)
{
    // The model refuses cyclic parent values; the walk must end anyway when a stored image
    // brings one in.
    CKTBRecord *a = tree->recordAt(0);
    // Writes PID, at position 1, straight into the record and so gets past the refusal that
    // setValue would meet. The null state is kept apart from the value, and a was a root, so it
    // has to be cleared as well or the stored 2 would not count as a parent.
    a->storeInteger(tree->schema()->fieldSchemaAt(1), 2); // a under c, which is under b under a
    a->setNull(tree->schema()->fieldSchemaAt(1), false);
    // The chain now runs c, b, a and back to c. Key 3 is d, which lies outside the loop, so the
    // walk cannot end by finding it and has to notice the repetition.
    EXPECT_EQ(eval(2, QStringLiteral("IsChildRecord(PID, 3)")), QStringLiteral("false"));
    // The same loop met from the other side: the walk starts at key 2 and looks for d, which it
    // never reaches.
    EXPECT_EQ(eval(3, QStringLiteral("IsParentRecord(PID, 2)")), QStringLiteral("false"));
}

TEST_F(Model, FieldNamesTypeAsTheirFields)
{
    std::unique_ptr<CKTBParser> qty(createTableExprParser(tree, QStringLiteral("Qty"), true, false, true));
    // A bare field name has a provider type and not the plain integer type, because the expression
    // refers to the field and does not copy its value.
    EXPECT_EQ(qty->dataType(), edtIntegerProvider);
    std::unique_ptr<CKTBParser> name(createTableExprParser(tree, QStringLiteral("Name"), true, false, true));
    EXPECT_EQ(name->dataType(), edtStringProvider);
}

TEST(KTBModelFunctions, DefaultsMayNotReferenceFields)
{
    IKTBEngine *engine = nullptr;
    ktbGetEngine(&engine);
    IKTBModel *modelIntf = engine->createModel(false, nullptr);
    auto *model = dynamic_cast<CKTBModel *>(modelIntf);
    model->setMode(mDesign);
    IKTBDatabase *d = model->New(QStringLiteral("Business"), QString());
    model->add(d);
    CKTBDatabase *db = dynamic_cast<CKTBDatabase *>(d);
    d->Release();
    CKTBTable *table = db->tableList()->newTable(0);
    table->setName(QStringLiteral("Bill"));
    addField(table, fkPrimaryKey, "ID", dtLongInt);
    addField(table, fkNormalData, "Qty", dtLongInt);
    // A default expression can be set only through the data field schema, hence the cast; it is
    // checked for null before use.
    auto *count = dynamic_cast<CKTBDataFieldSchema *>(addField(table, fkNormalData, "Count", dtLongInt));
    db->tableList()->add(table);
    table->Release();
    ASSERT_NE(count, nullptr);
    count->setDefaultExpr(QStringLiteral("Qty"));
    // Setting the text is accepted at first. The reference to another field is refused with 8024
    // when the model leaves design mode.
    EXPECT_EQ(codeOf([&] { model->setMode(mOperating); }), 8024);
    count->setDefaultExpr(QStringLiteral("2 * 3"));
    // Goes back to design mode explicitly, so the second switch starts from the same state as the
    // first and differs only in the expression.
    model->setMode(mDesign);
    EXPECT_EQ(codeOf([&] { model->setMode(mOperating); }), -999);
    // No exception is not proof enough; the mode shows that the switch really took place.
    EXPECT_EQ(model->mode(), mOperating);
    modelIntf->Release();
    engine->Release();
}

TEST(KTBModelFunctions, EngineHoldsThemAheadOfTheBuiltins)
{
    // Nothing is called on svr. It is only held while the expression engine is looked at.
    IKTBEngine *svr = nullptr;
    ktbGetEngine(&svr);
    CKXPEngine *engine = new CKXPEngine;
    engine->AddRef();
    CKXPFunctionCenter *centre = engine->functionCenterObj();
    const char *names[] = {"IsChildRecord", "IsParentRecord", "HasDetailRecord", "HasChildRecord", "HasBrotherRecord",
                           "AsString", "AsInteger", "AsInt64", "AsFloat", "AsBoolean", "AsExpression", "Lookup",
                           "DataIsNull", "ExtStatus", "EvalExpr", "FindDatabase", "FindTable", "FindRecord",
                           "FindField", "GetRecord", "GetTable", "GetPrimaryKeyName", "GetRecordCount",
                           "GetTableName", "GetTableTag", "CanDelete", "GetRecordID", "GetRecordTag", "GetRecno",
                           "RecordIsLeaf", "RecordIsRoot", "GetRecordLevel"};
    for (const char *n : names) {
        // find returns a counted reference, released at the end of the loop body.
        IKXPCustomFunction *f = centre->find(QString::fromLatin1(n), 0xFF, 0);
        ASSERT_NE(f, nullptr) << n;
        EXPECT_EQ(f->catalog(), QStringLiteral("Platform Function")) << n;
        IKTBFunction *model = nullptr;
        // QueryInterface adds a second reference, given back separately. Answering to this
        // interface is what sets a model function apart, and it must then report itself as a model
        // function and not as a table function.
        ASSERT_EQ(f->QueryInterface(IID_IKTBFunction, reinterpret_cast<void **>(&model)), S_OK) << n;
        EXPECT_FALSE(model->isTableFunction());
        EXPECT_TRUE(model->isModelFunction());
        model->Release();
        f->Release();
    }
    // The model's factories stand first in the process-wide list.
    std::unique_ptr<CKXPFunctionBase> first(functionFactories().at(0)->createFunction());
    // A function straight from its factory is a bare object, here deleted by the unique_ptr with
    // no reference counting. Looking at the front entry alone is enough to notice when other
    // factories were registered ahead of these.
    EXPECT_EQ(first->name(), QStringLiteral("IsChildRecord"));
    engine->Release();
    svr->Release();
}

} // namespace ktbmodelfunctions_test
