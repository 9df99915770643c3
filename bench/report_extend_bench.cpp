// The grouped Orders template (orders grouped by City, each order's ID, City and Amount in a row)
// compiled and extended over 100,000 records, beside one pass reading the same three fields of
// every record through IKRTRecord; peak memory of one run each. Outside the timing the grid of
// each timed extension (the growth runs too) and every field the record pass read are compared
// with the orders as the store was made: each order with its city and amount in cents, each city's
// orders and their sum, and each nested line under its order; the measured children's grid and
// reads too, and each peak must be at least what its result holds.
// growth:extend/N extends the same template over 25,000, 50,000 and 100,000 records, and
// growth:nested/N nests two Lines under each of N orders (8,000, 16,000 and 32,000): their
// per_record and per_order counters stay flat while the extension scales linearly.
// growth:insertrow/N inserts rows one at a time in the middle of an extended grid of N rows and 8
// columns, as the extension does below a list cell, each after the one before; us_per_insert
// shows what each insert costs there, the same at every grid size, and us_first_insert the first,
// which moves the grid's free room to the middle once. Every row and cell of the grid after the
// inserts is checked: the rows made in their places, each inserted row with its own cells.
#include "benchpeakmemory.h"
#include "benchratio.h"
#include "krtcellformat.h"
#include "krtcelloption.h"
#include "krtcellexprformat.h"
#include "krtdatastore.h"
#include "krtdesignmatrix.h"
#include "krtextendmatrix.h"
#include "krtmatrix.h"
#include "krtmemorydatasource.h"
#include "krtparameters.h"
#include "krttranslator.h"
#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace {

constexpr int kRecords = 100000;
constexpr int kCities = 50;

struct Fixture {
    KComPtr<CKRTDataStore> store{new CKRTDataStore};
    KComPtr<CKRTParameters> parameters{new CKRTParameters};
    KRTMemoryDataSource *orders = new KRTMemoryDataSource(QStringLiteral("Orders"));
    CKRTFieldSchema *id, *city, *amount;

    explicit Fixture(int records)
    {
        id = orders->addField(QStringLiteral("ID"), rfkPrimaryKey, rdtInteger);
        city = orders->addField(QStringLiteral("City"), rfkData, rdtString);
        amount = orders->addField(QStringLiteral("Amount"), rfkData, rdtFloat);
        for (int i = 0; i < records; ++i)
            orders->addRecord({i + 1, QStringLiteral("City%1").arg((i * 31) % kCities, 2, 10, QLatin1Char('0')), double(i % 4000) / 4});
        store->add(orders, QString(), QString());
        orders->Release();
    }
};

void ensureApp()
{
    static int argc = 1;
    static char name[] = "bench_report_extend";
    static char *argv[] = {name, nullptr};
    static QGuiApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}

// One store per record count, made on first use.
Fixture &fixture(int records = kRecords)
{
    ensureApp();
    static std::map<int, std::unique_ptr<Fixture>> made;
    std::unique_ptr<Fixture> &f = made[records];
    if (!f)
        f.reset(new Fixture(records));
    return *f;
}

// What both sides computed, in the same terms: every order (ID, City, Amount in cents, its own
// precision, in any order) and, per city in the order of the names, its number of orders and the
// sum of their amounts.
struct Seen {
    benchratio::Bag orders;
    std::map<QString, std::pair<long long, long long>> cities; // count, cents
    void order(long long id, const QString &city, double amount)
    {
        const long long cents = std::llround(amount * 100);
        benchratio::Digest row;
        orders.add(row.integer(id).text(city.toStdString()).integer(cents));
        cities[city].first += 1;
        cities[city].second += cents;
    }
    std::string digest() const
    {
        benchratio::Digest d;
        orders.into(d);
        for (const auto &city : cities)
            d.text(city.first.toStdString()).integer(city.second.first).integer(city.second.second);
        return d.hex();
    }
};

