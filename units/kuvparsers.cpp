/*
 * Converts stored numbers into the text of a display unit and back. KCommonUnitCommand finds the
 * current unit from a classify code, gets the parser its settings name from the registry and keeps
 * it until the unit or that name changes. On the way out the stored value is divided by
 * unitFactor, then signedText writes sign, number and symbol in that order, with the number and
 * symbol steps virtual. On the way back symbol and commas are stripped and the number is
 * multiplied by the same factor, while feet-and-inch texts go through inches. Callers should ask
 * checkDisplay before displayToStore, which has no way to report a text it cannot read through its
 * result.
 */
#include "kuvparsers.h"
#include "kuvdigitgroup.h"
#include "kuvimperial.h"
#include "kuvmgr.h"
#include "kvncommon/kvncommonfuncs.h"
#include <QMap>
#include <cmath>
#include <memory>
#include <mutex>

namespace KUV {

namespace {

const QChar inchMarkChar = QLatin1Char('"');

// Number of characters after the first "." of text.
int decimalsOf(const QString &text)
{
    const int dot = text.indexOf(QLatin1Char('.'));
    // For "0.25" the point is at index 1 of 4 characters, so the result is 4 - 1 - 1 = 2.
    return dot < 0 ? 0 : text.size() - dot - 1;
}

// The value is written even when reading fails, so callers must go by the returned flag.
bool readsAsNumber(const QString &text, double *value = nullptr)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (value)
        *value = v;
    return ok;
}

// One grouping parser per class, given each text in turn.
QString groupDigits(const QString &className, const QString &text)
{
    // The map is allocated once and not deleted, so the parsers in it last until the program ends.
    static auto &parsers = *new QMap<QString, KDigitGroupParser *>;
    static QString lastName;
    static KDigitGroupParser *last = nullptr;
    // Repeated calls with the same name skip the map lookup; only a change of name goes through
    // the map.
    if (!last || className != lastName) {
        KDigitGroupParser *&parser = parsers[className];
        if (!parser)
            parser = createDigitGroupParser(className, QString());
        last = parser;
        lastName = className;
    }
    last->setText(text);
    return last->groupedText();
}

// The decimal-length rules shared by decimal feet and decimal inches.
QString decimalLengthRemoveSymbol(KCommonUnitParser *parser, const QString &text)
{
    // The qualified name calls the base version directly. A virtual call would land in the
    // override that called this function and recurse without end.
    const QString shortened = parser->KCommonUnitParser::removeUnitSymbol(text);
    // The symbol is cut off only if a number remains. For 5'6" with an inch mark as symbol,
    // cutting would leave 5'6, so the whole text is returned and the imperial reading still sees
    // its marks.
    return readsAsNumber(KCommonUnitParser::removeGroupSeparators(shortened)) ? shortened : text;
}

double decimalLengthDisplayToStore(KCommonUnitParser *parser, const QString &text, int storeCode)
{
    const QString s = parser->removeUnitSymbol(text);
    double number = 0;
    // A bare number is in the parser's own unit: 2.5 decimal feet with code 3 is 2.5 * 0.3048 =
    // 0.762. Other texts carry their units with them, so 2'6" goes through 30 inches and gives the
    // same 0.762.
    if (readsAsNumber(KCommonUnitParser::removeGroupSeparators(s), &number))
        return number * parser->unitFactor(storeCode);
    return parser->imperialToStore(normalizeImperialSpaces(s), storeCode);
}

void appendSymbolWithoutSpace(KCommonUnitParser *parser, QString &text)
{
    const QString symbol = parser->unitSymbolText();
    if (!symbol.isEmpty())
        text += symbol;
}

// The finest step the fraction parsers fall back to when the settings give no usable one.
const double fallbackStepsPerInch = 64;

} // namespace

double storeDivisor(int storeCode)
{
    // The unit sizes in the parsers are divided by this. Code 3 brings the factor of KMetreParser
    // to 1, code 4 that of KSquareMeterParser and code 5 that of KCubicMeterParser.
    switch (storeCode) {
    case 3: return 1000;
    case 4: return 1000000;
    case 5: return 1000000000;
    default: return 1;
    }
}

// ---- Common parser -----------------------------------------------------------------------------

KCommonUnitParser::KCommonUnitParser(KUnit *unit) : m_unit(unit) {}

KCommonUnitParser::~KCommonUnitParser() = default;

