#pragma once
// The merges' property: a figure added to itself is twice itself. Every sum reads a value within
// 2^-51 of its magnitude of a figure of at most 15 significant digits as that figure (a double
// there cannot tell a longer figure from such a one computed a few units off) and any other as
// the double it is, so the sum of a value with itself is twice the value, or twice that figure,
// whose 15-digit text reads back as it and whose digits lie that near the value.
#include <cmath>
#include <cstdio>
#include <cstdlib>

inline bool fuzzFigureDoubled(double value, double sum)
{
    if (sum == 2 * value)
        return true;
    const double figure = sum / 2;
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", figure);
    if (std::strtod(text, nullptr) != figure)
        return false;
    // The figure's own digits (not its double) against the value, in 64 bits of mantissa.
    const long double distance = std::fabs(std::strtold(text, nullptr) - (long double)value);
    return distance <= 0x1p-51L * std::fabs((long double)value) * (1 + 0x1p-40L);
}
