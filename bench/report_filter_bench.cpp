// T.F[Amount > x] over 100,000 records: the compiled field condition walking the Amount index,
// the same condition tested on every record through the same parser, and a plain loop over the
// records. All three count the matches.
#include "benchratio.h"
#include "krtcondparsers.h"
#include "krtdatastore.h"
#include "krtdatawithrecord.h"
#include "krtmemorydatasource.h"
#include "krtparameters.h"
#include "krttable.h"
#include "krttestcells.h"
#include "krtvars.h"
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kRecords = 100000;
constexpr int kThreshold = 990;

struct Count : IKRTAfterMatchRecordEvent {
    void afterMatchRecord(CKRTDataWithRecord *) override { ++matched; }
    long matched = 0;
};

struct Fixture {
    KComPtr<CKRTDataStore> store{new CKRTDataStore};
    KComPtr<CKRTParameters> parameters{new CKRTParameters};
    KRTTestDesignCell cell{rdtBoolean};
    KRTMemoryDataSource *source = new KRTMemoryDataSource(QStringLiteral("T"));
    CKRTFieldSchema *amount;
    CKRTTable *table;
    KComPtr<CKRTFieldCondExprParser> parser;
    std::unique_ptr<CKRTFieldVar> field;
    long expected = 0;

    Fixture()
    {
        source->addField(QStringLiteral("ID"), rfkPrimaryKey, rdtInteger);
        amount = source->addField(QStringLiteral("Amount"), rfkData, rdtInteger);
        for (int i = 0; i < kRecords; ++i) {
            const int value = (i * 7919) % 1000;
            source->addRecord({i + 1, value});
            expected += value > kThreshold ? 1 : 0;
        }
        store->add(source, QString(), QString());
        table = store->tableByName(QStringLiteral("T"));
        parser = KComPtr<CKRTFieldCondExprParser>(new CKRTFieldCondExprParser(nullptr, table));
        parser->setDataStore(store);
        parser->setParameters(parameters);
        parser->setDesignCell(&cell);
        parser->setDesignExpr(QStringLiteral("Amount > %1").arg(kThreshold));
        parser->compile();
        field.reset(new CKRTFieldVar(parser, QStringLiteral("T"), QStringLiteral("ID"), QString()));
        table->rootGroupObj()->buildIndexFiles();
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void engineIndexed(benchmark::State &state)
{
    Fixture &f = fixture();
    long matched = 0;
    for (auto _ : state) {
        Count count;
        krtMatchRecords(f.field.get(), f.table->rootGroupObj(), f.parser, &count);
        matched = count.matched;
    }
    state.counters["matched"] = double(matched);
    if (matched != f.expected)
        state.SkipWithError("the walk matched other records");
}

void engineScan(benchmark::State &state)
{
    Fixture &f = fixture();
    long matched = 0;
    CKRTGroup *group = f.table->rootGroupObj();
    for (auto _ : state) {
        Count count;
        for (int i = 0; i < group->recordCount(); ++i)
            krtProcessRecord(f.field.get(), f.parser, &count, group->recordAt(i));
        matched = count.matched;
    }
    state.counters["matched"] = double(matched);
    if (matched != f.expected)
        state.SkipWithError("the scan matched other records");
}

void plainLoop(benchmark::State &state)
{
    Fixture &f = fixture();
    long matched = 0;
    for (auto _ : state) {
        matched = 0;
        for (int i = 0; i < kRecords; ++i)
            matched += f.source->recordObjs(i)->asInteger(f.amount) > kThreshold ? 1 : 0;
        benchmark::DoNotOptimize(matched);
    }
    state.counters["matched"] = double(matched);
}

} // namespace

BENCHMARK(engineIndexed)->Name("engine:filter")->Unit(benchmark::kMillisecond);
BENCHMARK(engineScan)->Name("scan:filter")->Unit(benchmark::kMillisecond);
BENCHMARK(plainLoop)->Name("loop:filter")->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return benchratio::main(argc, argv); }
