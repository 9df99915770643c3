// One design cell evaluated a million times: its value and display expressions and three
// expression-driven format properties written into a static format, beside the same five
// expressions in plain engine parsers whose one variable is a constant.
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
#include <vector>

namespace {

constexpr int kEvaluations = 1000000;

// A1's instance holds 4 in the extended grid; the plain parsers read x = 4.
const char *const kTexts[5] = {"A1 * 2 + 1", "A1 - 1", "A1 > 3", "A1 + 2", "A1 * 3"};

struct CellFixture {
    CKRTCellFormatPool formats;
    KComPtr<CKRTDesignMatrix> matrix{new CKRTDesignMatrix};
    CKRTDesignCell *cell = matrix->designCellByNotation(QStringLiteral("B2"));
    CKRTCellFormat target{&formats};
    KComPtr<KRTTestExtendGrid> extend{new KRTTestExtendGrid};
    CellFixture()
    {
        CKRTDesignCell *a1 = matrix->designCellByNotation(QStringLiteral("A1"));
        a1->setDesignDataType(rdtInteger);
        // B2 repeats under A1, so its instance reads A1's through its master.
        cell->setDesignLeftMasterCell(QStringLiteral("A1"));
        matrix->resetDesignState();
        KRTTestExtendCell *master = extend->add(a1, nullptr, nullptr, 4);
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

// A variable that always reads 4.
class Constant : public IKXPQueryVarValueEvent, public IKXPQueryVarDataTypeEvent {
public:
    HRESULT QueryInterface(REFIID, void **) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    void onQueryVarValue(IKXPVarNode *node, void *) override
    {
        IKXPData *data = node->data();
        data->setAsInteger(4);
        data->Release();
    }
    void onQueryVarDataType(IKXPVarNode *, uint8_t &type, void *) override { type = 10; }
};

void engineCell(benchmark::State &state)
{
    CellFixture f;
    double sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (int i = 0; i < kEvaluations; ++i) {
            sum += f.cell->valueParserObj()->evaluateText(QString())->asInteger();
            sum += f.cell->displayValueParserObj()->evaluateText(QString())->asInteger();
            f.cell->exprFormatObj()->tryEvaluate(nullptr, &f.target, false);
        }
    }
    if (sum != 12.0 * kEvaluations || !f.target.fontIsBold() || f.target.leftMargin() != 6 || f.target.topMargin() != 12)
        state.SkipWithError("the cell evaluates wrongly");
}

void plainParsers(benchmark::State &state)
{
    Constant x;
    std::vector<KXPParser> parsers;
    for (const char *text : kTexts) {
        parsers.push_back(reportExprEngine().createParser());
        parsers.back().setExpression(QString::fromLatin1(text), &x);
        parsers.back().intf()->setOnQueryVarValue(&x);
    }
    double sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (int i = 0; i < kEvaluations; ++i)
            for (size_t p = 0; p < parsers.size(); ++p) {
                parsers[p].evaluate(&x);
                if (p < 2)
                    sum += parsers[p].result().asInteger();
                else
                    benchmark::DoNotOptimize(parsers[p].result().intf());
            }
    }
    // The last evaluation's three format values: A1 > 3, A1 + 2 and A1 * 3 at A1 = 4.
    if (sum != 12.0 * kEvaluations || !parsers[2].result().asBoolean() || parsers[3].result().asInteger() != 6
        || parsers[4].result().asInteger() != 12)
        state.SkipWithError("the plain parsers evaluate wrongly");
}

} // namespace

BENCHMARK(engineCell)->Name("engine:cell")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(plainParsers)->Name("plain:cell")->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return benchratio::main(argc, argv); }
