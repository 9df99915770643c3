/*
 * Checks the table descriptions of a sub-model and the collection that holds them: names and their
 * fallbacks, lookups, copying and the binary form. fill() sets the items of a description to known
 * values and expectFilled() asks for those values again, so the two must be changed together.
 * Between them a test puts the step it is about, such as a save and load, an assign() or a load
 * that fails. saved() and load() connect a collection with plain bytes.
 */
#include "kmemorystream.h"
#include "ktbexception.h"
#include "ktbextprops.h"
#include "ktbsubmodelfields.h"
#include "ktbsubmodelfile.h"
#include "ktbsubmodeltables.h"
#include "ktestsupport.h"
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbsubmodeltables_test {

namespace {
// The empty name in the middle has to survive, so a reader that dropped empty parts of the list
// would be noticed.
const QStringList Names = {QStringLiteral("A"), QString(), QStringLiteral("价格")};

QByteArray saved(KTBSubModelTableInfos &tables)
{
    KMemoryStream stream(QIODevice::ReadWrite);
    tables.saveToStream(&stream);
    return stream.data();
}

void load(KTBSubModelTableInfos &tables, QByteArray bytes)
{
    // The stream works on the address of the by-value parameter, which lives until the function
    // returns and thus longer than the stream.
    KMemoryStream stream(&bytes, false, QIODevice::ReadOnly);
    tables.loadFromStream(&stream);
}

// Every item of the stream form set away from its default.
void fill(KTBSubModelTableInfo *t)
{
    t->setResultDatabaseName(QStringLiteral("Out"));
    t->setStoredResultTableName(QStringLiteral("清单"));
    t->setFromSelect(QStringLiteral("select * from Bill"));
    t->setDisplayName(QStringLiteral("单据"));
    t->setAliasName(QStringLiteral("B"));
    t->setCatalog(QStringLiteral("Cat"));
    // 5000000000 is above 4294967295, the largest unsigned 32-bit number, so a key start squeezed
    // into 32 bits anywhere on the way would come back changed.
    t->setPrimaryKeyMinVal(QVariant(qlonglong(5000000000LL)));
    t->setExtData(QStringLiteral("x=1"));
    t->extPropDefs()->setText(QStringLiteral("K1=v1 | K2=值"));
    t->setCommandEnable(false);
    t->setApplyUpdateEnable(false);
    t->setIsPropTable(true);
    t->setSortFieldNames(Names);
    t->setDiscardMacroDefs(true);
    t->setIsIntersectionSet(true);
    t->setFilter(QStringLiteral("Qty > 0"));
    t->setFilterByMasterFieldNames({QStringLiteral("M1"), QStringLiteral("M2")});
    t->setFilterMasterFieldNames({QStringLiteral("D1")});
    t->fieldInfos()->add(QStringLiteral("*"));
    KTBSubModelFieldInfo *field = t->fieldInfos()->add(QStringLiteral("Price"));
    field->setIsNewField(true);
    field->setDisplayName(QStringLiteral("单价"));
    // Each rule list gets one rule with a text of its own, so lists saved or loaded in the wrong
    // order would be told apart.
    t->insertRuleDefs()->add()->setName(QStringLiteral("ins"));
    t->deleteRuleDefs()->add()->setName(QStringLiteral("del"));
    t->moveRuleDefs()->add()->setName(QStringLiteral("mov"));
    t->modifyRuleDefs()->add()->setConstraint(QStringLiteral("A<>B"));
    t->readonlyRuleDefs()->add()->setFieldConstraint(QStringLiteral("Price"));
}

// withFilter is false for a description without a table name: its stream has no filter items, so
// after loading they must be empty.
void expectFilled(KTBSubModelTableInfo *t, bool withFilter)
{
    EXPECT_EQ(t->storedResultDatabaseName(), QStringLiteral("Out"));
    EXPECT_EQ(t->storedResultTableName(), QStringLiteral("清单"));
    EXPECT_EQ(t->fromSelect(), QStringLiteral("select * from Bill"));
    EXPECT_EQ(t->displayName(), QStringLiteral("单据"));
    EXPECT_EQ(t->aliasName(), QStringLiteral("B"));
    EXPECT_EQ(t->catalog(), QStringLiteral("Cat"));
    EXPECT_EQ(t->primaryKeyMinVal().toLongLong(), 5000000000LL);
    EXPECT_EQ(t->extData(), QStringLiteral("x=1"));
    // The text was set without a separator in front but is given back with one before each
    // property, the first included.
    EXPECT_EQ(t->extPropDefs()->text(), QStringLiteral(" | K1=v1 | K2=值"));
    EXPECT_FALSE(t->commandEnable());
    EXPECT_FALSE(t->applyUpdateEnable());
    EXPECT_TRUE(t->isPropTable());
    EXPECT_EQ(t->sortFieldNames(), Names);
    EXPECT_TRUE(t->discardMacroDefs());
    EXPECT_TRUE(t->isIntersectionSet());
    if (withFilter) {
        EXPECT_EQ(t->filter(), QStringLiteral("Qty > 0"));
        EXPECT_EQ(t->filterByMasterFieldNames(), QStringList({QStringLiteral("M1"), QStringLiteral("M2")}));
        EXPECT_EQ(t->filterMasterFieldNames(), QStringList({QStringLiteral("D1")}));
    } else {
        EXPECT_TRUE(t->filter().isEmpty());
        EXPECT_TRUE(t->filterByMasterFieldNames().isEmpty());
        EXPECT_TRUE(t->filterMasterFieldNames().isEmpty());
    }
    // ASSERT in a helper leaves only the helper, not the calling test. Here it keeps item(1) from
    // being asked of a list that is too short.
    ASSERT_EQ(t->fieldInfos()->count(), 2);
    EXPECT_EQ(t->fieldInfos()->item(0)->fieldName(), QStringLiteral("*"));
    EXPECT_EQ(t->fieldInfos()->item(1)->displayName(), QStringLiteral("单价"));
    // The field list must point to the description under test, also after assign() copied it from
    // another one.
    EXPECT_EQ(t->fieldInfos()->owner(), t);
    ASSERT_EQ(t->insertRuleDefs()->count(), 1);
    EXPECT_EQ(t->insertRuleDefs()->item(0)->name(), QStringLiteral("ins"));
    ASSERT_EQ(t->deleteRuleDefs()->count(), 1);
    EXPECT_EQ(t->deleteRuleDefs()->item(0)->name(), QStringLiteral("del"));
    ASSERT_EQ(t->moveRuleDefs()->count(), 1);
    EXPECT_EQ(t->moveRuleDefs()->item(0)->name(), QStringLiteral("mov"));
    ASSERT_EQ(t->modifyRuleDefs()->count(), 1);
    EXPECT_EQ(t->modifyRuleDefs()->item(0)->constraint(), QStringLiteral("A<>B"));
    ASSERT_EQ(t->readonlyRuleDefs()->count(), 1);
    EXPECT_EQ(t->readonlyRuleDefs()->item(0)->fieldConstraint(), QStringLiteral("Price"));
}
} // namespace

TEST(SubModelTableInfo, NewDescriptionAndTrimmingSetters)
{
    KTBSubModelTableInfos tables(nullptr);
    KTBSubModelTableInfo *t = tables.add(QStringLiteral("  Business "), QStringLiteral(" Bill  "));
    EXPECT_EQ(t->databaseName(), QStringLiteral("Business"));
    EXPECT_EQ(t->tableName(), QStringLiteral("Bill"));
    EXPECT_EQ(t->owner(), &tables);
    EXPECT_EQ(t->listSeparator(), QStringLiteral(","));
    // A new description starts its keys at 1, separates lists with a comma, and has commands and
    // updates switched on.
    EXPECT_EQ(t->primaryKeyMinVal(), QVariant(1));
    EXPECT_TRUE(t->commandEnable() && t->applyUpdateEnable());
    EXPECT_FALSE(t->isPropTable() || t->discardMacroDefs() || t->isIntersectionSet());
    // Counts are not negative, so a sum of 0 means that each of these lists is empty.
    EXPECT_EQ(t->fieldInfos()->count() + t->insertRuleDefs()->count() + t->readonlyRuleDefs()->count()
                  + t->extPropDefs()->count(),
              0);
    EXPECT_EQ(tables.version(), subModelCfgCurrentVersion());

    using Setter = void (KTBSubModelTableInfo::*)(const QString &);
    using Getter = QString (KTBSubModelTableInfo::*)() const;
    // Pairs each setter with the getter for the stored text. For the result names these are the
    // stored... getters, because the plain ones fall back to the source names.
    const std::vector<std::pair<Setter, Getter>> texts = {
        {&KTBSubModelTableInfo::setDatabaseName, &KTBSubModelTableInfo::databaseName},
        {&KTBSubModelTableInfo::setResultDatabaseName, &KTBSubModelTableInfo::storedResultDatabaseName},
        {&KTBSubModelTableInfo::setTableName, &KTBSubModelTableInfo::tableName},
        {&KTBSubModelTableInfo::setStoredResultTableName, &KTBSubModelTableInfo::storedResultTableName},
        {&KTBSubModelTableInfo::setFromSelect, &KTBSubModelTableInfo::fromSelect},
        {&KTBSubModelTableInfo::setDisplayName, &KTBSubModelTableInfo::displayName},
        {&KTBSubModelTableInfo::setAliasName, &KTBSubModelTableInfo::aliasName},
        {&KTBSubModelTableInfo::setCatalog, &KTBSubModelTableInfo::catalog},
        {&KTBSubModelTableInfo::setExtData, &KTBSubModelTableInfo::extData},
        {&KTBSubModelTableInfo::setFilter, &KTBSubModelTableInfo::filter},
    };
    // The outer blanks and the tab are removed while the inner blank stays, so " \tv 1 " becomes
    // "v 1".
    for (const auto &[set, get] : texts) {
        (t->*set)(QStringLiteral(" \tv 1 "));
        EXPECT_EQ((t->*get)(), QStringLiteral("v 1"));
    }
}

TEST(SubModelTableInfo, QualifiedNamesAndResultFallbacks)
{
    KTBSubModelTableInfo t(nullptr);
    // A description outside a collection has no position, and -1 says so.
    EXPECT_EQ(t.index(), -1);
    // The text is split at the dot and both parts are trimmed. No result names are set yet, so the
    // result names below are those of the source.
    t.setSourceTableName(QStringLiteral(" Business . Bill "));
    EXPECT_EQ(t.databaseName(), QStringLiteral("Business"));
    EXPECT_EQ(t.tableName(), QStringLiteral("Bill"));
    EXPECT_EQ(t.sourceTableName(), QStringLiteral("Business.Bill"));
    EXPECT_EQ(t.resultDatabaseName(), QStringLiteral("Business"));
    EXPECT_EQ(t.resultTableName(), QStringLiteral("Bill"));
    EXPECT_EQ(t.resultFullName(), QStringLiteral("Business.Bill"));

    t.setResultTableName(QStringLiteral("Out.Copy"));
    EXPECT_EQ(t.storedResultDatabaseName(), QStringLiteral("Out"));
    EXPECT_EQ(t.resultFullName(), QStringLiteral("Out.Copy"));
    // A name without a dot also clears the stored result database. "Out" is gone, and the full
    // name takes its database from the source again: Business.Copy.
    t.setResultTableName(QStringLiteral("Copy"));
    EXPECT_TRUE(t.storedResultDatabaseName().isEmpty());
    EXPECT_EQ(t.resultFullName(), QStringLiteral("Business.Copy"));

    // The source side follows the same rule: without a dot the database becomes empty, and the
    // full name is then the bare table name.
    t.setSourceTableName(QStringLiteral("Bill2"));
    EXPECT_TRUE(t.databaseName().isEmpty());
    EXPECT_EQ(t.tableName(), QStringLiteral("Bill2"));
    EXPECT_EQ(t.sourceTableName(), QStringLiteral("Bill2"));
}

TEST(SubModelTableInfo, SourceAndResultDatabases)
{
    struct Case {
        const char *database, *resultDatabase, *asked;
        bool source, result;
    };
    // An empty database means Business, and case is ignored. With a result database set, only that
    // one is the result. Without one, both the source database and Business count: for Cost with
    // no result database, asking for Business gives false as source and true as result.
    const Case cases[] = {
        {"", "", "business", true, true},
        {"", "", "BUSINESS", true, true},
        {"", "", "Other", false, false},
        {"Cost", "", "cost", true, true},
        {"Cost", "", "Business", false, true},
        {"Cost", "", "Other", false, false},
        {"Cost", "Out", "out", false, true},
        {"Cost", "Out", "Business", false, false},
        {"Cost", "Out", "Cost", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.database) + "/" + c.resultDatabase + "/" + c.asked);
        KTBSubModelTableInfo t(nullptr);
        t.setDatabaseName(QString::fromUtf8(c.database));
        t.setResultDatabaseName(QString::fromUtf8(c.resultDatabase));
        EXPECT_EQ(t.isSourceDatabase(QString::fromUtf8(c.asked)), c.source);
        EXPECT_EQ(t.isResultDatabase(QString::fromUtf8(c.asked)), c.result);
    }
}

