// The comparison result pages over 10 projects × 3,000 MatchResult records: one load of the
// single-project table and one trade switch of the bill-item table, beside SQLite running the
// pages' per-cell statements with an index on (MciProjPbsElementID, PbsElementCode). Outside the
// timing every figure of the page each side's last timed load made, and of the first timed page
// of each trade, is compared with the figures the records give, worked out apart.
#include "benchratio.h"

#include "kdiffdatasource.h"
#include "kdiffresultdxgcview.h"
#include "kdiffresultfbfxview.h"

#include "ktb/ktb.h"

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

constexpr int kProjects = 10;
constexpr int kSecond = 20;   // 001001 … 001020
constexpr int kThird = 100;   // 001001001 … 001001100
constexpr int kTrades = 10;   // 002 … 011
constexpr int kItems = 287;   // per trade: 1 + 20 + 100 + 10 + 10 × 287 = 3,001 − 1 records

struct Row {
    std::string code, name;
    int tradeFlag;
};

std::vector<Row> rows()
{
    std::vector<Row> out;
    auto code = [](const char *prefix, int i) {
        char text[8];
        std::snprintf(text, sizeof text, "%03d", i);
        return std::string(prefix) + text;
    };
    out.push_back({"001", "单项工程", 0});
    for (int i = 1; i <= kSecond; ++i)
        out.push_back({code("001", i), "元素" + std::to_string(i), 0});
    for (int i = 1; i <= kThird; ++i)
        out.push_back({code("001001", i), "子目" + std::to_string(i), 0});
    for (int t = 2; t < 2 + kTrades; ++t) {
        const std::string trade = code("", t);
        out.push_back({trade, "专业" + std::to_string(t), 1});
        for (int i = 1; i < kItems; ++i)
            out.push_back({code(trade.c_str(), i), "清单" + std::to_string(t) + "-" + std::to_string(i), 0});
    }
    return out;
}

std::string projectId(int p)
{
    return "project-" + std::to_string(p);
}

double valueOf(int p, size_t r)
{
    return 10.0 + p + double(r % 97) / 4;
}

// A page's rows of figures: the engine's as its cells show them, the peer's as its statements
// give them, and the rows the records make, worked out apart.
using Figures = std::vector<double>;
using Table = std::vector<Figures>;

Table shownFigures(const QAbstractItemModel &model, int firstColumn, int columns)
{
    Table out;
    for (int r = 0; r < model.rowCount(); ++r) {
        Figures row;
        for (int c = firstColumn; c < firstColumn + columns; ++c)
            row.push_back(model.data(model.index(r, c)).toString().toDouble());
        out.push_back(std::move(row));
    }
    return out;
}

// Every figure of every row at the pages' three decimals, the rows in sorted order (the page
// places its remainder row in its own way).
std::string tableDigest(const Table &table)
{
    std::vector<std::string> rows;
    for (const Figures &row : table) {
        benchratio::Digest d;
        d.integer(static_cast<long long>(row.size()));
        for (double v : row)
            d.fixed(v, 3);
        rows.push_back(d.hex());
    }
    std::sort(rows.begin(), rows.end());
    benchratio::Digest all;
    all.integer(static_cast<long long>(rows.size()));
    for (const std::string &r : rows)
        all.text(r);
    return all.hex();
}

std::string tradeCase(int trade) { return "fbfx_trade_switch " + std::to_string(trade); }

// The single-project page: 001, its 20 children and their first child's 100 children, each
// project's unit index and share; and the remainder row under 001001: its unit index less its
// children's, its share of 100 less theirs. In quarters, so every figure is exact.
Table expectedDxgc()
{
    Table table;
    for (size_t r = 0; r <= size_t(kSecond + kThird); ++r) {
        Figures row;
        for (int p = 0; p < kProjects; ++p)
            row.push_back(valueOf(p, r)), row.push_back(1);
        table.push_back(row);
    }
    Figures rest;
    for (int p = 0; p < kProjects; ++p) {
        long long quarters = std::llround(valueOf(p, 1) * 4);
        for (size_t r = 1 + kSecond; r <= size_t(kSecond + kThird); ++r)
            quarters -= std::llround(valueOf(p, r) * 4);
        rest.push_back(double(quarters) / 4), rest.push_back(100 - kThird);
    }
    table.push_back(rest);
    return table;
}

// A trade's page: each of its items' unit index in each project.
Table expectedFbfx(int trade)
{
    Table table;
    const size_t first = 1 + kSecond + kThird + size_t(trade - 2) * kItems;
    for (size_t r = first + 1; r < first + kItems; ++r) {
        Figures row;
        for (int p = 0; p < kProjects; ++p)
            row.push_back(valueOf(p, r));
        table.push_back(row);
    }
    return table;
}

