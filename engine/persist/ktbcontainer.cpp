#include "ktbcontainer.h"

#include "kbinaryio.h"
#include "kbufferedstream.h"
#include "kdescipher.h"
#include "ki18n.h"
#include "kmemorystream.h"
#include "kvnexception.h"
#include "kzlibdevice.h"

#include <QIODevice>
#include <memory>
#include <mutex>

namespace {

const char *const kWriteFailed = "Failed to write to stream: %1";
const char *const kBlockLengthInvalid = "Stream block length %s exceeds the data left in the stream";

std::mutex &keyMutex()
{
    static std::mutex m;
    return m;
}

QByteArray &currentKey()
{
    static QByteArray key = ktbDefaultContainerKey();
    return key;
}

void copyAll(QIODevice *source, QIODevice *destination)
{
    source->seek(0);
    const qint64 size = source->size();
    if (copyStreamData(destination, source, size) != size)
        kvnError(QString(), -1);
}

} // namespace

QByteArray ktbDefaultContainerKey()
{
    // The code-page form of the text "木桥边有三棵松树", written out: encoding it would build the
    // whole code page table (and load its converter) in every process that opens a model.
    static const QByteArray key = QByteArray::fromHex("c4bec7c5b1dfd3d0c8fdbfc3cbc9caf7");
    return key;
}

QByteArray ktbContainerKey()
{
    std::lock_guard<std::mutex> lock(keyMutex());
    return currentKey();
}

bool setKtbContainerKey(const QByteArray &key)
{
    if (!key.isEmpty() && key.size() != 16)
        return false;
    std::lock_guard<std::mutex> lock(keyMutex());
    currentKey() = key.isEmpty() ? ktbDefaultContainerKey() : key;
    return true;
}

void packEncipheredStream(QIODevice *image, QIODevice *device)
{
    const QByteArray key = ktbContainerKey();
    KWriteBufferedStream out(device, 4096, false);
    out.seek(0);
    char header[kKTBContainerHeaderSize];
    const quint32 mark = kKTBContainerMark;
    for (int i = 0; i < 4; ++i)
        header[i] = char(mark >> (8 * i));
    memcpy(header + 4, kKTBContainerFiller, 16);
    // A write the device refuses is a failed save that says why.
    if (out.write(header, kKTBContainerHeaderSize) != kKTBContainerHeaderSize)
        kvnError(getKVNi18nStr(kWriteFailed).arg(device->errorString()), -1);

    image->seek(0);
    std::unique_ptr<QIODevice> compressed(compressStream(image, true));
    compressed->seek(0);
    out.seek(kKTBContainerHeaderSize);
    tripleDesCryptStream(compressed.get(), &out,
                         reinterpret_cast<const quint8 *>(key.constData()), true);
    compressed.reset();
    if (!out.flush())
        kvnError(getKVNi18nStr(kWriteFailed).arg(device->errorString()), -1);
}

void writeStreamBlock(KBlockMemoryStream *source, QIODevice *device, bool encipher)
{
    source->seek(0);
    std::unique_ptr<QIODevice> compressed(compressStream(source, true));
    source->reset();
    compressed->seek(0);
    if (encipher) {
        const QByteArray key = ktbContainerKey();
        std::unique_ptr<KBlockMemoryStream> enciphered(new KBlockMemoryStream(QIODevice::ReadWrite));
        tripleDesCryptStream(compressed.get(), enciphered.get(),
                             reinterpret_cast<const quint8 *>(key.constData()), true);
        compressed = std::move(enciphered);
        compressed->seek(0);
    }
    writeToStream(device, qint64(compressed->size()));
    copyAll(compressed.get(), device);
}

QIODevice *readStreamBlock(QIODevice *device, bool encipher)
{
    const qint64 length = readInt64FromStream(device);
    // A length beyond what the device still holds is damage; reading it would only allocate.
    const qint64 left = device->size() - device->pos();
    if (length < 0 || (!device->isSequential() && length > left))
        kvnErrorFmt(getKVNi18nStr(kBlockLengthInvalid), QString::number(length), -1);

    std::unique_ptr<KBlockMemoryStream> raw(new KBlockMemoryStream(QIODevice::ReadWrite));
    if (copyStreamData(raw.get(), device, length) != length)
        kvnErrorFmt(getKVNi18nStr(kBlockLengthInvalid), QString::number(length), -1);
    raw->seek(0);
    if (encipher) {
        const QByteArray key = ktbContainerKey();
        std::unique_ptr<KBlockMemoryStream> plain(new KBlockMemoryStream(QIODevice::ReadWrite));
        tripleDesCryptStream(raw.get(), plain.get(),
                             reinterpret_cast<const quint8 *>(key.constData()), false);
        raw = std::move(plain);
        raw->seek(0);
    }
    QIODevice *result = uncompressStream(raw.get(), true);
    result->seek(0);
    return result;
}
