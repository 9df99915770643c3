/*
 * Checks the macros that table expressions can read: statistics and lists over matching records,
 * references to rows by number, values looked up by key, and custom macros. A shared fixture
 * builds a small table in an operating model, turns a text into a reference the way the parser
 * factory does, and binds that reference to a macro. The tests then read the macro through its
 * provider interface, and some move or collect records to see how the macro follows. Tests that
 * bind open a hold on the temporary providers first, since that list keeps a macro alive until
 * something acquires it.
 */
#include "kvnexception.h"
#include "ktbcontainers.h"
#include "ktbcontext.h"
#include "ktbdatabase.h"
#include "ktbfield.h"
#include "ktbfieldschema.h"
#include "ktbkeyvalues.h"
#include "ktbmacrodefs.h"
#include "ktbmacros.h"
#include "ktbmacroconditionparser.h"
#include "ktbparserfactory.h"
#include "ktbmessages.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbmodelparser.h"
#include "ktbrecord.h"
#include "ktbrowrefparams.h"
#include "ktbsymbolrefs.h"
#include "ktbtable.h"
#include "ktbinsertedrecords.h"
#include "ktbtables.h"
#include "ktbtablecompanions.h"
#include "ktbtableschema.h"
#include "ktbtempproviders.h"
#include "ktbtestmodel.h"
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbmacros_test {

namespace {
// Turns a failure into a number that can be compared: the code of a KVNException, or 0 when the
// call returns normally. Exceptions of other types pass through and fail the test.
int codeOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const KVNException &e) {
        return e.code();
    }
    return 0;
}

// One record to append. A NAN quantity or a null text leaves its field unset, which is how the
// tests get null fields.
struct Row {
    int kind;
    double qty; // NAN for null
    const char *name;
    const char *code;
};

// Table "Bill" (ID, Kind, Qty, Name, Code, Price) of database "Business" in an operating model;
// Code is the key-value macro code with Price as its value; rows may be referenced by number.
struct MacroTable : ::testing::Test {
    CKTBModel *model = createModel(true, nullptr);
    CKTBTable *table = nullptr;

    void build(const std::vector<Row> &rows, const std::function<void(CKTBTableSchema *)> &design = nullptr)
    {
        // The message and code are reported before the exception goes on, so a broken setup shows
        // its cause in the test output.
        try {
            buildTable(rows, design);
        } catch (const KVNException &e) {
            ADD_FAILURE() << "fixture: " << e.message().toStdString() << " " << e.code();
            throw;
        }
    }
    void buildTable(const std::vector<Row> &rows, const std::function<void(CKTBTableSchema *)> &design)
    {
        ktbInstallMacroServices();
        // The mode follows the life of the model: design while the schema is made, loading while
        // records are appended, operating when the test body runs.
        model->setMode(mDesign);
        table = ktest::addTable(ktest::addDatabase(model, QStringLiteral("Business")), QStringLiteral("Bill"),
                                {{"ID", fkPrimaryKey, dtLongInt}, {"Kind", fkNormalData, dtLongInt}, {"Qty", fkNormalData, dtDouble},
                                 {"Name", fkNormalData, dtString}, {"Code", fkNormalData, dtString}, {"Price", fkNormalData, dtDouble}},
                                [&](CKTBTableSchema *schema) {
                                    schema->fieldSchemaList()->findField(QStringLiteral("Kind"))->setIsIndexField(true);
                                    schema->keyValueMacroSchema()->setCodeFieldName(QStringLiteral("Code"));
                                    schema->keyValueMacroSchema()->setValueFieldName(QStringLiteral("Price"));
                                    schema->setRowRefEnable(true);
                                    // A test's own schema changes run last, so they can override
                                    // the settings above.
                                    if (design)
                                        design(schema);
                                });
        model->setMode(mLoading);
        for (const Row &row : rows) {
            IKTBRecord *r = table->newRecord();
            r->setAsInteger(QStringLiteral("Kind"), row.kind);
            if (!std::isnan(row.qty))
                r->setAsFloat(QStringLiteral("Qty"), row.qty);
            if (row.name)
                r->setAsString(QStringLiteral("Name"), QString::fromLatin1(row.name));
            // Price is written only together with a code and is ten times the quantity: the row
            // with code ABC and quantity 3 gets the price 30.
            if (row.code) {
                r->setAsString(QStringLiteral("Code"), QString::fromLatin1(row.code));
                r->setAsFloat(QStringLiteral("Price"), row.qty * 10);
            }
            table->append(r);
            r->Release();
        }
        model->setMode(mOperating);
    }
    ~MacroTable() override
    {
        {
            // The references are deleted here, while the model still exists; as a member, the
            // vector would otherwise be destroyed after this body, when the model has been
            // released. The inner block ends the hold before that release too.
            CKTBTempProviderHold hold(context()->tempProviders());
            refs.clear();
        }
        model->Release();
    }
    // Goes through the table, so build must have run before a test, or the destructor, asks for
    // the context.
    CKTBContext *context() { return table->context(); }

