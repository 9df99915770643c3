#pragma once
// Text helpers shared by the chart kits: fonts of the charts' family and name splitting that
// counts characters as a reader sees them, so a surrogate pair or a base with its combining
// marks is never cut apart.
#include <QString>

class QColor;
class QFont;
class QFontMetrics;

namespace kmxchart {

// The charts' user-interface family at a pixel size. The first call maps the family to the
// installed CJK font, so that text metrics do not depend on which fallback fontconfig picks.
QFont uiFont(int pixelSize);
void installFontSubstitutions();

// Characters (grapheme clusters) of a text.
int charCount(const QString &text);
QString leftChars(const QString &text, int count);
QString rightChars(const QString &text, int count);
// The text without its last count characters (empty when it has no more).
QString chopChars(const QString &text, int count);

// The length, in characters, of the first prefix of text (lengths 0, 1, … length − 1) that is
// wider than width; the text's length when none is.
int firstWiderPrefix(const QFontMetrics &metrics, const QString &text, int width);

// A rest that does not fit: elided at the right to width, its last three characters dropped
// and "..." appended.
QString cutRest(const QFontMetrics &metrics, const QString &rest, int width);

// A two-line split of a name wider than width: the first k − 1 characters, and the rest.
struct NameSplit {
    QString first;
    QString rest;
};
NameSplit splitName(const QFontMetrics &metrics, const QString &name, int width);

// Colour name as style sheets take it: "#rrggbb" in lower case.
QString colourName(const QColor &colour);

} // namespace kmxchart
