// The two histogram sources over a comparison's job data.
#include "kmxdetailtestsupport.h"

#include "comparecentre/detail/kmxcomparehistogramsources.h"

#include <QMap>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kmxhistogramsources_test {

using namespace detailtest;

namespace {

// Quantity indices of the stand-in's model: 混凝土 under the trade 主体结构 (code 010501 in the
// "08" scheme, named 混凝土(13) in the "13" one).
struct HistogramSources : ::testing::Test {
    void SetUp() override { loadModel(standinModel()); }
    void TearDown() override { KCompareModelManager::freeInstance(); }
};

// name → value of every bar.
QMap<QString, double> bars(IKMXHistogramDataSource &source)
{
    QMap<QString, double> read;
    for (int i = 0; i < source.count(); ++i)
        read.insert(source.name(i), source.value(i));
    return read;
}

} // namespace

TEST_F(HistogramSources, AComparisonWithoutJobDataHasNoBars)
{
    KMXHistogramCompareDataSource totals("no-such-window");
    EXPECT_EQ(totals.count(), 0);
    EXPECT_EQ(totals.name(0), "");
    EXPECT_EQ(totals.value(0), -1);
    KMXHistogramIndexDataSource index("no-such-window");
    index.selectIndex("混凝土");
    EXPECT_EQ(index.count(), 0);
}

TEST_F(HistogramSources, JobsWithoutResultOrRecordsAreLeftOut)
{
    Jobs jobs;
    jobs.add("甲工程", 1250, {record(2, "010501", "混凝土", 0.4, "m3")});
    jobs.add("乙工程", 900, {record(1, "0101", "土石方工程", 10)});
    jobs.add("丙工程", 700, {});
    jobs.addWithoutResult();
    KMXHistogramCompareDataSource totals(jobs.window());
    EXPECT_EQ(bars(totals), (QMap<QString, double>{{"甲工程", 1250}, {"乙工程", 900}}));
    EXPECT_EQ(totals.title(), "工程总单方对比");
    EXPECT_EQ(totals.unit(), "（元/m2）");

    KMXHistogramIndexDataSource index(jobs.window());
    EXPECT_EQ(index.count(), 0);
    index.selectIndex("混凝土");
    // 乙工程 has records but not this index.
    EXPECT_EQ(bars(index), (QMap<QString, double>{{"甲工程", 0.4}, {"乙工程", -1}}));
    EXPECT_EQ(index.title(), "混凝土单方含量对比");
    EXPECT_EQ(index.unit(), "(m3)");
}

TEST_F(HistogramSources, TheIndexIsMatchedByStandardNameAndTheUnitFollowsTheLastProjectThatHasIt)
{
    Jobs jobs;
    // The "13" scheme names the same index differently; price records of the same name do not count.
    jobs.add("甲工程", 1, {record(1, "010501", "混凝土", 5), record(2, "010501", "混凝土", 0.4, "m3"), record(2, "010501", "混凝土", 9, "t")});
    const QString second = jobs.add("乙工程", 1, {record(2, "010502", "混凝土(13)", 0.6, "m3(13)")}, 3);
    KMXHistogramIndexDataSource index(jobs.window());
    index.selectIndex("混凝土");
    // The first matching record of each project gives its value.
    EXPECT_EQ(bars(index), (QMap<QString, double>{{"甲工程", 0.4}, {"乙工程", 0.6}}));
    // The unit of whichever project the job map yields last.
    const QString unit = jobs.ids().last() == second ? "(m3(13))" : "(m3)";
    EXPECT_EQ(index.unit(), unit);

    // An index nobody has keeps the unit and gives every project no value.
    index.selectIndex("钢筋");
    EXPECT_EQ(bars(index), (QMap<QString, double>{{"甲工程", -1}, {"乙工程", -1}}));
    EXPECT_EQ(index.unit(), unit);
    EXPECT_EQ(index.title(), "钢筋单方含量对比");
}

TEST_F(HistogramSources, AFreedComparisonReadsAsBarsWithoutValues)
{
    Jobs jobs;
    jobs.add("甲工程", 1250, {record(2, "010501", "混凝土", 0.4, "m3")});
    KMXHistogramCompareDataSource totals(jobs.window());
    KMXHistogramIndexDataSource index(jobs.window());
    index.selectIndex("混凝土");
    jobs.drop();
    ASSERT_EQ(totals.count(), 1);
    EXPECT_EQ(totals.name(0), "");
    EXPECT_EQ(totals.value(0), -1);
    ASSERT_EQ(index.count(), 1);
    EXPECT_EQ(index.value(0), -1);
}

} // namespace kmxhistogramsources_test