// The extended grid: a group row per city (its name in A and B), then that city's orders (ID,
// City, Amount in A to C).
std::string gridDigest(CKRTExtendMatrix *grid)
{
    Seen seen;
    QStringList shown;
    for (int r = 1; r < grid->rowCount(); ++r) {
        CKRTExtendCell *a = grid->extCell(1, r), *b = grid->extCell(2, r), *c = grid->extCell(3, r);
        if (!a || !b)
            return "row " + std::to_string(r) + " has no cells";
        if (!c || c->isNull()) {
            shown << a->asString();
            continue;
        }
        if (shown.isEmpty() || b->asString() != shown.last())
            return "an order of " + b->asString().toStdString() + " stands under another city";
        seen.order(a->asInteger(), b->asString(), c->asFloat());
    }
    QStringList sorted = shown;
    std::sort(sorted.begin(), sorted.end());
    if (sorted != shown || shown.size() != int(seen.cities.size()))
        return "cities shown as " + shown.join(QLatin1Char(',')).toStdString();
    return seen.digest();
}

// Filled cells of one compile and extension; with a digest, the grid is read into it outside
// the state's timing; with keep, the grid is kept there.
long extendOnce(Fixture &f, benchmark::State *state = nullptr, std::string *digest = nullptr,
                KComPtr<CKRTExtendMatrix> *keep = nullptr)
{
    CKRTCellFormatPool formats;
    CKRTCellOptionPool options;
    CKRTCellExprFormatPool exprFormats;
    KComPtr<CKRTDesignMatrix> design(new CKRTDesignMatrix(&formats, &options, 4, 3));
    design->setExprFormatPool(&exprFormats);
    design->designCellByNotation(QStringLiteral("A1"))->setValueExpr(QStringLiteral("group(Orders.City[])"));
    design->designCellByNotation(QStringLiteral("B1"))->setValueExpr(QStringLiteral("Orders.City"));
    design->designCellByNotation(QStringLiteral("A2"))->setValueExpr(QStringLiteral("Orders.ID[]"));
    design->designCellByNotation(QStringLiteral("A2"))->setDesignLeftMasterCell(QStringLiteral("A1"));
    design->designCellByNotation(QStringLiteral("B2"))->setValueExpr(QStringLiteral("Orders.City"));
    design->designCellByNotation(QStringLiteral("C2"))->setValueExpr(QStringLiteral("Orders.Amount"));
    CKRTTranslator translator(f.store, f.parameters, nullptr);
    KComPtr<CKRTExtendMatrix> grid;
    translator.translate(design, grid);
    long filled = 0;
    for (int r = 1; r < grid->rowCount(); ++r)
        for (int c = 1; c < 4; ++c)
            if (CKRTExtendCell *cell = grid->extCell(c, r); cell && !cell->isNull() && !cell->designCellObj()->valueExpr().isEmpty())
                ++filled;
    if (state && digest) {
        state->PauseTiming();
        *digest = gridDigest(grid);
        state->ResumeTiming();
    }
    if (keep)
        *keep = grid;
    return filled;
}

// The nested grid: a group row per city, each order's row (ID, City, Amount) and its lines' rows
// (OrderID in A, Qty in C) under it; every order and every line with the order it stands under.
std::string nestedDigest(CKRTExtendMatrix *grid)
{
    benchratio::Bag orders, lines;
    long long under = -1;
    for (int r = 1; r < grid->rowCount(); ++r) {
        CKRTExtendCell *a = grid->extCell(1, r), *b = grid->extCell(2, r), *c = grid->extCell(3, r);
        if (!a)
            return "row " + std::to_string(r) + " has no first cell";
        if (!c || c->isNull())
            continue; // a city's group row
        benchratio::Digest row;
        if (b && !b->isNull() && !b->asString().isEmpty()) {
            under = a->asInteger();
            orders.add(row.integer(under).text(b->asString().toStdString()).integer(std::llround(c->asFloat() * 100)));
        } else {
            lines.add(row.integer(under).integer(a->asInteger()).integer(c->asInteger()));
        }
    }
    benchratio::Digest d;
    orders.into(d);
    lines.into(d);
    return d.hex();
}

std::string expectedNested(int orderCount)
{
    benchratio::Bag orders, lines;
    for (int i = 0; i < orderCount; ++i) {
        benchratio::Digest order, first, second;
        orders.add(order.integer(i + 1).text(QStringLiteral("City%1").arg((i * 31) % kCities, 2, 10, QLatin1Char('0')).toStdString())
                       .integer(std::llround(double(i % 4000) / 4 * 100)));
        lines.add(first.integer(i + 1).integer(i + 1).integer(i % 7));
        lines.add(second.integer(i + 1).integer(i + 1).integer(i % 5 + 10));
    }
    benchratio::Digest d;
    orders.into(d);
    lines.into(d);
    return d.hex();
}

