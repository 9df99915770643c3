// The civil index calculation's summary (V), formwork (F) and floor-pivot (T) steps over 50,000
// quantity rows with 200 summary index rows and 30 floors, beside SQLite computing the same sums
// with GROUP BY over the same rows. Outside the timing every figure the last timed run of the
// steps wrote (each summary and formwork row's fields, every cell of both floor pivots) and every
// group's sums of SQLite's last run are compared with the figures worked out from the rows in
// exact hundredths.
#include "benchratio.h"
#include "civil/kvqindexcalculator.h"
#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include "storage/kmxdatastorage.h"
#include "tasks/kmxtasks.h"
#include "text/kgbkcodec.h"

#include <QCoreApplication>
#include <QMutex>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr int kRows = 50000;
constexpr int kIndexRows = 200;
constexpr int kFloors = 30;
constexpr int kElementNames = 40;
const char *const kTypes[] = {"混凝土", "模板", "钢筋", "砌体", "装饰"};

QString elementName(int i) { return QStringLiteral("构件%1").arg(i % kElementNames); }
QString floorName(int i) { return QStringLiteral("%1层").arg(i % kFloors + 1); }
QString typeName(int i) { return QString::fromUtf8(kTypes[i % 5]); }
double quantity(int i) { return (i % 97) * 0.37 + 1; }

class TContext : public IExtractorTask {
public:
    QMutex *Lock() override { return &m_lock; }
    QByteArray TenantId() override { return ""; }
    QByteArray Version() override { return ""; }
    QByteArray ProjectId() override { return "bench"; }
    QByteArray CategoryCode() override { return ""; }
    TTaskInfo *TaskInfo() override { return nullptr; }
    QByteArray ProjectName() override { return ""; }
    double FloorArea() override { return 0; }
    double UnderArea() override { return 0; }
    double AboveArea() override { return 0; }
    double AreaOfFloor(int) override { return 0; }
    int SaveMode() override { return 1; }
    bool IsCancelled() override { return false; }
    void Fail() override {}
    void ReportProgress(const QByteArray &, const QByteArray &, int) override {}

private:
    QMutex m_lock;
};

IKTBTable *table(IKTBModel *m, const char *name) { return m->findTable("Business", name); }

void append(IKTBTable *t, const std::vector<std::pair<const char *, QString>> &values)
{
    IKTBRecord *r = t->newRecord();
    for (const auto &[field, value] : values)
        r->setAsString(QString::fromLatin1(field), value);
    t->append(r);
    r->Release();
}

struct Models {
    IKTBModel *etl = nullptr;
    IKTBModel *index = nullptr;
};

Models &models()
{
    static Models m = [] {
        static int argc = 1;
        static char arg0[] = "bench_extractor_civil";
        static char *argv[] = {arg0, nullptr};
        static QCoreApplication app(argc, argv);
        Models out;
        TKMXDataStorage *storage = TKMXDataStorage::Instance();
        out.etl = storage->LoadWorkModel(QStringLiteral("KVQFiles/ETLResult.KTB"));
        out.index = storage->LoadWorkModel(QStringLiteral("KVQFiles/indexcalc.KTB"));
        if (!out.etl || !out.index)
            return out;
        IKTBTable *qty = table(out.etl, "tb_elementqty");
        for (int i = 0; i < kRows; ++i)
            append(qty, {{"elementtypename", elementName(i)}, {"qtytypename", typeName(i / 3)},
                         {"floorname", floorName(i / 7)}, {"quantity", QString::number(quantity(i))},
                         {"billquantity", QString::number(quantity(i) / 2)}});
        qty->Release();
        IKTBTable *floors = table(out.etl, "tb_floor");
        for (int f = 0; f < kFloors; ++f)
            append(floors, {{"Description", floorName(f)}, {"FloorArea", QString::number(100 + f)}});
        floors->Release();
        IKTBTable *params = table(out.etl, "tb_qtyparam");
        append(params, {{"paramname", QStringLiteral("建筑面积")}, {"paramvalue", "3000"}});
        params->Release();
        IKTBTable *summary = table(out.index, "tb_projqtyelement");
        for (int i = 0; i < kIndexRows; ++i)
            append(summary, {{"qtymodelid", "m1"}, {"qtyelementcode", QStringLiteral("%1").arg(i + 10, 4, 10, QLatin1Char('0'))},
                             {"dimname", QStringLiteral("构件类型")}, {"dimoptionvalue", elementName(i)},
                             {"otherdim", QStringLiteral("工程量分类:%1").arg(typeName(i))},
                             {"denominator", QStringLiteral("建筑面积")}});
        summary->Release();
        IKTBTable *formwork = table(out.index, "tb_sctqtyelement");
        for (int i = 0; i < kElementNames; ++i)
            append(formwork, {{"dimname", QStringLiteral("构件类型")}, {"dimoptionvalue", elementName(i)},
                              {"denominator", QStringLiteral("建筑面积")}});
        formwork->Release();
        IKTBTable *codes = table(out.index, "tb_floorqtycode");
        for (int g = 0; g < 5; ++g)
            append(codes, {{"qtymodelid", "m1"}, {"ord", QString::number(g)}, {"qtycaption", typeName(g)},
                           {"qtyindexcaption", typeName(g)}, {"qtytypename", typeName(g)}});
        codes->Release();
        return out;
    }();
    return m;
}

