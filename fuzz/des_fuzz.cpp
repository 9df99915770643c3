// Deciphers the fuzzer's bytes with single and triple DES through the framed stream and buffer
// forms; corrupt framing may raise KVNException but must never crash or read out of bounds.
#include "kdescipher.h"
#include "kvnexception.h"
#include <QBuffer>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const quint8 key[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                   0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};
    const char *bytes = reinterpret_cast<const char *>(data);
    const qint64 length = qint64(size);
    try {
        tripleDesCryptData(bytes, length, key, false);
    } catch (const KVNException &) {
    }
    try {
        desCryptData(bytes, length, key, false);
    } catch (const KVNException &) {
    }
    QByteArray input = QByteArray::fromRawData(bytes, int(size)), output;
    QBuffer source(&input), destination(&output);
    source.open(QIODevice::ReadOnly);
    destination.open(QIODevice::WriteOnly);
    if (size > 0)
        source.seek(data[0] % (size + 1));
    try {
        tripleDesCryptStream(&source, &destination, key, false);
    } catch (const KVNException &) {
    }
    tripleDesCryptBuffer(bytes, length, key, false);
    QByteArray copy(bytes, int(size));
    desCryptBufferInPlace(copy.data(), copy.size(), key, false);
    return 0;
}
