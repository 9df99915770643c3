#pragma once
// Symbols of the theme engine library that callers link against.
#define KVNTHEMEENGINE_EXPORT __attribute__((visibility("default")))
