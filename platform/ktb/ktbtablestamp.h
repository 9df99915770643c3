#pragma once
// A table's change stamp, for a reader that keeps what it built from the table's records.
#include "ktbexport.h"
#include "ktbhandles.h"
#include <cstdint>

// Both numbers stay the same until the table's records or mode change, and no other table gives
// the first. False when the table cannot tell.
KTB_EXPORT bool ktbTableChangeStamp(const KTBTable &table, uint64_t *serial, uint64_t *changes);