    CKTBFieldSchema *field(const QString &name) { return table->schema()->fieldSchemaList()->findField(name); }

    // A macro reference as the parser factory makes it for a text of the table.
    CKTBRefInfo *refOf(const char *text)
    {
        const QString code = QString::fromLatin1(text);
        CKTBRefMacroInfo *ref = nullptr;
        QString fieldName, condition;
        int32_t aggregate = 0, first = 0, last = 0;
        // The order of the branches decides what a text means: the bracketed condition form first,
        // then a custom macro with exactly this code, then a row reference whose field exists in
        // the table, and a key code for what remains. So Qty[Kind=1].Sum is a condition, Qty2:Qty3
        // a row reference and ABC a key.
        if (splitConditionMacroCode(code, fieldName, condition, aggregate)) {
            // An empty condition gets no parser and so matches each record: Qty[].Sum adds 1, 2,
            // 3, 3 and 4 to 13.
            CKTBMacroConditionParser *compiled =
                condition.isEmpty() ? nullptr
                                    : CKTBParserFactory::createSchemaMacroConditionParser(condition, true, true,
                                                                                          table->schema(), table->schema());
            ref = new CKTBRefConditionMacroInfo;
            // A condition definition is made anew for each reference, while the row reference and
            // key branches below first look for one with the same code in the table and share it.
            ref->setDefinition(new CKTBConditionMacroDef(field(fieldName), compiled, aggregate));
        } else if (CKTBCustomMacroDef *def = table->schema()->customMacroDefsObject()->findMacro(code)) {
            auto *custom = new CKTBRefCustomMacroInfo;
            custom->setRecordLevel(def->recordLevel() == 1);
            custom->setDefinition(def);
            ref = custom;
        } else if (splitRowRefCode(code, fieldName, first, last) && field(fieldName)) {
            CKTBRowRefMacroDef *def = table->rowRefMacroDefs()->find(code);
            if (!def) {
                def = new CKTBRowRefMacroDef(QString(), fieldName, first, last, field(fieldName));
                table->rowRefMacroDefs()->add(def);
            }
            ref = new CKTBRefRowRefMacroInfo;
            ref->setDefinition(def);
        } else {
            CKTBKeyValueMacroDef *def = table->keyValueMacroDefs()->find(code);
            if (!def) {
                def = new CKTBKeyValueMacroDef(table->schema()->keyValueMacroSchema(), code);
                def->setOwnerList(table->keyValueMacroDefs());
            }
            ref = new CKTBRefKeyValueMacroInfo;
            ref->setDefinition(def);
        }
        // The fixture owns the reference; the caller's pointer stays valid until the destructor
        // clears the list.
        refs.emplace_back(ref);
        return ref;
    }
    // The returned macro carries no use of its own. Call this under a CKTBTempProviderHold and
    // acquire the macro if it must outlast that hold.
    CKTBMacro *bind(const char *text) { return ktbBindMacro(context(), nullptr, table, refOf(text)); }
    // The code of compiling an expression for the table.
    int compileCode(const char *text)
    {
        // The parser is deleted at once, as only the error code matters; 0 means that the text
        // compiled.
        return codeOf([&] { delete createTableExprParser(table, QString::fromLatin1(text), false, false, true); });
    }
    std::vector<std::unique_ptr<CKTBRefInfo>> refs;
};

