#pragma once
// Symbols of the maker's common library that callers link against.
#define KVNCOMMON_EXPORT __attribute__((visibility("default")))
