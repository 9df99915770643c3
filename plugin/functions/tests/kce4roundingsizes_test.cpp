// Rounding at every size: RoundValue and KCE4FormatFloat against python3's decimal arithmetic,
// which rounds each figure's shortest text (Python's repr) half away from zero by hand's rules.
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

struct Case {
    int digits;
    double value;
};

// The decimal figure of each case, as python3 computes it: "digits value" lines in, one fixed
// text with exactly that many decimals a line out.
QStringList decimalFigures(const std::vector<Case> &cases, QString *error)
{
    const char *script = "import sys\n"
                         "from decimal import Decimal, ROUND_HALF_UP, getcontext\n"
                         "getcontext().prec = 60\n"
                         "for line in sys.stdin:\n"
                         "    d, v = line.split()\n"
                         "    q = Decimal(repr(float.fromhex(v))).quantize(Decimal(1).scaleb(-int(d)), ROUND_HALF_UP)\n"
                         "    t = format(q, 'f')\n"
                         "    print(t[1:] if t.startswith('-') and set(t[1:]) <= set('0.') else t)\n";
    QByteArray input;
    for (const Case &c : cases) {
        char hex[64];
        std::snprintf(hex, sizeof hex, "%a", c.value);
        input += QByteArray::number(c.digits) + ' ' + QByteArray(hex) + '\n';
    }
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

std::vector<Case> casesOfEverySize()
{
    std::vector<Case> cases;
    // Figures as written: halves at the first dropped digit, and just below and above them, from
    // thousandths to 10^15, at every digit count the fast rounding takes.
    const char *written[] = {
        "1.005",         "2.675",          "-2.675",          "0.125",           "1.0049",
        "1e12",          "1000000000000.005", "999999999.99995", "543210987.00005", "68719476736.005",
        "-68719476736.005", "123456789.12345", "1234567.895",   "0.0000000049",    "0.00000000500",
        "4503599627370.4951", "450359962737.04951", "99999999.999999995", "0.1", "0.3",
    };
    for (const char *text : written)
        for (int digits = 0; digits <= 8; ++digits)
            cases.push_back({digits, std::strtod(text, nullptr)});
    // Typed figures: a whole number of thousandths up to 10^15 with a half in the next place.
    std::mt19937_64 random(20261229);
    for (int exponent = -3; exponent <= 15; ++exponent) {
        for (int i = 0; i < 300; ++i) {
            const int digits = int(random() % 9);
            const double scale = std::pow(10.0, digits + 1);
            const double top = std::pow(10.0, exponent) * scale;
            if (top >= 0x1p53)
                continue;
            // k tenths of the last kept place: k ends in 5 half the time.
            long long k = (long long)(std::ldexp(double(random() >> 11), -53) * top);
            if (i % 2 == 0)
                k = k - k % 10 + 5;
            const double value = double(k) / scale * (i % 3 == 0 ? -1 : 1);
            cases.push_back({digits, value});
        }
        // Any double of that size.
        for (int i = 0; i < 200; ++i) {
            const double value = std::ldexp(double(random() >> 11), -53) * std::pow(10.0, exponent);
            cases.push_back({int(random() % 9), value});
        }
    }
    return cases;
}

TEST(PluginRoundingAtEverySize, RoundValueAndFormatFloatRoundTheShortestDecimalTextByHand)
{
    const std::vector<Case> cases = casesOfEverySize();
    QString error;
    const QStringList expected = decimalFigures(cases, &error);
    ASSERT_EQ(expected.size(), int(cases.size())) << error.toStdString();
    int failures = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        const QString &figure = expected[int(i)];
        const double rounded = RoundValue(c.digits, 1e-12, c.value);
        const QString printed = KCE4FormatFloatText(c.digits, c.value);
        // The double nearest the decimal figure (strtod rounds correctly).
        const double nearest = std::strtod(figure.toLatin1().constData(), nullptr);
        if ((rounded != nearest || printed != figure) && ++failures <= 10)
            ADD_FAILURE() << "RoundValue(" << c.digits << ", " << QString::number(c.value, 'g', 17).toStdString()
                          << ") = " << QString::number(rounded, 'g', 17).toStdString() << ", prints "
                          << printed.toStdString() << "; by hand " << figure.toStdString();
    }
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

} // namespace kce4roundingsizes_test
