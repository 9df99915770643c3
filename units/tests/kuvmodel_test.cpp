/*
 * Exercises the unit model in memory, with no file involved: going back to defaults, lookups by
 * index, searches by description and the suffix shown for a unit's symbol. All but the
 * measure-order test build units through one helper that fills in rounds and symbols, then change
 * the current indexes and read them back. A search that finds nothing leaves the current index
 * alone, and a lookup outside a list gives null or an empty text, so the tests probe both sides of
 * each limit.
 */
#include "kuvmodel.h"
#include <gtest/gtest.h>
#include <memory>

namespace kuvmodel_test {

using namespace KUV;

// The caller receives a bare pointer and either wraps it in a unique_ptr or appends it to a
// measure. There are always three rounds, "Step 0" to "Step 2", so valid round indexes are 0 to 2.
// The default symbol index is not set here; a test that needs it sets it itself.
KUnit *unitWith(const QString &description, int defRound, int curRound, const QStringList &symbols, int curSymbol,
                const QString &defSymbolWhenNone = QString())
{
    auto *unit = new KUnit;
    unit->setDescription(description);
    for (int i = 0; i < 3; ++i) {
        auto *round = new KRound;
        round->description = QStringLiteral("Step %1").arg(i);
        unit->roundContainer()->append(round);
    }
    for (const QString &s : symbols) {
        auto *symbol = new KUnitSymbol;
        symbol->description = s;
        unit->unitSymbolContainer()->append(symbol);
    }
    unit->setDefRoundIndex(defRound);
    unit->setCurRoundIndex(curRound);
    unit->setCurUnitSymbolIndex(curSymbol);
    unit->setDefUnitSymbolWhenNone(defSymbolWhenNone);
    return unit;
}

TEST(KuvUnitModel, RestoreDefaultResetsEveryUnitAndTheCurrentUnit)
{
    KMeasure measure;
    measure.setDefUnitIndex(0);
    measure.setCurUnitIndex(1);
    for (int i = 0; i < 2; ++i) {
        KUnit *unit = unitWith(QStringLiteral("U%1").arg(i), 0, 2, {QStringLiteral("a"), QStringLiteral("b")}, 1);
        unit->setDefUnitSymbolIndex(0);
        // Switches are tested in both directions: here only the defaults are true, so restoring
        // must raise the current flags, while the digit group switch is checked with a false
        // default and must be cleared.
        unit->getSuppressTrail0()->defChecked = true;
        unit->getSuppressTrail0()->defEnable = true;
        unit->getUseDigitGroup()->checked = true;
        measure.unitContainer()->append(unit);
    }
    measure.restoreDefault();
    EXPECT_EQ(measure.getCurUnitIndex(), 0);
    for (const KUnit *unit : *measure.unitContainer()) {
        EXPECT_EQ(unit->getCurRoundIndex(), 0);
        EXPECT_EQ(unit->getCurUnitSymbolIndex(), 0);
        EXPECT_TRUE(unit->getSuppressTrail0()->checked);
        EXPECT_TRUE(unit->getSuppressTrail0()->enable);
        EXPECT_FALSE(unit->getUseDigitGroup()->checked);
    }

    // Without units the current unit stays.
    KMeasure empty;
    // The default unit index was never set to 3, so finding 3 afterwards shows that the restore
    // did not touch the index.
    empty.setCurUnitIndex(3);
    empty.restoreDefault();
    EXPECT_EQ(empty.getCurUnitIndex(), 3);
}

TEST(KuvUnitModel, LookupsOutsideTheListsGiveNone)
{
    std::unique_ptr<KUnit> unit(unitWith(QStringLiteral("Feet"), 0, 0, {QStringLiteral("ft")}, -1));
    EXPECT_EQ(unit->getRound(-1), nullptr);
    EXPECT_EQ(unit->getRound(3), nullptr);
    EXPECT_NE(unit->getRound(2), nullptr);
    EXPECT_EQ(unit->getUnitSymbol(1), nullptr);
    EXPECT_EQ(unit->getCurUnitSymbolDescription(), QString());
    // The setter takes an index past the single symbol without complaint; the range is checked
    // when the description is looked up, which then gives an empty text just as for -1.
    unit->setCurUnitSymbolIndex(5);
    EXPECT_EQ(unit->getCurUnitSymbolDescription(), QString());

    // A fresh unit has six switches, all flags false.
    KUnit fresh;
    for (const KCheckBoxSetting *s : {fresh.getUseProjectSetting(), fresh.getSuppressTrail0(), fresh.getSuppress0Feet(),
                                      fresh.getShowPlusForPosValue(), fresh.getUseDigitGroup(), fresh.getSuppressSpace()}) {
        ASSERT_NE(s, nullptr);
        EXPECT_FALSE(s->defEnable || s->enable || s->defChecked || s->checked);
    }

    KMeasure measure;
    measure.setCurUnitIndex(-1);
    EXPECT_EQ(measure.getCurUnit(), nullptr);
    EXPECT_EQ(measure.getUnit(0), nullptr);
}

TEST(KuvUnitModel, SearchesByDescription)
{
    std::unique_ptr<KUnit> unit(unitWith(QStringLiteral("Feet"), 0, 0, {QStringLiteral("ft"), QStringLiteral("None")}, 0));
    // The description is stored as "Step 2", so a hit on the lower-case text shows that the
    // comparison ignores case.
    unit->setCurRound(QStringLiteral("step 2"));
    EXPECT_EQ(unit->getCurRoundIndex(), 2);
    unit->setCurRound(QStringLiteral("no such step"));
    EXPECT_EQ(unit->getCurRoundIndex(), 2);
    unit->setCurUnitSymbol(QStringLiteral("NONE"));
    EXPECT_EQ(unit->getCurUnitSymbolIndex(), 1);

    KMeasure measure;
    measure.unitContainer()->append(unitWith(QStringLiteral("Inches"), 0, 0, {}, 0));
    measure.unitContainer()->append(unitWith(QStringLiteral("Millimeters"), 0, 0, {}, 0));
    measure.setCurUnit(QStringLiteral("millimeters"));
    EXPECT_EQ(measure.getCurUnitIndex(), 1);
    measure.setCurUnit(QStringLiteral("Yards"));
    EXPECT_EQ(measure.getCurUnitIndex(), 1);
    // The list comes back as a pointer that the caller must delete, hence the unique_ptr.
    std::unique_ptr<QStringList> names(measure.getUnitDescriptionArray());
    EXPECT_EQ(*names, QStringList({QStringLiteral("Inches"), QStringLiteral("Millimeters")}));
}

TEST(KuvUnitModel, MeasureByOrderIndexOrByPosition)
{
    KConfig config;
    for (int i = 0; i < 10; ++i) {
        auto *m = new KMeasure;
        m->setDescription(QStringLiteral("M%1").arg(i));
        // Order indexes run against the positions, so the two lookups cannot agree by accident:
        // order index 5 belongs to M4 because 9 - 4 = 5, while position 5 holds M5.
        m->setOrderIndex(9 - i);
        config.measureContainer()->append(m);
    }
    ASSERT_NE(config.getMeasure(5, true), nullptr);
    EXPECT_EQ(config.getMeasure(5, true)->getDescription(), QStringLiteral("M4"));
    EXPECT_EQ(config.getMeasure(5, false)->getDescription(), QStringLiteral("M5"));
    EXPECT_EQ(config.getMeasure(10, true), nullptr);
    EXPECT_EQ(config.getMeasure(10, false), nullptr);
    EXPECT_EQ(config.measureCount(), 10);
}

TEST(KuvUnitModel, SymbolSuffixOnlyForNoneWithADefaultSymbol)
{
    struct Case {
        const char *description;
        const char *currentSymbol;
        const char *defaultWhenNone;
        const char *suffix;
    };
    // Each row after the second breaks one condition: a description with fractional inches, a
    // current symbol other than "None", or an empty default symbol. The second row shows that the
    // case of "none" does not matter.
    const Case cases[] = {
        {"Feet", "None", "ft", " [ft]"},
        {"Feet", "none", "ft", " [ft]"},
        {"Feet and fractional inches", "None", "ft", ""},
        {"fractional inches", "None", "in", ""},
        {"Feet", "ft", "ft", ""},
        {"Feet", "None", "", ""},
    };
    for (const Case &c : cases) {
        std::unique_ptr<KUnit> unit(unitWith(QString::fromLatin1(c.description), 0, 0,
                                             {QString::fromLatin1(c.currentSymbol)}, 0,
                                             QString::fromLatin1(c.defaultWhenNone)));
        EXPECT_EQ(unitSymbolSuffix(unit.get()), QString::fromLatin1(c.suffix)) << c.description << "/" << c.currentSymbol;
    }
    EXPECT_EQ(unitSymbolSuffix(nullptr), QString());
}

} // namespace kuvmodel_test
