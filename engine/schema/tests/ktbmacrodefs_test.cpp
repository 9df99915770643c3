/*
 * Checks the text forms of macros and the definitions that use them. The first group splits and
 * formats condition macros such as "Qty[Kind=1].Sum" and row references such as "Qty3:Qty7" with
 * free functions that need no schema. The second group uses a fixture with a table schema, a list
 * of custom macros and a key/value macro schema built on it, and looks at renaming, ordering,
 * clashes with field names and the checks made on compiling. Most refusals are compared by code,
 * with 0 standing for no exception.
 */
#include "ktbconstants.h"
#include "ktbexception.h"
#include "ktbfieldschema.h"
#include "ktbmacrodefs.h"
#include "ktbmodelenums.h"
#include "ktbtableschema.h"
#include "kvnexception.h"
#include <gtest/gtest.h>
#include <functional>
#include <stdexcept>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbmacrodefs_test {

namespace {
// The message is written only when an E was caught, so a caller's string stays as it was after a
// success. Exceptions of other types are not caught.
template <class E> int codeOf(const std::function<void()> &f, QString *message = nullptr)
{
    try {
        f();
    } catch (const E &e) {
        if (message)
            *message = e.message();
        return e.code();
    }
    return 0;
}

// For rows with isMacro false, the name, condition and aggregate are fillers that are not
// compared.
struct SplitCase {
    const char *text;
    bool isMacro;
    const char *name;
    const char *condition;
    int aggregate;
    int code; // expected error code, 0 for none
};
} // namespace

TEST(MacroCodes, ConditionMacroTextsSplitOrFail)
{
    // Blanks around each part are dropped and the aggregate word is matched in any letter case, so
    // " average " gives 2. The condition runs to the last closing bracket, which keeps "a[1]"
    // whole. Unbalanced or reversed brackets raise 9, and a bad ending after the bracket raises
    // 10. A text with no bracket at all is simply not a macro: the answer is false and nothing is
    // raised.
    const SplitCase cases[] = {
        {"Qty[Kind=1].Sum", true, "Qty", "Kind=1", 1, 0},
        {" Qty [ Kind=1 ]. average ", true, "Qty", "Kind=1", 2, 0},
        {"Qty[Kind=1]", true, "Qty", "Kind=1", 0, 0},
        {"Qty[a[1]].Unique", true, "Qty", "a[1]", 7, 0},
        {"Qty[Kind=1]Sum", false, "", "", 0, 10},
        {"Qty[Kind=1].Median", false, "", "", 0, 10},
        {"Qty]x[", false, "", "", 0, 9},
        {"Qty[Kind=1", false, "", "", 0, 9},
        {"Qty", false, "", "", 0, 0},
    };
    for (const SplitCase &c : cases) {
        // The outputs start with values that no row expects, so a write made before a refusal
        // would show.
        QString name = "unset", condition = "unset";
        int32_t aggregate = -5;
        bool answer = false;
        const int code = codeOf<KTBException>([&] { answer = splitConditionMacroCode(c.text, name, condition, aggregate); });
        EXPECT_EQ(code, c.code) << c.text;
        EXPECT_EQ(answer, c.isMacro) << c.text;
        if (c.isMacro) {
            EXPECT_EQ(name, c.name) << c.text;
            EXPECT_EQ(condition, c.condition) << c.text;
            EXPECT_EQ(aggregate, c.aggregate) << c.text;
        } else {
            EXPECT_EQ(name, "unset") << c.text; // nothing is set on refusal
        }
    }
}

TEST(MacroCodes, FormattedConditionMacroSplitsBack)
{
    EXPECT_EQ(formatConditionMacroCode("QTY", "Kind=1", 2), "QTY[Kind=1].Average");
    EXPECT_EQ(formatConditionMacroCode("QTY", "Kind=1", 0), "QTY[Kind=1]");
    // Every aggregate code from 0 to 7 must survive formatting and splitting, so a word added on
    // one side is needed on the other too.
    for (int aggregate = 0; aggregate <= 7; ++aggregate) {
        QString name, condition;
        int32_t back = -1;
        ASSERT_TRUE(splitConditionMacroCode(formatConditionMacroCode("F", "a>1", aggregate), name, condition, back));
        EXPECT_EQ(back, aggregate);
    }
}

