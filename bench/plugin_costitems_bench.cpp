// Cost-item texts as the pricing functions handle them: 200,000 texts of 20 items each read,
// merged pairwise into a running total and written back, beside the same merge over plain
// vectors of pairs. Each side's timed loop keeps every merged result in its slot; after the
// timing every merged text read back by its layout (apart from the plug-in's reader), and every
// merged vector, is compared with the pairs merged by hand; the texts the merge reads are written
// by that layout too.
#include "benchcostitems.h"
#include "benchratio.h"
#include "model/kce4modelutils.h"

#include <QByteArray>
#include <map>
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
            benchcostitems::Items items;
            for (int i = 0; i < kItems; ++i)
                items.emplace_back(keyOf(t, i), valueOf(t, i));
            v.push_back(benchcostitems::text(items));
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

// Every text merged with its neighbour and written back, as a summing function does per call;
// each merged text stays in its slot until the next run replaces it.
void engineMerge(std::vector<QByteArray> &merged)
{
    const auto &all = texts();
    TCostItemArr a, b, items;
    for (int t = 0; t + 1 < kTexts; t += 2) {
        TKCE4CostItemArrayUtils::StrToCostItems(all[size_t(t)], a);
        TKCE4CostItemArrayUtils::StrToCostItems(all[size_t(t + 1)], b);
        TKCE4CostItemArrayUtils::MergeCostItems(a, b, items);
        merged[size_t(t / 2)] = TKCE4CostItemArrayUtils::CostItemsToStr(items);
    }
}

// The pairs of every merged result, in order.
class PairsDigest {
public:
    void result(size_t count) { m_digest.integer(static_cast<long long>(count)); }
    void pair(int key, double value) { m_digest.integer(key).exact(value); }
    std::string hex() const { return m_digest.hex(); }

private:
    benchratio::Digest m_digest;
};

void BM_engine_merge(benchmark::State &state)
{
    std::vector<QByteArray> merged(kTexts / 2);
    for (auto _ : state) {
        engineMerge(merged);
        benchmark::DoNotOptimize(merged.data());
    }
    // Each merged text read by its layout, apart from the plug-in's reader.
    PairsDigest digest;
    for (const QByteArray &text : merged) {
        const benchcostitems::Items back = benchcostitems::items(text);
        digest.result(back.size());
        for (const auto &item : back)
            digest.pair(item.first, item.second);
    }
    benchratio::agree("engine", "merge", digest.hex());
}
BENCHMARK(BM_engine_merge)->Name("engine:merge")->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions())->UseRealTime();

// The same merge over vectors of pairs, copied in and out as the texts are.
void vectorMerge(std::vector<std::vector<std::pair<int, double>>> &results)
{
    const auto &all = vectors();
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
        // A copy of its own, as the text side makes a new text.
        results[size_t(t / 2)] = std::vector<std::pair<int, double>>(merged);
    }
}

void BM_vector_merge(benchmark::State &state)
{
    std::vector<std::vector<std::pair<int, double>>> results(kTexts / 2);
    for (auto _ : state) {
        vectorMerge(results);
        benchmark::DoNotOptimize(results.data());
    }
    PairsDigest digest;
    for (const auto &out : results) {
        digest.result(out.size());
        for (const auto &item : out)
            digest.pair(item.first, item.second);
    }
    benchratio::agree("vector", "merge", digest.hex());
}
BENCHMARK(BM_vector_merge)->Name("vector:merge")->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions())->UseRealTime();

// Each pair of texts merged by hand: a map from key to the sum of the values (quarters and
// wholes, so every sum is exact), in key order.
std::string expectedMerge()
{
    PairsDigest digest;
    for (int t = 0; t + 1 < kTexts; t += 2) {
        std::map<int, double> sums;
        for (int u : {t, t + 1})
            for (int i = 0; i < kItems; ++i)
                sums[keyOf(u, i)] += valueOf(u, i);
        digest.result(sums.size());
        for (const auto &s : sums)
            digest.pair(s.first, s.second);
    }
    return digest.hex();
}

} // namespace

int main(int argc, char **argv)
{
    benchratio::expect("merge", expectedMerge());
    return benchratio::main(argc, argv);
}
