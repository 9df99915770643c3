#pragma once
// Field descriptions inside "c:FieldInfos" of a table description. The form they are read in
// follows the version of the table collection that owns them, not the document's.
#include "ktbsubmodelfile.h"
#include <cstdint>

// The table collection version that selects the field form; the current version when the
// collection has no owning table collection.
int32_t subModelFieldFormVersion(KTBSubModelFieldInfos *fields);
