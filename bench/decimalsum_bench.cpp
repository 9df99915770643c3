// Sums and differences of figures as their decimals combine, beside plain double arithmetic: a
// million cent amounts added up (KDecimalSum, the product's FigureTotal, against s += x), and a
// million differences of two typed figures of 0 to 4 decimals at magnitudes from 1 to 10^9, each
// within 10,000 units of its last decimal of the other, as a 增减额 is (decimalDifference, the
// engine's "-", and heldDifference, the product's figureDifference, against a - b). Outside the
// timing the engine's total must be the total by hand (worked out in integers) and every one of
// its differences, rounded by the engine's one rounding to one decimal less than the figures have
// (half of them exact halves there), the difference by hand. Every side's total to the cent (the
// plain one drifts by a few cents' fractions over a million terms, less than half a cent) and
// every side's difference at the figures' own decimals must be the figures by hand; the plain
// differences are wrong by hand only at a decimal less (a small difference of large figures keeps
// the error of the larger one; the counter wrong_by_hand counts those).
#include "benchratio.h"
#include "kdecimalsum.h"
#include "knumeric.h"
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kCount = 1000000;
const double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4};

struct Amounts {
    std::vector<double> cents; // the typed figures
    long long total = 0;       // their sum by hand, in cents
};

const Amounts &amounts()
{
    static const Amounts a = [] {
        Amounts a;
        std::mt19937_64 random(20270109);
        a.cents.reserve(kCount);
        for (int i = 0; i < kCount; ++i) {
            // 0.01 .. 99,999.99, every tenth one a deduction.
            long long c = 1 + (long long)(random() % 9999999ull);
            if (i % 10 == 9)
                c = -c;
            a.total += c;
            a.cents.push_back(double(c) / 100);
        }
        return a;
    }();
    return a;
}

struct Pairs {
    std::vector<double> a, b;
    std::vector<double> byHand;   // each exact difference rounded by hand to one decimal less
    std::vector<int> decimals;    // that many
    std::vector<long long> exact; // each difference in units of the finer figure's last decimal
};

const Pairs &pairs()
{
    static const Pairs p = [] {
        Pairs p;
        std::mt19937_64 random(20270110);
        for (int i = 0; i < kCount; ++i) {
            // 1 to 4 decimals on the finer figure; the other of 0 to that many.
            const int k = 1 + int(random() % 4), ka = i % 2 == 0 ? k : int(random() % (k + 1)), kb = i % 2 == 0 ? int(random() % (k + 1)) : k;
            const long long scaleA = (long long)kPowers[ka], scale = (long long)kPowers[k];
            // a from 1 to 10^9; a - b within 10,000 units of the last decimal, ending in 5 half the
            // time: an exact half at one decimal less.
            const long long a = (1 + (long long)(random() % 1000000000ull)) * scaleA + (long long)(random() % scaleA);
            long long d = (long long)(random() % 20001) - 10000;
            if (i % 4 < 2)
                d = d - d % 10 + (d < 0 ? -5 : 5);
            // b in units of its own decimals: a difference of k decimals needs b of k decimals when a has fewer.
            const long long bUnits = a * (scale / scaleA) - d;
            const int kbUsed = ka == k ? kb : k;
            const long long b = kbUsed == k ? bUnits : bUnits / (scale / (long long)kPowers[kbUsed]);
            const long long exact = a * (scale / scaleA) - b * (scale / (long long)kPowers[kbUsed]);
            // By hand at k - 1 decimals, halves away from zero.
            const long long magnitude = (exact < 0 ? -exact : exact);
            const long long rounded = magnitude / 10 + (magnitude % 10 >= 5 ? 1 : 0);
            p.a.push_back(double(a) / kPowers[ka]);
            p.b.push_back(double(b) / kPowers[kbUsed]);
            p.byHand.push_back(double(exact < 0 ? -rounded : rounded) / kPowers[k - 1]);
            p.decimals.push_back(k - 1);
            p.exact.push_back(exact);
        }
        return p;
    }();
    return p;
}

// A whole number of units of the given decimals as text, worked out in integers, as
// Digest::fixed writes a figure.
std::string unitsText(long long units, int decimals)
{
    const long long scale = (long long)kPowers[decimals];
    const long long magnitude = units < 0 ? -units : units;
    std::string text = (units < 0 ? "-" : "") + std::to_string(magnitude / scale);
    if (decimals > 0) {
        const std::string fraction = std::to_string(magnitude % scale);
        text += "." + std::string(size_t(decimals) - fraction.size(), '0') + fraction;
    }
    return text + ";";
}

