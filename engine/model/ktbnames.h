#pragma once
// Name checks shared by the model, the schemas and the query language, and the scanner that
// walks statement text word by word. Positions are 0-based character indexes.
#include <QChar>
#include <QString>
#include <QStringView>
#include <QStringList>

// Name checks. nameKind is one of the KTBMsg name-kind labels, used as given.
void checkName(const QString &name, const QString &nameKind);
bool validateName(const QString &name, const QString &nameKind, QString &message, int &code);
void checkIdentifier(const QString &name, const QString &nameKind);
int checkStringLength(const QString &text);

// "prefix.name" splitting at the last dot, or at the second last with fromSecondLastDot.
void splitQualifiedName(const QString &text, QString &prefix, QString &name, bool fromSecondLastDot);
QString joinQualifiedName(const QString &prefix, const QString &name);

// Lengths of groups and comments, counted in characters. Unterminated groups run to the end
// (forward) or to the start (backward) of the text.
int quotedLength(QStringView text, int position, bool forward);
inline int quotedLength(const QString &text, int position, bool forward)
{
    return quotedLength(QStringView(text), position, forward);
}
int parenGroupLength(QStringView text, int position, bool forward);
inline int parenGroupLength(const QString &text, int position, bool forward)
{
    return parenGroupLength(QStringView(text), position, forward);
}
int bracketGroupLength(QStringView text, int position, bool forward);
inline int bracketGroupLength(const QString &text, int position, bool forward)
{
    return bracketGroupLength(QStringView(text), position, forward);
}
int lineCommentLength(const QString &text, int start);
int blockCommentLength(const QString &text, int start); // start is the position after "/*"

bool isBracketedWhole(const QString &text);
QString stripOuterBrackets(const QString &text);
bool isParenthesizedWhole(const QString &text);
QString stripOuterParens(const QString &text);
QString wrapInParens(const QString &text);
QString wrapInBrackets(const QString &text);

// Flags of scanWord: low byte skip comments, high byte read forward.
namespace KTBScan {
enum : int { SkipComments = 0x0001, Forward = 0x0100 };
}

// The next (forward) or previous (backward) word, trimmed. wordStart is the position of its
// first character and wordEnd the position behind its last; an empty word gives the text's
// length (forward) or 0 (backward) for both.
QString scanWord(const QString &text, int position, int &wordStart, int &wordEnd, int flags);
// Forward the position moves behind the word; backward it moves in front of it, so repeated
// calls walk the text either way.
QString scanWordAt(const QString &text, int &position, bool skipComments, bool forward);
QString scanNextWord(const QString &text, int position, bool skipComments);
bool isStandaloneOperand(const QString &text, int wordStart, int wordEnd);

QStringList splitOutsideBrackets(const QString &text, QChar separator);
// "*" alone, or "* - [a, b]" whose names are appended to excludedNames.
bool parseStarExceptList(const QString &text, QStringList &excludedNames);
QString joinWithChar(const QStringList &list, QChar separator);
