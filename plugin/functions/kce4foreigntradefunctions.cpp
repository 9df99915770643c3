/*
 * Converts an amount between trade terms and spells amounts in French. The conversion treats the
 * terms as an ordered chain and multiplies or divides by the charge of each link it crosses. The
 * spelling rounds to two decimals, splits the number's text at the decimal point and hands both
 * parts to a recursive speller of whole numbers. The function classes only check argument types
 * and pass the values on, so the free functions can be called without any parameter nodes.
 */
#include "functions/kce4foreigntradefunctions.h"

#include "kconvert.h"
#include "model/kce4modelutils.h"

#include <QStringList>
#include <cmath>

namespace {

bool IsTradeNumberArg(uint8_t t)
{
    return t == edtInteger || t == edtFloat || t == edtIntegerProvider || t == edtFloatProvider;
}

// A string constant, or a variable that provides a string.
bool IsTradeTextArg(IKXPNodeList *params, int32_t index)
{
    const uint8_t t = ParamType(params, index);
    return t == edtString || (ParamKind(params, index) == ntVariable && t == edtStringProvider);
}

// Indexed by the number itself, 0 to 19. The tens table below starts at twenty, so its index is
// the tens digit minus 2.
const char *const kUnits[20] = {"zéro",     "un",       "deux",  "trois",    "quatre",   "cinq",    "six",
                                "sept",     "huit",     "neuf",  "dix",      "onze",     "douze",   "treize",
                                "quatorze", "quinze",   "seize", "dix-sept", "dix-huit", "dix-neuf"};
const char *const kTens[5] = {"vingt", "trente", "quarante", "cinquante", "soixante"};

// There is no range check, so callers have to pass 0 to 19. The text is read as UTF-8 because of
// the accent in "zéro".
QString Unit(qint64 n)
{
    return QString::fromUtf8(kUnits[n]);
}

} // namespace

double KCE4InterTradeAmount(const QString &targetTerm, double amount, const QString &sourceTerm, double rate1,
                            double rate2, double rate3)
{
    // The order of this list is the calculation: a term's index is its place in the chain, and
    // charge[j] below belongs to the step from term j - 1 to term j.
    static const QStringList terms = {QStringLiteral("EXW"), QStringLiteral("FOB"), QStringLiteral("CFR"),
                                      QStringLiteral("CIF")};
    const int t = terms.indexOf(targetTerm.toUpper());
    const int s = terms.indexOf(sourceTerm.toUpper());
    double c = amount;
    if (c == 0 || t < 0 || s < 0)
        return 0;
    // Each step adds or removes the charge between a term and the one before it.
    const double charge[4] = {0, 1 + rate1 / 100, 1 + rate2 / 100, 1 + rate3 / 100};
    // Going up the chain multiplies. From EXW to CFR with 100, rate1 10 and rate2 5, the amount
    // becomes 110 and then 115.5. Equal terms enter neither loop and return the amount as given.
    for (int j = s + 1; j <= t; ++j)
        c *= charge[j];
    // Going down divides by the charge of the term being left, hence j + 1: from CFR to EXW, 115.5
    // becomes 110 and then 100.
    for (int j = s - 1; j >= t; --j)
        c /= charge[j + 1];
    return c;
}

// The ranges are tested in ascending order, and each branch relies on the smaller numbers having
// returned already. From 100 on, the number is split into a multiplier and a remainder that are
// spelled by recursion.
QString KCE4FrenchWords(qint64 n)
{
    if (n < 0)
        return QStringLiteral("moins ") + KCE4FrenchWords(-n);
    if (n < 20)
        return Unit(n);
    // 45 gives index 45 / 10 - 2 = 2, "quarante", and then "-cinq"; 21 takes the " et un" form
    // instead of a hyphen.
    if (n < 70) {
        QString words = QString::fromLatin1(kTens[n / 10 - 2]);
        const qint64 b = n % 10;
        if (b == 1)
            words += QStringLiteral(" et un");
        else if (b > 1)
            words += QLatin1Char('-') + Unit(b);
        return words;
    }
    if (n < 80) {
        if (n == 70)
            return QStringLiteral("Soixante-dix");
        if (n == 71)
            return QStringLiteral("Soixante et onze");
        // The seventies count on from sixty, so 75 uses the word for 15.
        return QStringLiteral("Soixante-") + Unit(n - 60);
    }
    // The eighties and nineties count on from eighty: 95 uses the word for 15. Only 80 itself
    // carries the plural s.
    if (n < 100)
        return n == 80 ? QStringLiteral("Quatre-vingts") : QStringLiteral("Quatre-vingt-") + Unit(n - 80);
    // A remainder of 0 gives no text; without this test 1000 would read "mille zéro".
    const auto rest = [](qint64 r) { return r > 0 ? QLatin1Char(' ') + KCE4FrenchWords(r) : QString(); };
    if (n >= 1000000000) {
        const qint64 g = n / 1000000000;
        const QString head = g == 1 ? QStringLiteral("un milliard") : KCE4FrenchWords(g) + QStringLiteral(" milliards");
        return head + rest(n % 1000000000);
    }
    if (n >= 1000000) {
        const qint64 m = n / 1000000;
        return (m == 1 ? QStringLiteral("un million") : KCE4FrenchWords(m) + QStringLiteral(" millions")) +
               rest(n % 1000000);
    }
    if (n >= 1000) {
        const qint64 k = n / 1000;
        return (k == 1 ? QStringLiteral("mille") : KCE4FrenchWords(k) + QStringLiteral(" mille")) + rest(n % 1000);
    }
    const qint64 h = n / 100;
    QString words = h == 1 ? QStringLiteral("cent") : KCE4FrenchWords(h) + QStringLiteral(" cent");
    // Only a multiplied hundred with nothing after it takes the plural.
    if (h > 1 && n % 100 == 0)
        words += QLatin1Char('s');
    return words + rest(n % 100);
}

