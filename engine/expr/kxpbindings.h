#pragma once
// Grows whenever a name in an expression text could bind to something else than before: a
// function or operator registered or dropped, a named constant added, changed or removed, the
// null rules of an engine changed. A compiled expression kept across runs holds while it stands.
#include <cstdint>

uint64_t kxpBindingGeneration();
void kxpBindingsChanged();
