// Read-only tests, constraints, defaults and key-macro codes of field changes in an operating
// model whose schemas are compiled.
#include "ktbcalcfieldschema.h"
#include "ktbcommandcenter.h"
#include "ktbdatabase.h"
#include "ktbengineinterfaces.h"
#include "ktbenginesvr.h"
#include "ktbfield.h"
#include "ktbfieldschema.h"
#include "ktbmacrodefs.h"
#include "ktbmessages.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbmodelparser.h"
#include "ktbrecord.h"
#include "ktbruledefs.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include "kvnexception.h"
#include <gtest/gtest.h>
#include <functional>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbfieldchecks_test {

namespace {

// Outcome of one call, as a value that tests can compare. Code 0 with an empty message means that
// nothing was thrown.
struct Raised {
    int code = 0;
    QString message;
};

// Turns a KVNException into a value. An exception of another type is not caught here and ends the
// test through gtest.
Raised raised(const std::function<void()> &call)
{
    try {
        call();
    } catch (const KVNException &e) {
        // An exception may itself carry code 0, which would read as success. It is reported as -2
        // so that EXPECT_EQ(..., 0) still fails on it.
        return {e.code() == 0 ? -2 : e.code(), e.message()};
    }
    return {};
}

// Database "D", table "Bill": ID, Locked (Boolean), Qty, Price (>= 0), Code, Note (default
// 'n/a'), Twice = Qty * 2; table "Rate": ID, Code, Factor, sharing its key macros with Bill.
struct CheckedModel : ::testing::Test {
    // Engine and model stay null until buildModel() has obtained them, which is why TearDown()
    // tests both before releasing.
    IKTBEngine *engine = nullptr;
    CKTBModel *model = nullptr;
    // Both table pointers are borrowed once buildModel() is done: it releases its own references
    // after adding the tables to the database, so they must not be used after the model is
    // released.
    CKTBTable *bill = nullptr;
    CKTBTable *rate = nullptr;

    // Adds the field at the end of the list, so fields stand in the order of the calls. The schema
    // is returned so that the caller can set an expression or constraint on it directly.
    CKTBFieldSchema *add(CKTBTable *table, int kind, const char *name, int type)
    {
        CKTBFieldSchemas *list = table->schema()->fieldSchemaList();
        CKTBFieldSchema *fs = list->insertField(list->count(), kind);
        fs->setFieldName(QString::fromLatin1(name));
        fs->setDataType(type);
        return fs;
    }
    // The returned table carries a reference that the caller has to release once the table list
    // has taken the table. ID is created first because append() fills it by that name.
    CKTBTable *addTable(CKTBDatabase *db, const char *name)
    {
        CKTBTable *t = db->tableList()->newTable(0);
        t->setName(QString::fromLatin1(name));
        add(t, fkPrimaryKey, "ID", dtLongInt);
        return t;
    }