const double kNull = NAN;
// Row numbers in macro texts start at 1 but recordAt starts at 0, so Qty4 reads recordAt(3), the
// row with code ABC.
const std::vector<Row> kRows = {
    {1, 1, "a", nullptr}, {1, 2, "b", nullptr}, {1, kNull, nullptr, nullptr},
    {2, 3, "c", "ABC"},   {2, 3, "c", nullptr}, {3, 4, "d", nullptr},
};
} // namespace

TEST_F(MacroTable, ConditionStatisticsOverMatchingRecords)
{
    build(kRows);
    CKTBTempProviderHold hold(context()->tempProviders());
    // Null quantities are left out: the rows of kind 1 hold 1, 2 and null, which gives the sum 3,
    // the average 1.5 and the count 2. Kind 2 holds 3 twice, so Unique is False there. Exist on
    // the integer field Kind answers 1 as a long integer, but True on Qty and Name.
    struct Case {
        const char *text;
        const char *asString;
        int dataType;
    } cases[] = {
        {"Qty[Kind=1].Sum", "3", dtDouble},       {"Qty[Kind=1].Average", "1.5", dtDouble},
        {"Qty[Kind=1].Max", "2", dtDouble},       {"Qty[Kind=1].Min", "1", dtDouble},
        {"Qty[Kind=1].Count", "2", dtLongInt},    {"Qty[Kind=1].Exist", "True", dtBoolean},
        {"Qty[Kind=1].Unique", "True", dtBoolean}, {"Qty[Kind=2].Unique", "False", dtBoolean},
        {"Qty[Kind=9].Sum", "0", dtDouble},       {"Qty[Kind=9].Max", "", dtDouble},
        {"Qty[Kind=9].Unique", "True", dtBoolean}, {"Qty[Kind=9].Count", "0", dtLongInt},
        {"Kind[Kind=2].Exist", "1", dtLongInt},   {"Name[Kind=1].Exist", "True", dtBoolean},
        {"Qty[].Sum", "13", dtDouble},            {"Name[Kind=2].Unique", "False", dtBoolean},
    };
    for (const Case &c : cases) {
        CKTBMacro *macro = bind(c.text);
        ASSERT_NE(macro, nullptr) << c.text;
        IKTBProvider *p = macro;
        EXPECT_EQ(p->providerKind(), pkConditionMacro);
        EXPECT_EQ(p->asString(), QString::fromLatin1(c.asString)) << c.text;
        EXPECT_EQ(p->dataType(), c.dataType) << c.text;
    }
    // With no matching record a maximum is null and cannot be read as a number (79), while a sum
    // is a real 0. Code 7005 marks a read as the wrong type, such as a sum as a boolean or Exist
    // as a float.
    IKTBProvider *max = bind("Qty[Kind=9].Max");
    EXPECT_TRUE(max->isNull());
    EXPECT_EQ(codeOf([&] { max->asFloat(); }), 79);
    IKTBProvider *sum = bind("Qty[Kind=9].Sum");
    EXPECT_FALSE(sum->isNull());
    EXPECT_EQ(codeOf([&] { sum->asBoolean(); }), 7005);
    EXPECT_EQ(codeOf([&] { bind("Qty[Kind=1].Exist")->asFloat(); }), 7005);
    EXPECT_TRUE(bind("Qty[Kind=1].Exist")->asBoolean());
}

TEST_F(MacroTable, ConditionMacroFailsInvalidOnAnInvalidField)
{
    build(kRows);
    CKTBTempProviderHold hold(context()->tempProviders());
    // One invalid field among the matching records spoils the whole sum. Even the text read fails
    // with 61, whereas a null result reads as an empty text.
    table->recordAt(0)->setInvalid(table->schema()->fieldSchemaList()->findField(QStringLiteral("Qty")), true);
    IKTBProvider *p = bind("Qty[Kind=1].Sum");
    EXPECT_TRUE(p->isIllegal());
    EXPECT_EQ(codeOf([&] { p->asFloat(); }), 61);
    EXPECT_EQ(codeOf([&] { p->asString(); }), 61);
}

