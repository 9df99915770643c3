/*
 * Recognises feet-inch texts, brings them into one canonical form and computes numbers from them.
 * A literal is checked against the grammar after its spaces are normalised, then rewritten by
 * canonicalImperial and read part by part by imperialToInches. For whole expressions,
 * findImperialTokens cuts out the candidates with their positions, and convertImperialInExpression
 * replaces those that are feet-inch values from left to right, correcting the later positions by
 * the change in length. Plain numbers and plain fractions in an expression stay untouched.
 */
#include "kuvimperial.h"
#include "kuvdigitgroup.h"
#include "kvncommon/kvncommonfuncs.h"
#include <QRegularExpression>

namespace KUV {

namespace {

const QChar inchMark = QLatin1Char('"');
const QChar footMark = QLatin1Char('\'');

// ASCII digits only: a Unicode digit passes "\d" but no number reader of ours takes it.
const QRegularExpression &whiteSpaceRun()
{
    static const QRegularExpression re(QStringLiteral("\\s+"));
    return re;
}

const QRegularExpression &digitGapDigit()
{
    // Looks for two spaces because normalizeImperialSpaces first stretches each run of white space
    // to exactly that.
    static const QRegularExpression re(QStringLiteral("[0-9]  [0-9]"));
    return re;
}

const QRegularExpression &zeroDenominator()
{
    // Matches a denominator that begins with 0, so "1/08" is caught as well as "1/0", while "1/10"
    // is not.
    static const QRegularExpression re(QStringLiteral("[0-9]+/0"));
    return re;
}

// Every sign, simple form, feet part and inch part of the grammar in one anchored pattern; the
// hyphen feet part never takes a closing inch mark.
const QRegularExpression &literalPattern()
{
    static const QRegularExpression re([] {
        // At most 15 digits, so that each number fits a qint64 and is exact as a double.
        const QString n = QStringLiteral("[0-9]{1,15}");
        const QString inch = QStringLiteral("(?:%1 %1/%1|%1/%1|%1)").arg(n);
        // The three forms are a lone number with or without a mark, feet plus inches without a
        // closing mark, and feet plus inches with one. So 5-6 1/2 and 5'6 1/2" pass, but 5-6" does
        // not.
        return QStringLiteral("^[-+]?(?:%1['\"]?|(?:%1'|%1-)?%2|(?:%1')?%2\")$").arg(n, inch);
    }());
    return re;
}

const QRegularExpression &canonicalPattern()
{
    // Stricter in form than the literal grammar, with all four numbers required and no plus sign,
    // but with no limit on digits and no check for a zero denominator.
    static const QRegularExpression re(QStringLiteral("^-?[0-9]+'[0-9]+ [0-9]+/[0-9]+\"$"));
    return re;
}

bool wholeNumber(const QString &text) { return isInt(trim(text)); }

// A number both the test and the reader take: isNumeric alone also passes "2e2.", which
// strToFloat refuses.
bool plainNumber(const QString &text, double *value = nullptr)
{
    if (!isNumeric(text))
        return false;
    bool ok = false;
    // A text that isNumeric refuses leaves value untouched; one that fails here writes 0, so the
    // result must be tested before value is used.
    const double v = text.toDouble(&ok);
    if (value)
        *value = v;
    return ok;
}

} // namespace

const char *KImperialTextError::what() const noexcept { return "not a feet-inch text"; }

QString normalizeImperialSpaces(QString text)
{
    QString t = text;
    // Two spaces mark white space still to be judged. A gap between digits shrinks to one space
    // and survives; the pairs that remain are removed at the end. Thus "5 ' 6   1/2" ends as "5'6
    // 1/2".
    t.replace(whiteSpaceRun(), QStringLiteral("  "));
    // Each digit gap shrinks to one space; a well-formed literal has at most one of them.
    QString shortened;
    int from = 0;
    QRegularExpressionMatchIterator it = digitGapDigit().globalMatch(t);
    if (!it.hasNext())
        return t.remove(QStringLiteral("  "));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        shortened += t.midRef(from, m.capturedStart() - from);
        shortened += m.captured().at(0);
        shortened += QLatin1Char(' ');
        shortened += m.captured().at(3);
        from = m.capturedEnd();
    }
    shortened += t.midRef(from);
    // Matches do not overlap, so a lone digit between two gaps hides the second one: "1 2 3"
    // becomes "1 2  3" here. Such a text is returned unchanged, as removing the pair would join 2
    // and 3 into 23.
    if (digitGapDigit().match(shortened).hasMatch())
        return text;
    return shortened.remove(QStringLiteral("  "));
}

