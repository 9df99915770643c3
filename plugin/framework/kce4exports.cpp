// The plug-in's three exports; KCE4_BUILD (0 multi-region, 1 early, 2 Gansu VAT) picks the
// function table's column of this library.
#include "framework/kce4registration.h"
#include "text/kgbkcodec.h"

#include <cstring>

#ifndef KCE4_BUILD
#error "KCE4_BUILD names the build"
#endif

struct IKXPEngine;

extern "C" {

__attribute__((visibility("default"))) void Register(IKXPEngine *engine)
{
    kce4::AtBoundary("Register", [engine] { kce4::RegisterFunctions(engine, KCE4Build(KCE4_BUILD)); });
}

__attribute__((visibility("default"))) void UnRegister(IKXPEngine *engine)
{
    kce4::AtBoundary("UnRegister", [engine] { kce4::UnRegisterFunctions(engine); });
}

// The path is 8-bit text (GBK).
__attribute__((visibility("default"))) void InitEngine(const char *path)
{
    kce4::AtBoundary("InitEngine", [path] {
        kce4::InitEnginePath(path ? kgbk::decode(path, int(std::strlen(path))) : QString());
    });
}

} // extern "C"
