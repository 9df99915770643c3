// Feet-inch texts as users type them, alone and inside expressions: an accepted literal is read
// without an exception, its canonical form is a literal that is its own canonical form, and the
// tokens of an expression start inside it.
#include "kuvimperial.h"
#include <QString>
#include <cstddef>
#include <cstdint>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    if (KUV::isImperialLiteral(text)) {
        try {
            KUV::imperialToInches(text);
        } catch (const std::exception &) {
            __builtin_trap();
        }
        const QString canonical = KUV::canonicalImperial(text);
        if (!KUV::isImperialLiteral(canonical) || KUV::canonicalImperial(canonical) != canonical
            || !KUV::isCanonicalImperial(canonical))
            __builtin_trap();
    }
    KUV::isImperialValue(text, true);
    KUV::isNumberOrImperial(text, false);
    QStringList tokens;
    QList<int> positions;
    KUV::findImperialTokens(text, tokens, positions);
    for (int i = 0; i < positions.size(); ++i) {
        if (positions.at(i) < 0 || positions.at(i) + tokens.at(i).size() > text.size())
            __builtin_trap();
    }
    // Only tokens that read are replaced, so the conversion itself never fails.
    try {
        KUV::convertImperialInExpression(text, 0, 1000 / 304.8);
        KUV::convertImperialInExpression(text, 2, 1);
    } catch (const std::exception &) {
        __builtin_trap();
    }
    return 0;
}
