// The same filters run again and again over one model, as a host runs its few statements, each
// run's rows against SQLite's over the same rows: whatever the engine keeps from one run to the
// next (the parsed script, the kept condition, the lookups) gives every run the rows of the first.
#include "ktbsqltestmodel.h"
#include <algorithm>
#include <sqlite3.h>
#include <string>
#include <vector>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbsqlrepeated_test {

using namespace ktbsqltest;

constexpr int kRows = 3000;
constexpr int kRuns = 6;

// Row i: Qty (7 i) mod 1000, so every quantity from 0 to 999 is there three times out of order;
// Cat c0 to c6; Price the row's number, a whole figure both sides print alike.
int qtyOf(int i) { return i * 7 % 1000; }
std::string catOf(int i) { return "c" + std::to_string(i % 7); }

struct RepeatedFilters : SqlModel {
    sqlite3 *lite = nullptr;
    void SetUp() override
    {
        std::vector<std::string> cats;
        for (int i = 0; i < kRows; ++i)
            cats.push_back(catOf(i));
        std::vector<Row> rows;
        for (int i = 0; i < kRows; ++i)
            rows.push_back({cats[size_t(i)].c_str(), qtyOf(i), double(i)});
        build(rows);
        ASSERT_EQ(sqlite3_open(":memory:", &lite), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(lite, "create table T (Cat text, Qty integer, Price integer)", nullptr, nullptr, nullptr), SQLITE_OK);
        for (int i = 0; i < kRows; ++i) {
            const std::string insert = "insert into T values ('" + catOf(i) + "', " + std::to_string(qtyOf(i)) + ", " +
                                       std::to_string(i) + ")";
            ASSERT_EQ(sqlite3_exec(lite, insert.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        }
    }
    void TearDown() override { sqlite3_close(lite); }

    // "Price|Qty" of each row SQLite's statement gives, by price.
    std::vector<QString> sqliteRows(const char *statement)
    {
        std::vector<QString> out;
        sqlite3_stmt *s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(lite, statement, -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(lite);
        while (s && sqlite3_step(s) == SQLITE_ROW)
            out.push_back(QStringLiteral("%1|%2").arg(sqlite3_column_int(s, 0)).arg(sqlite3_column_int(s, 1)));
        sqlite3_finalize(s);
        return out;
    }
};

TEST_F(RepeatedFilters, EveryRunOfAStatementGivesTheRowsSQLiteGives)
{
    const char *const conditions[] = {
        "Qty > 900",
        "Qty >= 900",
        "Qty < 100",
        "Qty <= 100",
        "Qty = 901",
        "(Qty <> 500) and (Qty > 990)",
        "(Qty > 200) and (Qty < 205)",
        "900 < Qty",
        "(Cat = 'c3') and (Qty > 900)",
    };
    for (const char *condition : conditions) {
        const std::string statement = std::string("select Price, Qty from T where ") + condition;
        const std::vector<QString> expected = sqliteRows((statement + " order by Price").c_str());
        ASSERT_FALSE(expected.empty()) << condition;
        for (int run = 1; run <= kRuns; ++run) {
            SCOPED_TRACE(std::string(condition) + ", run " + std::to_string(run));
            std::vector<QString> got;
            const Raised r = raised([&] { got = select(statement.c_str()); });
            ASSERT_TRUE(r.message.isEmpty()) << r.message.toStdString();
            std::sort(got.begin(), got.end(), [](const QString &a, const QString &b) {
                return a.section('|', 0, 0).toInt() < b.section('|', 0, 0).toInt();
            });
            EXPECT_EQ(got, expected);
        }
    }
}

} // namespace ktbsqlrepeated_test
