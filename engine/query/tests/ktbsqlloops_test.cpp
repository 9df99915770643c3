// Loop variables that stand on their records, loops over views, table and record arrays, and the
// values that statements give to variables.
#include "ktbsqltestmodel.h"
#include "ktbforeignkeyschema.h"
#include "ktbcommandinterfaces.h"
#include "ktbvariables.h"
#include "ktbviewinterfaces.h"
#include "kxpinterfaces.h"

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbsqlloops_test {

using namespace ktbsqltest;
typedef std::vector<QString> Rows;

namespace {
const std::vector<Row> kRows = {{"a", 1, 1.5}, {"b", 2, 2.0}, {"c", 3, 0.5}};
}

TEST_F(SqlModel, LoopVariableReadsAndWritesItsRecord)
{
    build(kRows);
    // The script runs inside raised so that a failure shows up as its message in the check below,
    // before the sum is read.
    const Raised r = raised([&] {
        // @s must be set to 0 before the loop adds to it; the Qty values 1, 2 and 3 then give 0 +
        // 1 + 2 + 3 = 6, which the insert stores under the mark 'sum'.
        IKTBTable *t = sql("Declare @r : edtRecord; Declare @s : edtInteger; @s = 0; "
                           "for @r in (select Qty from T) do (@s = @s + @r.Qty); "
                           "insert into T (Cat, Qty) values ('sum', @s)");
        if (t)
            t->Release();
    });
    EXPECT_EQ(r.message, QString());
    EXPECT_EQ(select("select Qty from T where Cat = 'sum'"), (Rows{"6"}));
}
namespace {
// Runs a script that gives no result table; the message of its failure, empty when it ran.
QString run(SqlModel &m, const char *script)
{
    // Any table the script does return is released here, so callers can ignore it and compare only
    // the message.
    return raised([&] {
        if (IKTBTable *t = m.sql(script))
            t->Release();
    }).message;
}
} // namespace

TEST_F(SqlModel, LoopsOverViewsTablesAndArraysReachTheirRecords)
{
    // The table is built once and the cases run in order on it, so rows inserted by one are still
    // there for the next. The insert cases therefore mark their rows with a letter of their own
    // ('v', 'w', 'k') and select by it.
    build(kRows);
    // Each script ends with the select that shows what its loop did.
    const struct {
        const char *label;
        const char *script;
        // Rows as the closing select prints them, columns joined by '|'. The first case inserts
        // rows with Qty 2 and 3, which meet the view's own condition Qty > 1, yet two rows are
        // expected: the loop does not go on to the records it adds.
        Rows expected;
    } cases[] = {
        {"a created view, once per record",
         "Declare @r : edtRecord; for @r in (create view from T where Qty > 1) do "
         "(insert into T (Cat, Qty) values ('v', @r.Qty)); select Qty from T where Cat = 'v'",
         Rows{"2", "3"}},
        {"a view held by a variable",
         "Declare @v : edtView; Declare @r : edtRecord; @v = create view from T where Cat < 'c'; "
         "for @r in (@v) do (insert into T (Cat, Qty) values ('w', @r.Qty + 10)); select Qty from T where Cat = 'w'",
         Rows{"11", "12"}},
        {"the table itself, written through the variable",
         "Declare @r : edtRecord; for @r in (_Table) do (@r.Price = @r.Qty * 2); select Price from T where Cat = 'b'",
         Rows{"4"}},
        {"a table variable's records, written in the variable's table",
         "Declare @t : edtTable; Declare @r : edtRecord; @t = select Cat, Qty from T where Cat < 'c'; "
         "for @r in (@t) do (@r.Qty = @r.Qty - 1); select Cat, Qty from @t",
         Rows{"a|0", "b|1"}},
        {"a table array from create table",
         "Declare @a : edtTableDynArray; Declare @r : edtRecord; "
         "@a = create table Business.Copy select Cat, Qty from T where Cat = 'b'; "
         "for @r in (@a) do (insert into T (Cat, Qty) values ('k', @r.Qty)); select Qty from T where Cat = 'k'",
         Rows{"2"}},
    };
    for (const auto &c : cases) {
        // The comparison sits inside raised, so a script that fails is reported with its label and
        // the remaining cases still run.
        const Raised r = raised([&] { EXPECT_EQ(select(c.script), c.expected) << c.label; });
        EXPECT_EQ(r.message, QString()) << c.label;
    }
    // The table variable case lowered its own record of 'a' from 1 to 0; T must still hold 1,
    // unlike the loop over _Table, which writes to T itself.
    EXPECT_EQ(select("select Qty from T where Cat = 'a'"), (Rows{"1"})) << "a select's records are copies";
}

TEST_F(SqlModel, StatementResultsBecomeVariableValues)
{
    build(kRows);
    // Declared by the client, the variables outlive the scripts and show what they were given.
    IKTBVariable *tables = model->declareVariable(QStringLiteral("removedTables"), edtTableDynArray);
    IKTBVariable *databases = model->declareVariable(QStringLiteral("removedDatabases"), edtDatabaseDynArray);
    IKTBVariable *view = model->declareVariable(QStringLiteral("view"), edtView);
    // D2 gets two tables and D3 one, so that the removals below have lists of two to give back.
    EXPECT_EQ(run(*this, "create table D2.A select Cat from T; create table D2.B select Qty from T; "
                         "create table D3.C select Cat from T"),
              QString());
    EXPECT_EQ(run(*this, "@removedTables = remove table D2.A, D2.B"), QString());
    IKXPData *tablesValue = tables->value();
    // asPointer gives an untyped pointer, so the cast has to name the container that an
    // edtTableDynArray variable holds; the database array below uses a different one.
    auto *removed = static_cast<std::vector<CKTBTable *> *>(tablesValue->asPointer());
    tablesValue->Release(); // the variable keeps the value
    ASSERT_NE(removed, nullptr);
    // Checked with ASSERT because the lines below index element 1. The elements follow the order
    // of the statement: D2.A, then D2.B.
    ASSERT_EQ(removed->size(), 2u);
    EXPECT_EQ((*removed)[1]->name(), QStringLiteral("B"));
    EXPECT_EQ((*removed)[1]->recordCount(), 3) << "the value holds the removed table";

    EXPECT_EQ(run(*this, "@removedDatabases = remove database D2, D3"), QString());
    IKXPData *databasesValue = databases->value();
    auto *gone = static_cast<KInterfaceObjectList<CKTBDatabase *> *>(databasesValue->asPointer());
    databasesValue->Release();
    ASSERT_NE(gone, nullptr);
    ASSERT_EQ(gone->count(), 2);
    EXPECT_EQ((*gone)[1]->name(), QStringLiteral("D3"));
    // The database has left the model although the variable's list still reaches it by name.
    EXPECT_EQ(model->findDatabase(QStringLiteral("D3")), nullptr);

    EXPECT_EQ(run(*this, "@view = create view from T where Qty > 2"), QString());
    IKXPData *held = view->value();
    IUnknown *unknown = held->asInterface();
    IKTBView *asView = nullptr;
    ASSERT_NE(unknown, nullptr);
    // QueryInterface adds a reference of its own on success, so asView is released separately from
    // unknown and held.
    ASSERT_EQ(unknown->QueryInterface(IID_IKTBView, reinterpret_cast<void **>(&asView)), S_OK);
    // Only row c, with Qty 3, meets Qty > 2.
    EXPECT_EQ(asView->recordCount(), 1);
    asView->Release();
    unknown->Release();
    held->Release();
    for (IKTBVariable *v : {tables, databases, view})
        v->Release();
}

namespace {
// Database "Business": M (ID, Name, Rate), D (ID, MRef -> M, Qty, Note) and the property table
// P (Title).
struct RefModel : SqlModel {
    // Builds a table from name and type pairs and adds it to db. The field's name decides its
    // kind: "ID" becomes the primary key, "MRef" a foreign key to M, anything else plain data.
    CKTBTable *make(const char *name, int kind, const std::vector<std::pair<const char *, int>> &fields)
    {
        CKTBTable *t = db->tableList()->newTable(kind);
        t->setName(QString::fromLatin1(name));
        CKTBFieldSchemas *list = t->schema()->fieldSchemaList();
        for (const auto &f : fields) {
            const bool key = QByteArray(f.first) == "ID";
            const bool foreign = QByteArray(f.first) == "MRef";
            // The kind is given when the field is inserted, so it is worked out from the name
            // first; only a foreign key field is then cast to be given its master table.
            CKTBFieldSchema *fs = list->insertField(list->count(), key ? fkPrimaryKey : foreign ? fkForeignKey : fkNormalData);
            fs->setFieldName(QString::fromLatin1(f.first));
            fs->setDataType(f.second);
            if (foreign)
                dynamic_cast<CKTBForeignKeyFieldSchema *>(fs)->setMasterTableName(QStringLiteral("M"));
        }
        db->tableList()->add(t);
        // Drops the creating reference; the table list keeps the table alive, so the pointer
        // returned is borrowed and callers must not release it.
        t->Release();
        return t;
    }
    // Stores the named values in one record; fields that are not named stay null.
    static void put(CKTBTable *t, const std::vector<std::pair<const char *, QVariant>> &values)
    {
        // A property table that already has a record is written in place, other cases start a new
        // record.
        CKTBRecord *r = t->recordCount() > 0 && t->tableKind() == tkPropTable ? t->recordAt(0) : t->createRecord();
        for (const auto &v : values)
            r->storeVariant(t->schema()->fieldSchemaList()->findField(QString::fromLatin1(v.first)), v.second);
        // A record already in its table is neither attached again nor released, since no reference
        // was created for it here.
        if (r->ownerTable() && r->recNo64() >= 0)
            return;
        t->attachRecord(-1, r);
        r->Release();
    }
    void buildRefs()
    {
        // The schema is built in design mode, the rows are stored in loading mode, and the model
        // ends in operating mode for the scripts.
        model->setMode(mDesign);
        IKTBDatabase *d = model->New(QStringLiteral("Business"), QString());
        model->add(d);
        db = dynamic_cast<CKTBDatabase *>(d);
        d->Release();
        CKTBTable *m = make("M", tkNormalTable, {{"ID", dtLongInt}, {"Name", dtString}, {"Rate", dtDouble}});
        CKTBTable *det = make("D", tkNormalTable, {{"ID", dtLongInt}, {"MRef", dtLongInt}, {"Qty", dtLongInt}, {"Note", dtString}});
        CKTBTable *p = make("P", tkPropTable, {{"Title", dtString}});
        model->setMode(mLoading);
        put(m, {{"ID", 0}, {"Name", "steel"}, {"Rate", 2.0}});
        put(m, {{"ID", 1}, {"Name", "wood"}, {"Rate", 3.0}});
        put(det, {{"ID", 0}, {"MRef", 0}, {"Qty", 5}});
        put(det, {{"ID", 1}, {"MRef", 1}, {"Qty", 7}});
        // No MRef here, so the third record refers to no master and M.Name reads as null for it.
        put(det, {{"ID", 2}, {"Qty", 1}});
        put(p, {{"Title", "Site"}});
        model->setMode(mOperating);
        table = det;
    }
};
} // namespace

TEST_F(RefModel, ColumnsAndSetItemsFollowTheirReferences)
{
    buildRefs();
    // M.Name follows each record's MRef: 0 gives steel, 1 gives wood, and the null one prints "~".
    // P.Title has no reference to follow and gives the same "Site" on each row.
    EXPECT_EQ(select("select Qty, M.Name As MName, P.Title As Site from D"), (Rows{"5|steel|Site", "7|wood|Site", "1|~|Site"}));
    // An update gives no result table, hence the null. Qty > 1 takes the records with 5 and 7, so
    // the third keeps its null Note until the next update writes P.Title there.
    EXPECT_EQ(sql("update D set Note = M.Name where Qty > 1"), nullptr);
    EXPECT_EQ(select("select Note from D"), (Rows{"steel", "wood", "~"}));
    EXPECT_EQ(sql("update D set Note = P.Title where Qty = 1"), nullptr);
    EXPECT_EQ(select("select Note from D where Qty = 1"), (Rows{"Site"}));
}

TEST_F(SqlModel, GeneratedKeyNumbersTheRowsWithoutTakingTheTag)
{
    build(kRows);
    EXPECT_EQ(raised([&] { sql("select Cat from T where Qty > 1 into Business.Big"); }).message, QString());
    CKTBTable *big = db->findTable(QStringLiteral("Big"));
    ASSERT_NE(big, nullptr);
    // The generated key _ID comes after the selected column, which is why it is read at index 1
    // below.
    EXPECT_EQ(columns(big), QStringLiteral("Cat,_ID"));
    CKTBFieldSchema *key = big->schema()->fieldSchemaAt(1);
    EXPECT_EQ(key->fieldKind(), fkPrimaryKey);
    EXPECT_EQ(key->tag(), 0) << "the tag is the client's";
    // Numbering starts at 0 and follows the selected rows, not their place in T: b is T's second
    // row but gets 0.
    EXPECT_EQ(rows(big), (Rows{"b|0", "c|1"}));
}

// The constraint refuses the fifth record's new value: the update is one transaction, and the
// four records it changed before go back.
TEST_F(SqlModel, UpdateRefusedAtTheFifthRecordLeavesTheFirstFourUndone)
{
    model->setMode(mDesign);
    IKTBDatabase *d = model->New(QStringLiteral("Business"), QString());
    model->add(d);
    db = dynamic_cast<CKTBDatabase *>(d);
    d->Release();
    table = addTable(db, "T");
    CKTBFieldSchema *qty = table->schema()->fieldSchemaList()->findField(QStringLiteral("Qty"));
    // With 100 added, Qty 1 to 4 become 101 to 104 and pass; 5 becomes 105, which is not below
    // 105, so the fifth record is the first refused.
    qty->setConstraint(QStringLiteral("Qty < 105"));
    qty->setConstraintErrMsg(QStringLiteral("Qty too large"));
    model->setMode(mLoading);
    fill(table, {{"a", 1, 0}, {"b", 2, 0}, {"c", 3, 0}, {"d", 4, 0}, {"e", 5, 0}, {"f", 1, 0}});
    model->setMode(mOperating);
    // Empties the queue of commands left by the setup; otherwise the check after the update could
    // not tell them from commands of the update.
    while (model->canFetchCommand())
        model->fetchCommand()->Release();

    const Raised refused = raised([&] { sql("update T set Qty = Qty + 100"); });
    EXPECT_EQ(refused.message, QStringLiteral("Qty too large"));
    // The sixth record's new value, 101, would have passed, but it too keeps its old Qty.
    EXPECT_EQ(select("select Qty from T"), (Rows{"1", "2", "3", "4", "5", "1"}));
    EXPECT_FALSE(model->canFetchCommand()) << "nothing of the refused update reaches the client";
    EXPECT_EQ(model->updateCount(), 0);
}

} // namespace ktbsqlloops_test