TEST(SubModelTableInfos, LookupsInsertAndClear)
{
    KTBSubModelTableInfos tables(nullptr);
    EXPECT_EQ(tables.indexOfSourceTable(QStringLiteral("Business"), QStringLiteral("Bill")), -1);
    EXPECT_EQ(tables.findResultTable(QStringLiteral("Business"), QStringLiteral("Bill")), nullptr);

    KTBSubModelTableInfo *cost = tables.add(QStringLiteral("Cost"), QStringLiteral("Bill"));
    KTBSubModelTableInfo *bill = tables.add(QString(), QStringLiteral("Bill"));
    // Inserting at 0 moves the others up, so the order is now renamed, cost, bill. The lookups
    // below depend on it.
    KTBSubModelTableInfo *renamed = tables.insert(0, QString(), QStringLiteral("Item"));
    renamed->setStoredResultTableName(QStringLiteral("Part"));
    EXPECT_EQ(renamed->index(), 0);
    EXPECT_EQ(cost->index(), 1);

    // Both Bill tables match here, since a description from Cost with no result database also
    // answers to Business. The first match wins, and cost stands before bill.
    EXPECT_EQ(tables.findResultTable(QStringLiteral("business"), QStringLiteral("bill")), cost);
    // A source lookup takes only the description's own database, so cost no longer matches and
    // bill, whose empty database means Business, is found.
    EXPECT_EQ(tables.findSourceTable(QStringLiteral("business"), QStringLiteral("bill")), bill);
    EXPECT_EQ(tables.findSourceTable(QStringLiteral("COST"), QStringLiteral("BILL")), cost);
    EXPECT_EQ(tables.indexOfResultTable(QStringLiteral("Business"), QStringLiteral("part")), 0);
    // The stored result name Part replaces Item for result lookups, while the source lookup still
    // finds Item.
    EXPECT_EQ(tables.indexOfResultTable(QStringLiteral("Business"), QStringLiteral("Item")), -1);
    EXPECT_EQ(tables.indexOfSourceTable(QStringLiteral("Business"), QStringLiteral("Item")), 0);

    // With 3 members, position 9 is past the end. The insertion must raise code 50 and add
    // nothing.
    try {
        tables.insert(9, QStringLiteral("X"), QStringLiteral("Y"));
        ADD_FAILURE() << "insertion past the end";
    } catch (const KTBException &e) {
        EXPECT_EQ(e.code(), 50);
    }
    EXPECT_EQ(tables.count(), 3);

    tables.setForceForeignKey(true);
    // Clearing resets the foreign key flag as well as dropping the tables.
    tables.clear();
    EXPECT_EQ(tables.count(), 0);
    EXPECT_FALSE(tables.forceForeignKey());
}

