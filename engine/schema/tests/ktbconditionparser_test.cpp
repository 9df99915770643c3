/*
 * Checks how condition texts turn into key parts, which references and names a schema accepts, and
 * how the record, field constraint and condition macro parsers behave. Each test gets a fresh
 * model with one table T, whose fields ID and Qty can serve as keys while Note and Price cannot.
 * Key parts come as one entry per Or alternative, holding its usable comparisons and a residual
 * for the rest. Parsers held in unique_ptr locals are deleted before TearDown releases the table,
 * database and model they were compiled against.
 */
#include "ktbconditionparser.h"
#include "ktbdatabase.h"
#include "ktbexception.h"
#include "ktbfieldschema.h"
#include "ktbmacroconditionparser.h"
#include "ktbmacrodefs.h"
#include "ktbmodel.h"
#include "ktbmodeldatatypes.h"
#include "ktbmodelenums.h"
#include "ktbparserfactory.h"
#include "ktbrecordparser.h"
#include "ktbrefchecks.h"
#include "ktbsymbolrefs.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include "kvnexception.h"
#include "kxpdata.h"
#include <gtest/gtest.h>
#include <functional>
#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbconditionparser_test {

namespace {
class ConditionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerModelDataTypes();
        model = createModel(false, nullptr);
        database = model->newDatabase("D", QString());
        // The fixture keeps the database beyond this call, so it takes a reference of its own,
        // which TearDown gives back.
        database->AddRef();
        table = database->tableList()->newTable(tkNormalTable);
        schema = table->schema();
        schema->setName("T");
        add(fkPrimaryKey, "ID", dtLongInt);
        // Qty can give key parts because of this flag; the primary key ID needs none, as the case
        // "ID > 7" below shows.
        add(fkNormalData, "Qty", dtLongInt)->setIsIndexField(true);
        add(fkNormalData, "Note", dtString);
        add(fkNormalData, "Price", dtDouble);
    }
    void TearDown() override
    {
        table->Release();
        database->Release();
        model->Release();
    }
    CKTBFieldSchema *add(int kind, const QString &name, int type)
    {
        CKTBFieldSchema *f = schema->fieldSchemaList()->insertField(-1, kind);
        f->setFieldName(name);
        f->setDataType(type);
        return f;
    }
    // The new parser belongs to the caller; the tests wrap it in a unique_ptr.
    CKTBConditionParser *condition(const QString &text)
    {
        return CKTBParserFactory::createSchemaConditionParser(text, false, false, schema, schema);
    }
    CKTBModel *model = nullptr;
    CKTBDatabase *database = nullptr;
    CKTBTable *table = nullptr;
    CKTBTableSchema *schema = nullptr;
};

// Null unless the condition has exactly one alternative with exactly one key part, so a test that
// gets a part also knows there is no second one. The part belongs to p and must not be used after
// it.
const CKTBConditionOptimalInfo *onlyPart(CKTBConditionParser *p)
{
    const auto *parts = p->optimalParser() ? p->optimalParser()->keyParts() : nullptr;
    if (!parts || parts->size() != 1 || (*parts)[0]->infos.size() != 1)
        return nullptr;
    return (*parts)[0]->infos[0];
}
} // namespace

TEST_F(ConditionTest, BoundsOfOneIndexedFieldMergeIntoARange)
{
    // Both bounds fall on Qty and fold into one part, 1 <= Qty < 5, so onlyPart() finds a single
    // info.
    std::unique_ptr<CKTBConditionParser> p(condition("(Qty >= 1) And (Qty < 5)"));
    const CKTBConditionOptimalInfo *part = onlyPart(p.get());
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->kind, kpRange);
    EXPECT_TRUE(part->lowInclusive);
    EXPECT_FALSE(part->highInclusive);
    EXPECT_EQ(part->lowValue->asInteger(), 1);
    EXPECT_EQ(part->highValue->asInteger(), 5);
    EXPECT_EQ(part->fieldSchema->fieldName(), "Qty");
    // No parameter supplies the low bound here; it is the literal 1.
    EXPECT_EQ(part->lowParam, -1);
}

TEST_F(ConditionTest, SingleComparisonsGiveTheirKinds)
{
    // A constant on the left mirrors the operator: "5 > Qty" is read as Qty < 5. Upper bounds land
    // in highValue, lower bounds and equality in lowValue.
    struct Case {
        const char *text;
        int kind;
        bool low; // value sits in lowValue
        double value;
    } cases[] = {
        {"5 > Qty", kpLess, false, 5},
        {"Qty = -3", kpEqual, true, -3},
        {"-3 = Qty", kpEqual, true, -3},
        {"Qty >= 2", kpGreaterEqual, true, 2},
        {"2 <= Qty", kpGreaterEqual, true, 2},
        {"(Qty <= 9) And (Note Like 'a%')", kpLessEqual, false, 9},
        {"ID > 7", kpGreater, true, 7},
    };
    // In the case with Like, the test on Note adds no key part, so onlyPart() still succeeds.
    for (const Case &c : cases) {
        std::unique_ptr<CKTBConditionParser> p(condition(c.text));
        const CKTBConditionOptimalInfo *part = onlyPart(p.get());
        ASSERT_NE(part, nullptr) << c.text;
        EXPECT_EQ(part->kind, c.kind) << c.text;
        CKXPCustomData *value = c.low ? part->lowValue : part->highValue;
        ASSERT_NE(value, nullptr) << c.text;
        EXPECT_DOUBLE_EQ(value->asFloat(), c.value) << c.text;
    }
}