void clearPivots(IKTBModel *index)
{
    for (const char *name : {"tb_pivottable", "tb_pivottablecell", "tb_pivotbillcell"}) {
        IKTBTable *t = table(index, name);
        t->clear();
        t->Release();
    }
}

// Every figure the steps write: each summary row's and formwork row's fields ("-" where a step
// left one unset) and every cell of both floor pivots, by row and column, with the pivot's size.
struct CivilFigures {
    benchratio::Digest summary, formwork, pivot;
    void agree(const char *side) const
    {
        benchratio::agree(side, "civil_V", summary.hex());
        benchratio::agree(side, "civil_F", formwork.hex());
        benchratio::agree(side, "civil_T", pivot.hex());
    }
};

const char *const kSummaryFields[] = {"measurevalue", "billmeasurevalue", "unitqty", "billunitqty", "denominatorvalue"};
const char *const kFormworkFields[] = {"concretequantity", "billconcretequantity", "templatequantity", "billtemplatequantity",
                                       "denominatorvalue",  "concreteunitqty",      "billconcreteunitqty", "templateunitqty",
                                       "billtemplateunitqty", "templateratio",      "billtemplateratio"};

// A stored figure to the four decimals the steps round to.
std::string fourDecimals(IKTBRecord *r, const char *field)
{
    const QString name = QString::fromLatin1(field);
    if (r->isNull(name))
        return "-";
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", r->asFloat(name));
    return text;
}

// One pivot table's cells sorted by row and column (a cell written twice shows twice).
void addPivotCells(IKTBModel *index, const char *name, benchratio::Digest &digest)
{
    std::vector<std::tuple<int, int, std::string>> cells;
    IKTBTable *t = table(index, name);
    for (int i = 0; i < t->recordCount(); ++i) {
        IKTBRecord *r = t->records(i);
        cells.emplace_back(r->asInteger(QStringLiteral("row")), r->asInteger(QStringLiteral("col")),
                           r->asString(QStringLiteral("value")).toStdString());
        r->Release();
    }
    t->Release();
    std::sort(cells.begin(), cells.end());
    digest.integer(static_cast<long long>(cells.size()));
    for (const auto &c : cells)
        digest.integer(std::get<0>(c)).integer(std::get<1>(c)).text(std::get<2>(c));
}

// What the last timed run of the steps left in the index model.
CivilFigures engineFigures(IKTBModel *index)
{
    CivilFigures f;
    for (const auto &step : {std::make_pair("tb_projqtyelement", &f.summary), std::make_pair("tb_sctqtyelement", &f.formwork)}) {
        IKTBTable *t = table(index, step.first);
        const bool summary = step.second == &f.summary;
        step.second->integer(t->recordCount());
        for (int i = 0; i < t->recordCount(); ++i) {
            IKTBRecord *r = t->records(i);
            if (summary)
                for (const char *field : kSummaryFields)
                    step.second->text(fourDecimals(r, field));
            else
                for (const char *field : kFormworkFields)
                    step.second->text(fourDecimals(r, field));
            r->Release();
        }
        t->Release();
    }
    IKTBTable *pivots = table(index, "tb_pivottable");
    f.pivot.integer(pivots->recordCount());
    for (int i = 0; i < pivots->recordCount(); ++i) {
        IKTBRecord *r = pivots->records(i);
        f.pivot.integer(r->asInteger(QStringLiteral("rowcount"))).integer(r->asInteger(QStringLiteral("colcount")));
        r->Release();
    }
    pivots->Release();
    addPivotCells(index, "tb_pivottablecell", f.pivot);
    addPivotCells(index, "tb_pivotbillcell", f.pivot);
    return f;
}

// The quantities in hundredths, so that every sum below is exact; a bill quantity is half its
// quantity.
long long hundredths(int i) { return (i % 97) * 37 + 100; }

// num / den to places decimals, the half away from zero (num, den >= 0), as the steps show it.
std::string decimal(long long num, long long den, int places)
{
    long long scale = 1;
    for (int p = 0; p < places; ++p)
        scale *= 10;
    const long long units = (2 * num * scale + den) / (2 * den);
    char text[64];
    std::snprintf(text, sizeof text, "%lld.%0*lld", units / scale, places, units % scale);
    return text;
}

