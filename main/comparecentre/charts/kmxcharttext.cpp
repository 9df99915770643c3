/*
 * Measures and cuts text by whole visible characters, so surrogate pairs and combining marks are
 * not torn apart. boundaries() supplies the offsets that counting and cutting rely on, and the
 * line-fitting functions add the caller's font metrics to them.
 */
#include "kmxcharttext.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QTextBoundaryFinder>
#include <QVector>

#include <mutex>

namespace kmxchart {

namespace {

const QString kFamily = QStringLiteral("微软雅黑");

// Offsets (in UTF-16 units) of every character boundary, 0 and the length included.
QVector<int> boundaries(const QString &text)
{
    // There is one more offset than characters; an empty text gives just the 0 and so counts as
    // zero characters.
    QVector<int> result;
    result.reserve(text.size() + 1);
    result.append(0);
    if (text.isEmpty())
        return result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() > 0)
        result.append(finder.position());
    if (result.last() != text.size())
        result.append(text.size());
    return result;
}

} // namespace

void installFontSubstitutions()
{
    static std::once_flag once;
    // Runs once per process, even with several threads, and leaves substitutions that are already
    // set untouched.
    std::call_once(once, [] {
        if (QFont::substitutes(kFamily).isEmpty())
            QFont::insertSubstitutions(kFamily, {QStringLiteral("Noto Sans CJK SC"),
                                                 QStringLiteral("Liberation Sans")});
        const QString song = QStringLiteral("宋体");
        if (QFont::substitutes(song).isEmpty())
            QFont::insertSubstitutions(song, {QStringLiteral("Noto Serif CJK SC"),
                                              QStringLiteral("Liberation Serif")});
    });
}

QFont uiFont(int pixelSize)
{
    installFontSubstitutions();
    QFont font(kFamily);
    font.setPixelSize(pixelSize);
    return font;
}

int charCount(const QString &text)
{
    return boundaries(text).size() - 1;
}

QString leftChars(const QString &text, int count)
{
    if (count <= 0)
        return QString();
    const QVector<int> b = boundaries(text);
    if (count >= b.size() - 1)
        return text;
    return text.left(b.at(count));
}

QString rightChars(const QString &text, int count)
{
    if (count <= 0)
        return QString();
    const QVector<int> b = boundaries(text);
    const int n = b.size() - 1;
    if (count >= n)
        return text;
    return text.mid(b.at(n - count));
}

QString chopChars(const QString &text, int count)
{
    const int n = charCount(text);
    // Removing as many characters as there are, or more, gives an empty string through the check
    // in leftChars().
    return leftChars(text, n - count);
}

// Counts the characters of the shortest prefix that is too wide. The whole text is not measured,
// and n comes back if no shorter prefix exceeds the width.
int firstWiderPrefix(const QFontMetrics &metrics, const QString &text, int width)
{
    const QVector<int> b = boundaries(text);
    const int n = b.size() - 1;
    for (int k = 0; k < n; ++k) {
        if (metrics.horizontalAdvance(text.left(b.at(k))) > width)
            return k;
    }
    return n;
}

// For a rest that is too wide: one that fits would lose three characters as well.
QString cutRest(const QFontMetrics &metrics, const QString &rest, int width)
{
    const QString elided = metrics.elidedText(rest, Qt::ElideRight, qMax(0, width));
    return chopChars(elided, 3) + QStringLiteral("...");
}

NameSplit splitName(const QFontMetrics &metrics, const QString &name, int width)
{
    // Expects a name wider than the box. With characters of 10 pixels and a width of 60, the
    // prefix of 7 is the first too wide, so 6 go on the first line.
    const int n = charCount(name);
    // A first character wider than the whole box still leaves the first line empty, not negative.
    const int k = qMax(1, firstWiderPrefix(metrics, name, width));
    NameSplit split;
    split.first = leftChars(name, k - 1);
    split.rest = rightChars(name, n - k + 1);
    // A line never breaks inside brackets: the break moves before a bracket still open, unless
    // the line would be left empty.
    static const QString opening = QStringLiteral("（([【《〈「『“");
    static const QString closing = QStringLiteral("）)]】》〉」』”");
    int open = -1;
    // A closing bracket of whichever kind ends the open one. AB（CD with E） as the rest becomes AB
    // and （CDE）.
    for (int i = 0; i < split.first.size(); ++i) {
        if (opening.contains(split.first.at(i)))
            open = i;
        else if (closing.contains(split.first.at(i)))
            open = -1;
    }
    if (open > 0) {
        split.rest = split.first.mid(open) + split.rest;
        split.first = split.first.left(open);
    }
    return split;
}

QString colourName(const QColor &colour)
{
    return colour.name(QColor::HexRgb).toLower();
}

} // namespace kmxchart
