#pragma once
// How the plug-in's merges add one value to another: two-dimensional key-value texts merged key
// by key, provisional quantities resource by resource, norm-item figure sets code by code.
//
// Every value is read by the engine's one rule of what a figure is (heldFigure, kdecimalsum.h): a
// value within 2^-51 of its magnitude of a figure of at most 15 significant digits is that figure
// (1.1 x 3 is 3.3, as typed or computed), any other the double it is; figures add as their
// decimals combine (figureSum): 0.1 and 0.2 make 0.3, 1.1 x 3 and 0.1 make 3.4, 54321098765432.1
// and 0.07 make 54321098765432.17, and a value that holds no figure (444444444224.444224, a total
// past 15 digits) adds as doubles add, the exact sum rounded once, so it doubles exactly.
#include "kfiguretext.h"

// A value as the merges hold it: the figure it holds, or the value itself where it holds none.
inline double HeldFigure(double value) { return heldFigure(value); }

// The sum of two values as the merges add them (above); nothing added moves nothing.
inline double MergedSum(double a, double b) { return figureSum(a, b); }

// The sum of two computed values, each held first: a value merged with itself is twice its held
// figure; nothing added moves nothing.
inline double MergedHeldSum(double a, double b)
{
    if (a == 0 || b == 0)
        return figureSum(a, b);
    return MergedSum(HeldFigure(a), HeldFigure(b));
}