TEST_F(MacroTable, ConditionListFormAndSortedListValue)
{
    build({{2, 5, "x", nullptr}, {1, 1, "y", nullptr}, {2, 3, "z", nullptr}, {2, 4, "w", nullptr}});
    CKTBTempProviderHold hold(context()->tempProviders());
    // Without a statistic the macro yields a list in record order, here 5, 3, 4, and its data type
    // stays that of the field.
    CKTBMacro *macro = bind("Qty[Kind=2]");
    IKTBProvider *p = macro;
    EXPECT_EQ(p->dataType(), dtDouble);
    EXPECT_EQ(p->asVariant().toList(), (QVariantList{5.0, 3.0, 4.0}));
    CKTBTableMacroListData *list = macro->listValue();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 3);
    EXPECT_FALSE(list->contains(QVariant(1.0)));
    EXPECT_TRUE(list->contains(QVariant(4.0)));
    // Sorting the list data also changes what the provider returns, as both show the same values.
    // The lookups are repeated to cover the sorted form, with 4.5 falling between two stored
    // values.
    list->setSorted(true);
    EXPECT_EQ(p->asVariant().toList(), (QVariantList{3.0, 4.0, 5.0}));
    EXPECT_TRUE(list->contains(QVariant(5.0)));
    EXPECT_FALSE(list->contains(QVariant(4.5)));
    // Three values have the indexes 0 to 2, so 3 is the first one out of range.
    EXPECT_THROW(list->floatValues(3), std::out_of_range);
    void *out = nullptr;
    // QueryInterface hands out a reference of its own, which must be released separately from the
    // list.
    ASSERT_EQ(list->QueryInterface(IID_IKXPListData, &out), S_OK);
    static_cast<IKXPListData *>(out)->Release();
}

TEST_F(MacroTable, BindingTheSameReferenceTwiceFindsTheMacro)
{
    build(kRows);
    CKTBTempProviderHold hold(context()->tempProviders());
    CKTBRefInfo *ref = refOf("Qty[Kind=1].Sum");
    // Starts as true so that the first check proves the call wrote false.
    bool existed = true;
    CKTBMacro *first = findOrCreateConditionMacro(context(), nullptr, table, ref, existed);
    EXPECT_FALSE(existed);
    CKTBMacro *second = findOrCreateConditionMacro(context(), nullptr, table, ref, existed);
    EXPECT_TRUE(existed);
    EXPECT_EQ(first, second);
    EXPECT_EQ(context()->conditionMacros()->tableCount(), 1);
}

TEST_F(MacroTable, UsesKeepAMacroAndTheLastOneLeavesTheContainer)
{
    build(kRows);
    // Declared outside the block because the macro is still used after the hold has ended.
    CKTBMacro *macro = nullptr;
    {
        CKTBTempProviderHold hold(context()->tempProviders());
        macro = bind("Qty2:Qty3");
        EXPECT_EQ(macro->acquire(), 1);
        EXPECT_EQ(macro->acquire(), 2);
    }
    // The temporary list let go; the two uses keep the macro.
    EXPECT_NE(context()->rowRefMacros()->find(table), nullptr);
    // Giving up the last use takes the macro out of its container, so this extra reference keeps
    // the object alive for the checks that follow.
    macro->AddRef();
    macro->release();
    EXPECT_EQ(macro->useCount(), 1);
    macro->release();
    // The count becomes a marker of its own, and the container no longer has an entry for the
    // table.
    EXPECT_EQ(macro->useCount(), CKTBMacro::kLeft);
    EXPECT_EQ(context()->rowRefMacros()->find(table), nullptr);
    macro->leaveContainer(); // a second leave does nothing
    macro->Release();
}

