// The comparison result pages over 10 projects × 3,000 MatchResult records: one load of the
// single-project table and one trade switch of the bill-item table, beside SQLite running the
// pages' per-cell statements with an index on (MciProjPbsElementID, PbsElementCode). Outside the
// timing every label and figure of every page each side's timed loads made (the header's texts,
// each row's number and name, each project's figures) is compared with the rows the records
// give, worked out apart.
#include "benchratio.h"

#include "kdiffdatasource.h"
#include "kdiffresultdxgcview.h"
#include "kdiffresultfbfxview.h"

#include "ktb/ktb.h"

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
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

// A page's rows: each row's labels (its number and name, as texts) and its figures; the engine's
// as its cells show them, the peer's as its statements give them, and the rows the records make,
// worked out apart. The header's texts stand first, as a row without figures.
using Figures = std::vector<double>;
struct Line {
    std::vector<std::string> labels;
    Figures figures;
};
using Table = std::vector<Line>;

// The model's rows: its first label columns as texts, the next columns as figures.
Table shownRows(const QAbstractItemModel &model, int labelColumns, int columns)
{
    Table out;
    for (int r = 0; r < model.rowCount(); ++r) {
        Line row;
        for (int c = 0; c < labelColumns; ++c)
            row.labels.push_back(model.data(model.index(r, c)).toString().toStdString());
        for (int c = labelColumns; c < labelColumns + columns; ++c)
            row.figures.push_back(model.data(model.index(r, c)).toString().toDouble());
        out.push_back(std::move(row));
    }
    return out;
}

