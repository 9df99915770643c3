// Any separator pair over numbers of any length: the user's text read back and shown again is the
// user's text.
#include "kuvdigitgroup.h"
#include "kuvmgr.h"
#include <cstddef>
#include <memory>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    static KUV::KDigitFormat *format = [] {
        auto *f = new KUV::KDigitFormat;
        KUV::KUVMgr::curUseDigitGroupContainer()->append(f);
        KUV::KUVMgr::m_curDigitFormatStyleIndex = 0;
        return f;
    }();
    // The first two bytes choose the separators among the ones users pick (or none).
    static const char *const choices[] = {".", ",", " ", "'", "", "\xC2\xB7"};
    format->decimalFormat = QString::fromUtf8(choices[data[0] % 6]);
    format->digitSeparatorFormat = QString::fromUtf8(choices[data[1] % 6]);
    if (format->decimalFormat == format->digitSeparatorFormat || format->decimalFormat.isEmpty())
        return 0;
    // The rest are digits, at most one point, and a comma wherever a byte says so.
    QString internal;
    bool point = false;
    for (size_t i = 2; i < size; ++i) {
        const uint8_t b = data[i];
        if (b % 13 == 0 && !point) {
            internal += QLatin1Char('.');
            point = true;
        } else {
            internal += QLatin1Char(char('0' + b % 10));
        }
    }
    const QString shown = FormatData(internal);
    const QString plain = ReverseFormatData(shown);
    if (plain != internal)
        __builtin_trap();
    if (FormatData(ReverseFormatData(shown)) != shown)
        __builtin_trap();
    std::unique_ptr<KUV::KDigitGroupParser> parser(
        KUV::createDigitGroupParser(QStringLiteral("KUV::KDigitGroup23CommaParser"), internal));
    const QString grouped = parser->groupedText();
    if (QString(grouped).remove(QLatin1Char(',')) != internal)
        __builtin_trap();
    if (ReverseFormatData(FormatData(grouped)) != internal)
        __builtin_trap();
    return 0;
}