TEST(MacroCodes, RowReferenceCodes)
{
    // A table name is put in front with a dot, and the column name is repeated for the second row.
    // A last row of -1 gives a single reference. A first row of -1 gives "?", and the last row 7
    // is then dropped.
    EXPECT_EQ(rowRefCode(" Qty ", " T ", 3, 7), "T.Qty3:Qty7");
    EXPECT_EQ(rowRefCode("Qty", "", 3, -1), "Qty3");
    EXPECT_EQ(rowRefCode("Qty", "", -1, 7), "Qty?");

    QString name;
    int32_t first = 0, last = 0;
    // Both halves must name the same column, ignoring case. The spelling of the first half is the
    // one returned.
    ASSERT_TRUE(splitRowRefCode("Qty3:qty7", name, first, last));
    EXPECT_EQ(name, "Qty");
    EXPECT_EQ(first, 3);
    EXPECT_EQ(last, 7);
    ASSERT_TRUE(splitRowRefCode("Qty12", name, first, last));
    EXPECT_EQ(first, 12);
    EXPECT_EQ(last, -1);
    // "?" reads back as row -1, the reverse of the formatting above.
    ASSERT_TRUE(splitRowRefCode("Qty?", name, first, last));
    EXPECT_EQ(name, "Qty");
    EXPECT_EQ(first, -1);
    // These are refused without an exception: two different columns, a first half without a row,
    // digits without a name, and a name without a row.
    for (const char *text : {"Qty3:Amt7", "Qty:Qty7", "123", "Qty"})
        EXPECT_FALSE(splitRowRefCode(text, name, first, last)) << text;
}

TEST(MacroCodes, LongDigitRunsRaiseTheModelException)
{
    QString name;
    int32_t first = 0, last = 0;
    // Digits that do not fit raise code 10 rather than wrap round: 4294967296 is 2 to the power 32
    // and would become 0 in 32 bits. The second text shows that the last row is checked as well as
    // the first.
    for (const char *text : {"Qty99999999999999999999", "Qty1:Qty4294967296"})
        EXPECT_EQ(codeOf<KTBException>([&] { splitRowRefCode(text, name, first, last); }), 10) << text;
    // The largest 32-bit row still reads.
    ASSERT_TRUE(splitRowRefCode("Qty2147483647", name, first, last));
    EXPECT_EQ(first, 2147483647);
}

namespace {
// Macros and key/value schema are both built on the table schema, so TearDown releases them first
// and the schema last.
class MacroDefsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        schema = new CKTBTableSchema(nullptr);
        schema->AddRef();
        schema->setName("T");
        macros = new CKTBCustomMacroDefs(schema);
        macros->AddRef();
        keyValue = new CKTBKeyValueMacroSchema(schema);
        keyValue->AddRef();
        add(fkPrimaryKey, "ID", dtLongInt);
    }
    void TearDown() override
    {
        keyValue->Release();
        macros->Release();
        schema->Release();
    }
    CKTBFieldSchema *add(int kind, const QString &name, int type)
    {
        CKTBFieldSchema *f = schema->fieldSchemaList()->insertField(-1, kind);
        f->setFieldName(name);
        f->setDataType(type);
        return f;
    }
    CKTBCustomMacroDef *macro(const QString &code, const QString &alias = QString())
    {
        // insert returns a counted reference and the list keeps its own, so the pointer stays
        // usable after the Release below. Position -1 appends.
        IKTBCustomMacroDef *d = macros->insert(-1);
        d->setCode(code);
        d->setAlias(alias);
        auto *m = static_cast<CKTBCustomMacroDef *>(d);
        d->Release();
        return m;
    }
    CKTBTableSchema *schema = nullptr;
    CKTBCustomMacroDefs *macros = nullptr;
    CKTBKeyValueMacroSchema *keyValue = nullptr;
};
} // namespace

TEST_F(MacroDefsTest, EmptyExpressionFailsWithTableAndMacroNames)
{
    CKTBCustomMacroDef *m = macro("Total");
    QString message;
    // Compiling without an expression fails at once, and the macro is left marked as not compiled.
    EXPECT_EQ(codeOf<KTBTableSchemaException>([&] { m->compile(); }, &message), 5028);
    EXPECT_EQ(message, QStringLiteral("Expression cannot be null, 表名:T, 宏名称:Total"));
    EXPECT_FALSE(m->isCompiled());
}

TEST_F(MacroDefsTest, SettersTrimCheckAndNormaliseLineBreaks)
{
    CKTBCustomMacroDef *m = macro(" Total ");
    EXPECT_EQ(m->code(), "Total");
    // "\r\n" becomes "\r" and the line break at the end is trimmed away, which leaves "a\rb".
    m->setExpression("a\r\nb\n");
    EXPECT_EQ(m->expression(), "a\rb");
    EXPECT_EQ(codeOf<KTBTableSchemaException>([&] { m->setCode("1abc"); }), -1);
    EXPECT_EQ(m->code(), "Total"); // a failing setter keeps the member
}

TEST_F(MacroDefsTest, RenameRules)
{
    CKTBCustomMacroDef *a = macro("abc", "First");
    macro("Other");
    a->rename("ABC");
    EXPECT_EQ(a->code(), "abc"); // same name ignoring case: nothing changes
    QString message;
    // The new name is compared with aliases too, and the macro's own alias "First" counts as
    // taken. The message repeats the name as it was typed.
    EXPECT_EQ(codeOf<KTBException>([&] { a->rename("first"); }, &message), -1);
    EXPECT_EQ(message, "Custom macro code [first] has existed");
    EXPECT_EQ(codeOf<KTBException>([&] { a->rename("other"); }), -1);
    EXPECT_EQ(codeOf<KTBException>([&] { a->rename("9x"); }), -1);
    a->rename("Fresh");
    EXPECT_EQ(a->code(), "Fresh");
    EXPECT_EQ(macros->indexOf("fresh"), 0);

    // An empty code only takes the identifier check.
    IKTBCustomMacroDef *blank = macros->insert(-1);
    blank->rename("Other");
    EXPECT_EQ(blank->code(), "Other");
    blank->Release();
}

