/*
 * Runs statements that change a model and reads the outcome back with selects, record counts or
 * schema lookups. Tests start from the same three rows, loaded by build(), and statements within a
 * test build on each other, so their order matters. A change statement gives a null result from
 * sql(), and raised() captures the message and code of a refused one.
 */
#include "ktbsqltestmodel.h"
#include "ktbcommandinterfaces.h"
#include "ktbextprops.h"

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbsqlchanges_test {

using namespace ktbsqltest;
// One string per record, its field values joined by a bar, as in "d|7".
typedef std::vector<QString> Rows;

namespace {
const std::vector<Row> kRows = {{"a", 1, 1.5}, {"b", 2, 2.0}, {"c", 3, 0.5}};
}

TEST_F(SqlModel, InsertFillsFieldsAndChecksCounts)
{
    build(kRows);
    EXPECT_EQ(sql("insert into T (Cat, Qty) values ('d', 7)"), nullptr);
    EXPECT_EQ(select("select Cat, Qty from T where Qty = 7"), (Rows{"d|7"}));
    // Without a field list the values follow the table's own field order, key included, so four
    // are needed and the three in the next insert are refused.
    EXPECT_EQ(sql("insert into T values (9, 'e', 8, 2.5)"), nullptr);
    EXPECT_EQ(select("select * from T where Qty = 8"), (Rows{"9|e|8|2.5"}));
    EXPECT_EQ(raised([&] { sql("insert into T values (10, 'f', 8)"); }).message,
              QStringLiteral("Field name does not match with number of field value"));
    EXPECT_EQ(raised([&] { sql("insert into T (Nope) values (1)"); }).message,
              QStringLiteral("Invalid Edit Field Name[Nope] of Table[T]"));
    // Three rows plus two good inserts make 5; the refused ones left nothing behind.
    EXPECT_EQ(table->recordCount(), 5);
    // Source and target are the same table. Qty < 3 matches a and b, so exactly two rows are
    // added, and the copies are not picked up again.
    EXPECT_EQ(sql("insert into T select Cat, Qty from T where Qty < 3"), nullptr);
    EXPECT_EQ(table->recordCount(), 7);
}

TEST_F(SqlModel, UpdateAppliesItemsInOrderAndDeleteRemoves)
{
    build(kRows);
    EXPECT_EQ(sql("update T set Qty = 10 where Cat = 'b'"), nullptr);
    EXPECT_EQ(select("select Qty from T"), (Rows{"1", "10", "3"}));
    // Price accepts the whole numbers of Qty, but the reverse below is refused by type, even
    // though the prices are 1, 10 and 3 at that point.
    EXPECT_EQ(sql("update T set Price = Qty, Cat = 'z'"), nullptr);
    EXPECT_EQ(select("select Cat, Qty, Price from T"), (Rows{"z|1|1", "z|10|10", "z|3|3"}));
    EXPECT_EQ(raised([&] { sql("update T set Qty = Price"); }).message, QStringLiteral("Data type does not match"));
    EXPECT_EQ(raised([&] { sql("update T set Nope = 1"); }).message,
              QStringLiteral("Invalid Edit Field Name[Nope] of Table[T]"));
    EXPECT_EQ(raised([&] { sql("update T set Qty = 'x'"); }).message, QStringLiteral("Data type does not match"));
    // None of the refused updates changed a row.
    EXPECT_EQ(select("select Qty from T"), (Rows{"1", "10", "3"}));
    EXPECT_EQ(sql("delete from T where Qty > 2"), nullptr);
    EXPECT_EQ(select("select Cat from T"), (Rows{"z"}));
    EXPECT_EQ(sql("delete from T"), nullptr);
    EXPECT_EQ(table->recordCount(), 0);
}

TEST_F(SqlModel, UpdateIsUndoneAsOneCommand)
{
    build(kRows);
    // Commands left over from build() are drained first, so that the next one fetched belongs to
    // the update.
    while (model->canFetchCommand())
        model->fetchCommand()->Release();
    EXPECT_EQ(sql("update T set Qty = Qty + 100"), nullptr);
    EXPECT_EQ(select("select Qty from T"), (Rows{"101", "102", "103"}));
    ASSERT_TRUE(model->canFetchCommand());
    IKTBCommand *command = model->fetchCommand();
    // A single undo restores all three rows, which shows that the update was recorded as one
    // command.
    command->undo();
    EXPECT_EQ(select("select Qty from T"), (Rows{"1", "2", "3"}));
    command->Release();
}

TEST_F(SqlModel, TableStatementsCreateAndRemove)
{
    build(kRows);
    EXPECT_EQ(raised([&] { sql("create table D3.N (ID:[FieldKind=fkPrimaryKey; DataType=dtLongInt], "
                  "Name:[FieldKind=fkNormalData; DataType=dtString; StrLength=20; Colour=red])"); }).message,
              QString());
    CKTBDatabase *d3 = model->findDatabase(QStringLiteral("D3"));
    ASSERT_NE(d3, nullptr);
    CKTBTable *n = d3->findTable(QStringLiteral("N"));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(columns(n), QStringLiteral("ID,Name"));
    CKTBFieldSchema *name = n->schema()->fieldSchemaAt(1);
    EXPECT_EQ(name->strLength(), 20);
    // StrLength is a known schema property, whereas Colour is not and is kept as an extended
    // property with its text.
    ASSERT_NE(name->extPropDefsObject()->find(QStringLiteral("Colour")), nullptr);
    EXPECT_EQ(name->extPropDefsObject()->find(QStringLiteral("Colour"))->value(), QStringLiteral("red"));

    EXPECT_EQ(raised([&] { sql("create table Business.Copy select Cat, Qty from T"); }).message, QString());
    CKTBTable *copy = db->findTable(QStringLiteral("Copy"));
    ASSERT_NE(copy, nullptr);
    // The select names no key field, and the new table gets an _ID column behind the selected
    // ones.
    EXPECT_EQ(columns(copy), QStringLiteral("Cat,Qty,_ID"));
    EXPECT_EQ(rows(copy).size(), 3u);

    EXPECT_EQ(sql("remove table Business.Copy"), nullptr);
    EXPECT_EQ(db->findTable(QStringLiteral("Copy")), nullptr);
    // Naming the same database twice is refused with code 1001.
    EXPECT_EQ(raised([&] { sql("remove database D3, D3"); }).code, 1001);
}

} // namespace ktbsqlchanges_test