// Orders with two lines each, the lines listed under their order.
long nestedOnce(int orderCount, benchmark::State *state = nullptr, std::string *digest = nullptr)
{
    KComPtr<CKRTDataStore> store(new CKRTDataStore);
    KComPtr<CKRTParameters> parameters(new CKRTParameters);
    auto *orders = new KRTMemoryDataSource(QStringLiteral("Orders"));
    orders->addField(QStringLiteral("ID"), rfkPrimaryKey, rdtInteger);
    orders->addField(QStringLiteral("City"), rfkData, rdtString);
    orders->addField(QStringLiteral("Amount"), rfkData, rdtFloat);
    auto *lines = new KRTMemoryDataSource(QStringLiteral("Lines"));
    lines->addField(QStringLiteral("OrderID"), rfkForeignKey, rdtInteger, QStringLiteral("Orders"));
    lines->addField(QStringLiteral("Qty"), rfkData, rdtInteger);
    for (int i = 0; i < orderCount; ++i) {
        orders->addRecord({i + 1, QStringLiteral("City%1").arg((i * 31) % kCities, 2, 10, QLatin1Char('0')), double(i % 4000) / 4});
        lines->addRecord({i + 1, i % 7});
        lines->addRecord({i + 1, i % 5 + 10});
    }
    for (KRTMemoryDataSource *source : {orders, lines}) {
        store->add(source, QString(), QString());
        source->Release();
    }
    long filled = 0;
    {
        CKRTCellFormatPool formats;
        CKRTCellOptionPool options;
        CKRTCellExprFormatPool exprFormats;
        KComPtr<CKRTDesignMatrix> design(new CKRTDesignMatrix(&formats, &options, 4, 4));
        design->setExprFormatPool(&exprFormats);
        auto set = [&](const char *at, const char *expr, const char *leftMaster = nullptr) {
            CKRTDesignCell *cell = design->designCellByNotation(QString::fromLatin1(at));
            cell->setValueExpr(QString::fromLatin1(expr));
            if (leftMaster)
                cell->setDesignLeftMasterCell(QString::fromLatin1(leftMaster));
        };
        set("A1", "group(Orders.City[])");
        set("B1", "Orders.City");
        set("A2", "Orders.ID[]", "A1");
        set("B2", "Orders.City");
        set("C2", "Orders.Amount");
        set("A3", "Lines.OrderID[OrderID=Orders.ID]", "A2");
        set("C3", "Lines.Qty");
        CKRTTranslator translator(store, parameters, nullptr);
        KComPtr<CKRTExtendMatrix> grid;
        translator.translate(design, grid);
        for (int r = 1; r < grid->rowCount(); ++r)
            for (int c = 1; c < 4; ++c)
                if (CKRTExtendCell *cell = grid->extCell(c, r); cell && !cell->isNull() && !cell->designCellObj()->valueExpr().isEmpty())
                    ++filled;
        if (state && digest)
            benchratio::paused(*state, [&] { *digest = nestedDigest(grid); });
    }
    store->clear();
    return filled;
}

// The three fields of every record as the pass read them, each kept in its slot for the check.
struct Reads {
    std::vector<int> ids;
    std::vector<QString> cities;
    std::vector<double> amounts;
};

long readOnce(Fixture &f, Reads &reads)
{
    long filled = 0;
    const int n = f.orders->recordCount();
    reads.ids.resize(size_t(n)), reads.cities.resize(size_t(n)), reads.amounts.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        IKRTRecord *record = f.orders->records(i);
        reads.ids[size_t(i)] = record->asInteger(f.id);
        reads.amounts[size_t(i)] = record->asFloat(f.amount);
        reads.cities[size_t(i)] = record->asString(f.city);
        filled += reads.cities[size_t(i)].isEmpty() ? 2 : 3;
    }
    return filled;
}

std::string readsDigest(const Reads &reads)
{
    Seen seen;
    for (size_t i = 0; i < reads.ids.size(); ++i)
        seen.order(reads.ids[i], reads.cities[i], reads.amounts[i]);
    return seen.digest();
}

