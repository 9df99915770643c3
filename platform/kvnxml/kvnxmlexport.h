#pragma once
// Symbols of the maker's XML library that callers link against.
#define KVNXML_EXPORT __attribute__((visibility("default")))
