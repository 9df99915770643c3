// Feeds the fuzzer's bytes to the integer-list and section-scope readers as model texts reach
// them: the first four bytes are a section number, the rest a scope or list text. A text that
// is not a list of numbers must raise the conversion error and nothing else; one that is must
// read back the same from its written form and decide the scope as its numbers say.
#include "model/kce4modelutils.h"
#include "shared/kce4convert.h"
#include "text/kgbkcodec.h"

#include <QByteArrayList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

bool readList(const QByteArray &text, const QByteArray &separator, std::vector<int32_t> &values)
{
    try {
        TKCE4ModelStrUtils::StrToIntArray(text, separator, values);
        return true;
    } catch (const EConvertError &) {
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    int32_t section;
    std::memcpy(&section, data, 4);
    const QByteArray text(reinterpret_cast<const char *>(data + 4), int(size - 4));

    for (const QByteArray separator : {QByteArray(","), QByteArray("||")}) {
        std::vector<int32_t> values;
        if (!readList(text, separator, values))
            continue;
        std::vector<int32_t> again;
        if (!readList(TKCE4ModelStrUtils::IntArrayToStr(values, separator), separator, again))
            abort();
        // An empty list writes the empty text, which a longer separator reads as one empty piece.
        if (!values.empty() && again != values)
            abort();
    }

    std::vector<int32_t> pieces;
    bool numbers = true;
    try {
        pieces.clear();
        for (const QByteArray &piece : text.split(','))
            pieces.push_back(ConvertStrToInt(kgbk::decode(piece)));
    } catch (const EConvertError &) {
        numbers = false;
    }
    bool in = false;
    try {
        in = TKCE4AddiCostUtils::InSectionScope(section, text);
    } catch (const EConvertError &) {
        // Only a piece that is no number raises.
        if (numbers)
            abort();
        return 0;
    }
    // Every piece was read, so each was a number.
    if (!numbers && !in)
        abort();
    if (numbers) {
        bool expected = false;
        for (const int32_t s : pieces)
            expected = expected || (s <= section && int64_t(section) <= int64_t(s) + SectionScopeWidth(s));
        if (in != expected)
            abort();
    }
    return 0;
}