    // The optional design callback receives Bill's schema after the standard fields and macros are
    // in place, while the model is still in design mode. That is the point for a test to add its
    // own rules or fields.
    void build(const std::function<void(CKTBTableSchema *)> &design = nullptr)
    {
        try {
            buildModel(design);
        } catch (const KVNException &e) {
            ADD_FAILURE() << "fixture: " << e.message().toStdString() << " " << e.code();
            // Recording a failure alone would let the test carry on with a half-built model, so
            // the exception is passed on and ends it.
            throw;
        }
    }
    void buildModel(const std::function<void(CKTBTableSchema *)> &design)
    {
        ktbGetEngine(&engine);
        model = dynamic_cast<CKTBModel *>(engine->createModel(true, nullptr));
        model->setMode(mDesign);
        IKTBDatabase *d = model->New(QStringLiteral("D"), QString());
        model->add(d);
        auto *db = dynamic_cast<CKTBDatabase *>(d);
        // Gives up the reference from New() after the model has been handed the database. The db
        // pointer stays in use below, so the add has to come first.
        d->Release();

        rate = addTable(db, "Rate");
        add(rate, fkNormalData, "Code", dtString);
        add(rate, fkNormalData, "Factor", dtDouble);
        rate->schema()->keyValueMacroSchema()->setCodeFieldName(QStringLiteral("Code"));
        rate->schema()->keyValueMacroSchema()->setValueFieldName(QStringLiteral("Factor"));

        bill = addTable(db, "Bill");
        add(bill, fkNormalData, "Locked", dtBoolean);
        // The expression names another field of the same record, so the lock on Qty follows that
        // record's Locked value.
        add(bill, fkNormalData, "Qty", dtLongInt)->setReadonlyExpr(QStringLiteral("Locked"));
        CKTBFieldSchema *price = add(bill, fkNormalData, "Price", dtDouble);
        price->setConstraint(QStringLiteral("Price >= 0"));
        price->setConstraintErrMsg(QStringLiteral("Price cannot be negative"));
        add(bill, fkNormalData, "Code", dtString);
        add(bill, fkNormalData, "Note", dtString)->setDefaultExpr(QStringLiteral("'n/a'"));
        // add() returns the base schema type, and the calculation can be set only through the
        // calculated-field type.
        dynamic_cast<CKTBCalcFieldSchema *>(add(bill, fkCalc, "Twice", dtLongInt))
            ->setCalcExpr(QStringLiteral("Qty * 2"));
        CKTBTableSchema *schema = bill->schema();
        schema->keyValueMacroSchema()->setCodeFieldName(QStringLiteral("Code"));
        schema->keyValueMacroSchema()->setValueFieldName(QStringLiteral("Price"));
        // Makes Rate a sharer of Bill's key macros. Without it the code "Factor", which is a field
        // of Rate alone, would have nothing to conflict with.
        schema->setKeyValueMacroFriendTableNames(QStringLiteral("Rate"));
        // Row references have to be on for a code such as "Qty3" to be read as a row of the field
        // Qty.
        schema->setRowRefEnable(true);
        IKTBCustomMacroDef *macro = schema->customMacroDefsObject()->insert(-1);
        macro->setCode(QStringLiteral("Total"));
        macro->setExpression(QStringLiteral("1"));
        macro->Release();
        if (design)
            design(schema);
        db->tableList()->add(rate);
        db->tableList()->add(bill);
        rate->Release();
        bill->Release();
        // All design work has to be finished by here. The records are created afterwards, so they
        // already pass through the rules, including those a test added in its design callback.
        model->setMode(mOperating);
        for (int id : {1, 2})
            append(id);
        // Throws away the command left by the two inserts, so that a test which fetches a command
        // gets its own change.
        drop();
    }
    void TearDown() override
    {
        // The model goes before the engine that created it.
        if (model)
            model->Release();
        if (engine)
            engine->Release();
    }

    // Fills ID and nothing else, so the other data fields start as null or with their default. The
    // record is then reached through row(), as the reference from createRecord() is given up here.
    void append(int id)
    {
        CKTBRecord *r = bill->createRecord();
        r->setValue(QStringLiteral("ID"), id);
        bill->append(static_cast<IKTBRecord *>(r));
        r->Release();
    }
    CKTBRecord *row(int i) { return bill->recordAt(i); }
    // Takes the pending command and releases it without undoing it, so the changes themselves
    // remain.
    void drop()
    {
        if (model->canFetchCommand())
            model->fetchCommand()->Release();
    }
    // A null field comes back as an invalid QVariant, which lets a test tell null from 0 or an
    // empty text.
    QVariant value(int i, const char *name)
    {
        CKTBFieldSchema *fs = bill->schema()->fieldSchemaList()->findField(QString::fromLatin1(name));
        return row(i)->isFieldNull(fs) ? QVariant() : row(i)->fieldAsVariant(fs);
    }
    // Writes through setValue(), the route that checks read-only state and constraints, and
    // reports the refusal instead of throwing.
    Raised set(int i, const char *name, const QVariant &v)
    {
        return raised([&] { row(i)->setValue(QString::fromLatin1(name), v); });
    }
};

} // namespace

TEST_F(CheckedModel, ReadOnlyExpressionLocksTheFieldPerRecord)
{
    build();
    ASSERT_EQ(set(0, "Qty", 5).code, 0);
    ASSERT_EQ(set(0, "Locked", true).code, 0);
    // Locked is now true in row 0, so the same write that succeeded two lines earlier is refused,
    // and the stored 5 must survive.
    const Raised locked = set(0, "Qty", 6);
    EXPECT_EQ(locked.code, KTBCode::FieldContentReadOnly);
    EXPECT_TRUE(locked.message.contains(QStringLiteral("Qty"))) << locked.message.toStdString();
    EXPECT_EQ(value(0, "Qty").toInt(), 5);
    // The other record and the other fields stay writable.
    EXPECT_EQ(set(1, "Qty", 6).code, 0);
    EXPECT_EQ(set(0, "Price", 2.5).code, 0);
    // findField() hands out a reference, released below. The field object has to report the same
    // lock that the setter enforces.
    IKTBField *qty = row(0)->findField(QStringLiteral("Qty"));
    EXPECT_TRUE(qty->isReadOnly());
    qty->Release();
    // Locked is not governed by the expression, so it can be cleared again, and Qty opens at once
    // because the expression is judged on the current values.
    ASSERT_EQ(set(0, "Locked", false).code, 0);
    EXPECT_EQ(set(0, "Qty", 7).code, 0);
}

