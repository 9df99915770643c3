// The reply envelopes of the upload paths on arbitrary bodies: the first byte picks the reader and
// the status, the rest is the body.
#include "compare/kcomparedatasource.h"
#include "service/kcompareregistration.h"
#include "service/kuploads.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int status = (data[0] & 0x80) ? 500 : 200;
    const kwebreq::Reply reply =
        kwebreq::Reply::ok(QByteArray(reinterpret_cast<const char *>(data + 1), int(size - 1)), status);
    switch (data[0] % 5) {
    case 0: KUploadDataFlagChecker::answer(reply); break;
    case 1: KCompareResult(QStringLiteral("c"), {QStringLiteral("a"), QStringLiteral("b")}, KJobAccount()).evaluate(reply); break;
    case 2: KUploadResult(QStringLiteral("job"), nullptr).evaluate(reply); break;
    case 3: {
        KCompareDataSource source;
        KUploadKCEResult(&source).evaluate(reply);
        break;
    }
    default: KMatchingCalcResults(QStringLiteral("job")).evaluate(reply); break;
    }
    return 0;
}
