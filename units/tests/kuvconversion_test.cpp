/*
 * Checks how texts become stored numbers and stored numbers become texts, mostly with tables of
 * cases run in a loop. The fixture loads the settings anew for each test; a test then picks a
 * unit, sets its increment or switches, and calls the conversion manager or the feet-and-inch
 * functions below it. The unit objects are shared by the rows of a table, so a row has to set each
 * switch it depends on, or it inherits the state of the row before. Lengths are stored in
 * millimetres unless a store code of 3 asks for metres.
 */
#include "kuvconversionfixture.h"
#include "kuvdigitgroup.h"
#include "kuvimperial.h"
#include "kuvparsers.h"
#include <cmath>
#include <memory>

namespace kuvconversion_test {

using namespace KUV;
using kuvconversionfixture::ConversionSettings;

// Adds nothing to the fixture; it only gives the table tests a suite name of their own.
class KuvConversionTable : public ConversionSettings {};

// Runs each text through the manager and through the free functions, so that both ways of reading
// feet and inches must agree.
TEST_F(KuvConversionTable, FeetInchTexts)
{
    struct Case {
        const char *text;
        // The strict form, with whole numbers and proper fractions only. It is the answer expected
        // from isImperialLiteral and also from checkDisplay while the feet-and-inch unit is
        // current.
        bool literal;
        bool value;      // isImperialValue, integers not rejected
        double inches;   // NAN: not read here
        // The normal form, or nullptr where none is checked. Whole inches are written as a
        // fraction over 1: 5'6" becomes 5 feet, 0 inches and 6/1.
        const char *canonical;
    };
    // A sign covers the whole length: -5'6 1/2" is -(5*12 + 6.5) = -66.5 inches. A number may have
    // fifteen digits but not sixteen, and a fraction is refused for a zero denominator or one with
    // a leading zero. 5.5' is a value but no literal, because literals have no decimals.
    const Case cases[] = {
        {"5-6", true, true, 66, "5'0 6/1\""},
        {"5-6\"", false, false, NAN, nullptr},
        {"5'6\"", true, true, 66, "5'0 6/1\""},
        {"-5'6 1/2\"", true, true, -66.5, "-5'6 1/2\""},
        {"+6\"", true, true, 6, "0'0 6/1\""},
        {"1/2\"", true, true, 0.5, "0'0 1/2\""},
        {"6 1/2", true, true, 6.5, "0'6 1/2\""},
        {"5'", true, true, 60, "5'0 0/1\""},
        {"5'6 1/0\"", false, false, NAN, nullptr},
        {"5'6 3/08\"", false, false, NAN, nullptr},
        {"5.5'", false, true, NAN, nullptr},
        {"1234567890123456", false, false, NAN, nullptr},
        {"123456789012345'", true, true, 123456789012345.0 * 12, "123456789012345'0 0/1\""},
        {"5' 6 1/2\"", true, true, 66.5, "5'6 1/2\""},
        {"1 2 3", false, false, NAN, nullptr},
        {"", false, false, NAN, nullptr},
        {"\xd9\xa5'", false, false, NAN, nullptr},  // an Arabic-Indic five
        {"2e2.\"", false, false, NAN, nullptr},      // passes isNumeric, yet no number reader takes it
        {"2.25\"", false, true, NAN, nullptr},
    };
    // Through the conversion manager the same texts are read by the feet-and-inch unit.
    useUnit(0, "Feet and fractional inches");
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(funcs->checkDisplay(0, text), c.literal) << c.text;
        // NAN marks rows whose number is not tested; comparing with NAN would fail whatever the
        // function returned.
        if (!std::isnan(c.inches)) {
            EXPECT_DOUBLE_EQ(funcs->displayToStore(0, text, -1), c.inches * 25.4) << c.text;
        }
        EXPECT_EQ(isImperialLiteral(text), c.literal) << c.text;
        EXPECT_EQ(isImperialValue(text, false), c.value) << c.text;
        if (!std::isnan(c.inches)) {
            EXPECT_DOUBLE_EQ(imperialToInches(text), c.inches) << c.text;
        }
        if (c.canonical) {
            EXPECT_EQ(canonicalImperial(text), QString::fromUtf8(c.canonical)) << c.text;
            // The normal form has to be recognised as such.
            EXPECT_TRUE(isCanonicalImperial(canonicalImperial(text))) << c.text;
        }
    }
    // This reader throws on text it can't read instead of returning a number, so callers must
    // check the text first or catch.
    EXPECT_THROW(imperialToInches(QStringLiteral("5'6 1/0\"")), std::exception);
    EXPECT_THROW(imperialToInches(QStringLiteral("abc")), std::exception);
    // The second argument refuses a bare integer, which could be an ordinary number. With a foot
    // mark, the same 12 is accepted.
    EXPECT_FALSE(isImperialValue(QStringLiteral("12"), true));
    EXPECT_TRUE(isImperialValue(QStringLiteral("12"), false));
    EXPECT_TRUE(isImperialValue(QStringLiteral("12'"), true));
    EXPECT_EQ(normalizeImperialSpaces(QStringLiteral("5' 6 1/2\"")), QStringLiteral("5'6 1/2\""));
    // A text that is no feet-and-inch form comes back unchanged, blanks included.
    EXPECT_EQ(normalizeImperialSpaces(QStringLiteral("1 2 3")), QStringLiteral("1 2 3"));
}

