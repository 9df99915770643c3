// Recognises the fuzzer's bytes as a model file and opens them as an enciphered container; bad
// data may raise KVNException but must never crash, hang or grow without bound.
#include "kvnexception.h"
#include "ktbcontainer.h"
#include "ktbfileforms.h"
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
        int kind = 0;
        checkModelStreamHeader(&input, kind);
        QIODevice *plain = nullptr;
        if (unpackEncipheredStream(&input, plain)) {
            std::unique_ptr<QIODevice> owned(plain);
            checkModelStreamHeader(owned.get(), kind);
            owned->readAll();
        }
    } catch (const KVNException &) {
    }
    try {
        input.seek(0);
        std::unique_ptr<QIODevice> block(readStreamBlock(&input, true));
    } catch (const KVNException &) {
    }
    return 0;
}
