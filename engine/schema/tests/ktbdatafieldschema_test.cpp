/*
 * Checks how a normal data field stores its properties and what its compile accepts. The fixture
 * builds an engine, a model, a database and the table Goods; each test then changes properties of
 * a field and compiles that field alone. Failures are compared by exception code, with 0 meaning
 * that nothing was thrown. Several tests compile the same field repeatedly, so a property left
 * over from one step affects the next unless it is cleared.
 */
#include "ktbdatabase.h"
#include "ktbdatafieldschema.h"
#include "ktbdefinitionlists.h"
#include "ktbexception.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include "kxpengine.h"
#include <functional>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbdatafieldschema_test {

namespace {
struct Raised {
    int code = 0;
    QString message;
};

// Runs the callable and keeps the code and message of a KVNException, leaving code 0 when none is
// thrown. Exceptions of other types pass through and fail the test.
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

// A model with one database holding the table Goods (ID, Qty, Price).
class DataFieldSchemaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = new CKXPEngine;
        engine->AddRef();
        model = createModel(true, engine);
        model->setMode(0); // schemas are built in the design period
        IKTBDatabase *d = model->New(QStringLiteral("Main"), QString());
        model->add(d);
        db = dynamic_cast<CKTBDatabase *>(d);
        // Gives up the reference from New; db stays usable because the model holds the database
        // after add.
        d->Release();
        CKTBTable *table = db->tableList()->newTable(0);
        table->setName(QStringLiteral("Goods"));
        db->tableList()->add(table);
        // The table is still used on the next line, which relies on the list holding it since add.
        table->Release();
        schema = table->schema();
        add(fkPrimaryKey, "ID", dtLongInt);
        qty = normal(add(fkNormalData, "Qty", dtLongInt));
        price = normal(add(fkNormalData, "Price", dtDouble));
    }
    void TearDown() override
    {
        // Only the model and the engine are released. The database, schema and field pointers are
        // borrowed and must not be used after this point.
        model->Release();
        engine->Release();
    }
    // Appends a field and returns a borrowed pointer: insertField's result is not released by the
    // caller, unlike an interface obtained through QueryInterface.
    CKTBFieldSchema *add(int kind, const char *name, int type)
    {
        CKTBFieldSchema *f = schema->fieldSchemaList()->insertField(-1, kind);
        f->setFieldName(QString::fromUtf8(name));
        f->setDataType(type);
        return f;
    }
    // Yields null when the field is of another class, so callers must pass a field that really is
    // a normal data field.
    static CKTBNormalDataFieldSchema *normal(CKTBFieldSchema *f) { return dynamic_cast<CKTBNormalDataFieldSchema *>(f); }
    int compileCode(CKTBFieldSchema *f) { return raised([&] { f->compile(); }).code; }

    CKXPEngine *engine = nullptr;
    CKTBModel *model = nullptr;
    CKTBDatabase *db = nullptr;
    CKTBTableSchema *schema = nullptr;
    CKTBNormalDataFieldSchema *qty = nullptr;
    CKTBNormalDataFieldSchema *price = nullptr;
};
} // namespace

TEST_F(DataFieldSchemaTest, KindsAndInitialTypes)
{
    EXPECT_EQ(qty->fieldKind(), fkNormalData);
    CKTBFieldSchema *fresh = schema->fieldSchemaList()->insertField(-1, fkNormalData);
    EXPECT_EQ(fresh->dataType(), dtString);
    EXPECT_FALSE(fresh->hasLookup());
    fresh->setLookupKind(lkList);
    EXPECT_TRUE(fresh->hasLookup());
    IKTBNormalDataFieldSchema *n = nullptr;
    ASSERT_EQ(fresh->QueryInterface(IID_IKTBNormalDataFieldSchema, reinterpret_cast<void **>(&n)), S_OK);
    EXPECT_EQ(n->lookupKind(), lkList);
    // assign through the second interface copies like through the first.
    qty->setConstraint(QStringLiteral("  Qty > 0  "));
    // The setter trims outer blanks before storing, so the getter does not return the text exactly
    // as it was given.
    EXPECT_EQ(qty->constraint(), QStringLiteral("Qty > 0"));
    n->assign(static_cast<IKTBNormalDataFieldSchema *>(qty));
    EXPECT_EQ(fresh->constraint(), QStringLiteral("Qty > 0"));
    // The new field began as dtString, so this shows that assign carries the data type over along
    // with the constraint.
    EXPECT_EQ(fresh->dataType(), dtLongInt);
    n->Release();
}

