// Feeds the fuzzer's bytes to the two-dimensional key-value text reader as model fields hand
// them over. A text with a repeated key must raise the duplicate-key error and nothing else; one
// that reads must write a text that reads back to the same table, keys in order, every value
// exactly; merging a text into itself must double every value's figure (figuredoubled.h: a value
// within 2^-51 of a 15-digit figure adds as that figure, one that holds none as the double it is),
// and the doubled table's text must read back as it.
#include "figuredoubled.h"
#include "functions/kce42dkeyvaluearrayfunctions.h"
#include "text/kgbkcodec.h"
#include "vasto/vastoerror.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = kgbk::decode(reinterpret_cast<const char *>(data), int(size));
    try {
        TKCE4StrKeyDoubleValueHash hash(text);
        const QString written = hash.ToText();
        TKCE4StrKeyDoubleValueHash back(written);
        if (back.Count() != hash.Count())
            abort();
        const QStringList keys = hash.SortedKeys();
        for (const QString &key : keys) {
            if (!back.Contains(key))
                abort();
            const double a = hash.Value(key), b = back.Value(key);
            if (std::isfinite(a) && a != b)
                abort();
        }
        if (back.SortedKeys() != keys)
            abort();
        TKCE4StrKeyDoubleValueHash twice(text);
        twice.MergeText(text);
        const TKCE4StrKeyDoubleValueHash twiceBack(twice.ToText());
        for (const QString &key : keys) {
            const double once = hash.Value(key), sum = twice.Value(key);
            if (std::isfinite(once) && !fuzzFigureDoubled(once, sum))
                abort();
            if (std::isfinite(sum) && twiceBack.Value(key) != sum)
                abort();
        }
    } catch (const EVastoError &e) {
        if (!e.Message().endsWith(QStringLiteral("对应的节点已存在")))
            abort();
    }
    return 0;
}