TEST_F(KuvConversionTable, FeetInchTextsInExpressions)
{
    // Decimal feet: a literal becomes the number of feet it stands for.
    useUnit(0, "Decimal feet");
    // 5'6" is 5 + 6/12 = 5.5 feet. Only the literal is replaced; the rest of the expression is
    // kept as typed.
    EXPECT_EQ(funcs->exprToStore(0, QStringLiteral("2*5'6\""), 0, false), QStringLiteral("2*5.5"));
    const QString sine = funcs->exprToStore(0, QStringLiteral("Sin(90')"), 0, false);
    ASSERT_TRUE(sine.startsWith(QStringLiteral("Sin(")) && sine.endsWith(QLatin1Char(')'))) << qPrintable(sine);
    // "Sin(" takes four characters and the closing bracket one, so the number is size - 5 long.
    // The 90 is read as degrees and comes back in radians, so it is compared as a number with a
    // tolerance.
    EXPECT_NEAR(sine.mid(4, sine.size() - 5).toDouble(), M_PI / 2, 1e-9);
    // The last argument scales the length from metres to the unit wanted: 1.6764 m * 1000 / 304.8
    // = 5.5 feet.
    EXPECT_EQ(convertImperialInExpression(QStringLiteral("2*5'6\""), 0, 1000 / 304.8), QStringLiteral("2*5.5"));

    QStringList tokens;
    QList<int> positions;
    findImperialTokens(QStringLiteral("5'6 1/2\" + 3"), tokens, positions);
    ASSERT_EQ(tokens.size(), 2);
    // The first token may carry the blank that stands before the plus sign, hence the trimming.
    EXPECT_EQ(tokens.at(0).trimmed(), QStringLiteral("5'6 1/2\""));
    EXPECT_EQ(tokens.at(1), QStringLiteral("3"));
    // The positions count characters from the start of the text: the 3 is the twelfth character,
    // so it is at 11.
    EXPECT_EQ(positions, QList<int>({0, 11}));
    const QString converted = funcs->exprToStore(0, QStringLiteral("5'6 1/2\" + 3"), 0, false);
    EXPECT_TRUE(converted.endsWith(QStringLiteral("+ 3"))) << qPrintable(converted);
    // 66.5 / 12 has no finite decimal form, so the number is cut out in front of the plus sign and
    // compared with a tolerance.
    EXPECT_NEAR(converted.left(converted.indexOf(QLatin1Char('+'))).toDouble(), 66.5 / 12, 1e-12);

    // The same two lists are passed again; the exact match below holds only if the earlier tokens
    // have been dropped.
    findImperialTokens(QStringLiteral("7mod2'"), tokens, positions);
    EXPECT_EQ(tokens, QStringList({QStringLiteral("7"), QStringLiteral("2'")}));
    // The operator mod needs no blanks around it, and the 6" behind it still becomes 0.5 feet.
    EXPECT_EQ(funcs->exprToStore(0, QStringLiteral("7mod6\""), 0, false), QStringLiteral("7mod0.5"));
    EXPECT_EQ(convertImperialInExpression(QStringLiteral("1+2e2.\""), 0, 1), QStringLiteral("1+2e2.\""));
}