TEST_F(MacroDefsTest, IndexesFollowListChangesAndSortRestoresOrder)
{
    macro("A");
    macro("B");
    macro("C");
    // Inserting at 0 gives the order Z, A, B, C, and the indexes are renumbered to match the
    // positions.
    IKTBCustomMacroDef *first = macros->insert(0);
    first->setCode("Z");
    first->Release();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(macros->macroAt(i)->index(), i);
    // setIndex changes only the number and moves nothing, so position 3 still holds C on the next
    // line. Sorting then gives C 0, A 1, B 2, Z 3.
    macros->macroAt(0)->setIndex(3);
    macros->macroAt(3)->setIndex(0);
    macros->sortByIndex();
    EXPECT_EQ(macros->macroAt(0)->code(), "C");
    EXPECT_EQ(macros->macroAt(3)->code(), "Z");
    EXPECT_EQ(macros->indexOf("Z"), 3);
    EXPECT_THROW(macros->items(4), std::out_of_range);
}

TEST_F(MacroDefsTest, NamesClashingWithFieldsAreRefused)
{
    add(fkNormalData, "Qty", dtDouble);
    macro("qty");
    // The code is compared with the field names ignoring case, and so is the alias further down,
    // each with its own error code. Setting such a name is allowed, and the clash is raised only
    // in afterCompile.
    EXPECT_EQ(codeOf<KTBTableSchemaException>([&] { macros->afterCompile(); }), 5060);
    macros->macroAt(0)->setCode("Total");
    macros->macroAt(0)->setAlias("QTY");
    EXPECT_EQ(codeOf<KTBTableSchemaException>([&] { macros->afterCompile(); }), 5061);
    macros->macroAt(0)->setAlias("Rate");
    EXPECT_EQ(codeOf<KTBTableSchemaException>([&] { macros->afterCompile(); }), 0);

    // nameError always throws here. Its first argument selects the code, 10 giving 5020 and 11
    // giving 5021, and the first call is made with a null macro.
    EXPECT_EQ(codeOf<KTBTableSchemaException>([&] { macros->nameError(10, nullptr); }), 5020);
    EXPECT_EQ(codeOf<KTBTableSchemaException>([&] { macros->nameError(11, macros->macroAt(0)); }), 5021);
}

TEST_F(MacroDefsTest, KeyValueSchemaChecksAndMarksItsCodeField)
{
    keyValue->compile(); // no code field name: nothing is looked at
    EXPECT_EQ(keyValue->codeField(), nullptr);

    CKTBFieldSchema *code = add(fkNormalData, "Code", dtString);
    add(fkNormalData, "Amount", dtDouble);
    add(fkNormalData, "Blob", dtBlob);
    add(fkNormalData, "Num", dtLongInt);
    keyValue->setCodeFieldName(" Code ");
    EXPECT_EQ(keyValue->codeFieldName(), "Code");
    // Each step puts right one thing and meets the next check. With the code field set, a value
    // field is required (5006), while an empty description name is accepted.
    EXPECT_EQ(codeOf<KTBTableSchemaException>([&] { keyValue->compile(); }), 5006);
    keyValue->setValueFieldName("Blob");
    // A dtBlob field cannot hold the value.
    EXPECT_EQ(codeOf<KTBTableSchemaException>([&] { keyValue->compile(); }), 5007);
    keyValue->setValueFieldName("Amount");
    keyValue->setDescriptionFieldName("Num");
    // The description field exists but is a dtLongInt, which gives 5005. A name that matches no
    // field gives 5004 below.
    EXPECT_EQ(codeOf<KTBTableSchemaException>([&] { keyValue->compile(); }), 5005);
    keyValue->setDescriptionFieldName("Nope");
    EXPECT_EQ(codeOf<KTBTableSchemaException>([&] { keyValue->compile(); }), 5004);
    // The description is cleared first, so that the next error can come only from the code field,
    // where the dtLongInt field Num is refused.
    keyValue->setDescriptionFieldName("");
    keyValue->setCodeFieldName("Num");
    EXPECT_EQ(codeOf<KTBTableSchemaException>([&] { keyValue->compile(); }), 5003);
    keyValue->setCodeFieldName("Code");
    // A successful compile also changes the field itself: it is marked, made unique and indexed,
    // and compared without regard to letter case.
    keyValue->compile();
    EXPECT_EQ(keyValue->codeField(), code);
    EXPECT_TRUE(code->markFlag());
    EXPECT_TRUE(code->isUnique());
    EXPECT_TRUE(code->isIndexField());
    EXPECT_FALSE(code->caseSensitive());
    EXPECT_EQ(codeOf<KTBException>([&] { keyValue->setValueFieldName(QString(256, 'x')); }), 27);
}

} // namespace ktbmacrodefs_test
