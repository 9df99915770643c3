/*
 * Renames fields, macros and tables in a two-table model and checks that the texts naming them
 * follow. The fixture keeps its own references to the engine, the model and the database, while
 * the tables are filled first and then handed to the table list. Tests store expressions,
 * constraints and key-value names, call rename(), and read the texts back with spaces removed.
 * Failures matter as much as successes: a text that mentions the old name and does not compile
 * stops a field or table rename, except for a lookup text, and the object keeps its name.
 */
#include "kvnexception.h"
#include "kxpengine.h"
#include "ktbdatabase.h"
#include "ktbdatafieldschema.h"
#include "ktbdefinitionlists.h"
#include "ktbfieldschema.h"
#include "ktbmacrodefs.h"
#include "ktbmodel.h"
#include "ktbmodeldatatypes.h"
#include "ktbmodelenums.h"
#include "ktbrename.h"
#include "ktbruledefs.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbrename_test {

namespace {
struct Raised {
    int code = 0;
    QString message;
};

template <class F> Raised raised(F f)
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

// Tables Bill (ID, Qty, Price) and Item (ID, Amount) in one database of a model.
class RenameTest : public ::testing::Test {
protected:
    // Building inside raised() turns a KVNException during setup into a fatal failure that shows
    // its message, and the test body is then skipped.
    void SetUp() override
    {
        const Raised r = raised([&] { build(); });
        ASSERT_EQ(r.code, 0) << r.message.toStdString();
    }
    void build()
    {
        registerModelDataTypes();
        engine = new CKXPEngine;
        engine->AddRef();
        model = createModel(true, engine);
        model->setMode(0);
        // The reference from New() is kept as db besides the one the model takes, so TearDown
        // releases db as well.
        IKTBDatabase *d = model->New(QStringLiteral("D"), QString());
        model->add(d);
        db = dynamic_cast<CKTBDatabase *>(d);
        // The table is named and given its fields before attach() puts it into the database's
        // list.
        CKTBTable *billTable = newTable("Bill");
        bill = billTable->schema();
        addField(bill, fkPrimaryKey, "ID");
        qty = addField(bill, fkNormalData, "Qty");
        qty->setDataType(dtDouble);
        addField(bill, fkNormalData, "Price")->setDataType(dtDouble);
        attach(billTable);
        CKTBTable *itemTable = newTable("Item");
        item = itemTable->schema();
        addField(item, fkPrimaryKey, "ID");
        addField(item, fkNormalData, "Amount")->setDataType(dtDouble);
        attach(itemTable);
    }
    void TearDown() override
    {
        db->Release();
        model->Release();
        engine->Release();
    }
    CKTBTable *newTable(const char *name)
    {
        CKTBTable *table = db->tableList()->newTable(0);
        table->setName(QString::fromLatin1(name));
        return table;
    }
    // Gives up the caller's reference once the list holds the table; bill and item stay usable
    // because the list keeps their tables alive.
    void attach(CKTBTable *table)
    {
        db->tableList()->add(table);
        table->Release();
    }
    static CKTBFieldSchema *addField(CKTBTableSchema *schema, int kind, const char *name)
    {
        CKTBFieldSchema *f = schema->fieldSchemaList()->insertField(-1, kind);
        f->setFieldName(QString::fromLatin1(name));
        return f;
    }
    // The qualified calls run the CKTBSchemaDefs versions directly, without virtual dispatch:
    // insert(-1) returns the index of the new definition and items() fetches it. The expression is
    // stored without being compiled, which lets tests plant broken texts such as "Qty +".
    static CKTBCustomMacroDef *addMacro(CKTBTableSchema *schema, const char *code, const char *expression)
    {
        CKTBCustomMacroDefs *macros = schema->customMacroDefsObject();
        auto *m = static_cast<CKTBCustomMacroDef *>(macros->CKTBSchemaDefs::items(macros->CKTBSchemaDefs::insert(-1)));
        m->setCode(QString::fromLatin1(code));
        m->setExpression(QString::fromLatin1(expression));
        return m;
    }
    // Rewritten text may be spaced differently from the source, so the tests compare it without
    // spaces. Other white space is left in.
    static QString squeezed(QString text) { return text.remove(QLatin1Char(' ')); }

