#pragma once
// The hash the format and option pools index their records by.
#include <cstddef>
#include <cstdint>

// Folds a 64-bit value into a seed (the splitmix finaliser).
inline size_t krtMixHash(size_t seed, uint64_t value)
{
    value += 0x9E3779B97F4A7C15ull + seed;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
    return size_t(value ^ (value >> 31));
}
