// Rounding a million computed figures (a quantity of 3 decimals times a rate of 2) to cents with
// the engine's rounding, beside the naive std::round(x * 100) / 100. Outside the timing both sides'
// figures are compared where the naive one is right by hand (worked out in integers), and the
// engine's against the figure by hand everywhere; the naive side's misses (computed half-cents
// that lie just below the half) show as a counter.
#include "benchratio.h"
#include "knumeric.h"
#include <benchmark/benchmark.h>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kFigures = 1000000;

struct Figures {
    std::vector<double> computed;   // q x r as the program computes it
    std::vector<long long> cents;   // the same figure to cents by hand
};

const Figures &figures()
{
    static const Figures f = [] {
        Figures f;
        std::mt19937_64 random(20270104);
        for (int i = 0; i < kFigures; ++i) {
            const long long q = 1 + static_cast<long long>(random() % 9999999); // 0.001 .. 9,999.999
            const long long r = 1 + static_cast<long long>(random() % 999999);  // 0.01 .. 9,999.99
            f.computed.push_back((double(q) / 1000) * (double(r) / 100));
            // q r / 10^5 to cents, halves away from zero.
            const long long exact = q * r; // below 10^13
            f.cents.push_back(exact / 1000 + (exact % 1000 >= 500 ? 1 : 0));
        }
        return f;
    }();
    return f;
}

// The figures of one side where the naive rounding is right by hand, and the count it misses.
void check(const char *side, const std::vector<double> &rounded, bool engine)
{
    const Figures &f = figures();
    benchratio::Digest digest;
    long long naiveMisses = 0, engineMisses = 0;
    for (size_t i = 0; i < rounded.size(); ++i) {
        const double byHand = double(f.cents[i]) / 100;
        const double naive = std::round(f.computed[i] * 100) / 100;
        if (naive != byHand) {
            ++naiveMisses;
            continue;
        }
        digest.exact(rounded[i]);
    }
    if (engine) {
        for (size_t i = 0; i < rounded.size(); ++i)
            if (rounded[i] != double(f.cents[i]) / 100)
                ++engineMisses;
        benchratio::require(engineMisses == 0,
                            std::to_string(engineMisses) + " of the engine's figures differ from the figure by hand");
    }
    benchratio::agree(side, "round/" + std::to_string(kFigures), digest.hex());
}

// The figures by hand where the naive rounding is right by hand: what both sides must give there.
std::string expectedWhereNaiveIsRight()
{
    const Figures &f = figures();
    benchratio::Digest digest;
    for (size_t i = 0; i < f.computed.size(); ++i) {
        const double byHand = double(f.cents[i]) / 100;
        if (std::round(f.computed[i] * 100) / 100 == byHand)
            digest.exact(byHand);
    }
    return digest.hex();
}

void engineRound(benchmark::State &state)
{
    const std::vector<double> &in = figures().computed;
    std::vector<double> out(in.size());
    for (auto _ : state) {
        for (size_t i = 0; i < in.size(); ++i)
            out[i] = roundShortestDecimal(in[i], 2);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    check("engine", out, true);
    state.SetItemsProcessed(state.iterations() * int64_t(in.size()));
}

void naiveRound(benchmark::State &state)
{
    const std::vector<double> &in = figures().computed;
    std::vector<double> out(in.size());
    for (auto _ : state) {
        for (size_t i = 0; i < in.size(); ++i)
            out[i] = std::round(in[i] * 100) / 100;
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    check("naive", out, false);
    long long misses = 0;
    const Figures &f = figures();
    for (size_t i = 0; i < out.size(); ++i)
        misses += out[i] != double(f.cents[i]) / 100;
    state.counters["wrong_by_hand"] = double(misses);
    state.SetItemsProcessed(state.iterations() * int64_t(in.size()));
}

} // namespace

BENCHMARK(engineRound)->Name("engine:round")->Arg(kFigures)->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions());
BENCHMARK(naiveRound)->Name("naive:round")->Arg(kFigures)->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions());

int main(int argc, char **argv)
{
    benchratio::expect("round/" + std::to_string(kFigures), expectedWhereNaiveIsRight());
    return benchratio::main(argc, argv);
}