TEST(SubModelTableInfos, StreamRoundTrip)
{
    KTBSubModelTableInfos source(nullptr);
    source.setForceForeignKey(true);
    KTBSubModelTableInfo *withTable = source.add(QStringLiteral("Cost"), QStringLiteral("Bill"));
    fill(withTable);
    // The second description has a database but no table name, the case in which the filter items
    // are left out of the stream.
    KTBSubModelTableInfo *noTable = source.add(QStringLiteral("Cost"), QString());
    fill(noTable);
    const QByteArray bytes = saved(source);
    // The stream begins with one byte for the foreign key flag, followed by the count in 4 bytes,
    // low byte first.
    EXPECT_EQ(bytes.left(5), ktest::hex("01 02000000"));

    KTBSubModelTableInfos target(nullptr);
    target.add(QStringLiteral("Old"), QStringLiteral("Gone"));
    // Version 0 differs from the current one, so the check after loading shows that a successful
    // load sets the version.
    target.setVersion(0);
    load(target, bytes);
    EXPECT_TRUE(target.forceForeignKey());
    EXPECT_EQ(target.version(), subModelCfgCurrentVersion());
    ASSERT_EQ(target.count(), 2);
    EXPECT_EQ(target.item(0)->sourceTableName(), QStringLiteral("Cost.Bill"));
    EXPECT_EQ(target.item(0)->owner(), &target);
    expectFilled(target.item(0), true);
    // The dot stays when the table name is empty; it is left out only when there is no database.
    EXPECT_EQ(target.item(1)->sourceTableName(), QStringLiteral("Cost."));
    expectFilled(target.item(1), false);
    EXPECT_EQ(saved(target).size(), bytes.size());

    // Without a table name the filter items are neither written nor read.
    noTable->setFilter(QString());
    noTable->setFilterByMasterFieldNames({});
    noTable->setFilterMasterFieldNames({});
    // noTable had its filter items set when the first bytes were taken. Clearing them changes
    // nothing in the bytes, which shows that they were not written.
    EXPECT_EQ(saved(source), bytes);

    target.setVersion(0);
    // The shortest valid stream has 5 bytes: the flag and a count of 0. It empties the collection
    // and resets the flag.
    load(target, ktest::hex("00 00000000"));
    EXPECT_EQ(target.count(), 0);
    EXPECT_FALSE(target.forceForeignKey());
    EXPECT_EQ(target.version(), subModelCfgCurrentVersion());
}