TEST_F(MacroTable, RowReferenceMacrosReadTheirRowsAndFollowMoves)
{
    build(kRows);
    CKTBTempProviderHold hold(context()->tempProviders());
    auto *macro = dynamic_cast<CKTBRowRefMacro *>(bind("Qty4:Qty5"));
    ASSERT_NE(macro, nullptr);
    IKTBProvider *p = macro;
    EXPECT_EQ(p->providerKind(), pkRowRefMacro);
    EXPECT_EQ(p->asVariant().toList(), (QVariantList{3.0, 3.0}));
    EXPECT_EQ(p->name(), QStringLiteral("Qty4:Qty5"));
    EXPECT_EQ(p->providerKey(), QStringLiteral("@Bill.Qty4:Qty5"));
    // Moving a record inside the range changes nothing.
    EXPECT_FALSE(macro->rowMoved(4, 5));
    // When row 1 goes to place 6, rows 2 to 6 each move up by one, so the range 4:5 becomes 3:4.
    EXPECT_TRUE(macro->rowMoved(1, 6));
    EXPECT_EQ(p->caption(), QStringLiteral("Qty3:Qty4"));
    // Parsing replaces the parameters in place. The open ? shows in the caption but adds no value,
    // so the refreshed list holds just the two rows of 3:4.
    macro->definitionObject()->params()->parse(QStringLiteral("3:4,?"));
    EXPECT_EQ(p->caption(), QStringLiteral("Qty3:Qty4, Qty?"));
    p->AddRef();
    macro->refresh();
    EXPECT_EQ(macro->listValue()->count(), 2);
    p->Release();
    // The table has six rows numbered from 1, so both 7 and 0 are refused when the text is
    // compiled.
    EXPECT_EQ(compileCode("Qty7"), 4012);
    EXPECT_EQ(compileCode("Qty0:Qty2"), 4012);
    // One definition per code in the table.
    EXPECT_EQ(bind("Qty4:Qty5"), static_cast<CKTBMacro *>(macro));
}

TEST_F(MacroTable, RowReferencesFollowRemovedRowsOnlyWhileTextsArePrinted)
{
    build(kRows);
    CKTBTempProviderHold hold(context()->tempProviders());
    auto *low = dynamic_cast<CKTBRowRefMacro *>(bind("Qty2"));
    auto *high = dynamic_cast<CKTBRowRefMacro *>(bind("Qty5"));
    auto *range = dynamic_cast<CKTBRowRefMacro *>(bind("Qty4:Qty6"));
    auto *price = dynamic_cast<CKTBRowRefMacro *>(bind("Price5"));
    ASSERT_TRUE(low && high && range && price);
    auto params = [](CKTBRowRefMacro *m) { return m->definitionObject()->params(); };
    // These texts hold the row numbers without the field name, and are taken before the collection
    // changes them.
    const QString highText = params(high)->text(), rangeText = params(range)->text();
    EXPECT_EQ(params(price)->text(), highText) << "two fields, one former text";

    CKTBTableRecordMap map;
    map.add(table->recordAt(2)); // row 3 leaves
    // Keyed by the former text, which Qty5 and Price5 share. A hash with one value per key would
    // lose one of them, and its rows could not be given back.
    QMultiHash<QString, CKTBContainedMacro *> found;
    // Collecting already shifts the macros: without row 3, Qty5 becomes Qty4, while Qty2 lies
    // before the gap and is not collected.
    model->collectRowRefMacros(map, found);
    EXPECT_EQ(found.size(), 3) << "the macro before the row keeps its row";
    EXPECT_TRUE(found.values(highText).contains(high));
    EXPECT_TRUE(found.values(highText).contains(price)) << "a shared former text keeps both macros";
    EXPECT_TRUE(found.values(rangeText).contains(range));
    EXPECT_EQ(static_cast<IKTBProvider *>(high)->caption(), QStringLiteral("Qty4"));
    // Each key is the text its macro had before, so parsing it undoes the shift. The next step
    // then starts from the original rows.
    for (auto it = found.constBegin(); it != found.constEnd(); ++it)
        params(dynamic_cast<CKTBRowRefMacro *>(it.value()))->parse(it.key());

    // Without fields that read them nothing is adjusted, and every macro keeps its rows.
    EXPECT_EQ(model->collectExprFieldAdjustments(map), nullptr);
    EXPECT_EQ(static_cast<IKTBProvider *>(high)->caption(), QStringLiteral("Qty5"));
    EXPECT_EQ(static_cast<IKTBProvider *>(price)->caption(), QStringLiteral("Price5"));
    EXPECT_EQ(static_cast<IKTBProvider *>(range)->caption(), QStringLiteral("Qty4:Qty6"));

    // A move: the list of adjustments stays empty and the rows are given back.
    table->move(4, 0);
    // Row 5 went to the front, yet Qty5 still names row 5 and Qty2 row 2.
    EXPECT_EQ(static_cast<IKTBProvider *>(high)->caption(), QStringLiteral("Qty5"));
    EXPECT_EQ(static_cast<IKTBProvider *>(low)->caption(), QStringLiteral("Qty2"));
}