// Metre (store code 3: stored in metres), increment 0.01, three-digit grouping.
TEST_F(KuvConversionTable, UnitParsers)
{
    // The first four bits become arguments of the call. ShowPlus and SymbolNone change the unit
    // itself, so they outlast the call.
    enum { NoSymbol = 1, NoGroup = 2, Full = 4, NoPlus = 8, ShowPlus = 16, SymbolNone = 32 };
    struct Case {
        const char *unit;
        double stored;
        // With 3, the length is stored in metres; with 0 or -1, in millimetres. That is why one
        // foot appears as 0.3048 in one row and as 304.8 in another.
        int storeCode;
        int options;
        const char *display;
    };
    // A zero gets no plus sign, and NoPlus wins over the unit's own switch without touching a
    // minus. Full keeps digits beyond the increment, so 0.00001 stays visible, yet 12 still gets
    // its two decimals.
    const Case cases[] = {
        {"Meters", 0, 3, 0, "0.00 m"},
        {"Meters", 0, 3, ShowPlus, "0.00 m"},
        {"Meters", 0.5, 3, ShowPlus, "+0.50 m"},
        {"Meters", 0.5, 3, ShowPlus | NoPlus, "0.50 m"},
        {"Meters", -0.5, 3, ShowPlus | NoPlus, "-0.50 m"},
        {"Meters", 0.00001, 3, Full, "0.00001 m"},
        {"Meters", 0.00001, 3, 0, "0.00 m"},
        {"Meters", 12, 3, Full, "12.00 m"},
        {"Meters", 1.005, 3, 0, "1.01 m"},
        {"Meters", 1234567.891, 3, 0, "1,234,567.89 m"},
        // Exact halves of a hundredth go up on their digits, whatever side their double lies on:
        // 7690495 / 1000 is stored just below 7690.495.
        {"Meters", 7690495, -1, 0, "7,690.50 m"},
        {"Meters", 7690485, -1, 0, "7,690.49 m"},
        {"Meters", 3353102.145, 0, 0, "3,353.10 m"},
        {"Meters", 12345678.005, 3, 0, "12,345,678.01 m"},
        {"Meters", -7690.495, 3, 0, "-7,690.50 m"},
        {"Meters", 1234567.891, 3, NoGroup, "1234567.89 m"},
        {"Meters", 1234567.891, 3, NoSymbol, "1,234,567.89"},
        {"Meters", 1500, -1, SymbolNone, "1.50"},
        {"Decimal feet", 304.8, -1, 0, "1.00'"},
        {"Decimal feet", 0.3048, 3, 0, "1.00'"},
        {"Decimal inches", 25.4, 0, 0, "1.00\""},
        {"Millimeters", 25.4, 0, 0, "25.40 mm"},
    };
    for (const Case &c : cases) {
        KUnit *unit = useUnit(0, c.unit);
        ASSERT_NE(unit, nullptr);
        setIncrement(unit, "0.01");
        // Set in both directions for each row, because the rows share the unit and a plus sign
        // left on would leak into the next one.
        unit->getShowPlusForPosValue()->checked = c.options & ShowPlus;
        // Nothing in the loop puts the symbol back. The row that uses this is the last one for
        // metres, and a metre row added after it would lose its "m".
        if (c.options & SymbolNone)
            unit->setCurUnitSymbolIndex(0);
        EXPECT_EQ(funcs->storeToDisplay(0, c.stored, c.storeCode, false, c.options & NoSymbol, c.options & NoGroup,
                                        c.options & Full, c.options & NoPlus),
                  QString::fromUtf8(c.display))
            << c.unit << " " << c.stored;
    }

    struct Check {
        const char *text;
        bool valid;
    };
    useUnit(0, "Meters");
    // Fifteen digits are the limit on either side of zero, and 1e-16 is refused as well.
    // Separators and the unit's symbol are allowed, but a symbol without a number is not.
    const Check checks[] = {{"999999999999999", true}, {"1000000000000000", false}, {"0", true},
                            {"1e-16", false},          {"-999999999999999", true},  {"1,234.5 m", true},
                            {"5 m", true},             {"m", false}};
    for (const Check &c : checks)
        EXPECT_EQ(funcs->checkDisplay(0, QString::fromUtf8(c.text)), c.valid) << c.text;

    // The first symbol of the list is never cut; with m listed before mm, 5mm loses one letter.
    KUnit *metre = useUnit(0, "Meters");
    // The list keeps the bare pointer, so the test must not delete the symbol.
    auto *mm = new KUnitSymbol;
    mm->description = QStringLiteral("mm");
    metre->unitSymbolContainer()->append(mm);
    metre->setCurUnitSymbolIndex(0);
    // The factory hands over a new object that the caller must delete, hence the unique_ptr.
    std::unique_ptr<KCommonUnitParser> parser(createUnitParser(QStringLiteral("KMetreParser"), metre));
    EXPECT_EQ(parser->removeUnitSymbol(QStringLiteral("5mm")), QStringLiteral("5m"));
    // Cutting "m" from "5mm" leaves "5m", which is still no number, so the text is refused; "5m"
    // leaves 5 and passes.
    EXPECT_FALSE(funcs->checkDisplay(0, QStringLiteral("5mm")));
    EXPECT_TRUE(funcs->checkDisplay(0, QStringLiteral("5m")));

    // Store codes: 1 ft is 0.3048 with code 3, 304.8 with 0 and -1.
    useUnit(0, "Decimal feet");
    EXPECT_DOUBLE_EQ(funcs->displayToStore(0, QStringLiteral("1"), 3), 0.3048);
    EXPECT_DOUBLE_EQ(funcs->displayToStore(0, QStringLiteral("1"), 0), 304.8);
    EXPECT_DOUBLE_EQ(funcs->displayToStore(0, QStringLiteral("1"), -1), 304.8);
    // Feet-and-inch text is also read while decimal feet are current: 5.5 * 304.8 = 1676.4.
    EXPECT_DOUBLE_EQ(funcs->displayToStore(0, QStringLiteral("5'6\""), -1), 1676.4);

    // Factories: a leading T stands for K; other letter case or the namespace finds nothing.
    std::unique_ptr<KCommonUnitParser> t(createUnitParser(QStringLiteral("TMetreParser"), metre));
    ASSERT_NE(t, nullptr);
    // One metre in stored millimetres, which shows that the T name led to the metre parser.
    EXPECT_DOUBLE_EQ(t->unitFactor(-1), 1000);
    EXPECT_EQ(createUnitParser(QStringLiteral("kMetreParser"), metre), nullptr);
    EXPECT_EQ(createUnitParser(QStringLiteral("KUV::KMetreParser"), metre), nullptr);
    EXPECT_EQ(createUnitParser(QString(), metre), nullptr);
    // Pins the size of the parser registry; adding or removing a registered parser means changing
    // this number too.
    EXPECT_EQ(parserFactories().size(), 37);
}

