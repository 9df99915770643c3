// The summary's handling of fee-line texts from fee files: the input is a list of lines
// "code=base"; the tokens, the evaluation order (cycles, repeated and case-folded names), the
// checks of codes and bases, and the evaluation of what the checks let through in the sandbox
// with a short time limit. Nothing may crash or hang, the order holds each line once at most, and
// an accepted base evaluates to a number or a script error.
#include "core/ygzscriptsandbox.h"
#include "core/ygzsummary.h"

#include <QCoreApplication>
#include <QSet>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

class FuzzSummary : public YGZ::YGZSummary {
public:
    void addNode(int id, const QString &code, const QString &base)
    {
        YGZ::SummaryNode node;
        node.nId = id;
        node.strCostCode = code;
        node.strBaseAmount = base;
        node.strPre = splitTokens(base).join(QLatin1Char(':'));
        m_nodes.append(node);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char arg0[] = "fuzz";
    static char *argv[] = {arg0, nullptr};
    static QCoreApplication *app = [] {
        qInstallMessageHandler(quiet);
        return new QCoreApplication(argc, argv);
    }();
    (void)app;
    if (size > 16384)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    const QStringList lines = text.split(QLatin1Char('\n'));
    FuzzSummary summary;
    int id = 1;
    for (const QString &line : lines) {
        const int eq = line.indexOf(QLatin1Char('='));
        summary.addNode(id++, eq < 0 ? line : line.left(eq), eq < 0 ? QString() : line.mid(eq + 1));
    }
    summary.sort();
    QSet<int> seen;
    for (int placed : summary.order())
        if (placed < 1 || placed >= id || seen.contains(placed))
            abort();
        else
            seen.insert(placed);

    YGZ::ScriptSandbox sandbox(500);
    for (const YGZ::SummaryNode &node : summary.nodes())
        for (const QString &token : YGZ::YGZSummary::splitTokens(node.strBaseAmount))
            sandbox.bind(token, 1.5);
    for (const YGZ::SummaryNode &node : summary.nodes()) {
        YGZ::ScriptSandbox::isIdentifier(node.strCostCode);
        double value = 0;
        QString error;
        if (YGZ::ScriptSandbox::isExpression(node.strBaseAmount) && sandbox.evaluateExpression(node.strBaseAmount, &value, &error)) {
            if (!(value == value))
                abort(); // a number that is not one passes only as an error
        }
    }
    return 0;
}
