/*
 * Starts the units when the library is loaded and ends them when it is unloaded, through the
 * constructor and destructor of one static object. Each step can also be called alone, so the
 * steps that hold their own guard leave a started unit untouched. The end runs in reverse order
 * and has no step for the parser.
 */
#include "framework/kce4unitstartup.h"

#include "drawsymbol/drawsymbol.h"
#include "drawsymbol/gridtheme.h"
#include "framework/kce4registries.h"
#include "kqy/kqyparser.h"
#include "kqy/kqytransfer.h"
#include "model/kce4tableschemaxml.h"

#include <atomic>
#include <ctime>

namespace {

// Zero doubles as the mark that the unit has not started.
std::atomic<int64_t> g_kce4TimerFrequency{0};

// The library's constructor and destructor.
struct KCE4LibraryUnits {
    KCE4LibraryUnits() { kce4::UnitsStartup(); }
    ~KCE4LibraryUnits() { kce4::UnitsFinish(); }
} g_kce4LibraryUnits;

} // namespace

void kce4::ParserUnitStartup()
{
    // The parser's tables live as long as the process; their start runs once.
    KQYParserStartup();
}

void kce4::TransferUnitStartup()
{
    KQYTransferStartup();
}

void kce4::DrawSymbolUnitStartup()
{
    DrawSymbolStartup();
}

void kce4::GridThemeUnitStartup()
{
    if (!TVastoGridThemeServices::Instance())
        GridThemeStartup();
}

void kce4::DebugLogUnitStartup()
{
    if (g_kce4TimerFrequency.load())
        return;
    timespec resolution{};
    clock_getres(CLOCK_MONOTONIC, &resolution);
    const int64_t nanoseconds = int64_t(resolution.tv_sec) * 1000000000 + resolution.tv_nsec;
    // Whole ticks per second: a resolution of 1 ns gives 1000000000, one of 4000000 ns gives 250.
    // Should clock_getres fail, the zeroed struct yields 0, and the fallback avoids a division by
    // zero.
    g_kce4TimerFrequency = nanoseconds > 0 ? 1000000000 / nanoseconds : 1000000000;
}

void kce4::SchemaWriterUnitStartup()
{
    KCE4FieldSchemaWriters::Startup();
}

void kce4::RegistryUnitStartup()
{
    kce4::RegistriesStartup();
}

int64_t kce4::TimerFrequency()
{
    return g_kce4TimerFrequency.load();
}

void kce4::UnitsStartup()
{
    ParserUnitStartup();
    TransferUnitStartup();
    DrawSymbolUnitStartup();
    GridThemeUnitStartup();
    DebugLogUnitStartup();
    SchemaWriterUnitStartup();
    RegistryUnitStartup();
}

void kce4::UnitsFinish()
{
    kce4::RegistriesFinish();
    KCE4FieldSchemaWriters::Finish();
    // Back to zero, or the next start would return early.
    g_kce4TimerFrequency = 0;
    GridThemeFinish();
    DrawSymbolFinish();
    KQYTransferFinish();
}
