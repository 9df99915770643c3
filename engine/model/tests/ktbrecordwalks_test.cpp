// Reference walks, record lists built from references and routes through nested tables, on an
// operating model: Project <- Bill (a tree through Parent, nested Lines) <- Item.
#include "ktbdatabase.h"
#include "ktbengineinterfaces.h"
#include "ktbenginesvr.h"
#include "ktbfield.h"
#include "ktbfieldschema.h"
#include "ktbforeignkeyschema.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbpropertytable.h"
#include "ktbrecord.h"
#include "ktbrecordlist.h"
#include "ktbrecordlookups.h"
#include "ktbrefchecks.h"
#include "ktbschemalists.h"
#include "ktbsymbolrefs.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include "ktbrecordparser.h"
#include "ktbviewinterfaces.h"
#include "kxpinterfaces.h"
#include "kvnexception.h"
#include <functional>
#include <memory>
#include <vector>
#include <gtest/gtest.h>

#include "ktbmodelbuild.h"

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbrecordwalks_test {

namespace {
// Returns 0 when f ends without a KVNException, so a test can expect success and failure codes
// with one comparison. Exceptions of other types pass through.
int codeOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const KVNException &e) {
        return e.code();
    }
    return 0;
}

// Builds the whole model anew for each test, so a test may clear tables or change the mode without
// affecting the next one.
struct Walks : ::testing::Test, ModelBuild {
    CKTBTable *project = nullptr, *bill = nullptr, *item = nullptr, *tree = nullptr, *props = nullptr;
    CKTBTableSchema *lines = nullptr;

    // Defines all tables first, then switches the model to operating mode, then adds records,
    // masters before the details that refer to them.
    void SetUp() override
    {
        open(QStringLiteral("D"));
        project = table("Project");
        field(project->schema(), "Name", fkNormalData, dtString);
        bill = table("Bill");
        key(bill->schema(), "ProjectID", "Project");
        key(bill->schema(), "Parent", "Bill");
        // The nested field brings its own schema, and the line fields are added to that and not to
        // the bill's.
        lines = field(bill->schema(), "Lines", fkNestedTable, dtTable)->nestedTableSchema();
        field(lines, "ID", fkPrimaryKey, dtLongInt);
        field(lines, "Qty", fkNormalData, dtLongInt);
        item = table("Item");
        key(item->schema(), "BillID", "Bill");
        // Two keys to the same master make a route given only by table name ambiguous, which the
        // refusal test needs.
        tree = table("Tree");
        key(tree->schema(), "P1", "Tree");
        key(tree->schema(), "P2", "Tree");
        // The property table is created through its own class, so naming it and adding it to the
        // table list are done by hand here.
        CKTBPropTableClass cls;
        props = cls.createTable(db->tableList(), nullptr, nullptr);
        props->setName(QStringLiteral("Props"));
        field(props->schema(), "Title", fkNormalData, dtString);
        db->tableList()->add(props);
        model->setMode(mOperating);

        insert(project, {{"ID", 1, "Name", "P"}});
        // Bills 1 and 4 under nothing and 1; 2 under 1; 3 under 2.
        insert(bill, {{"ID", 1, "ProjectID", 1}, {"ID", 2, "ProjectID", 1, "Parent", 1},
                      {"ID", 3, "ProjectID", 1, "Parent", 2}, {"ID", 4, "ProjectID", 1, "Parent", 1}});
        insert(item, {{"ID", 1, "BillID", 2}, {"ID", 2, "BillID", 2}, {"ID", 3, "BillID", 3}});
        // Needs the bills to exist, since the lines table is reached through its bill record.
        // Bills 1 and 4 keep empty lines tables.
        insert(linesOf(2), {{"ID", 1, "Qty", 5}, {"ID", 2, "Qty", 6}});
        insert(linesOf(3), {{"ID", 1, "Qty", 7}});
    }
    void TearDown() override { close(); }

