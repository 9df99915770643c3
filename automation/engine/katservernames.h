#pragma once
// Each name is also held with the prefix "Global\".
#include "katconstants.h"
