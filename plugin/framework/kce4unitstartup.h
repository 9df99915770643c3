#pragma once
// The start of the plug-in's query-language and display units, one function per unit, called in
// this order when the library loads; the end undoes them in reverse when it unloads. Both may be
// called again (tests start and end the units in one process): a started unit is left as it is.
#include <cstdint>

namespace kce4 {

// The query parser's keyword sets and statement classes, then the translation unit (reserved
// words, translator registry), the draw-symbol manager with its two classes, the grid theme
// services, the timer frequency, and the schema writers and registries.
void UnitsStartup();
void UnitsFinish();

// The steps, for callers that need one unit alone.
void ParserUnitStartup();
void TransferUnitStartup();
void DrawSymbolUnitStartup();
void GridThemeUnitStartup();
void DebugLogUnitStartup();
void SchemaWriterUnitStartup();
void RegistryUnitStartup();

// Ticks per second of the clock timings read, 0 before the debug-log unit's start.
int64_t TimerFrequency();

} // namespace kce4
