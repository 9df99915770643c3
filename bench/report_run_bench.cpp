// A whole report run: the Orders report (orders grouped by City with the city's total, a page
// total of the amounts and the page number in the footer) over 100,000 orders, compiled,
// expanded and paged into a page container, beside one pass reading the same fields of the same
// records from the data store through IKRTRecord. The run also
// prints its time to the first page and its pages per second; peak memory of one run each.
// Outside the timing each side is compared with the figures of the records as the store holds
// them: every page's number in its footer, the orders, city totals and page totals on the pages
// of each run (the growth runs and the
// measured children too), and every field the record pass read; each peak must be at least what
// its result holds (the pages' texts, the reads' slots).
// growth:run/N runs the same report over 25,000, 50,000 and 100,000 orders: its per_record
// counter (processor time per order) stays equal while the run scales linearly.
#include "benchpeakmemory.h"
#include "benchratio.h"
#include "ikrtdata.h"
#include "ikrtdatasource.h"
#include "krtcomptr.h"
#include "krtdatastore.h"
#include "krtmetadata.h"
#include "krtorderslinesreport.h"
#include "krtpagebuilder.h"
#include "krtpagecontainer.h"
#include "krtparameters.h"
#include "krttable.h"
#include <QElapsedTimer>
#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int kOrders = 100000;

struct Fixture {
    KComPtr<CKRTDataStore> store{new CKRTDataStore};
    KComPtr<CKRTParameters> parameters{new CKRTParameters};
    explicit Fixture(int orders) { krtfixture::fillOrdersLines(store, orders, false); }
};

// One store per order count, made on first use.
Fixture &fixture(int orders = kOrders)
{
    static int argc = 1;
    static char name[] = "bench_report_run";
    static char *argv[] = {name, nullptr};
    static QGuiApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_FONT_DPI", "96");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    static std::map<int, std::unique_ptr<Fixture>> made;
    std::unique_ptr<Fixture> &f = made[orders];
    if (!f)
        f.reset(new Fixture(orders));
    return *f;
}

// Notes when the first page row begins.
struct FirstPage : KNoRefInterfaceObject, IKRTProgressEvent {
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)
    void progress(QString text, int32_t, int32_t, bool) override
    {
        if (firstPageMs < 0 && text.startsWith(QString::fromUtf8("正在分页预览")))
            firstPageMs = double(clock->nsecsElapsed()) / 1e6;
    }
    QElapsedTimer *clock = nullptr;
    double firstPageMs = -1;
};

struct RunResult {
    int pages = 0;
    double firstPageMs = 0;
    double seconds = 0;
};

// What both sides computed, in the same terms: every order (its ID and amount, in any order),
// each city with its number of orders, the sum of their amounts and its total (on the pages, the
// orders listed under the city's row and the figure of its Total row; from the records, the sum
// again), the sum of all amounts (of the page totals, on the pages) and whether every page's
// total is the sum of the orders on that page (from the records, true). Amounts are counted in
// cents, their own precision, so the sums are exact and a cent changed anywhere shows.
struct Orders {
    benchratio::Bag orders;
    std::map<QString, std::pair<long long, long long>> cities; // orders, cents
    std::map<QString, long long> cityTotals;                    // cents of each city's total
    QStringList shownCities;
    long long totalCents = 0;
    bool pageTotalsHold = true;
    std::string digest() const
    {
        benchratio::Digest d;
        orders.into(d);
        for (const auto &city : cities) {
            const auto total = cityTotals.find(city.first);
            d.text(city.first.toStdString()).integer(city.second.first).integer(city.second.second);
            d.integer(total == cityTotals.end() ? -1 : total->second);
        }
        d.integer(totalCents).integer(pageTotalsHold);
        return d.hex();
    }
    void order(long long id, const QString &city, double amount)
    {
        benchratio::Digest row;
        orders.add(row.integer(id).integer(std::llround(amount * 100)));
        cities[city].first += 1;
        cities[city].second += std::llround(amount * 100);
    }
};

