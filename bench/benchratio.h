// Engine-to-peer ratios for the benchmark programs. A benchmark named "engine:<case>" pairs with
// each benchmark named "<peer>:<case>" (same arguments); after the run one line per pair prints
// "<case>: engine <t> / <peer> <t> = <ratio>x" from the real (or manual) time per iteration. With
// repetitions the median of the runs stands for the benchmark, as the machine is noisy. A run
// with a counter named "ratio_<unit>" (say "ratio_MB") is compared by that counter instead of
// its time. A peer that stands beside several engine cases runs once under its own case and is
// paired with the others by pairAlso.
#pragma once
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace benchratio {

struct Timing {
    double seconds; // or the counter's value
    std::string label;
    std::string unit; // empty for a time
};

// A pair whose sides compute different results measures nothing: a failed check says what
// differs and makes the program exit non-zero.
inline bool &checkFailed()
{
    static bool failed = false;
    return failed;
}

inline bool require(bool same, const std::string &what)
{
    if (!same) {
        std::fprintf(stderr, "check failed: %s\n", what.c_str());
        std::fflush(stderr);
        checkFailed() = true;
    }
    return same;
}

// One figure of both sides, the same to nine significant digits.
inline bool requireNear(const char *what, double engine, double peer, const char *peerName)
{
    char text[200];
    std::snprintf(text, sizeof text, "%s: engine %.6f, %s %.6f", what, engine, peerName, peer);
    return require(std::abs(engine - peer) <= 1e-9 * std::max(1.0, std::abs(peer)), text);
}

// A digest of what one side computed (FNV-1a over the values fed in), so that both sides of a
// case can be compared once, outside the timing.
class Digest {
public:
    Digest &bytes(const void *data, size_t size)
    {
        const unsigned char *p = static_cast<const unsigned char *>(data);
        for (size_t i = 0; i < size; ++i)
            m_hash = (m_hash ^ p[i]) * 1099511628211ull;
        m_count += size;
        return *this;
    }
    Digest &text(const std::string &value) { return number(double(value.size())).bytes(value.data(), value.size()); }
    // Figures are fed rounded to nine significant digits, so that sums taken in another order agree.
    Digest &number(double value)
    {
        char text[40];
        const int n = std::snprintf(text, sizeof text, "%.9g;", value == 0 ? 0.0 : value);
        return bytes(text, size_t(n));
    }
    // A figure at its own precision: the decimals it is shown or stored with (cents: 2), so that
    // a figure that differs in its last place differs here, however large it is.
    Digest &fixed(double value, int decimals)
    {
        char text[400];
        int n = std::snprintf(text, sizeof text, "%.*f;", decimals, value);
        if (text[0] == '-' && std::strspn(text + 1, "0.") == size_t(n - 2)) // -0.00 is 0.00
            std::memmove(text, text + 1, size_t(n--));
        return bytes(text, size_t(n));
    }
    Digest &integer(long long value) { return bytes(&value, sizeof value); }
    // A figure both sides read from the same store, not computed: its bits.
    Digest &exact(double value) { return bytes(&value, sizeof value); }
    unsigned long long value() const { return m_hash; }
    std::string hex() const
    {
        char text[40];
        std::snprintf(text, sizeof text, "%016llx/%llu", static_cast<unsigned long long>(m_hash),
                      static_cast<unsigned long long>(m_count));
        return text;
    }

private:
    unsigned long long m_hash = 14695981039346656037ull;
    unsigned long long m_count = 0;
};

// Rows whose order differs between the sides: the sum of each row's digest and their count.
class Bag {
public:
    void add(const Digest &row) { m_sum += row.value(), ++m_count; }
    void into(Digest &digest) const { digest.integer(static_cast<long long>(m_sum)).integer(m_count); }
    std::string hex() const
    {
        Digest d;
        into(d);
        return d.hex();
    }

private:
    unsigned long long m_sum = 0;
    long long m_count = 0;
};

// What each side of a case computed ("<side>:<case>" -> its digest or figure), kept by agree()
// and compared by main() once every run is over: every side must match the engine's.
inline std::map<std::string, std::map<std::string, std::string>> &results()
{
    static std::map<std::string, std::map<std::string, std::string>> byCase;
    return byCase;
}

inline void agree(const std::string &side, const std::string &caseName, const std::string &result)
{
    results()[caseName][side] = result;
}

// What a case must give, worked out apart from every side (from the rows, texts or figures the
// case was made from): each side that ran is compared with it, so that no side's check waits on
// another side having run.
inline void expect(const std::string &caseName, const std::string &result) { agree("expected", caseName, result); }

// Every side of a case against what was expected of it, else against the engine's (or the
// first side's) result. A side that ran alone, with nothing expected to compare it with, fails:
// its check would pass whatever it computed.
inline void compareResults()
{
    for (const auto &entry : results()) {
        auto reference = entry.second.find("expected");
        if (reference == entry.second.end())
            reference = entry.second.find("engine");
        if (reference == entry.second.end())
            reference = entry.second.begin();
        for (const auto &side : entry.second)
            if (side.first != reference->first)
                require(side.second == reference->second, entry.first + ": " + reference->first + " " +
                                                               reference->second + ", " + side.first + " " + side.second);
        if (entry.second.size() == 1 && reference->first != "expected")
            require(false, entry.first + ": " + reference->first + " ran with nothing to check it against");
    }
}

// True on the last iteration of a run: the one whose results a side keeps for its check.
class LastRun {
public:
    explicit LastRun(const benchmark::State &state) : m_left(state.max_iterations) {}
    bool operator()() { return --m_left == 0; }

private:
    benchmark::IterationCount m_left;
};

// Work on what a timed iteration computed (a digest of it, a copy to check), the timing paused.
template <class Work> void paused(benchmark::State &state, Work work)
{
    state.PauseTiming();
    work();
    state.ResumeTiming();
}

// An exact running digest cheap enough to take inside a timed loop where a side reads values it
// would otherwise only add up: 64-bit words mixed in order.
class Mix {
public:
    Mix &word(unsigned long long w)
    {
        m_hash = (m_hash ^ w) * 0x9e3779b97f4a7c15ull;
        m_hash ^= m_hash >> 29;
        return *this;
    }
    Mix &exact(double value)
    {
        unsigned long long bits;
        std::memcpy(&bits, &value, sizeof bits);
        return word(bits);
    }
    Mix &bytes(const void *data, size_t size)
    {
        const unsigned char *p = static_cast<const unsigned char *>(data);
        word(size);
        for (; size >= 8; p += 8, size -= 8) {
            unsigned long long w;
            std::memcpy(&w, p, 8);
            word(w);
        }
        if (size) {
            unsigned long long w = 0;
            std::memcpy(&w, p, size);
            word(w);
        }
        return *this;
    }
    unsigned long long value() const { return m_hash; }
    std::string hex() const
    {
        char text[24];
        std::snprintf(text, sizeof text, "%016llx", m_hash);
        return text;
    }

private:
    unsigned long long m_hash = 0x243f6a8885a308d3ull;
};

// The peer run "<peer>:<peerCase>" also stands beside "engine:<engineCase>".
inline std::vector<std::pair<std::string, std::string>> &sharedPeers()
{
    static std::vector<std::pair<std::string, std::string>> pairs;
    return pairs;
}

inline void pairAlso(const std::string &peerCase, const std::string &engineCase)
{
    sharedPeers().emplace_back(peerCase, engineCase);
}

// Passes everything to the display reporter --benchmark_format asks for and keeps the times.
class Reporter final : public benchmark::BenchmarkReporter {
public:
    std::unique_ptr<benchmark::BenchmarkReporter> display{benchmark::CreateDefaultDisplayReporter()};
    std::vector<std::pair<std::string, Timing>> times; // run name without its modifiers, in run order
    std::vector<std::string> errors;                    // "<run>: <message>" of every run that failed its check

    bool ReportContext(const Context &context) override { return display->ReportContext(context); }
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            // With repetitions the median stands for the benchmark; lone runs are their own figure.
            if (run.error_occurred && run.run_type != Run::RT_Aggregate)
                errors.push_back(run.benchmark_name() + ": " + run.error_message);
            if (run.error_occurred || (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median"))
                continue;
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty())
                name += "/" + run.run_name.args;
            Timing timing{run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit), run.report_label,
                          std::string()};
            for (const auto &counter : run.counters)
                if (counter.first.compare(0, 6, "ratio_") == 0) {
                    timing.seconds = counter.second.value;
                    timing.unit = counter.first.substr(6);
                }
            times.emplace_back(name, timing);
        }
        display->ReportRuns(runs);
    }
    void Finalize() override { display->Finalize(); }
};