// The header model's every text, row by row.
Line shownHeader(const QAbstractItemModel &model)
{
    Line header;
    for (int r = 0; r < model.rowCount(); ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            header.labels.push_back(model.data(model.index(r, c)).toString().toStdString());
    return header;
}

// Every label and every figure of every row at the pages' three decimals, in the page's order.
std::string tableDigest(const Line &header, const Table &table)
{
    benchratio::Digest all;
    all.integer(static_cast<long long>(header.labels.size()));
    for (const std::string &text : header.labels)
        all.text(text);
    all.integer(static_cast<long long>(table.size()));
    for (const Line &row : table) {
        all.integer(static_cast<long long>(row.labels.size())).integer(static_cast<long long>(row.figures.size()));
        for (const std::string &text : row.labels)
            all.text(text);
        for (double v : row.figures)
            all.fixed(v, 3);
    }
    return all.hex();
}

// Every timed load of a case: the digest of the first, and the load that first gave another.
struct Loads {
    std::string first;
    std::string differs;
    long count = 0;
    void add(const std::string &digest)
    {
        ++count;
        if (first.empty())
            first = digest;
        else if (digest != first && differs.empty())
            differs = " (load " + std::to_string(count) + " gave " + digest + ")";
    }
    std::string result() const { return first + differs; }
};

std::string tradeCase(int trade) { return "fbfx_trade_switch " + std::to_string(trade); }

std::string projectName(int p) { return "工程" + std::to_string(p); }

// The single-project page: its header (number, item, each project's padded name and name, then
// their figures' captions); 001, its 20 children (1.k) and their first child's 100 children
// (1.1.k), each project's unit index and share, in the order of their codes; and the remainder
// row 其他 under 001001 at the first free code, 001001101 (1.1.101): its unit index less its
// children's, its share of 100 less theirs. In quarters, so every figure is exact.
std::string expectedDxgc()
{
    const std::vector<Row> all = rows();
    Line header;
    for (int r = 0; r < 2; ++r) {
        header.labels.push_back("编号"), header.labels.push_back("指标项");
        for (int p = 0; p < kProjects; ++p) {
            header.labels.push_back(r == 0 ? "   " + projectName(p) + "   " : "平米造价(元/m2)");
            header.labels.push_back(r == 0 ? projectName(p) : "占比(%)");
        }
    }
    auto line = [&](const std::string &label, const std::string &name, size_t r) {
        Line row{{label, name}, {}};
        for (int p = 0; p < kProjects; ++p)
            row.figures.push_back(valueOf(p, r)), row.figures.push_back(1);
        return row;
    };
    Table table;
    table.push_back(line("1", "总平米造价", 0));
    table.push_back(line("1.1", all[1].name, 1));
    for (int k = 1; k <= kThird; ++k)
        table.push_back(line("1.1." + std::to_string(k), all[size_t(kSecond + k)].name, size_t(kSecond + k)));
    Line rest{{"1.1." + std::to_string(kThird + 1), "其他"}, {}};
    for (int p = 0; p < kProjects; ++p) {
        long long quarters = std::llround(valueOf(p, 1) * 4);
        for (size_t r = 1 + kSecond; r <= size_t(kSecond + kThird); ++r)
            quarters -= std::llround(valueOf(p, r) * 4);
        rest.figures.push_back(double(quarters) / 4), rest.figures.push_back(100 - kThird);
    }
    table.push_back(rest);
    for (int k = 2; k <= kSecond; ++k)
        table.push_back(line("1." + std::to_string(k), all[size_t(k)].name, size_t(k)));
    return tableDigest(header, table);
}

// A trade's page: its header (item, each project's name, the operation), then each of its items
// by code, its name and its unit index in each project.
std::string expectedFbfx(int trade)
{
    const std::vector<Row> all = rows();
    Line header{{"指标项"}, {}};
    for (int p = 0; p < kProjects; ++p)
        header.labels.push_back(projectName(p));
    header.labels.push_back("操作");
    Table table;
    const size_t first = 1 + kSecond + kThird + size_t(trade - 2) * kItems;
    for (size_t r = first + 1; r < first + kItems; ++r) {
        Line row{{all[r].name}, {}};
        for (int p = 0; p < kProjects; ++p)
            row.figures.push_back(valueOf(p, r));
        table.push_back(row);
    }
    return tableDigest(header, table);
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
    Loads loads;
    for (auto _ : state) {
        model.loadData(e.source.get());
        header.loadData(e.source.get());
        benchmark::DoNotOptimize(model.rowCount());
        // Every timed load's page: its header, and each row's number, name, and each project's
        // unit index and share.
        benchratio::paused(state, [&] { loads.add(tableDigest(shownHeader(header), shownRows(model, 2, 2 * kProjects))); });
    }
    benchratio::agree("engine", "dxgc_load", loads.result());
    state.SetLabel(std::to_string(model.rowCount()) + " rows");
}

void BM_EngineFbfx(benchmark::State &state)
{
    Engine &e = engine();
    FBFXData model;
    FBFXHeaderData header;
    int trade = 2;
    std::map<int, Loads> seen;
    for (auto _ : state) {
        const QString code = QStringLiteral("%1").arg(trade, 3, 10, QLatin1Char('0'));
        model.loadData(e.source.get(), code);
        header.loadData(e.source.get(), code);
        benchmark::DoNotOptimize(model.rowCount());
        // Every timed load of each trade's page: its header, each item's name and each
        // project's unit index.
        benchratio::paused(state, [&] { seen[trade].add(tableDigest(shownHeader(header), shownRows(model, 1, kProjects))); });
        trade = trade == 1 + kTrades ? 2 : trade + 1;
    }
    for (const auto &page : seen)
        benchratio::agree("engine", tradeCase(page.first), page.second.result());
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
    // Each project's id and name.
    std::vector<std::pair<std::string, std::string>> projects()
    {
        std::vector<std::pair<std::string, std::string>> out;
        sqlite3_stmt *s = prepare("select NodeName, DisplayName, CtrlUUID from BidNode where NodeType=1");
        while (sqlite3_step(s) == SQLITE_ROW)
            out.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(s, 2)),
                             reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
        return out;
    }
    // The children's codes and names, by code.
    std::vector<std::pair<std::string, std::string>> children(const std::string &code)
    {
        std::vector<std::pair<std::string, std::string>> out;
        sqlite3_stmt *s = prepare("select distinct PbsElementCode, PbsElementName from MatchResult where instr(PbsElementCode, ?1) = 1 "
                                  "and ZBModelType=1 and length(PbsElementCode) = length(?1) + 3 order by PbsElementCode");
        sqlite3_bind_text(s, 1, code.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(s) == SQLITE_ROW)
            out.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)),
                             reinterpret_cast<const char *>(sqlite3_column_text(s, 1)));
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
    Loads loads;
    for (auto _ : state) {
        const auto projects = db.projects();
        db.exec("delete from MatchResult where remark='remainder'");
        sqlite3_stmt *values = db.prepare("select UnitIndex, Percent from MatchResult where ZBModelType=1 and MciProjPbsElementID=?1 "
                                          "and PbsElementCode=?2 order by PbsElementCode");
        sqlite3_stmt *insert = db.prepare("insert into MatchResult values (?1, ?4, '其他', ?2, ?3, 1, 0, 'remainder')");
        const auto third = db.children("001001");
        // The remainder takes the first free code from 001001007, as the page's does.
        std::string rest;
        for (int i = 0; i < 1000 && rest.empty(); ++i) {
            char candidate[16];
            std::snprintf(candidate, sizeof candidate, "001001%03d", (7 + i) % 1000);
            if (std::none_of(third.begin(), third.end(), [&](const auto &c) { return c.first == candidate; }))
                rest = candidate;
        }
        for (const auto &p : projects) {
            double unit = Peer::first(values, p.first, "001001"), share = 100;
            for (const auto &c : third) {
                unit -= Peer::first(values, p.first, c.first);
                share -= Peer::first(values, p.first, c.first, 1);
            }
            sqlite3_bind_text(insert, 1, p.first.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 2, unit);
            sqlite3_bind_double(insert, 3, share);
            sqlite3_bind_text(insert, 4, rest.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        // Each row's code, number and name: the children numbered 1.k, theirs 1.1.k, by code.
        std::vector<std::array<std::string, 3>> codes{{"001", "1", "总平米造价"}};
        const auto second = db.children("001");
        for (size_t k = 0; k < second.size(); ++k)
            codes.push_back({second[k].first, "1." + std::to_string(k + 1), second[k].second});
        const auto withRest = db.children("001001");
        for (size_t k = 0; k < withRest.size(); ++k)
            codes.push_back({withRest[k].first, "1.1." + std::to_string(k + 1), withRest[k].second});
        std::stable_sort(codes.begin() + 1, codes.end(), [](const auto &a, const auto &b) { return a[0] < b[0]; });
        Line header;
        for (int r = 0; r < 2; ++r) {
            header.labels.push_back("编号"), header.labels.push_back("指标项");
            for (const auto &p : projects) {
                header.labels.push_back(r == 0 ? "   " + p.second + "   " : "平米造价(元/m2)");
                header.labels.push_back(r == 0 ? p.second : "占比(%)");
            }
        }
        Table table;
        for (const auto &c : codes) {
            Line row{{c[1], c[2]}, {}};
            for (const auto &p : projects) {
                row.figures.push_back(Peer::first(values, p.first, c[0]));
                row.figures.push_back(Peer::first(values, p.first, c[0], 1));
            }
            table.push_back(std::move(row));
        }
        sqlite3_finalize(values);
        sqlite3_finalize(insert);
        db.projects();
        rowCount = table.size();
        benchmark::DoNotOptimize(table.data());
        benchratio::paused(state, [&] { loads.add(tableDigest(header, table)); });
    }
    benchratio::agree("sqlite", "dxgc_load", loads.result());
    state.SetLabel(std::to_string(rowCount) + " rows");
}

void BM_SqliteFbfx(benchmark::State &state)
{
    Peer &db = peer();
    int trade = 2;
    size_t rowCount = 0;
    std::map<int, Loads> seen;
    for (auto _ : state) {
        char code[8];
        std::snprintf(code, sizeof code, "%03d", trade);
        const auto projects = db.projects();
        const auto items = db.children(code);
        sqlite3_stmt *values = db.prepare("select UnitIndex, PbsElementCode, PbsElementName from MatchResult where "
                                          "MciProjPbsElementID=?1 and PbsElementCode=?2 and ZBModelType=1");
        Line header{{"指标项"}, {}};
        for (const auto &p : projects)
            header.labels.push_back(p.second);
        header.labels.push_back("操作");
        Table table;
        for (const auto &item : items) {
            Line row{{item.second}, {}};
            for (const auto &p : projects)
                row.figures.push_back(Peer::first(values, p.first, item.first));
            table.push_back(std::move(row));
        }
        sqlite3_finalize(values);
        db.projects();
        rowCount = table.size();
        benchmark::DoNotOptimize(table.data());
        benchratio::paused(state, [&] { seen[trade].add(tableDigest(header, table)); });
        trade = trade == 1 + kTrades ? 2 : trade + 1;
    }
    for (const auto &page : seen)
        benchratio::agree("sqlite", tradeCase(page.first), page.second.result());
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
    benchratio::expect("dxgc_load", expectedDxgc());
    for (int trade = 2; trade < 2 + kTrades; ++trade)
        benchratio::expect(tradeCase(trade), expectedFbfx(trade));
    return benchratio::main(argc, argv);
}