TEST_F(MacroTable, KeyValueMacrosOfLeavingKeysGetTheirCodesBack)
{
    build(kRows);
    CKTBTempProviderHold hold(context()->tempProviders());
    CKTBMacro *macro = bind("ABC");
    ASSERT_NE(macro, nullptr);
    std::vector<std::pair<CKTBKeyValueMacro *, QString>> found;
    CKTBTableRecordMap map;
    map.add(table->recordAt(3)); // holds the code ABC
    map.add(table->recordAt(0)); // holds none
    // Each macro found is paired with the code it had, which is what allows the code to be given
    // back.
    model->collectKeyValueMacros(map, found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].first, macro);
    EXPECT_EQ(found[0].second, QStringLiteral("ABC"));
    EXPECT_EQ(model->collectExprFieldAdjustments(map), nullptr) << "no field reads the macro";
    // The macro must answer to its code again, and the table must still find the definition under
    // it, or later texts with ABC would not reach this macro.
    EXPECT_EQ(static_cast<IKTBProvider *>(macro)->name(), QStringLiteral("ABC"));
    EXPECT_NE(table->keyValueMacroDefs()->find(QStringLiteral("ABC")), nullptr);
}

TEST_F(MacroTable, KeyValueMacrosReadTheKeyRecord)
{
    build(kRows);
    CKTBTempProviderHold hold(context()->tempProviders());
    IKTBProvider *abc = bind("ABC");
    EXPECT_EQ(abc->providerKind(), pkKeyValueMacro);
    EXPECT_DOUBLE_EQ(abc->asFloat(), 30);
    EXPECT_EQ(abc->dataType(), dtDouble);
    // The code ? reads as an empty text and as 0 without being null, so it can stand in a
    // calculation. An unknown code such as XYZ is refused at compilation with 20.
    IKTBProvider *none = bind("?");
    EXPECT_EQ(none->asString(), QString());
    EXPECT_EQ(none->asFloat(), 0);
    EXPECT_FALSE(none->isNull());
    EXPECT_EQ(compileCode("XYZ"), 20);
}

TEST_F(MacroTable, CustomMacrosKeepFailuresAsInvalidAndNullsAsNull)
{
    build(kRows);
    // A definition never compiled: its evaluation throws.
    CKTBCustomMacroDefs defs(nullptr);
    IKTBCustomMacroDef *inserted = defs.insert(-1);
    inserted->setCode(QStringLiteral("Total"));
    // The list keeps the definition after this reference is given back, as the lookup on the next
    // line relies on.
    inserted->Release();
    CKTBCustomMacroDef *def = defs.findMacro(QStringLiteral("Total"));
    CKTBTableCustomMacro *macro = new CKTBTableCustomMacro(table, def);
    IKTBProvider *p = macro;
    // The macro is made directly rather than bound, so this reference and the Release at the end
    // control its life, and no hold is needed.
    p->AddRef();
    EXPECT_EQ(p->providerKind(), pkCustomMacro);
    EXPECT_EQ(p->providerKey(), QStringLiteral("@Bill.Total"));
    // The failed evaluation is kept as an invalid result: the macro counts as computed, and the
    // error appears as 61 only when a value is read.
    macro->refresh(); // nothing escapes
    EXPECT_TRUE(macro->isComputed());
    EXPECT_TRUE(p->isIllegal());
    EXPECT_EQ(codeOf([&] { p->asFloat(); }), 61);
    EXPECT_EQ(codeOf([&] { p->asString(); }), 61);
    // Setting a null constant replaces the failure. The text is then empty, and only the numeric
    // read fails, with 79 instead of 61.
    macro->setConstantValue(nullptr);
    EXPECT_TRUE(p->isNull());
    EXPECT_EQ(p->asString(), QString());
    EXPECT_EQ(codeOf([&] { p->asFloat(); }), 79);
    p->Release();
}

} // namespace ktbmacros_test