// The rows' sums by hand, in hundredths: per element and quantity type, and per floor and type.
struct Sums {
    std::map<std::pair<int, int>, std::pair<long long, int>> byElement, byFloor; // (quantity, rows)
    Sums()
    {
        for (int i = 0; i < kRows; ++i) {
            auto &e = byElement[{i % kElementNames, (i / 3) % 5}];
            e.first += hundredths(i), ++e.second;
            auto &f = byFloor[{(i / 7) % kFloors, (i / 3) % 5}];
            f.first += hundredths(i), ++f.second;
        }
    }
};

const Sums &sums()
{
    static const Sums s;
    return s;
}

// The figures the steps must write, worked out from the rows: the building area 3,000 is every
// row's denominator.
CivilFigures expectedFigures()
{
    const Sums &s = sums();
    const long long area = 3000;
    CivilFigures f;
    const auto group = [](const std::map<std::pair<int, int>, std::pair<long long, int>> &groups, int key, int type) {
        const auto it = groups.find({key, type});
        return it == groups.end() ? std::make_pair(0LL, 0) : it->second;
    };
    f.summary.integer(kIndexRows);
    for (int i = 0; i < kIndexRows; ++i) {
        const auto g = group(s.byElement, i % kElementNames, i % 5);
        if (g.second == 0)
            f.summary.text("-").text("-").text("-").text("-");
        else
            f.summary.text(decimal(g.first, 100, 4)).text(decimal(g.first, 200, 4)).text(decimal(g.first, 100 * area, 4))
                .text(decimal(g.first, 200 * area, 4));
        f.summary.text(decimal(area, 1, 4));
    }
    f.formwork.integer(kElementNames);
    for (int e = 0; e < kElementNames; ++e) {
        const auto c = group(s.byElement, e, 0), t = group(s.byElement, e, 1); // 混凝土, 模板
        const auto present = [](std::pair<long long, int> g, long long den) { return g.second ? decimal(g.first, den, 4) : std::string("-"); };
        f.formwork.text(present(c, 100)).text(present(c, 200)).text(present(t, 100)).text(present(t, 200));
        f.formwork.text(decimal(area, 1, 4));
        f.formwork.text(present(c, 100 * area)).text(present(c, 200 * area)).text(present(t, 100 * area)).text(present(t, 200 * area));
        if (c.first == 0)
            f.formwork.text(t.second ? "0.0000" : "-").text(t.second ? "0.0000" : "-");
        else
            f.formwork.text(decimal(t.first, c.first, 4)).text(decimal(t.first, 2 * c.first, 4));
    }
    // One pivot of 30 floors by 5 types: captions, then per floor its name, area, each type's sum
    // and the sum over the floor's area ("-" where no row is of that floor and type).
    f.pivot.integer(1).integer(kFloors + 1).integer(2 * 5 + 2);
    for (int bill = 0; bill < 2; ++bill) {
        std::vector<std::tuple<int, int, std::string>> cells;
        cells.emplace_back(1, 1, "楼层");
        cells.emplace_back(1, 5 + 2, "计算口径值");
        for (int g = 0; g < 5; ++g) {
            cells.emplace_back(1, g + 2, kTypes[g]);
            cells.emplace_back(1, 5 + 3 + g, kTypes[g]);
        }
        for (int j = 0; j < kFloors; ++j) {
            const long long floorArea = 100 + j;
            cells.emplace_back(j + 2, 1, floorName(j).toStdString());
            cells.emplace_back(j + 2, 5 + 2, decimal(floorArea, 1, 4));
            for (int g = 0; g < 5; ++g) {
                const auto q = group(s.byFloor, j, g);
                const long long den = bill ? 200 : 100;
                cells.emplace_back(j + 2, g + 2, q.second ? decimal(q.first, den, 4) : "-");
                cells.emplace_back(j + 2, 5 + 3 + g, q.second ? decimal(q.first, den * floorArea, 4) : "-");
            }
        }
        std::sort(cells.begin(), cells.end());
        f.pivot.integer(static_cast<long long>(cells.size()));
        for (const auto &c : cells)
            f.pivot.integer(std::get<0>(c)).integer(std::get<1>(c)).text(std::get<2>(c));
    }
    return f;
}

void BM_Engine(benchmark::State &state)
{
    Models &m = models();
    if (!m.etl || !m.index) {
        state.SkipWithError("the work models did not load (run from build/bin)");
        return;
    }
    TContext context;
    for (auto _ : state) {
        clearPivots(m.index);
        TKmxIndexCalculator calculator(m.etl, m.index, &context);
        calculator.DimensionMap();
        calculator.ParameterMap();
        calculator.SummaryValues();
        calculator.FormworkValues();
        calculator.PivotTables();
    }
    // The last run's figures, every one, against those worked out from the rows.
    engineFigures(m.index).agree("engine");
}