    // The master is given by name, so a table can name itself, as Parent does with Bill.
    static void key(CKTBTableSchema *schema, const char *name, const char *master)
    {
        auto *k = dynamic_cast<CKTBForeignKeyFieldSchema *>(field(schema, name, fkForeignKey, dtLongInt));
        k->setMasterTableName(QString::fromLatin1(master));
    }
    CKTBRecord *byID(CKTBTable *t, int id) { return t->findRecordByKey(QVariant(id)); }
    CKTBFieldSchema *fs(CKTBTableSchema *schema, const char *name)
    {
        return schema->fieldSchemaList()->findField(QString::fromLatin1(name));
    }
    // Each bill record holds a lines table of its own, so line ID 1 occurs under both bill 2 and
    // bill 3.
    CKTBTable *linesOf(int billID) { return byID(bill, billID)->nestedTable(fs(bill->schema(), "Lines")); }

    // "<table>:<id>" of each record, in list order.
    static QStringList names(IKTBRecordList *list)
    {
        QStringList out;
        CKTBRecordList *records = CKTBRecordList::fromInterface(list);
        for (int i = 0; i < records->size(); ++i)
            out << nameOf(records->recordAt(i));
        // Uses up the caller's reference: the list must not be touched after names() returns.
        list->Release();
        return out;
    }
    static QString nameOf(CKTBRecord *r)
    {
        CKTBTable *t = r->ownerTable();
        // A line is named after its owner, because line IDs repeat between bills: the second line
        // of bill 2 is "L2:2".
        const QString table = t->tableKind() == tkNestedTable ? QStringLiteral("L%1").arg(t->ownerRecord()->id())
                                                              : t->name();
        return table + QLatin1Char(':') + QString::number(r->id());
    }
    // A reference on schema with the given steps.
    static std::unique_ptr<CKTBRefInfo> ref(CKTBTableSchema *schema, const std::vector<CKTBSchemaDef *> &steps)
    {
        std::unique_ptr<CKTBRefInfo> r(new CKTBRefInfo);
        // The schema is the master end of the reference. The steps are given from the detail
        // towards it, and a null step leads from a nested record to its owner.
        r->setSchema(schema);
        for (CKTBSchemaDef *s : steps)
            r->addStep(s);
        return r;
    }
};
} // namespace

// With an empty path the route is found from the table name alone. Project 1 reaches the items
// through its bills: items 1 and 2 hang on bill 2 and item 3 on bill 3, both bills of that
// project.
TEST_F(Walks, RelatedRecordsFollowEveryRouteToTheRecord)
{
    struct Case {
        const char *what;
        CKTBTable *from;
        int id;
        const char *tableName;
        const char *path;
        // False takes direct children only, true goes on down the tree: bill 1 gives 2 and 4, and
        // with true also 3, which lies under 2.
        bool children;
        QStringList expected;
    } cases[] = {
        {"details through their key", bill, 2, "Item", "", false, {"Item:1", "Item:2"}},
        {"children through the one parent key", bill, 1, "Bill", "", false, {"Bill:2", "Bill:4"}},
        {"descendants once each", bill, 1, "Bill", "", true, {"Bill:2", "Bill:3", "Bill:4"}},
        {"two steps back", project, 1, "Item", "", false, {"Item:1", "Item:2", "Item:3"}},
        {"a path ending elsewhere gets the table appended", project, 1, "Item", "~BillID", false,
         {"Item:1", "Item:2", "Item:3"}},
        {"the lines a bill holds", bill, 2, "Bill.Lines", "", false, {"L2:1", "L2:2"}},
        {"lines through their owners", project, 1, "Bill.Lines", "", false, {"L2:1", "L2:2", "L3:1"}},
        {"no detail reaches a leaf", bill, 4, "Item", "", false, {}},
    };
    for (const Case &c : cases) {
        CKTBRecord *r = byID(c.from, c.id);
        // Stays null if the call throws, so the comparison below is skipped and nothing is
        // released.
        IKTBRecordList *list = nullptr;
        EXPECT_EQ(codeOf([&] {
                      list = r->relatedRecords(QString::fromLatin1(c.tableName), QString::fromLatin1(c.path),
                                               c.children);
                  }),
                  0)
            << c.what;
        if (list)
            EXPECT_EQ(names(list), c.expected) << c.what;
    }
}