bool isImperialLiteral(QString text)
{
    const QString t = normalizeImperialSpaces(text);
    // The grammar itself accepts a zero denominator, so it is ruled out first.
    if (t.isEmpty() || zeroDenominator().match(t).hasMatch())
        return false;
    return literalPattern().match(t).hasMatch();
}

bool endsWithFootOrInchMark(const QString &text)
{
    return !text.isEmpty() && (text.endsWith(footMark) || text.endsWith(inchMark));
}

bool isImperialValue(QString text, bool rejectInteger)
{
    // The grammar takes a bare "5" as a literal, so callers that want integers treated as plain
    // numbers set this flag.
    if (rejectInteger && isInt64(text))
        return false;
    if (isImperialLiteral(text))
        return true;
    // Covers decimals with a mark, such as 5.5', which the whole-number grammar does not know.
    return endsWithFootOrInchMark(text) && plainNumber(text.left(text.size() - 1));
}

bool isNumberOrImperial(QString text, bool rejectInteger)
{
    const QString t = ReverseFormatData(text);
    return isNumeric(t) || isImperialValue(t, rejectInteger);
}

bool isCanonicalImperial(QString text) { return canonicalPattern().match(text).hasMatch(); }

QString canonicalImperial(QString text)
{
    // Outer white space is no part of the literal; behind the inch mark it would read as a
    // second, empty denominator.
    QString t = trim(text);
    // A text without an inch mark is closed with one because the scan below stores its last number
    // on reaching that mark. A bare "5" therefore reads as 5 inches.
    if (!t.endsWith(inchMark))
        t += inchMark;
    if (isCanonicalImperial(t))
        return t;
    QString sign, feet = QStringLiteral("0"), inches = QStringLiteral("0"), numerator = QStringLiteral("0"),
                  denominator = QStringLiteral("1"), accumulator;
    bool fraction = false;
    t = normalizeImperialSpaces(t);
    // The sign goes before the scan, where a hyphen separates feet from inches: "-5-6" is minus 5
    // feet 6 inches.
    if (t.startsWith(QLatin1Char('-'))) {
        sign = QStringLiteral("-");
        t.remove(0, 1);
    } else if (t.startsWith(QLatin1Char('+'))) {
        t.remove(0, 1);
    }
    const int firstSlash = t.indexOf(QLatin1Char('/'));
    for (const QChar c : qAsConst(t)) {
        if (c == footMark || c == QLatin1Char('-')) {
            feet = accumulator;
            accumulator.clear();
        } else if (c == QLatin1Char(' ')) {
            inches = accumulator;
            accumulator.clear();
        } else if (c == QLatin1Char('/')) {
            numerator = accumulator;
            accumulator.clear();
            fraction = true;
        } else if (c == inchMark) {
            if (firstSlash == 0)
                inches = accumulator;
            else
                denominator = accumulator;
            accumulator.clear();
        } else {
            accumulator += c;
        }
    }
    // Without a slash the last number sits in denominator and is printed as a numerator over 1:
    // 5'6" becomes 5'0 6/1", which is still 66 inches.
    QString result = fraction ? QStringLiteral("%1%2'%3 %4/%5\"").arg(sign, feet, inches, numerator, denominator)
                              : QStringLiteral("%1%2'%3 %4/1\"").arg(sign, feet, inches, denominator);
    // An empty numerator leaves the slash right behind the space. For 5' the text is 5'0 /1" at
    // this point, and the added 0 makes it 5'0 0/1", which the canonical pattern accepts.
    const int slash = result.indexOf(QLatin1Char('/'));
    if (slash > 0 && result.at(slash - 1) == QLatin1Char(' '))
        result.insert(slash, QLatin1Char('0'));
    return result;
}

