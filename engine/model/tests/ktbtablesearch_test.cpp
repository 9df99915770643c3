/*
 * Checks how a table sorts, finds and selects its records, and how the values of a compound key
 * turn into text. The table tests share one fixture: each calls build() first, which takes the
 * model through design, loading and operating mode and sets the table and Qty pointers that the
 * test then uses. Searches by position need a prior sort(), while conditions can be answered from
 * the index on Qty or by testing records one after another, and both ways must agree. The key test
 * builds a model of its own, because it needs six key fields of mixed types.
 */
#include "kvnexception.h"
#include "ktbcommandinterfaces.h"
#include "ktbconditionparser.h"
#include "ktbrecordcommands.h"
#include "ktbdatabase.h"
#include "ktbfieldschema.h"
#include "ktbkeyvalues.h"
#include "ktbmessages.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktbsymbolrefs.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include "ktbtestmodel.h"
#include <gtest/gtest.h>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbtablesearch_test {

namespace {
// Runs f and turns a raised KVNException into its code; 0 means nothing was raised. Exceptions of
// other types pass through and fail the test.
int codeOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const KVNException &e) {
        return e.code();
    }
    return 0;
}

// Table "Bill" (ID key, Qty integer, Name text) of database "Business", filled in loading
// mode with the given quantities and then brought to operating mode.
// A quantity that build() leaves null.
constexpr int kNullQty = std::numeric_limits<int>::min();

// The model exists from construction, but table and qty stay null until build() has run. Both
// belong to the model, so only the model is released at the end.
struct SearchTable : ::testing::Test {
    CKTBModel *model = createModel(true, nullptr);
    CKTBTable *table = nullptr;
    CKTBFieldSchema *qty = nullptr;

    // IDs are not set here; the tests rely on the records getting them in order of appending,
    // starting at 0.
    void build(const std::vector<int> &quantities)
    {
        model->setMode(mDesign);
        table = ktest::addTable(ktest::addDatabase(model, QStringLiteral("Business")), QStringLiteral("Bill"),
                                {{"ID", fkPrimaryKey, dtLongInt}, {"Qty", fkNormalData, dtLongInt}, {"Name", fkNormalData, dtString}},
                                [&](CKTBTableSchema *schema) {
                                    qty = schema->fieldSchemaList()->findField(QStringLiteral("Qty"));
                                    // The index on Qty is what lets conditions on this field be
                                    // answered without testing every record; it is declared while
                                    // the model is still in design mode.
                                    qty->setIsIndexField(true);
                                });
        model->setMode(mLoading);
        for (int q : quantities) {
            IKTBRecord *r = table->newRecord();
            // The marker is the smallest int, so that number cannot serve as a real quantity in a
            // test.
            if (q != kNullQty)
                r->setAsInteger(QStringLiteral("Qty"), q);
            table->append(r);
            r->Release();
        }
        model->setMode(mOperating);
    }
    ~SearchTable() override { model->Release(); }

    std::vector<int> qtys(CKTBRecordObjectList *list)
    {
        std::vector<int> out;
        for (int i = 0; i < list->count(); ++i)
            out.push_back((*list)[i]->fieldAsInteger(qty));
        return out;
    }
};

TEST_F(SearchTable, FindIndexModesAndMisses)
{
    build({7, 7, 7, 7, 7});
    // Searching by position before any sort raises an error instead of returning a miss.
    EXPECT_EQ(codeOf([&] { table->indexOfKey(7, 0); }), KTBCode::ViewsNotSorted);
    table->sort(QStringLiteral("Qty"));
    // With five equal keys, mode 0 gives the first position and mode 1 the last. A miss still sets
    // the index: -1 for 3, which lies below every key, and 5, the record count, for 9, which lies
    // above them.
    struct Case {
        QVariant value;
        int mode;
        bool found;
        int index;
    } cases[] = {
        {7, 0, true, 0}, {7, 1, true, 4}, {3, 0, false, -1}, {9, 1, false, 5},
    };
    for (const Case &c : cases) {
        // Starts at a value no case expects, so a call that leaves the index untouched fails the
        // test.
        int32_t index = -2;
        EXPECT_EQ(table->findIndex(c.value, index, c.mode), c.found) << c.value.toInt() << " " << c.mode;
        EXPECT_EQ(index, c.index) << c.value.toInt() << " " << c.mode;
    }
    // Two values against a sort on one field are refused rather than cut down to the first.
    EXPECT_EQ(codeOf([&] { table->indexOfKey(QVariantList{7, 1}, 0); }), KTBCode::FieldValueCountMismatch);
}

