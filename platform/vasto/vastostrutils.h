#pragma once
// Text routines over 8-bit texts, with 1-based positions.
#include <QByteArray>
#include <QList>

QByteArray LeftStr(const QByteArray &text, int count);
// Bytes from start (1-based) on; a start before 1 shortens the count by what lies before it.
QByteArray MidText(const QByteArray &text, int start, int count);
// The text with length bytes from start replaced by sub (start clamped to the text).
QByteArray StuffText(const QByteArray &text, int start, int length, const QByteArray &sub);
QByteArray IfThenStr(bool condition, const QByteArray &a, const QByteArray &b);
// First occurrence of sub at or after start; 0 when none, either text is empty, or start lies
// outside 1 .. (length of text - length of sub + 1).
int PosFrom(const QByteArray &sub, const QByteArray &text, int start);
int CountChar(char c, const QByteArray &text);
// Non-overlapping occurrences from left to right; 0 for an empty sub.
int CountSubStr(const QByteArray &sub, const QByteArray &text);
// Position of the n-th occurrence of c; 0 when it occurs fewer than n times.
int NthCharPos(char c, const QByteArray &text, int n);
// The n-th field (from 1) between delimiters, without blanks and control characters at its ends;
// empty for n < 1, for an empty text, or when there are fewer than n-1 delimiters.
QByteArray DelimitedField(const QByteArray &text, char delimiter, int n);
// The interchange tools' name for DelimitedField.
inline QByteArray GetToken(const QByteArray &text, char separator, int n)
{
    return DelimitedField(text, separator, n);
}
QByteArray TrimBlanks(const QByteArray &text);
bool IsBlank(const QByteArray &text);
// Whether the trimmed text is a number under the user's decimal separator.
bool IsFloatText(const QByteArray &text);
// Two upper-case hexadecimal digits per byte, high half first.
QByteArray BinToHexText(const void *bytes, int count);
// A new GUID's 16 bytes in memory order as 32 upper-case hexadecimal digits.
QByteArray NewGuidText();

// Splits a delimited list: items end at the delimiter and at every character up to the blank;
// an item in double quotes keeps such characters (a doubled quote inside stands for one); a
// delimiter at the very end adds an empty item; an empty text gives none. Items are not trimmed.
QList<QByteArray> SplitDelimited(const QByteArray &text, char delimiter);