    CKXPEngine *engine = nullptr;
    CKTBModel *model = nullptr;
    CKTBDatabase *db = nullptr;
    CKTBTableSchema *bill = nullptr;
    CKTBTableSchema *item = nullptr;
    CKTBFieldSchema *qty = nullptr;
};
} // namespace

TEST_F(RenameTest, TextWithoutOldNameIsNotCompiled)
{
    // fieldRenamedInText is called directly here, so the schema's lists are compiled by hand
    // first; the tests that go through rename() do not need this.
    bill->compileLists(false);
    // Does not compile, but does not mention Qty either.
    EXPECT_EQ(bill->fieldRenamedInText(QStringLiteral("Price +"), QStringLiteral("Q2"), qty, nullptr),
              QStringLiteral("Price +"));
    // Equally incomplete, but this text names Qty, so it has to be compiled for the rewrite and
    // the error comes out.
    EXPECT_NE(raised([&] { bill->fieldRenamedInText(QStringLiteral("Qty +"), QStringLiteral("Q2"), qty, nullptr); })
                  .code,
              0);
    EXPECT_EQ(squeezed(bill->fieldRenamedInText(QStringLiteral("Qty * Price"), QStringLiteral("Quantity"), qty,
                                                nullptr)),
              QStringLiteral("Quantity*Price"));
}

TEST_F(RenameTest, FieldRenameRewritesMacrosRulesAndKeyValueNames)
{
    CKTBCustomMacroDef *macro = addMacro(bill, "Total", "Qty * Price");
    CKTBRuleDef *rule = bill->insertRuleDefsObject()->insertRule(-1);
    rule->setConstraint(QStringLiteral("Qty > 0"));
    // The stored name differs in case from the field; it still counts as a reference and is
    // replaced by the new spelling.
    bill->keyValueMacroSchema()->setValueFieldName(QStringLiteral("qty"));
    const Raised r = raised([&] { qty->rename(QStringLiteral("Quantity")); });
    ASSERT_EQ(r.code, 0) << r.message.toStdString();
    EXPECT_EQ(qty->fieldName(), QStringLiteral("Quantity"));
    EXPECT_EQ(squeezed(macro->expression()), QStringLiteral("Quantity*Price"));
    EXPECT_EQ(squeezed(rule->constraint()), QStringLiteral("Quantity>0"));
    EXPECT_EQ(bill->keyValueMacroSchema()->valueFieldName(), QStringLiteral("Quantity"));
}

TEST_F(RenameTest, FieldTextsFollowARename)
{
    auto *price = dynamic_cast<CKTBNormalDataFieldSchema *>(bill->fieldSchemaList()->findField(QStringLiteral("Price")));
    ASSERT_NE(price, nullptr);
    price->setReadonlyExpr(QStringLiteral("Qty > 5"));
    // Price stands in its own constraint and must survive: only the Qty part of the text changes.
    price->setConstraint(QStringLiteral("Price < Qty"));
    price->setLookupResult(QStringLiteral("Qty +")); // a lookup text that fails is left alone
    const Raised r = raised([&] { qty->rename(QStringLiteral("Quantity")); });
    ASSERT_EQ(r.code, 0) << r.message.toStdString();
    EXPECT_EQ(squeezed(price->readonlyExpr()), QStringLiteral("Quantity>5"));
    EXPECT_EQ(squeezed(price->constraint()), QStringLiteral("Price<Quantity"));
    EXPECT_EQ(price->lookupResult(), QStringLiteral("Qty +"));
}

