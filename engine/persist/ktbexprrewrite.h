#pragma once
// Plain-text rewrites of forms that older model files use in stored expression texts. They know
// nothing of the expression grammar and never fail.
#include <QString>

// "].CNT" -> "].count()", then "].vG" -> "].average()" (case-sensitive).
QString rewriteAggregateSuffixes(const QString &text);

// After each occurrence of marker, the first parenthesised group found from marker position +
// offset becomes a square-bracket group.
QString bracketListAfterMarker(const QString &text, const QString &marker, int offset);

// Parenthesised value lists after an "in" operator (" in ", " IN ", " In ", " iN ", " in(",
// " iN(") become square-bracket lists.
QString convertInListToBrackets(const QString &text);
// After each keyword outside quotes, a parenthesised group that directly follows it (after
// blanks) becomes a bracketed one; nested groups and quoted texts inside it are kept.
QString bracketListAfter(const QString &text, const QString &keyword, int skip);
