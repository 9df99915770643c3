#pragma once
// Symbols of the kit's widget library that callers link against.
#define KWBUIEXTENDS_EXPORT __attribute__((visibility("default")))