QString KCommonUnitParser::unitSymbolText() const
{
    if (!m_unit)
        return QString();
    const QString symbol = m_unit->getCurUnitSymbolDescription();
    // "None" is the name of a choice, not a symbol to print; as an empty text it makes the append
    // steps write nothing, not even the blank.
    return symbol == QLatin1String("None") ? QString() : symbol;
}

QStringList KCommonUnitParser::unitSymbols() const
{
    return m_unit ? m_unit->getUnitSymbolDescriptionArray() : QStringList();
}

// Commas go wherever they stand, so both "1,234" and "12,34" become 1234. A comma can therefore
// not act as a decimal sign by the time a text gets here.
QString KCommonUnitParser::removeGroupSeparators(QString text) { return text.remove(QLatin1Char(',')); }

// itrunc drops the fraction, so the rounding has to come before it.
qint64 KCommonUnitParser::roundToInteger(double x) { return itrunc(fRound(x, 0, 1e-12)); }

qint64 KCommonUnitParser::roundFigureToInteger(double x)
{
    bool ok = false;
    // A figure too large for 64 bits, or one that is no plain whole number, fails to read here and
    // falls back to rounding the double itself.
    const qint64 whole = figureText(x, 0).toLongLong(&ok);
    return ok ? whole : roundToInteger(x);
}

QString KCommonUnitParser::plainNumberText(double x)
{
    const QString text = floatToStr(x);
    const int e = text.indexOf(QLatin1Char('E'), 0, Qt::CaseInsensitive);
    if (e < 0)
        return text;
    // The sign is taken off so that positions count from the first digit, and it is put back at
    // the end.
    QString mantissa = text.left(e);
    const bool negative = mantissa.startsWith(QLatin1Char('-'));
    if (negative || mantissa.startsWith(QLatin1Char('+')))
        mantissa.remove(0, 1);
    bool ok = false;
    const int exponent = text.mid(e + 1).toInt(&ok);
    if (!ok)
        return text;
    const int dot = mantissa.indexOf(QLatin1Char('.'));
    const int d = dot < 0 ? mantissa.size() : dot;
    const QString digits = QString(mantissa).remove(QLatin1Char('.'));
    // Where the decimal point falls within the bare digits. 1.5E-05 has digits "15" and point 1 -
    // 5 = -4, giving "0." plus four zeros plus "15". 1.5E+20 has point 21, so 19 zeros follow the
    // digits. 1.234E+2 has point 3 and becomes 123.4.
    const int point = d + exponent;
    QString out;
    if (point >= digits.size())
        out = digits + QString(point - digits.size(), QLatin1Char('0'));
    else if (point <= 0)
        out = QStringLiteral("0.") + QString(-point, QLatin1Char('0')) + digits;
    else
        out = digits.left(point) + QLatin1Char('.') + digits.mid(point);
    return negative ? QLatin1Char('-') + out : out;
}

void KCommonUnitParser::appendUnitSymbol(QString &text)
{
    const QString symbol = unitSymbolText();
    if (!symbol.isEmpty()) {
        text += QLatin1Char(' ');
        text += symbol;
    }
}

