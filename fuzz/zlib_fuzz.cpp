// Expands the fuzzer's bytes as zlib data, as they come and behind a fixed header; bad data may
// raise KVNException but must never crash, hang or grow without bound.
#include "kmemorystream.h"
#include "kvnexception.h"
#include "kzlibdevice.h"
#include <QBuffer>
#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    QBuffer input(&bytes);
    input.open(QIODevice::ReadOnly);
    try {
        std::unique_ptr<QIODevice> out(uncompressStream(&input, false));
        out->readAll();
    } catch (const KVNException &) {
    }
    KBlockMemoryStream out;
    CKVNZlib::uncompress(&input, &out, QByteArray("\x78\x9C", 2), 64 * 1024 * 1024);
    return 0;
}
