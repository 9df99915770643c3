#pragma once
// Rounding, tolerant comparisons, the ordering of variant values, key successors and thin
// wrappers over the C mathematical library and random numbers. All stateless.
#include "kdecimalsum.h"
#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <string>

enum KVNValueRelationship { vrLessThan = -1, vrEqual = 0, vrGreaterThan = 1 };

// Rounding and parts of a double
qint64 iround(double value);   // halves to the even neighbour
qint64 itrunc(double value);
double frac(double value);
// Halves away from zero; offset only matters for more than 8 digits.
double fRound(double value, int digits, double offset = 0.0);
// The engine's rounding of a figure to digits decimals (0 or more), half away from zero as by
// hand; the double nearest the rounded figure. A value within 4 units in its last place of a half
// is that half (a computed 0.10 x 0.35 is 0.034999999999999996 and gives 0.04; a typed 1.005
// gives 1.01); a figure that already has no more decimals keeps its value at any size; where
// the half has more than 15 significant digits the shortest decimal text decides.
double roundShortestDecimal(double value, int digits);
// The same figure as a text with exactly that many decimals, "-" only before a figure that is not
// zero; empty for infinities and NaN.
std::string roundShortestDecimalText(double value, int digits);
QString formatFloat(const QString &format, double value);

// Tolerant equality and comparison
bool sameValue(double a, double b, double epsilon);
KVNValueRelationship compareValue(double a, double b, double epsilon);
bool sameValue(float a, float b);
bool isZero(double value, double epsilon = 0.0);
int compareDouble(double a, double b);
int compareInt64(qint64 a, qint64 b);
int compareUInt64(quint64 a, quint64 b);

// Mathematics and random numbers. `abs` and `random` live in a namespace because the C
// library already owns those global names.
namespace kvn {
float abs(float value);
// In [0, 1]; reseeds with the millisecond tick count first.
double random();
} // namespace kvn
double arcCos(double value);
double arcSin(double value);
double arcTan(double value);
double ln(double value);
double power(double base, double exponent);
double logN(double value, double base);
double sqr(double value);
double radToDeg(double value);
double degToRad(double value);
// Both reseed with the current time in seconds before drawing.
int randomInt(int n);
int randomRange(int a, int b);
qint64 currentTime64();
// Swaps the lowest and third-lowest bytes (RGB <-> BGR) and clears the top byte.
quint32 turnRgb(quint32 colour);

// Decimal-digit helpers on number texts
int trailingZeroCount(const QString &text);
int leadingZeroCount(const QString &text);
int decimalZeroCount(const QString &text);
int zerosAfterPoint(const QString &text);
QString padDecimals(const QString &reference, const QString &value, int count);

// Variants; the type arguments are QMetaType type numbers (QVariant::userType()).
bool variantTypeIsInteger(int type);
bool variantTypeIsUnsigned(int type);
bool variantTypeIsInt(int type);
bool variantTypeIsShort(int type);
bool variantTypeIsChar(int type);
bool variantTypeIsFloat(int type);
bool variantTypeIsNumeric(int type);
bool variantTypeIsDateTime(int type);

// Three-way order of two values (invalid, then null, first). Raises KVNException (-1)
// "Types dosn`t match" for two unequal values of a type without an order.
int compareVariant(const QVariant &a, const QVariant &b);
bool sameVariant(const QVariant &a, const QVariant &b);
QString variantToStr(const QVariant &value);
QVariant nextVariantValue(const QVariant &value);
