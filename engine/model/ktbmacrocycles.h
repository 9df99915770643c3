#pragma once
// The check that every custom macro of a set of tables can be resolved: macros that read each
// other in a circle never can.
#include <vector>

class CKTBTable;

// Resolves every pending custom macro definition of the tables' schemas (and of their nested
// table schemas); raises 5025 naming the first one that stays pending.
void checkCustomMacroCycles(const std::vector<CKTBTable *> &tables);
