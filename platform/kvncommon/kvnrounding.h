#pragma once
// roundShortestDecimal, the engine's one rounding of a figure, exported from libKVNCommon.so.
// Callers include "kvncommon/kvnrounding.h" and link KVNCommon.
#pragma GCC visibility push(default)
#include "../../engine/foundation/knumeric.h"
#pragma GCC visibility pop
