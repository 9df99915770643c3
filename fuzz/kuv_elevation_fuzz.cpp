// Elevation texts as users type them and as other programs store them, in a metre, a
// millimetre and a feet-inch elevation unit: each is parsed, normalised and printed in its
// three forms without an exception, and every text the check accepts comes back to its store
// form through its edit form.
#include "kuvdigitgroup.h"
#include "kuvexpr.h"
#include "kuvfuncmgr.h"
#include "kuvmgr.h"
#include "kuvmodel.h"
#include <QString>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>

namespace {

KUV::KMeasure *buildSettings()
{
    using namespace KUV;
    auto *config = new KConfig;
    auto *measure = new KMeasure;
    measure->setClassifyCode(3);
    const struct {
        int code;
        const char *parser;
        const char *increment;
        const char *symbol;
    } units[] = {{14, "KMetreParser", "0.01", "m"},
                 {16, "KMillimetreParser", "1", "mm"},
                 {11, "KFeetAndFractionalInchParser", "1/16", "None"},
                 {10, "KDecimalFeetParser", "0.01", "'"}};
    for (const auto &u : units) {
        auto *unit = new KUnit;
        unit->setUnitIdentifyCode(u.code);
        unit->setUnitParserClassName(QString::fromLatin1(u.parser));
        auto *round = new KRound;
        round->increment = QString::fromLatin1(u.increment);
        unit->roundContainer()->append(round);
        for (const char *s : {"None", u.symbol}) {
            auto *symbol = new KUnitSymbol;
            symbol->description = QString::fromLatin1(s);
            unit->unitSymbolContainer()->append(symbol);
        }
        unit->setCurUnitSymbolIndex(1);
        measure->unitContainer()->append(unit);
    }
    config->measureContainer()->append(measure);
    KUVMgr::curUseUnitConfigContainer()->append(config);
    KUVMgr::m_curConfigIndex = 0;
    for (const char *separators : {".,", ",."}) {
        auto *format = new KDigitFormat;
        format->decimalFormat = QString(QLatin1Char(separators[0]));
        format->digitSeparatorFormat = QString(QLatin1Char(separators[1]));
        KUVMgr::curUseDigitGroupContainer()->append(format);
    }
    KUVMgr::m_bLoaded = true;
    return measure;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    static KUV::KMeasure *measure = buildSettings();
    measure->setCurUnitIndex(data[0] % 4);
    KUV::KUVMgr::m_curDigitFormatStyleIndex = (data[0] >> 2) & 1;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), int(size - 1));
    try {
        KUV::KUVParser parser(text);
        std::unique_ptr<KUV::KUVNode> root(parser.parse());
        if (root && !parser.hasError()) {
            KUV::KUVNode *tree = root.release();
            parser.normalize(tree);
            root.reset(tree);
            if (root && !parser.hasError()) {
                parser.markAddends(tree);
                parser.toEditText(tree);
                parser.toDisplayText(tree);
                parser.toStoreText(tree);
            }
        }
    } catch (const std::exception &) {
        __builtin_trap();
    }
    // The exports catch what the parser raises; they must not let anything out either.
    const QString store = KUV::getElevStoreValue(text);
    KUV::getElevDisplayValue(text);
    KUV::getElevDisplayValue(store);
    if (KUV::checkElevEditValue(text)) {
        const QString edit = KUV::getElevEditValue(store);
        if (KUV::getElevStoreValue(edit) != store)
            __builtin_trap();
    }
    return 0;
}
