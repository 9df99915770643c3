// What a record binds when its table builds its parsers (modify rules, macros), the references
// a record and a table resolve while they evaluate (variables, macros, parameters), and the
// pick lists of fields.
#include "ktbrecalcfixture.h"
#include "ktbenumfieldschema.h"
#include "ktbexception.h"
#include "ktbmacrodefs.h"
#include "ktbmodifyrules.h"
#include "ktbpickinterfaces.h"
#include "ktbruledefs.h"
#include "ktbvariables.h"
#include "kxpinterfaces.h"

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbrecordbinding_test {

namespace {
// Catches the rule exception type alone, so a change refused for another reason escapes and fails
// the test instead of passing for a rule's message.
QString ruleMessage(const std::function<void()> &f)
{
    try {
        f();
    } catch (const KTBRuleException &e) {
        return e.message();
    }
    return QString();
}

// Takes over the caller's reference and releases it. A missing object and a null value both come
// out as -1, a result that no expression in these tests is expected to give.
double floatOf(IKXPData *v)
{
    const double out = v && !v->isNull() ? v->asFloat() : -1;
    if (v)
        v->Release();
    return out;
}

// Releases each item after copying its two texts, and then the list itself, so a caller can pass a
// fresh pickList() straight in. A null list gives the same empty result as a list without items.
std::vector<std::pair<QString, QString>> itemsOf(IKTBPickItemList *list)
{
    std::vector<std::pair<QString, QString>> out;
    for (int32_t i = 0; list && i < list->count(); ++i) {
        IKTBPickItem *item = list->items(i);
        out.emplace_back(item->value(), item->description());
        item->Release();
    }
    if (list)
        list->Release();
    return out;
}

typedef std::vector<std::pair<QString, QString>> Items;

// The definitions go into the schema while the model is still in design mode; run() comes after
// them, and the records last. Unit is both a lookup source for T.Unit and the master table of
// T.Owner.
struct Binding : ::testing::Test {
    RecalcModel m{{{"Unit", {{"Code", fkNormalData, dtString}, {"Rate", fkNormalData, dtDouble}}},
                   {"T",
                    {{"Qty", fkNormalData},
                     {"Unit", fkNormalData, dtString},
                     {"Choice", fkNormalData, dtString},
                     {"Kind", fkEnum, dtLongInt},
                     {"Owner", fkForeignKey, dtLongInt, "Unit"}}}}};

    void SetUp() override
    {
        CKTBTableSchema *t = m.table("T")->schema();
        // A record rule over two fields: the quantity stays below 100 (Kind is null).
        IKTBRuleDefs *rules = t->modifyRuleDefs();
        IKTBRuleDef *rule = rules->insert(-1);
        // The rule names two fields, but Kind has no value in these records and adds nothing, so
        // the limit works out as 100: a quantity of 99 passes and 150 is refused.
        rule->setConstraint(QStringLiteral("Qty < 100 + Kind"));
        rule->setConstraintErrMsg(QStringLiteral("too many"));
        rule->Release();
        rules->Release();
        IKTBCustomMacroDefs *macros = t->customMacroDefs();
        IKTBCustomMacroDef *twice = macros->insert(-1);
        twice->setCode(QStringLiteral("Twice"));
        twice->setExpression(QStringLiteral("Qty * 2"));
        twice->Release();
        macros->Release();

        CKTBFieldSchema *choice = m.fs("T", "Choice");
        choice->setLookupKind(lkList);
        // A carriage return parts the entries and an equals sign parts value from description, so
        // this makes two items, a with Apple and b with Banana.
        choice->setLookupList(QStringLiteral("a=Apple\rb=Banana"));
        choice->setLookupNullStr(QStringLiteral("(none)"));
        CKTBFieldSchema *unit = m.fs("T", "Unit");
        unit->setLookupKind(lkTable);
        unit->setLookupTableName(QStringLiteral("Unit"));
        unit->setLookupResult(QStringLiteral("Code"));
        unit->setLookupDescription(QStringLiteral("Code + ':' + FloatToStr(Rate)"));
        // The question mark makes Qty a parameter taken from the record whose field asks for the
        // list, while Rate is read from each Unit record tested.
        unit->setLookupCondition(QStringLiteral("Rate > ?Qty"));
        CKTBFieldSchema *kind = m.fs("T", "Kind");
        dynamic_cast<CKTBEnumFieldSchema *>(kind)->setEnumNames(QStringLiteral("Low\rHigh"));
        m.run();
        m.insert("Unit", {{QStringLiteral("m"), 1.0}, {QStringLiteral("kg"), 2.5}, {QStringLiteral("t"), 7.0}});
        // The second record gets a quantity and leaves the rest of its fields unset.
        m.insert("T", {{2, QStringLiteral("m")}, {5}});
    }
    CKTBRecord *record(int row) { return m.table("T")->recordAt(row); }
};
} // namespace

TEST_F(Binding, RecordsKeepOneModifyRuleEachThatGuardsTheirChanges)
{
    for (int row = 0; row < 2; ++row) {
        CKTBRecordModifyRuleObjectList *rules = record(row)->modifyRules();
        ASSERT_NE(rules, nullptr) << row;
        EXPECT_EQ(rules->count(), 1) << row;
    }
    EXPECT_EQ(ruleMessage([&] { record(0)->setValue(QStringLiteral("Qty"), 150); }), QStringLiteral("too many"));
    EXPECT_EQ(record(0)->value(QStringLiteral("Qty")).toInt(), 2) << "the refused change is rolled back";
    // 99 is the largest whole number the rule accepts.
    record(0)->setValue(QStringLiteral("Qty"), 99);
    EXPECT_EQ(record(0)->value(QStringLiteral("Qty")).toInt(), 99);
    // Neither the refused change nor the accepted one may leave an update level open.
    EXPECT_EQ(m.context()->updateCount(), 0);
}

TEST_F(Binding, RecordsEvaluateVariablesAndMacros)
{
    CKTBVariableRegister *variables = m.context()->variableRegister;
    CKTBVariable *factor = variables->declare(QStringLiteral("Factor"), edtFloat);
    // Holds the variable for the whole test; the matching Release comes after its last use.
    factor->AddRef();
    factor->valueObj()->setAsFloat(1.5);
    // A query's expressions read variables through each record.
    auto select = [&](const char *text) {
        IKTBTable *selected = nullptr;
        // The query runs inside messageOf(), so a failure prints the engine's message, leaves the
        // table pointer null and yields an empty vector, which the size checks then catch.
        EXPECT_EQ(messageOf([&] { selected = m.table("T")->executeSQL(QString::fromLatin1(text), false); }), QString())
            << text;
        auto *result = dynamic_cast<CKTBTable *>(selected);
        std::vector<QVariant> values;
        for (int32_t i = 0; result && i < result->recordCount(); ++i)
            values.push_back(result->recordAt(i)->value(QStringLiteral("A")));
        if (selected)
            selected->Release();
        return values;
    };
    std::vector<QVariant> values = select("select Qty * @Factor as A from T");
    // One value comes back for each record: 2 * 1.5 = 3 and 5 * 1.5 = 7.5.
    ASSERT_EQ(values.size(), 2u);
    EXPECT_DOUBLE_EQ(values[0].toDouble(), 3.0);
    EXPECT_DOUBLE_EQ(values[1].toDouble(), 7.5);
    // Records and tables compile and read variables themselves.
    EXPECT_DOUBLE_EQ(floatOf(record(0)->evalExpr(QStringLiteral("Qty * @Factor"))), 3.0);
    EXPECT_DOUBLE_EQ(floatOf(m.table("T")->evalExpr(QStringLiteral("@Factor * 2"))), 3.0);
    factor->valueObj()->setIsNull(true);
    values = select("select @Factor as A from T");
    ASSERT_EQ(values.size(), 2u);
    EXPECT_FALSE(values[0].isValid() && !values[0].isNull()) << "a null variable reads as null";
    factor->Release();

    // The macro is evaluated against the record that asks: 5 * 2 + 1 = 11 for the second record,
    // and (2 * 2) * (2 * 2) = 16 for the first.
    EXPECT_DOUBLE_EQ(floatOf(record(1)->evalExpr(QStringLiteral("Twice + 1"))), 11.0);
    EXPECT_DOUBLE_EQ(floatOf(record(0)->evalExpr(QStringLiteral("Twice * Twice"))), 16.0);
    EXPECT_DOUBLE_EQ(floatOf(m.table("T")->evalExpr(QStringLiteral("Qty + 1"))), 1.0)
        << "a table reads no record's fields";
}

TEST_F(Binding, FieldsOfferTheirPickLists)
{
    CKTBField *choice = record(0)->fieldByName(QStringLiteral("Choice"));
    // The null text comes first as an item of its own, with an empty description.
    EXPECT_EQ(itemsOf(choice->pickList()), (Items{{"(none)", ""}, {"a", "Apple"}, {"b", "Banana"}}));

    // The condition reads the record's quantity through its parameter.
    CKTBField *unit = record(0)->fieldByName(QStringLiteral("Unit"));
    // The quantity is 2, so the rate 1.0 drops out while 2.5 and 7 stay.
    EXPECT_EQ(itemsOf(unit->pickList()), (Items{{"kg", "kg:2.5"}, {"t", "t:7"}}));
    // At 0 all three rates pass, which shows that the condition is evaluated again for a new list.
    record(0)->setValue(QStringLiteral("Qty"), 0);
    EXPECT_EQ(itemsOf(unit->pickList()).size(), 3u);

    CKTBField *kind = record(0)->fieldByName(QStringLiteral("Kind"));
    EXPECT_EQ(itemsOf(kind->pickList()), (Items{{"Low", "Low"}, {"High", "High"}}));
    CKTBField *owner = record(0)->fieldByName(QStringLiteral("Owner"));
    // A foreign key without a lookup offers the IDs of its master's records, here 0 to 2 for the
    // three units.
    EXPECT_EQ(itemsOf(owner->pickList()), (Items{{"0", "0"}, {"1", "1"}, {"2", "2"}}));
    CKTBField *qty = record(0)->fieldByName(QStringLiteral("Qty"));
    EXPECT_EQ(itemsOf(qty->pickList()).size(), 0u) << "no lookup, no items";
}

TEST_F(Binding, ARequiredFieldGetsNoNullItem)
{
    RecalcModel req{{{"R", {{"Choice", fkNormalData, dtString}}}}};
    CKTBFieldSchema *choice = req.fs("R", "Choice");
    choice->setLookupKind(lkList);
    choice->setLookupList(QStringLiteral("x"));
    choice->setLookupNullStr(QStringLiteral("(none)"));
    // Required overrides the null text set just above, so no empty choice is offered. The entry x
    // has no equals sign and serves as its own description.
    choice->setRequired(true);
    req.run();
    // The record is not inserted; its pick list works from the schema alone, and the test drops
    // the record itself.
    CKTBRecord *r = req.table("R")->createRecord();
    EXPECT_EQ(itemsOf(r->fieldByName(QStringLiteral("Choice"))->pickList()), (Items{{"x", "x"}}));
    r->Release();
}

} // namespace ktbrecordbinding_test
