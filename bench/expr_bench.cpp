// Expression language throughput with the built-in operators and functions: parsing many
// expressions, and evaluating one 20-node expression with one variable many times. With
// KXP_BENCH_MUPARSER defined (and muparser linked) the same work runs through muparser in the
// same process and the engine/muparser ratios are printed. The same expression with a call of
// a function that another library implements through the interfaces alone is measured against
// it with a call of the built-in that does the same work. KXP_BENCH_PARSE_COUNT and
// KXP_BENCH_EVAL_COUNT in the environment change the amounts of work. The host binds its variable
// to the compiled program through the engine's variable source and reader, as a host holding
// its values in place does.
#include "benchratio.h"
#include "ktbenums.h"
#include "kxpengine.h"
#include "kxpfunctioncenter.h"
#include "kxpfunctionnodeinterfaces.h"
#include "kxpnodeinterfaces.h"
#include "kxpoperatornodeinterfaces.h"
#include "kxpparser.h"
#include "kxpprogram.h"
#include <benchmark/benchmark.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>
#ifdef KXP_BENCH_MUPARSER
#include <muParser.h>
#endif

// Every operator new of the process is counted, so that the evaluate case can show it makes none.
namespace {
std::atomic<long> g_allocations{0};
}

void *operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }

namespace {

int countFromEnv(const char *name, int fallback)
{
    const char *text = std::getenv(name);
    const long value = text ? std::strtol(text, nullptr, 10) : 0;
    return value > 0 && value <= 1000000000L ? int(value) : fallback;
}

// Each side keeps every value it computes, so the counts are bounded by the memory they take.
const int kParseCount = countFromEnv("KXP_BENCH_PARSE_COUNT", 100000);
const int kEvalCount = std::min(countFromEnv("KXP_BENCH_EVAL_COUNT", 10000000), 100000000);
// 10 operands, 9 binary operators and one prefix minus: 20 nodes.
const char kEvalExpression[] = "-(x + 1) * (x - 2) + (x * 3 - 4) * (x + 5) - x";
// The same with one operand passed through a call; x is never negative, so the value is the same.
const char kCallExpression[] = "-(x + 1) * (x - 2) + (%1(x) * 3 - 4) * (x + 5) - x";

// Abs as another library writes it: the engine's interfaces alone, no engine class as a base.
class OutsideAbs final : public IKXPFunction {
public:
    HRESULT QueryInterface(REFIID iid, void **out) override
    {
        if (iid == IID_IUnknown || iid == IID_IKXPCustomFunction || iid == IID_IKXPFunction) {
            AddRef();
            *out = static_cast<IKXPFunction *>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ULONG(++m_refs); }
    ULONG Release() override
    {
        const int left = --m_refs;
        if (left == 0)
            delete this;
        return ULONG(left);
    }
    QString name() override { return QStringLiteral("OutsideAbs"); }
    QString aliasName() override { return QString(); }
    QString catalog() override { return QString(); }
    QString description() override { return QString(); }
    int32_t funcType() override { return ftFunction; }
    uint8_t priority() override { return 255; }
    uint8_t resultDataType() override { return edtFloat; }
    bool isAbstract() override { return false; }
    IKXPDataTypeCenter *dataTypeCenter() override
    {
        if (m_center)
            m_center->AddRef();
        return m_center;
    }
    void setDataTypeCenter(IKXPDataTypeCenter *center) override
    {
        if (center)
            center->AddRef();
        if (m_center)
            m_center->Release();
        m_center = center;
    }
    int32_t matchParam(int32_t count, IKXPNodeList *params) override
    {
        if (count != 1)
            return dmtNone;
        IKXPNode *node = params->items(0);
        const int32_t m = m_center->matchDataType(node->dataType(), edtFloat);
        node->Release();
        return m;
    }
    void execute(int32_t, IKXPNodeList *params, IKXPData *result) override
    {
        IKXPNode *node = params->items(0);
        node->calc();
        if (node->isInvalid())
            result->setIsInvalid(true);
        else if (m_center->ansiNulls() && node->isNull())
            result->setIsNull(true);
        else
            result->setAsFloat(std::fabs(node->asFloat()));
        node->Release();
    }
    QString paramProposal() override { return QString(); }

private:
    ~OutsideAbs()
    {
        if (m_center)
            m_center->Release();
    }
    std::atomic<int> m_refs{1};
    IKXPDataTypeCenter *m_center = nullptr;
};

// The host's variable: asked by its node while the tree is evaluated, and once the program is
// compiled read by the program straight from its place, through the engine's bound-variable
// reader, as a host that keeps its values in place reads them.
class FloatVariable final : public IKXPQueryVarDataTypeEvent,
                            public IKXPQueryVarValueEvent,
                            public KXPVarSource,
                            public KXPVarReader {
public:
    double value = 0;
    // The reads the compiled program made through the reader.
    long long reads = 0;
    int32_t bindVar(CKXPVarNode *, uint8_t read) override { return read == KXPProgram::rdFloat ? 0 : -1; }
    bool readVar(int32_t slot, uint8_t, uint8_t read, KXPProgram::Reg &r) override
    {
        if (slot != 0 || read != KXPProgram::rdFloat)
            return false;
        ++reads;
        r.action = KXPProgram::actValue;
        r.f = value;
        return true;
    }
    HRESULT QueryInterface(REFIID, void **out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    void onQueryVarDataType(IKXPVarNode *, uint8_t &dataType, void *) override { dataType = edtFloat; }
    void onQueryVarValue(IKXPVarNode *node, void *) override { node->setAsFloat(value); }
};

std::vector<QString> parseTexts()
{
    std::vector<QString> texts;
    texts.reserve(kParseCount);
    for (int i = 0; i < kParseCount; ++i)
        texts.push_back(QStringLiteral("x * %1 + (x - %2) * 3 - -x * %3").arg(i).arg(i % 97).arg(i % 13 + 1));
    return texts;
}

// Each side's timed loop writes every value it computes into a table filled with NaN first, so
// that a value left out shows as well as a wrong one.
std::vector<double> unwrittenValues(int count) { return std::vector<double>(size_t(count), std::nan("")); }

// Text i is read at x = (i % 11 + 1) / 4, never 0, so that every number of the text counts: it
// gives x * (i + i % 13 + 4) - 3 * (i % 97), in quarters exactly
// ((i % 11 + 1) * (i + i % 13 + 4) - 12 * (i % 97)) / 4, a figure each side must give exactly.
double parseInput(int i) { return (i % 11 + 1) / 4.0; }

long long parseQuarters(int i) { return (i % 11 + 1LL) * (i + i % 13 + 4LL) - 12LL * (i % 97); }

// An empty text when every value is right, else which is the first that is not.
std::string wrongParseValue(const std::vector<double> &values)
{
    for (int i = 0; i < kParseCount; ++i)
        if (!(values[size_t(i)] * 4 == double(parseQuarters(i)))) {
            char text[200];
            std::snprintf(text, sizeof text, "text %d at x = %.2f gives %.17g, not %lld/4", i, parseInput(i),
                          values[size_t(i)], parseQuarters(i));
            return text;
        }
    return std::string();
}

// The evaluate case at every point x = i / 1000: the expression is 2x^2 + 11x - 18, exactly
// (2i^2 + 11000i - 18000000) / 10^6, a figure of six decimals. muparser's value at those six
// decimals must be this one, digit for digit: it adds the doubles as they come, within a few
// units in the last place of the largest term (below 10^-7), far from the half of the sixth
// decimal.
std::string sixDecimals(long long millionths)
{
    const long long magnitude = millionths < 0 ? -millionths : millionths;
    char text[64];
    std::snprintf(text, sizeof text, "%s%lld.%06lld", millionths < 0 ? "-" : "", magnitude / 1000000, magnitude % 1000000);
    return text;
}

// The engine's value must be the double nearest the figure, exactly: its sums and differences
// are those of the figures, not of the doubles (the quotient of two whole doubles below 2^53 is
// the double nearest it). Only muparser's is read at the six decimals.
std::string wrongEvalValue(const std::vector<double> &values, bool exact)
{
    for (int i = 0; i < kEvalCount; ++i) {
        const long long n = 2LL * i * i + 11000LL * i - 18000000LL;
        if (exact) {
            const double want = double(n) / 1e6;
            if (values[size_t(i)] != want) {
                char text[160];
                std::snprintf(text, sizeof text, "x = %.3f gives %.17g, not %.17g, the double nearest %s", i * 0.001,
                              values[size_t(i)], want, sixDecimals(n).c_str());
                return text;
            }
            continue;
        }
        const std::string want = sixDecimals(n);
        char got[64];
        std::snprintf(got, sizeof got, "%.6f", values[size_t(i)]);
        if (want != got && !(want == "0.000000" && std::string(got) == "-0.000000")) {
            char text[160];
            std::snprintf(text, sizeof text, "x = %.3f gives %.17g, not %s", i * 0.001, values[size_t(i)], want.c_str());
            return text;
        }
    }
    return std::string();
}

struct EngineFixture {
    EngineFixture()
    {
        engine = new CKXPEngine;
        engine->AddRef();
        parser = engine->createParser();
    }
    ~EngineFixture()
    {
        parser->Release();
        engine->Release();
    }
    CKXPEngine *engine;
    IKXPParser *parser;
};

void BM_EngineParse(benchmark::State &state)
{
    const std::vector<QString> texts = parseTexts();
    EngineFixture fx;
    FloatVariable x;
    fx.parser->setOnQueryVarValue(&x);
    std::vector<double> values = unwrittenValues(kParseCount);
    for (auto _ : state) {
        for (int i = 0; i < kParseCount; ++i) {
            x.value = parseInput(i);
            fx.parser->setExpression(texts[size_t(i)], &x, nullptr, nullptr, nullptr, nullptr);
            fx.parser->evaluate(nullptr, nullptr, nullptr);
            IKXPData *result = fx.parser->result();
            values[size_t(i)] = result->asFloat();
            result->Release();
        }
    }
    const std::string wrong = wrongParseValue(values);
    if (!wrong.empty())
        state.SkipWithError(("the engine evaluates the parsed expressions wrongly: " + wrong).c_str());
    state.SetItemsProcessed(int64_t(state.iterations()) * kParseCount);
}

// boundReads: the reads of x a compiled evaluation makes through the reader (0: not checked).
void evaluateMany(benchmark::State &state, const QString &expression, IKXPCustomFunction *outside, int boundReads)
{
    EngineFixture fx;
    if (outside) {
        IKXPFunctionCenter *center = fx.engine->functionCenter();
        center->Register(outside);
        center->Release();
    }
    FloatVariable x;
    fx.parser->setExpression(expression, &x, nullptr, nullptr, nullptr, nullptr);
    fx.parser->setOnQueryVarValue(&x);
    auto *host = dynamic_cast<CKXPParser *>(fx.parser);
    if (!host) {
        state.SkipWithError("the engine's parser is not its own class");
        return;
    }
    host->setVarSource(&x);
    host->setVarReader(&x);
    // A wrong overload or a failed bind would make the timing meaningless.
    x.value = 2.5;
    // The second evaluation compiles the expression: both forms must be right.
    fx.parser->evaluate(nullptr, nullptr, nullptr);
    IKXPData *first = fx.parser->result();
    const double treeValue = first->asFloat();
    first->Release();
    fx.parser->evaluate(nullptr, nullptr, nullptr);
    const double v = x.value, expected = -(v + 1) * (v - 2) + (v * 3 - 4) * (v + 5) - v;
    IKXPData *check = fx.parser->result();
    const bool right = !check->isNull() && check->asFloat() == expected && treeValue == expected;
    check->Release();
    if (!right) {
        state.SkipWithError("the engine evaluates the expression wrongly");
        return;
    }
    std::vector<double> values = unwrittenValues(kEvalCount);
    long allocations = 0;
    x.reads = 0;
    for (auto _ : state) {
        IKXPData *result = fx.parser->result();
        const long before = g_allocations.load();
        for (int i = 0; i < kEvalCount; ++i) {
            x.value = i * 0.001;
            fx.parser->evaluate(nullptr, nullptr, nullptr);
            values[size_t(i)] = result->asFloat();
        }
        allocations += g_allocations.load() - before;
        result->Release();
    }
    const std::string wrong = wrongEvalValue(values, true);
    if (!wrong.empty())
        state.SkipWithError(("the engine evaluates the expression wrongly: " + wrong).c_str());
    // The compiled program ran and read x through the host's reader at each of its places.
    state.counters["bound_reads"] = double(x.reads);
    if (boundReads && x.reads != (long long)boundReads * kEvalCount * state.iterations())
        state.SkipWithError(("the compiled program read x through the reader " + std::to_string(x.reads) + " times, not " +
                             std::to_string((long long)boundReads * kEvalCount * state.iterations()))
                                .c_str());
    // Evaluations allocate nothing.
    state.counters["allocations"] = double(allocations);
    if (allocations != 0)
        state.SkipWithError("the engine allocates while evaluating");
    state.SetItemsProcessed(int64_t(state.iterations()) * kEvalCount);
}

void BM_EngineEvaluate(benchmark::State &state)
{
    // Five of the expression's six reads of x are bound by the compiled program; the sixth is
    // left to its node.
    evaluateMany(state, QString::fromLatin1(kEvalExpression), nullptr, 5);
}

// Paired as engine:/builtin: so the ratio line compares the outside function with the built-in.
void BM_OutsideFunctionEvaluate(benchmark::State &state)
{
    auto *outside = new OutsideAbs;
    evaluateMany(state, QString::fromLatin1(kCallExpression).arg(QLatin1String("OutsideAbs")), outside, 0);
    outside->Release();
    state.SetLabel("outside function");
}

void BM_BuiltinFunctionEvaluate(benchmark::State &state)
{
    evaluateMany(state, QString::fromLatin1(kCallExpression).arg(QLatin1String("Abs")), nullptr, 0);
}

BENCHMARK(BM_EngineParse)->Name("engine:parse")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineEvaluate)->Name("engine:evaluate")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OutsideFunctionEvaluate)->Name("engine:evaluate-call")->Iterations(1)->Repetitions(benchratio::repetitions())->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuiltinFunctionEvaluate)->Name("builtin:evaluate-call")->Iterations(1)->Repetitions(benchratio::repetitions())->Unit(benchmark::kMillisecond);

