#pragma once
// Report expressions of the cost tabs over one unit project's fee-summary lines: a sandbox per
// evaluation, each cost code bound as a number at full precision.
#include "core/ygzscriptsandbox.h"
#include "ktb/ktb.h"
#include <QString>

namespace YGZReportScript {

// Binds the amounts of the node's summary lines of the rate type (a later line of the same code
// wins); codes that are no identifiers are left out with a debug line.
void bindSummaryLines(YGZ::ScriptSandbox &sandbox, const KTBModel &model, int bidNodeId, int rateType);
// The expression's number; 0 and a debug line for an error, a time-out or a value that is no
// finite number.
double evaluate(YGZ::ScriptSandbox &sandbox, const QString &expression);

} // namespace YGZReportScript

class YGZProject;
// "Report.KTB" of the project's province folder; empty when the project has no folder.
QString reportPath(const YGZProject *project);