TEST_F(KuvConversionTable, FractionalInchParsers)
{
    // Fraction selects the unit that shows inches alone. The two Suppress bits go into the unit's
    // switches, and NoSymbol is an argument of the call.
    enum { Suppress0Feet = 1, SuppressSpace = 2, NoSymbol = 4, Fraction = 8 };
    const double mm = 25.4;  // stored millimetres per inch
    struct Case {
        // The rounding step in inches, so "12" rounds to whole feet and "1/16" to sixteenths.
        const char *increment;
        double inches;
        int options;
        const char *display;
    };
    // 66.96 * 16 = 1071.36 rounds to 1071, which is 66 15/16; 66.99 * 16 = 1071.84 rounds to 1072,
    // which carries into 67 inches, or 5' 7". With step 12, 66.5 / 12 = 5.54 rounds to 6 feet.
    // NoSymbol does not remove the foot and inch marks, since they are part of the number.
    const Case cases[] = {
        {"12", 66.5, 0, "6'"},
        {"6", 66.5, 0, "5' 6\""},
        {"1", 66.6, 0, "5' 7\""},
        {"1/16", 66.5, 0, "5' 6 1/2\""},
        {"1/16", 0.03, 0, "0' 0\""},
        {"1/16", 0.25, 0, "0' 0 1/4\""},
        {"1/16", 5.125, 0, "0' 5 1/8\""},
        {"1/16", 5.125, Fraction, "5 1/8\""},
        {"1/16", 66.5, Fraction, "66 1/2\""},
        {"1/16", 66.96, 0, "5' 6 15/16\""},
        {"1/16", 66.99, 0, "5' 7\""},
        {"1/16", 5.125, Suppress0Feet, "5 1/8\""},
        {"1/16", 0.25, Suppress0Feet, "0 1/4\""},
        {"1/16", 12, Suppress0Feet, "1' 0\""},
        {"1/16", 66.5, SuppressSpace, "5'6 1/2\""},
        {"1/16", 66.5, NoSymbol, "5' 6 1/2\""},
        {"1/16", 66.5, NoSymbol | Fraction, "66 1/2\""},
        {"1/16", -66.5, 0, "-5' 6 1/2\""},
        {"1/16", -5.125, Fraction, "-5 1/8\""},
    };
    for (const Case &c : cases) {
        KUnit *unit = useUnit(0, c.options & Fraction ? "Fractional inches" : "Feet and fractional inches");
        ASSERT_NE(unit, nullptr);
        setIncrement(unit, c.increment);
        // Both switches are written for each row, whether the bit is set or not, so nothing
        // carries over from the row before.
        unit->getSuppress0Feet()->checked = c.options & Suppress0Feet;
        unit->getSuppressSpace()->checked = c.options & SuppressSpace;
        EXPECT_EQ(funcs->storeToDisplay(0, c.inches * mm, -1, false, c.options & NoSymbol, false, false, false),
                  QString::fromUtf8(c.display))
            << c.increment << " " << c.inches << " " << c.options;
    }

    for (const char *description : {"Feet and fractional inches", "Fractional inches"}) {
        useUnit(0, description);
        EXPECT_TRUE(funcs->checkDisplay(0, QStringLiteral("5"))) << description;
        // The check is stricter than the reader: 5.5 is refused here, yet displayToStore still
        // reads it further down.
        EXPECT_FALSE(funcs->checkDisplay(0, QStringLiteral("5.5"))) << description;
        EXPECT_TRUE(funcs->checkDisplay(0, QStringLiteral("5'6\""))) << description;
        EXPECT_DOUBLE_EQ(funcs->displayToStore(0, QStringLiteral("5'6\""), -1), 66 * mm) << description;
    }
    // A plain number is feet for the one parser, inches for the other.
    useUnit(0, "Feet and fractional inches");
    // 5.5 feet are 66 inches, while the next unit takes the same text as 5.5 inches.
    EXPECT_DOUBLE_EQ(funcs->displayToStore(0, QStringLiteral("5.5"), -1), 66 * mm);
    useUnit(0, "Fractional inches");
    EXPECT_DOUBLE_EQ(funcs->displayToStore(0, QStringLiteral("5.5"), -1), 5.5 * mm);
}

