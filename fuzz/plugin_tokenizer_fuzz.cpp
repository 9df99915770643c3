// The tokenizer over outside scripts in every option: the first byte gives the options, the
// second the stop character (0 for none), the rest is the text. Each token lies inside the text
// and the scan always moves on to the end; the text utilities built on it never fail.
#include "shared/ktbutils.h"
#include "shared/vastotextparser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t options = data[0] & 31;
    const char stop = data[1] & 1 ? char(data[1] >> 1) : '\0';
    const QByteArray text(reinterpret_cast<const char *>(data + 2), int(size) - 2);

    TIntf<TVastoTextParser> p = CreateTextParser(text, options);
    p->setStopChar(stop);
    const int length = p->text().size();
    int last = p->position();
    for (;;) {
        p->peekToken();
        const QString token = p->nextToken();
        const int kind = p->tokenKind();
        if (kind == VastoToken::End) {
            if (p->position() != length + 1)
                abort();
            break;
        }
        if (p->position() <= last || p->tokenStart() < 1 || p->tokenEnd() > length || p->tokenStart() > p->tokenEnd() ||
            token.size() != p->tokenEnd() - p->tokenStart() + 1)
            abort();
        if (kind == VastoToken::BeginBlock)
            p->blockBody();
        last = p->position();
    }
    KTBUtils::IsEnclosedInBrackets(text);
    KTBUtils::StripBrackets(text);
    if (KTBUtils::RemoveComments(text).size() > text.size())
        abort();
    return 0;
}
