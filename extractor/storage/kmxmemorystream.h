#pragma once
// A byte stream over bytes in memory, for handing package entries to the engine's model reader.
#include "com/kbytesstream.h"

using TKMXMemoryStream = KBytesIStream;
