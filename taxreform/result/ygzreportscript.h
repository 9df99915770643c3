#pragma once
// Report expressions of the cost tabs over one unit project's fee-summary lines: a sandbox per
// evaluation, each cost code bound as a number at full precision.
#include "core/ygzscriptsandbox.h"
#include "ktb/ktb.h"
#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVector>

namespace YGZReportScript {

// Binds the amounts of the node's summary lines of the rate type (a later line of the same code
// wins); codes that are no identifiers are left out with a debug line.
void bindSummaryLines(YGZ::ScriptSandbox &sandbox, const KTBModel &model, int bidNodeId, int rateType);
// The expression's number; 0 and a debug line for an error, a time-out or a value that is no
// finite number.
double evaluate(YGZ::ScriptSandbox &sandbox, const QString &expression);

// The fee-summary lines of every bid node and rate type, read in one pass over DB.Summary: a tab
// that evaluates many expressions per unit reads the table once instead of querying it each time.
class SummaryLines {
public:
    SummaryLines() = default;
    explicit SummaryLines(const KTBModel &model);
    // As bindSummaryLines, from the lines read; with only given, just the codes in it (the debug
    // lines come for every code that is no identifier all the same).
    void bind(YGZ::ScriptSandbox &sandbox, int bidNodeId, int rateType, const QSet<QString> *only = nullptr) const;
    // Binds the one code as bind would (its last line); nothing when the node has no such line.
    void bindCode(YGZ::ScriptSandbox &sandbox, int bidNodeId, int rateType, const QString &code) const;
    // The amount of the first line of the code; false when the node has none.
    bool amount(int bidNodeId, int rateType, const QString &code, double *value) const;

private:
    struct Line {
        QString code;
        double amount;
        bool identifier; // a code the sandbox may bind
    };
    QHash<QPair<int, int>, QVector<Line>> m_lines;
};

// One unit's fee-summary lines of one rate type as the scope of its expressions, bound once; an
// expression that can change a name (increment or decrement) leaves a fresh scope behind it, so
// every expression sees the unit's own amounts as an engine of its own would. Only the codes the
// expressions read are bound: an expression reads no name it does not spell, and each name an
// expression brings is bound from the unit's lines before it runs, and in every unit after.
class UnitScope {
public:
    UnitScope(YGZ::ScriptSandbox &sandbox, const SummaryLines &lines) : m_sandbox(sandbox), m_lines(lines) {}
    void enter(int bidNodeId, int rateType);
    // As evaluate: 0 and a debug line for an error.
    double evaluate(const QString &expression);

private:
    YGZ::ScriptSandbox &m_sandbox;
    const SummaryLines &m_lines;
    int m_bidNodeId = -1;
    int m_rateType = 0;
    QSet<QString> m_read; // every name the expressions so far read
};

} // namespace YGZReportScript

class YGZProject;
// "Report.KTB" of the project's province folder; empty when the project has no folder.
QString reportPath(const YGZProject *project);