// Outside reference values for the factors: each from the exact definitions (1 ft = 0.3048 m,
// 1 lb = 0.45359237 kg), beside the GNU units command that prints it.
TEST_F(KuvConversionTable, ReferenceFactors)
{
    struct Case {
        // Serves only as the message of a failed row; the test does not run the command.
        const char *command;
        double expected;
        int classifyCode;
        const char *unit;
        const char *display;
    };
    // The values per foot divide by a length: 0.3048^3 / 0.3048 = 0.09290304 for cubic feet, and
    // 0.9144^3 / 0.3048 = 2.50838208 for cubic yards.
    const Case cases[] = {
        {"units -t '5ft+6in' mm", 1676.4, 0, "Feet and fractional inches", "5'6\""},
        {"units -t '5ft+6.5in' mm", 1689.1, 0, "Feet and fractional inches", "5'6 1/2\""},
        {"units -t '5.5ft' mm", 1676.4, 0, "Decimal feet", "5.5"},
        {"units -t 'ft^2' mm^2", 92903.04, 1, "Square feet", "1"},
        {"units -t 'yd^3' mm^3", 764554857.984, 2, "Cubic yards", "1"},
        {"units -t 'ft^3' mm^3", 28316846.592, 2, "Cubic feet", "1"},
        {"units -t 'lb/ft^3' kg/m^3", 16.018463373960138, 4, "Pounds per cubic foot", "1"},
        {"units -t 'lb/yd^3' kg/m^3", 0.5932764212577829, 4, "Pounds per cubic yard", "1"},
        {"units -t 'ft^3/ft' m^3/m", 0.09290304, 5, "Cubic feet per foot", "1"},
        {"units -t 'yd^3/ft' m^3/m", 2.50838208, 5, "Cubic yards per foot", "1"},
        {"units -t 'lb' kg", 0.45359237, 6, "Pounds", "1"},
        {"units -t 'shortton' kg", 907.18474, 6, "Short tons", "1"},
        {"units -t 'longton' kg", 1016.0469088, 6, "Long tons", "1"},
        {"units -t 'lb/ft' kg/m", 1.4881639435695539, 8, "Pounds per foot", "1"},
    };
    for (const Case &c : cases) {
        useUnit(c.classifyCode, c.unit);
        // The tolerance below is relative, as the expected values run from below one to hundreds
        // of millions. For the pound per foot, 1.48816394 is about 2.4e-9 off, inside the 5e-9
        // allowed.
        const double stored = funcs->displayToStore(c.classifyCode, QString::fromUtf8(c.display), -1);
        // The pound per foot keeps eight decimals (1.48816394).
        EXPECT_NEAR(stored, c.expected, std::fabs(c.expected) * 5e-9) << c.command;
    }
}

