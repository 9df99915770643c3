#pragma once
// String functions on 8-bit texts (positions 1-based) and the files beside this module.
#include <QByteArray>
#include <QString>

QByteArray IfThenStr(bool condition, const QByteArray &a, const QByteArray &b);
// The n-th field of the text split at the separator, trimmed; empty for n < 1, for an empty
// text, or when there are fewer than n-1 separators.
QByteArray GetToken(const QByteArray &text, char separator, int n);
// Whether the trimmed text is a number under the user's decimal separator.
bool IsFloatText(const QByteArray &text);
int CountChar(char c, const QByteArray &text);
// Non-overlapping occurrences from left to right; 0 for an empty sub.
int CountSubStr(const QByteArray &sub, const QByteArray &text);
// Position of the n-th occurrence, 0 when there are fewer.
int NthCharPos(char c, const QByteArray &text, int n);
QByteArray StuffText(const QByteArray &text, int start, int length, const QByteArray &sub);
QByteArray MidText(const QByteArray &text, int start, int count);

// The full file name of the module that holds the given address (this library's own file
// when it is null).
QString ModuleFileName(const void *addressInModule = nullptr);
// The module's file name for an empty name, else the module's folder (with its separator)
// followed by the name.
QString ModuleRelativePath(const QString &name);
