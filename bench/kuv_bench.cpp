// One million stored values shown by the unit parsers (metre with grouping, square metre, feet
// and fractional inches) through the conversion manager, beside QLocale writing the same values
// with two decimals and grouping: what the rounding, symbol and separator road costs over a plain
// number-to-text. Both sides' texts of every value are compared once, before the timing.
#include "benchratio.h"
#include "kuvfuncmgr.h"
#include "kuvmgr.h"
#include "kuvmodel.h"

#include <QLocale>
#include <QRegularExpression>
#include <QString>
#include <benchmark/benchmark.h>
#include <tuple>
#include <cmath>
#include <vector>

namespace {

constexpr int kCalls = 1000000;

const std::vector<double> &values()
{
    static const std::vector<double> list = [] {
        std::vector<double> out;
        out.reserve(kCalls);
        uint32_t x = 2463534242u;
        for (int i = 0; i < kCalls; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            out.push_back(double(x % 100000000) / 7.0);
        }
        return out;
    }();
    return list;
}

KUV::KUnit *addUnit(KUV::KMeasure *measure, const char *parser, const char *increment, const char *symbol)
{
    auto *unit = new KUV::KUnit;
    unit->setUnitParserClassName(QString::fromLatin1(parser));
    auto *round = new KUV::KRound;
    round->increment = QString::fromLatin1(increment);
    unit->roundContainer()->append(round);
    for (const char *s : {"None", symbol}) {
        auto *us = new KUV::KUnitSymbol;
        us->description = QString::fromUtf8(s);
        unit->unitSymbolContainer()->append(us);
    }
    unit->setCurUnitSymbolIndex(1);
    unit->getUseDigitGroup()->checked = true;
    measure->unitContainer()->append(unit);
    return unit;
}

// Lengths (code 0) in metres, areas (code 1) in square metres, elevations (code 3) in feet and
// fractional inches; "." and "," with three-digit groups.
void settings()
{
    static const bool done = [] {
        auto *config = new KUV::KConfig;
        const struct {
            int code;
            const char *parser;
            const char *increment;
            const char *symbol;
        } measures[] = {{0, "KMetreParser", "0.01", "m"},
                        {1, "KSquareMeterParser", "0.01", "m\xc2\xb2"},
                        {3, "KFeetAndFractionalInchParser", "1/16", "None"}};
        for (const auto &m : measures) {
            auto *measure = new KUV::KMeasure;
            measure->setClassifyCode(m.code);
            addUnit(measure, m.parser, m.increment, m.symbol);
            config->measureContainer()->append(measure);
        }
        KUV::KUVMgr::curUseUnitConfigContainer()->append(config);
        KUV::KUVMgr::m_curConfigIndex = 0;
        auto *format = new KUV::KDigitFormat;
        format->decimalFormat = QStringLiteral(".");
        format->digitSeparatorFormat = QStringLiteral(",");
        auto *group = new KUV::KDigitGroup;
        group->digitGroupParserClassName = QStringLiteral("KUV::KDigitGroup3CommaParser");
        format->digitGroups->append(group);
        KUV::KUVMgr::curUseDigitGroupContainer()->append(format);
        KUV::KUVMgr::m_bLoaded = true;
        return true;
    }();
    (void)done;
}

void engineCase(benchmark::State &state, int code)
{
    settings();
    KUV::KUVFuncMgr *funcs = getKUVFuncMgr();
    const std::vector<double> &list = values();
    for (auto _ : state) {
        size_t length = 0;
        for (double v : list)
            length += size_t(funcs->storeToDisplay(code, v, -1, false, false, false, false, false).size());
        benchmark::DoNotOptimize(length);
    }
}

void localeCase(benchmark::State &state, double divisor)
{
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    const std::vector<double> &list = values();
    for (auto _ : state) {
        size_t length = 0;
        for (double v : list)
            length += size_t(locale.toString(v / divisor, 'f', 2).size());
        benchmark::DoNotOptimize(length);
    }
}

// Outside the timing, every value's two texts must show the same number: the engine's with its
// unit symbol, rounded to its increment (half up, where the peer rounds the binary value, so
// a tie may go either way), feet and inches in sixteenths against the peer's inches.
double shownNumber(const QString &text)
{
    QString digits = text;
    return digits.remove(QLatin1Char(',')).toDouble();
}

// Feet, inches and a fraction of an inch ("11000' 11 7/8\"") in inches; NaN when not so.
double shownInches(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^(-?\\d+)' (\\d+)(?: (\\d+)/(\\d+))?\"$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nan("");
    const double fraction = m.captured(3).isEmpty() ? 0 : m.captured(3).toDouble() / m.captured(4).toDouble();
    return m.captured(1).toDouble() * 12 + m.captured(2).toDouble() + fraction;
}

std::string firstDifference(int code, double divisor, const char *symbol)
{
    settings();
    KUV::KUVFuncMgr *funcs = getKUVFuncMgr();
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    const QString unit = QString::fromUtf8(symbol);
    for (double v : values()) {
        const QString engine = funcs->storeToDisplay(code, v, -1, false, false, false, false, false);
        const QString peer = locale.toString(v / divisor, 'f', 2);
        const double exact = v / divisor;
        bool same;
        if (code == 3) {
            // Within half a sixteenth of the value the peer shows to a hundredth.
            same = std::abs(shownInches(engine) - shownNumber(peer)) <= 1.0 / 32 + 0.005 + 1e-9;
        } else {
            same = engine == peer + unit ||
                   (engine.endsWith(unit) && std::abs(shownNumber(engine.chopped(unit.size())) - exact) <= 0.005 + 1e-9 &&
                    std::abs(shownNumber(peer) - exact) <= 0.005 + 1e-9);
        }
        if (!same)
            return std::to_string(v) + ": engine \"" + engine.toStdString() + "\", qlocale \"" + peer.toStdString() + "\"";
    }
    return std::string();
}

void BM_engine_metre(benchmark::State &state) { engineCase(state, 0); }
void BM_engine_area(benchmark::State &state) { engineCase(state, 1); }
void BM_engine_feet(benchmark::State &state) { engineCase(state, 3); }
void BM_qlocale_metre(benchmark::State &state) { localeCase(state, 1000); }
void BM_qlocale_area(benchmark::State &state) { localeCase(state, 1000000); }
void BM_qlocale_feet(benchmark::State &state) { localeCase(state, 25.4); }

} // namespace

BENCHMARK(BM_engine_metre)->Name("engine:metre")->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions())->UseRealTime();
BENCHMARK(BM_qlocale_metre)->Name("qlocale:metre")->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions())->UseRealTime();
BENCHMARK(BM_engine_area)->Name("engine:area")->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions())->UseRealTime();
BENCHMARK(BM_qlocale_area)->Name("qlocale:area")->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions())->UseRealTime();
BENCHMARK(BM_engine_feet)->Name("engine:feet")->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions())->UseRealTime();
BENCHMARK(BM_qlocale_feet)->Name("qlocale:feet")->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions())->UseRealTime();

int main(int argc, char **argv)
{
    for (const auto &c : {std::make_tuple(0, 1000.0, " m"), std::make_tuple(1, 1000000.0, " m\xc2\xb2"), std::make_tuple(3, 25.4, "")}) {
        const std::string difference = firstDifference(std::get<0>(c), std::get<1>(c), std::get<2>(c));
        benchratio::require(difference.empty(), "code " + std::to_string(std::get<0>(c)) + ": " + difference);
    }
    return benchratio::main(argc, argv);
}