// The number of runs a benchmark with repetitions makes: 4, or KTB_BENCH_REPETITIONS (at least
// 1) when it is set, so that a run under callgrind can make one.
inline int repetitions()
{
    const char *text = std::getenv("KTB_BENCH_REPETITIONS");
    const long value = text ? std::strtol(text, nullptr, 10) : 0;
    return value >= 1 && value <= 100 ? int(value) : 4;
}

inline std::string formatTime(double seconds, const std::string &unitOfValue = std::string())
{
    if (!unitOfValue.empty()) {
        char text[48];
        std::snprintf(text, sizeof text, "%.3g %s", seconds, unitOfValue.c_str());
        return text;
    }
    const char *unit = "s";
    if (seconds < 1e-6)
        seconds *= 1e9, unit = "ns";
    else if (seconds < 1e-3)
        seconds *= 1e6, unit = "us";
    else if (seconds < 1)
        seconds *= 1e3, unit = "ms";
    char text[32];
    std::snprintf(text, sizeof text, "%.3g %s", seconds, unit);
    return text;
}

inline void printRatios(const Reporter &reporter)
{
    // Machine-readable formats keep stdout to themselves.
    FILE *out = dynamic_cast<benchmark::ConsoleReporter *>(reporter.display.get()) ? stdout : stderr;
    const auto &times = reporter.times;
    const std::string enginePrefix = "engine:";
    std::map<std::string, Timing> engine; // case -> time; a later run (the median) replaces an earlier one
    for (const auto &t : times)
        if (t.first.compare(0, enginePrefix.size(), enginePrefix) == 0)
            engine[t.first.substr(enginePrefix.size())] = t.second;
    struct Pair {
        std::string which, peer;
        Timing time;
    };
    std::vector<Pair> pairs; // in the order the peers ran
    std::map<std::string, size_t> slots;
    for (const auto &t : times) {
        const std::string::size_type colon = t.first.find(':');
        if (colon == std::string::npos || t.first.compare(0, enginePrefix.size(), enginePrefix) == 0)
            continue;
        const std::string peerCase = t.first.substr(colon + 1);
        std::vector<std::string> cases{peerCase};
        for (const auto &shared : sharedPeers())
            if (shared.first == peerCase)
                cases.push_back(shared.second);
        for (const std::string &which : cases) {
            if (!engine.count(which))
                continue;
            const auto slot = slots.emplace(t.first + "\n" + which, pairs.size());
            if (slot.second)
                pairs.push_back({which, t.first.substr(0, colon), t.second});
            else
                pairs[slot.first->second].time = t.second;
        }
    }
    if (!pairs.empty())
        std::fprintf(out, "\n");
    for (const Pair &p : pairs) {
        const Timing &mine = engine[p.which];
        const std::string label = mine.label.empty() ? std::string() : " (" + mine.label + ")";
        std::fprintf(out, "%s%s: engine %s / %s %s = %.2fx\n", p.which.c_str(), label.c_str(),
                     formatTime(mine.seconds, mine.unit).c_str(), p.peer.c_str(),
                     formatTime(p.time.seconds, p.time.unit).c_str(),
                     p.time.seconds > 0 ? mine.seconds / p.time.seconds : 0.0);
    }
    std::fflush(out);
}

// The whole main() of a benchmark program with engine/peer pairs; it fails when a check did.
inline int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printRatios(reporter);
    compareResults();
    for (const std::string &error : reporter.errors)
        std::fprintf(stderr, "check failed: %s\n", error.c_str());
    return checkFailed() || !reporter.errors.empty() ? 1 : 0;
}

} // namespace benchratio