TEST_F(Walks, RelatedRecordsRefuseWhatTheyCannotReach)
{
    struct Case {
        const char *tableName;
        CKTBTable *from;
        int code;
    } cases[] = {
        {"Nope", bill, -1},
        {"Bill.Name", bill, -1}, // not a nested-table field
        {"Project", project, 5039}, // no parent key
        {"Tree", tree, 5013},       // two parent keys
    };
    // The loop starts from record 0 of each table, and Tree has no records until now.
    insert(tree, {{"ID", 1}});
    for (const Case &c : cases) {
        CKTBRecord *r = c.from->recordAt(0);
        // Release only matters if a call succeeds against expectation; it keeps that list from
        // leaking.
        EXPECT_EQ(codeOf([&] { r->relatedRecords(QString::fromLatin1(c.tableName), QString(), false)->Release(); }),
                  c.code)
            << c.tableName;
    }
    // The loop has already required this call to throw, so only the message is checked here.
    try {
        bill->recordAt(0)->relatedRecords(QStringLiteral("Nope"), QString(), false);
    } catch (const KVNException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Table name Nope invalid"));
    }
}

TEST_F(Walks, RecordsByPathListTheMastersInStepOrder)
{
    // Item 3 sits on bill 3, whose parents are bill 2 and then bill 1, which has no parent. The
    // starting record itself is not listed.
    CKTBRecord *third = byID(item, 3);
    EXPECT_EQ(names(third->recordsByPath(QStringLiteral("~BillID"))), QStringList{"Bill:3"});
    EXPECT_EQ(names(third->recordsByPath(QStringLiteral("~BillID.~Parent.~Parent"))),
              (QStringList{"Bill:3", "Bill:2", "Bill:1"}));
    EXPECT_EQ(names(third->recordsByPath(QStringLiteral("~BillID.~ProjectID"))), (QStringList{"Bill:3", "Project:1"}));
    // A missing master ends the list.
    EXPECT_EQ(names(third->recordsByPath(QStringLiteral("~BillID.~Parent.~Parent.~Parent"))),
              (QStringList{"Bill:3", "Bill:2", "Bill:1"}));
}

TEST_F(Walks, RoutesThroughNestedTablesReachTheOwnersMasters)
{
    // The nested schema is a detail of its owner's schema, and of what that one details.
    IKTBTableSchemaList *masters = lines->masterTableSchemas();
    ASSERT_NE(masters, nullptr);
    // Only membership is checked; the order of the masters is left open.
    EXPECT_GE(masters->indexOf(static_cast<IKTBTableSchema *>(bill->schema())), 0);
    EXPECT_GE(masters->indexOf(static_cast<IKTBTableSchema *>(project->schema())), 0);
    masters->Release();

    CKTBRecord *line = linesOf(3)->recordAt(0);
    // Goes from the line to its owner, bill 3, and from there through ProjectID to project 1,
    // although the line has no key of its own.
    CKTBField *name = line->findFieldByPath(QStringLiteral("Project.Name"));
    ASSERT_NE(name, nullptr) << "a route from a nested table to its owner's master resolves";
    EXPECT_EQ(name->ownerRecord(), byID(project, 1));

    // The caller owns the reference that createRefInfo returns.
    std::unique_ptr<CKTBRefVarInfoEx> toProject(lines->createRefInfo(QStringLiteral("Project.Name")));
    ASSERT_NE(toProject, nullptr);
    // Asked of the table and not of a line: all lines share one owner, so the owner's master is
    // the same for the whole table.
    EXPECT_EQ(linesOf(3)->resolveRecord(toProject.get()), byID(project, 1));
    std::unique_ptr<CKTBRefInfo> own = ref(lines, {});
    EXPECT_EQ(refTableKind(lines, own.get()), 1);
    // A reference without steps means the table itself. No record is picked from it, even though
    // this table holds just one line.
    EXPECT_EQ(linesOf(3)->resolveRecord(own.get()), nullptr) << "kind 1 from a nested table";
}

