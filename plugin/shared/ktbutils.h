#pragma once
// Text and value helpers of the model layer and the query language over 8-bit (GBK) texts:
// splitting that respects quoted texts and bracket groups, reading words of a query text,
// enclosing parentheses and brackets, comments, version numbers, checked rounding,
// length-prefixed texts and XML values written only when they differ from a default.
// Positions are 1-based; a blank is a character of code 32 or below.
#include "shared/vastoxmlconvert.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <bitset>

class QIODevice;

namespace KTBUtils {

using TCharSet = std::bitset<256>;
TCharSet CharSet(const QByteArray &chars);

void WriteTextToStream(QIODevice *stream, const QByteArray &text);
void WriteXMLBoolValue(IXMLNode *node, const QByteArray &name, bool value, bool defaultValue, XMLNodePtr *child = nullptr);
void WriteXMLStrValue(IXMLNode *node, const QByteArray &name, const QByteArray &value, const QByteArray &defaultValue,
                      XMLNodePtr *child = nullptr);
void WriteXMLIntValue(IXMLNode *node, const QByteArray &name, int value, int defaultValue, XMLNodePtr *child = nullptr);

// Up to three dot-separated components of 0..255; raises EKTBException (code -1) otherwise.
int ParseVersion(const QByteArray &text);
// Digits 9 or more raise EKTBException (code 14).
double RoundDigits(quint8 digits, double value);
// "*" alone, or "* - [names]" with the names appended to list.
bool ParseStarExcept(const QByteArray &text, QList<QByteArray> &list);
bool AllCharsIn(const QByteArray &text, const TCharSet &set);

QList<QByteArray> SplitText(const QByteArray &text, char separator);
QList<QByteArray> SplitTextBySet(const QByteArray &text, const TCharSet &set);
// The same cuts over a Unicode text.
QStringList SplitText(const QString &text, QChar separator);
inline QList<QByteArray> SplitToList(const QByteArray &text, char separator) { return SplitText(text, separator); }
inline QList<QByteArray> SplitToListBySet(const QByteArray &text, const TCharSet &set) { return SplitTextBySet(text, set); }

int QuotedTextLength(const QByteArray &text, int position, bool forward);
int ParenGroupLength(const QByteArray &text, int position, bool forward);
int BracketGroupLength(const QByteArray &text, int position, bool forward);
bool IsEnclosedInBrackets(const QByteArray &text);
bool IsWrappedInBrackets(const QByteArray &text);
QByteArray WrapInParens(const QByteArray &text);
QByteArray StripParens(const QByteArray &text);
QByteArray StripBrackets(const QByteArray &text);
int LineCommentLength(const QByteArray &text, int start);
// start is the character after "/*"; an empty comment "/**/" closes at its own "*/".
int RangeCommentLength(const QByteArray &text, int start);
QByteArray RemoveComments(const QByteArray &text);

struct TWord {
    QByteArray word;
    int start = 0; // forward: the word's first character; backward: the position before it
    int end = 0;   // forward: the position after the word; backward: its last character
};
TWord ReadWord(const QByteArray &text, int position, bool skipComments, bool forward);
QByteArray ReadNextWord(const QByteArray &text, int position, bool skipComments);
QByteArray SpaceStr(int count);
bool IsStandaloneWord(const QByteArray &text, int wordStart, int afterWord);
QByteArray TrimTrailingSeparators(const QByteArray &text);

} // namespace KTBUtils