#ifdef KXP_BENCH_MUPARSER
void BM_MuParserParse(benchmark::State &state)
{
    const std::vector<QString> texts = parseTexts();
    std::vector<std::string> plain;
    plain.reserve(texts.size());
    for (const QString &t : texts)
        plain.push_back(t.toStdString());
    double x = 0;
    std::vector<double> values = unwrittenValues(kParseCount);
    // One parser for every text, as the engine's side reuses its parser.
    mu::Parser p;
    p.DefineVar("x", &x);
    for (auto _ : state) {
        for (int i = 0; i < kParseCount; ++i) {
            x = parseInput(i);
            p.SetExpr(plain[size_t(i)]);
            values[size_t(i)] = p.Eval();
        }
    }
    const std::string wrong = wrongParseValue(values);
    if (!wrong.empty())
        state.SkipWithError(("muparser evaluates the parsed expressions wrongly: " + wrong).c_str());
    state.SetItemsProcessed(int64_t(state.iterations()) * kParseCount);
}

void BM_MuParserEvaluate(benchmark::State &state)
{
    mu::Parser p;
    double x = 0;
    std::vector<double> values = unwrittenValues(kEvalCount);
    p.DefineVar("x", &x);
    p.SetExpr(kEvalExpression);
    for (auto _ : state) {
        for (int i = 0; i < kEvalCount; ++i) {
            x = i * 0.001;
            values[size_t(i)] = p.Eval();
        }
    }
    const std::string wrong = wrongEvalValue(values, false);
    if (!wrong.empty())
        state.SkipWithError(("muparser evaluates the expression wrongly: " + wrong).c_str());
    state.SetItemsProcessed(int64_t(state.iterations()) * kEvalCount);
}

BENCHMARK(BM_MuParserParse)->Name("muparser:parse")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MuParserEvaluate)->Name("muparser:evaluate")->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

} // namespace

int main(int argc, char **argv)
{
    return benchratio::main(argc, argv);
}
