// The civil index calculation's summary (V), formwork (F) and floor-pivot (T) steps over 50,000
// quantity rows with 200 summary index rows and 30 floors, beside SQLite computing the same sums
// with GROUP BY over the same rows. Both run several times, and the floor pivot's cells must add
// up to the sums SQLite gives per floor and quantity type.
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

#include <cmath>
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

// The quantity and bill quantity sums of the floor pivot's floor-by-type cells (rows 2.., columns
// 2..6: the five quantity types).
double pivotSum(IKTBModel *index)
{
    double total = 0;
    for (const char *name : {"tb_pivottablecell", "tb_pivotbillcell"}) {
        IKTBTable *t = table(index, name);
        for (int i = 0; i < t->recordCount(); ++i) {
            IKTBRecord *r = t->records(i);
            const int row = r->asInteger(QStringLiteral("row")), col = r->asInteger(QStringLiteral("col"));
            if (row >= 2 && col >= 2 && col <= 6)
                total += r->asString(QStringLiteral("value")).toDouble();
            r->Release();
        }
        t->Release();
    }
    return total;
}

// The floor pivot's sums as SQLite gives them; set by the peer.
double &floorSums()
{
    static double sums = -1;
    return sums;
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
    const double sums = pivotSum(m.index);
    state.counters["floor_sums"] = sums;
    // The cells hold rounded texts: half a hundredth each at most.
    if (floorSums() >= 0 && std::fabs(sums - floorSums()) > 0.005 * 2 * kFloors * 5)
        state.SkipWithError("the floor pivot's cells do not add up to SQLite's sums");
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

// Kept out of line so that callgrind can count the queries alone (--toggle-collect).
[[gnu::noinline]] double sumAll(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    double total = 0;
    while (sqlite3_step(s) == SQLITE_ROW)
        total += sqlite3_column_double(s, 2) + sqlite3_column_double(s, 3);
    sqlite3_finalize(s);
    return total;
}

void BM_Sqlite(benchmark::State &state)
{
    sqlite3 *db = database();
    for (auto _ : state) {
        // V and F: sums per element and quantity type; T: sums per floor and quantity type.
        double total = sumAll(db, "select elementtypename, qtytypename, sum(quantity), sum(billquantity) from q "
                                  "group by elementtypename, qtytypename");
        const double floors = sumAll(db, "select floorname, qtytypename, sum(quantity), sum(billquantity) from q "
                                         "group by floorname, qtytypename");
        total += floors;
        floorSums() = floors;
        benchmark::DoNotOptimize(total);
    }
    state.counters["floor_sums"] = floorSums();
}

} // namespace

// The peer first, so that the engine's sums are checked against its.
BENCHMARK(BM_Sqlite)->Name("sqlite:civil_V_F_T")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK(BM_Engine)->Name("engine:civil_V_F_T")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);

int main(int argc, char **argv)
{
    return benchratio::main(argc, argv);
}