TEST_F(SearchTable, SortOrdersRenumbersAndSearchesDescending)
{
    build({3, 1, 5, 2});
    table->sort(QStringLiteral("Qty DESC"));
    std::vector<int> order;
    for (int i = 0; i < table->recordCount(); ++i) {
        EXPECT_EQ(table->recordAt(i)->recNo64(), i);
        order.push_back(table->recordAt(i)->fieldAsInteger(qty));
    }
    EXPECT_EQ(order, (std::vector<int>{5, 3, 2, 1}));
    // Descending order is 5, 3, 2, 1, so key 2 stands at position 2.
    EXPECT_EQ(table->indexOfKey(2, 2), 2);
    int32_t index = 0;
    EXPECT_FALSE(table->findIndex(4, index, 2));
    EXPECT_EQ(table->indexOfKey(4, 0), -1);
    // The ID index still answers after the records moved.
    IKTBRecord *r = table->findByID(0);
    ASSERT_NE(r, nullptr);
    // ID 0 belongs to the first record appended, quantity 3, which the sort moved from position 0
    // to 1.
    EXPECT_EQ(r->recNo(), 1);
    r->Release();
}

TEST_F(SearchTable, SortIsRecordedAndUndone)
{
    build({3, 1, 2});
    // Empties the queue of commands left from building, so the next one fetched is the sort's own.
    while (model->canFetchCommand())
        model->fetchCommand()->Release();
    table->sort(QStringLiteral("Qty"));
    ASSERT_TRUE(model->canFetchCommand());
    IKTBCommand *command = model->fetchCommand();
    EXPECT_EQ(command->commandID(), KTBCommandID::TableSort);
    command->undo();
    std::vector<int> order;
    for (int i = 0; i < table->recordCount(); ++i)
        order.push_back(table->recordAt(i)->fieldAsInteger(qty));
    // The quantities 3, 1, 2 follow no key order, so undo has to bring back the earlier positions;
    // sorting again could not produce them.
    EXPECT_EQ(order, (std::vector<int>{3, 1, 2}));
    command->Release();
}

TEST_F(SearchTable, LocateAndLookup)
{
    build({4, 6, 6});
    IKTBRecord *r = table->locate(QStringLiteral("Qty"), QVariant(6));
    ASSERT_NE(r, nullptr);
    // Of the two records with quantity 6, the one nearer the start of the table is returned.
    EXPECT_EQ(r->recNo(), 1);
    r->Release();
    EXPECT_EQ(table->lookup(QStringLiteral("Qty"), QVariant(4), QStringLiteral("ID")).toInt(), 0);
    EXPECT_FALSE(table->lookup(QStringLiteral("Qty"), QVariant(5), QStringLiteral("ID")).isValid());
}

TEST_F(SearchTable, BlankTextsAndLevels)
{
    build({1, 2});
    EXPECT_EQ(table->evalExpr(QStringLiteral("   ")), nullptr);
    std::unique_ptr<CKTBRecordObjectList> all(table->selectRecords(QStringLiteral("  "), false, true));
    EXPECT_EQ(qtys(all.get()), (std::vector<int>{1, 2}));
    model->setMode(mDesign);
    // The same blank text gave null in operating mode, so the mode is checked before the shortcut
    // for blank texts.
    EXPECT_EQ(codeOf([&] { table->evalExpr(QStringLiteral("   ")); }), KTBCode::NotInDesignPeriod);
    EXPECT_EQ(codeOf([&] { table->createView(QString(), nullptr); }), KTBCode::OperatingPeriodOnly);
    EXPECT_EQ(codeOf([&] { table->executeSQL(QString(), false); }), KTBCode::OperatingPeriodOnly);
}

