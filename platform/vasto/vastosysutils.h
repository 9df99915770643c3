#pragma once
// Number and text conversions of the run time the interchange units rely on: lenient integer
// reading, the general float format, strict float reading under the user's decimal separator,
// and trimming of 8-bit texts.
#include <QByteArray>
#include <cstdint>

namespace vsys {

// Leading blanks skipped, an optional sign, then decimal digits, or hexadecimal digits after
// "$", "x" or "0x"; stops at the first byte that does not belong. Empty text gives 0.
int64_t readInt64(const QByteArray &text);

// The user's decimal separator, taken from the system locale on first use.
char decimalSeparator();
// Replaces it for the rest of the process (tests run under other separators with it).
void setDecimalSeparator(char separator);

// 15 significant digits, exponent form only when needed ("1E15", "1.5E-7"), always with '.'.
QByteArray formatFloat(double value);
// The whole text (blanks allowed around it) as a number written with the given decimal
// separator: an optional sign, digits with one separator, an optional exponent.
bool tryParseFloat(const QByteArray &text, char separator, double &value);
// The stored '.' form: the first '.' becomes the user's separator, then strict reading.
bool tryReadFloat(const QByteArray &text, double &value);
// Text of the user's locale: strict reading under the user's separator.
bool tryTextToFloat(const QByteArray &text, double &value);

// "true" / "false" in any ASCII case, or any number the float reading accepts (non-zero true).
bool tryStrToBool(const QByteArray &text, bool &value);

bool equalsIgnoreAsciiCase(const char *a, int lengthA, const char *b, int lengthB);
inline bool equalsIgnoreAsciiCase(const QByteArray &a, const QByteArray &b)
{
    return equalsIgnoreAsciiCase(a.constData(), a.size(), b.constData(), b.size());
}
QByteArray toLowerAscii(const QByteArray &text);

// Bytes up to and including the blank removed at both ends (control bytes and blanks).
QByteArray trim(const QByteArray &text);
QByteArray trimLeft(const QByteArray &text);
QByteArray trimRight(const QByteArray &text);

} // namespace vsys