qint64 takeLeadingNumber(QString &text, QChar separator)
{
    const int at = text.indexOf(separator);
    // With nothing before the separator, the separator itself is taken as the digits, so the
    // conversion fails and the error is raised. Without a separator the whole text is read and
    // text ends up empty.
    const QString digits = at < 0 ? text : at == 0 ? text.left(1) : text.left(at);
    text = at < 0 ? QString() : text.mid(at + 1);
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok, 10);
    // Also reached when the number does not fit 64 bits; text has already been shortened by then.
    if (!ok)
        throw KImperialTextError();
    return value;
}

double imperialToInches(QString text)
{
    // An empty text becomes 0'0 0/1" here and so reads as 0 inches.
    QString t = canonicalImperial(text);
    if (!isCanonicalImperial(t))
        throw KImperialTextError();
    double sign = 1;
    if (t.startsWith(QLatin1Char('-'))) {
        sign = -1;
        t.remove(0, 1);
    }
    // Each call cuts its part off the front of t, so the four must run in this order.
    const qint64 feet = takeLeadingNumber(t, footMark);
    const qint64 inches = takeLeadingNumber(t, QLatin1Char(' '));
    const qint64 numerator = takeLeadingNumber(t, QLatin1Char('/'));
    const qint64 denominator = takeLeadingNumber(t, inchMark);
    if (denominator == 0)
        throw KImperialTextError();
    // Whole inches in floating point: canonical texts of any length may reach the reader.
    const double whole = double(feet) * 12 + double(inches);
    // The sign covers the whole sum: -5'6 1/2" gives (5 * 12 + 6 + 1/2) * -1 = -66.5.
    return (whole + double(numerator) / double(denominator)) * sign;
}

QString imperialLiteralToNumber(QString text, int storeType, double scale)
{
    double feet = 0;
    // Decimals with a mark are tried first, because imperialToInches reads whole numbers and
    // fractions only. 5.5' gives 5.5 feet and 6" gives 0.5.
    const QString head = text.left(text.size() - 1);
    if (endsWithFootOrInchMark(text) && plainNumber(head, &feet)) {
        if (text.endsWith(inchMark))
            feet /= 12;
    } else {
        feet = imperialToInches(text) / 12;
    }
    // Type 2 gives feet times scale, other types metres times scale: with scale 1, 1' becomes 1 or
    // 0.3048.
    if (storeType == 2)
        return floatToStr(scale * feet);
    return floatToStr(scale * feet * 12 * 25.4 / 1000);
}

bool isPlainNumberOrFraction(const QString &text)
{
    QString t = text;
    // With slash and point removed, "1/2" is tested as "12". This keeps ordinary divisions from
    // being read as inches.
    t.remove(QLatin1Char('/'));
    t.remove(QLatin1Char('.'));
    return isNumeric(t);
}

// Tells whether a text can stand before the slash of a feet-inch fraction: "6 1", 5'1 or 5'6 1,
// but not a lone "6", which may just as well begin a division.
bool isFractionHead(const QString &text)
{
    const QString t = trim(text);
    const int apostrophe = t.indexOf(footMark);
    if (apostrophe <= 0) {
        const int space = t.indexOf(QLatin1Char(' '));
        return space > 0 && wholeNumber(t.left(space)) && wholeNumber(t.mid(space + 1));
    }
    if (!wholeNumber(t.left(apostrophe)))
        return false;
    if (wholeNumber(t.mid(apostrophe + 1)))
        return true;
    const int space = t.lastIndexOf(QLatin1Char(' '));
    return space > apostrophe && wholeNumber(t.mid(apostrophe + 1, space - apostrophe - 1))
           && wholeNumber(t.mid(space + 1));
}