// The orders as the store was made: what the grid must hold.
std::string expectedOrders(int records)
{
    Seen seen;
    for (int i = 0; i < records; ++i)
        seen.order(i + 1, QStringLiteral("City%1").arg((i * 31) % kCities, 2, 10, QLatin1Char('0')), double(i % 4000) / 4);
    return seen.digest();
}

// Every record fills an ID, a City and an Amount cell; every city a group cell and its name.
constexpr long kExpected = long(kRecords) * 3;

void engineExtend(benchmark::State &state)
{
    Fixture &f = fixture();
    long filled = 0;
    std::string digest;
    for (auto _ : state)
        filled = extendOnce(f, &state, &digest);
    state.counters["cells"] = double(filled);
    if (filled != kExpected + 2 * kCities)
        state.SkipWithError("the grid holds other cells");
    benchratio::agree("engine", "extend", digest);
}

// Processor time per item of one iteration, shown in seconds: the shared machine's other loads
// stretch the real time, not this.
benchmark::Counter perItem(int items)
{
    return benchmark::Counter(double(items), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void extendGrowth(benchmark::State &state)
{
    const int records = int(state.range(0));
    Fixture &f = fixture(records);
    long filled = 0;
    std::string digest;
    for (auto _ : state)
        filled = extendOnce(f, &state, &digest);
    state.counters["cells"] = double(filled);
    state.counters["per_record"] = perItem(records);
    if (filled != long(records) * 3 + 2 * std::min(records, kCities))
        state.SkipWithError("the grid holds other cells");
    benchratio::agree("engine", "growth:extend/" + std::to_string(records), digest);
    benchratio::expect("growth:extend/" + std::to_string(records), expectedOrders(records));
}

void nestedGrowth(benchmark::State &state)
{
    ensureApp();
    const int orderCount = int(state.range(0));
    long filled = 0;
    std::string digest;
    for (auto _ : state)
        filled = nestedOnce(orderCount, &state, &digest);
    benchratio::agree("engine", "growth:nested/" + std::to_string(orderCount), digest);
    benchratio::expect("growth:nested/" + std::to_string(orderCount), expectedNested(orderCount));
    state.counters["cells"] = double(filled);
    state.counters["per_order"] = perItem(orderCount);
    // Each order fills its ID, City and Amount and two lines their OrderID and Qty; each city two.
    if (filled != long(orderCount) * 7 + 2 * std::min(orderCount, kCities))
        state.SkipWithError("the grid holds other cells");
}

// The grid after the inserts at `at`: every row of the grid made at its place around the inserted
// ones (the same row objects) with its cells in their rows and columns, and every inserted row a
// new one with a place for each column, each empty.
std::string insertedGrid(CKRTExtendMatrix *grid, const std::vector<CKRTRow *> &made, int at, int inserts, int cols)
{
    const int rows = int(made.size());
    if (grid->rowCount() != rows + inserts || grid->colCount() != cols)
        return "a grid of " + std::to_string(grid->rowCount()) + " rows and " + std::to_string(grid->colCount()) + " columns";
    std::set<CKRTRow *> old(made.begin(), made.end());
    for (int r = 0; r < grid->rowCount(); ++r) {
        CKRTRow *row = grid->rowObj(r);
        const bool inserted = r >= at && r < at + inserts;
        if (inserted ? old.count(row) != 0 : row != made[size_t(r < at ? r : r - inserts)])
            return "row " + std::to_string(r) + " is not the row it should be";
        if (row->cellCount() != cols)
            return "row " + std::to_string(r) + " holds " + std::to_string(row->cellCount()) + " cells";
        for (int c = 0; c < cols; ++c) {
            // An inserted row's places are empty for the extension to fill; a made row's cells
            // stand in their row and column.
            CKRTExtendCell *cell = grid->extCell(c, r);
            if (inserted ? cell != nullptr : !cell || cell->row() != r || cell->col() != c || cell->rowObj() != row)
                return "cell " + std::to_string(c) + "," + std::to_string(r) + (inserted ? " of an inserted row is filled" : " is missing or stands elsewhere");
        }
    }
    return std::to_string(rows + inserts) + " rows, every cell in its place";
}

// Rows inserted one at a time in the middle of an extended grid of N rows and 8 columns, as the
// extension inserts them below a list cell: the first insert, which moves the grid's free room
// to the middle once, is timed apart (us_first_insert) from the 500 after it (us_per_insert).
void insertRowGrowth(benchmark::State &state)
{
    constexpr int kInserts = 500, kCols = 8;
    const int rows = int(state.range(0));
    ensureApp();
    double us = 0, first = 0;
    std::string result;
    for (auto _ : state) {
        state.PauseTiming();
        CKRTCellFormatPool formats;
        CKRTCellOptionPool options;
        KComPtr<CKRTDesignMatrix> design(new CKRTDesignMatrix(&formats, &options, kCols, rows));
        KComPtr<CKRTExtendMatrix> grid(new CKRTExtendMatrix(design));
        std::vector<CKRTRow *> made;
        for (int r = 0; r < rows; ++r)
            made.push_back(grid->rowObj(r));
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        grid->insertRows(rows / 2, 1);
        first += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        for (int i = 1; i <= kInserts; ++i)
            grid->insertRows(rows / 2 + i, 1);
        us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        result = insertedGrid(grid, made, rows / 2, kInserts + 1, kCols);
        grid = nullptr;
        design = nullptr;
        state.ResumeTiming();
    }
    state.counters["us_first_insert"] = first / double(state.iterations());
    state.counters["us_per_insert"] = us / double(state.iterations()) / kInserts;
    benchratio::agree("engine", "growth:insertrow/" + std::to_string(rows), result);
    benchratio::expect("growth:insertrow/" + std::to_string(rows), std::to_string(rows + kInserts + 1) + " rows, every cell in its place");
}

void recordRead(benchmark::State &state)
{
    Fixture &f = fixture();
    long filled = 0;
    Reads reads;
    for (auto _ : state) {
        filled = readOnce(f, reads);
        benchmark::DoNotOptimize(reads.amounts.data());
    }
    state.counters["cells"] = double(filled);
    if (filled != kExpected)
        state.SkipWithError("the record pass filled other cells");
    benchratio::agree("records", "extend", readsDigest(reads));
}

// The peak is that of the whole extension: the child's grid must hold the orders as a timed
// run's does, and its peak at least a cell object for each filled cell.
void enginePeak(benchmark::State &state)
{
    Fixture &f = fixture();
    const benchmem::ChildCost cost = benchmem::reportPeakMB(state, [&]() -> benchmem::Description {
        auto kept = std::make_shared<KComPtr<CKRTExtendMatrix>>();
        extendOnce(f, nullptr, nullptr, kept.get());
        return [kept] { return gridDigest(*kept); };
    });
    benchratio::agree("engine", "extend_peak: grid", cost.result);
    benchratio::expect("extend_peak: grid", expectedOrders(kRecords));
    const std::string below = benchmem::peakBelow(cost.peakMB, double(kExpected) * sizeof(CKRTExtendCell));
    if (!below.empty())
        state.SkipWithError(below.c_str());
}

// The pass's reads must be the three fields of every record, and the peak at least their slots.
void readPeak(benchmark::State &state)
{
    Fixture &f = fixture();
    Reads reads;
    const benchmem::ChildCost cost = benchmem::reportPeakMB(state, [&]() -> benchmem::Description {
        readOnce(f, reads);
        return [&reads] { return readsDigest(reads); };
    });
    benchratio::agree("records", "extend_peak: reads", cost.result);
    benchratio::expect("extend_peak: reads", expectedOrders(kRecords));
    const std::string below = benchmem::peakBelow(cost.peakMB, double(kRecords) * (sizeof(int) + sizeof(QString) + sizeof(double)));
    if (!below.empty())
        state.SkipWithError(below.c_str());
}

} // namespace

BENCHMARK(engineExtend)->Name("engine:extend")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(recordRead)->Name("records:extend")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(extendGrowth)->Name("growth:extend")->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(nestedGrowth)->Name("growth:nested")->Arg(8000)->Arg(16000)->Arg(32000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(insertRowGrowth)->Name("growth:insertrow")->Arg(10000)->Arg(20000)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(enginePeak)->Name("engine:extend_peak")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(readPeak)->Name("records:extend_peak")->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    benchratio::expect("extend", expectedOrders(kRecords));
    return benchratio::main(argc, argv);
}