// Texts are stored as read, not through the trimming setters.
TEST(SubModelTableInfo, StreamTextsStayUntrimmed)
{
    QByteArray bytes = ktest::hex("00 00 02 2041 00"          // names: table " A"
                                  "02000000 2053"             // FromSelect " S"
                                  "00 00 00 0100 07000000"    // display group, minimum 7
                                  "00000000 00000000 01 01 00" // ExtData, ext props, flags
                                  "03000000 612C20 00 00"     // sort "a, "
                                  "01000000 20 00000000 00000000" // filter " "
                                  "00000000 00000000 00000000 00000000 00000000 00000000");
    KMemoryStream stream(&bytes, false, QIODevice::ReadOnly);
    // A new description has the comma as its list separator, which decides how the sort text "a, "
    // is taken apart.
    KTBSubModelTableInfo t(nullptr);
    t.loadFromStream(&stream);
    EXPECT_TRUE(stream.atEnd());
    EXPECT_EQ(t.tableName(), QStringLiteral(" A"));
    EXPECT_EQ(t.fromSelect(), QStringLiteral(" S"));
    EXPECT_EQ(t.primaryKeyMinVal(), QVariant(7));
    // The text "a, " splits into "a" and " ". The second name is a single blank, neither trimmed
    // nor dropped.
    EXPECT_EQ(t.sortFieldNames(), QStringList({QStringLiteral("a"), QStringLiteral(" ")}));
    EXPECT_EQ(t.filter(), QStringLiteral(" "));
}