// The window's data source with the records written through the wrapper.
struct Engine {
    std::unique_ptr<KDiffDataSource> source;
    Engine()
    {
        source = std::make_unique<KDiffDataSource>(nullptr);
        const KTBModel model = source->model();
        const KTBTable bid = model.findTable("DB", "BidNode"), match = model.findTable("DB", "MatchResult");
        const std::vector<Row> all = rows();
        for (int p = 0; p < kProjects; ++p) {
            KTBRecord node = bid.newRecord();
            node.setAsString("NodeName", QString::fromStdString("工程" + std::to_string(p)));
            node.setAsInteger("NodeType", 1);
            node.setAsString("CtrlUUID", QString::fromStdString(projectId(p)));
            bid.append(node);
            for (size_t r = 0; r < all.size(); ++r) {
                KTBRecord rec = match.newRecord();
                rec.setAsString("MciProjPbsElementID", QString::fromStdString(projectId(p)));
                rec.setAsString("PbsElementCode", QString::fromStdString(all[r].code));
                rec.setAsString("PbsElementName", QString::fromStdString(all[r].name));
                rec.setAsFloat("UnitIndex", valueOf(p, r));
                rec.setAsFloat("Percent", 1);
                rec.setAsInteger("ZBModelType", 1);
                rec.setAsInteger("TradeFlag", all[r].tradeFlag);
                match.append(rec);
            }
        }
    }
};

Engine &engine()
{
    static Engine e;
    return e;
}

void BM_EngineDxgc(benchmark::State &state)
{
    Engine &e = engine();
    DXGCViewData model;
    DXGCHeaderData header;
    for (auto _ : state) {
        model.loadData(e.source.get());
        header.loadData(e.source.get());
        benchmark::DoNotOptimize(model.rowCount());
    }
    // The last timed load's page: each project's unit index and share, after the code and name.
    benchratio::agree("engine", "dxgc_load", tableDigest(shownFigures(model, 2, 2 * kProjects)));
    state.SetLabel(std::to_string(model.rowCount()) + " rows");
}

void BM_EngineFbfx(benchmark::State &state)
{
    Engine &e = engine();
    FBFXData model;
    FBFXHeaderData header;
    int trade = 2;
    std::map<int, std::string> seen;
    for (auto _ : state) {
        const QString code = QStringLiteral("%1").arg(trade, 3, 10, QLatin1Char('0'));
        model.loadData(e.source.get(), code);
        header.loadData(e.source.get(), code);
        benchmark::DoNotOptimize(model.rowCount());
        // The first timed load of each trade's page: each project's unit index, after the name.
        if (!seen.count(trade))
            benchratio::paused(state, [&] { seen[trade] = tableDigest(shownFigures(model, 1, kProjects)); });
        trade = trade == 1 + kTrades ? 2 : trade + 1;
    }
    for (const auto &page : seen)
        benchratio::agree("engine", tradeCase(page.first), page.second);
    state.SetLabel(std::to_string(model.rowCount()) + " rows");
}

