// T.F[Amount > x] over 100,000 records: the compiled field condition walking the Amount index,
// the same condition tested on every record through the same parser, and a plain loop over the
// records. Outside the timing the records each side's last timed run matched are compared, by
// their IDs, with those whose amount passes.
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
#include <QHash>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kRecords = 100000;
constexpr int kThreshold = 990;

// The records a match hands on, kept in the order they come (reserved once, so keeping them
// costs a store a record).
struct Keep : IKRTAfterMatchRecordEvent {
    Keep() { records.reserve(kRecords); }
    void afterMatchRecord(CKRTDataWithRecord *data) override
    {
        IKRTRecord *record = data->record();
        records.push_back(record);
        record->Release();
    }
    std::vector<IKRTRecord *> records;
};

// The IDs of a side's matches, in ascending order: the index walk meets them by amount.
std::string idsDigest(std::vector<int> ids)
{
    std::sort(ids.begin(), ids.end());
    benchratio::Digest digest;
    digest.integer(static_cast<long long>(ids.size()));
    for (int id : ids)
        digest.integer(id);
    return digest.hex();
}

struct Fixture {
    KComPtr<CKRTDataStore> store{new CKRTDataStore};
    KComPtr<CKRTParameters> parameters{new CKRTParameters};
    KRTTestDesignCell cell{rdtBoolean};
    KRTMemoryDataSource *source = new KRTMemoryDataSource(QStringLiteral("T"));
    CKRTFieldSchema *id;
    CKRTFieldSchema *amount;
    CKRTTable *table;
    KComPtr<CKRTFieldCondExprParser> parser;
    std::unique_ptr<CKRTFieldVar> field;
    std::vector<int> expected; // the IDs whose amount passes
    QHash<const IKRTRecord *, int> idOf;

    Fixture()
    {
        id = source->addField(QStringLiteral("ID"), rfkPrimaryKey, rdtInteger);
        amount = source->addField(QStringLiteral("Amount"), rfkData, rdtInteger);
        for (int i = 0; i < kRecords; ++i) {
            const int value = (i * 7919) % 1000;
            source->addRecord({i + 1, value});
            if (value > kThreshold)
                expected.push_back(i + 1);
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
        CKRTGroup *group = table->rootGroupObj();
        for (int i = 0; i < group->recordCount(); ++i)
            idOf.insert(group->recordAt(i), group->recordAt(i)->asInteger(id));
    }

    std::string digestOf(const std::vector<IKRTRecord *> &records) const
    {
        std::vector<int> ids;
        for (const IKRTRecord *r : records)
            ids.push_back(idOf.value(r, -1));
        return idsDigest(ids);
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
    Keep keep;
    for (auto _ : state) {
        keep.records.clear();
        krtMatchRecords(f.field.get(), f.table->rootGroupObj(), f.parser, &keep);
    }
    benchratio::agree("engine", "filter", f.digestOf(keep.records));
}

void engineScan(benchmark::State &state)
{
    Fixture &f = fixture();
    Keep keep;
    CKRTGroup *group = f.table->rootGroupObj();
    for (auto _ : state) {
        keep.records.clear();
        for (int i = 0; i < group->recordCount(); ++i)
            krtProcessRecord(f.field.get(), f.parser, &keep, group->recordAt(i));
    }
    benchratio::agree("scan", "filter", f.digestOf(keep.records));
}

void plainLoop(benchmark::State &state)
{
    Fixture &f = fixture();
    std::vector<int> matched;
    matched.reserve(kRecords);
    for (auto _ : state) {
        matched.clear();
        for (int i = 0; i < kRecords; ++i) {
            CKRTRecord *record = f.source->recordObjs(i);
            if (record->asInteger(f.amount) > kThreshold)
                matched.push_back(record->asInteger(f.id));
        }
        benchmark::DoNotOptimize(matched.data());
    }
    benchratio::agree("loop", "filter", idsDigest(matched));
}

} // namespace

BENCHMARK(engineIndexed)->Name("engine:filter")->Unit(benchmark::kMillisecond);
BENCHMARK(engineScan)->Name("scan:filter")->Unit(benchmark::kMillisecond);
BENCHMARK(plainLoop)->Name("loop:filter")->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    benchratio::expect("filter", idsDigest(fixture().expected));
    return benchratio::main(argc, argv);
}
