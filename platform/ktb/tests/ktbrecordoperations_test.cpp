// Record operations of the handles: insert and remove, copying between tables and records,
// record lists, the parser-build switch, and what null handles and absent names give.
#include "kfixturedescription.h"
#include "ktb/ktb.h"
#include <QStringList>
#include <gtest/gtest.h>

namespace ktbrecordoperations_test {

// Tests build a fresh model from this JSON text, so a change made in one never reaches another.
// Summary starts with three rows; Copy starts empty and has two of Summary's fields in another
// order and letter case. Results are often read back through codes, which lists the CostCode texts
// of a table or a record list in order, so one comparison checks both the count and the order.
const char *const kModel = R"({"models": {"m": {"databases": [{"name": "DB", "tables": [
  {"name": "Summary", "fields": [
    {"name": "SummaryID", "kind": "key"}, {"name": "CostCode", "type": "string"},
    {"name": "Amount", "type": "double"}, {"name": "RateType", "type": "integer"}],
   "columns": ["CostCode", "Amount", "RateType"],
   "rows": [["A", 10, 0], ["B", 20, 1], ["C", 30, 0]]},
  {"name": "Copy", "fields": [
    {"name": "CopyID", "kind": "key"}, {"name": "amount", "type": "double"},
    {"name": "COSTCODE", "type": "string"}, {"name": "Extra", "type": "string"}]}
]}]}}})";

KTBModel makeModel()
{
    QString error;
    KTBModel model = kfixture::modelFromText(QString::fromUtf8(kModel), QStringLiteral("m"), &error);
    // An EXPECT, because the ASSERT macros return without a value and cannot be used in a function
    // that returns one.
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return model;
}

QStringList codes(const KTBTable &table)
{
    QStringList out;
    for (int i = 0; i < table.recordCount(); ++i)
        out << table.records(i).asString(QStringLiteral("CostCode"));
    return out;
}

QStringList codes(const KTBRecordList &list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << list.records(i).asString(QStringLiteral("CostCode"));
    return out;
}

TEST(KtbRecordOperations, InsertAndRemoveKeepTheOrder)
{
    const KTBModel model = makeModel();
    const KTBTable summary = model.findTable(QStringLiteral("DB"), QStringLiteral("Summary"));
    // The cases run in turn on one table, so each expected list builds on the one before. The
    // index is the place the new record takes: 0 is the front, and 5, the record count by then, is
    // the end.
    const struct {
        int index;
        const char *code;
        QStringList expected;
    } cases[] = {{0, "first", {"first", "A", "B", "C"}},
                 {2, "middle", {"first", "A", "middle", "B", "C"}},
                 {5, "last", {"first", "A", "middle", "B", "C", "last"}}};
    for (const auto &c : cases) {
        KTBRecord record = summary.newRecord();
        record.setAsString(QStringLiteral("CostCode"), QString::fromUtf8(c.code));
        summary.insert(c.index, record);
        EXPECT_EQ(codes(summary), c.expected) << c.code;
        EXPECT_GT(record.id(), 0) << c.code;
    }
    // The order matters for the second call: it removes whatever stands first, which is still
    // "first" once "middle" is gone.
    summary.remove(summary.locate(QStringLiteral("CostCode"), QStringLiteral("middle")));
    summary.remove(summary.records(0));
    EXPECT_EQ(codes(summary), QStringList({"A", "B", "C", "last"}));
    // A record that is in the table already cannot go in twice.
    EXPECT_THROW(summary.insert(0, summary.records(1)), KVNException);
}

