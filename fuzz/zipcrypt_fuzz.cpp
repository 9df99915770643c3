// Deciphers the fuzzer's bytes as a traditionally encrypted zip entry. Layout: one byte n, n
// bytes of password, four bytes of check value (little-endian), then the entry (12-byte header
// and data). Bad headers are refused; an accepted entry is read whole and through seeks.
#include "kzipcrypt.h"
#include <QBuffer>
#include <QtEndian>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 5)
        return 0;
    const size_t n = data[0];
    if (size < 1 + n + 4)
        return 0;
    const QString password = QString::fromLatin1(reinterpret_cast<const char *>(data + 1), int(n));
    const quint32 check = qFromLittleEndian<quint32>(data + 1 + n);
    const size_t start = 1 + n + 4;
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data + start), int(size - start));
    QBuffer input(&bytes);
    input.open(QIODevice::ReadOnly);

    KVNZipDecryptStream stream(&input, check, password);
    stream.readAll(); // refused before the header
    if (!stream.checkHeader())
        return 0;
    const QByteArray plain = stream.readAll();
    char byte;
    stream.seek(stream.size() / 2);
    stream.read(&byte, 1);
    stream.seek(-1, 2);
    stream.read(&byte, 1);
    stream.seek(0, 1);
    crc32(plain);
    return 0;
}
