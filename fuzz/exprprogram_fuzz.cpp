// Random expressions over typed variables, built from the input's bytes with every built-in
// operator and function, evaluated by the tree and by the compiled program: both must give the
// same result, flags and error and ask the same variables, whatever the variables' states.
#include "../engine/builtins/tests/kxpprogramdiff.h"
#include "kxpregistration.h"
#include <QString>
#include <cstdio>
#include <cstdlib>

namespace {

class Bytes {
public:
    Bytes(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    uint8_t next() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    bool done() const { return m_pos >= m_size; }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

const char *const kLeaves[] = {"i1", "i2", "l1", "l2", "u1", "f1", "f2", "f3", "d1", "d2", "s1", "b1", "b2",
                               "0", "1", "2", "3", "2.5", "-1", "0.0", "4294967296", "'7'", "True", "Null"};
const char *const kBinary[] = {"+", "-", "*", "/", "+", "-", "*", "/", "div", "mod", "^", "=", "<>", ">", "<",
                               ">=", "<=", "And", "Or"};

QString expression(Bytes &in, int depth)
{
    const uint8_t pick = in.next();
    if (depth <= 0 || in.done() || pick % 8 < 2)
        return QString::fromLatin1(kLeaves[in.next() % (sizeof kLeaves / sizeof *kLeaves)]);
    switch (pick % 8) {
    case 2:
        return QLatin1Char('-') + expression(in, depth - 1);
    case 3: {
        // Any built-in by its entry: functions get one to three arguments.
        const int count = builtinFunctionEntryCount();
        const KXPBuiltinFunctionEntry &entry = builtinFunctionEntries()[(in.next() << 8 | in.next()) % count];
        QString name = QString::fromLatin1(entry.name);
        // Random numbers differ between any two evaluations: Abs stands in for them.
        if (name.startsWith(QLatin1String("Random")))
            name = QStringLiteral("Abs");
        switch (entry.funcType) {
        case ftBinaryOperator:
            return QLatin1Char('(') + expression(in, depth - 1) + QLatin1Char(' ') + name + QLatin1Char(' ') +
                   expression(in, depth - 1) + QLatin1Char(')');
        case ftRightParamUnaryOperator: return QLatin1Char('(') + name + QLatin1Char(' ') + expression(in, depth - 1) + QLatin1Char(')');
        case ftLeftParamUnaryOperator: return QLatin1Char('(') + expression(in, depth - 1) + QLatin1Char(' ') + name + QLatin1Char(')');
        default: {
            QString text = name + QLatin1Char('(');
            const int args = 1 + in.next() % 3;
            for (int i = 0; i < args; ++i)
                text += (i ? QStringLiteral(", ") : QString()) + expression(in, depth - 1);
            return text + QLatin1Char(')');
        }
        }
    }
    default:
        return QLatin1Char('(') + expression(in, depth - 1) + QLatin1Char(' ') +
               QLatin1String(kBinary[in.next() % (sizeof kBinary / sizeof *kBinary)]) + QLatin1Char(' ') +
               expression(in, depth - 1) + QLatin1Char(')');
    }
}

CKXPEngine *fuzzEngine()
{
    static CKXPEngine *engine = [] {
        auto *e = new CKXPEngine;
        e->AddRef();
        return e;
    }();
    return engine;
}

[[noreturn]] void mismatch(const QString &text, const kxpdiff::Outcome &tree, const kxpdiff::Outcome &compiled)
{
    std::fprintf(stderr, "%s\n tree:     %s\n compiled: %s\n", text.toUtf8().constData(),
                 tree.describe().toUtf8().constData(), compiled.describe().toUtf8().constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    Bytes in(data + 1, size - 1);
    const QString text = expression(in, 1 + data[0] % 6);
    CKXPEngine *engine = fuzzEngine();
    kxpdiff::Host host;
    kxpdiff::Pair pair(engine, text, &host);
    if (!(pair.treeParse() == pair.compiledParse()))
        mismatch(text, pair.treeParse(), pair.compiledParse());
    if (!pair.bound())
        return 0;
    for (int s = 0; s < 4; ++s) {
        engine->setAnsiNulls(((data[0] >> 4) + s) & 1);
        host.scenario = uint32_t(data[0]) * 2654435761u + uint32_t(s);
        host.valueShift = s;
        // The compiled evaluation between two of the tree: when the clock moved meanwhile
        // there is nothing to compare.
        const kxpdiff::Outcome tree = pair.evaluateTree();
        const kxpdiff::Outcome compiled = pair.evaluateCompiled();
        if (!(tree == pair.evaluateTree()))
            break;
        if (!(tree == compiled))
            mismatch(text, tree, compiled);
    }
    engine->setAnsiNulls(false);
    return 0;
}