// Records appended together land as appended one by one would: in order, with the same keys;
// a batch holding a record that cannot go in adds none of them.
TEST(KtbRecordOperations, AppendRecordsAddsThemAsAppendDoes)
{
    // Two models from the same text start with the same keys, so records appended singly in one
    // and together in the other can be compared by id, row by row.
    const KTBModel one = makeModel();
    const KTBModel batch = makeModel();
    const KTBTable single = one.findTable(QStringLiteral("DB"), QStringLiteral("Summary"));
    const KTBTable summary = batch.findTable(QStringLiteral("DB"), QStringLiteral("Summary"));
    QVector<KTBRecord> records;
    for (const char *code : {"D", "E", "F"}) {
        KTBRecord alone = single.newRecord();
        alone.setAsString(QStringLiteral("CostCode"), QString::fromLatin1(code));
        single.append(alone);
        KTBRecord record = summary.newRecord();
        record.setAsString(QStringLiteral("CostCode"), QString::fromLatin1(code));
        records.append(record);
    }
    EXPECT_EQ(summary.appendRecords(records), 3);
    EXPECT_EQ(codes(summary), QStringList({"A", "B", "C", "D", "E", "F"}));
    for (int i = 0; i < summary.recordCount(); ++i)
        EXPECT_EQ(summary.records(i).id(), single.records(i).id()) << i;
    // The handle kept in the vector shows the key of the record now in the table.
    EXPECT_EQ(records.last().id(), summary.records(5).id());
    EXPECT_EQ(summary.appendRecords({}), 0);

    const KTBTable copy = batch.findTable(QStringLiteral("DB"), QStringLiteral("Copy"));
    KTBRecord fresh = summary.newRecord();
    fresh.setAsString(QStringLiteral("CostCode"), QStringLiteral("G"));
    // In the table already, of another table, with the key of the batch's first or of a record in
    // the table.
    KTBRecord twin = summary.newRecord();
    // fresh is not in the table at this point, so twin clashes only with the other record of its
    // own batch. taken clashes with C, which is in the table.
    twin.setAsInteger(QStringLiteral("SummaryID"), fresh.id());
    KTBRecord taken = summary.newRecord();
    taken.setAsInteger(QStringLiteral("SummaryID"), summary.records(2).id());
    // The good record comes first in each batch. Were records added one by one up to the wrong
    // one, G would be left behind and the list below would show it. As nothing is added, fresh can
    // serve in all four batches.
    for (const KTBRecord &wrong : {summary.records(0), copy.newRecord(), twin, taken})
        EXPECT_THROW(summary.appendRecords({fresh, wrong}), KVNException);
    EXPECT_EQ(codes(summary), QStringList({"A", "B", "C", "D", "E", "F"}));
}

TEST(KtbRecordOperations, CopiesMatchFieldsByNameWhateverTheirCase)
{
    const KTBModel model = makeModel();
    const KTBTable summary = model.findTable(QStringLiteral("DB"), QStringLiteral("Summary"));
    const KTBTable copy = model.findTable(QStringLiteral("db"), QStringLiteral("copy"));
    ASSERT_FALSE(copy.isNull());
    // Amount goes to amount and CostCode to COSTCODE. RateType has no counterpart in Copy, and
    // Extra has none in Summary; neither stops the copy. The result is the number of records
    // added.
    EXPECT_EQ(copy.appendFrom(summary), 3);
    ASSERT_EQ(copy.recordCount(), 3);
    EXPECT_EQ(copy.records(2).asString(QStringLiteral("costcode")), QStringLiteral("C"));
    EXPECT_DOUBLE_EQ(copy.records(1).asFloat(QStringLiteral("AMOUNT")), 20.0);

    // assign copies the values of one record into another of the same table.
    const KTBRecord target = summary.records(0);
    target.assign(summary.records(2));
    EXPECT_EQ(target.asString(QStringLiteral("CostCode")), QStringLiteral("C"));
    EXPECT_DOUBLE_EQ(target.asFloat(QStringLiteral("Amount")), 30.0);
    // assign overwrites the values of a record in place, so the table still has three records.
    EXPECT_EQ(summary.recordCount(), 3);
}

