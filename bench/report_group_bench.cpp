// 100,000 report records grouped by City, each group indexed on Amount and searched 10,000
// times for the run of one amount, beside a std::stable_sort of the same (city, amount) values
// and std::equal_range over them. Outside the timing the records each search of the last timed
// run found are compared, record by record, with those of its city and amount.
#include "benchratio.h"
#include "krtgroup.h"
#include "krtmemorydatasource.h"
#include "krttable.h"
#include <QHash>
#include <QString>
#include <algorithm>
#include <tuple>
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
    // The records each search must find, by their numbers: those of its city and amount.
    std::string expected;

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
        QHash<QPair<QString, double>, std::vector<int>> records;
        for (int i = 0; i < kRecords; ++i)
            records[qMakePair(cityName((i * 31) % 97), amountOf(i))].push_back(i);
        benchratio::Digest digest;
        for (int k = 0; k < kSearches; ++k) {
            keys.emplace_back(cityName(k * 13), double((k * 389) % 4100) / 4.0);
            keyValues.emplace_back(keys.back().second);
            foundDigest(digest, records.value(qMakePair(keys.back().first, keys.back().second)));
        }
        expected = digest.hex();
    }

    // One search's records by number, in ascending order, however a side orders a run.
    static void foundDigest(benchratio::Digest &digest, std::vector<int> numbers)
    {
        std::sort(numbers.begin(), numbers.end());
        digest.integer(static_cast<long long>(numbers.size()));
        for (int n : numbers)
            digest.integer(n);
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
    QHash<const CKRTRecord *, int> numbers;
    for (int i = 0; i < kRecords; ++i)
        numbers.insert(f.source->recordObjs(i), i);
    // Each search's run of positions in its group's index: first and last, or none.
    std::vector<std::pair<int, int>> runs(kSearches);
    std::string found;
    benchratio::LastRun last(state);
    for (auto _ : state) {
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
            int first = 0, end = 0;
            if (file->findValue(f.keyValues[size_t(k)], 0, first) && file->findValue(f.keyValues[size_t(k)], 1, end))
                runs[size_t(k)] = {first, end};
            else
                runs[size_t(k)] = {0, -1};
        }
        if (last())
            benchratio::paused(state, [&] {
                // The records of each run, read from the index before the groups go.
                benchratio::Digest digest;
                for (int k = 0; k < kSearches; ++k) {
                    CKRTGroupIndexFile *file = groups.value(f.keys[size_t(k)].first)->findIndexFile(f.amount);
                    std::vector<int> records;
                    for (int at = runs[size_t(k)].first; at <= runs[size_t(k)].second; ++at)
                        records.push_back(at >= 0 && at < file->recordCount() ? numbers.value(file->recordAt(at), -1) : -1);
                    Fixture::foundDigest(digest, records);
                }
                found = digest.hex();
            });
        for (CKRTGroup *group : groups)
            group->Release();
    }
    benchratio::agree("engine", "group", found);
}

void stdSort(benchmark::State &state)
{
    Fixture &f = fixture();
    // Each value carries its record's number, as a group's index carries its record.
    struct Value {
        QString city;
        double amount;
        int number;
    };
    const auto byKey = [](const Value &a, const Value &b) { return std::tie(a.city, a.amount) < std::tie(b.city, b.amount); };
    std::vector<std::pair<long, long>> runs(kSearches);
    std::string found;
    benchratio::LastRun last(state);
    for (auto _ : state) {
        std::vector<Value> values;
        values.reserve(kRecords);
        for (int i = 0; i < kRecords; ++i) {
            CKRTRecord *record = f.source->recordObjs(i);
            values.push_back({record->asString(f.city), record->asFloat(f.amount), i});
        }
        std::stable_sort(values.begin(), values.end(), byKey);
        for (int k = 0; k < kSearches; ++k) {
            const Value key{f.keys[size_t(k)].first, f.keys[size_t(k)].second, 0};
            const auto range = std::equal_range(values.begin(), values.end(), key, byKey);
            runs[size_t(k)] = {long(range.first - values.begin()), long(range.second - values.begin())};
        }
        if (last())
            benchratio::paused(state, [&] {
                benchratio::Digest digest;
                for (const auto &run : runs) {
                    std::vector<int> records;
                    for (long at = run.first; at < run.second; ++at)
                        records.push_back(values[size_t(at)].number);
                    Fixture::foundDigest(digest, records);
                }
                found = digest.hex();
            });
    }
    benchratio::agree("stdsort", "group", found);
}

} // namespace

BENCHMARK(engineGroups)->Name("engine:group")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(stdSort)->Name("stdsort:group")->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    benchratio::expect("group", fixture().expected);
    return benchratio::main(argc, argv);
}