// The same records and statements in SQLite.
struct Peer {
    sqlite3 *db = nullptr;
    Peer()
    {
        sqlite3_open(":memory:", &db);
        exec("create table BidNode (NodeName text, DisplayName text, CtrlUUID text, NodeType integer)");
        exec("create table MatchResult (MciProjPbsElementID text, PbsElementCode text, PbsElementName text, UnitIndex real, "
             "Percent real, ZBModelType integer, TradeFlag integer, remark text)");
        exec("create index MatchResultKey on MatchResult (MciProjPbsElementID, PbsElementCode)");
        exec("begin");
        const std::vector<Row> all = rows();
        sqlite3_stmt *node = prepare("insert into BidNode values (?, '', ?, 1)");
        sqlite3_stmt *rec = prepare("insert into MatchResult values (?, ?, ?, ?, 1, 1, ?, '')");
        for (int p = 0; p < kProjects; ++p) {
            const std::string id = projectId(p), name = "工程" + std::to_string(p);
            sqlite3_bind_text(node, 1, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(node, 2, id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(node);
            sqlite3_reset(node);
            for (size_t r = 0; r < all.size(); ++r) {
                sqlite3_bind_text(rec, 1, id.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(rec, 2, all[r].code.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(rec, 3, all[r].name.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_double(rec, 4, valueOf(p, r));
                sqlite3_bind_int(rec, 5, all[r].tradeFlag);
                sqlite3_step(rec);
                sqlite3_reset(rec);
            }
        }
        sqlite3_finalize(node);
        sqlite3_finalize(rec);
        exec("commit");
    }
    ~Peer() { sqlite3_close(db); }
    void exec(const char *sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    sqlite3_stmt *prepare(const char *sql)
    {
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        return s;
    }
    std::vector<std::string> projects()
    {
        std::vector<std::string> out;
        sqlite3_stmt *s = prepare("select NodeName, DisplayName, CtrlUUID from BidNode where NodeType=1");
        while (sqlite3_step(s) == SQLITE_ROW)
            out.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(s, 2)));
        sqlite3_finalize(s);
        return out;
    }
    std::vector<std::string> children(const std::string &code)
    {
        std::vector<std::string> out;
        sqlite3_stmt *s = prepare("select distinct PbsElementCode, PbsElementName from MatchResult where instr(PbsElementCode, ?1) = 1 "
                                  "and ZBModelType=1 and length(PbsElementCode) = length(?1) + 3 order by PbsElementCode");
        sqlite3_bind_text(s, 1, code.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(s) == SQLITE_ROW)
            out.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
        return out;
    }
    // One cell's statement: the first record of the project and code.
    static double first(sqlite3_stmt *s, const std::string &project, const std::string &code, int column = 0)
    {
        sqlite3_bind_text(s, 1, project.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, code.c_str(), -1, SQLITE_TRANSIENT);
        const double v = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_double(s, column) : 0.0;
        sqlite3_reset(s);
        return v;
    }
};

Peer &peer()
{
    static Peer p;
    return p;
}

void BM_SqliteDxgc(benchmark::State &state)
{
    Peer &db = peer();
    size_t rowCount = 0;
    std::vector<std::vector<double>> lastTable;
    for (auto _ : state) {
        std::vector<std::string> projects = db.projects();
        db.exec("delete from MatchResult where remark='remainder'");
        sqlite3_stmt *values = db.prepare("select UnitIndex, Percent from MatchResult where ZBModelType=1 and MciProjPbsElementID=?1 "
                                          "and PbsElementCode=?2 order by PbsElementCode");
        sqlite3_stmt *insert = db.prepare("insert into MatchResult values (?1, ?4, '其他', ?2, ?3, 1, 0, 'remainder')");
        const std::vector<std::string> third = db.children("001001");
        // The remainder takes the first free code from 001001007, as the page's does.
        std::string rest;
        for (int i = 0; i < 1000 && rest.empty(); ++i) {
            char candidate[16];
            std::snprintf(candidate, sizeof candidate, "001001%03d", (7 + i) % 1000);
            if (std::find(third.begin(), third.end(), candidate) == third.end())
                rest = candidate;
        }
        for (const std::string &p : projects) {
            double unit = Peer::first(values, p, "001001"), share = 100;
            for (const std::string &c : third) {
                unit -= Peer::first(values, p, c);
                share -= Peer::first(values, p, c, 1);
            }
            sqlite3_bind_text(insert, 1, p.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 2, unit);
            sqlite3_bind_double(insert, 3, share);
            sqlite3_bind_text(insert, 4, rest.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        std::vector<std::string> codes = db.children("001");
        for (const std::string &c : db.children("001001"))
            codes.push_back(c);
        std::sort(codes.begin(), codes.end());
        std::vector<std::vector<double>> table;
        codes.insert(codes.begin(), "001");
        for (const std::string &c : codes) {
            std::vector<double> row;
            for (const std::string &p : projects) {
                row.push_back(Peer::first(values, p, c));
                row.push_back(Peer::first(values, p, c, 1));
            }
            table.push_back(std::move(row));
        }
        sqlite3_finalize(values);
        sqlite3_finalize(insert);
        db.projects();
        rowCount = table.size();
        benchmark::DoNotOptimize(table.data());
        lastTable = std::move(table);
    }
    benchratio::agree("sqlite", "dxgc_load", tableDigest(lastTable));
    state.SetLabel(std::to_string(rowCount) + " rows");
}

void BM_SqliteFbfx(benchmark::State &state)
{
    Peer &db = peer();
    int trade = 2;
    size_t rowCount = 0;
    std::map<int, std::string> seen;
    for (auto _ : state) {
        char code[8];
        std::snprintf(code, sizeof code, "%03d", trade);
        std::vector<std::string> projects = db.projects();
        const std::vector<std::string> items = db.children(code);
        sqlite3_stmt *values = db.prepare("select UnitIndex, PbsElementCode, PbsElementName from MatchResult where "
                                          "MciProjPbsElementID=?1 and PbsElementCode=?2 and ZBModelType=1");
        std::vector<std::vector<double>> table;
        for (const std::string &item : items) {
            std::vector<double> row;
            for (const std::string &p : projects)
                row.push_back(Peer::first(values, p, item));
            table.push_back(std::move(row));
        }
        sqlite3_finalize(values);
        db.projects();
        rowCount = table.size();
        benchmark::DoNotOptimize(table.data());
        if (!seen.count(trade))
            benchratio::paused(state, [&] { seen[trade] = tableDigest(table); });
        trade = trade == 1 + kTrades ? 2 : trade + 1;
    }
    for (const auto &page : seen)
        benchratio::agree("sqlite", tradeCase(page.first), page.second);
    state.SetLabel(std::to_string(rowCount) + " rows");
}

} // namespace

BENCHMARK(BM_EngineDxgc)->Name("engine:dxgc_load")->Repetitions(benchratio::repetitions())->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteDxgc)->Name("sqlite:dxgc_load")->Repetitions(benchratio::repetitions())->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineFbfx)->Name("engine:fbfx_trade_switch")->Repetitions(benchratio::repetitions())->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteFbfx)->Name("sqlite:fbfx_trade_switch")->Repetitions(benchratio::repetitions())->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    QApplication app(argc, argv);
    benchratio::expect("dxgc_load", tableDigest(expectedDxgc()));
    for (int trade = 2; trade < 2 + kTrades; ++trade)
        benchratio::expect(tradeCase(trade), tableDigest(expectedFbfx(trade)));
    return benchratio::main(argc, argv);
}
