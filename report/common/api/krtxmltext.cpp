#include "krtxmltext.h"
#include <algorithm>
#include <array>
#include <cstring>

namespace krt {

bool xmlReadsAlikeInBothParsers(const QByteArray &text)
{
    const char *p = text.constData();
    const char *const end = p + text.size();
    for (const char *c = p; c < end; ++c)
        if (uchar(*c) < 0x20 && *c != '\t' && *c != '\n' && *c != '\r')
            return false;
    const auto skipPast = [&](const char *mark, int length) {
        const char *found = std::search(p, end, mark, mark + length);
        p = found == end ? end : found + length;
    };
    // Byte classes inside a tag: 0 refused, 1 starts a name, 2 continues one, 3 separates, 4 quotes.
    static const std::array<uchar, 256> kinds = [] {
        std::array<uchar, 256> k{};
        for (int c = 'A'; c <= 'Z'; ++c)
            k[size_t(c)] = k[size_t(c + 'a' - 'A')] = 1;
        k['_'] = k[':'] = 1;
        for (int c = '0'; c <= '9'; ++c)
            k[size_t(c)] = 2;
        k['.'] = k['-'] = 2;
        k[' '] = k['\t'] = k['\n'] = k['\r'] = k['='] = k['/'] = 3;
        k['"'] = k['\''] = 4;
        return k;
    }();
    while (p < end) {
        p = static_cast<const char *>(memchr(p, '<', size_t(end - p)));
        if (!p)
            return true;
        if (end - p >= 4 && memcmp(p, "<!--", 4) == 0) {
            skipPast("-->", 3);
        } else if (end - p >= 9 && memcmp(p, "<![CDATA[", 9) == 0) {
            skipPast("]]>", 3);
        } else if (end - p >= 2 && p[1] == '?') {
            skipPast("?>", 2);
        } else if (end - p >= 2 && p[1] == '!') {
            return false;
        } else {
            bool inName = false;
            for (++p; p < end && *p != '>'; ++p) {
                switch (kinds[uchar(*p)]) {
                case 1:
                    inName = true;
                    break;
                case 2:
                    if (!inName)
                        return false;
                    break;
                case 3:
                    inName = false;
                    break;
                case 4: {
                    const char quote = *p;
                    for (++p; p < end && *p != quote; ++p)
                        if (*p == '\t' || *p == '\n' || *p == '\r' || *p == '<')
                            return false;
                    inName = false;
                    break;
                }
                default:
                    return false;
                }
            }
            if (p < end)
                ++p;
        }
    }
    return true;
}

} // namespace krt
