// The trade source over a comparison's job data: rows, columns through the model's code tree,
// sums, column order, colours, cyclic models, and the job data changing between loads.
#include "kmxdetailtestsupport.h"

#include "comparecentre/detail/kmxtradedatasource.h"
#include "kbyhand.h"

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kmxtradedatasource_test {

using namespace detailtest;

namespace {

struct Cell {
    QString series;
    double value;
};

// The rows' names and every cell that has a value, read back through the chart's interface.
QList<QList<Cell>> cells(KMXTradeDataSource &source)
{
    QList<QList<Cell>> rows;
    for (int r = 0; r < source.rowCount(); ++r) {
        QList<Cell> row;
        for (int s = 0; s < source.seriesCount(); ++s) {
            bool has = false;
            const double v = source.value(r, s, &has);
            if (has)
                row.append({source.seriesName(s), v});
        }
        rows.append(row);
    }
    return rows;
}

QStringList series(KMXTradeDataSource &source)
{
    QStringList names;
    for (int s = 0; s < source.seriesCount(); ++s)
        names << source.seriesName(s);
    return names;
}

struct TradeSource : ::testing::Test {
    void SetUp() override { loadModel(tradeModel()); }
    void TearDown() override { KCompareModelManager::freeInstance(); }
};

} // namespace

TEST_F(TradeSource, OnlyJobsWithRecordsAreRows)
{
    Jobs jobs;
    const QString kept = jobs.add("甲工程", 1000, {record(1, "0101", "土石方工程", 10)});
    jobs.add("乙工程", 1000, {});
    jobs.addWithoutResult();
    KMXTradeDataSource source(jobs.window());
    source.loadTrade("建筑工程");
    ASSERT_EQ(source.rowCount(), 1);
    EXPECT_EQ(source.rows(), QStringList{kept});
    EXPECT_EQ(source.rowName(0), "甲工程");
    EXPECT_EQ(source.rowName(1), "");

    KMXTradeDataSource unknown("no-such-window");
    unknown.loadTrade("建筑工程");
    EXPECT_EQ(unknown.rowCount(), 0);
    EXPECT_EQ(unknown.seriesCount(), 0);
}

TEST_F(TradeSource, ColumnsAndTheirSums)
{
    struct Case {
        const char *what;
        QString trade;
        QList<KMatchResultChildRecord *> (*records)();
        QStringList series;
        QList<double> values;
    };
    const Case cases[] = {
        // Elements of the trade itself add their own record when they have no children.
        {"own elements", "建筑工程",
         [] { return QList<KMatchResultChildRecord *>{record(1, "0101", "土石方工程", 10), record(1, "0101", "土石方工程", 2.5)}; },
         {"土石方工程"}, {12.5}},
        // The top-level trades as columns; 主体 has children, so only what lies under it counts.
        {"trades of the top level", "分部分项",
         [] {
             return QList<KMatchResultChildRecord *>{record(1, "0101", "土石方工程", 10), record(1, "0102", "主体", 7),
                                                     record(1, "010201", "梁", 4), record(1, "0201", "电气", 2)};
         },
         {"建筑工程", "安装工程"}, {14, 2}},
        // 建筑工程's only leaf lies two levels down, reached through 主体's children.
        {"leaf two levels down", "分部分项",
         [] { return QList<KMatchResultChildRecord *>{record(1, "0102", "主体", 7), record(1, "010201", "梁", 4)}; },
         {"建筑工程"}, {4}},
        // Records of other kinds and names the model does not know add nothing.
        {"other kinds and unknown names", "建筑工程",
         [] {
             return QList<KMatchResultChildRecord *>{record(2, "0101", "土石方工程", 99), record(7, "0101", "土石方工程", 99),
                                                     record(0, "0101", "土石方工程", 99), record(1, "9999", "无此项", 99),
                                                     record(1, "0101", "土石方工程", 1)};
         },
         {"土石方工程"}, {1}},
        {"no records under the trade", "安装工程",
         [] { return QList<KMatchResultChildRecord *>{record(1, "0101", "土石方工程", 10)}; }, {}, {}},
    };
    for (const Case &c : cases) {
        Jobs jobs;
        jobs.add("甲工程", 1000, c.records());
        KMXTradeDataSource source(jobs.window());
        source.loadTrade(c.trade);
        EXPECT_EQ(source.trade(), c.trade) << c.what;
        EXPECT_EQ(series(source), c.series) << c.what;
        ASSERT_EQ(source.rowCount(), 1) << c.what;
        const QList<Cell> row = cells(source).value(0);
        ASSERT_EQ(row.size(), c.values.size()) << c.what;
        for (int i = 0; i < row.size(); ++i)
            EXPECT_DOUBLE_EQ(row.at(i).value, c.values.at(i)) << c.what << " " << qPrintable(row.at(i).series);
        // The legend side lists the same columns.
        EXPECT_EQ(source.count(), source.seriesCount()) << c.what;
        for (int s = 0; s < source.count(); ++s)
            EXPECT_EQ(source.text(s), source.seriesName(s)) << c.what;
    }
}

class SumsAndDifferencesAsByHandInTheTradeChart : public TradeSource {};

// A column sums its element's records as their decimals combine: hundreds of cent indices whose
// exact total ends in .50, one project per draw, each the double nearest that total (a running
// double total was not, in its last digits).
TEST_F(SumsAndDifferencesAsByHandInTheTradeChart, HundredsOfCentIndicesSumToTheTotalByHand)
{
    Jobs jobs;
    QStringList expected;
    for (int k = 0; k < 30; ++k) {
        QList<KMatchResultChildRecord *> records;
        kbyhand::Fraction total;
        for (const long long c : kbyhand::centsEndingInFifty(100 + 13 * k, 31u + unsigned(k))) {
            records << record(1, "0101", "土石方工程", kbyhand::ratio(false, c, 100, 2).toDouble());
            total = total + kbyhand::Fraction(c, 100);
        }
        jobs.add(QStringLiteral("工程%1").arg(k), 1000, records);
        expected << kbyhand::withoutTrailingZeros(kbyhand::rounded(total, 2));
    }
    KMXTradeDataSource source(jobs.window());
    source.loadTrade("建筑工程");
    ASSERT_EQ(source.rowCount(), 30);
    QStringList got;
    for (const QList<Cell> &row : cells(source))
        got << (row.size() == 1 ? kbyhand::digitsOf(row.at(0).value) : QStringLiteral("(%1 cells)").arg(row.size()));
    EXPECT_EQ(got, expected);
}

TEST_F(TradeSource, EqualOrdersPutTheLaterNameFirstAndEachProjectKeepsItsCells)
{
    Jobs jobs;
    jobs.add("甲工程", 1000, {record(1, "0101", "土石方工程", 10), record(1, "0103", "装饰", 3)});
    // The same elements in the other scheme's names.
    jobs.add("乙工程", 1000, {record(1, "0101", "土石方工程(13)", 6)}, 3);
    KMXTradeDataSource source(jobs.window());
    source.loadTrade("建筑工程");
    EXPECT_EQ(series(source), (QStringList{"装饰", "土石方工程"}));
    ASSERT_EQ(source.rowCount(), 2);
    for (int r = 0; r < 2; ++r) {
        bool has = false;
        const double earth = source.value(r, 1, &has);
        EXPECT_TRUE(has);
        if (source.rowName(r) == "甲工程") {
            EXPECT_EQ(earth, 10);
            EXPECT_EQ(source.value(r, 0, &has), 3);
            EXPECT_TRUE(has);
        } else {
            EXPECT_EQ(earth, 6);
            EXPECT_EQ(source.value(r, 0, &has), 0);
            EXPECT_FALSE(has);
        }
    }
    // Outside the rows or the series there is no value.
    for (auto [row, s] : {std::pair{-1, 0}, {2, 0}, {0, -1}, {0, 2}}) {
        bool has = true;
        EXPECT_EQ(source.value(row, s, &has), 0);
        EXPECT_FALSE(has);
    }
    EXPECT_EQ(source.value(0, 0, nullptr), source.rowName(0) == "甲工程" ? 3 : 0);
    EXPECT_EQ(source.seriesName(2), "");
}

TEST_F(TradeSource, PaletteDrawsBlueFirstAndRepeatsEveryTen)
{
    KMXTradeDataSource source("w");
    EXPECT_EQ(source.seriesColor(0), QColor(0x92, 0x60, 0x00));
    EXPECT_EQ(source.seriesColor(9), QColor(0x91, 0x87, 0x34));
    EXPECT_EQ(source.seriesColor(12), QColor(0x14, 0x93, 0xff));
    EXPECT_EQ(source.seriesColor(-1), QColor(0x91, 0x87, 0x34));
    source.colors.clear();
    EXPECT_EQ(source.seriesColor(3), QColor(0x00, 0x00, 0xff));
}

TEST_F(TradeSource, TheJobDataAreLookedUpAtEachLoad)
{
    const QString window = QStringLiteral("trade-later-window");
    KMXTradeDataSource early(window);
    early.loadTrade("建筑工程");
    EXPECT_EQ(early.rowCount(), 0);
    {
        // The comparison's entry arrives after the source was made.
        Jobs jobs(window);
        jobs.add("甲工程", 1000, {record(1, "0101", "土石方工程", 10)});
        early.loadTrade("建筑工程");
        ASSERT_EQ(early.rowCount(), 1);
        EXPECT_EQ(early.rowName(0), "甲工程");
        // The owner frees the entry between two loads.
        jobs.drop();
        EXPECT_EQ(early.rowName(0), "");
        early.loadTrade("建筑工程");
        EXPECT_EQ(early.rowCount(), 0);
    }
}

TEST_F(TradeSource, CyclicModelsEndAndAddNothingOfTheCycle)
{
    // 环 and 环子 have no codes: every code of the walk is the empty one, and 环 has a child.
    loadModel(QJsonArray{element("分部分项", "建筑工程", "001", "01", 1), element("建筑工程", "环", "", "0199", 2),
                         element("环", "环子", "", "019901", 3), element("环子", "环", "", "0199", 4)});
    Jobs jobs;
    jobs.add("甲工程", 1000, {record(1, "0199", "环", 5), record(1, "019901", "环子", 2)});
    KMXTradeDataSource source(jobs.window());
    source.loadTrade("建筑工程");
    ASSERT_EQ(source.rowCount(), 1);
    // Only the leaf's own record is summed; the walk stops where it would come back.
    for (int s = 0; s < source.seriesCount(); ++s) {
        bool has = false;
        EXPECT_DOUBLE_EQ(source.value(0, s, &has), 2) << qPrintable(source.seriesName(s));
    }
    source.loadTrade("分部分项");
    EXPECT_EQ(source.rowCount(), 1);
}

} // namespace kmxtradedatasource_test
