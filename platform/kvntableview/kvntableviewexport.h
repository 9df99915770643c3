#pragma once
// Symbols of the maker's table-view library that callers link against.
#define KVNTABLEVIEW_EXPORT __attribute__((visibility("default")))
