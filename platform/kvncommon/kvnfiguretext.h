#pragma once
// figureText, the figure texts of the engine's one rounding, exported from libKVNCommon.so.
// Callers include "kvncommon/kvnfiguretext.h" and link KVNCommon.
#pragma GCC visibility push(default)
#include "../../engine/foundation/kfiguretext.h"
#pragma GCC visibility pop
