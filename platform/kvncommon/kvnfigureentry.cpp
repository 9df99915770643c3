/*
 * Reads a typed figure into a number under a Rule, and words the reason when it is refused. read
 * turns full-width characters into ASCII, checks the form, then the limits, and leaves text, fault
 * and value in an Entry; the value is set just when the fault is None. The fault functions take
 * that Entry afterwards and should get the same Rule, since they quote its limits. withoutExponent
 * works apart from this and rewrites an exponent figure in plain digits.
 */
#include "kvnfigureentry.h"

#include <QRegularExpression>
#include <QStringList>

namespace kfigureentry {

namespace {

// Full-width digits, point, signs, comma and exponent letter as an input method types them.
QString asciiTwins(const QString &typed)
{
    QString text = typed.trimmed();
    for (QChar &c : text) {
        // The full-width digits are consecutive, so 0xFF13 gives '0' + 3, that is "3". The
        // mathematical minus 0x2212 also counts as a minus.
        const ushort u = c.unicode();
        if (u >= 0xFF10 && u <= 0xFF19)
            c = QLatin1Char(char('0' + (u - 0xFF10)));
        else if (u == 0xFF0E)
            c = QLatin1Char('.');
        else if (u == 0xFF0D || u == 0x2212)
            c = QLatin1Char('-');
        else if (u == 0xFF0B)
            c = QLatin1Char('+');
        else if (u == 0xFF0C)
            c = QLatin1Char(',');
        else if (u == 0xFF45)
            c = QLatin1Char('e');
        else if (u == 0xFF25)
            c = QLatin1Char('E');
    }
    return text;
}

// Digits are needed on both sides of a point, and a plus sign isn't accepted: "5.", ".5" and "+5"
// are not plain.
const QRegularExpression &plainPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^(-?)(\\d+)(?:\\.(\\d+))?$"));
    return pattern;
}

// Looser than the plain pattern, as it also takes "+", "5.e3" and ".5e3"; it just selects which
// fault is reported.
const QRegularExpression &exponentPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)[eE][+-]?\\d+$"));
    return pattern;
}

bool isPlain(const QString &text) { return plainPattern().match(text).hasMatch(); }

QString shownTyped(const QString &text)
{
    // Room for the line in a message box: a pasted page is named by its start, in columns (a
    // Chinese character takes two).
    constexpr int kShownColumns = 16;
    int columns = 0;
    for (int i = 0; i < text.size(); ++i) {
        // Characters from 0x2E80 up count as two columns. Eight Chinese characters fill the 16,
        // and a ninth cuts the text after the eighth.
        columns += text.at(i).unicode() < 0x2E80 ? 1 : 2;
        if (columns > kShownColumns)
            return text.left(i) + QStringLiteral("…");
    }
    return text;
}

} // namespace

