// The query library's parse and check of a 1 MB script of expression statements, beside SQLite
// preparing the same number of statements of like size.
#include "benchratio.h"
#include "kqy/kqyparser.h"
#include "kqy/kqystatements.h"

#include <sqlite3.h>

#include <memory>

namespace {

constexpr int kScriptBytes = 1 << 20;

QString expression(int i)
{
    return QStringLiteral("Abs(Qty%1 * 1.5) + Rand() * [Unit Price] - Identity(%2, 3) / 7").arg(i % 97).arg(i % 13);
}

int statementCount()
{
    static const int count = [] {
        int bytes = 0, n = 0;
        while (bytes < kScriptBytes)
            bytes += expression(n++).size() + 3;
        return n;
    }();
    return count;
}

const QString &script()
{
    static const QString text = [] {
        QString s;
        s.reserve(kScriptBytes + 128);
        for (int i = 0; i < statementCount(); ++i)
            s += expression(i) + QStringLiteral(";\r\n");
        return s;
    }();
    return text;
}

void BM_Engine(benchmark::State &state)
{
    const QString &text = script();
    TKQYParser::ExpressionEngine();
    for (auto _ : state) {
        std::unique_ptr<TKQYStatements> statements(TKQYParser::Parse(text));
        statements->Check(QString(), nullptr, nullptr);
        benchmark::DoNotOptimize(statements->Count());
    }
    state.SetLabel(std::to_string(statementCount()) + " statements");
}

void BM_Sqlite(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "create table t (qty real, price real, n integer)", nullptr, nullptr, nullptr);
    std::vector<std::string> statements;
    for (int i = 0; i < statementCount(); ++i)
        statements.push_back("select abs(qty * 1.5) + random() * price - (" + std::to_string(i % 13) +
                             " + n) / 7 from t where n = " + std::to_string(i % 97));
    for (auto _ : state) {
        for (const std::string &sql : statements) {
            sqlite3_stmt *s = nullptr;
            sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &s, nullptr);
            sqlite3_finalize(s);
        }
    }
    sqlite3_close(db);
    state.SetLabel(std::to_string(statementCount()) + " statements");
}

} // namespace

BENCHMARK(BM_Engine)->Name("engine:parse")->Repetitions(benchratio::repetitions())->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite)->Name("sqlite:parse")->Repetitions(benchratio::repetitions())->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return benchratio::main(argc, argv);
}