// Every cut of a good stream, and counts the data cannot hold, raise and keep the collection.
TEST(SubModelTableInfos, DamagedStreamsRaiseAndKeepTheCollection)
{
    KTBSubModelTableInfos source(nullptr);
    fill(source.add(QStringLiteral("Cost"), QStringLiteral("Bill")));
    const QByteArray good = saved(source);

    // By hand: an empty stream, a flag without a count, a count of -1, and a count of 2147483647
    // with one byte behind it.
    QList<QByteArray> bad = {QByteArray(), ktest::hex("01"), ktest::hex("01 FFFFFFFF"), ktest::hex("00 FFFFFF7F 00")};
    for (int cut = 1; cut < good.size(); ++cut)
        bad.append(good.left(cut));

    KTBSubModelTableInfos target(nullptr);
    KTBSubModelTableInfo *kept = target.add(QStringLiteral("Keep"), QStringLiteral("Me"));
    fill(kept);
    // Since a successful load sets the current version, a 0 that is still there afterwards shows
    // that the failed load did not touch it.
    target.setVersion(0);
    for (const QByteArray &bytes : bad) {
        SCOPED_TRACE(bytes.size());
        try {
            load(target, bytes);
            ADD_FAILURE() << "no error";
        } catch (const KVNException &) {
        }
        ASSERT_EQ(target.count(), 1);
        // The pointer is compared, so the collection must keep the very object it had, not a
        // rebuilt equal one. Pointers held by callers stay valid across a failed load.
        EXPECT_EQ(target.item(0), kept);
        EXPECT_EQ(target.version(), 0);
    }
    expectFilled(kept, true);

    // A single description read from a cut stream stays as it was too.
    QByteArray cut = good.mid(5, good.size() - 6);
    // The cut leaves out the 5 bytes of flag and count, so it begins at the description itself,
    // and it drops the last byte, so the load fails at the very end.
    KMemoryStream stream(&cut, false, QIODevice::ReadOnly);
    EXPECT_THROW(kept->loadFromStream(&stream), KVNException);
    EXPECT_EQ(kept->sourceTableName(), QStringLiteral("Keep.Me"));
    expectFilled(kept, true);
}

