#pragma once
// Free functions over 8-bit texts (GBK bytes): delimited fields, counting and locating
// characters and sub-texts, number tests and double-byte aware character counting. Positions
// count bytes from 1; 0 means "not found". Nothing here raises.
#include <QByteArray>

namespace TextUtils {

// Leading and trailing bytes of code 32 or below removed.
QByteArray TrimText(const QByteArray &text);
QByteArray GetTokenByChar(const QByteArray &text, char delimiter, int index);
QByteArray GetTokenByStr(const QByteArray &text, const QByteArray &delimiter, int index);
bool IsBlankStr(const QByteArray &text);
bool IsIntStr(const QByteArray &text);
bool IsInt64Str(const QByteArray &text);
bool IsFloatStr(const QByteArray &text);
// The first count characters, a double-byte character counting one.
QByteArray LeftChars(const QByteArray &text, int count);
int CharCount(char c, const QByteArray &text);
int SubStrCount(const QByteArray &sub, const QByteArray &text);
int DBCSPos(const QByteArray &sub, const QByteArray &text, int start);
int NthCharPos(char c, const QByteArray &text, int n);
int NthSubStrPos(const QByteArray &sub, const QByteArray &text, int n);
int LastCharPos(char c, const QByteArray &text);
int NthSubStrPosFromEnd(const QByteArray &sub, const QByteArray &text, int n);
// count bytes from position from (1-based), clipped to the text.
QByteArray CopyStr(const QByteArray &text, int from, int count);
int DBCSCharCount(const QByteArray &text);
// A GBK lead byte: 0x81 to 0xFE.
inline bool IsLeadByte(char c)
{
    const unsigned char b = static_cast<unsigned char>(c);
    return b >= 0x81 && b <= 0xFE;
}

} // namespace TextUtils
