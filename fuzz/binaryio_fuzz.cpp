// Runs every binary value reader over the fuzzer's bytes, directly and through a small read
// buffer; readers may raise KVNException on bad input but must never crash, hang or over-allocate.
#include "kbinaryio.h"
#include "kbufferedstream.h"
#include "kmemorystream.h"
#include "kvnexception.h"
#include <QBuffer>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace {
void runReaders(QIODevice *device)
{
    const std::function<void(QIODevice *)> readers[] = {
        [](QIODevice *d) { readStrFromStream(d, false); },
        [](QIODevice *d) { readStrFromStream(d, true); },
        [](QIODevice *d) { readShortStrFromStream(d, false); },
        [](QIODevice *d) { readShortStrFromStream(d, true); },
        [](QIODevice *d) { readByteArrayFromStream(d); },
        [](QIODevice *d) { readGUIDFromStream(d); },
        [](QIODevice *d) { readVariantFromStream(d); },
        [](QIODevice *d) {
            readByteFromStream(d);
            readWordFromStream(d);
            readIntFromStream(d);
            readInt64FromStream(d);
            readUInt64FromStream(d);
            readDoubleFromStream(d);
        },
        [](QIODevice *d) {
            KBlockMemoryStream sink;
            copyLengthPrefixedData(d, &sink);
            copyStreamData(&sink, d, -1);
        },
        [](QIODevice *d) {
            // A whole record of variants, as the model readers take them.
            qint64 last = -1;
            while (!d->atEnd() && d->pos() != last) {
                last = d->pos();
                readVariantFromStream(d);
            }
        },
    };
    for (const auto &read : readers) {
        device->seek(0);
        try {
            read(device);
        } catch (const KVNException &) {
        }
    }
    readByteAt(device, device->size() / 2);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    runReaders(&buffer);

    buffer.seek(0);
    KReadBufferedStream buffered(&buffer, 64, false);
    runReaders(&buffered);
    return 0;
}
