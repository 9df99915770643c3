// Feeds the fuzzer's bytes to the double-byte aware text search as broken GBK: the first byte
// gives the length of the searched text, the rest is the text, its first byte the start. A hit
// must lie inside the text, match there and not start on the trail byte of a lead-byte pair.
#include "shared/textutils.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const int subLength = data[0] % 8;
    const int start = data[1] % 16;
    if (size < size_t(2 + subLength))
        return 0;
    const QByteArray sub(reinterpret_cast<const char *>(data + 2), subLength);
    const QByteArray text(reinterpret_cast<const char *>(data + 2 + subLength), int(size) - 2 - subLength);

    const int at = TextUtils::DBCSPos(sub, text, start);
    if (at != 0) {
        if (at < qMax(start, 1) || at + sub.size() - 1 > text.size() || text.mid(at - 1, sub.size()) != sub)
            abort();
        // The run of lead-range bytes from the start up to the hit is odd or broken.
        int run = 0;
        for (int j = qMax(start, 1); j <= at; ++j)
            run = TextUtils::IsLeadByte(text[j - 1]) ? run + 1 : 0;
        if (run > 0 && run % 2 == 0)
            abort();
    }
    const int chars = TextUtils::DBCSCharCount(text);
    if (chars > text.size() || (text.size() > 0 && chars * 2 < text.size()))
        abort();
    if (TextUtils::LeftChars(text, chars).size() > text.size())
        abort();
    return 0;
}
