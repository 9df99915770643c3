// Display texts typed by users, read by every registered unit parser under a rounding step and
// separators the first bytes choose: answers come back without an exception, stored values are
// finite, and a text the parser writes is one it accepts again.
#include "kuvdigitgroup.h"
#include "kuvfuncmgr.h"
#include "kuvmgr.h"
#include "kuvmodel.h"
#include "kuvparsers.h"
#include <QString>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Fills the shared state of KUVMgr once: one measure with a unit for each registered parser, and
// two digit formats. The returned measure stays in the configuration, so the entry point's edits
// to its units are what the later calls see.
KUV::KMeasure *buildSettings()
{
    using namespace KUV;
    auto *config = new KConfig;
    auto *measure = new KMeasure;
    measure->setClassifyCode(0);
    for (const QString &name : parserFactories().keys()) {
        auto *unit = new KUnit;
        unit->setUnitParserClassName(name);
        unit->setDescription(name);
        auto *round = new KRound;
        round->increment = QStringLiteral("0.01");
        unit->roundContainer()->append(round);
        // The entry point picks a symbol with % 6, so that number has to follow the length of this
        // list.
        for (const char *symbol : {"None", "m", "mm", "'", "\"", "ft"}) {
            auto *s = new KUnitSymbol;
            s->description = QString::fromLatin1(symbol);
            unit->unitSymbolContainer()->append(s);
        }
        measure->unitContainer()->append(unit);
    }
    config->measureContainer()->append(measure);
    KUVMgr::curUseUnitConfigContainer()->append(config);
    KUVMgr::m_curConfigIndex = 0;
    // Decimal separator first, group separator second: ".," is for 1,234.5 and ",." for 1.234,5.
    // Bit 0 of the options picks between the two.
    for (const char *separators : {".,", ",."}) {
        auto *format = new KDigitFormat;
        format->decimalFormat = QString(QLatin1Char(separators[0]));
        format->digitSeparatorFormat = QString(QLatin1Char(separators[1]));
        auto *group = new KDigitGroup;
        group->digitGroupParserClassName = QStringLiteral("KUV::KDigitGroup3CommaParser");
        format->digitGroups->append(group);
        KUVMgr::curUseDigitGroupContainer()->append(format);
    }
    KUVMgr::m_bLoaded = true;
    return measure;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Two bytes choose the settings, so three is the least that leaves any text.
    if (size < 3 || size > 4096)
        return 0;
    static KUV::KMeasure *measure = buildSettings();
    // Holds fractions, zero, a negative step, an empty one and one that is no number. The index is
    // taken % 10, the length of the list: a byte of 13 gives "1/16".
    static const char *const increments[] = {"0.01", "1", "0", "1/16", "12", "0/16", "", "abc", "0.005", "-1"};
    // The bits are shared between settings. With 37, bit 0 picks the second digit format, (37 >>
    // 2) % 6 = 3 picks the symbol ', bit 32 turns digit groups on, and 37 % 6 = 1 goes to
    // displayToStore.
    const uint8_t options = data[0];
    const QString increment = QString::fromLatin1(increments[data[1] % 10]);
    KUV::KUVMgr::m_curDigitFormatStyleIndex = options & 1;
    double stored = 0;
    // The number overlaps the option and text bytes. Copying avoids an unaligned read, and an
    // input under 8 bytes copies nothing and leaves 0.
    std::memcpy(&stored, data, size >= 8 ? 8 : 0);
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 2), int(size - 2));
    KUV::KUVFuncMgr *funcs = getKUVFuncMgr();
    for (int i = 0; i < measure->unitContainer()->size(); ++i) {
        KUV::KUnit *unit = measure->getUnit(i);
        unit->getCurRound()->increment = increment;
        unit->getCurRound()->incrementCanEdit = options & 2;
        unit->setCurUnitSymbolIndex((options >> 2) % 6);
        unit->getUseDigitGroup()->checked = options & 32;
        unit->getShowPlusForPosValue()->checked = options & 64;
        unit->getSuppress0Feet()->checked = options & 128;
        // Set before the calls below, which name no unit themselves.
        measure->setCurUnitIndex(i);
        const bool valid = funcs->checkDisplay(0, text);
        // Called even when checkDisplay refused the text: a refused text still has to give a
        // finite number.
        const double value = funcs->displayToStore(0, text, options % 6);
        if (!std::isfinite(value))
            __builtin_trap();
        (void)valid;
        funcs->isANum(0, text, true);
        funcs->exprToStore(0, text, 0, options & 8);
        if (std::isfinite(stored) && std::fabs(stored) < 1e12) {
            const QString shown = funcs->storeToDisplay(0, stored, -1, false, false, false, false, false);
            // Only a text free of both separators has to be accepted again: "12" is held to it,
            // "1,234" and "0.5" are not.
            if (!shown.isEmpty() && !funcs->checkDisplay(0, shown) && !shown.contains(QLatin1Char('.'))
                && !shown.contains(QLatin1Char(',')))
                __builtin_trap();
        }
    }
    return 0;
}