TEST(KtbRecordOperations, RecordListsAreFixedWhenMade)
{
    const KTBModel model = makeModel();
    const KTBTable summary = model.findTable(QStringLiteral("DB"), QStringLiteral("Summary"));
    // Names in a condition may be in any case, and an empty condition takes every record. In the
    // second case B (20, type 1) passes, while C has the amount but type 0. A condition that
    // nothing meets gives an empty list, not a null one.
    const struct {
        const char *condition;
        QStringList expected;
    } cases[] = {{"RateType=0", {"A", "C"}}, {"(amount > 15) and (ratetype = 1)", {"B"}}, {"", {"A", "B", "C"}},
                 {"Amount > 100", {}}};
    for (const auto &c : cases) {
        const KTBRecordList list = summary.createRecordList(QString::fromUtf8(c.condition));
        ASSERT_FALSE(list.isNull()) << c.condition;
        EXPECT_EQ(codes(list), c.expected) << c.condition;
    }
    const KTBRecordList zero = summary.createRecordList(QStringLiteral("RateType=0"));
    KTBRecord added = summary.newRecord();
    added.setAsString(QStringLiteral("CostCode"), QStringLiteral("D"));
    summary.append(added);
    // The list was made before D was appended and still holds its two records.
    EXPECT_EQ(codes(zero), QStringList({"A", "C"}));
    // A position past the end of a real list raises, unlike a null list, which gives a null
    // record.
    EXPECT_THROW(zero.records(2), KVNException);
}

TEST(KtbRecordOperations, DelayBuildParserSwitch)
{
    const KTBModel model = makeModel();
    EXPECT_FALSE(model.delayBuildParser());
    model.setDelayBuildParser(true);
    EXPECT_TRUE(model.delayBuildParser());
    model.setDelayBuildParser(false);
    EXPECT_FALSE(model.delayBuildParser());
    // The parsers are there again: an expression over the table still answers.
    EXPECT_EQ(model.findTable(QStringLiteral("DB"), QStringLiteral("Summary")).createRecordList(QStringLiteral("Amount>15")).count(), 2);
}

TEST(KtbRecordOperations, NullAndAbsentReadEmpty)
{
    const KTBModel none;
    // There is no model to keep the switch, so it still reads false afterwards.
    none.setDelayBuildParser(true);
    EXPECT_FALSE(none.delayBuildParser());
    const KTBTable noTable = none.findTable(QStringLiteral("DB"), QStringLiteral("Summary"));
    EXPECT_TRUE(noTable.isNull());
    EXPECT_EQ(noTable.recordCount(), 0);
    EXPECT_EQ(noTable.appendFrom(noTable), 0);
    // A null table gives a null list, whereas a real table with no matching record gives an empty
    // one.
    EXPECT_TRUE(noTable.createRecordList(QString()).isNull());
    EXPECT_EQ(KTBRecordList().count(), 0);
    EXPECT_TRUE(KTBRecordList().records(0).isNull());
    // These three calls only have to return without raising, though the table and the records are
    // null.
    noTable.insert(0, KTBRecord());
    noTable.remove(KTBRecord());
    KTBRecord().assign(KTBRecord());

    const KTBModel model = makeModel();
    // An absent table reads as one without records; an absent field gives a null field.
    const KTBTable absent = model.findTable(QStringLiteral("DB"), QStringLiteral("NoSuchTable"));
    EXPECT_EQ(absent.recordCount(), 0);
    const KTBRecord first = model.findTable(QStringLiteral("DB"), QStringLiteral("summary")).records(0);
    // An absent name gives a null field here, while "costcode" finds CostCode in spite of its
    // case.
    EXPECT_TRUE(first.findField(QStringLiteral("flb")).isNull());
    EXPECT_FALSE(first.findField(QStringLiteral("costcode")).isNull());
    EXPECT_EQ(first.asString(QStringLiteral("COSTCODE")), QStringLiteral("A"));
}

} // namespace ktbrecordoperations_test
