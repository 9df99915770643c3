// Splitting, word reading and version numbers over outside query texts: pieces never outnumber
// the separators, words lie inside the text and the readers always move, and a version is
// either a number of three components or the version error.
#include "shared/ktbutils.h"
#include "shared/vastotextparser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), int(size));
    const int n = text.size();

    const QList<QByteArray> pieces = KTBUtils::SplitText(text, ',');
    if (pieces.size() > text.count(',') + 1 || (n > 0 && pieces.isEmpty()))
        abort();

    for (const bool skip : {false, true}) {
        int pos = 1;
        for (int guard = 0; pos <= n; ++guard) {
            const KTBUtils::TWord w = KTBUtils::ReadWord(text, pos, skip, true);
            if (w.end <= pos && w.start <= n)
                abort();
            if (w.start < pos || w.end > n + 1 || w.word.size() > n)
                abort();
            if (w.word.isEmpty() && w.end <= n)
                break;
            pos = w.end;
            if (guard > n + 1)
                abort();
        }
    }
    for (int pos = n; pos >= 1;) {
        const KTBUtils::TWord w = KTBUtils::ReadWord(text, pos, false, false);
        if (w.start < 0 || w.end > pos || w.start > w.end)
            abort();
        if (w.start >= pos)
            abort();
        pos = w.start;
    }

    try {
        const int v = KTBUtils::ParseVersion(text);
        if (v < 0 || v > 0xFFFFFF)
            abort();
    } catch (const EKTBException &e) {
        if (e.Code() != -1)
            abort();
    }
    QList<QByteArray> list;
    KTBUtils::ParseStarExcept(text, list);
    KTBUtils::StripParens(text);
    KTBUtils::TrimTrailingSeparators(text);
    return 0;
}
