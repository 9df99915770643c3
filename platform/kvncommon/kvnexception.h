#pragma once
// The maker's exception KVNException (message and code) and its engine branches: the very types
// the data-model engine raises, so a throw inside the engine is caught here by its name.
#include "ktb/ktbexceptions.h"
