// Feeds the fuzzer's bytes to the web-service stand-in's request parser, in pieces whose size
// the first byte picks, and every body it yields, and the bytes themselves, to the body
// decoders. Nothing may crash, hang or reserve beyond the limits.
#include "kwsbodydecoder.h"
#include "kwsrequestparser.h"

#include <cstddef>
#include <cstdint>

namespace {

void decodeAll(const QByteArray &body)
{
    KWsDecodeLimits limits;
    limits.maxInflatedBytes = 1 << 20;
    for (KWsBodyExpectation e : {KWsBodyExpectation::Any, KWsBodyExpectation::Zlib, KWsBodyExpectation::Zip,
                                 KWsBodyExpectation::Form, KWsBodyExpectation::Json}) {
        const KWsDecodedBody decoded = kws::decodeBody(body, e, limits);
        if (decoded.hasJson)
            kws::projectRows(decoded.json);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int step = 1 + data[0] % 97;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data + 1), int(size - 1));

    KWsRequestParser::Limits limits;
    limits.maxHeaderBytes = 4096;
    limits.maxBodyBytes = 1 << 20;
    KWsRequestParser parser(limits);
    for (int at = 0; at < bytes.size(); at += step) {
        if (parser.feed(bytes.constData() + at, qMin(step, bytes.size() - at)) == KWsRequestParser::State::Failed)
            break;
        parser.takeContinueRequest();
        KWsHttpRequest request;
        while (parser.takeRequest(request)) {
            request.keepAlive();
            kws::parseForm(request.rawQuery());
            decodeAll(request.body);
        }
    }
    decodeAll(bytes);
    return 0;
}
