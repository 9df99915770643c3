#pragma once
// Symbols of the style library that callers link against.
#define KVNSTYLES_EXPORT __attribute__((visibility("default")))