long long cents(const QString &text) { return std::llround(text.toDouble() * 100); }

// The pages' body rows: the header, then per city its name, its orders and its "Total" row with
// the city's sum, and a "Page" row with the page's sum at each page's foot. The columns are City,
// Order and Amount.
std::string pagesDigest(CKRTPageContainer *container)
{
    Orders seen;
    QString city;
    for (int p = 0; p < container->pageCount(); ++p) {
        // The page's header holds nothing, its footer the page's number from 1 in its second
        // column's second row and nothing else.
        QStringList margins;
        for (int g : {0, 1}) {
            CKRTPrevMatrix *part = container->pageAt(p)->gridAt(g);
            for (int r = 0; r < part->rowCount(); ++r)
                for (int c = 0; c < part->colCount(); ++c)
                    if (!part->cellAt(c, r)->value().isEmpty())
                        margins << QStringLiteral("%1:%2,%3 %4").arg(g).arg(c).arg(r).arg(part->cellAt(c, r)->value());
        }
        if (margins != QStringList{QStringLiteral("1:1,1 %1").arg(p + 1)})
            return "page " + std::to_string(p + 1) + "'s header and footer show " + margins.join(QLatin1String("; ")).toStdString();
        CKRTPrevMatrix *grid = container->pageAt(p)->gridAt(2);
        long long pageCents = 0;
        for (int r = 0; r < grid->rowCount(); ++r) {
            QStringList cells;
            for (int c = 1; c < grid->colCount(); ++c)
                cells << grid->cellAt(c, r)->value();
            if (cells.size() < 3 || cells == QStringList{QStringLiteral("City"), QStringLiteral("Order"), QStringLiteral("Amount")}
                || cells.join(QString()).isEmpty())
                continue;
            if (cells[0] == QLatin1String("Total")) {
                // A total shown twice, or one with no city, is kept as no total.
                const bool first = !city.isEmpty() && !seen.cityTotals.count(city);
                seen.cityTotals[city] = first && !cells[2].isEmpty() ? cents(cells[2]) : -2;
            } else if (cells[0] == QLatin1String("Page")) {
                seen.totalCents += cents(cells[2]);
                seen.pageTotalsHold = seen.pageTotalsHold && cents(cells[2]) == pageCents;
            } else if (!cells[0].isEmpty()) {
                city = cells[0], seen.shownCities << city;
            } else {
                seen.order(cells[1].toLongLong(), city, cells[2].toDouble());
                pageCents += cents(cells[2]);
            }
        }
    }
    // Each city shows once, in the order of the names.
    QStringList sorted = seen.shownCities;
    std::sort(sorted.begin(), sorted.end());
    if (sorted != seen.shownCities || seen.shownCities.size() != int(seen.cities.size()))
        return "cities shown as " + seen.shownCities.join(QLatin1Char(',')).toStdString();
    return seen.digest();
}

// With a digest, the pages are read into it outside the state's timing; with keep, the page
// container is kept there.
RunResult runOnce(Fixture &f, bool pageTotals = true, benchmark::State *state = nullptr, std::string *digest = nullptr,
                  KComPtr<CKRTPageContainer> *keep = nullptr)
{
    QElapsedTimer clock;
    clock.start();
    FirstPage sink;
    sink.clock = &clock;
    KComPtr<CKRTMetaData> meta(new CKRTMetaData(ritTable));
    meta->setXML(krtfixture::ordersLinesReportXml(false, pageTotals, true));
    KComPtr<CKRTPageContainer> container(new CKRTPageContainer);
    KComPtr<CKRTPageBuilder> builder(new CKRTPageBuilder);
    builder->setMetaData(static_cast<IKRTMetaData2 *>(meta));
    builder->setDataStore(f.store);
    builder->setParameters(f.parameters);
    builder->setPageContainer(container);
    builder->setOnProgress(&sink);
    builder->execute(nullptr);
    RunResult r;
    r.pages = container->pageCount();
    r.firstPageMs = sink.firstPageMs;
    r.seconds = double(clock.nsecsElapsed()) / 1e9;
    if (state && digest) {
        state->PauseTiming();
        *digest = pagesDigest(container);
        state->ResumeTiming();
    }
    if (keep)
        *keep = container;
    return r;
}