// Appends to text, which may already hold a sign. The steps are to settle the increment, write the
// number, group its digits and pad zeros; the fraction parsers replace all of this.
void KCommonUnitParser::formatNumber(double value, QString &text, bool noDigitGroup, bool fullPrecision)
{
    const KRound *round = m_unit ? m_unit->getCurRound() : nullptr;
    double increment = 1;
    bool custom = false;
    bool readable = true;
    if (round && !round->increment.isEmpty()) {
        custom = round->incrementCanEdit;
        // The increment text is the cache key, so editing the increment or choosing another
        // rounding is noticed here without any signal.
        if (round->increment != m_incrementText || m_incrementText.isEmpty()) {
            m_incrementText = round->increment;
            m_increment = m_incrementText.toDouble(&m_incrementReadable);
            m_incrementReference = m_incrementReadable ? plainNumberText(m_increment) : QString();
        }
        increment = m_increment;
        readable = m_incrementReadable;
    }
    // The reference supplies only the number of decimals to pad to. It is a pointer, so the empty
    // default needs a string that outlives this statement.
    static const QString none;
    const QString *reference = &none;
    // A step the settings cannot divide by formats at full precision instead.
    if (!readable || !(increment > 0) || !std::isfinite(increment)) {
        fullPrecision = true;
        // An editable "0.00" reads as zero and cannot be a step, yet its two decimals still count:
        // 3.5 is shown as 3.50. An unreadable increment leaves the reference empty and adds no
        // zeros.
        if (readable && custom)
            reference = &round->increment;
    } else if (custom) {
        reference = &round->increment;
    } else if (round && !round->increment.isEmpty()) {
        reference = &m_incrementReference;
    }

    QString s;
    if (fullPrecision) {
        s = plainNumberText(value);
    } else {
        // The steps are counted on the figure's digits, an exact half away from zero as every
        // figure is shown: 7690.495 m is 769049.5 hundredths, 7690.50 m, though its double lies
        // below the half.
        s = floatToStr(double(roundFigureToInteger(value / increment)) * increment);
    }

    const KDigitGroup *group = KUVMgr::curDigitGroup();
    if (!checked(m_unit ? m_unit->getUseDigitGroup() : nullptr) || noDigitGroup || !group)
        text += s;
    else
        text += groupDigits(group->digitGroupParserClassName, s);

    if (!checked(m_unit ? m_unit->getSuppressTrail0() : nullptr)) {
        // Decimals are counted on s, before grouping could change the text. With reference 0.01,
        // 7690.5 has one of two decimals and gets one zero; 7690 has none, so the point is added
        // first and then two zeros.
        const int n = decimalsOf(*reference);
        const int e = decimalsOf(s);
        if (n > e) {
            if (e == 0)
                text += QLatin1Char('.');
            text += QString(n - e, QLatin1Char('0'));
        }
    }
}

bool KCommonUnitParser::isImperialText(QString text) { return isImperialLiteral(text); }

double KCommonUnitParser::imperialToStore(QString text, int storeCode)
{
    // 5'6" is 66 inches, which makes 1676.4 in the base unit and 1.6764 with code 3.
    return imperialToInches(text) * 25.4 / storeDivisor(storeCode);
}

bool KCommonUnitParser::commonCheckDisplay(const QString &text)
{
    double value = 0;
    if (!readsAsNumber(removeGroupSeparators(removeUnitSymbol(text)), &value))
        return false;
    const double magnitude = std::fabs(value);
    return value == 0 || (magnitude > 1e-15 && magnitude < 1e15);
}

bool KCommonUnitParser::checkDisplay(QString text) { return commonCheckDisplay(text); }

QString KCommonUnitParser::signedText(double value, bool withSymbol, bool noDigitGroup, bool fullPrecision,
                                      bool noPlus)
{
    QString text;
    text.reserve(32);
    if (value < 0) {
        // formatNumber is given the magnitude only. A negative value would put a sign on both
        // parts of a feet-and-inch text: -66 would split into -5 feet and -6 inches.
        text += QLatin1Char('-');
        value = -value;
    } else if (value > 0 && checked(m_unit ? m_unit->getShowPlusForPosValue() : nullptr) && !noPlus) {
        text += QLatin1Char('+');
    }
    formatNumber(value, text, noDigitGroup, fullPrecision);
    if (withSymbol)
        appendUnitSymbol(text);
    return text;
}

QString KCommonUnitParser::storeToDisplay(double stored, int storeCode, bool noSymbol, bool noDigitGroup,
                                          bool fullPrecision, bool noPlus)
{
    // A stored 7.69 with code 3, divided by KMillimetreParser's factor of 0.001, gives 7690 to be
    // formatted.
    return signedText(stored / unitFactor(storeCode), !noSymbol, noDigitGroup, fullPrecision, noPlus);
}

double KCommonUnitParser::displayToStore(QString text, int storeCode)
{
    return strToFloat(removeGroupSeparators(removeUnitSymbol(text))) * unitFactor(storeCode);
}

QString KCommonUnitParser::removeUnitSymbol(QString text)
{
    const QStringList symbols = unitSymbols();
    for (int i = 1; i < symbols.size(); ++i) {
        if (text.endsWith(symbols.at(i)))
            return text.left(text.size() - symbols.at(i).size());
    }
    return text;
}

// ---- Decimal feet and inches -------------------------------------------------------------------

void KDecimalFeetParser::appendUnitSymbol(QString &text) { appendSymbolWithoutSpace(this, text); }

bool KDecimalFeetParser::checkDisplay(QString text) { return commonCheckDisplay(text) || isImperialText(text); }

double KDecimalFeetParser::displayToStore(QString text, int storeCode)
{
    return decimalLengthDisplayToStore(this, text, storeCode);
}