TEST_F(Walks, RecordWalksGoBackAlongTheSteps)
{
    CKTBFieldSchema *billID = fs(item->schema(), "BillID");
    CKTBFieldSchema *parent = fs(bill->schema(), "Parent");
    std::unique_ptr<CKTBRefInfo> itemToBill = ref(bill->schema(), {billID});
    // The walk runs these steps backwards from the bill: first the bills whose Parent is the
    // start, then the items whose BillID is one of those.
    std::unique_ptr<CKTBRefInfo> itemToGrand = ref(bill->schema(), {billID, parent});
    std::unique_ptr<CKTBRefInfo> lineToBill = ref(bill->schema(), {nullptr});
    // Collects names until limit is reached. The limit 9 is more than any of these walks finds, so
    // it means no limit; only restricts the hits to one table, and null accepts all.
    auto walk = [&](CKTBRecord *r, CKTBRefInfo *reference, CKTBTableSchema *target, CKTBTable *only, int limit) {
        QStringList out;
        visitRefRecords(r, reference, target, only, [&](CKTBRecord *found) {
            out << nameOf(found);
            // The record is added before the count is tested, so a limit of 1 still yields one
            // name.
            return out.size() < limit;
        });
        return out;
    };
    EXPECT_EQ(walk(byID(bill, 2), itemToBill.get(), item->schema(), nullptr, 9), (QStringList{"Item:1", "Item:2"}));
    EXPECT_EQ(walk(byID(bill, 2), itemToBill.get(), item->schema(), nullptr, 1), QStringList{"Item:1"})
        << "false stops the walk";
    // Bill 1 has the children 2 and 4. Bill 2 brings items 1 and 2, bill 4 brings none, and item 3
    // is left out because its bill lies one level deeper.
    EXPECT_EQ(walk(byID(bill, 1), itemToGrand.get(), item->schema(), nullptr, 9), (QStringList{"Item:1", "Item:2"}));
    EXPECT_EQ(walk(byID(bill, 2), itemToBill.get(), item->schema(), bill, 9), QStringList{})
        << "another target table";
    EXPECT_EQ(walk(byID(bill, 3), lineToBill.get(), lines, nullptr, 9), QStringList{"L3:1"});
    // The lines of bill 3 are not in the lines table of bill 2, so the restriction leaves nothing.
    EXPECT_EQ(walk(byID(bill, 3), lineToBill.get(), lines, linesOf(2), 9), QStringList{});
    // Without steps the walk hands back the starting record itself.
    std::unique_ptr<CKTBRefInfo> self = ref(item->schema(), {});
    EXPECT_EQ(walk(byID(item, 3), self.get(), item->schema(), nullptr, 9), QStringList{"Item:3"});

    QStringList tables;
    // Hands over tables where the walks above hand over records: bill 2 holds a single lines
    // table.
    visitRefTables(byID(bill, 2), lineToBill.get(), lines, [&](CKTBTable *t) {
        tables << QStringLiteral("L%1").arg(t->ownerRecord()->id());
        return true;
    });
    EXPECT_EQ(tables, QStringList{"L2"});
}

TEST_F(Walks, TableWalksReachWholeTables)
{
    std::unique_ptr<CKTBRefInfo> own = ref(bill->schema(), {});
    // The reference only spans Bill to Project. With Item or the lines as target, the walk has to
    // go one level further down from the bills it finds.
    std::unique_ptr<CKTBRefInfo> viaKey = ref(project->schema(), {fs(bill->schema(), "ProjectID")});
    auto records = [&](CKTBTable *t, CKTBRefInfo *reference, CKTBTableSchema *target) {
        QStringList out;
        visitTableRefRecords(t, reference, target, nullptr, [&](CKTBRecord *r) {
            out << nameOf(r);
            return true;
        });
        return out;
    };
    EXPECT_EQ(records(bill, own.get(), bill->schema()), (QStringList{"Bill:1", "Bill:2", "Bill:3", "Bill:4"}));
    EXPECT_EQ(records(project, viaKey.get(), item->schema()), (QStringList{"Item:1", "Item:2", "Item:3"}));
    EXPECT_EQ(records(project, viaKey.get(), lines), (QStringList{"L2:1", "L2:2", "L3:1"}));
    std::unique_ptr<CKTBRefInfo> nestedOwn = ref(lines, {});
    EXPECT_EQ(records(linesOf(2), nestedOwn.get(), bill->schema()), QStringList{"Bill:2"})
        << "a nested table without steps reaches its owner record";

    QStringList tables;
    visitTableRefTables(project, viaKey.get(), lines, [&](CKTBTable *t) {
        tables << QString::number(t->ownerRecord()->id());
        // Returns false at the second table, so bills 3 and 4 are not visited. Bill 1 counts
        // although its lines table is empty.
        return tables.size() < 2;
    });
    EXPECT_EQ(tables, (QStringList{"1", "2"})) << "every bill holds a lines table; false stops";
}

