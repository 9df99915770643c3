// Feeds the fuzzer's bytes to the web-service stand-in's request parser, in pieces whose size
// the first byte picks, and every body it yields, and the bytes themselves, to the body
// decoders, and the rows they hold to the pages' reading of a project. Nothing may crash, hang or
// reserve beyond the limits.
#include "kwsbodydecoder.h"
#include "kwsfixture.h"
#include "kwsrequestparser.h"
#include "kwsview.h"

#include <QDateTime>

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
        if (decoded.hasJson) {
            const QList<kws::UploadedRow> rows = kws::projectRows(decoded.json);
            // Whatever project the rows make, every page's reading of it.
            const kwsview::Project project = kwsview::project(rows, kwsview::Categories{{QStringLiteral("101"), QStringLiteral("住宅")}},
                                                              QDateTime::fromSecsSinceEpoch(0));
            kwsview::headHtml(project);
            kwsview::problemTable(project);
            kwsview::project(rows, {}, QDateTime(), kwsview::Reading::Summary);
        }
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
            kwsNormalisePath(QString::fromUtf8(request.rawPath()));
            kws::parseForm(request.rawQuery());
            decodeAll(request.body);
        }
    }
    decodeAll(bytes);
    return 0;
}
