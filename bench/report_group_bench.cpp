// 100,000 report records grouped by City, each group indexed on Amount and searched 10,000
// times for the run of one amount, beside a std::stable_sort of the same (city, amount) values
// and std::equal_range over them. Both count the records the searches find.
#include "benchratio.h"
#include "krtgroup.h"
#include "krtmemorydatasource.h"
#include "krttable.h"
#include <QHash>
#include <QString>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <utility>
#include <vector>

namespace {

constexpr int kRecords = 100000;
constexpr int kCities = 50;
constexpr int kSearches = 10000;

QString cityName(int i) { return QStringLiteral("City%1").arg(i % kCities, 2, 10, QLatin1Char('0')); }
double amountOf(int i) { return double((i * 7919) % 4000) / 4.0; }

struct Fixture {
    KRTMemoryDataSource *source = new KRTMemoryDataSource(QStringLiteral("Orders"));
    CKRTTable *table;
    CKRTFieldSchema *city;
    CKRTFieldSchema *amount;
    // (city, amount) of each search: some amounts are missing from their city.
    std::vector<std::pair<QString, double>> keys;
    std::vector<QVariant> keyValues;
    // What every search together must find, counted by a plain tally.
    long expected = 0;

    Fixture()
    {
        city = source->addField(QStringLiteral("City"), rfkData, rdtString);
        amount = source->addField(QStringLiteral("Amount"), rfkData, rdtFloat);
        for (int i = 0; i < kRecords; ++i)
            source->addRecord({cityName((i * 31) % 97), amountOf(i)});
        table = new CKRTTable(source);
        table->AddRef();
        table->setName(QStringLiteral("Orders"));
        table->addIndexedFieldName(QStringLiteral("Amount"));
        source->Release();
        QHash<QPair<QString, double>, int> tally;
        for (int i = 0; i < kRecords; ++i)
            ++tally[qMakePair(cityName((i * 31) % 97), amountOf(i))];
        for (int k = 0; k < kSearches; ++k) {
            keys.emplace_back(cityName(k * 13), double((k * 389) % 4100) / 4.0);
            keyValues.emplace_back(keys.back().second);
            expected += tally.value(qMakePair(keys.back().first, keys.back().second));
        }
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void engineGroups(benchmark::State &state)
{
    Fixture &f = fixture();
    long found = 0;
    for (auto _ : state) {
        found = 0;
        QHash<QString, CKRTGroup *> groups;
        for (int i = 0; i < kRecords; ++i) {
            CKRTRecord *record = f.source->recordObjs(i);
            CKRTGroup *&group = groups[record->asString(f.city)];
            if (!group) {
                group = new CKRTGroup(f.table, rdtString);
                group->AddRef();
            }
            group->addRecordObj(record);
        }
        for (CKRTGroup *group : groups)
            group->buildIndexFiles();
        for (int k = 0; k < kSearches; ++k) {
            CKRTGroup *group = groups.value(f.keys[size_t(k)].first);
            CKRTGroupIndexFile *file = group->findIndexFile(f.amount);
            int first = 0, last = 0;
            if (file->findValue(f.keyValues[size_t(k)], 0, first) && file->findValue(f.keyValues[size_t(k)], 1, last))
                found += last - first + 1;
        }
        for (CKRTGroup *group : groups)
            group->Release();
    }
    state.counters["found"] = double(found);
    if (found != f.expected)
        state.SkipWithError("the searches found other records");
}

void stdSort(benchmark::State &state)
{
    Fixture &f = fixture();
    long found = 0;
    for (auto _ : state) {
        found = 0;
        std::vector<std::pair<QString, double>> values;
        values.reserve(kRecords);
        for (int i = 0; i < kRecords; ++i) {
            CKRTRecord *record = f.source->recordObjs(i);
            values.emplace_back(record->asString(f.city), record->asFloat(f.amount));
        }
        std::stable_sort(values.begin(), values.end());
        for (int k = 0; k < kSearches; ++k) {
            const auto range = std::equal_range(values.begin(), values.end(), f.keys[size_t(k)]);
            found += long(range.second - range.first);
        }
    }
    state.counters["found"] = double(found);
    if (found != f.expected)
        state.SkipWithError("the searches found other records");
}

} // namespace

BENCHMARK(engineGroups)->Name("engine:group")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(stdSort)->Name("stdsort:group")->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv) { return benchratio::main(argc, argv); }
