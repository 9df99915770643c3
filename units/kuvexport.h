#pragma once
// Symbols of the unit-settings library that other programs link against.
#define KUV_EXPORT __attribute__((visibility("default")))
