// A custom-function plug-in for the table-macro tool's tests. Built in variants:
//   TALLY_PROBE_FULL        "Register" and "UnRegister", function TallyProbe
//   TALLY_PROBE_NOREGISTER  neither export; notes when it is loaded and freed
//   TALLY_PROBE_RAISE       "Register" that raises through the engine
// Each call appends a line to "probe-calls.txt" beside the library. The function's name is a
// literal of this library: an engine that still held the function after the library was freed
// would read freed memory.
#include "kxpengineinterfaces.h"
#include "kxpfunctioncenterinterfaces.h"
#include <QFile>
#include <QString>
#include <dlfcn.h>

#define TALLY_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

void note(const char *line)
{
    Dl_info info;
    if (!dladdr(reinterpret_cast<void *>(&note), &info) || !info.dli_fname)
        return;
    QString folder = QString::fromLocal8Bit(info.dli_fname);
    folder.truncate(folder.lastIndexOf(QLatin1Char('/')) + 1);
    QFile f(folder + QLatin1String("probe-calls.txt"));
    if (f.open(QIODevice::Append))
        f.write(QByteArray(line) + '\n');
}

#if defined(TALLY_PROBE_FULL) || defined(TALLY_PROBE_RAISE)
IKXPFunction *gFunction = nullptr;

void registerProbe(IKXPEngine *engine)
{
    IKXPFunctionCenter *center = engine->functionCenter();
    IKXPFunction *f = engine->createDynamicFunction(QStringLiteral("TallyProbe"), QStringLiteral("Tally"),
                                                    QStringLiteral("11"), 11, 0, QStringLiteral("x"));
    center->Register(f);
    gFunction = f;
    f->Release();
    center->Release();
#ifdef TALLY_PROBE_RAISE
    // An invalid name makes the engine raise.
    engine->createDynamicFunction(QStringLiteral("9bad"), QString(), QStringLiteral("10"), 10, 0, QString())->Release();
#endif
}
#endif

#ifdef TALLY_PROBE_NOREGISTER
struct LoadNote {
    LoadNote() { note("Loaded"); }
    ~LoadNote() { note("Freed"); }
} gLoadNote;
#endif

} // namespace

#if defined(TALLY_PROBE_FULL) || defined(TALLY_PROBE_RAISE)
TALLY_EXPORT void Register(IKXPEngine *engine)
{
    note("Register");
    registerProbe(engine);
}
#endif

#ifdef TALLY_PROBE_FULL
TALLY_EXPORT void UnRegister(IKXPEngine *engine)
{
    note("UnRegister");
    IKXPFunctionCenter *center = engine->functionCenter();
    if (gFunction)
        center->unregister(gFunction);
    gFunction = nullptr;
    center->Release();
}
#endif