double KDecimalFeetParser::unitFactor(int storeCode) { return 304.8 / storeDivisor(storeCode); }

QString KDecimalFeetParser::removeUnitSymbol(QString text) { return decimalLengthRemoveSymbol(this, text); }

void KDecimalInchParser::appendUnitSymbol(QString &text) { appendSymbolWithoutSpace(this, text); }

bool KDecimalInchParser::checkDisplay(QString text) { return commonCheckDisplay(text) || isImperialText(text); }

double KDecimalInchParser::displayToStore(QString text, int storeCode)
{
    return decimalLengthDisplayToStore(this, text, storeCode);
}

double KDecimalInchParser::unitFactor(int storeCode) { return 25.4 / storeDivisor(storeCode); }

QString KDecimalInchParser::removeUnitSymbol(QString text) { return decimalLengthRemoveSymbol(this, text); }

// ---- Fractional inches -------------------------------------------------------------------------

void KFractionalLengthParser::splitFraction(const QString &text, double &numerator, double &denominator,
                                            bool &hasSlash)
{
    // "3/16" gives 3 and 16. A zero denominator is passed on as it is; readStep tests the
    // quotient.
    const int slash = text.indexOf(QLatin1Char('/'));
    hasSlash = slash >= 0;
    if (!hasSlash) {
        numerator = strToFloat(text);
        denominator = 1;
        return;
    }
    numerator = strToFloat(text.left(slash));
    denominator = strToFloat(text.mid(slash + 1));
}

qint64 KFractionalLengthParser::gcd(qint64 a, qint64 b)
{
    // Euclid's method: for 16 and 12 the remainders are 4 and then 0, so the result is 4.
    while (b != 0) {
        const qint64 r = a % b;
        a = b;
        b = r;
    }
    return a;
}

void KFractionalLengthParser::readStep() const
{
    const KRound *round = m_unit ? m_unit->getCurRound() : nullptr;
    const QString text = round ? round->increment : QString();
    // The flag tells a first call from a cached empty text, which would otherwise compare equal to
    // the initial one.
    if (m_stepRead && text == m_stepText)
        return;
    m_stepRead = true;
    m_stepText = text;
    double numerator = 1, denominator = 1;
    bool hasSlash = false;
    // An empty increment is a step of one inch.
    if (!text.isEmpty()) {
        try {
            splitFraction(text, numerator, denominator, hasSlash);
        } catch (const std::exception &) {
            // Zero marks the text as unreadable: the quotient below becomes infinite and the
            // fallback step is taken.
            numerator = 0;
        }
    }
    const double k = denominator / numerator;
    // "1/0" fails with a quotient of 0, "0" with an infinite one and "-1/16" with -16. Two
    // negative parts give a positive quotient, so the numerator is tested as well.
    if (!(k > 0) || !std::isfinite(k) || !(numerator > 0)) {
        numerator = 1;
        denominator = fallbackStepsPerInch;
    }
    m_stepNumerator = numerator;
    m_stepDenominator = denominator;
    bool ok = false;
    // An increment of "12" or "24" inches counts as whole feet; "6" does not, nor does a text with
    // a slash.
    const qint64 whole = itrunc(text.toDouble(&ok));
    // A zero step is no whole-feet rounding; it falls back to the finest step instead.
    m_stepWholeFeet = !hasSlash && ok && whole > 0 && whole % 12 == 0;
}

void KFractionalLengthParser::roundingStep(double &numerator, double &denominator) const
{
    readStep();
    numerator = m_stepNumerator;
    denominator = m_stepDenominator;
}

double KFractionalLengthParser::roundedInches(double value, double &stepsPerInch) const
{
    double numerator = 1, denominator = 1;
    // With a step of 1/16, 5.3 inches is 84.8 steps, rounded to 85, which gives 5.3125.
    roundingStep(numerator, denominator);
    stepsPerInch = denominator / numerator;
    // Whole steps times the step, not divided by the steps per inch: 6 steps of 12 inches are
    // exactly 72, never 71.99...
    return double(roundToInteger(stepsPerInch * value)) * numerator / denominator;
}

bool KFractionalLengthParser::roundsToWholeFeet() const
{
    readStep();
    return m_stepWholeFeet;
}

