// The order of the tables to copy: passes over the nodes in the order first met, relations
// counted once, cycles and what depends on them left out, names found without regard to case.
#include "core/tabletopsort.h"
#include "ygzprojecttestsupport.h"
#include <gtest/gtest.h>

namespace tabletopsort_test {

TEST_F(TaxReformRegionalRules, TablesFollowTheirMastersInPasses)
{
    using Relations = std::vector<std::pair<const char *, const char *>>;
    const struct {
        const char *label;
        Relations relations; // (table, master); an empty text registers only the other name
        QStringList sorted;
    } cases[] = {
        {"no nodes", {}, {}},
        {"a chain gives three passes", {{"T1", ""}, {"T2", "T1"}, {"T3", "T2"}}, {"T1", "T2", "T3"}},
        {"two on one master share the second pass", {{"T1", ""}, {"T2", "T1"}, {"T3", "T1"}}, {"T1", "T2", "T3"}},
        {"a later-met master still comes first", {{"T3", "T2"}, {"T2", "T1"}}, {"T1", "T2", "T3"}},
        {"a cycle and its dependants drop out", {{"T1", "T2"}, {"T2", "T1"}, {"T3", "T1"}, {"T4", ""}}, {"T4"}},
        {"a table on itself is never placed", {{"T1", "T1"}, {"T2", ""}}, {"T2"}},
        {"an empty table registers the master", {{"", "M"}}, {"M"}},
        {"names differing in case attach to the first node", {{"Resource", ""}, {"resource", ""}, {"BQ", "RESOURCE"}},
         {"Resource", "resource", "RESOURCE", "BQ"}},
    };
    for (const auto &k : cases) {
        YGZ::TableTopSort sort;
        for (const auto &r : k.relations)
            sort.addRelation(QString::fromLatin1(r.first), QString::fromLatin1(r.second));
        sort.sort();
        EXPECT_EQ(sort.sortedTables(), k.sorted) << k.label;
    }

    YGZ::TableTopSort sort;
    EXPECT_TRUE(sort.isFinished());
    EXPECT_EQ(sort.indexOf(QStringLiteral("T1")), -1);
    sort.addRelation(QStringLiteral("T2"), QStringLiteral("T1"));
    sort.addRelation(QStringLiteral("T2"), QStringLiteral("T1"));
    sort.addNode(QStringLiteral("t1"));
    ASSERT_EQ(sort.nodes().size(), 3);
    EXPECT_EQ(sort.nodes().at(0).nMark, 1);
    EXPECT_EQ(sort.nodes().at(0).vecDependIds, QVector<int>{1});
    EXPECT_EQ(sort.indexOf(QStringLiteral("t1")), 1);
    EXPECT_EQ(sort.tableName(2), QStringLiteral("t1"));
    EXPECT_EQ(sort.tableName(7), QString());
    // The passes of the sort: T1 and t1, then T2; its dependencies are consumed.
    sort.sort();
    EXPECT_EQ(sort.order(), (QVector<int>{1, 2, 0}));
    EXPECT_TRUE(sort.nodes().at(0).vecDependIds.isEmpty());
}

} // namespace tabletopsort_test
