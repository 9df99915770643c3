#pragma once
// The common library's text, number and date conversions, comparisons and memory and COM
// stream devices: the engine foundation's own functions, exported from libKVNCommon.so.
// Callers include "kvncommon/kvncommonfuncs.h".
#include "kvncommonexport.h"
#include "kvncommonfoundation.h"

// Texts equal, without regard to letter case.
KVNCOMMON_EXPORT bool sameStr(const QString &a, const QString &b);
// format (pattern, value, marker) is the foundation's: the first marker is replaced, so
// format("Cell %s:%s", name, "%s") keeps the second "%s" for a later call.
