// The built-in adapter registrations, one row per adapter class, in the order that decides
// ties between equal distances. Rows are added here as the adapters are built.
#include "katregistry.h"

namespace kat {

void registerBuiltInAdapters() {}

} // namespace kat