TEST_F(Walks, APropertyRouteWithoutRecordReadsADetachedOne)
{
    std::unique_ptr<CKTBRefVarInfoEx> title(bill->schema()->createRefInfo(QStringLiteral("Props.Title")));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(refTableKind(bill->schema(), title.get()), 5);
    // SetUp inserts nothing into Props, yet it has a record once the model is operating.
    CKTBRecord *stored = props->recordAt(0);
    // No key leads from Bill to Props; the route reaches the table's record from any bill.
    EXPECT_EQ(bill->recordAt(0)->resolveRecord(title.get()), stored);
    // Only the loading level lets a property table lose its record.
    model->setMode(mLoading);
    props->clear();
    ASSERT_EQ(props->recordCount(), 0);
    CKTBRecord *standby = bill->recordAt(0)->resolveRecord(title.get());
    ASSERT_NE(standby, nullptr);
    // The number -1 shows that the record is not among the table's own.
    EXPECT_EQ(standby->recNo64(), -1);
    // Asking the table must give the same object as asking a record, so that repeated reads do not
    // each make a new one.
    EXPECT_EQ(bill->resolveRecord(title.get()), standby) << "the same record each time";
    EXPECT_EQ(props->recordCount(), 0) << "reading adds no record";
}

namespace {
// Accepts records with an even ID and refuses the others.
struct OddRefused : KInterfaceObject, IKTBFilterRecordEvent {
    K_FORWARD_IUNKNOWN(KInterfaceObject)
    void onFilterRecord(IKTBRecord *record, bool &accept) override { accept = record->id() % 2 == 0; }
};
} // namespace

TEST_F(Walks, RecordListsAskTheFilterEventForEachCandidate)
{
    auto *filter = new OddRefused;
    // The test keeps its own reference while the list is built and gives it back at the end.
    filter->AddRef();
    // The condition leaves bills 2, 3 and 4, and the event then refuses 3.
    EXPECT_EQ(names(bill->createRecordList(QStringLiteral("ID > 1"), filter)), (QStringList{"Bill:2", "Bill:4"}));
    EXPECT_EQ(names(bill->createRecordList(QString(), nullptr)).size(), 4);
    filter->Release();
}

TEST_F(Walks, ConditionsReadIntegerFieldsOfMasterRecords)
{
    // In the third condition item 3 goes to bill 3, then to bill 2, whose Parent is 1; items 1 and
    // 2 end at bill 1, which has no parent. In the last one 1 + 0.5 must stay 1.5: cut to a whole
    // number it would not be greater than 1.
    struct Case {
        const char *condition;
        QStringList expected;
    } cases[] = {
        {"~BillID.Parent = 1", {"Item:1", "Item:2"}},
        {"~BillID.Parent = 2", {"Item:3"}},
        {"~BillID.~Parent.Parent = 1", {"Item:3"}},
        {"~BillID.ProjectID + 0.5 > 1", {"Item:1", "Item:2", "Item:3"}},
    };
    for (const Case &c : cases) {
        IKTBRecordList *list = nullptr;
        EXPECT_EQ(codeOf([&] { list = item->createRecordList(QString::fromLatin1(c.condition), nullptr); }), 0)
            << c.condition;
        if (list)
            EXPECT_EQ(names(list), c.expected) << c.condition;
    }
}

TEST_F(Walks, RecordParsersEvaluateForRecordsOfTheirTable)
{
    // A condition of blanks alone gives no parser and raises nothing, so callers have to check for
    // null.
    EXPECT_EQ(bill->createRecordParser(QStringLiteral("   ")), nullptr);
    IKTBRecordParser *parser = bill->createRecordParser(QStringLiteral("ID * 2"));
    ASSERT_NE(parser, nullptr);
    // The result carries a reference that the caller releases. For bill 3 the value is 3 * 2 = 6.
    IKXPData *value = parser->evaluate(byID(bill, 3));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->asInteger(), 6);
    value->Release();
    // The parser is tied to the table that made it, so a record of Item is refused with a code and
    // not evaluated by its own ID.
    EXPECT_EQ(codeOf([&] { parser->evaluate(byID(item, 1)); }), 4085);
    parser->Release();
}

} // namespace ktbrecordwalks_test