// The fields a run shows, read as a run reads them: every field of every record, each read
// kept in its slot (texts and figures apart) for the check.
struct Reads {
    std::vector<QString> texts;
    std::vector<double> figures;
};

long readOnce(Fixture &f, Reads &reads)
{
    long fields = 0;
    size_t text = 0, figure = 0;
    for (int t = 0; t < f.store->count(); ++t) {
        KComPtr<IKRTDataSource> source(f.store->tableAt(t)->dataSource(), true);
        const int count = source->fieldSchemaCount();
        for (int i = 0; i < source->recordCount(); ++i) {
            IKRTRecord *record = source->records(i);
            for (int k = 0; k < count; ++k) {
                IKRTFieldSchema *field = source->fieldSchemas(k);
                if (field->dataType() == rdtString) {
                    if (text == reads.texts.size())
                        reads.texts.emplace_back();
                    reads.texts[text++] = record->asString(field);
                } else {
                    if (figure == reads.figures.size())
                        reads.figures.emplace_back();
                    reads.figures[figure++] = record->asFloat(field);
                }
                ++fields;
            }
        }
    }
    reads.texts.resize(text), reads.figures.resize(figure);
    return fields;
}

// The orders of a pass's reads (ID, Amount and City a record), each city's total the sum again.
Orders ordersOf(const Reads &reads, bool pageTotals)
{
    Orders seen;
    for (size_t i = 0; i < reads.texts.size() && 2 * i + 1 < reads.figures.size(); ++i) {
        const double amount = reads.figures[2 * i + 1];
        seen.order(std::llround(reads.figures[2 * i]), reads.texts[i], amount);
        if (pageTotals)
            seen.totalCents += std::llround(amount * 100);
    }
    for (const auto &city : seen.cities)
        seen.cityTotals[city.first] = city.second.second;
    return seen;
}

// The orders the store was made of (order i: amount 1.5 i, the i-th of the five cities in turn),
// worked out apart from both sides: what the pages must show.
std::string expectedOrders(int orders, bool pageTotals)
{
    Orders made;
    for (int i = 1; i <= orders; ++i) {
        made.order(i, QString::fromLatin1(krtfixture::orderCities[(i - 1) % 5]), i * 1.5);
        if (pageTotals)
            made.totalCents += 150LL * i;
    }
    for (const auto &city : made.cities)
        made.cityTotals[city.first] = city.second.second;
    return made.digest();
}

std::string runName(bool pageTotals, int orders, bool growth)
{
    return growth ? "growth:run/" + std::to_string(orders) : pageTotals ? "run" : "run_without_totals";
}

// A detail row per order and a group row and a total per city, 49 to a page under the repeated
// header with room for the page total, 50 without.
constexpr int expectedPages(int orders, bool pageTotals)
{
    return pageTotals ? (orders + 5 * 2 + 48) / 49 : (orders + 5 * 2 + 49) / 50;
}

