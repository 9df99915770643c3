#pragma once
// Symbols of the wrapper library that callers link against.
#define KTB_EXPORT __attribute__((visibility("default")))
