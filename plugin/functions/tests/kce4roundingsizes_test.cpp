// Rounding at every size: RoundValue, KCE4FormatFloat and KCE4FRound against figures worked out
// by hand in python3's exact fractions from the decimal figures typed (quantities, rates, areas),
// never from the doubles the plug-in computes with.
#include "framework/kce4registration.h"
#include "framework/tests/kce4testengine.h"
#include "functions/kce4miscfunctions.h"
#include "model/kce4modelutils.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

namespace kce4roundingsizes_test {

using namespace kce4test;

// A figure as the plug-in computes it, beside the same figure in exact fractions (python3) and as
// the expression language writes it.
struct Figure {
    QString exact;
    QString expression;
    double value;
};

Figure typed(const QString &text)
{
    // A whole number is written as a float in a formula, as the functions take floats.
    const bool whole = !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'));
    return {QStringLiteral("F('%1')").arg(text), whole ? text + QStringLiteral(".0") : text,
            std::strtod(text.toLatin1().constData(), nullptr)};
}

Figure times(const Figure &a, const Figure &b)
{
    return {QStringLiteral("(%1*%2)").arg(a.exact, b.exact), QStringLiteral("(%1 * %2)").arg(a.expression, b.expression),
            a.value * b.value};
}

Figure plus(const Figure &a, const Figure &b)
{
    return {QStringLiteral("(%1+%2)").arg(a.exact, b.exact), QStringLiteral("(%1 + %2)").arg(a.expression, b.expression),
            a.value + b.value};
}

Figure over(const Figure &a, const Figure &b)
{
    return {QStringLiteral("(%1/%2)").arg(a.exact, b.exact), QStringLiteral("(%1 / %2)").arg(a.expression, b.expression),
            a.value / b.value};
}

struct Case {
    int digits;
    Figure figure;
    bool fround = false; // KCE4FRound's figure rather than KCE4FormatFloat's text
};

// Each case's figure rounded half away from zero by hand, as a text with exactly that many
// decimals, from python3's fractions.
QStringList byHand(const std::vector<Case> &cases, QString *error)
{
    const char *script = "import sys, math\n"
                         "from fractions import Fraction as F\n"
                         "for line in sys.stdin:\n"
                         "    d, e = line.rstrip('\\n').split('\\t')\n"
                         "    d = int(d)\n"
                         "    x = eval(e)\n"
                         "    u = math.floor(abs(x) * 10 ** d + F(1, 2))\n"
                         "    s = str(u).rjust(d + 1, '0')\n"
                         "    t = s[:len(s) - d] + '.' + s[len(s) - d:] if d else s\n"
                         "    print('-' + t if x < 0 and u else t)\n";
    QByteArray input;
    for (const Case &c : cases)
        input += QByteArray::number(c.digits) + '\t' + c.figure.exact.toLatin1() + '\n';
    QProcess python;
    python.start(QStringLiteral(KTB_PYTHON3), {QStringLiteral("-c"), QString::fromLatin1(script)});
    python.write(input);
    python.closeWriteChannel();
    if (!python.waitForFinished(120000) || python.exitCode() != 0) {
        *error = QString::fromUtf8(python.readAllStandardError());
        return {};
    }
    return QString::fromLatin1(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

struct Draw {
    std::mt19937_64 random{20270103};
    int below(int n) { return int(random() % unsigned(n)); }
    // A figure of `decimals` decimals below 10^whole, log-uniform over its sizes.
    Figure decimal(int whole, int decimals)
    {
        const double e = std::ldexp(double(random() >> 11), -53) * (whole + decimals);
        const long long m = std::max(1LL, (long long)std::floor(std::pow(10.0, e)));
        QString text = QString::number(m).rightJustified(decimals + 1, QLatin1Char('0'));
        if (decimals > 0)
            text.insert(text.size() - decimals, QLatin1Char('.'));
        return typed(text);
    }
};

std::vector<Case> casesOfEverySize()
{
    std::vector<Case> cases;
    // Figures as typed: halves at the first dropped digit, and just below and above them, from
    // thousandths to 10^15, at every digit count.
    const char *written[] = {
        "1.005",         "2.675",          "-2.675",          "0.125",           "1.0049",
        "1e12",          "1000000000000.005", "999999999.99995", "543210987.00005", "68719476736.005",
        "-68719476736.005", "123456789.12345", "1234567.895",   "0.0000000049",    "0.00000000500",
        "4503599627370.495", "450359962737.0495", "99999999.9999995", "0.1", "0.3",
    };
    for (const char *text : written)
        for (int digits = 0; digits <= 8; ++digits)
            cases.push_back({digits, typed(QString::fromLatin1(text))});
    Draw draw;
    // Typed figures of up to 15 significant digits at every size, a half at a kept place half the time.
    for (int i = 0; i < 4000; ++i) {
        const int decimals = draw.below(9);
        Figure f = draw.decimal(15 - decimals, decimals);
        if (i % 2 == 0) {
            QString text = f.expression;
            text[text.size() - 1] = QLatin1Char('5');
            f = typed(text);
        }
        if (i % 3 == 0)
            f = typed(QLatin1Char('-') + f.expression);
        cases.push_back({draw.below(9), f});
    }
    // The products the plug-in rounds: a quantity of 0 to 3 decimals times a rate or norm amount of
    // 0 to 2, up to 9,999.999 x 9,999.99, to as many as 5 decimals (a norm quantity's precision):
    // further places of such a figure are below what its computation resolves.
    auto product = [&draw]() { return times(draw.decimal(4, draw.below(4)), draw.decimal(4, draw.below(3))); };
    for (int i = 0; i < 20000; ++i)
        cases.push_back({draw.below(6), product()});
    // Sums of two to five such products (cost items merged).
    for (int i = 0; i < 5000; ++i) {
        Figure sum = product();
        for (int j = 1 + i % 4; j > 0; --j)
            sum = plus(sum, product());
        cases.push_back({draw.below(6), sum});
    }
    // Per unit of the bill's quantity: a rounded amount over a quantity of 3 decimals, and a sum of
    // small products over an area of 2 (a quotient is no decimal figure: these sizes keep every one
    // that is no half farther from it than the doubles can blur, see RoundingAsByHand).
    for (int i = 0; i < 5000; ++i) {
        cases.push_back({draw.below(3), over(draw.decimal(5, 2), draw.decimal(4, 3))});
        Figure sum = times(draw.decimal(2, 3), draw.decimal(1, 2));
        for (int j = 1 + i % 4; j > 0; --j)
            sum = plus(sum, times(draw.decimal(2, 3), draw.decimal(1, 2)));
        cases.push_back({draw.below(3), over(sum, draw.decimal(3, 2))});
    }
    return cases;
}

TEST(PluginRoundingAtEverySize, RoundValueAndFormatFloatRoundTypedAndComputedFiguresAsByHand)
{
    const std::vector<Case> cases = casesOfEverySize();
    QString error;
    const QStringList expected = byHand(cases, &error);
    ASSERT_EQ(expected.size(), int(cases.size())) << error.toStdString();
    int failures = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        const QString &figure = expected[int(i)];
        const double rounded = RoundValue(c.digits, 1e-12, c.figure.value);
        const QString printed = KCE4FormatFloatText(c.digits, c.figure.value);
        // The double nearest the decimal figure (strtod rounds correctly).
        const double nearest = std::strtod(figure.toLatin1().constData(), nullptr);
        if ((rounded != nearest || printed != figure) && ++failures <= 10)
            ADD_FAILURE() << "RoundValue(" << c.digits << ", " << c.figure.expression.toStdString() << " = "
                          << QString::number(c.figure.value, 'g', 17).toStdString() << ") = "
                          << QString::number(rounded, 'g', 17).toStdString() << ", prints " << printed.toStdString()
                          << "; by hand " << figure.toStdString();
    }
    EXPECT_EQ(failures, 0) << "of " << cases.size();
}

// The functions as a fee formula calls them, over the product of a record's quantity and a rate
// (a formula of constants alone is folded through their text, so the quantity is a field).
TEST(PluginRoundingAtEverySize, FormatFloatAndFRoundOfComputedProductsInAFormula)
{
    struct Line {
        Figure quantity, rate;
    };
    std::vector<Line> lines;
    const char *const pairs[][2] = {{"0.10", "0.35"}, {"0.05", "2.30"}, {"0.06", "2.75"}, {"3.3", "0.15"}, {"1.5", "12.35"}};
    for (const auto &pair : pairs)
        lines.push_back({typed(QString::fromLatin1(pair[0])), typed(QString::fromLatin1(pair[1]))});
    Draw draw;
    for (int i = 0; i < 1500; ++i)
        lines.push_back({draw.decimal(4, draw.below(4)), draw.decimal(4, draw.below(3))});
    // A third of the quantities negative (a deduction): their halves go away from zero too.
    for (size_t i = 5; i < lines.size(); i += 3)
        lines[i].quantity = typed(QLatin1Char('-') + lines[i].quantity.expression);
    // Each line at 2 places and at 0 to 4, through both functions.
    std::vector<Case> cases;
    for (size_t i = 0; i < lines.size(); ++i) {
        const int digits = i < 5 ? 2 : int(i % 5);
        const Figure product = times(lines[i].quantity, lines[i].rate);
        cases.push_back({digits, product, false});
        cases.push_back({digits, product, true});
    }
    QString error;
    const QStringList expected = byHand(cases, &error);
    ASSERT_EQ(expected.size(), int(cases.size())) << error.toStdString();

    TIntf<IKXPEngine> engine = newExpressionEngine();
    kce4::RegisterFunctions(engine.get(), KCE4Build::MultiRegion);
    int failures = 0;
    {
        Sheet sheet(engine.get());
        for (size_t i = 0; i < cases.size(); ++i) {
            const Case &c = cases[i];
            const Line &line = lines[i / 2];
            sheet.record->setAsFloat(QStringLiteral("Qty"), line.quantity.value);
            const QString product = QStringLiteral("Qty * ") + line.rate.expression;
            const QString formula = c.fround ? QStringLiteral("KCE4FRound(%1, %2)").arg(product).arg(c.digits)
                                           : QStringLiteral("KCE4FormatFloat(%1, %2)").arg(c.digits).arg(product);
            TIntf<IKXPData> result = sheet.eval(formula);
            // KCE4FRound's figure is the double nearest the figure by hand.
            const QString got = c.fround ? QString::number(result->asFloat(), 'g', 17) : result->asString();
            const bool right = c.fround ? result->asFloat() == std::strtod(expected[int(i)].toLatin1().constData(), nullptr)
                                      : got == expected[int(i)];
            if (!right && ++failures <= 10)
                ADD_FAILURE() << formula.toStdString() << " with Qty " << line.quantity.expression.toStdString()
                              << " gives " << got.toStdString() << "; by hand " << expected[int(i)].toStdString();
        }
    }
    kce4::UnRegisterFunctions(engine.get());
    EXPECT_EQ(failures, 0) << "of " << cases.size();
}

TEST(PluginRoundingAtEverySize, LargeFiguresGainNoDigitAndFRoundKeepsItsCent)
{
    // 10^12 has no cents to show; 5.4e8 + 0.00004 to 4 digits stays 540000000.0000 (the old
    // nudge of 512 units in the last place added 0.0001 there).
    EXPECT_EQ(RoundValue(2, 1e-12, 1e12), 1e12);
    EXPECT_EQ(KCE4FormatFloatText(2, 1e12), QStringLiteral("1000000000000.00"));
    EXPECT_EQ(RoundValue(4, 1e-12, 540000000.00004), 540000000.0);
    EXPECT_EQ(RoundValue(2, 1e-12, 69000000000.004), 69000000000.0);
    // 10000000.005 is stored as 10000000.00499999895...: its text's half still goes up.
    EXPECT_EQ(RoundValue(2, 1e-12, 10000000.005), 10000000.01);
    TIntf<IKXPEngine> engine = newExpressionEngine();
    kce4::RegisterFunctions(engine.get(), KCE4Build::MultiRegion);
    {
        Sheet sheet(engine.get());
        EXPECT_EQ(sheet.eval(QStringLiteral("KCE4FRound(10000000.005, 2)"))->asFloat(), 10000000.01);
        EXPECT_EQ(sheet.eval(QStringLiteral("KCE4FRound(1.005, 2)"))->asFloat(), 1.01);
        EXPECT_EQ(sheet.eval(QStringLiteral("KCE4FRound(-0.0001, 2)"))->asFloat(), 0.0);
        EXPECT_FALSE(std::signbit(sheet.eval(QStringLiteral("KCE4FRound(-0.0001, 2)"))->asFloat()));
        EXPECT_EQ(sheet.eval(QStringLiteral("KCE4FormatFloat(2, 1000000000000.0)"))->asString(),
                  QStringLiteral("1000000000000.00"));
    }
    kce4::UnRegisterFunctions(engine.get());
}

// KCE4FRound rounds a negative figure as its positive and lifts nothing: a half goes away from
// zero on either side, a figure below a half stays below it. Each figure by hand from its digits.
TEST(KCE4FRoundRoundingAsByHand, NegativesRoundAsPositivesAndNothingBelowAHalfGoesUp)
{
    const struct {
        const char *value;
        int digits;
        double byHand;
    } cases[] = {
        {"-0.125", 2, -0.13},          {"0.125", 2, 0.13},      {"-2.675", 2, -2.68},  {"2.675", 2, 2.68},
        {"-0.5", 0, -1},               {"0.5", 0, 1},           {"-1.005", 2, -1.01},  {"-10000000.005", 2, -10000000.01},
        {"0.0049999999999999", 2, 0},  {"-0.0049999999999999", 2, 0}, {"4.499999999999", 0, 4},
        {"-4.499999999999", 0, -4},    {"-0.0001", 2, 0},       {"-2.5", 0, -3},       {"-0.00005", 4, -0.0001},
    };
    TIntf<IKXPEngine> engine = newExpressionEngine();
    kce4::RegisterFunctions(engine.get(), KCE4Build::MultiRegion);
    {
        Sheet sheet(engine.get());
        for (const auto &c : cases) {
            // Through a field, as a fee formula rounds a figure it computed.
            sheet.record->setAsFloat(QStringLiteral("Qty"), std::strtod(c.value, nullptr));
            const double got = sheet.eval(QStringLiteral("KCE4FRound(Qty, %1)").arg(c.digits))->asFloat();
            EXPECT_EQ(got, c.byHand) << c.value << " at " << c.digits;
            EXPECT_FALSE(c.byHand == 0 && std::signbit(got)) << c.value << " gives a negative zero";
        }
        // Rounded one by one, a figure and its negative add to nothing.
        EXPECT_EQ(sheet.eval(QStringLiteral("KCE4FRound(0.125, 2) + KCE4FRound(-0.125, 2)"))->asFloat(), 0.0);
    }
    kce4::UnRegisterFunctions(engine.get());
}

} // namespace kce4roundingsizes_test