TEST_F(RenameTest, FieldRenameStopsOnTextThatDoesNotCompile)
{
    // The order of these two macros matters: Total is rewritten before Broken raises the error,
    // which is what the last check relies on.
    CKTBCustomMacroDef *good = addMacro(bill, "Total", "Qty * Price");
    addMacro(bill, "Broken", "Qty +");
    EXPECT_NE(raised([&] { qty->rename(QStringLiteral("Quantity")); }).code, 0);
    // The field takes its new name only after the texts have been dealt with, so an error on the
    // way leaves the old one.
    EXPECT_EQ(qty->fieldName(), QStringLiteral("Qty"));
    // A text rewritten before the failure stays rewritten.
    EXPECT_EQ(squeezed(good->expression()), QStringLiteral("Quantity*Price"));
}

TEST_F(RenameTest, SameNameInOtherCaseChangesNothing)
{
    CKTBCustomMacroDef *macro = addMacro(bill, "Total", "Qty+Price");
    // Names are compared without regard to case, so this call returns early: even the spelling of
    // the field name stays as it was.
    qty->rename(QStringLiteral("QTY"));
    EXPECT_EQ(qty->fieldName(), QStringLiteral("Qty"));
    // Compared without squeezed(), because the text must not have been rewritten at all.
    EXPECT_EQ(macro->expression(), QStringLiteral("Qty+Price"));
}

TEST_F(RenameTest, MacroRenameRewritesReferences)
{
    CKTBCustomMacroDef *total = addMacro(bill, "Total", "Qty * Price");
    // Twice refers to Total by its code, so renaming Total has to reach the expressions of other
    // macros in the schema.
    CKTBCustomMacroDef *twice = addMacro(bill, "Twice", "Total * 2");
    const Raised r = raised([&] { total->rename(QStringLiteral("Sum1")); });
    ASSERT_EQ(r.code, 0) << r.message.toStdString();
    EXPECT_EQ(total->code(), QStringLiteral("Sum1"));
    EXPECT_EQ(squeezed(twice->expression()), QStringLiteral("Sum1*2"));
}

TEST_F(RenameTest, TableRenameChecksNamesAndRewritesPaths)
{
    // The name clashes with the table Item when case is ignored; the next one is refused because
    // it starts with a digit. Both fail before anything changes.
    EXPECT_EQ(raised([&] { bill->rename(QStringLiteral("item")); }).code, -1);
    EXPECT_EQ(raised([&] { bill->rename(QStringLiteral("1x")); }).code, -1);
    EXPECT_EQ(bill->fullName(), QStringLiteral("Bill"));

    // Texts of other tables that mention the old name must still compile.
    addMacro(item, "Twice", "Amount * 2");
    // Twice does not mention Bill and is no obstacle; this text does, and since it cannot be
    // compiled it blocks the rename.
    addMacro(item, "Broken", "Bill +");
    EXPECT_NE(raised([&] { bill->rename(QStringLiteral("Invoice")); }).code, 0);
    EXPECT_EQ(bill->fullName(), QStringLiteral("Bill"));
    // The broken text has to go, or the next rename would fail in the same way.
    item->customMacroDefsObject()->remove(QStringLiteral("Broken"));

    // The part before the colon becomes the namespace and the part after it the name, both
    // trimmed.
    bill->rename(QStringLiteral(" ns : Invoice "));
    EXPECT_EQ(bill->nameSpace(), QStringLiteral("ns"));
    EXPECT_EQ(bill->name(), QStringLiteral("Invoice"));
    bill->rename(QStringLiteral("NS:invoice")); // same full name ignoring case: nothing happens
    EXPECT_EQ(bill->name(), QStringLiteral("Invoice"));
}

// renameLastStep edits the path in place and replaces whatever follows the last dot, without
// knowing the old name. It returns false when that step already has the new name, as in "A.Items".
TEST(RenamePaths, LastStepAndTableSteps)
{
    struct Case {
        const char *path;
        const char *expected;
        bool changed;
    } cases[] = {{"Lines", "Items", true}, {"A.B.Lines", "A.B.Items", true}, {"A.Items", "A.Items", false}};
    for (const Case &c : cases) {
        QString path = QString::fromLatin1(c.path);
        EXPECT_EQ(renameLastStep(path, QStringLiteral("Items")), c.changed) << c.path;
        EXPECT_EQ(path, QString::fromLatin1(c.expected)) << c.path;
    }
}

} // namespace ktbrename_test
