// Data stores over the Orders/Lines fixture: tables named after their sources, relations found
// and derived without regard to case, index errors, and the tables' own state: current record
// and group, the root group, indexed fields, records with data and the null-value cache.
#include "krtdatastore.h"
#include "krtdatawithrecord.h"
#include "krtdatawithrecordgroup.h"
#include "krtdbhelp.h"
#include "krterrors.h"
#include "krtgroup.h"
#include "krtmemorydatasource.h"
#include "krttable.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>

namespace krtdatastore_test {

// Runs the call and returns the text of the KRTException it throws. Without a throw the result is
// an empty string, so comparing with a non-empty text also proves that the call raised.
QString raised(const std::function<void()> &call)
{
    try {
        call();
    } catch (const KRTException &e) {
        return e.message();
    }
    return QString();
}

// A store holding the fixture's two sources under their own names; the store holds the only
// references left.
struct FixtureStore {
    CKRTDataStore *store = new CKRTDataStore;
    KRTMemoryDataSource *orders = krtfixture::orders();
    KRTMemoryDataSource *lines = krtfixture::lines();
    FixtureStore()
    {
        // This reference is the one the destructor gives back, so the store lives as long as the
        // fixture does.
        store->AddRef();
        store->add(orders, QString(), QString());
        store->add(lines, QString(), QString());
        // The sources are released only after add() has given the store's tables their own
        // references. From here on orders and lines are borrowed pointers: they can be used while
        // the tables exist, but not after store->clear().
        orders->Release();
        lines->Release();
    }
    ~FixtureStore() { store->Release(); }
    CKRTTable *table(const char *name) const { return store->tableByName(name); }
};

TEST(ReportDataStore, AddNamesTablesAfterSourcesAndRefusesTakenNames)
{
    CKRTDataStore store;
    // The store is on the stack, so this reference is not given back by a Release. It keeps
    // balanced AddRef and Release pairs made during the test from bringing the count down to zero.
    store.AddRef();
    KRTMemoryDataSource *orders = krtfixture::orders();
    orders->setDisplayName(QStringLiteral("订单"));
    // With both names empty, the table takes its name and its display name from the source.
    store.add(orders, QString(), QString());
    EXPECT_EQ(store.tableAt(0)->name(), "Orders");
    EXPECT_EQ(store.tableAt(0)->displayName(), QStringLiteral("订单"));

    // Only the case differs from the existing "Orders", yet the name counts as taken. The message
    // quotes the name as it was passed, and the count of 1 checked next shows that the refused
    // table was not appended.
    EXPECT_EQ(raised([&] { store.add(orders, QStringLiteral("orders"), QStringLiteral("x")); }),
              QStringLiteral("已经存在表orders,报表定义中表名不能重复"));
    EXPECT_EQ(store.count(), 1);
    // The same source may stand behind a second table as long as the table name is free. An
    // explicit display name wins over the one set on the source.
    store.add(orders, QStringLiteral("Again"), QStringLiteral("Shown"));
    EXPECT_EQ(store.tableAt(1)->displayName(), "Shown");

    // itemByName() hands out a reference that the caller must release, while tableAt() lends its
    // pointer. The cast brings both to the interface type, so that the comparison is between like
    // pointers.
    IKRTTable *found = store.itemByName(QStringLiteral("ORDERS"));
    EXPECT_EQ(found, static_cast<IKRTTable *>(store.tableAt(0)));
    found->Release();
    EXPECT_EQ(store.itemByName(QStringLiteral("Nothing")), nullptr);
    EXPECT_EQ(store.indexOf(QStringLiteral("again")), 1);
    EXPECT_EQ(store.indexOf(QStringLiteral("Nothing")), -1);
    store.clear();
    // Only the fixture's own reference is left: the tables let go of theirs.
    EXPECT_EQ(orders->refCount(), 1);
    orders->Release();
}

TEST(ReportDataStore, RelationsDifferingOnlyInCaseCountOnce)
{
    CKRTDataStore store;
    store.AddRef();
    // Each addRelation() call returns a reference to be released, even when it finds an existing
    // relation. Here a and b are one object with two references to give back, and its names keep
    // the spelling of the first call.
    IKRTDataSourceRelation *a = store.addRelation("Orders", "Lines", "ID", "OrderID");
    IKRTDataSourceRelation *b = store.addRelation("ORDERS", "lines", "id", "orderid");
    EXPECT_EQ(a, b);
    EXPECT_EQ(store.relationCount(), 1);
    EXPECT_EQ(a->parent(), "Orders");
    EXPECT_EQ(a->childKey(), "OrderID");
    a->Release();
    b->Release();
    // One differing key is enough for a new relation: parent, child and parent key are the same as
    // before, but the child key is Other.
    IKRTDataSourceRelation *other = store.addRelation("Orders", "Lines", "ID", "Other");
    EXPECT_NE(other, a);
    other->Release();
    EXPECT_EQ(store.relationCount(), 2);
}

TEST(ReportDataStore, DetailTablesFollowRelationsInOrder)
{
    FixtureStore f;
    CKRTDataStore &store = *f.store;
    // A relation may name a child that has no table in the store. It still takes its place in the
    // order, which the lookups below depend on. The returned reference is not needed, so it is
    // released at once.
    store.addRelation("Orders", "Missing", "Code", "OrderCode")->Release();
    store.addRelation("Orders", "Lines", "ID", "OrderID")->Release();

    // An empty key takes the first relation of the parent, whose child names no table.
    EXPECT_EQ(store.detailTableOf("orders", QString()), nullptr);
    // The key "id" passes over the first relation, whose parent key is Code, and reaches the
    // second one, which leads to Lines.
    EXPECT_EQ(store.detailTableOf("orders", "id"), f.table("Lines"));
    EXPECT_EQ(store.detailTableOf("Lines", QString()), nullptr);
    EXPECT_EQ(store.masterTableOf("LINES", "OrderID"), f.table("Orders"));
    EXPECT_EQ(store.masterTableOf("Lines", "Qty"), nullptr);

    // With an empty key the list has one entry for each relation of the parent, and a child
    // without a table gives a null entry instead of being skipped. Callers must therefore check
    // entries before using them. Asking for the key ID leaves only the Lines entry.
    const auto details = store.detailTables("Orders", QString());
    ASSERT_EQ(details->count(), 2);
    EXPECT_EQ((*details)[0], nullptr);
    EXPECT_EQ((*details)[1], f.table("Lines"));
    EXPECT_EQ(store.detailTables("Orders", "ID")->count(), 1);

    // The direction matters: the parent comes first, so the swapped names find nothing.
    EXPECT_EQ(store.findRelation("orders", "lines"), store.relationAt(1));
    EXPECT_EQ(store.findRelation("Lines", "Orders"), nullptr);
}

TEST(ReportDataStore, AutoFillRelationDerivesForeignKeysOnce)
{
    FixtureStore f;
    // A foreign key to a source without a primary key gives nothing.
    KRTMemoryDataSource *plain = new KRTMemoryDataSource("Plain");
    plain->addField("Text", rfkData, rdtString);
    KRTMemoryDataSource *notes = new KRTMemoryDataSource("Notes");
    // The reference is written "plain" while the source is called Plain. The names match without
    // case, so what rules the relation out is the missing primary key.
    notes->addField("PlainRef", rfkForeignKey, rdtInteger, "plain");
    f.store->add(plain, QString(), QString());
    f.store->add(notes, QString(), QString());
    plain->Release();
    notes->Release();

    f.store->autoFillRelation();
    // Four tables give two relations. PID in Orders refers to Orders itself and OrderID in Lines
    // refers to Orders; both use the parent's primary key ID.
    ASSERT_EQ(f.store->relationCount(), 2);
    struct Want {
        const char *parent, *child, *parentKey, *childKey;
    } wants[] = {{"Orders", "Orders", "ID", "PID"}, {"Orders", "Lines", "ID", "OrderID"}};
    for (int i = 0; i < 2; ++i) {
        CKRTDataSourceRelation *r = f.store->relationAt(i);
        EXPECT_EQ(r->parent(), wants[i].parent);
        EXPECT_EQ(r->child(), wants[i].child);
        EXPECT_EQ(r->parentKey(), wants[i].parentKey);
        EXPECT_EQ(r->childKey(), wants[i].childKey);
    }
    // A second run derives the same two relations again and must find them already present,
    // leaving the count at 2.
    f.store->autoFillRelation();
    EXPECT_EQ(f.store->relationCount(), 2);
}

TEST(ReportDataStore, IndexErrorsRaiseTheirTexts)
{
    FixtureStore f;
    // The fixture has two tables, and this adds one relation. So 2 is the first invalid table
    // index and 1 the first invalid relation index in the cases below.
    f.store->addRelation("Orders", "Lines", "ID", "OrderID")->Release();
    const QString outOfRange = QStringLiteral("获取元素信息时发生访问越界！");
    const QString nullObject = QStringLiteral("不能访问一个为空的对象！");
    // Delete reports a null object where the accessors report an index out of range, so each case
    // carries its own expected text.
    struct Case {
        const char *what;
        std::function<void()> call;
        QString want;
    } cases[] = {
        {"Delete(count)", [&] { f.store->Delete(2); }, nullObject},
        {"Delete(-1)", [&] { f.store->Delete(-1); }, nullObject},
        {"items(-1)", [&] { f.store->items(-1); }, outOfRange},
        {"items(count)", [&] { f.store->items(2); }, outOfRange},
        {"relations(1)", [&] { f.store->relations(1); }, outOfRange},
        {"tableAt(5)", [&] { f.store->tableAt(5); }, outOfRange},
        {"relationAt(-1)", [&] { f.store->relationAt(-1); }, outOfRange},
    };
    for (const Case &c : cases)
        EXPECT_EQ(raised(c.call), c.want) << c.what;
    // The failed deletions must not have removed a table.
    EXPECT_EQ(f.store->count(), 2);
}

TEST(ReportDataStore, ClearDropsTablesAndTheirNullValuesButKeepsRelations)
{
    FixtureStore f;
    f.store->autoFillRelation();
    // Registration makes the null values available under the table names. CKRTDBHelp is a single
    // shared instance that outlives this store, so clear() has to drop the entries along with the
    // tables.
    CKRTDBHelp::instance().registerStore(f.store);
    ASSERT_NE(CKRTDBHelp::instance().nullValue("orders", rdtString), nullptr);
    f.store->clear();
    EXPECT_EQ(f.store->count(), 0);
    EXPECT_EQ(f.store->relationCount(), 2);
    EXPECT_EQ(CKRTDBHelp::instance().nullValue("Orders", rdtString), nullptr);
    EXPECT_EQ(CKRTDBHelp::instance().nullGroup("Lines", rdtInteger), nullptr);
    // Clearing a store that is already empty is allowed and changes nothing.
    f.store->clear();
    EXPECT_EQ(f.store->count(), 0);
}

TEST(ReportDataStore, ResetTablesClearsTheEvaluationState)
{
    FixtureStore f;
    CKRTTable *orders = f.table("Orders");
    CKRTGroup *root = orders->rootGroupObj();
    // The root group also serves as the current group here. The reset must cut only the link to it
    // as the current group and keep the root group object itself, which the last check compares by
    // pointer.
    orders->setCurGroupObj(root);
    orders->setCurRecordObj(new CKRTDataWithRecord(orders, f.orders->recordObjs(0), nullptr));
    orders->groups().append(new CKRTGroup(orders));
    f.store->resetTables();
    EXPECT_EQ(orders->curGroupObj(), nullptr);
    EXPECT_EQ(orders->curRecordObj(), nullptr);
    EXPECT_TRUE(orders->groups().isEmpty());
    EXPECT_EQ(orders->rootGroupObj(), root);
}

// The fixture end to end: relate, group and index the lines, find a run of equal keys, sort the
// orders and arrange them as their ID/PID tree.
TEST(ReportDataStore, FixtureRelatesGroupsIndexesAndSortsAsATree)
{
    FixtureStore f;
    f.store->autoFillRelation();
    CKRTTable *orders = f.table("Orders");
    // PID makes Orders its own detail, ahead of Lines.
    const auto details = f.store->detailTables("Orders", "ID");
    ASSERT_EQ(details->count(), 2);
    EXPECT_EQ((*details)[0], orders);
    CKRTTable *lines = (*details)[1];
    ASSERT_EQ(lines, f.table("Lines"));
    ASSERT_NE(f.store->findRelation("Orders", "Lines"), nullptr);
    EXPECT_EQ(f.store->masterTableOf("Lines", "OrderID"), orders);

    // The field is listed before buildIndexFiles() runs, since the index looked up below is the
    // one for this listed field.
    lines->addIndexedFieldName("OrderID");
    CKRTGroup *all = lines->rootGroupObj();
    ASSERT_EQ(all->recordCount(), 4);
    all->buildIndexFiles();
    CKRTGroupIndexFile *byOrder = all->findIndexFile(f.lines->fieldSchemasByNameObj("OrderID"));
    ASSERT_NE(byOrder, nullptr);
    int first = -1, last = -1;
    // The second argument picks the end of the run of equal keys: 0 gives its first position and 1
    // its last. Two lines have OrderID 1, so last is first + 1.
    ASSERT_TRUE(byOrder->findInteger(1, 0, first));
    ASSERT_TRUE(byOrder->findInteger(1, 1, last));
    EXPECT_EQ(last - first, 1);
    CKRTFieldSchema *qty = f.lines->fieldSchemasByNameObj("Qty");
    QList<int> quantities;
    for (int i = first; i <= last; ++i)
        quantities << byOrder->recordAt(i)->asInteger(qty);
    // The order of records within a run of equal keys is not part of what is tested, so the
    // quantities are sorted before the comparison.
    std::sort(quantities.begin(), quantities.end());
    EXPECT_EQ(quantities, QList<int>({2, 3}));

    CKRTDataWithRecordGroup list(orders, "Amount DESC;ID=PID");
    for (int i = 0; i < orders->recordCount(); ++i)
        list.addRecord(new CKRTDataWithRecord(orders, f.orders->recordObjs(i), nullptr));
    list.sort();
    CKRTFieldSchema *id = f.orders->fieldSchemasByNameObj("ID");
    QList<int> ids, levels;
    for (int i = 0; i < list.count(); ++i) {
        ids << list.recordAt(i)->asInteger(id);
        levels << list.recordAt(i)->level();
    }
    // The roots 1, 2 and 4 stand in descending Amount, and order 3 follows its parent 1 directly
    // at level 1, whatever its own amount is.
    EXPECT_EQ(ids, QList<int>({1, 3, 2, 4}));
    EXPECT_EQ(levels, QList<int>({0, 1, 0, 0}));
    EXPECT_EQ(list.recordAt(1)->parentRecord(), list.recordAt(0));
}

TEST(ReportDataStoreTable, RootGroupIsMadeOnDemandAndKept)
{
    FixtureStore f;
    CKRTTable *orders = f.table("Orders");
    EXPECT_EQ(orders->curGroup(), nullptr);
    // With no current group set, curNotNullGroup() answers with the root group and makes it if
    // needed. It does not store it as the current one, so curGroup() is still null further down.
    // This call and rootGroup() each give a reference to release.
    IKRTGroup *current = orders->curNotNullGroup();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->recordCount(), 4);
    IKRTGroup *root = orders->rootGroup();
    EXPECT_EQ(root, current);
    // Record numbers count from zero: the third record has number 2.
    IKRTRecord *third = root->records(2);
    EXPECT_EQ(third->recordNo(), 2);
    EXPECT_EQ(orders->curGroup(), nullptr);
    current->Release();
    root->Release();
}

