#pragma once
// The caller's progress sink of report runs and exports. The engine keeps it as a plain pointer:
// it never counts references on it and never deletes it.
#include "ikrtforward.h"
#include <QString>
#include <cstdint>

struct IKRTProgressEvent : IUnknown {
    // Not called by the engine; kept so the second slot stays the one the engine calls.
    virtual void beginProgress() {}
    // final is true on the last report of an operation.
    virtual void progress(QString text, int32_t rowCount, int32_t pageCount, bool final) = 0;

protected:
    ~IKRTProgressEvent() = default;
};