class KuvConversionManager : public ConversionSettings {};

TEST_F(KuvConversionManager, NoMeasureCodeWritesFiveDecimalsAtMost)
{
    // The first argument is the decimal sign, the second the group separator.
    KUVMgr::setCurDigitFormat(QStringLiteral(","), QStringLiteral("."));
    // Five decimals are an upper limit: 1.234567 is rounded to 1,23457, while 2.5 is not filled up
    // with zeros.
    EXPECT_EQ(funcs->storeToDisplay(-1, 1.234567, 0, true, false, false, false, false), QStringLiteral("1,23457"));
    EXPECT_EQ(funcs->storeToDisplay(-1, 2.5, 0, true, false, false, false, false), QStringLiteral("2,5"));
    EXPECT_EQ(funcs->storeToDisplay(-1, 1.234, 0, true, false, false, false, false), QStringLiteral("1,234"));
    bool own = true;
    EXPECT_EQ(funcs->storeToDisplay(own, -1, 1.234567, 0, true, false, false, false, false),
              QStringLiteral("1,234567"));
    // Without a measure the flag is left as the caller set it, which is why both starting values
    // are tried.
    EXPECT_TRUE(own);
    own = false;
    funcs->storeToDisplay(own, -1, 1, 0, true, false, false, false, false);
    EXPECT_FALSE(own);
}

TEST_F(KuvConversionManager, DefaultSymbolIsAppendedOnlyWithoutOwnSymbol)
{
    KUnit *metre = useUnit(0, "Meters");
    setIncrement(metre, "0.01");
    // Reports whether the text carries the unit's own symbol. It starts as false here, so the true
    // below must come from the call.
    bool own = false;
    EXPECT_EQ(funcs->storeToDisplay(own, 0, 1000, -1, true, false, false, false, false), QStringLiteral("1.00 m"));
    EXPECT_TRUE(own);
    metre->setCurUnitSymbolIndex(0);
    metre->setDefUnitSymbolWhenNone(QStringLiteral("metre"));
    // With symbol 0 the unit shows none of its own, so the default one is appended and the flag
    // falls to false. The call after it doesn't ask for a default and gets the bare number.
    EXPECT_EQ(funcs->storeToDisplay(own, 0, 1000, -1, true, false, false, false, false),
              QStringLiteral("1.00 metre"));
    EXPECT_FALSE(own);
    EXPECT_EQ(funcs->storeToDisplay(0, 1000, -1, false, false, false, false, false), QStringLiteral("1.00"));
    // Codes 11 and 13 show their own marks.
    useUnit(0, "Feet and fractional inches");
    EXPECT_EQ(funcs->storeToDisplay(own, 0, 66.5 * 25.4, -1, true, false, false, false, false),
              QStringLiteral("5' 6 1/2\""));
    EXPECT_TRUE(own);
    EXPECT_EQ(funcs->getUnitSymbol(0, true), QString());
    EXPECT_EQ(funcs->getUnitSymbol(0, false), QStringLiteral("ft"));
}

