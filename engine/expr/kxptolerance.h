#pragma once
// The tolerances of numeric comparison, shared by the built-in operators and the compiled
// programs that stand in for them.
#include <cmath>

// Absolute tolerance of float equality.
constexpr double kKXPFloatTolerance = 1e-12;
// One millisecond in days: the tolerance of date-time equality.
constexpr double kKXPDateTimeTolerance = 1.0 / 86400000.0;

// Equal when the absolute difference is below the tolerance.
inline bool kxpSameFloat(double a, double b, double tolerance) {
    return std::fabs(a - b) < tolerance; // no figure summed: a tolerance comparison
}
// 0 within the tolerance, else 1 when a is the greater, else -1.
inline int kxpCompareFloat(double a, double b, double tolerance)
{
    if (std::fabs(a - b) < tolerance) // no figure summed: a tolerance comparison
        return 0;
    return a > b ? 1 : -1;
}