TEST_F(ConditionTest, ConditionsWithoutKeyPartsInSomeAlternative)
{
    // Every alternative needs a key part: in "(Qty = 1) Or (Price = 2)" the second has none, so
    // Qty = 1 yields nothing either. The operator <> and a comparison with another field instead
    // of a constant give no part.
    for (const char *text : {"(Qty = 1) Or (Price = 2)", "Price > 1", "Note Like 'a%'", "Qty <> 1", "Qty = Price"}) {
        std::unique_ptr<CKTBConditionParser> p(condition(text));
        EXPECT_EQ(p->optimalParser(), nullptr) << text;
        EXPECT_EQ(p->keyParts(), nullptr) << text;
    }
}

TEST_F(ConditionTest, AlternativesAndResidualsAreKept)
{
    // The first alternative has one part for Qty and leaves Price > 2 over. The second has ID = 4,
    // Qty = 5 and Qty = 6 in that order; two equalities are not merged the way a lower and an
    // upper bound are.
    std::unique_ptr<CKTBConditionParser> p(condition("((Qty = 1) And (Price > 2)) Or ((ID = 4) And (Qty = 5) And (Qty = 6))"));
    const auto *parts = p->keyParts();
    ASSERT_NE(parts, nullptr);
    ASSERT_EQ(parts->size(), 2u);
    EXPECT_EQ((*parts)[0]->infos.size(), 1u);
    EXPECT_EQ((*parts)[0]->residual.count(), 1); // Price is not indexed
    EXPECT_EQ((*parts)[1]->infos.size(), 3u);    // the same field twice gives two parts
    EXPECT_EQ((*parts)[1]->infos[1]->fieldRef, (*parts)[1]->infos[2]->fieldRef);
    // With two parts for Qty, find() answers the first of them, Qty = 5.
    EXPECT_EQ((*parts)[1]->find((*parts)[1]->infos[1]->fieldRef), (*parts)[1]->infos[1]);

    std::unique_ptr<CKTBConditionParser> copy(static_cast<CKTBConditionParser *>(p->clone()));
    ASSERT_NE(copy->keyParts(), nullptr);
    EXPECT_EQ(copy->keyParts()->size(), 2u);
    // Compares pointers, not numbers: the clone refers to the same value object as the original.
    EXPECT_EQ((*copy->keyParts())[0]->infos[0]->lowValue, (*parts)[0]->infos[0]->lowValue); // shared value
    EXPECT_EQ((*copy->keyParts())[0]->residual.count(), 1);
}

TEST_F(ConditionTest, ObjectReferencesNeedTheObjectFlag)
{
    // _Model is refused while the sixth argument of the check is false and accepted once it is
    // true, with all other arguments unchanged.
    std::unique_ptr<CKTBParser> p(CKTBParserFactory::createSchemaExprParser("_Model", true, false, schema, nullptr));
    QString message;
    try {
        checkSchemaReferences(p.get(), schema, schema, true, true, false, true);
    } catch (const KTBException &e) {
        message = e.message();
        EXPECT_EQ(e.code(), -1);
    }
    EXPECT_EQ(message, "Invalid reference variant[_Model]");
    EXPECT_NO_THROW(checkSchemaReferences(p.get(), schema, schema, true, true, true, true));

    std::unique_ptr<CKTBParser> rec(CKTBParserFactory::createSchemaExprParser("_Record", true, false, schema, nullptr));
    // Object references are allowed in both calls, so the two flags before that argument decide
    // about _Record.
    EXPECT_THROW(checkSchemaReferences(rec.get(), schema, schema, false, false, true, true), KTBException);
    EXPECT_NO_THROW(checkSchemaReferences(rec.get(), schema, schema, true, true, true, true));
}

TEST_F(ConditionTest, OwnFieldsNeedARecordContextOutsideAPropertyTable)
{
    std::unique_ptr<CKTBParser> p(CKTBParserFactory::createSchemaExprParser("Qty * 2", false, false, schema, nullptr));
    ASSERT_EQ(p->refInfoCount(), 1);
    // Qty is a field of the schema itself, so the check passes with the fourth and fifth arguments
    // true and fails with both false, even though object references are allowed then.
    EXPECT_EQ(refTableKind(schema, p->refInfos(0)), 1);
    EXPECT_NO_THROW(checkSchemaReferences(p.get(), schema, schema, true, true, false, true));
    EXPECT_THROW(checkSchemaReferences(p.get(), schema, schema, false, false, true, true), KTBException);
}

