#pragma once
// Symbols of the maker's widget library that callers link against.
#define KVNWIDGET_EXPORT __attribute__((visibility("default")))
