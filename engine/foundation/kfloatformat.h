#pragma once
// Doubles written under format masks: "0" and "#" digit placeholders, ".", "," grouping,
// quoted literal text, an "E+00" exponent and up to three ";" sections (positive, negative,
// zero). The separators are always "." and ",".
#include <QString>

QString formatFloatWithMask(double value, const QString &format);