bool isInchDenominator(const QString &text)
{
    const QString t = trim(text);
    return t.endsWith(inchMark) && isInt(t.left(t.size() - 1));
}

bool isOperatorChar(QChar c)
{
    // The opening parenthesis is not listed: between tokens the scan skips whatever is not a
    // digit. The hyphen is, so in an expression 5-6 is a subtraction and not 5 feet 6.
    switch (c.unicode()) {
    case '+': case '-': case '*': case '/': case '^': case ')': return true;
    default: return false;
    }
}

void findImperialTokens(const QString &expression, QStringList &tokens, QList<int> &positions)
{
    tokens.clear();
    positions.clear();
    // "mod" becomes operators of the same length, so the positions still fit the expression.
    QString work = expression + QLatin1Char('+');
    // The plus appended above closes a token that runs to the end of the text.
    work.replace(QStringLiteral("mod"), QStringLiteral("+++"));
    bool inNumber = false, afterSlash = false;
    QString current;
    for (int i = 0; i < work.size(); ++i) {
        const QChar c = work.at(i);
        if (!inNumber) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
                // A denominator must follow its slash directly. This also guarantees that a joined
                // token has the same length as its piece of the expression, which
                // replaceImperialToken relies on.
                afterSlash = false;
                continue;
            }
            inNumber = true;
        }
        if (!isOperatorChar(c)) {
            current += c;
            continue;
        }
        if (current.isEmpty()) {
            inNumber = afterSlash = false;
            continue;
        }
        if (afterSlash && !tokens.isEmpty()) {
            const QString &last = tokens.last();
            // The slash split the literal in two; here it is put together again. From 5'6 1/2"
            // come 5'6 1 and 2", joined under the position of the first. 1/2" is joined because of
            // its inch mark, while 1/2 stays two tokens.
            if ((isFractionHead(last) && (isInchDenominator(current) || isInt(current)))
                || (isInt(last) && isInchDenominator(current))) {
                tokens.last() = last + QLatin1Char('/') + current;
                current.clear();
                inNumber = afterSlash = false;
                continue;
            }
        }
        tokens << current;
        positions << i - current.size();
        current.clear();
        afterSlash = c == QLatin1Char('/');
        inNumber = false;
    }
}

QString replaceImperialToken(const QString &expression, const QString &token, int position, int &offset,
                             int storeType, double scale)
{
    // position refers to the original expression, and offset is the number of characters lost
    // since. In 5'+6', once 5' has become 5, offset is 1 and the second token moves from 3 to 2.
    const int p = position - offset;
    if (p < 0 || p + token.size() > expression.size())
        return expression;
    const QString before = expression.left(p);
    const QString after = expression.mid(p + token.size());
    double factor = 1;
    if (before.size() >= 4) {
        // The three characters before the last one in front of the token, so in Sin(5' the name is
        // "Sin" and the parenthesis is skipped.
        const QString name = before.mid(before.size() - 4, 3);
        for (const char *f : {"Sin", "Cos", "Tan"}) {
            if (name.compare(QLatin1String(f), Qt::CaseInsensitive) == 0)
                factor = 0.017453292519943295;
        }
    }
    const QString result = before + imperialLiteralToNumber(trim(token), storeType, factor * scale) + after;
    // Goes down when the number is longer than the literal, which moves later positions to the
    // right.
    offset += expression.size() - result.size();
    return result;
}

QString convertImperialInExpression(QString expression, int storeType, double scale)
{
    QStringList tokens;
    QList<int> positions;
    findImperialTokens(expression, tokens, positions);
    int offset = 0;
    for (int i = 0; i < tokens.size(); ++i) {
        const QString &token = tokens.at(i);
        // A bare integer passes isImperialValue and would be converted as inches, so plain numbers
        // are sorted out first.
        if (isNumeric(token) || isPlainNumberOrFraction(token) || !isImperialValue(token, false))
            continue;
        // Must run from left to right, as offset accounts just for the replacements made before
        // this token.
        expression = replaceImperialToken(expression, token, positions.at(i), offset, storeType, scale);
    }
    return expression;
}

} // namespace KUV
