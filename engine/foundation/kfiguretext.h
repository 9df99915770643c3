#pragma once
// Figures as texts with a fixed number of decimals, for everything a user reads or a peer
// receives: pages, tabs, chart labels, workbook texts, upload bodies. The figure is rounded by
// the engine's one rounding (roundShortestDecimalText), never by a format call, so a page shows
// the figure the engine stores.
#include "kdecimalsum.h"
#include <QString>

// The figure rounded half away from zero to decimals places (0 or more), with exactly that many
// decimals and no sign before a zero ("18.53", "0.50", "-2.68", "0.00"); empty for infinities
// and NaN.
QString figureText(double value, int decimals);
// A single-precision figure goes by its own shortest text: 1.005f is the figure 1.005.
QString figureText(float value, int decimals);
// A figure shown with no fixed decimals (an area as typed, a rate): its digits to at most 15
// significant ones, the last rounded by the one rounding, no trailing zeros and never an
// exponent ("1234567.5", "0.3" for a computed 0.1 + 0.2, "1000000"); empty for infinities and NaN.
QString plainFigureText(double value);
// The double of a single-precision figure's shortest text, the figure that was typed or written
// (8.96f is 8.96, not 8.96000003814697); infinities and NaN stay as they are.
double figureOf(float value);

// Totals, differences and balances of figures, computed as their decimals combine: every sum,
// difference and balance the product works out goes through these, so 1170 - 1170 / 1.17 is 170
// and a total of hundreds of cent amounts is the total by hand (heldSum, KDecimalSum).
inline double figureSum(double a, double b) { return heldSum(a, b); }
inline double figureDifference(double a, double b) { return heldDifference(a, b); }
// A total of any number of figures: total += x, total -= y, total.value().
using FigureTotal = KDecimalSum;
// The total of a few figures at once: figureTotal(labour, materials, machines).
template <class... More> double figureTotal(double first, More... more) { return decimalTotal(first, more...); }
