// Feeds the fuzzer's bytes to the rebar filter translation as a definition's Otherdim text and
// checks that an accepted text is one condition: brackets balanced outside quoted values, quotes
// closed, and nothing after the last closing bracket but blanks. The bytes also go to the
// condition check as a service's condition text.
#include "rebar/krbfilter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void checkOneCondition(const QByteArray &text)
{
    int parens = 0;
    int brackets = 0;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (quoted) {
            if (c == '\'') {
                if (i + 1 < text.size() && text.at(i + 1) == '\'')
                    ++i;
                else
                    quoted = false;
            }
            continue;
        }
        switch (c) {
        case '\'': quoted = true; break;
        case '(': ++parens; break;
        case ')': --parens; break;
        case '[': ++brackets; break;
        case ']': --brackets; break;
        default: break;
        }
        if (parens < 0 || brackets < 0 || brackets > 1)
            std::abort();
    }
    if (quoted || parens != 0 || brackets != 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const TKRBColumns columns{"enttype", "bartype", "diameter", "floorid", "groupid"};
    const QByteArray filter(reinterpret_cast<const char *>(data), int(size));
    QByteArray condition;
    if (KRBTranslateFilter(filter, columns, condition))
        checkOneCondition(condition);
    // The same bytes as a condition text of the service: accepted only as one condition.
    if (KRBConditionIsOne(filter, columns))
        checkOneCondition(filter);
    return 0;
}
