// A condition macro from the expression text of a computed field to its value, and back through
// the recalculation when the records it aggregates change.
#include "ktbrecalcfixture.h"
#include "ktbcontainers.h"
#include "ktbrefresh.h"
#include "ktbmacroconditionparser.h"
#include "ktbmacrodefs.h"
#include "ktbmacros.h"
#include "ktbparserfactory.h"
#include "ktbsymbolrefs.h"
#include "ktbtempproviders.h"
#include <algorithm>
#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbconditionmacroroad_test {

namespace {
// Total and Lines filter by the owning bill through ?ID. Big has no parameter, so each bill shows
// the same count over the whole Item table.
struct ConditionMacroRoad : ::testing::Test {
    RecalcModel m{{{"Bill",
                    {{"Total", fkCalc, dtDouble, "Item.Qty[BillID = ?ID].Sum"},
                     {"Lines", fkCalc, dtLongInt, "Item.Qty[BillID = ?ID].Count"},
                     {"Big", fkCalc, dtLongInt, "Item.Qty[Qty > 3].Count"}}},
                   {"Item", {{"BillID", fkForeignKey, dtLongInt, "Bill"}, {"Qty", fkNormalData, dtDouble}}}}};
    void SetUp() override
    {
        m.run();
        m.insert("Bill", {{}, {}});
        // The BillID values 0 and 1 match the first and second bill. Bill 0 therefore owns
        // quantities 2 and 3, bill 1 owns 4, and only that 4 passes Qty > 3.
        m.insert("Item", {{0, 2.0}, {0, 3.0}, {1, 4.0}});
    }
    CKTBRecord *bill(int row) { return m.table("Bill")->recordAt(row); }
    CKTBRecord *item(int row) { return m.table("Item")->recordAt(row); }
    QVariant value(int row, const char *field) { return bill(row)->fieldAsVariant(m.fs("Bill", field)); }
    // Total, Lines and Big of one bill.
    std::vector<double> values(int row)
    {
        return {value(row, "Total").toDouble(), value(row, "Lines").toDouble(), value(row, "Big").toDouble()};
    }
};
} // namespace

TEST_F(ConditionMacroRoad, ValuesComeFromTheAggregatedRecords)
{
    refreshAllValues(m.model);
    EXPECT_EQ(values(0), (std::vector<double>{5, 2, 1}));
    EXPECT_EQ(values(1), (std::vector<double>{4, 1, 1}));
    CKTBConditionMacroContainer *macros = m.context()->conditionMacros();
    EXPECT_NE(macros->find(m.table("Item")), nullptr) << "the macros run on the aggregated table";
    m.insert("Bill", {{}});
    refreshAllValues(m.model);
    // No item refers to the third bill, so its Sum and Count are 0, while Big still counts the 4
    // that belongs to bill 1.
    EXPECT_EQ(values(2), (std::vector<double>{0, 0, 1})) << "a new owner gets its own values";
    EXPECT_EQ(values(0), (std::vector<double>{5, 2, 1})) << "the others keep theirs";
}

// A change, insertion or deletion of an aggregated record reaches the macros' owners.
TEST_F(ConditionMacroRoad, ValuesFollowTheAggregatedRecords)
{
    // The one explicit refresh in this test. The steps below only change records and then read the
    // fields, so the new values must arrive through the recalculation that each change sets off.
    refreshAllValues(m.model);
    item(0)->setValue(QStringLiteral("Qty"), 10.0);
    // 10 + 3 = 13 over two lines. Big rises to 2 because both 10 and 4 now exceed 3.
    EXPECT_EQ(values(0), (std::vector<double>{13, 2, 2})) << "a changed value";

    // Moving the 4 to bill 0 gives 13 + 4 = 17 there and leaves bill 1 without lines. Big stays at
    // 2, as no quantity changed.
    item(2)->setValue(QStringLiteral("BillID"), 0);
    EXPECT_EQ(values(0), (std::vector<double>{17, 3, 2})) << "a record that joins the condition";
    EXPECT_EQ(values(1), (std::vector<double>{0, 0, 2})) << "and leaves the other bill's";

    // Takes out the 10, so 3 + 4 = 7 remain for bill 0 and only the 4 still exceeds 3.
    m.model->deleteRecords(QVector<CKTBRecord *>{item(0)});
    EXPECT_EQ(values(0), (std::vector<double>{7, 2, 1})) << "a deleted record";
    m.insert("Item", {{1, 1.0}});
    EXPECT_EQ(values(1), (std::vector<double>{1, 1, 1})) << "an inserted record";
}

