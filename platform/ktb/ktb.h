#pragma once
// Everything the wrapper offers: the engine entry, the value handles, the exceptions and the
// quoting of query values.
#include "ktbengine.h"
#include "ktbexceptions.h"
#include "ktbhandles.h"
#include "ktbquery.h"
