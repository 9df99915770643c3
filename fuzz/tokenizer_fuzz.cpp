// Tokenizer and literal scanners over arbitrary text: must finish and never crash.
#include "kvastotextparser.h"
#include "kvnexception.h"
#include "kxpliterals.h"
#include <QString>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte sets the parser options and the rest is the text, so a one-byte input tests
    // empty text.
    const uint8_t options = data[0];
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), int(size - 1));
    std::unique_ptr<CVastoTextParser> p(createTextParser(text, options));
    // Caps the walk at the text's length plus two tokens, so a parser that never answers End still
    // finishes.
    for (int guard = 0; guard <= text.size() + 1; ++guard) {
        p->nextToken();
        if (p->tokenKind() == VastoToken::End)
            break;
        p->peekToken();
        p->blockBody();
    }
    try {
        int pos = 0;
        int start = 0;
        // The <= gives even empty text one scan, at start 0.
        while (start <= text.size()) {
            nextListItem(text, start, pos, 0);
            start = pos + 1;
        }
    } catch (const KVNException &) {
    }
    isConstantText(text.trimmed());
    return 0;
}
