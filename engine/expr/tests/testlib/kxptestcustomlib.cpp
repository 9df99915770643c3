// A custom-function library for the engine's tests. One source, built in several variants:
//   KXP_TESTLIB_LOWER        "Register" and "unRegister", function LibLowerFunc
//   KXP_TESTLIB_UPPER        "Register" and "UnRegister", function LibUpperFunc
//   KXP_TESTLIB_NOUNREGISTER "Register" only, function LibKeptFunc
//   KXP_TESTLIB_NOREGISTER   no export at all
//   KXP_TESTLIB_RAISE        "Register" that fails half way, after registering LibRaiseFunc
// It uses the engine only through its interfaces, as an outside plug-in does. Texts are built at
// run time: a literal QString would point into this library after it is unloaded.
#include "kxpengineinterfaces.h"
#include "kxpfunctioncenterinterfaces.h"

#define KXP_EXPORT extern "C" __attribute__((visibility("default")))

#if defined(KXP_TESTLIB_LOWER)
#define KXP_TESTLIB_FUNCTION "LibLowerFunc"
#elif defined(KXP_TESTLIB_UPPER)
#define KXP_TESTLIB_FUNCTION "LibUpperFunc"
#elif defined(KXP_TESTLIB_NOUNREGISTER)
#define KXP_TESTLIB_FUNCTION "LibKeptFunc"
#elif defined(KXP_TESTLIB_RAISE)
#define KXP_TESTLIB_FUNCTION "LibRaiseFunc"
#endif

#ifdef KXP_TESTLIB_FUNCTION
namespace {

// Not counted: the function centre holds the function while it is registered.
IKXPFunction *gFunction = nullptr;

void registerFunctions(IKXPEngine *engine)
{
    IKXPFunctionCenter *center = engine->functionCenter();
    IKXPFunction *f = engine->createDynamicFunction(QString::fromLatin1(KXP_TESTLIB_FUNCTION), QString::fromLatin1("Test"),
                                                    QString::fromLatin1("10,10"), 10, 0, QString::fromLatin1("a, b"));
    center->Register(f);
    gFunction = f;
    f->Release();
    center->Release();
#ifdef KXP_TESTLIB_RAISE
    // An invalid name makes the engine raise; the failure passes through to the loader.
    IKXPFunction *bad = engine->createDynamicFunction(QString::fromLatin1("9bad"), QString(), QString::fromLatin1("10"), 10,
                                                      0, QString());
    bad->Release();
#endif
}

void unregisterFunctions(IKXPEngine *engine)
{
    IKXPFunctionCenter *center = engine->functionCenter();
    if (gFunction)
        center->unregister(gFunction);
    gFunction = nullptr;
    center->Release();
}

} // namespace

KXP_EXPORT void Register(IKXPEngine *engine) { registerFunctions(engine); }
#endif

#if defined(KXP_TESTLIB_LOWER)
KXP_EXPORT void unRegister(IKXPEngine *engine) { unregisterFunctions(engine); }
#elif defined(KXP_TESTLIB_UPPER)
KXP_EXPORT void UnRegister(IKXPEngine *engine) { unregisterFunctions(engine); }
#endif

#ifdef KXP_TESTLIB_NOREGISTER
KXP_EXPORT int kxpTestLibraryVersion() { return 1; }
#endif
