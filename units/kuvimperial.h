#pragma once
// Feet-inch texts: the literal grammar (5'6 1/2", 6 1/2, 5', 5-6), its canonical form
// s F'I N/D", the reading into inches, and the replacement of literals inside expressions.
#include "kuvexport.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <exception>

namespace KUV {

// Raised by imperialToInches for a text it cannot read.
class KUV_EXPORT KImperialTextError : public std::exception {
public:
    const char *what() const noexcept override;
};

KUV_EXPORT QString normalizeImperialSpaces(QString text);
KUV_EXPORT bool isImperialLiteral(QString text);
KUV_EXPORT bool isImperialValue(QString text, bool rejectInteger);
KUV_EXPORT bool isNumberOrImperial(QString text, bool rejectInteger);
KUV_EXPORT QString canonicalImperial(QString text);
KUV_EXPORT bool isCanonicalImperial(QString text);
// Signed inches; raises KImperialTextError when the text cannot be read.
KUV_EXPORT double imperialToInches(QString text);
KUV_EXPORT QString imperialLiteralToNumber(QString text, int storeType, double scale);
KUV_EXPORT QString convertImperialInExpression(QString expression, int storeType, double scale);

KUV_EXPORT bool endsWithFootOrInchMark(const QString &text);
// The 64-bit number before separator; text keeps what follows the separator.
KUV_EXPORT qint64 takeLeadingNumber(QString &text, QChar separator);
KUV_EXPORT bool isPlainNumberOrFraction(const QString &text);
KUV_EXPORT bool isFractionHead(const QString &text);
KUV_EXPORT bool isInchDenominator(const QString &text);
KUV_EXPORT bool isOperatorChar(QChar c);
// The literal-like tokens of an expression and where each starts.
KUV_EXPORT void findImperialTokens(const QString &expression, QStringList &tokens, QList<int> &positions);
// Puts the number of token in place of it; offset tracks how much the expression has shrunk.
KUV_EXPORT QString replaceImperialToken(const QString &expression, const QString &token, int position, int &offset,
                                        int storeType, double scale);

} // namespace KUV