void KFractionalLengthParser::appendFraction(QString &text, double k, double value, qint64 whole) const
{
    const qint64 e = itrunc(k);
    // The value is the unrounded one and whole comes from the rounded one. For 5.3 and 5 in
    // sixteenths, 4.8 rounds to 5 and " 5/16" is written. For 5.99, already rounded up to 6, the
    // difference is slightly negative, f is 0 and no fraction appears.
    const qint64 f = roundToInteger(double(e) * (value - double(whole)));
    // Steps larger than an inch make e zero, so they never write a fraction. Otherwise it is
    // reduced: 12/16 has divisor 4 and becomes 3/4.
    if (f > 0 && e > 0) {
        const qint64 g = gcd(e, f);
        text += QLatin1Char(' ');
        text += QString::number(f / g);
        text += QLatin1Char('/');
        text += QString::number(e / g);
    }
}

bool KFractionalLengthParser::checkDisplay(QString text)
{
    // A bare number passes here only without a decimal point: "5" does, while "5.5" is left for
    // isImperialText to judge.
    if (commonCheckDisplay(text) && !text.contains(QLatin1Char('.')))
        return true;
    return isImperialText(text);
}

QString KFractionalLengthParser::storeToDisplay(double stored, int storeCode, bool noSymbol, bool noDigitGroup,
                                                bool fullPrecision, bool noPlus)
{
    // A request for no symbol counts only if the parser can do without one. Both fraction parsers
    // here refuse: in feet and inches a bare 6 would read back as six feet.
    return signedText(stored / unitFactor(storeCode), !noSymbol || !canOmitSymbol(), noDigitGroup, fullPrecision,
                      noPlus);
}

double KFractionalLengthParser::unitFactor(int storeCode) { return 25.4 / storeDivisor(storeCode); }

void KFeetAndFractionalInchParser::appendUnitSymbol(QString &text)
{
    // Whole-feet texts already end in a foot mark, and an inch mark after it would be wrong.
    if (!roundsToWholeFeet())
        text += inchMarkChar;
}

void KFeetAndFractionalInchParser::formatNumber(double value, QString &text, bool, bool)
{
    double k = 1;
    // Feet and inches are split from the rounded value, so a carry reaches the feet: 71.99 in
    // sixteenths becomes 72 and shows as 6' 0", not 5' 12". The two unnamed flags have no effect:
    // the step always applies and digits are not grouped.
    const qint64 u = itrunc(roundedInches(value, k));
    const qint64 feet = u / 12;
    if (roundsToWholeFeet()) {
        text += QString::number(feet) + QLatin1Char('\'');
        return;
    }
    const qint64 inches = u - 12 * feet;
    if (feet != 0 || !checked(m_unit ? m_unit->getSuppress0Feet() : nullptr)) {
        text += QString::number(feet) + QLatin1Char('\'');
        if (!checked(m_unit ? m_unit->getSuppressSpace() : nullptr))
            text += QLatin1Char(' ');
    }
    text += QString::number(inches);
    appendFraction(text, k, value, u);
}

double KFeetAndFractionalInchParser::displayToStore(QString text, int storeCode)
{
    double number = 0;
    // A bare number means feet, hence the factor 12: "5" gives 5 * 12 * 25.4 = 1524 in the base
    // unit. Other texts are passed on with their marks, which the imperial reading needs.
    if (readsAsNumber(removeGroupSeparators(removeUnitSymbol(text)), &number))
        return unitFactor(storeCode) * number * 12;
    return imperialToStore(text, storeCode);
}

void KFractionalInchParser::appendUnitSymbol(QString &text)
{
    if (!text.endsWith(inchMarkChar))
        text += inchMarkChar;
}

void KFractionalInchParser::formatNumber(double value, QString &text, bool, bool)
{
    double k = 1;
    // 10.25 in steps of 1/8 is 82 steps, so whole is 10 and the remaining 2/8 is written as 1/4.
    const qint64 whole = itrunc(roundedInches(value, k));
    text += QString::number(whole);
    appendFraction(text, k, value, whole);
}

double KFractionalInchParser::displayToStore(QString text, int storeCode)
{
    double number = 0;
    // Unlike in KFeetAndFractionalInchParser, a bare number means inches here: "5" gives 127 in
    // the base unit.
    if (readsAsNumber(removeGroupSeparators(removeUnitSymbol(text)), &number))
        return unitFactor(storeCode) * number;
    return imperialToStore(text, storeCode);
}

// ---- Registry ----------------------------------------------------------------------------------