TEST_F(SearchTable, ConditionSelectionThroughTheIndex)
{
    build({5, 3, 7, 1, 3});
    // Results come in the order the index is walked: upwards for ">" and ">=", downwards from the
    // bound for "<", hence 3, 3, 1. The visited count equals the number of matches, where a full
    // scan would touch all five records.
    struct Case {
        const char *condition;
        std::vector<int> inKeyOrder;
        int visited;
    } cases[] = {
        {"Qty = 3", {3, 3}, 2}, {"Qty > 3", {5, 7}, 2}, {"Qty >= 3", {3, 3, 5, 7}, 4}, {"Qty < 5", {3, 3, 1}, 3},
    };
    for (const Case &c : cases) {
        std::unique_ptr<CKTBConditionParser> parser(
            createTableConditionParser(table, QString::fromLatin1(c.condition), true, true));
        CKTBRecordObjectList got(false);
        int32_t visited = 0;
        table->visitMatchingRecords(
            parser.get(), nullptr,
            [](CKTBRecord *r, void *list, bool &) { static_cast<CKTBRecordObjectList *>(list)->append(r); }, &got,
            visited);
        EXPECT_EQ(qtys(&got), c.inKeyOrder) << c.condition;
        EXPECT_EQ(visited, c.visited) << c.condition;
    }
    std::unique_ptr<CKTBRecordObjectList> sorted(table->selectRecords(QStringLiteral("Qty < 5"), false, true));
    // selectRecords() returns the same three records in table order, 3, 1, 3, not in the key order
    // seen above.
    EXPECT_EQ(qtys(sorted.get()), (std::vector<int>{3, 1, 3}));
    // Stop after the first accepted record.
    std::unique_ptr<CKTBConditionParser> parser(createTableConditionParser(table, QStringLiteral("Qty > 0"), true, true));
    int32_t visited = 0;
    int accepted = table->visitMatchingRecords(
        parser.get(), nullptr, [](CKTBRecord *, void *, bool &stop) { stop = true; }, nullptr, visited);
    // All five records match, yet the count is 1: the record whose callback sets stop is itself
    // counted.
    EXPECT_EQ(accepted, 1);
}

TEST_F(SearchTable, NullFieldsSelectTheSameWithAndWithoutTheIndex)
{
    // A null quantity compares as 0 in "<" and ">", while ">=" and "<=" and "=" test for null
    // first. The second form is never taken through the index: ID has none.
    build({5, kNullQty, 1, kNullQty, -2});
    // The added "ID < 0" matches no record, so both forms must select the same. For "Qty < 2" the
    // values 1 and -2 and both nulls, taken as 0, give 4; for "Qty >= 0" the nulls drop out,
    // leaving 5 and 1.
    const struct {
        const char *keyed;
        const char *scanned;
        int count;
    } cases[] = {
        {"Qty > -5", "(Qty > -5) Or (ID < 0)", 5},
        {"Qty > 0", "(Qty > 0) Or (ID < 0)", 2},
        {"Qty >= 0", "(Qty >= 0) Or (ID < 0)", 2},
        {"Qty < 2", "(Qty < 2) Or (ID < 0)", 4},
        {"Qty <= -2", "(Qty <= -2) Or (ID < 0)", 1},
        {"(Qty > -3) And (Qty < 3)", "((Qty > -3) And (Qty < 3)) Or (ID < 0)", 4},
        {"Qty = 0", "(Qty = 0) Or (ID < 0)", 0},
        {"Qty Is Null", "Qty Is Null", 2},
    };
    for (const auto &c : cases) {
        std::unique_ptr<CKTBRecordObjectList> keyed(table->selectRecords(QString::fromLatin1(c.keyed), false, true));
        std::unique_ptr<CKTBRecordObjectList> scanned(
            table->selectRecords(QString::fromLatin1(c.scanned), false, true));
        EXPECT_EQ(keyed->count(), c.count) << c.keyed;
        EXPECT_EQ(scanned->count(), c.count) << c.scanned;
    }
}

