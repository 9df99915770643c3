/*
 * Turns numbers into Chinese words in two styles. chnNumText takes the decimal text from
 * floatToStr, spells out its exponent with plainNumberText and builds the words from the units
 * leftward. rmbText takes its digits from figureText and works from the highest group rightward
 * through capitalGroup, which also writes the jiao and fen. Both split the integer part into
 * groups of four digits, because 万, 亿 and 兆 step by ten thousand, and both return an empty string
 * for infinity and NaN. chnNumber99 is a separate table lookup.
 */
#include "kchinesenum.h"
#include "kconvert.h"
#include "kfiguretext.h"
#include <cmath>

namespace {

const QString &lowerDigits()
{
    static const QString s = QStringLiteral("零一二三四五六七八九");
    return s;
}

const QString &capitalDigits()
{
    static const QString s = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    return s;
}

// The canonical text writes large and tiny values with an exponent; spell those out in plain
// digits so that every character below is a digit or the point.
QString plainNumberText(const QString &text)
{
    const int e = text.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive);
    if (e < 0)
        return text;
    const QString mantissa = text.left(e);
    const int exponent = text.midRef(e + 1).toInt();
    const int point = mantissa.indexOf(QLatin1Char('.'));
    QString digits = mantissa;
    if (point >= 0)
        digits.remove(point, 1);
    // The point's place counted in mantissa digits, then moved by the exponent. 1.5e-007 has
    // digits 15 and 1 - 7 = -6, so six zeros follow "0." and the text is 0.00000015; 1.5e+015
    // gives 16, so fourteen zeros are added after 15.
    const int pointAt = (point >= 0 ? point : mantissa.size()) + exponent;
    if (pointAt <= 0)
        return QStringLiteral("0.") + QString(-pointAt, QLatin1Char('0')) + digits;
    if (pointAt >= digits.size())
        return digits + QString(pointAt - digits.size(), QLatin1Char('0'));
    return digits.left(pointAt) + QLatin1Char('.') + digits.mid(pointAt);
}

// One group of up to four digits (most significant first) in capital digits and units; a zero
// before a non-zero digit gives one "零".
QString capitalGroup(const QStringRef &digits, const QString &units)
{
    QString out;
    bool zero = false;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        const int d = digits.at(i).unicode() - '0';
        if (d == 0) {
            // Zeros are only remembered until a later digit needs one, so trailing zeros leave
            // nothing: 1200 gives 壹仟贰佰. A group with only zeros comes back empty, which rmbText
            // tests for.
            zero = true;
            continue;
        }
        if (zero)
            out.append(capitalDigits().at(0));
        out.append(capitalDigits().at(d));
        // The last digit has unit index 0 and the one before it 1, so the same loop serves integer
        // groups with 币拾佰仟 and decimals with 分角: 34 becomes 叁角肆分.
        out.append(units.at(n - 1 - i));
        zero = false;
    }
    out.remove(QChar(0x5E01)); // the units placeholder "币"
    return out;
}

} // namespace

QString chnNumText(double value)
{
    if (!std::isfinite(value))
        return QString();
    QString text = plainNumberText(floatToStr(value));
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative)
        text.remove(0, 1);
    const int point = text.indexOf(QLatin1Char('.'));
    const int intLen = point >= 0 ? point : text.size();

    static const QString units[] = {QString(), QStringLiteral("十"), QStringLiteral("百"), QStringLiteral("千")};
    static const QString groupNames[] = {QString(), QStringLiteral("万"), QStringLiteral("亿"), QStringLiteral("兆")};
    const QChar zeroChar = lowerDigits().at(0);

    QString result;
    // Means that the last digit looked at was zero, and carries over from group to group, which
    // keeps a run of zeros to a single 零. It starts as true so that zeros at the end of the number
    // write nothing.
    bool zero = true;
    // Groups of four digits from the units upward; groups above the fourth are not written.
    for (int g = 0; g * 4 < intLen && g < 4; ++g) {
        QString groupText;
        for (int k = 0; k < 4; ++k) {
            const int at = intLen - 1 - (g * 4 + k);
            if (at < 0)
                break;
            const int d = text.at(at).unicode() - '0';
            if (d == 0) {
                if (!zero && k != 0)
                    groupText.prepend(zeroChar);
                zero = true;
            } else {
                groupText.prepend(lowerDigits().at(d) + units[k]);
                zero = false;
            }
        }
        // A group with only zeros gets no name, but needs one 零 when lower digits follow:
        // 100005000 gives 一亿零五千.
        if (!groupText.isEmpty())
            result.prepend(groupText + groupNames[g]);
        else if (!result.isEmpty() && !result.startsWith(zeroChar))
            result.prepend(zeroChar);
    }
    if (point >= 0) {
        result.append(QStringLiteral("点"));
        for (int i = point + 1; i < text.size(); ++i)
            result.append(lowerDigits().at(text.at(i).unicode() - '0'));
    }
    if (result.isEmpty())
        result = zeroChar;
    // Only a leading 一十 is shortened, so 12 reads 十二 while 112 keeps 一百一十二.
    if (result.startsWith(QStringLiteral("一十")))
        result.remove(0, 1);
    if (result.startsWith(QStringLiteral("点")))
        result.prepend(zeroChar);
    if (negative)
        result.prepend(QStringLiteral("负"));
    return result;
}

QString rmbText(double amount)
{
    if (!std::isfinite(amount))
        return QString();
    if (std::fabs(amount) < 1e-12)
        return QStringLiteral("零元整");
    const QString prefix = amount < 1e-12 ? QStringLiteral("负") : QString();
    const QString text = figureText(std::fabs(amount), 2);
    const int point = text.indexOf(QLatin1Char('.'));
    const int intLen = point >= 0 ? point : text.size();

    static const QString units = QStringLiteral("币拾佰仟");
    static const QString groupNames = QStringLiteral("元万亿兆");
    QString integerText;
    const int groups = (intLen + 3) / 4;
    int start = 0;
    for (int k = groups - 1; k >= 0; --k) {
        // The leftmost group takes what the full groups leave over: for 12345 with k = 1 that is 5
        // - 0 - 4 = 1 digit, then four digits for k = 0.
        const int len = intLen - start - 4 * k;
        const QString groupText = capitalGroup(text.midRef(start, len), units);
        start += len;
        // A number ending in four zeros still names its yuan.
        if (!groupText.isEmpty() || (k == 0 && groups > 1)) {
            integerText.append(groupText);
            if (k < groupNames.size())
                integerText.append(groupNames.at(k));
        }
    }
    QString decimalText = point >= 0 ? capitalGroup(text.midRef(point + 1, 2), QStringLiteral("分角")) : QString();
    if (decimalText.isEmpty())
        decimalText = QStringLiteral("整");
    return prefix + integerText + decimalText;
}

QString chnNumber99(int n)
{
    if (n < 1 || n > 99)
        return QString();
    static const QString tens[] = {QString(), QStringLiteral("十"), QStringLiteral("二十"), QStringLiteral("三十"),
                                   QStringLiteral("四十"), QStringLiteral("五十"), QStringLiteral("六十"),
                                   QStringLiteral("七十"), QStringLiteral("八十"), QStringLiteral("九十")};
    const int units = n % 10;
    return tens[n / 10] + (units ? QString(lowerDigits().at(units)) : QString());
}
