// Feeds the fuzzer's bytes to the window-message frame reader in pieces whose size the first
// byte picks, as a socket would deliver them. Every frame read must encode back to a stream that
// reads as the same frame, and the reader may hold no more than it was given.
#include "kwinframe.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool same(const kwin::Frame &a, const kwin::Frame &b)
{
    return a.kind == b.kind && a.message == b.message && a.wParam == b.wParam && a.lParam == b.lParam &&
           a.tag == b.tag && a.data == b.data;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t piece = size_t(data[0]) * 16 + 1;
    const char *bytes = reinterpret_cast<const char *>(data + 1);
    const qint64 total = qint64(size - 1);

    kwin::FrameReader reader;
    qint64 fed = 0;
    while (fed < total) {
        const qint64 n = qMin<qint64>(qint64(piece), total - fed);
        reader.feed(bytes + fed, n);
        fed += n;
        if (reader.bufferedBytes() > fed)
            std::abort();
        kwin::Frame frame;
        kwin::FrameReader::Status status;
        while ((status = reader.next(frame)) == kwin::FrameReader::Ready) {
            kwin::FrameReader again;
            again.feed(kwin::encodeFrame(frame));
            kwin::Frame copy;
            if (again.next(copy) != kwin::FrameReader::Ready || !same(frame, copy))
                std::abort();
        }
        if (status == kwin::FrameReader::Bad)
            break;
    }
    return 0;
}
