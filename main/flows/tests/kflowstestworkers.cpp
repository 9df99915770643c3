#include "kflowstestworkers.h"