sqlite3 *database()
{
    static sqlite3 *db = [] {
        sqlite3 *d = nullptr;
        sqlite3_open(":memory:", &d);
        sqlite3_exec(d, "create table q(elementtypename text, qtytypename text, floorname text, quantity real, "
                        "billquantity real)", nullptr, nullptr, nullptr);
        sqlite3_exec(d, "begin", nullptr, nullptr, nullptr);
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(d, "insert into q values (?, ?, ?, ?, ?)", -1, &insert, nullptr);
        for (int i = 0; i < kRows; ++i) {
            const QByteArray e = elementName(i).toUtf8(), t = typeName(i / 3).toUtf8(), f = floorName(i / 7).toUtf8();
            sqlite3_bind_text(insert, 1, e.constData(), e.size(), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, t.constData(), t.size(), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, f.constData(), f.size(), SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 4, quantity(i));
            sqlite3_bind_double(insert, 5, quantity(i) / 2);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(d, "commit", nullptr, nullptr, nullptr);
        return d;
    }();
    return db;
}

// One group's row of a GROUP BY: its two keys and its two sums.
struct GroupRow {
    std::string key, type;
    double quantity, bill;
};

// Kept out of line so that callgrind can count the queries alone (--toggle-collect).
[[gnu::noinline]] void sumAll(sqlite3 *db, const char *sql, std::vector<GroupRow> &rows)
{
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    rows.clear();
    while (sqlite3_step(s) == SQLITE_ROW)
        rows.push_back({reinterpret_cast<const char *>(sqlite3_column_text(s, 0)),
                        reinterpret_cast<const char *>(sqlite3_column_text(s, 1)), sqlite3_column_double(s, 2),
                        sqlite3_column_double(s, 3)});
    sqlite3_finalize(s);
}

// Every group's sums to four decimals, by its keys.
std::string groupsDigest(const std::map<std::pair<std::string, std::string>, std::pair<std::string, std::string>> &groups)
{
    benchratio::Digest d;
    d.integer(static_cast<long long>(groups.size()));
    for (const auto &g : groups)
        d.text(g.first.first).text(g.first.second).text(g.second.first).text(g.second.second);
    return d.hex();
}

std::string peerDigest(const std::vector<GroupRow> &rows)
{
    std::map<std::pair<std::string, std::string>, std::pair<std::string, std::string>> groups;
    for (const GroupRow &r : rows) {
        char q[64], b[64];
        std::snprintf(q, sizeof q, "%.4f", r.quantity);
        std::snprintf(b, sizeof b, "%.4f", r.bill);
        groups[{r.key, r.type}] = {q, b};
    }
    return groupsDigest(groups);
}

// The sums each GROUP BY must give, from the rows by hand.
std::string expectedGroups(bool floors)
{
    std::map<std::pair<std::string, std::string>, std::pair<std::string, std::string>> groups;
    for (const auto &g : floors ? sums().byFloor : sums().byElement)
        groups[{(floors ? floorName(g.first.first) : elementName(g.first.first)).toStdString(), kTypes[g.first.second]}] = {
            decimal(g.second.first, 100, 4), decimal(g.second.first, 200, 4)};
    return groupsDigest(groups);
}

void BM_Sqlite(benchmark::State &state)
{
    sqlite3 *db = database();
    std::vector<GroupRow> elements, floors;
    for (auto _ : state) {
        // V and F: sums per element and quantity type; T: sums per floor and quantity type.
        sumAll(db, "select elementtypename, qtytypename, sum(quantity), sum(billquantity) from q "
                   "group by elementtypename, qtytypename", elements);
        sumAll(db, "select floorname, qtytypename, sum(quantity), sum(billquantity) from q "
                   "group by floorname, qtytypename", floors);
        benchmark::DoNotOptimize(elements.data());
        benchmark::DoNotOptimize(floors.data());
    }
    // The last run's groups, every one, against the sums by hand.
    benchratio::agree("sqlite", "civil sums: elements", peerDigest(elements));
    benchratio::agree("sqlite", "civil sums: floors", peerDigest(floors));
}

} // namespace

BENCHMARK(BM_Sqlite)->Name("sqlite:civil_V_F_T")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK(BM_Engine)->Name("engine:civil_V_F_T")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);

int main(int argc, char **argv)
{
    expectedFigures().agree("expected");
    benchratio::expect("civil sums: elements", expectedGroups(false));
    benchratio::expect("civil sums: floors", expectedGroups(true));
    return benchratio::main(argc, argv);
}
