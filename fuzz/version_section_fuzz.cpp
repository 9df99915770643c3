// Reads the fuzzer's bytes as a program file whose version section is wanted; nothing may crash
// and the answer is empty or four numbers.
#include "kversionsection.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const QString version = kversion::readVersionSection(&buffer);
    if (!version.isEmpty() && version.count(QLatin1Char('.')) != 3)
        std::abort();
    return 0;
}