TEST_F(KuvConversionManager, ReadsAndAnswers)
{
    useUnit(0, "Meters");
    // The symbol is recognised in either letter case, and blanks around the number and the symbol
    // do no harm.
    EXPECT_DOUBLE_EQ(funcs->displayToStore(0, QStringLiteral("5M"), 3), 5);
    EXPECT_DOUBLE_EQ(funcs->displayToStore(0, QStringLiteral(" 5 m "), -1), 5000);
    EXPECT_DOUBLE_EQ(funcs->decimalValueToStore(0, 2, -1), 2000);
    useUnit(0, "Feet and fractional inches");
    EXPECT_DOUBLE_EQ(funcs->decimalValueToStore(0, 1, -1), 304.8);

    EXPECT_EQ(funcs->getCurUnitIndexOfCurConfigOfMeasure(1), 102);
    EXPECT_EQ(funcs->getCurUnitIndexOfCurConfigOfMeasure(6), 500);
    EXPECT_EQ(funcs->getCurUnitIndexOfCurConfigOfMeasure(8), -1);

    // For this measure the expression comes back unchanged, feet-and-inch literal included; the
    // next line gets the same result for a length by setting the last argument.
    EXPECT_EQ(funcs->exprToStore(1, QStringLiteral("2*5'6\""), 0, false), QStringLiteral("2*5'6\""));
    EXPECT_EQ(funcs->exprToStore(0, QStringLiteral("5'6\""), 0, true), QStringLiteral("5'6\""));
    // The literal becomes a number of the unit the rest is written in: feet for feet and
    // fractional inches (a plain number means feet there), inches for decimal inches.
    EXPECT_EQ(funcs->exprToStore(0, QStringLiteral("2*5'6\""), 0, false), QStringLiteral("2*5.5"));
    // In metres the literal becomes metres.
    EXPECT_EQ(funcs->exprToStore(7, QStringLiteral("2*5'6\""), 0, false), QStringLiteral("2*1.6764"));
    useUnit(7, "Decimal inches");
    EXPECT_EQ(funcs->exprToStore(7, QStringLiteral("2*5'6\""), 0, false), QStringLiteral("2*66"));

    struct Expr {
        const char *text;
        bool expr;
    };
    // An expression here is made of whole numbers joined by an operator. A lone decimal, two
    // slashes in a row or a letter do not qualify.
    const Expr exprs[] = {{"3-1/2", true}, {"3 - 1", true}, {"1 / 2", true}, {" 12-3 / 4 ", true},
                          {"3.5", false},  {"1/2/3", false}, {"a-1", false},  {"", false}};
    for (const Expr &e : exprs)
        EXPECT_EQ(KUVFuncMgr::isExpr(QString::fromUtf8(e.text)), e.expr) << e.text;

    // The last argument decides whether an expression such as 1-1/2 counts as a number; a plain
    // decimal passes with it set.
    EXPECT_FALSE(funcs->isANum(0, QStringLiteral("1-1/2"), true));
    EXPECT_TRUE(funcs->isANum(0, QStringLiteral("1-1/2"), false));
    EXPECT_TRUE(funcs->isANum(0, QStringLiteral("3.5"), true));
    EXPECT_FALSE(funcs->isANum(0, QStringLiteral("abc"), false));
    EXPECT_FALSE(funcs->isANum(42, QStringLiteral("3"), false));
}

TEST_F(KuvConversionManager, StaticParseSkipsTheFileItLoadedLast)
{
    ASSERT_TRUE(KUVFuncMgr::parseUnitConfigXMLFile(m_file, false));
    // Index 0 serves as a marker. Reading the file would set it to 2, as the fixture relies on, so
    // finding 0 after the second call shows that the read was skipped.
    KUVMgr::setCurConfig(0);
    ASSERT_TRUE(KUVFuncMgr::parseUnitConfigXMLFile(m_file, false));
    EXPECT_EQ(KUVMgr::getCurConfigIndex(), 0);

    // An empty path names the program's own file, recorded in full: each call reads it again.
    ASSERT_TRUE(KUVFuncMgr::parseUnitConfigXMLFile(QString(), false));
    // Back at 2 without a call to setCurConfig, so the file has been read.
    EXPECT_EQ(KUVMgr::getCurConfigIndex(), 2);
    // The full path is recorded, never the empty one passed in, so a later call with an empty path
    // finds no match and reads again.
    EXPECT_EQ(KUVMgr::getUnitConfigFile(), exePath() + QStringLiteral("UnitConfig.xml"));
    KUVMgr::setCurConfig(0);
    ASSERT_TRUE(KUVFuncMgr::parseUnitConfigXMLFile(QString(), false));
    EXPECT_EQ(KUVMgr::getCurConfigIndex(), 2);
}

} // namespace kuvconversion_test