TEST_F(CheckedModel, UndoingAChangeIsNotRefusedByALockThatCameLater)
{
    build();
    ASSERT_EQ(set(0, "Qty", 5).code, 0);
    // Fetched before Locked is set, so that the command holds the change of Qty alone. The test
    // owns it until the Release() at the end.
    IKTBCommand *change = model->fetchCommand();
    ASSERT_NE(change, nullptr);
    ASSERT_EQ(set(0, "Locked", true).code, 0);
    drop();
    // Qty is locked by now, yet undo has to write it. The old value was null, since the fixture
    // never fills Qty, so null and not 0 must return.
    EXPECT_EQ(raised([&] { change->undo(); }).code, 0);
    EXPECT_FALSE(value(0, "Qty").isValid());
    change->Release();
}

TEST_F(CheckedModel, ReadOnlyRuleLocksTheFieldsItGovernsWithItsMessage)
{
    build([](CKTBTableSchema *schema) {
        auto *rule = static_cast<CKTBReadonlyRuleDef *>(schema->readonlyRuleDefsObject()->insertRule(-1));
        // The condition rests on a calculated field: Qty 60 gives Twice 120 and closes the record,
        // Qty 10 gives 20 and opens it again.
        rule->setRecordConstraint(QStringLiteral("Twice > 100"));
        rule->setFieldConstraint(QStringLiteral("FieldName = 'Price'"));
        rule->setConstraintErrMsg(QStringLiteral("Priced lines above 50 are closed"));
    });
    ASSERT_EQ(set(0, "Price", 1.0).code, 0);
    ASSERT_EQ(set(0, "Qty", 60).code, 0);
    const Raised closed = set(0, "Price", 2.0);
    // A rule refuses with code -1 and its own message, whereas a field's read-only expression
    // gives FieldContentReadOnly.
    EXPECT_EQ(closed.code, -1);
    EXPECT_EQ(closed.message, QStringLiteral("Priced lines above 50 are closed"));
    EXPECT_DOUBLE_EQ(value(0, "Price").toDouble(), 1.0);
    // Fields the rule does not name, and records it does not hold for, stay writable.
    EXPECT_EQ(set(0, "Code", QStringLiteral("A1x")).code, 0);
    EXPECT_EQ(set(1, "Price", 2.0).code, 0);
    // Qty can still be lowered on a closed record because the rule's field constraint matches
    // Price alone.
    ASSERT_EQ(set(0, "Qty", 10).code, 0);
    EXPECT_EQ(set(0, "Price", 2.0).code, 0);
}

TEST_F(CheckedModel, CompiledConstraintRefusesAValue)
{
    build();
    // Zero is the boundary that "Price >= 0" still admits. It also leaves a known value for the
    // check that the refused -1.0 changed nothing.
    EXPECT_EQ(set(0, "Price", 0.0).code, 0);
    const Raised negative = set(0, "Price", -1.0);
    EXPECT_EQ(negative.code, KTBCode::ConstraintViolated);
    EXPECT_EQ(negative.message, QStringLiteral("Price cannot be negative"));
    EXPECT_DOUBLE_EQ(value(0, "Price").toDouble(), 0.0);
}

TEST_F(CheckedModel, NewRecordsTakeTheDefaultOfDataFields)
{
    build();
    EXPECT_EQ(value(0, "Note").toString(), QStringLiteral("n/a"));
    // This record is never appended, so finding the default in it shows that defaults are set on
    // creation and do not wait for insertion.
    CKTBRecord *detached = bill->createRecord();
    EXPECT_EQ(detached->fieldAsVariant(bill->schema()->fieldSchemaList()->findField(QStringLiteral("Note"))).toString(),
              QStringLiteral("n/a"));
    detached->Release();
}

TEST_F(CheckedModel, KeyMacroCodesMustNotNameWhatTheTableOrItsSharersUse)
{
    build();
    const struct {
        const char *code;
        int expected;
    } cases[] = {
        {"Price", KTBCode::KeyMacroFieldConflict},   // a field of the table
        {"Total", KTBCode::KeyMacroCustomConflict},  // its custom macro
        {"Qty3", KTBCode::KeyMacroRowRefConflict},   // a row of its field Qty
        {"Factor", KTBCode::KeyMacroFieldConflict},  // a field of the table sharing its key macros
        {"Steel3", 0},
        {"A1", 0},
    };
    for (const auto &c : cases) {
        // All codes go to the same record, one after another. "Steel3" and "A1" have the shape of
        // a row reference like "Qty3" but pass, as no field is called Steel or A.
        const Raised got = set(0, "Code", QString::fromLatin1(c.code));
        EXPECT_EQ(got.code, c.expected) << c.code << " " << got.message.toStdString();
    }
}

