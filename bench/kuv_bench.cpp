// One million stored values shown by the unit parsers (metre with grouping, square metre, feet
// and fractional inches) through the conversion manager, beside QLocale writing the same values
// with two decimals and grouping: what the rounding, symbol and separator road costs over a plain
// number-to-text. Outside the timing every text each side's last timed run wrote is compared
// with its value worked out apart, in exact integers: the engine's exact halves away from zero,
// the peer's either way.
#include "benchratio.h"
#include "kuvfuncmgr.h"
#include "kuvmgr.h"
#include "kuvmodel.h"

#include <QLocale>
#include <QRegularExpression>
#include <QString>
#include <benchmark/benchmark.h>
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

// The values are n / 7 for whole n, so every figure a side shows is a fraction worked out here
// in integers: n / 7,000 m, n / 7,000,000 m2 and 10 n / 1,778 inches.
long long numeratorOf(double v) { return std::llround(v * 7); }

// num / den (both >= 0) to the nearest whole, the half away from zero; *tie when it is a half.
long long nearest(long long num, long long den, bool *tie = nullptr)
{
    if (tie)
        *tie = (2 * num) % (2 * den) == den;
    return (2 * num + den) / (2 * den);
}

// Hundredths as both sides group them: "14,285.71".
QString grouped(long long hundredths)
{
    QString whole = QString::number(hundredths / 100);
    for (int at = whole.size() - 3; at > 0; at -= 3)
        whole.insert(at, QLatin1Char(','));
    return whole + QStringLiteral(".%1").arg(hundredths % 100, 2, 10, QLatin1Char('0'));
}

// Feet, inches and a fraction of an inch in its lowest terms ("11000' 11 7/8\"") in sixteenths;
// -1 when not so.
long long shownSixteenths(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d+)' (\\d+)(?: (\\d+)/(\\d+))?\"$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return -1;
    const long long inches = m.captured(2).toLongLong();
    long long fraction = 0;
    if (!m.captured(3).isEmpty()) {
        const long long top = m.captured(3).toLongLong(), bottom = m.captured(4).toLongLong();
        if (bottom <= 1 || bottom > 16 || 16 % bottom != 0 || top <= 0 || top >= bottom || top % 2 == 0)
            return -1;
        fraction = top * (16 / bottom);
    }
    return inches >= 12 ? -1 : (m.captured(1).toLongLong() * 12 + inches) * 16 + fraction;
}

// Empty when the text shows v as the side must (its figure rounded by hand; at a half the peer
// rounds the binary value, which lies on either side of it), else what is wrong.
std::string wrongText(const std::string &side, int code, double v, const QString &text)
{
    const long long n = numeratorOf(v);
    const bool engine = side == "engine";
    bool tie = false;
    QString want, other;
    if (code == 3 && engine) {
        const long long sixteenths = nearest(80 * n, 889);
        if (shownSixteenths(text) == sixteenths)
            return std::string();
        want = QStringLiteral("%1 sixteenths of an inch").arg(sixteenths);
    } else if (code == 3) {
        want = grouped(nearest(500 * n, 889));
    } else {
        const long long hundredths = nearest(n, code == 0 ? 70 : 70000, &tie);
        const QString unit = !engine ? QString() : QString::fromUtf8(code == 0 ? " m" : " m\xc2\xb2");
        want = grouped(hundredths) + unit;
        // Only the peer may round an exact half either way: it rounds the binary value. The
        // engine rounds on the figure's digits, half away from zero.
        if (tie && !engine)
            other = grouped(hundredths - 1) + unit;
    }
    if (text == want || (tie && text == other))
        return std::string();
    return "shows " + std::to_string(v) + " as \"" + text.toStdString() + "\", not \"" + want.toStdString() + "\"";
}

void agreeTexts(const std::string &side, int code, const std::vector<QString> &texts)
{
    const std::vector<double> &list = values();
    std::string result = std::to_string(list.size()) + " texts right";
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string wrong = wrongText(side, code, list[i], texts[i]);
        if (!wrong.empty()) {
            result = wrong;
            break;
        }
    }
    benchratio::agree(side, "code " + std::to_string(code), result);
}

// Each side's timed loop writes every text it makes into its slot, so that the check reads the
// texts that were timed; a slot keeps its text until the next run replaces it.
void engineCase(benchmark::State &state, int code)
{
    settings();
    KUV::KUVFuncMgr *funcs = getKUVFuncMgr();
    const std::vector<double> &list = values();
    std::vector<QString> texts(list.size());
    for (auto _ : state) {
        for (size_t i = 0; i < list.size(); ++i)
            texts[i] = funcs->storeToDisplay(code, list[i], -1, false, false, false, false, false);
        benchmark::DoNotOptimize(texts.data());
    }
    agreeTexts("engine", code, texts);
}

void localeCase(benchmark::State &state, int code)
{
    const double divisor = code == 0 ? 1000 : code == 1 ? 1000000 : 25.4;
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    const std::vector<double> &list = values();
    std::vector<QString> texts(list.size());
    for (auto _ : state) {
        for (size_t i = 0; i < list.size(); ++i)
            texts[i] = locale.toString(list[i] / divisor, 'f', 2);
        benchmark::DoNotOptimize(texts.data());
    }
    agreeTexts("qlocale", code, texts);
}

void BM_engine_metre(benchmark::State &state) { engineCase(state, 0); }
void BM_engine_area(benchmark::State &state) { engineCase(state, 1); }
void BM_engine_feet(benchmark::State &state) { engineCase(state, 3); }
void BM_qlocale_metre(benchmark::State &state) { localeCase(state, 0); }
void BM_qlocale_area(benchmark::State &state) { localeCase(state, 1); }
void BM_qlocale_feet(benchmark::State &state) { localeCase(state, 3); }

} // namespace

BENCHMARK(BM_engine_metre)->Name("engine:metre")->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions())->UseRealTime();
BENCHMARK(BM_qlocale_metre)->Name("qlocale:metre")->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions())->UseRealTime();
BENCHMARK(BM_engine_area)->Name("engine:area")->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions())->UseRealTime();
BENCHMARK(BM_qlocale_area)->Name("qlocale:area")->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions())->UseRealTime();
BENCHMARK(BM_engine_feet)->Name("engine:feet")->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions())->UseRealTime();
BENCHMARK(BM_qlocale_feet)->Name("qlocale:feet")->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions())->UseRealTime();

int main(int argc, char **argv)
{
    for (int code : {0, 1, 3})
        benchratio::expect("code " + std::to_string(code), std::to_string(values().size()) + " texts right");
    return benchratio::main(argc, argv);
}
