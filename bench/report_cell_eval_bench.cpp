// One design cell evaluated a million times: its value and display expressions and three
// expression-driven format properties written into a static format, beside the same five
// expressions in plain engine parsers whose one variable reads the same value. A1 holds another
// value for each evaluation (0 to 84: the margins are bytes), so a side that evaluates fewer
// times than it is asked shows. Each side's timed loop keeps the five figures of every
// evaluation; outside the timing each is compared with its figure worked out from A1 = a:
// 2a + 1, a - 1, a > 3, a + 2 and 3a. The engine's loop also keeps every other field of the
// format after each evaluation, which must stay as a new cell's (a format expression that
// writes another field too fails).
#include "benchformat.h"
#include "benchratio.h"
#include "krtcellexprformat.h"
#include "krtcellformat.h"
#include "krtdatareader.h"
#include "krtdesignmatrix.h"
#include "krtexprparser.h"
#include "krtregistration.h"
#include "krttestextendgrid.h"
#include "kxpinterfaces.h"
#include <benchmark/benchmark.h>
#include <array>
#include <QHash>
#include <string>
#include <vector>

namespace {

constexpr int kEvaluations = 1000000;

// A1's value at evaluation i, in the extended grid and for the plain parsers' variable.
int inputOf(int i) { return (i * 7) % 85; }

const char *const kTexts[5] = {"A1 * 2 + 1", "A1 - 1", "A1 > 3", "A1 + 2", "A1 * 3"};

struct CellFixture {
    CKRTCellFormatPool formats;
    KComPtr<CKRTDesignMatrix> matrix{new CKRTDesignMatrix};
    CKRTDesignCell *cell = matrix->designCellByNotation(QStringLiteral("B2"));
    CKRTCellFormat target{&formats};
    KComPtr<KRTTestExtendGrid> extend{new KRTTestExtendGrid};
    KRTTestExtendCell *master = nullptr;
    CellFixture()
    {
        CKRTDesignCell *a1 = matrix->designCellByNotation(QStringLiteral("A1"));
        a1->setDesignDataType(rdtInteger);
        // B2 repeats under A1, so its instance reads A1's through its master.
        cell->setDesignLeftMasterCell(QStringLiteral("A1"));
        matrix->resetDesignState();
        master = extend->add(a1, nullptr, nullptr, inputOf(0));
        KRTTestExtendCell *current = extend->add(cell, master, nullptr, QVariant());
        cell->setValueExpr(QString::fromLatin1(kTexts[0]));
        cell->setDisplayValueExpr(QString::fromLatin1(kTexts[1]));
        CKRTCellExprFormat *format = cell->exprFormatObj();
        format->setExpr(ftFontIsBold, QString::fromLatin1(kTexts[2]));
        format->setExpr(ftLeftMargin, QString::fromLatin1(kTexts[3]));
        format->setExpr(ftTopMargin, QString::fromLatin1(kTexts[4]));
        // A property's parser exists once it has an expression, so the cell is bound as a run
        // binds it: after its template is complete.
        for (CKRTExprParser *p : cell->parsers()) {
            p->setExtendMatrix(extend);
            p->setCurrentCell(current);
        }
        cell->valueParserObj()->compile();
        cell->displayValueParserObj()->compile();
        format->compile();
    }
};

// A variable that reads what it is set to.
class Variable : public IKXPQueryVarValueEvent, public IKXPQueryVarDataTypeEvent {
public:
    int value = 0;
    HRESULT QueryInterface(REFIID, void **) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    void onQueryVarValue(IKXPVarNode *node, void *) override
    {
        IKXPData *data = node->data();
        data->setAsInteger(value);
        data->Release();
    }
    void onQueryVarDataType(IKXPVarNode *, uint8_t &type, void *) override { type = 10; }
};

// The five figures of each evaluation, in order: value, display value, bold, left and top margin.
using Figures = std::vector<std::array<int, 5>>;

std::string wrongFigure(const Figures &figures)
{
    for (size_t i = 0; i < figures.size(); ++i) {
        const int a = inputOf(int(i));
        const std::array<int, 5> want{2 * a + 1, a - 1, a > 3 ? 1 : 0, a + 2, 3 * a};
        for (size_t k = 0; k < 5; ++k)
            if (figures[i][k] != want[k])
                return "evaluation " + std::to_string(i) + " (A1 = " + std::to_string(a) + ") gives " +
                       std::to_string(figures[i][k]) + " for figure " + std::to_string(k) + ", not " + std::to_string(want[k]);
    }
    return std::to_string(figures.size()) + " evaluations right";
}

// Every field of a format but bold and the left and top margins (the evaluations' three), mixed
// into one word: cheap enough for the timed loop.
template <class Format> unsigned long long otherFields(Format &f)
{
    benchratio::Mix m;
    m.word(f.allowRePrint()).word(f.allowSplitValue()).word(f.handleSymbol()).word(uint64_t(f.cellStyle()));
    m.word(uint64_t(f.backImageStyle())).word(uint64_t(f.imageStyle())).word(uint64_t(f.horzAlignment()));
    m.word(uint64_t(f.vertAlignment())).word(f.antiDiagonalWidth()).word(f.bottomLineWidth()).word(f.diagonalWidth());
    m.word(uint64_t(f.fontSize())).word(f.rightMargin()).word(f.bottomMargin()).word(f.leftLineWidth());
    m.word(f.rightLineWidth()).word(f.topLineWidth()).word(f.fontIsItalic()).word(f.fontIsUnderLine());
    m.word(f.fontIsStrikeOut()).word(f.fontColor()).word(f.backColor()).word(qHash(f.fontName())).word(qHash(f.formatString()));
    return m.value();
}

// A new cell's format, written out apart, with the same getters.
struct NewFormat {
    benchformat::Fields v;
    bool allowRePrint() { return v.allowRePrint; }
    bool allowSplitValue() { return v.allowSplitValue; }
    bool handleSymbol() { return v.handleSymbol; }
    int cellStyle() { return v.cellStyle; }
    int backImageStyle() { return v.backImageStyle; }
    int imageStyle() { return v.imageStyle; }
    int horzAlignment() { return v.horzAlignment; }
    int vertAlignment() { return v.vertAlignment; }
    int antiDiagonalWidth() { return v.antiDiagonalWidth; }
    int bottomLineWidth() { return v.bottomLineWidth; }
    int diagonalWidth() { return v.diagonalWidth; }
    int fontSize() { return v.fontSize; }
    int rightMargin() { return v.rightMargin; }
    int bottomMargin() { return v.bottomMargin; }
    int leftLineWidth() { return v.leftLineWidth; }
    int rightLineWidth() { return v.rightLineWidth; }
    int topLineWidth() { return v.topLineWidth; }
    bool fontIsItalic() { return v.italic; }
    bool fontIsUnderLine() { return v.underLine; }
    bool fontIsStrikeOut() { return v.strikeOut; }
    uint32_t fontColor() { return v.fontColor; }
    uint32_t backColor() { return v.backColor; }
    QString fontName() { return QString::fromStdString(v.fontName); }
    QString formatString() { return QString::fromStdString(v.formatString); }
};

std::string wrongFormat(const std::vector<unsigned long long> &formats)
{
    NewFormat made;
    const unsigned long long want = otherFields(made);
    for (size_t i = 0; i < formats.size(); ++i)
        if (formats[i] != want)
            return "evaluation " + std::to_string(i) + " (A1 = " + std::to_string(inputOf(int(i))) +
                   ") changes another field of the format than bold and the left and top margin";
    return std::to_string(formats.size()) + " evaluations leave the other fields";
}

void engineCell(benchmark::State &state)
{
    CellFixture f;
    Figures figures(kEvaluations);
    std::vector<unsigned long long> formats(kEvaluations);
    for (auto _ : state) {
        for (int i = 0; i < kEvaluations; ++i) {
            std::array<int, 5> &out = figures[size_t(i)];
            f.master->hold(inputOf(i));
            out[0] = f.cell->valueParserObj()->evaluateText(QString())->asInteger();
            out[1] = f.cell->displayValueParserObj()->evaluateText(QString())->asInteger();
            f.cell->exprFormatObj()->tryEvaluate(nullptr, &f.target, false);
            out[2] = f.target.fontIsBold() ? 1 : 0;
            out[3] = f.target.leftMargin();
            out[4] = f.target.topMargin();
            formats[size_t(i)] = otherFields(f.target);
        }
        benchmark::DoNotOptimize(figures.data());
    }
    benchratio::agree("engine", "cell", wrongFigure(figures));
    benchratio::agree("engine", "cell: format", wrongFormat(formats));
}

void plainParsers(benchmark::State &state)
{
    Variable x;
    std::vector<KXPParser> parsers;
    for (const char *text : kTexts) {
        parsers.push_back(reportExprEngine().createParser());
        parsers.back().setExpression(QString::fromLatin1(text), &x);
        parsers.back().intf()->setOnQueryVarValue(&x);
    }
    Figures figures(kEvaluations);
    for (auto _ : state) {
        for (int i = 0; i < kEvaluations; ++i) {
            std::array<int, 5> &out = figures[size_t(i)];
            x.value = inputOf(i);
            for (size_t p = 0; p < parsers.size(); ++p) {
                parsers[p].evaluate(&x);
                out[p] = p == 2 ? (parsers[p].result().asBoolean() ? 1 : 0) : parsers[p].result().asInteger();
            }
        }
        benchmark::DoNotOptimize(figures.data());
    }
    benchratio::agree("plain", "cell", wrongFigure(figures));
}

} // namespace

BENCHMARK(engineCell)->Name("engine:cell")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(plainParsers)->Name("plain:cell")->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    benchratio::expect("cell", std::to_string(kEvaluations) + " evaluations right");
    benchratio::expect("cell: format", std::to_string(kEvaluations) + " evaluations leave the other fields");
    return benchratio::main(argc, argv);
}
