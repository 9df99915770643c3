// The one reading of a typed figure that the fields of the roads share: each text the issue's
// users typed, taken as the figure it names or refused with the fault.
#include "kvncommon/kvnfigureentry.h"

#include <gtest/gtest.h>

namespace kvnfigureentry_test {

using kfigureentry::Fault;

TEST(FieldsKeepWhatIsTyped, OneRuleReadsEveryTypedFigure)
{
    const kfigureentry::Rule area = kfigureentry::areaRule();
    const kfigureentry::Rule floor = kfigureentry::areaRule(true);
    // Three digits before the point and four after it, with zero taken: "1000" is too large here
    // though an area takes it.
    const kfigureentry::Rule rate{3, 4, true, false};
    struct Case {
        const char *typed;
        kfigureentry::Rule rule;
        Fault fault;
        // A refused row expects 0 here, so a refused entry never carries a half-read figure.
        double value;
        const char *text;
    };
    // The rows also fix which fault wins when several could apply. "-0.000" is Zero, not Negative;
    // "1e309" is Exponent although it is beyond a double; ",5" is NotANumber because its comma has
    // no digit before it, while "1,5" is Grouped. Zeros at the end do not count as decimals:
    // "12.3450000" has seven typed but three that matter, so it is taken, and "12.3456" is
    // refused.
    const Case cases[] = {
        {"120", area, Fault::None, 120, "120"},
        {" 1800.25 ", area, Fault::None, 1800.25, "1800.25"},
        {"12.50", area, Fault::None, 12.5, "12.50"},
        {"0.5", area, Fault::None, 0.5, "0.5"},
        {"012", area, Fault::LeadingZero, 0, "012"},
        {"00.5", area, Fault::LeadingZero, 0, "00.5"},
        {"1.", area, Fault::NotANumber, 0, "1."},
        {".5", area, Fault::NotANumber, 0, ".5"},
        {"+7", area, Fault::NotANumber, 0, "+7"},
        {"", area, Fault::Empty, 0, ""},
        {"   ", area, Fault::Empty, 0, ""},
        {"-1", area, Fault::Negative, 0, "-1"},
        {"-500", floor, Fault::Negative, 0, "-500"},
        {"0", area, Fault::Zero, 0, "0"},
        {"-0.000", area, Fault::Zero, 0, "-0.000"},
        {"0", floor, Fault::None, 0, "0"},
        {"1e3", area, Fault::Exponent, 0, "1e3"},
        {"1e15", area, Fault::Exponent, 0, "1e15"},
        {"1e309", area, Fault::Exponent, 0, "1e309"},
        {"2.5E-3", rate, Fault::Exponent, 0, "2.5E-3"},
        {"1,000", area, Fault::Grouped, 0, "1,000"},
        {"1,5", area, Fault::Grouped, 0, "1,5"},
        {",5", area, Fault::NotANumber, 0, ",5"},
        {"abc", area, Fault::NotANumber, 0, "abc"},
        {"7a.5", area, Fault::NotANumber, 0, "7a.5"},
        {"1.2.3", area, Fault::NotANumber, 0, "1.2.3"},
        {".", area, Fault::NotANumber, 0, "."},
        {"inf", area, Fault::NotANumber, 0, "inf"},
        {"nan", area, Fault::NotANumber, 0, "nan"},
        {"12 m2", area, Fault::NotANumber, 0, "12 m2"},
        // Nine digits before the point are the most an area takes, three after it.
        {"999999999.999", area, Fault::None, 999999999.999, "999999999.999"},
        {"999999999", area, Fault::None, 999999999, "999999999"},
        {"1000000000", area, Fault::TooLarge, 0, "1000000000"},
        {"1000000000000000", area, Fault::TooLarge, 0, "1000000000000000"},
        {"100000000000000000000", floor, Fault::TooLarge, 0, "100000000000000000000"},
        {"12.3456", area, Fault::TooManyDecimals, 0, "12.3456"},
        {"12.3450000", area, Fault::None, 12.345, "12.3450000"},
        {"2.5", rate, Fault::None, 2.5, "2.5"},
        {"0", rate, Fault::None, 0, "0"},
        {"1000", rate, Fault::TooLarge, 0, "1000"},
    };
    for (const Case &c : cases) {
        const kfigureentry::Entry entry = kfigureentry::read(QString::fromUtf8(c.typed), c.rule);
        // Compared as int so that a failure prints the fault's number.
        EXPECT_EQ(int(entry.fault), int(c.fault)) << c.typed;
        // Equality is exact: the figure read must be the same double the compiler makes of the
        // literal.
        EXPECT_EQ(entry.value, c.value) << c.typed;
        // The text is kept for refused entries too, since the message quotes it; only the blanks
        // around it are gone.
        EXPECT_EQ(entry.text, QString::fromUtf8(c.text)) << c.typed;
        EXPECT_EQ(entry.accepted(), c.fault == Fault::None) << c.typed;
        // A reason must exist for each fault and be empty for an accepted entry, so callers may
        // test either.
        EXPECT_EQ(kfigureentry::faultText(entry, QStringLiteral("建筑面积"), c.rule).isEmpty(), c.fault == Fault::None) << c.typed;
    }

    // Full-width digits, point and signs are the figures they read as; a full-width space is a blank.
    const struct {
        // UTF-16 literals, read back with fromUtf16, hold the full-width characters. The cases go
        // through the same faults as their ASCII twins: a full-width minus is Negative, a
        // full-width comma Grouped.
        const char16_t *typed;
        Fault fault;
        double value;
    } wide[] = {{u"１２０", Fault::None, 120},       {u"\u3000１２．５\u3000", Fault::None, 12.5},
                {u"－１", Fault::Negative, 0},        {u"１，０００", Fault::Grouped, 0},
                {u"１ｅ３", Fault::Exponent, 0},      {u"一百", Fault::NotANumber, 0}};
    for (const auto &w : wide) {
        const kfigureentry::Entry entry = kfigureentry::read(QString::fromUtf16(w.typed), area);
        EXPECT_EQ(int(entry.fault), int(w.fault)) << QString::fromUtf16(w.typed).toStdString();
        EXPECT_EQ(entry.value, w.value) << QString::fromUtf16(w.typed).toStdString();
    }
}

TEST(FieldsKeepWhatIsTyped, TheReasonNamesTheFieldTheTextAndTheLimit)
{
    const kfigureentry::Rule area = kfigureentry::areaRule();
    // Reads and words the text with the same rule; the limits in the message come from the rule
    // passed to faultText, not from the entry. Of the reasons below, only the one for a figure too
    // large shows the unit.
    const auto why = [&](const char *typed) {
        return kfigureentry::faultText(kfigureentry::read(QString::fromUtf8(typed), area), QStringLiteral("建筑面积"), area,
                                       QStringLiteral("m2"));
    };
    EXPECT_EQ(why("-1"), QStringLiteral("建筑面积“-1”是负数，建筑面积不能为负数"));
    EXPECT_EQ(why("0"), QStringLiteral("建筑面积“0”为 0，建筑面积须大于 0"));
    // Sixteen digits stand against nine allowed; the limit quoted is nine nines, the point and
    // three nines, with the unit directly after it.
    EXPECT_EQ(why("1000000000000000"), QStringLiteral("建筑面积“1000000000000000”过大，可计算的最大值为 999999999.999m2"));
    EXPECT_EQ(why("12.3456"), QStringLiteral("建筑面积“12.3456”的小数多于 3 位，最多填写 3 位小数"));
    EXPECT_EQ(why("1e3"), QStringLiteral("建筑面积“1e3”是带指数的写法，请直接写出数字，只用数字和小数点"));
    EXPECT_EQ(why("1,000"), QStringLiteral("建筑面积“1,000”中有逗号，请不带千位分隔符填写，小数点用“.”"));
    EXPECT_EQ(why("012"), QStringLiteral("建筑面积“012”以 0 开头，请去掉数字开头多余的 0"));
    EXPECT_EQ(why("abc"), QStringLiteral("建筑面积“abc”不是数字，请只填写数字和小数点"));
    // The same refusal as two separate lines, which faultText joins with a full-width comma.
    EXPECT_EQ(kfigureentry::faultLines(kfigureentry::read(QStringLiteral("-1"), area), QStringLiteral("建筑面积"), area),
              (QStringList{QStringLiteral("建筑面积“-1”是负数"), QStringLiteral("建筑面积不能为负数")}));
    // A pasted page of text is named by its start, shortened visibly.
    const QString pasted = QString(500, QLatin1Char('x'));
    // Of the 500 letters sixteen are quoted, and the ellipsis inside the quotation marks shows
    // that the text was cut.
    EXPECT_EQ(kfigureentry::faultText(kfigureentry::read(pasted, area), QStringLiteral("建筑面积"), area),
              QStringLiteral("建筑面积“xxxxxxxxxxxxxxxx…”不是数字，请只填写数字和小数点"));
    // Sixteen columns, a Chinese character taking two: eight of them.
    EXPECT_EQ(kfigureentry::faultLines(kfigureentry::read(QStringLiteral("约一千二百平方米，见图纸说明"), area), QStringLiteral("面积"), area)
                  .value(0),
              QStringLiteral("面积“约一千二百平方米…”不是数字"));
    // With no decimals the limit ends without a point: "999", not "999.".
    EXPECT_EQ(kfigureentry::largestText(kfigureentry::Rule{3, 0, true, false}), QStringLiteral("999"));
}

// A figure typed with an exponent is shown in digits, exactly; any other text as it is.
TEST(FieldsKeepWhatIsTyped, AnExponentIsWrittenOutInDigits)
{
    // The point is moved within the text, as "12.34e1" becomes "123.4", and the digits must
    // survive exactly: "123456789012345678e2" has more digits than a double can hold. ".5e2" and
    // "1.e2" are written out although read refuses ".5" and "1.". A plus sign goes, and so does
    // the minus of a zero. "e5" has no figure before the exponent and "1e" none after it, so both
    // come back untouched, as does "1e99999", whose digits would fill pages.
    const struct {
        const char16_t *typed;
        const char16_t *shown;
    } cases[] = {
        {u"1e15", u"1000000000000000"}, {u"1e1", u"10"},         {u"1.5e3", u"1500"},    {u"-2.5E-3", u"-0.0025"},
        {u"12.34e1", u"123.4"},          {u"0.5e0", u"0.5"},      {u"5e-1", u"0.5"},     {u".5e2", u"50"},
        {u"1.e2", u"100"},               {u"0e5", u"0"},          {u"-0e1", u"0"},       {u"+7e1", u"70"},
        {u"１ｅ３", u"1000"},            {u"123456789012345678e2", u"12345678901234567800"},
        {u"1e-46", u"0.0000000000000000000000000000000000000000000001"},
        {u"1200", u"1200"},              {u"abc", u"abc"},        {u"e5", u"e5"},        {u"1e", u"1e"},
        {u"1e99999", u"1e99999"},        {u"", u""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(kfigureentry::withoutExponent(QString::fromUtf16(c.typed)), QString::fromUtf16(c.shown))
            << QString::fromUtf16(c.typed).toStdString();
}

} // namespace kvnfigureentry_test