TEST_F(DataFieldSchemaTest, ListLookupValuesAndTexts)
{
    qty->setLookupKind(lkList);
    // The CR LF pair is stored as a single CR, which is the separator the getter returns.
    qty->setLookupList(QStringLiteral("1=Apple\r\n2=Pear"));
    EXPECT_EQ(qty->lookupList(), QStringLiteral("1=Apple\r2=Pear"));
    ASSERT_EQ(compileCode(qty), 0);
    EXPECT_EQ(*qty->lookupListValues(), (QStringList{"1", "2"}));
    EXPECT_EQ(*qty->lookupListTexts(), (QStringList{"Apple", "Pear"}));

    // Qty is a dtLongInt, so the value part of each item has to be a number; the message quotes
    // the offending value in brackets.
    qty->setLookupList(QStringLiteral("x=Apple"));
    const Raised bad = raised([&] { qty->compile(); });
    EXPECT_EQ(bad.code, 8028);
    EXPECT_TRUE(bad.message.contains(QStringLiteral("[x]")));

    CKTBFieldSchema *name = add(fkNormalData, "Name", dtString);
    name->setLookupKind(lkList);
    // Covers mixed line ends and odd items. Empty lines are skipped, "a" has no separator and
    // serves as both value and text, "=b" starts with the separator and is kept whole for both,
    // and "c = d" splits into "c" and "d" with the blanks trimmed.
    name->setLookupList(QStringLiteral("a\r\n\n=b\nc = d\r\r"));
    ASSERT_EQ(compileCode(name), 0);
    EXPECT_EQ(*name->lookupListValues(), (QStringList{"a", "=b", "c"}));
    EXPECT_EQ(*name->lookupListTexts(), (QStringList{"a", "=b", "d"}));

    name->setLookupList(QString());
    EXPECT_EQ(compileCode(name), 8027);
}

TEST_F(DataFieldSchemaTest, LookupKindsAndBlobs)
{
    CKTBFieldSchema *blob = add(fkNormalData, "Pic", dtBlob);
    blob->setLookupKind(lkTable); // no table name: the blob check comes first
    EXPECT_EQ(compileCode(blob), 8029);
    CKTBFieldSchema *sql = add(fkNormalData, "Code", dtString);
    sql->setLookupKind(lkSQL);
    // An SQL lookup compiles even before a statement has been set.
    EXPECT_EQ(compileCode(sql), 0);
    // A leading blank, enclosing parentheses, a closing semicolon and a with clause are all
    // accepted around a select.
    for (const char *text : {"select ID from Goods", " (SELECT 1);", "with a as (select 1) select * from a"}) {
        sql->setLookupSQL(QString::fromUtf8(text));
        EXPECT_EQ(compileCode(sql), 0) << text;
    }
    // The second text starts with a select but carries another statement after the semicolon, so
    // looking at the first word alone would not be enough to refuse it.
    for (const char *text : {"delete from Goods", "select 1; drop table Goods", "update Goods set Qty = 0"}) {
        sql->setLookupSQL(QString::fromUtf8(text));
        EXPECT_EQ(compileCode(sql), -1) << text;
    }
    // From here each step supplies the property the previous code complained about, which pins the
    // order of the checks: description (8002), result (8003), table name (8026), then whether that
    // table exists (8004).
    sql->setLookupSQL(QString());
    sql->setLookupKind(lkTable);
    EXPECT_EQ(compileCode(sql), 8002);
    sql->setLookupDescription(QStringLiteral("Qty"));
    EXPECT_EQ(compileCode(sql), 8003);
    sql->setLookupResult(QStringLiteral("ID"));
    EXPECT_EQ(compileCode(sql), 8026);
    sql->setLookupTableName(QStringLiteral("Nowhere"));
    EXPECT_EQ(compileCode(sql), 8004);
    // A name of 256 characters is refused by the setter itself, before any compile.
    EXPECT_EQ(raised([&] { sql->setLookupTableName(QString(256, QLatin1Char('a'))); }).code, 27);
}

