// One million format setter calls over 10,000 cells that move among 500 distinct combinations
// (20 font sizes by 25 left line widths), beside a plain std::unordered_map lookup of the same
// keys: the interning pool's own cost over the hash lookup it rests on. After each timed run,
// the timing paused, every field of every cell's format is compared with what its last calls
// set on a new cell's format (a setter that changes another field too fails).
#include "benchformat.h"
#include "benchratio.h"
#include "krtcellformat.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kCells = 10000;
constexpr int kCalls = 1000000;
constexpr int kSizes = 20;
constexpr int kWidths = 25;

// The call sequence: which cell, which attribute and which value, fixed for both runs.
struct Call {
    int cell;
    bool size;
    uint8_t value;
};

const std::vector<Call> &calls()
{
    static const std::vector<Call> list = [] {
        std::vector<Call> out;
        out.reserve(kCalls);
        uint32_t x = 2463534242u;
        for (int i = 0; i < kCalls; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            const bool size = (x & 1) != 0;
            out.push_back({int(x % kCells), size, uint8_t(size ? 8 + (x >> 8) % kSizes : (x >> 8) % kWidths)});
        }
        return out;
    }();
    return list;
}

// Each cell's format as its last calls set them on a new cell's: every field.
std::string expectedSetters()
{
    std::vector<benchformat::Fields> cells(kCells);
    for (const Call &call : calls())
        (call.size ? cells[size_t(call.cell)].fontSize : cells[size_t(call.cell)].leftLineWidth) = call.value;
    benchratio::Digest digest;
    for (const auto &cell : cells)
        benchformat::into(digest, cell);
    return digest.hex();
}

// The peer's record as a plain one, every field.
benchformat::Fields fieldsOf(const CKRTCellFormatValues &v)
{
    benchformat::Fields f;
    f.allowRePrint = v.allowRePrint, f.allowSplitValue = v.allowSplitValue, f.handleSymbol = v.handleSymbol;
    f.cellStyle = v.cellStyle, f.backImageStyle = v.backImageStyle, f.imageStyle = v.imageStyle;
    f.horzAlignment = v.horzAlignment, f.vertAlignment = v.vertAlignment;
    f.antiDiagonalWidth = v.antiDiagonalWidth, f.bottomLineWidth = v.bottomLineWidth, f.diagonalWidth = v.diagonalWidth;
    f.fontSize = v.fontSize, f.leftMargin = v.leftMargin, f.topMargin = v.topMargin, f.rightMargin = v.rightMargin;
    f.bottomMargin = v.bottomMargin, f.leftLineWidth = v.leftLineWidth, f.rightLineWidth = v.rightLineWidth;
    f.topLineWidth = v.topLineWidth;
    f.bold = v.fontStyles & CKRTCellFormatValues::boldBit, f.italic = v.fontStyles & CKRTCellFormatValues::italicBit;
    f.underLine = v.fontStyles & CKRTCellFormatValues::underLineBit, f.strikeOut = v.fontStyles & CKRTCellFormatValues::strikeOutBit;
    f.fontColor = v.fontColor, f.backColor = v.backColor;
    f.fontName = v.fontName.toStdString(), f.formatString = v.formatString.toStdString();
    return f;
}

void BM_engine_setters(benchmark::State &state)
{
    const std::vector<Call> &list = calls();
    for (auto _ : state) {
        state.PauseTiming();
        CKRTCellFormatPool pool;
        std::vector<std::unique_ptr<CKRTCellFormat>> cells;
        cells.reserve(kCells);
        for (int i = 0; i < kCells; ++i)
            cells.emplace_back(new CKRTCellFormat(&pool));
        state.ResumeTiming();
        for (const Call &call : list) {
            CKRTCellFormat &f = *cells[size_t(call.cell)];
            if (call.size)
                f.setFontSize(call.value);
            else
                f.setLeftLineWidth(call.value);
        }
        benchmark::DoNotOptimize(pool.count());
        if (pool.count() > kSizes * kWidths + 1)
            state.SkipWithError("more records than combinations");
        state.PauseTiming();
        benchratio::Digest digest;
        for (const auto &cell : cells)
            benchformat::into(digest, *cell);
        benchratio::agree("engine", "setters", digest.hex());
        cells.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_engine_setters)->Name("engine:setters")->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions())->UseRealTime();

struct ValuesHash {
    size_t operator()(const CKRTCellFormatValues &v) const { return v.scalarHash() ^ (v.textHash() * 31); }
};

void BM_map_setters(benchmark::State &state)
{
    const std::vector<Call> &list = calls();
    for (auto _ : state) {
        state.PauseTiming();
        std::unordered_map<CKRTCellFormatValues, int, ValuesHash> map;
        for (int s = 0; s < kSizes; ++s)
            for (int w = 0; w < kWidths; ++w) {
                CKRTCellFormatValues v;
                v.fontSize = uint8_t(8 + s);
                v.leftLineWidth = uint8_t(w);
                map.emplace(v, s * kWidths + w);
            }
        // Each cell's current key, as the pool keeps it in its record.
        std::vector<CKRTCellFormatValues> current(kCells);
        state.ResumeTiming();
        long long found = 0;
        for (const Call &call : list) {
            CKRTCellFormatValues key = current[size_t(call.cell)];
            if (call.size)
                key.fontSize = call.value;
            else
                key.leftLineWidth = call.value;
            const auto it = map.find(key);
            if (it != map.end()) {
                found += it->second;
                current[size_t(call.cell)] = it->first;
            }
        }
        benchmark::DoNotOptimize(found);
        state.PauseTiming();
        // Each cell's format as its last calls left it.
        benchratio::Digest digest;
        for (const CKRTCellFormatValues &v : current)
            benchformat::into(digest, fieldsOf(v));
        benchratio::agree("unordered_map", "setters", digest.hex());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_map_setters)->Name("unordered_map:setters")->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions())->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    benchratio::expect("setters", expectedSetters());
    return benchratio::main(argc, argv);
}