// The text is kept in the entry even when it is refused, so that the messages can quote it.
Entry read(const QString &typed, const Rule &rule)
{
    Entry entry;
    entry.text = asciiTwins(typed);
    const QString &text = entry.text;
    if (text.isEmpty()) {
        entry.fault = Fault::Empty;
        return entry;
    }
    const QRegularExpressionMatch m = plainPattern().match(text);
    if (!isPlain(text)) {
        // Tells apart the texts that aren't plain. "1,234" is Grouped because it is plain once the
        // commas are gone; where the commas stand isn't checked, so "1,2" is Grouped too, while
        // ",5" is NotANumber.
        if (exponentPattern().match(text).hasMatch())
            entry.fault = Fault::Exponent;
        else if (text.contains(QLatin1Char(',')) && text.at(0) != QLatin1Char(',') &&
                 isPlain(QString(text).remove(QLatin1Char(','))))
            entry.fault = Fault::Grouped;
        else
            entry.fault = Fault::NotANumber;
        return entry;
    }
    const bool minus = m.captured(1) == QLatin1String("-");
    // A single 0 before the point is normal, so "0.5" passes and "007" doesn't.
    const bool leadingZero = m.captured(2).size() > 1 && m.captured(2).startsWith(QLatin1Char('0'));
    QString whole = m.captured(2);
    QString decimals = m.captured(3);
    // Zeros that carry no value don't count against the limits: "12.500" has one decimal, and
    // "0.5" has no integer digits.
    while (whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    while (decimals.endsWith(QLatin1Char('0')))
        decimals.chop(1);
    const bool zero = whole.isEmpty() && decimals.isEmpty();
    // The first fault that applies is the one reported. With negatives refused, "-007" is Negative
    // and not LeadingZero. "-0" is never Negative, and "00" is Zero where zero is refused but
    // LeadingZero where it is allowed.
    if (minus && !zero && !rule.negativeAllowed)
        entry.fault = Fault::Negative;
    else if (zero && !rule.zeroAllowed)
        entry.fault = Fault::Zero;
    else if (leadingZero)
        entry.fault = Fault::LeadingZero;
    else if (whole.size() > rule.integerDigits)
        entry.fault = Fault::TooLarge;
    else if (decimals.size() > rule.decimals)
        entry.fault = Fault::TooManyDecimals;
    else
        entry.fault = Fault::None;
    // Zero is set directly, because converting "-0" would give a negative zero.
    if (entry.fault == Fault::None)
        entry.value = zero ? 0.0 : text.toDouble();
    return entry;
}

// Answers the typed text itself, untrimmed and unconverted, whenever it can't be rewritten. The
// work is done on digits and not through a double, so no digit is rounded away.
QString withoutExponent(const QString &typed)
{
    const QString text = asciiTwins(typed);
    static const QRegularExpression pattern(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?[eE]([+-]?\\d+)$"));
    const QRegularExpressionMatch m = pattern.match(text);
    // The pattern also matches a text such as "e5", which has no digits to move a point in.
    if (!m.hasMatch() || (m.captured(2) + m.captured(3)).isEmpty())
        return typed;
    bool ok = false;
    const int exponent = m.captured(4).toInt(&ok);
    // An exponent of thousands of digits is no figure to write out.
    constexpr int kWidestExponent = 400;
    if (!ok || exponent > kWidestExponent || exponent < -kWidestExponent)
        return typed;
    // The digits with the point moved: d1d2d3 with the point after `point` of them.
    QString digits = m.captured(2) + m.captured(3);
    int point = m.captured(2).size() + exponent;
    // For "1.25e-3" the digits are 125 and the point is 1 - 3 = -2; three zeros go in front,
    // giving 000125 with the point after the first, so 0.00125.
    if (point <= 0) {
        digits.prepend(QString(1 - point, QLatin1Char('0')));
        point = 1;
    } else if (point > digits.size()) {
        // For "1.5e3" the digits are 15 and the point is 4, so two zeros are added: 1500.
        digits.append(QString(point - digits.size(), QLatin1Char('0')));
    }
    QString whole = digits.left(point);
    QString decimals = digits.mid(point);
    // Stops at one digit so that a 0 remains before the point.
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    while (decimals.endsWith(QLatin1Char('0')))
        decimals.chop(1);
    const bool zero = whole == QLatin1String("0") && decimals.isEmpty();
    // A plus sign is dropped and zero loses its minus, so the result fits the plain pattern.
    const QString sign = m.captured(1) == QLatin1String("-") && !zero ? QStringLiteral("-") : QString();
    return sign + whole + (decimals.isEmpty() ? QString() : QLatin1Char('.') + decimals);
}

// Three integer digits and two decimals give "999.99".
QString largestText(const Rule &rule)
{
    QString text(qMax(1, rule.integerDigits), QLatin1Char('9'));
    if (rule.decimals > 0)
        text += QLatin1Char('.') + QString(rule.decimals, QLatin1Char('9'));
    return text;
}

// The first line says what is wrong and the second, where there is one, what to do. No fault gives
// an empty list, which faultText turns into an empty text.
QStringList faultLines(const Entry &entry, const QString &what, const Rule &rule, const QString &unit)
{
    const QString typed = shownTyped(entry.text);
    switch (entry.fault) {
    case Fault::None: return {};
    case Fault::Empty: return {QStringLiteral("请填写%1").arg(what)};
    // Both values go in with one arg call, so a "%2" inside the first isn't taken for a marker.
    case Fault::NotANumber: return {QStringLiteral("%1“%2”不是数字").arg(what, typed), QStringLiteral("请只填写数字和小数点")};
    case Fault::Exponent:
        return {QStringLiteral("%1“%2”是带指数的写法").arg(what, typed), QStringLiteral("请直接写出数字，只用数字和小数点")};
    case Fault::Grouped:
        return {QStringLiteral("%1“%2”中有逗号").arg(what, typed), QStringLiteral("请不带千位分隔符填写，小数点用“.”")};
    case Fault::LeadingZero:
        return {QStringLiteral("%1“%2”以 0 开头").arg(what, typed), QStringLiteral("请去掉数字开头多余的 0")};
    case Fault::Negative: return {QStringLiteral("%1“%2”是负数").arg(what, typed), QStringLiteral("%1不能为负数").arg(what)};
    case Fault::Zero: return {QStringLiteral("%1“%2”为 0").arg(what, typed), QStringLiteral("%1须大于 0").arg(what)};
    case Fault::TooLarge:
        return {QStringLiteral("%1“%2”过大").arg(what, typed), QStringLiteral("可计算的最大值为 %1%2").arg(largestText(rule), unit)};
    case Fault::TooManyDecimals:
        return {QStringLiteral("%1“%2”的小数多于 %3 位").arg(what, typed).arg(rule.decimals),
                QStringLiteral("最多填写 %1 位小数").arg(rule.decimals)};
    }
    return {};
}

QString faultText(const Entry &entry, const QString &what, const Rule &rule, const QString &unit)
{
    return faultLines(entry, what, rule, unit).join(QStringLiteral("，"));
}

// Fixed texts that need neither the Rule nor the typed figure; a new Fault needs a case here and
// in faultLines, or it yields no message.
QString shortFaultText(const Entry &entry)
{
    switch (entry.fault) {
    case Fault::None: return QString();
    case Fault::Empty: return QStringLiteral("信息缺失");
    case Fault::NotANumber: return QStringLiteral("不是数字");
    case Fault::Exponent: return QStringLiteral("请不用指数");
    case Fault::Grouped: return QStringLiteral("请不用逗号");
    case Fault::LeadingZero: return QStringLiteral("请去掉开头的0");
    case Fault::Negative: return QStringLiteral("不能为负数");
    case Fault::Zero: return QStringLiteral("须大于0");
    case Fault::TooLarge: return QStringLiteral("超出范围");
    case Fault::TooManyDecimals: return QStringLiteral("小数位过多");
    }
    return QString();
}

} // namespace kfigureentry