TEST_F(ConditionMacroRoad, AMacroOverAnotherTableRunsOnThatTableForEachOwner)
{
    CKTBTableSchema *items = m.table("Item")->schema();
    // The condition gets two schemas: Item, whose records it filters, and Bill, the owner's table,
    // where ?ID takes its value.
    CKTBMacroConditionParser *condition = CKTBParserFactory::createSchemaMacroConditionParser(
        QStringLiteral("BillID = ?ID"), true, true, items, m.table("Bill")->schema());
    std::unique_ptr<CKTBRefConditionMacroInfo> ref(new CKTBRefConditionMacroInfo);
    ref->setDefinition(new CKTBConditionMacroDef(m.fs("Item", "Qty"), condition, maSum));
    ref->setSchema(items);
    CKTBTempProviderHold hold(m.context()->tempProviders());
    // Starts as true so that the check below proves the call wrote false for a newly made macro.
    bool existed = true;
    CKTBMacro *first = findOrCreateConditionMacro(m.context(), bill(0), nullptr, ref.get(), existed);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(existed);
    EXPECT_EQ(first->tableObject(), m.table("Item"));
    EXPECT_EQ(static_cast<IKTBProvider *>(first)->asFloat(), 5.0);
    // Asking again for bill 0 must return the same object, not an equal copy, so the pointers are
    // compared.
    EXPECT_EQ(findOrCreateConditionMacro(m.context(), bill(0), nullptr, ref.get(), existed), first);
    EXPECT_TRUE(existed) << "the same owner, definition and parameter values";
    // The definition is unchanged, but ?ID is now 1 instead of 0, which is enough to need a macro
    // of its own.
    CKTBMacro *second = findOrCreateConditionMacro(m.context(), bill(1), nullptr, ref.get(), existed);
    EXPECT_FALSE(existed);
    ASSERT_NE(second, first);
    EXPECT_EQ(static_cast<IKTBProvider *>(second)->asFloat(), 4.0);
}



// What insertion and deletion do to the macros themselves, without the fields that read them.
TEST_F(ConditionMacroRoad, RecordsJoinTheMacrosTheyMatchWhenInsertedAndLeaveThemWhenDeleted)
{
    CKTBTableSchema *items = m.table("Item")->schema();
    CKTBMacroConditionParser *condition = CKTBParserFactory::createSchemaMacroConditionParser(
        QStringLiteral("BillID = ?ID"), true, true, items, m.table("Bill")->schema());
    std::unique_ptr<CKTBRefConditionMacroInfo> ref(new CKTBRefConditionMacroInfo);
    ref->setDefinition(new CKTBConditionMacroDef(m.fs("Item", "Qty"), condition, maSum));
    ref->setSchema(items);
    CKTBMacro *sums[2];
    {
        CKTBTempProviderHold hold(m.context()->tempProviders());
        bool existed = false;
        for (int owner = 0; owner < 2; ++owner) {
            sums[owner] = findOrCreateConditionMacro(m.context(), bill(owner), nullptr, ref.get(), existed);
            ASSERT_NE(sums[owner], nullptr);
            // Taken while the hold is still in scope, because the sums are used after this block
            // ends. The loop at the end of the test gives each one back.
            sums[owner]->acquire();
        }
    }
    auto sum = [&](int owner) { return static_cast<IKTBProvider *>(sums[owner])->asFloat(); };
    // A record without a detail list counts as held by no macro. The search uses the macro's
    // IKTBProvider pointer.
    auto holds = [&](CKTBRecord *r, int owner) {
        CKTBRecordDetailList *list = r->detailList();
        return list && list->indexOf(static_cast<IKTBProvider *>(sums[owner])) >= 0;
    };
    ASSERT_EQ(sum(0), 5.0);
    ASSERT_EQ(sum(1), 4.0);

    // These become rows 3, 4 and 5. The sums go to 5 + 6 = 11 and 4 + 1 = 5, and the empty record
    // adds to neither.
    m.insert("Item", {{0, 6.0}, {1, 1.0}, {}});
    EXPECT_EQ(sum(0), 11.0) << "inserted records join the sum they match";
    EXPECT_EQ(sum(1), 5.0);
    EXPECT_TRUE(holds(item(3), 0));
    EXPECT_FALSE(holds(item(3), 1));
    EXPECT_TRUE(holds(item(4), 1));
    EXPECT_FALSE(holds(item(5), 0) || holds(item(5), 1)) << "a record that matches neither";

    // Removes quantity 2, so 11 - 2 = 9, and the rows behind it move up by one.
    m.model->deleteRecords(QVector<CKTBRecord *>{item(0)});
    EXPECT_EQ(sum(0), 9.0) << "a deleted record leaves, also from a macro made after it joined";
    EXPECT_EQ(sum(1), 5.0);
    // After the move, rows 2 and 3 are the inserted 6 and 1, giving 9 - 6 = 3 and 5 - 1 = 4. Both
    // pointers are fetched before the call, so the row numbers refer to the same state.
    m.model->deleteRecords(QVector<CKTBRecord *>{item(2), item(3)});
    EXPECT_EQ(sum(0), 3.0) << "a batch";
    EXPECT_EQ(sum(1), 4.0);
    for (CKTBMacro *macro : sums)
        macro->release();
}

} // namespace ktbconditionmacroroad_test