TEST_F(CheckedModel, SchemaParserIsTheMaskedExpression)
{
    build();
    IKTBField *twice = row(0)->findField(QStringLiteral("Twice"));
    IKTBField *qty = row(0)->findField(QStringLiteral("Qty"));
    auto *twiceField = dynamic_cast<CKTBField *>(twice);
    ASSERT_NE(twiceField, nullptr);
    ASSERT_NE(twiceField->schema()->exprParser(), nullptr);
    // Compares pointers: the field must hand out the very parser of its schema, not an equal one.
    // Qty has no calculation and therefore yields null.
    EXPECT_EQ(twiceField->schemaParser(), twiceField->schema()->exprParser()->engineParser());
    EXPECT_EQ(dynamic_cast<CKTBField *>(qty)->schemaParser(), nullptr);
    twice->Release();
    qty->Release();
}

// An inserted record meets every rule of its fields, checked on the values it holds; a plain
// field with no rule is not asked and gets no field object for it.
TEST_F(CheckedModel, InsertedRecordsMeetTheRulesOfTheirFields)
{
    const struct {
        const char *rule;
        std::function<void(CKTBFieldSchema *)> design;
        const char *offending; // null: the field emptied
        int code;
    } cases[] = {{"none", [](CKTBFieldSchema *) {}, "x", 0},
                 {"required",
                  [](CKTBFieldSchema *fs) {
                      fs->setRequired(true);
                      // The records that build() appends fill ID alone. Without this default they
                      // would break the required rule and the fixture itself would fail.
                      fs->setDefaultExpr(QStringLiteral("'d'"));
                  },
                  nullptr, KTBCode::FieldCannotBeNull},
                 {"unique", [](CKTBFieldSchema *fs) { fs->setIsUnique(true); }, "y", KTBCode::UniqueValueRepeated},
                 {"constraint",
                  [](CKTBFieldSchema *fs) {
                      fs->setConstraint(QStringLiteral("Remark <> 'x'"));
                      fs->setConstraintErrMsg(QStringLiteral("not x"));
                  },
                  "x", KTBCode::ConstraintViolated}};
    for (const auto &c : cases) {
        if (model)
            model->Release();
        // Cleared before the rebuild, so that TearDown() does not release the old model a second
        // time if build() throws early.
        model = nullptr;
        build([&](CKTBTableSchema *schema) {
            CKTBFieldSchemas *list = schema->fieldSchemaList();
            CKTBFieldSchema *fs = list->insertField(list->count(), fkNormalData);
            fs->setFieldName(QStringLiteral("Remark"));
            fs->setDataType(dtString);
            c.design(fs);
        });
        CKTBFieldSchema *remark = bill->schema()->fieldSchemaList()->findField(QStringLiteral("Remark"));
        // Values go in as stored, past the setters' own checks: the insertion must judge them.
        CKTBRecord *accepted = bill->createRecord();
        // "y" satisfies every rule in the table and is the value that the unique case then
        // repeats. The two records from build() leave Remark null in that case and are both
        // accepted, so nulls do not count as repeats.
        accepted->storeString(remark, QStringLiteral("y"));
        EXPECT_EQ(raised([&] { bill->append(static_cast<IKTBRecord *>(accepted)); }).code, 0) << c.rule;
        CKTBRecord *offending = bill->createRecord();
        // Emptying is explicit because in the required case createRecord() has already put the
        // default 'd' into the field.
        if (c.offending)
            offending->storeString(remark, QString::fromLatin1(c.offending));
        else
            offending->setNull(remark, true);
        EXPECT_EQ(raised([&] { bill->append(static_cast<IKTBRecord *>(offending)); }).code, c.code) << c.rule;
        // Two records come from build() and one is the accepted one, which makes 3. A fourth is
        // there only if the offending record got in.
        EXPECT_EQ(bill->recordCount(), c.code == 0 ? 4 : 3) << c.rule;
        if (c.code == 0)
            EXPECT_EQ(offending->existingFieldObject(remark->index()), nullptr);
        accepted->Release();
        offending->Release();
    }
}

} // namespace ktbfieldchecks_test