std::string textsDigest(const std::vector<std::string> &texts)
{
    benchratio::Digest digest;
    for (const std::string &text : texts)
        digest.bytes(text.data(), text.size());
    return digest.hex();
}

void checkTotal(const char *side, double total)
{
    const double byHand = double(amounts().total) / 100;
    if (side[0] == 'e')
        benchratio::require(total == byHand, "the engine's total is not the total by hand");
    benchratio::agree(side, "sum/" + std::to_string(kCount), benchratio::Digest().fixed(total, 2).hex());
}

void engineSum(benchmark::State &state)
{
    const std::vector<double> &in = amounts().cents;
    double total = 0;
    for (auto _ : state) {
        KDecimalSum sum;
        for (double x : in)
            sum += x;
        total = sum.value();
        benchmark::DoNotOptimize(total);
    }
    checkTotal("engine", total);
    state.SetItemsProcessed(state.iterations() * int64_t(in.size()));
}

void plainSum(benchmark::State &state)
{
    const std::vector<double> &in = amounts().cents;
    double total = 0;
    for (auto _ : state) {
        double sum = 0;
        for (double x : in)
            sum += x;
        total = sum;
        benchmark::DoNotOptimize(total);
    }
    checkTotal("plain", total);
    state.SetItemsProcessed(state.iterations() * int64_t(in.size()));
}

// Every difference of one side at the figures' own decimals, against the exact ones; the
// engine's also rounded to one decimal less, against the figures by hand.
void checkDifferences(const char *side, const std::string &caseName, const std::vector<double> &out, bool engine,
                      benchmark::State &state)
{
    const Pairs &p = pairs();
    benchratio::Digest digest;
    long long plainMisses = 0, engineMisses = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        digest.fixed(out[i], p.decimals[i] + 1);
        plainMisses += roundShortestDecimal(p.a[i] - p.b[i], p.decimals[i]) != p.byHand[i];
    }
    for (size_t i = 0; engine && i < out.size(); ++i)
        engineMisses += roundShortestDecimal(out[i], p.decimals[i]) != p.byHand[i];
    if (engine)
        benchratio::require(engineMisses == 0, std::to_string(engineMisses) + " of the engine's differences differ from the figure by hand");
    else
        state.counters["wrong_by_hand"] = double(plainMisses);
    benchratio::agree(side, caseName + "/" + std::to_string(kCount), digest.hex());
}

template <class Difference> void differences(benchmark::State &state, const char *side, const char *caseName, Difference difference)
{
    const Pairs &p = pairs();
    std::vector<double> out(p.a.size());
    for (auto _ : state) {
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = difference(p.a[i], p.b[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    checkDifferences(side, caseName, out, side[0] == 'e', state);
    state.SetItemsProcessed(state.iterations() * int64_t(out.size()));
}

void engineDifference(benchmark::State &state)
{
    differences(state, "engine", "difference", [](double a, double b) { return decimalDifference(a, b); });
}

void engineHeldDifference(benchmark::State &state)
{
    differences(state, "engine", "helddifference", [](double a, double b) { return heldDifference(a, b); });
}

void plainDifference(benchmark::State &state)
{
    differences(state, "plain", "difference", [](double a, double b) { return a - b; });
}

} // namespace

BENCHMARK(engineSum)->Name("engine:sum")->Arg(kCount)->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions());
BENCHMARK(plainSum)->Name("plain:sum")->Arg(kCount)->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions());
BENCHMARK(engineDifference)->Name("engine:difference")->Arg(kCount)->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions());
BENCHMARK(engineHeldDifference)->Name("engine:helddifference")->Arg(kCount)->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions());
BENCHMARK(plainDifference)->Name("plain:difference")->Arg(kCount)->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions());

int main(int argc, char **argv)
{
    benchratio::expect("sum/" + std::to_string(kCount), textsDigest({unitsText(amounts().total, 2)}));
    std::vector<std::string> differences;
    for (size_t i = 0; i < pairs().exact.size(); ++i)
        differences.push_back(unitsText(pairs().exact[i], pairs().decimals[i] + 1));
    benchratio::expect("difference/" + std::to_string(kCount), textsDigest(differences));
    benchratio::expect("helddifference/" + std::to_string(kCount), textsDigest(differences));
    // The product's helper stands beside the same plain differences.
    benchratio::pairAlso("difference/" + std::to_string(kCount), "helddifference/" + std::to_string(kCount));
    return benchratio::main(argc, argv);
}
