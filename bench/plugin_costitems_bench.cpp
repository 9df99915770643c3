// Cost-item texts as the pricing functions handle them: 200,000 texts of 20 items each read,
// merged pairwise into a running total and written back, beside the same merge over plain
// vectors of pairs. After the timing, the items of every merged text read back must be the
// peer's merged pairs.
#include "benchratio.h"
#include "model/kce4modelutils.h"

#include <QByteArray>
#include <utility>
#include <vector>

namespace {

constexpr int kTexts = 200000;
constexpr int kItems = 20;

// Item i of text t: keys spread over 1..60 in ascending order; neighbours share every third key.
int keyOf(int t, int i) { return 1 + i * 3 - (t * i) % 3; }
double valueOf(int t, int i) { return (t % 97) * 0.25 + i; }

const std::vector<QByteArray> &texts()
{
    static const std::vector<QByteArray> all = [] {
        std::vector<QByteArray> v;
        v.reserve(kTexts);
        for (int t = 0; t < kTexts; ++t) {
            TCostItemArr items;
            for (int i = 0; i < kItems; ++i)
                items.push_back({keyOf(t, i), valueOf(t, i)});
            v.push_back(TKCE4CostItemArrayUtils::CostItemsToStr(items));
        }
        return v;
    }();
    return all;
}

const std::vector<std::vector<std::pair<int, double>>> &vectors()
{
    static const std::vector<std::vector<std::pair<int, double>>> all = [] {
        std::vector<std::vector<std::pair<int, double>>> v(kTexts);
        for (int t = 0; t < kTexts; ++t)
            for (int i = 0; i < kItems; ++i)
                v[size_t(t)].emplace_back(keyOf(t, i), valueOf(t, i));
        return v;
    }();
    return all;
}

// Every text merged with its neighbour and written back: what a summing function does per call.
// With a digest, every merged text is read back and its items fed to it.
qint64 engineMerge(benchratio::Digest *digest)
{
    const auto &all = texts();
    qint64 bytes = 0;
    TCostItemArr a, b, merged, back;
    for (int t = 0; t + 1 < kTexts; t += 2) {
        TKCE4CostItemArrayUtils::StrToCostItems(all[size_t(t)], a);
        TKCE4CostItemArrayUtils::StrToCostItems(all[size_t(t + 1)], b);
        TKCE4CostItemArrayUtils::MergeCostItems(a, b, merged);
        const QByteArray text = TKCE4CostItemArrayUtils::CostItemsToStr(merged);
        bytes += text.size();
        if (digest) {
            TKCE4CostItemArrayUtils::StrToCostItems(text, back);
            digest->number(double(back.size()));
            for (const TCostItem &item : back)
                digest->number(item.ID).number(item.Value);
        }
    }
    return bytes;
}

void BM_engine_merge(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(engineMerge(nullptr));
    benchratio::Digest digest;
    engineMerge(&digest);
    benchratio::agree("engine", "merge", digest.hex());
}
BENCHMARK(BM_engine_merge)->Name("engine:merge")->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions())->UseRealTime();

// The same merge over vectors of pairs, copied in and out as the texts are.
qint64 vectorMerge(benchratio::Digest *digest)
{
    const auto &all = vectors();
    {
        qint64 bytes = 0;
        std::vector<std::pair<int, double>> a, b, merged;
        for (int t = 0; t + 1 < kTexts; t += 2) {
            a = all[size_t(t)];
            b = all[size_t(t + 1)];
            merged.clear();
            size_t i = 0, j = 0;
            while (i < a.size() && j < b.size()) {
                if (a[i].first == b[j].first)
                    merged.emplace_back(a[i].first, a[i].second + b[j].second), ++i, ++j;
                else if (a[i].first < b[j].first)
                    merged.push_back(a[i++]);
                else
                    merged.push_back(b[j++]);
            }
            merged.insert(merged.end(), a.begin() + long(i), a.end());
            merged.insert(merged.end(), b.begin() + long(j), b.end());
            std::vector<std::pair<int, double>> out(merged);
            bytes += qint64(out.size() * 12);
            if (digest) {
                digest->number(double(out.size()));
                for (const auto &item : out)
                    digest->number(item.first).number(item.second);
            }
        }
        return bytes;
    }
}

void BM_vector_merge(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(vectorMerge(nullptr));
    benchratio::Digest digest;
    vectorMerge(&digest);
    benchratio::agree("vector", "merge", digest.hex());
}
BENCHMARK(BM_vector_merge)->Name("vector:merge")->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions())->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return benchratio::main(argc, argv);
}
