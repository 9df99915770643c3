#pragma once
// Symbols of the process-wide state library that callers link against.
#define KGLOBAL_EXPORT __attribute__((visibility("default")))