void runCase(benchmark::State &state, bool pageTotals, int orders = kOrders, bool growth = false)
{
    Fixture &f = fixture(orders);
    RunResult r;
    std::string digest;
    for (auto _ : state)
        r = runOnce(f, pageTotals, &state, &digest);
    state.counters["pages"] = r.pages;
    if (growth) {
        // Processor time of every thread per order, shown in seconds: other loads stretch the real
        // time, not this.
        state.counters["per_record"] =
            benchmark::Counter(double(orders), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    } else {
        state.counters["first_page_ms"] = r.firstPageMs;
        state.counters["pages_per_s"] = r.seconds > 0 ? r.pages / r.seconds : 0;
    }
    if (r.pages != expectedPages(orders, pageTotals))
        state.SkipWithError("the run made another number of pages");
    // The first page's time is that of a run that paged.
    if (!growth && !(r.firstPageMs >= 0 && r.firstPageMs <= r.seconds * 1000))
        state.SkipWithError("the run told no first page within its time");
    benchratio::agree("engine", runName(pageTotals, orders, growth), digest);
    benchratio::expect(runName(pageTotals, orders, growth), expectedOrders(orders, pageTotals));
}

void engineRun(benchmark::State &state) { runCase(state, true); }
// The same report without its page total: what paging costs beside the totals' evaluation.
void engineRunWithoutTotals(benchmark::State &state) { runCase(state, false); }
void runGrowth(benchmark::State &state) { runCase(state, true, int(state.range(0)), true); }

void recordRead(benchmark::State &state)
{
    Fixture &f = fixture();
    long fields = 0;
    Reads reads;
    for (auto _ : state) {
        fields = readOnce(f, reads);
        benchmark::DoNotOptimize(reads.figures.data());
    }
    state.counters["fields"] = double(fields);
    // An ID, an amount and a city an order.
    if (fields != 3L * kOrders)
        state.SkipWithError(("the record pass read " + std::to_string(fields) + " fields, not " + std::to_string(3L * kOrders)).c_str());
    // Without page totals the pages hold no sum of all amounts.
    benchratio::agree("records", "run", ordersOf(reads, true).digest());
    benchratio::agree("records", "run_without_totals", ordersOf(reads, false).digest());
    benchratio::expect("run", expectedOrders(kOrders, true));
    benchratio::expect("run_without_totals", expectedOrders(kOrders, false));
}

// Decimal digits of a whole number.
int digits(long long n)
{
    int count = 1;
    while (n >= 10)
        n /= 10, ++count;
    return count;
}

// What the pages hold at the least: each order's ID and amount as a text of its own (a string
// block of at least 24 bytes and two bytes a digit), worked out from the orders.
double leastPageBytes(int orders)
{
    double bytes = 0;
    for (long long i = 1; i <= orders; ++i)
        bytes += 24 + 2 * digits(i) + 24 + 2 * digits(i * 3 / 2);
    return bytes;
}

// The peak is that of the whole run: the child's pages must be the orders' as a timed run's are,
// and hold at least their texts.
void enginePeak(benchmark::State &state)
{
    Fixture &f = fixture();
    const benchmem::ChildCost cost = benchmem::reportPeakMB(state, [&]() -> benchmem::Description {
        auto kept = std::make_shared<KComPtr<CKRTPageContainer>>();
        runOnce(f, true, nullptr, nullptr, kept.get());
        return [kept] { return pagesDigest(*kept); };
    });
    benchratio::agree("engine", "run_peak: pages", cost.result);
    benchratio::expect("run_peak: pages", expectedOrders(kOrders, true));
    const std::string below = benchmem::peakBelow(cost.peakMB, leastPageBytes(kOrders));
    if (!below.empty())
        state.SkipWithError(below.c_str());
}

// The pass's reads must be every field of every order, and the peak at least their slots.
void readPeak(benchmark::State &state)
{
    Fixture &f = fixture();
    Reads reads;
    const benchmem::ChildCost cost = benchmem::reportPeakMB(state, [&]() -> benchmem::Description {
        readOnce(f, reads);
        return [&reads] { return ordersOf(reads, true).digest(); };
    });
    benchratio::agree("records", "run_peak: reads", cost.result);
    benchratio::expect("run_peak: reads", expectedOrders(kOrders, true));
    const double slots = double(kOrders) * sizeof(QString) + 2.0 * kOrders * sizeof(double);
    const std::string below = benchmem::peakBelow(cost.peakMB, slots);
    if (!below.empty())
        state.SkipWithError(below.c_str());
}

} // namespace

BENCHMARK(engineRun)->Name("engine:run")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(engineRunWithoutTotals)->Name("engine:run_without_totals")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(runGrowth)
    ->Name("growth:run")
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(recordRead)->Name("records:run")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(enginePeak)->Name("engine:run_peak")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(readPeak)->Name("records:run_peak")->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    benchratio::pairAlso("run", "run_without_totals");
    return benchratio::main(argc, argv);
}
