#pragma once
// How the plug-in's merges add one value to another: two-dimensional key-value texts merged key
// by key, norm-item figure sets added code by code.
//
// A value whose shortest text has at most 15 significant digits is a figure, and figures add as
// their decimals combine (figureSum): 0.1 and 0.2 make 0.3, 54321098765432.1 and 0.07 make
// 54321098765432.17. A value of more digits than that (444444444224.4441 as typed, a total past 15
// digits) is the double it is and adds as doubles add, the exact sum rounded once; so a value
// merged with itself is exactly twice itself, whatever its digits.
#include "kfiguretext.h"

#include <charconv>
#include <cmath>

// A finite value whose shortest text (the fewest digits that read back as it) has at most 15
// significant digits.
inline bool IsFigureOf15Digits(double value)
{
    if (!std::isfinite(value))
        return false;
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    int digits = 0;
    for (const char *p = text; p < written.ptr && *p != 'e'; ++p)
        digits += *p >= '0' && *p <= '9';
    return digits <= 15;
}

// The sum of two values as the merges add them (above).
inline double MergedSum(double a, double b)
{
    if (a == 0 || b == 0) // nothing added
        return a + b;
    if (IsFigureOf15Digits(a) && IsFigureOf15Digits(b))
        return figureSum(a, b);
    return a + b; // the exact sum of the doubles rounded once
}

// A computed value (a product, a quotient by a factor) read as the figure of 15 digits it lies
// within 2^-51 of its magnitude of (holdAtDecimalDigits), or as it is where it lies near none.
inline double HeldFigure(double value) { return holdAtDecimalDigits(value, std::fabs(value)); }

// The sum of two computed values as the merges add them: each read as the figure it holds, then
// added as MergedSum adds; nothing added moves nothing. A value merged with itself is twice its
// held figure.
inline double MergedHeldSum(double a, double b)
{
    if (a == 0 || b == 0)
        return a + b;
    return MergedSum(HeldFigure(a), HeldFigure(b));
}