TEST_F(DataFieldSchemaTest, DefaultReadonlyAndNullText)
{
    qty->setDefaultExpr(QStringLiteral("1 + 2"));
    ASSERT_EQ(compileCode(qty), 0);
    EXPECT_NE(qty->defaultParser(), nullptr);
    // Cleared so that the compiles below depend on the read-only expression alone.
    qty->setDefaultExpr(QString());

    // The read-only expression is evaluated, not just parsed: "1 = 1" is true and locks the field,
    // while "1 = 2" is false and leaves it editable.
    struct Case {
        const char *expr;
        bool editable;
    } cases[] = {{"", true}, {"1 = 1", false}, {"1 = 2", true}};
    for (const Case &c : cases) {
        qty->setReadonlyExpr(QString::fromUtf8(c.expr));
        ASSERT_EQ(compileCode(qty), 0) << c.expr;
        EXPECT_EQ(qty->isEditable(), c.editable) << c.expr;
    }
    qty->setReadonlyExpr(QStringLiteral("'text'"));
    EXPECT_EQ(compileCode(qty), -1); // a result that is no Boolean
    qty->setReadonlyExpr(QString());

    qty->setLookupKind(lkList);
    qty->setLookupList(QStringLiteral("1"));
    qty->setLookupNullStr(QStringLiteral("none"));
    ASSERT_EQ(compileCode(qty), 0);
    // Plain text such as "none" gets no parser, yet compile succeeds and the text is still
    // returned as it was set.
    EXPECT_EQ(qty->lookupNullStrParser(), nullptr);
    EXPECT_EQ(qty->lookupNullStr(), QStringLiteral("none"));
    qty->uncompile();
    EXPECT_EQ(qty->readonlyParser(), nullptr);
    EXPECT_EQ(qty->lookupListValues()->size(), 1); // the lists stay until the next list compile
}

TEST_F(DataFieldSchemaTest, Constraints)
{
    qty->setConstraint(QStringLiteral("Qty >= 0"));
    EXPECT_EQ(compileCode(qty), 8019); // no message
    qty->setConstraintErrMsg(QStringLiteral("  negative "));
    EXPECT_EQ(qty->constraintErrMsg(), QStringLiteral("negative"));
    EXPECT_EQ(compileCode(qty), 0);
    EXPECT_NE(qty->constraintParser(), nullptr);
    // A constraint has to refer to its own field and to no other: "Qty >= Price" brings in a
    // second field and "1 = 1" names none, so both give 8018. The error message is already set, so
    // 8019 cannot come first.
    for (const char *text : {"Qty >= Price", "1 = 1"}) {
        qty->setConstraint(QString::fromUtf8(text));
        EXPECT_EQ(compileCode(qty), 8018) << text;
    }
    qty->setConstraint(QString());
    EXPECT_EQ(compileCode(qty), 0);
    // The parser built for the earlier valid constraint must be gone once the constraint is empty.
    EXPECT_EQ(qty->constraintParser(), nullptr);
}

TEST_F(DataFieldSchemaTest, UniqueAndIndex)
{
    CKTBFieldSchema *blob = add(fkNormalData, "Pic", dtBlob);
    blob->setIsUnique(true);
    EXPECT_EQ(compileCode(blob), 8020);
    EXPECT_FALSE(qty->isIndexField());
    // Uniqueness alone makes the field count as an index field; no separate index property is set.
    qty->setIsUnique(true);
    ASSERT_EQ(compileCode(qty), 0);
    EXPECT_TRUE(qty->isIndexField());
}

TEST_F(DataFieldSchemaTest, DesignPeriodSetters)
{
    // The lists are compiled before the mode changes. After that, setters that alter the
    // definition are refused with code 45.
    schema->compileLists(false);
    schema->setMode(1);
    EXPECT_EQ(raised([&] { qty->setRequired(true); }).code, 45);
    EXPECT_EQ(raised([&] { qty->setLookupList(QStringLiteral("1")); }).code, 45);
    EXPECT_EQ(raised([&] { qty->setConstraint(QStringLiteral("Qty > 0")); }).code, 45);
    // The error texts can still be changed outside the design period. They are stored differently:
    // the uniqueness text is trimmed, while the required text keeps its blanks.
    qty->setIsUniqueErrMsg(QStringLiteral(" twice "));
    qty->setRequiredErrMsg(QStringLiteral(" missing "));
    EXPECT_EQ(qty->isUniqueErrMsg(), QStringLiteral("twice"));
    EXPECT_EQ(qty->requiredErrMsg(), QStringLiteral(" missing "));
    schema->setMode(0);
}

} // namespace ktbdatafieldschema_test
