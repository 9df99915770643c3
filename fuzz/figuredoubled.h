#pragma once
// The figure sets' property: a computed value added to itself is twice the figure it holds. A
// value within 2^-51 of its magnitude of the figure of its 15 significant digits (a double there
// cannot tell a longer figure from such a one computed a few units off) is read as that figure,
// any other as the double it is, so the sum is exactly twice the value or twice the double of
// that figure: the one where the value lies clearly nearer than 2^-51 of the figure (from 1.5e-8
// to 2^49, where figures are read at 15 digits, and below at 22 decimals), the other where it lies
// clearly farther, either at the bound itself.
#include <cmath>
#include <cstdio>
#include <cstdlib>

inline bool fuzzFigureDoubled(double value, double sum)
{
    if (value == 0)
        return sum == 0;
    const double magnitude = std::fabs(value);
    char text[64];
    if (magnitude < 0x1p-26)
        std::snprintf(text, sizeof text, "%.22f", value);
    else
        std::snprintf(text, sizeof text, "%.15g", value);
    const double figure = std::strtod(text, nullptr);
    // The figure's own digits (not its double) against the value, in 64 bits of mantissa.
    const long double distance = std::fabs(std::strtold(text, nullptr) - (long double)value);
    const long double bound = 0x1p-51L * std::fabs((long double)value);
    const bool read = magnitude < 0x1p49;
    // The figure's text read in 64 bits is within 2^-64 of the value of it, which is 2^-13 of the
    // bound: nearer the bound than that, this arithmetic cannot tell the sides apart.
    if (read && distance < bound * (1 - 0x1p-11L))
        return sum == 2 * figure;
    if (read && distance <= bound * (1 + 0x1p-11L))
        return sum == 2 * figure || sum == 2 * value;
    return sum == 2 * value;
}
