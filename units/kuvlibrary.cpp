// The shared library over the static core.
#include "kuvmgr.h"
