#pragma once
// Symbols of the report common library that the report engine and programs link against.
#define KRTCOMMON_EXPORT __attribute__((visibility("default")))