QString KCE4FrenchAmount(double amount, QString unit, QString units, const QString &subUnit, const QString &subUnits)
{
    // A blank unit name is replaced by a comma, which then stands between the whole part and the
    // cents.
    if (unit.trimmed().isEmpty())
        unit = QStringLiteral(",");
    if (units.trimmed().isEmpty())
        units = QStringLiteral(",");
    // Rounding comes before the split so that the fraction has at most two digits, as the reading
    // of cents below requires.
    const double a = RoundValue(2, 1e-12, amount);
    if (a < 0)
        return QStringLiteral("moins ") + KCE4FrenchAmount(-a, unit, units, subUnit, subUnits);
    const QString text = floatToStr(a);
    // The singular applies to amounts below 2, so 1.5 still takes the singular name.
    const QString name = a < 2 ? unit : units;
    const int point = text.indexOf(QLatin1Char('.'));
    if (point < 0)
        return KCE4FrenchWords(strToInt(text)) + QLatin1Char(' ') + name;
    const QString fraction = text.mid(point + 1);
    int cents = strToInt(fraction);
    // The text drops trailing zeros: 12.5 has the fraction "5" and means 50 cents, while 12.05 has
    // "05" and stays 5.
    if (fraction.size() == 1)
        cents *= 10;
    return KCE4FrenchWords(strToInt(text.left(point))) + QLatin1Char(' ') + name + QLatin1Char(' ') +
           KCE4FrenchWords(cents) + QLatin1Char(' ') + (cents < 2 ? subUnit : subUnits);
}

// The arguments are target term, amount, source term and three percentage rates. The target must
// have the plain string type, while the source may also be a variable that provides a string.
uint8_t TCalcInterTradeRateFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    if (count != 6 || ParamType(params, 0) != edtString || !IsTradeTextArg(params, 2))
        return 0;
    for (int32_t i : {1, 3, 4, 5})
        if (!IsTradeNumberArg(ParamType(params, i)))
            return 0;
    return 1;
}

void TCalcInterTradeRateFunc::DoExecute(int32_t, IKXPNodeList *params, IKXPData *result)
{
    // Everything a call needs stays in this frame: concurrent evaluations share the object.
    const QString target = ParamNode(params, 0)->asString();
    const QString source = ParamNode(params, 2)->asString();
    const double rate1 = ParamNode(params, 3)->asFloat();
    const double rate2 = ParamNode(params, 4)->asFloat();
    const double rate3 = ParamNode(params, 5)->asFloat();
    result->setAsFloat(0);
    result->setAsFloat(KCE4InterTradeAmount(target, ParamNode(params, 1)->asFloat(), source, rate1, rate2, rate3));
}

uint8_t TTransToFranceFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    if (count != 5 || !IsTradeNumberArg(ParamType(params, 0)))
        return 0;
    for (int32_t i = 1; i < 5; ++i)
        if (!IsTradeTextArg(params, i))
            return 0;
    return 1;
}

void TTransToFranceFunc::DoExecute(int32_t, IKXPNodeList *params, IKXPData *result)
{
    result->setAsString(KCE4FrenchAmount(ParamNode(params, 0)->asFloat(), ParamNode(params, 1)->asString(),
                                         ParamNode(params, 2)->asString(), ParamNode(params, 3)->asString(),
                                         ParamNode(params, 4)->asString()));
}