TEST(SubModelTableInfo, AssignCopiesEverything)
{
    KTBSubModelTableInfos tables(nullptr);
    KTBSubModelTableInfo *source = tables.add(QStringLiteral("Cost"), QStringLiteral("Bill"));
    fill(source);
    // A value other than the one fill() sets; the copy must take over 12. Afterwards both are set
    // back to 5000000000, because expectFilled() asks for that number.
    source->setPrimaryKeyMinVal(QVariant(qlonglong(12)));
    KTBSubModelTableInfo *copy = tables.add(QStringLiteral("X"), QStringLiteral("Y"));
    // The copy starts with two rules of its own. expectFilled() wants exactly one, so assign()
    // must replace the list and not append to it.
    copy->insertRuleDefs()->add();
    copy->insertRuleDefs()->add();
    copy->assign(source);
    EXPECT_EQ(copy->sourceTableName(), QStringLiteral("Cost.Bill"));
    EXPECT_EQ(copy->primaryKeyMinVal().toLongLong(), 12);
    source->setPrimaryKeyMinVal(QVariant(qlonglong(5000000000LL)));
    copy->setPrimaryKeyMinVal(QVariant(qlonglong(5000000000LL)));
    expectFilled(copy, true);
}

} // namespace ktbsubmodeltables_test