TEST(ReportDataStoreTable, SettingTheCurrentGroupAgainChangesNoCount)
{
    FixtureStore f;
    CKRTTable *orders = f.table("Orders");
    auto *group = new CKRTGroup(orders, rdtString);
    // A new group starts with no references, so this one makes the count 1 and setCurGroup() makes
    // it 2. Setting the same group again must leave 2, and setting null returns it to 1.
    group->AddRef();
    orders->setCurGroup(group);
    EXPECT_EQ(group->refCount(), 2);
    orders->setCurGroup(group);
    EXPECT_EQ(group->refCount(), 2);
    // The current group comes back with an added reference, which the Release below takes off
    // again before the final count is checked.
    IKRTGroup *current = orders->curNotNullGroup();
    EXPECT_EQ(current, group);
    current->Release();
    orders->setCurGroup(nullptr);
    EXPECT_EQ(group->refCount(), 1);
    group->Release();
}

TEST(ReportDataStoreTable, QueryIndexLevelAnswersListedFieldsOnly)
{
    FixtureStore f;
    CKRTTable *orders = f.table("Orders");
    // The level does not follow the order of adding: PID is listed first but answers 1, while ID
    // answers 0.
    orders->addIndexedFieldName("PID");
    orders->addIndexedFieldName("ID");
    orders->addIndexedFieldName("City");
    orders->addIndexedFieldName("Gone");
    struct Case {
        const char *name;
        // Three different reasons lead to -1: Amount is a field that was not listed, "pid" differs
        // in case from the listed name, and Gone is listed but names no field of the source.
        int want;
    } cases[] = {{"PID", 1}, {"ID", 0}, {"City", 2}, {"Amount", -1}, {"pid", -1}, {"Gone", -1}};
    for (const Case &c : cases)
        EXPECT_EQ(orders->queryIndexLevel(c.name), c.want) << c.name;
}

