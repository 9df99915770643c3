#pragma once
// A name typed into a field (a project's): the pages show it on one row of their tables and
// charts, so one longer than a row shows is refused with its length instead of stretching them.
// Callers include "kvncommon/kvnnameentry.h" and link KVNCommon.
#include "kvncommonexport.h"

#include <QString>

namespace knameentry {

// The longest name, in characters, the result pages, 我的指标 and the comparisons show whole.
constexpr int kLongestName = 100;

// Longer than kLongestName characters, as a reader counts them (one outside the basic plane is one).
KVNCOMMON_EXPORT bool tooLong(const QString &name);
// Why the name is refused, in Chinese, naming the field (what) and its length:
// "工程名称有 120 个字，最多 100 个字". Empty for a name that fits.
KVNCOMMON_EXPORT QString tooLongText(const QString &name, const QString &what);

} // namespace knameentry