namespace {

QHash<QString, IKUVParserClassFactory *> &factoryTable()
{
    // A local static is built on first use, so the table exists however early another static
    // object asks for it.
    static QHash<QString, IKUVParserClassFactory *> table;
    return table;
}

template <typename Parser> void addFactory(const char *name)
{
    static KUnitParserFactory<Parser> factory(name);
    // Uses factoryTable, not parserFactories: the latter enters call_once again, which must not
    // happen while registration is still running. The table only points at the factory, whose
    // static storage keeps it alive.
    factoryTable().insert(factory.className(), &factory);
}

} // namespace

void registerUnitParserFactories()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // These strings are the keys that the names in the unit settings are matched against, so
        // each spelling has to stay as it is, even an odd one. A new parser needs a line here
        // before createUnitParser can make it.
        addFactory<KDecimalFeetParser>("KDecimalFeetParser");
        addFactory<KFeetAndFractionalInchParser>("KFeetAndFractionalInchParser");
        addFactory<KDecimalInchParser>("KDecimalInchParser");
        addFactory<KFractionalInchParser>("KFractionalInchParser");
        addFactory<KMetreParser>("KMetreParser");
        addFactory<KCentimeterParser>("KCentimeterParser");
        addFactory<KMillimetreParser>("KMillimetreParser");
        addFactory<KSquareFootParser>("KSquareFootParser");
        addFactory<KSquareInchParser>("KSquareInchParser");
        addFactory<KSquareMeterParser>("KSquareMeterParser");
        addFactory<KSquareCentimetreParser>("KSquareCentimetreParser");
        addFactory<KSquareMillimeterParser>("KSquareMillimeterParser");
        addFactory<KCubicYardParser>("KCubicYardParser");
        addFactory<KCubicFootParser>("KCubicFootParser");
        addFactory<KCubicInchParser>("KCubicInchParser");
        addFactory<KCubicMeterParser>("KCubicMeterParser");
        addFactory<KCubicCentimeterParser>("KCubicCentimeterParser");
        addFactory<KCubicMillimetreParser>("KCubicMillimetreParser");
        addFactory<KKiogramsPerCubicMeterParser>("KKiogramsPerCubicMeterParser");
        addFactory<KPoundPerCubicFootParser>("KPoundPerCubicFootParser");
        addFactory<KPoundPerCubicYardParser>("KPoundPerCubicYardParser");
        addFactory<KCubicMetersPerMeterParser>("KCubicMetersPerMeterParser");
        addFactory<KCubicFeetPerFootParser>("KCubicFeetPerFootParser");
        addFactory<KCubicYardsPerFootParser>("KCubicYardsPerFootParser");
        addFactory<KKilogramsParser>("KKilogramsParser");
        addFactory<KBangParser>("KBangParser");
        addFactory<KKgPerMParser>("KKgPerMParser");
        addFactory<KPoundPerFootParser>("KPoundPerFootParser");
        addFactory<KM3PerM2Parser>("KM3PerM2Parser");
        addFactory<KFoot3PerFoot2Parser>("KFoot3PerFoot2Parser");
        addFactory<KYard3PerFoot2Parser>("KYard3PerFoot2Parser");
        addFactory<KTonneParser>("KTonneParser");
        addFactory<KShortTonneParser>("KShortTonneParser");
        addFactory<KLongTonneParser>("KLongTonneParser");
        addFactory<KCubicMetersPerSquareMetersParser>("KCubicMetersPerSquareMetersParser");
        addFactory<KCubicFeetPerSquareFeetParser>("KCubicFeetPerSquareFeetParser");
        addFactory<KCubicYardsPerSquareFeetParser>("KCubicYardsPerSquareFeetParser");
    });
}

QHash<QString, IKUVParserClassFactory *> &parserFactories()
{
    registerUnitParserFactories();
    return factoryTable();
}

namespace {

QString registeredParserName(QString className)
{
    // Only the first letter changes: "TMetreParser" is looked up as "KMetreParser". The registered
    // names all start with "K", so none is hidden by this.
    if (className.startsWith(QLatin1Char('T')))
        className[0] = QLatin1Char('K');
    return className;
}

} // namespace

KCommonUnitParser *createUnitParser(QString className, KUnit *unit)
{
    IKUVParserClassFactory *factory = parserFactories().value(registeredParserName(className), nullptr);
    // The parser keeps a plain pointer to the unit, so the unit has to outlive it.
    return factory ? factory->create(unit) : nullptr;
}