TEST(ReportDataStoreTable, RecordsWithDataReadByTheirVariant)
{
    FixtureStore f;
    CKRTTable *orders = f.table("Orders");
    CKRTFieldSchema *city = f.orders->fieldSchemasByNameObj("City");
    CKRTRecord *first = f.orders->recordObjs(0);

    // Without a field of its own the record has no value, which counts neither as assigned nor as
    // null. Any field of the record can still be read by passing its schema.
    CKRTDataWithRecord unbound(orders, first, nullptr);
    EXPECT_EQ(unbound.dataType(), rdtDefault);
    EXPECT_FALSE(unbound.valueIsAssigned());
    EXPECT_FALSE(unbound.valueIsNull());
    EXPECT_EQ(unbound.asString(city), "Beijing");

    CKRTDataWithRecord bound(orders, first, city);
    EXPECT_EQ(bound.dataType(), rdtString);
    EXPECT_TRUE(bound.valueIsAssigned());
    EXPECT_EQ(bound.valueAsString(), "Beijing");
    // The fourth order has no City, so a record bound to that field reports null.
    CKRTDataWithRecord empty(orders, f.orders->recordObjs(3), city);
    EXPECT_TRUE(empty.valueIsNull());

    // This variant has a data type but no record behind it. Reads by field give an empty string or
    // an invalid QVariant instead of failing.
    CKRTNullDataWithRecord none(orders, rdtString);
    EXPECT_EQ(none.dataType(), rdtString);
    EXPECT_EQ(none.getDataType(), rdtString);
    EXPECT_EQ(none.asString(city), "");
    EXPECT_EQ(none.asVariant(city), QVariant());
    EXPECT_TRUE(none.valueIsNull());
    EXPECT_FALSE(none.valueIsAssigned());
    EXPECT_EQ(none.record(), nullptr);

    // This variant carries its own value. Being given a record and a field does not assign it;
    // only the setter does, and the text "12" then reads back both as the integer 12 and as text.
    CKRTValueDataWithRecord value(orders, first, city, rdtInteger);
    EXPECT_FALSE(value.valueIsAssigned());
    value.setAsString("12");
    EXPECT_EQ(value.valueAsInteger(), 12);
    EXPECT_EQ(value.valueAsString(), "12");
    EXPECT_TRUE(value.valueIsAssigned());
    value.setIsNull(true);
    EXPECT_TRUE(value.valueIsNull());
}