TEST_F(ConditionTest, RouteTables)
{
    EXPECT_TRUE(allowedFieldRoute(6, schema, false));
    // Route 1 opens only when the last argument is true; route 7 stays closed even then.
    EXPECT_FALSE(allowedFieldRoute(1, schema, false));
    EXPECT_TRUE(allowedFieldRoute(1, schema, true));
    EXPECT_FALSE(allowedFieldRoute(7, schema, true));
    for (int route : {1, 3, 4, 5, 6, 11, 12, 13})
        EXPECT_TRUE(allowedMacroRoute(schema, false, route)) << route;
    for (int route : {2, 7, 8, 9, 10})
        EXPECT_FALSE(allowedMacroRoute(schema, false, route)) << route;
    // The loop above refuses route 10 with false; the flag alone opens it.
    EXPECT_TRUE(allowedMacroRoute(schema, true, 10));
}

TEST_F(ConditionTest, NamesAgainstFieldsAndUniqueNames)
{
    // The lookup ignores case: the field is called Qty.
    EXPECT_TRUE(isFieldOrRecordMacro(schema, "qty"));
    EXPECT_FALSE(isFieldOrRecordMacro(schema, "Total"));
    add(fkNormalData, "_Qty", dtLongInt);
    // Qty and _Qty are both taken by now, so underscores are put in front until the name is free.
    EXPECT_EQ(uniqueFieldName(schema, "Qty"), "__Qty");
    EXPECT_EQ(uniqueFieldName(schema, "Fresh"), "Fresh");
}

TEST_F(ConditionTest, RecordParserOfBlankOrConstantText)
{
    // Blank text yields no parser at all, so the result must be tested for null before use.
    EXPECT_EQ(CKTBRecordParser::create(table, "   "), nullptr);
    CKTBRecordParser *p = CKTBRecordParser::create(table, " 2 * 3 ");
    ASSERT_NE(p, nullptr);
    p->AddRef();
    // The text reads no field, so it can be evaluated without a record.
    IKXPData *value = p->evaluate(nullptr);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->asInteger(), 6);
    value->Release();
    p->Release();
}

TEST_F(ConditionTest, FieldConstraintKnowsOnlyFieldName)
{
    std::unique_ptr<CKTBFieldConstraintParser> p(new CKTBFieldConstraintParser(model->engineObj()));
    // The condition is tested against a field schema, not a record: FieldName is the name of the
    // field passed in, in any case. TableName is unknown to this parser, so parse() itself raises.
    p->parse("fieldname = 'Qty'");
    IKXPData *match = p->evaluate(static_cast<IKTBFieldSchema *>(schema->fieldSchemaList()->findField("Qty")));
    ASSERT_NE(match, nullptr);
    EXPECT_TRUE(match->asBoolean());
    EXPECT_FALSE(p->evaluate(static_cast<IKTBFieldSchema *>(schema->fieldSchemaList()->findField("Note")))->asBoolean());
    std::unique_ptr<CKTBFieldConstraintParser> other(new CKTBFieldConstraintParser(model->engineObj()));
    EXPECT_THROW(other->parse("TableName = 'T'"), KVNException);
}

TEST_F(ConditionTest, ConditionMacrosBindOnceWithTheirParameters)
{
    // The two macros differ only in case and spacing and are normalised to one text, so they share
    // a single reference.
    std::unique_ptr<CKTBParser> p(CKTBParserFactory::createSchemaExprParser(
        "qty[ Price > ?Price ].sum + QTY[price>?price].Sum", false, false, schema, nullptr));
    ASSERT_EQ(p->refInfoCount(), 1);
    CKTBRefVarInfo *ref = p->refVarInfos(0);
    EXPECT_EQ(ref->kind(), rkConditionMacro);
    EXPECT_EQ(ref->name(), "QTY[PRICE > ?PRICE].Sum");
    // The dynamic_cast doubles as a check: it gives null if the reference is bound to another
    // class of definition.
    auto *def = dynamic_cast<CKTBConditionMacroDef *>(static_cast<CKTBRefMacroInfo *>(ref)->definition());
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->aggregate(), maSum);
    ASSERT_TRUE(def->hasParams());
    CKTBMacroConditionParser *condition = def->condition();
    EXPECT_EQ(condition->paramCount(), 1);
    EXPECT_EQ(condition->params(0)->paramIndex(), 0);
    EXPECT_EQ(condition->expressionText(), "PRICE > ?PRICE");
    double price = 2.5;
    // One pointer per parameter, in paramIndex order: entry 0 points to price, so ?PRICE is
    // written as 2.5. A null entry is written as Null.
    void *values[] = {&price};
    condition->setParamValues(values);
    EXPECT_EQ(condition->expressionText(), "PRICE > 2.5");
    void *none[] = {nullptr};
    condition->setParamValues(none);
    EXPECT_EQ(condition->expressionText(), "PRICE > Null");
    // price and the arrays go out of scope before p, which was declared first; clearing the values
    // leaves condition with no pointer to them.
    condition->setParamValues(nullptr);
}

} // namespace ktbconditionparser_test
