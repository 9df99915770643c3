/*
 * Checks the conversion code at its edges: first use from two threads, increments and example
 * values that are no usable numbers, and display texts that must be refused without an exception.
 * One test compares the manager, which keeps its parsers between calls, with a parser made afresh
 * after each kind of settings change. The thread test runs without the fixture and has to prepare
 * and empty the shared manager itself; the others get fresh settings from the fixture.
 */
#include "kuvconversionfixture.h"
#include "../../widgetkit/tests/kitfixturethemes.h"
#include "kuvdigitgroup.h"
#include "kuvimperial.h"
#include "kuvparsers.h"
#include <QFile>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

namespace kuvconversionmends_test {

using namespace KUV;
using kuvconversionfixture::ConversionSettings;

// Two threads ask for the conversion manager at the same moment; both get the one object.
TEST(KuvSingletonThreads, FirstUseFromTwoThreadsGivesOneObject)
{
    // The folder and its settings must be in place before the threads start, because asking for
    // the manager is what loads them. It is a first use only while nothing earlier in the process
    // has asked for the manager.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QFile::copy(kuvconversionfixture::conversionSettings(), dir.filePath(QStringLiteral("UnitConfig.xml"))));
    setExePathOverride(dir.path());
    // A starting gate: each thread lowers the count and spins until it reaches zero, so both
    // arrive at the calls below together.
    std::atomic<int> waiting{2};
    KUVFuncMgr *got[2] = {nullptr, nullptr};
    KUVMgr *managers[2] = {nullptr, nullptr};
    // Each thread writes only its own slot of the two arrays, so the results need no lock.
    auto run = [&](int i) {
        --waiting;
        while (waiting.load() > 0) {
        }
        got[i] = getKUVFuncMgr();
        managers[i] = getKUVMgr();
    };
    std::thread a(run, 0), b(run, 1);
    // Both joins must come before the results are read and before the captured locals go out of
    // scope.
    a.join();
    b.join();
    kitfixturethemes::use();
    ASSERT_NE(got[0], nullptr);
    EXPECT_EQ(got[0], got[1]);
    EXPECT_EQ(got[0], getKUVFuncMgr());
    EXPECT_EQ(got[0], KUVMgr::getFuncMgrInner());
    ASSERT_NE(managers[0], nullptr);
    EXPECT_EQ(managers[0], managers[1]);
    EXPECT_TRUE(KUVMgr::loaded());
    // No fixture clears up here. The containers are static, so their objects are deleted and the
    // lists emptied to keep the next test from finding dangling pointers.
    qDeleteAll(*KUVMgr::m_curUseUnitConfigContainer);
    KUVMgr::m_curUseUnitConfigContainer->clear();
    KUVMgr::clearUseDigitGroupContainer();
    KUVMgr::m_curConfigIndex = 0;
    KUVMgr::m_unitConfigFile.clear();
}

class KuvConversionMends : public ConversionSettings {
protected:
    // What a parser made afresh writes, with the separators put in.
    static QString uncached(int classifyCode, double value)
    {
        // The command and the parser are built for this one call, so nothing kept from earlier
        // settings can affect the answer.
        KCommonUnitCommand command(classifyCode);
        std::unique_ptr<KCommonUnitParser> parser(command.createParser());
        // An unknown parser name gives no parser, and the value is then written as a plain number.
        return FormatData(parser ? parser->storeToDisplay(value, -1, false, false, false, false) : floatToStr(value));
    }
};

// A zero step divides by nothing: the common parsers write full precision, the fraction parsers
// the finest step they write (1/64).
TEST_F(KuvConversionMends, ZeroIncrementsFormatWithoutDividing)
{
    KUnit *metre = useUnit(0, "Meters");
    for (const char *increment : {"0", "-0.01", "abc", "0/16"}) {
        setIncrement(metre, increment);
        // None of the four steps rounds anything: 1234567.891 mm is written as 1,234.567891 m with
        // all its digits.
        EXPECT_EQ(funcs->storeToDisplay(0, 1234567.891, -1, false, false, false, false, false),
                  QStringLiteral("1,234.567891 m"))
            << increment;
    }
    struct Case {
        const char *unit;
        const char *increment;
        double inches;
        const char *display;
    };
    // With the step at 1/64, 66.515625 * 64 = 4257 exactly, which is 66 inches and 33/64. The
    // value 5.015625 is likewise 5 and 1/64, so a coarser step would show in the text.
    const Case cases[] = {
        {"Feet and fractional inches", "0", 66.5, "5' 6 1/2\""},
        {"Feet and fractional inches", "0/16", 66.515625, "5' 6 33/64\""},
        {"Feet and fractional inches", "16/0", 66.5, "5' 6 1/2\""},
        {"Feet and fractional inches", "-1/16", 66.5, "5' 6 1/2\""},
        {"Feet and fractional inches", "x/y", 66.5, "5' 6 1/2\""},
        {"Feet and fractional inches", "", 66.6, "5' 7\""},
        {"Fractional inches", "0", 5.125, "5 1/8\""},
        {"Fractional inches", "0/0", 5.015625, "5 1/64\""},
    };
    for (const Case &c : cases) {
        KUnit *unit = useUnit(0, c.unit);
        setIncrement(unit, c.increment);
        EXPECT_EQ(funcs->storeToDisplay(0, c.inches * 25.4, -1, false, false, false, false, false),
                  QString::fromUtf8(c.display))
            << c.unit << " " << c.increment;
    }
}

TEST_F(KuvConversionMends, ExampleValueThatIsNoNumberShowsEmpty)
{
    KConfig *config = KUVMgr::curConfig();
    // With false, the number does not act as a classify code: 5 gives a measure shown in kg below,
    // while classify code 5 holds a volume per length.
    config->getMeasure(3, false)->setExampleValue(QStringLiteral("12.5 sq"));
    config->getMeasure(4, false)->setExampleValue(QString());
    // One bad example must not stop the loop over the measures, so the ones behind it are checked
    // too.
    EXPECT_NO_THROW(KUVMgr::updateDisplayValue());
    EXPECT_EQ(config->getMeasure(3, false)->getExampleDisplayValue(), QString());
    EXPECT_EQ(config->getMeasure(4, false)->getExampleDisplayValue(), QString());
    // The measures before and after it are still shown.
    EXPECT_EQ(config->getMeasure(0, false)->getExampleDisplayValue(), QStringLiteral("1.23 m"));
    EXPECT_EQ(config->getMeasure(5, false)->getExampleDisplayValue(), QStringLiteral("1,000.00 kg"));
}

// The kept command and parser give what a fresh one gives after every kind of change.
TEST_F(KuvConversionMends, KeptParsersFollowEverySettingsChange)
{
    // Asks the manager twice, once to compare with a fresh parser and once for the returned text,
    // so a repeated call must give the same answer. The steps below build on each other and can't
    // be reordered freely.
    auto same = [&](int code, double value, const char *step) {
        EXPECT_EQ(funcs->storeToDisplay(code, value, -1, false, false, false, false, false), uncached(code, value))
            << step;
        return funcs->storeToDisplay(code, value, -1, false, false, false, false, false);
    };
    EXPECT_EQ(same(0, 1234567.891, "start"), QStringLiteral("1,234.57 m"));
    KMeasure *length = KUVMgr::curConfigMeasure(0);
    length->setCurUnit(QStringLiteral("Millimeters"));
    EXPECT_EQ(same(0, 1234567.891, "current unit"), QStringLiteral("1,234,567.89 mm"));
    // Only the arithmetic changes: the value is divided by 10, but the symbol still comes from the
    // unit, hence "mm".
    length->getCurUnit()->setUnitParserClassName(QStringLiteral("KCentimeterParser"));
    EXPECT_EQ(same(0, 1234567.891, "parser name"), QStringLiteral("123,456.79 mm"));
    length->getCurUnit()->setUnitParserClassName(QStringLiteral("KNoSuchParser"));
    EXPECT_EQ(same(0, 1234567.891, "unknown parser"), QStringLiteral("1234567.891"));
    // This grouping takes four digits after the first three, so 1234567 is written as 123,4567.
    // Metres must be chosen again first, because the millimetre unit now names an unknown parser.
    KUVMgr::setCurDigitGroupIndex(1);
    length->setCurUnit(QStringLiteral("Meters"));
    EXPECT_EQ(same(0, 1234567891, "digit group"), QStringLiteral("123,4567.89 m"));
    KUVMgr::setCurDigitFormat(QStringLiteral(","), QStringLiteral("."));
    EXPECT_EQ(same(0, 1234567891, "digit format"), QStringLiteral("123.4567,89 m"));
    KUVMgr::setCurConfig(0);
    EXPECT_EQ(same(0, 66.5 * 25.4, "unit system"), QStringLiteral("5' 6 1/2\""));
    // The grouping is put back by hand, while the comma and point need no such step: the parse
    // restores them, as the next result shows.
    KUVMgr::setCurDigitGroupIndex(0);
    ASSERT_TRUE(KUVMgr::parseUnitConfigXMLFile(m_file, false));
    EXPECT_EQ(same(0, 1234567.891, "parse"), QStringLiteral("1,234.57 m"));
    // An index without a unit system leaves no unit to convert with, so the number appears as it
    // is.
    KUVMgr::setCurConfig(7);
    EXPECT_EQ(same(0, 1.5, "no such unit system"), QStringLiteral("1.5"));
}

// Typed texts and settings from files: a clear answer, never an exception across the interface.
TEST_F(KuvConversionMends, BadDisplayTextsGiveClearAnswers)
{
    // About a million digits, to show that sheer length is refused as well. The text of 400 sevens
    // is much shorter but already beyond the range of a double.
    const QString huge = QString(1 << 20, QLatin1Char('9'));
    const QString texts[] = {QString(),
                             QStringLiteral("   "),
                             QStringLiteral("+-5"),
                             QStringLiteral("5..5"),
                             QStringLiteral("1.2.3"),
                             QString(400, QLatin1Char('7')),
                             QString::fromUtf8("\xd9\xa1\xd9\xa2"),
                             QString::fromUtf8("\xef\xbc\x95'"),
                             QStringLiteral("5 - -3"),
                             QStringLiteral("--5"),
                             QStringLiteral("5'6 1/0\""),
                             QStringLiteral("'\""),
                             QStringLiteral("nan"),
                             QStringLiteral("inf"),
                             huge};
    for (const char *unit : {"Meters", "Decimal feet", "Decimal inches", "Feet and fractional inches",
                             "Fractional inches"}) {
        useUnit(0, unit);
        for (const QString &text : texts) {
            // Starts as true, so a call that throws before assigning also fails the check for
            // false below.
            bool valid = true;
            double stored = 1;
            EXPECT_NO_THROW(valid = funcs->checkDisplay(0, text)) << unit;
            EXPECT_NO_THROW(stored = funcs->displayToStore(0, text, -1)) << unit;
            EXPECT_FALSE(valid) << unit << " " << qPrintable(text.left(20));
            // Even for a refused text the reader must return a finite number, so no infinity or
            // NaN gets into the stored values.
            EXPECT_TRUE(std::isfinite(stored)) << unit;
            // Only the absence of an exception counts here; the answers themselves are not judged.
            EXPECT_NO_THROW(funcs->isANum(0, text, true));
            EXPECT_NO_THROW(funcs->exprToStore(0, text, 0, false));
        }
    }
    // Numbers that do not fit are refused as display texts, yet never fail.
    EXPECT_NO_THROW(funcs->storeToDisplay(0, 1e300, -1, false, false, false, false, false));
    EXPECT_NO_THROW(funcs->storeToDisplay(0, std::nan(""), -1, false, false, false, false, false));
}

} // namespace kuvconversionmends_test