TEST_F(SearchTable, OneConditionTestsTheSameRecordsAgain)
{
    // The second pass feeds the field objects the first pass left in the condition's values.
    build({4, 2, 9});
    // One parser serves all passes, so anything a pass leaves behind in it reaches the next.
    // Quantity 2 fails the first term; 4 and 9 meet all three.
    std::unique_ptr<CKTBConditionParser> parser(
        createTableConditionParser(table, QStringLiteral("(Qty > 3) And (Qty < 10) And (Qty <> 5)"), false, true));
    for (int pass = 0; pass < 3; ++pass) {
        std::unique_ptr<CKTBRecordObjectList> got(table->collectMatchingRecords(parser.get(), false, true));
        EXPECT_EQ(qtys(got.get()), (std::vector<int>{4, 9})) << pass;
    }
}

TEST(KeyValues, TextsOfKeys)
{
    CKTBModel *model = createModel(true, nullptr);
    model->setMode(mDesign);
    IKTBDatabase *d = model->New(QStringLiteral("Business"), QString());
    model->add(d);
    CKTBDatabase *db = dynamic_cast<CKTBDatabase *>(d);
    // The model holds the database after add(), so db remains usable once this reference is gone.
    d->Release();
    CKTBTable *table = db->tableList()->newTable(0);
    table->setName(QStringLiteral("K"));
    CKTBFieldSchemas *fields = table->schema()->fieldSchemaList();
    const KTBDataType types[] = {dtLongInt, dtLongInt, dtString, dtBoolean, dtBoolean, dtString};
    std::vector<CKTBRefParamInfo *> key;
    CKTBFieldSchema *pk = fields->insertField(0, fkPrimaryKey);
    pk->setFieldName(QStringLiteral("ID"));
    pk->setDataType(dtLongInt);
    for (int i = 0; i < 6; ++i) {
        CKTBFieldSchema *fs = fields->insertField(i + 1, fkNormalData);
        fs->setFieldName(QStringLiteral("F%1").arg(i));
        fs->setDataType(types[i]);
    }
    db->tableList()->add(table);
    table->Release();
    model->setMode(mLoading);
    for (int i = 0; i < 6; ++i) {
        CKTBRefParamInfo *ref = new CKTBRefParamInfo;
        ref->setSchema(table->schema());
        ref->setFieldSchema(fields->findField(QStringLiteral("F%1").arg(i)));
        key.push_back(ref);
    }
    CKTBRecord *r = table->createRecord();
    r->storeInteger(key[0]->fieldSchema(), 12);
    r->setNull(key[1]->fieldSchema(), true);
    r->storeString(key[2]->fieldSchema(), QStringLiteral("x"));
    r->storeBoolean(key[3]->fieldSchema(), 1);
    r->storeBoolean(key[4]->fieldSchema(), 0);
    r->storeString(key[5]->fieldSchema(), QString());
    KTBKeyValues values = encodeRecordKeyValues(r, key);
    EXPECT_EQ(values[1], nullptr);
    // A null text is encoded as no value at all, just like the field set to null.
    EXPECT_EQ(values[5], nullptr);
    // Six values are joined by five bars. Nulls become empty text, so the final bar stands before
    // the empty sixth value; booleans read 1 and 0.
    EXPECT_EQ(keyValuesText(key, values), QStringLiteral("12||x|1|0|"));
    std::vector<CKTBRefParamInfo *> first3(key.begin(), key.begin() + 3);
    // The values are freed with the same key list that encoded them, and before the variable is
    // overwritten by the shorter key's values.
    freeKeyValues(key, values);
    values = encodeRecordKeyValues(r, first3);
    EXPECT_EQ(keyValuesText(first3, values), QStringLiteral("12||x"));
    freeKeyValues(first3, values);
    r->Release();
    // first3 only copied pointers out of key, so deleting through key alone frees each reference
    // once.
    for (CKTBRefParamInfo *ref : key)
        delete ref;
    model->Release();
}
} // namespace

} // namespace ktbtablesearch_test