TEST(ReportDataStoreTable, NullValuesAreMadeOncePerTableAndDropped)
{
    FixtureStore f;
    CKRTTable *orders = f.table("Orders");
    CKRTDBHelp &help = CKRTDBHelp::instance();
    help.registerTable(orders, "Orders");
    CKRTDataWithRecord *text = help.nullValue("orders", rdtString);
    ASSERT_NE(text, nullptr);
    // Registering the same table again, even in another spelling, must keep the objects already
    // made, because callers may hold pointers such as text.
    help.registerTable(orders, "ORDERS");
    EXPECT_EQ(help.nullValue("Orders", rdtString), text);
    // These types each have a null value and a null group of the same type. For types outside the
    // list, such as the blob and GUID checked below, the answer is null and callers must be ready
    // for it.
    for (KRTDataType t : {rdtInteger, rdtFloat, rdtString, rdtBoolean, rdtDateTime, rdtInt64, rdtUInt64}) {
        ASSERT_NE(help.nullValue("Orders", t), nullptr) << t;
        EXPECT_EQ(help.nullValue("Orders", t)->dataType(), t);
        ASSERT_NE(help.nullGroup("Orders", t), nullptr) << t;
        EXPECT_EQ(help.nullGroup("Orders", t)->dataType(), t);
    }
    EXPECT_EQ(help.nullValue("Orders", rdtBlob), nullptr);
    EXPECT_EQ(help.nullGroup("Orders", rdtGUID), nullptr);
    // Dropping ignores case too. It is also needed for the tests that follow, as the shared helper
    // would otherwise keep entries for a table that goes away with the fixture.
    help.dropTable("oRDERS");
    EXPECT_EQ(help.nullValue("Orders", rdtString), nullptr);
    EXPECT_EQ(help.nullGroup("Orders", rdtInteger), nullptr);
}

TEST(ReportDataStoreTable, TableWithoutDataSourceRaisesNamingIt)
{
    auto *table = new CKRTTable(nullptr);
    table->AddRef();
    // The name is part of the expected message, which is how a user can tell which table lacks its
    // source.
    table->setName("Ghost");
    const QString want = QStringLiteral("报表表Ghost没有数据源");
    EXPECT_EQ(raised([&] { table->recordCount(); }), want);
    EXPECT_EQ(raised([&] { table->records(0); }), want);
    EXPECT_EQ(raised([&] { table->rootGroup(); }), want);
    EXPECT_EQ(raised([&] { table->curNotNullGroup(); }), want);
    // Listing a field name works without a source; asking for its level raises. dataSource()
    // itself does not raise and simply returns null.
    table->addIndexedFieldName("ID");
    EXPECT_EQ(raised([&] { table->queryIndexLevel("ID"); }), want);
    EXPECT_EQ(table->dataSource(), nullptr);
    table->Release();
}

} // namespace krtdatastore_test