QStringList unknownUnitParserNames()
{
    QStringList unknown;
    const QList<KConfig *> *configs = KUVMgr::curUseUnitConfigContainer();
    for (const KConfig *config : configs ? *configs : QList<KConfig *>()) {
        for (const KMeasure *measure : *config->measureContainer()) {
            for (const KUnit *unit : *measure->unitContainer()) {
                const QString name = unit->getUnitParserClassName();
                // The lookup uses the adjusted name, but the name is reported as the settings
                // spell it.
                if (!unknown.contains(name) && !parserFactories().contains(registeredParserName(name)))
                    unknown << name;
            }
        }
    }
    return unknown;
}

// ---- Unit command ------------------------------------------------------------------------------

KCommonUnitCommand::KCommonUnitCommand(int classifyCode) : m_classifyCode(classifyCode) {}

KCommonUnitCommand::~KCommonUnitCommand() { delete m_parser; }

KUnit *KCommonUnitCommand::currentUnit() const
{
    const KMeasure *measure = KUVMgr::curConfigMeasure(m_classifyCode);
    return measure ? measure->getCurUnit() : nullptr;
}

KCommonUnitParser *KCommonUnitCommand::createParser()
{
    KUnit *unit = currentUnit();
    return unit ? createUnitParser(unit->getUnitParserClassName(), unit) : nullptr;
}

KCommonUnitParser *KCommonUnitCommand::parser()
{
    KUnit *unit = currentUnit();
    if (!unit) {
        // With no current unit the kept parser is dropped too, so it cannot go on using the unit
        // it was made for.
        delete m_parser;
        m_parser = nullptr;
        m_parserUnit = nullptr;
        return nullptr;
    }
    // A parser reads its unit at every call, so it stays right while the unit and the parser
    // name it was made for are still the current ones.
    if (m_parserUnit != unit || m_parserClassName != unit->getUnitParserClassName()) {
        delete m_parser;
        // The result may be null for an unknown name. That null is kept as well, and creation is
        // not tried again until the unit or its parser name changes.
        m_parser = createUnitParser(unit->getUnitParserClassName(), unit);
        m_parserUnit = unit;
        m_parserClassName = unit->getUnitParserClassName();
    }
    return m_parser;
}

bool KCommonUnitCommand::checkDisplay(QString text)
{
    KCommonUnitParser *p = parser();
    return p && p->checkDisplay(ReverseFormatData(text));
}

QString KCommonUnitCommand::storeToDisplay(double value, int storeCode, bool noSymbol, bool noDigitGroup,
                                           bool fullPrecision, bool noPlus)
{
    KCommonUnitParser *p = parser();
    // Without a parser the stored number is shown as it is, with no conversion, rounding or
    // symbol.
    const QString text = p ? p->storeToDisplay(value, storeCode, noSymbol, noDigitGroup, fullPrecision, noPlus)
                           : floatToStr(value);
    return FormatData(text);
}

double KCommonUnitCommand::displayToStore(QString text, int storeCode)
{
    KCommonUnitParser *p = parser();
    // Without a parser the result is 0, which is also a valid value; checkDisplay returns false in
    // that case and tells the two apart.
    return p ? p->displayToStore(ReverseFormatData(text), storeCode) : 0;
}

QString KCommonUnitCommand::unitSymbol(bool blankForCode11)
{
    const KUnit *unit = currentUnit();
    if (!unit)
        return QString();
    const QString symbol = unit->getCurUnitSymbolDescription();
    // With no symbol chosen the unit's substitute is returned. The flag matters only for units
    // with code 11, which then give an empty text.
    if (symbol.isEmpty() || symbol == QLatin1String("None"))
        return unit->getUnitIdentifyCode() == 11 && blankForCode11 ? QString() : unit->getDefUnitSymbolWhenNone();
    return symbol;
}

bool KCommonUnitCommand::hasUnitSymbol()
{
    const KUnit *unit = currentUnit();
    if (!unit)
        return false;
    const QString symbol = unit->getCurUnitSymbolDescription();
    if (!symbol.isEmpty() && symbol.compare(QLatin1String("None"), Qt::CaseInsensitive) != 0)
        return true;
    // Units with these two codes report a symbol even when none is chosen.
    return unit->getUnitIdentifyCode() == 11 || unit->getUnitIdentifyCode() == 13;
}

} // namespace KUV
