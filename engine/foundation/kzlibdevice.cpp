#include "kzlibdevice.h"

#include "ki18n.h"
#include "kmemorystream.h"
#include "ksysfuncs.h"
#include "kvnexception.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <memory>
#include <zlib.h>

namespace {

constexpr int kDeflateChunk = 65536;
constexpr int kInflateChunk = 61440;
// Free space left on the temporary folder's disk when an expansion is stopped.
constexpr qint64 kDiskReserve = 64 * 1024 * 1024;

const char *const kCompressFailed = "Internal Error: compress failed!";
const char *const kUncompressFailed = "Internal Error: uncompress failed!";
const char *const kUncompressTooLarge =
    "Internal Error: uncompressed data exceeds the space available (%s bytes)!";

enum class InflateResult { Ok, Failed, TooLarge };

bool writeAll(QIODevice *destination, const char *data, qint64 length)
{
    return length <= 0 || destination->write(data, length) == length;
}

InflateResult inflateDevice(QIODevice *source, QIODevice *destination, const QByteArray &header,
                            qint64 maxOutput)
{
    if (!source || !destination)
        return InflateResult::Failed;
    z_stream zs{};
    if (inflateInit_(&zs, ZLIB_VERSION, int(sizeof(z_stream))) != Z_OK)
        return InflateResult::Failed;
    if (!source->seek(0) && source->pos() != 0) {
        inflateEnd(&zs);
        return InflateResult::Failed;
    }

    std::unique_ptr<char[]> in(new char[kInflateChunk]);
    std::unique_ptr<char[]> out(new char[kInflateChunk]);
    const int headerSize = qMin(header.size(), kInflateChunk);
    bool first = true;
    bool ended = false;
    bool sawInput = false;
    qint64 written = 0;
    InflateResult result = InflateResult::Ok;

    while (!ended && result == InflateResult::Ok) {
        int filled = 0;
        if (first && headerSize > 0) {
            memcpy(in.get(), header.constData(), size_t(headerSize));
            filled = headerSize;
        }
        first = false;
        const qint64 got = source->read(in.get() + filled, kInflateChunk - filled);
        if (got < 0) {
            result = InflateResult::Failed;
            break;
        }
        filled += int(got);
        if (filled == 0)
            break; // input used up
        sawInput = true;

        zs.next_in = reinterpret_cast<const Bytef *>(in.get());
        zs.avail_in = uInt(filled);
        for (;;) {
            zs.next_out = reinterpret_cast<Bytef *>(out.get());
            zs.avail_out = kInflateChunk;
            const int status = inflate(&zs, Z_NO_FLUSH);
            // Z_BUF_ERROR only says no progress was possible; a preset dictionary is never given.
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
                result = InflateResult::Failed;
                break;
            }
            const qint64 produced = kInflateChunk - qint64(zs.avail_out);
            if (maxOutput >= 0 && written + produced > maxOutput) {
                result = InflateResult::TooLarge;
                break;
            }
            if (!writeAll(destination, out.get(), produced)) {
                result = InflateResult::Failed;
                break;
            }
            written += produced;
            if (status == Z_STREAM_END) {
                ended = true; // whatever follows the zlib data is ignored
                break;
            }
            if (zs.avail_out != 0 || produced == 0)
                break;
        }
    }
    inflateEnd(&zs);
    // Data that stops before the end of the zlib stream is incomplete, not a shorter result.
    if (result == InflateResult::Ok && sawInput && !ended)
        result = InflateResult::Failed;
    return result;
}

QIODevice *newTempFileDevice()
{
    auto *file = new QTemporaryFile(QDir::tempPath() + QLatin1String("/compressXXXXXX.tmp"));
    file->setAutoRemove(true);
    if (!file->open()) {
        // A file that was never created has no name yet: show the template instead.
        const QString name = file->fileName().isEmpty() ? file->fileTemplate() : file->fileName();
        const QString message = file->errorString() + QLatin1String("\r\n") + name;
        const int code = int(file->error());
        delete file;
        kvnError(message, code);
    }
    return file;
}

bool isTempChoice(qint64 inputSize, bool allowTempFile)
{
    return allowTempFile && inputSize > kZlibTempFileThreshold;
}

} // namespace

CKVNZlib::~CKVNZlib() = default;

bool CKVNZlib::compress(QIODevice *source, QIODevice *destination, bool withHeader)
{
    if (!source || !destination)
        return false;
    if (!source->seek(0) && source->pos() != 0)
        return false;
    z_stream zs{};
    if (deflateInit_(&zs, Z_DEFAULT_COMPRESSION, ZLIB_VERSION, int(sizeof(z_stream))) != Z_OK)
        return false;

    std::unique_ptr<char[]> in(new char[kDeflateChunk]);
    std::unique_ptr<char[]> out(new char[kDeflateChunk]);
    int skip = withHeader ? 0 : 2;
    int flush = Z_NO_FLUSH;
    do {
        const qint64 got = source->read(in.get(), kDeflateChunk);
        if (got < 0) {
            deflateEnd(&zs);
            return false;
        }
        if (got == 0 || source->atEnd())
            flush = Z_FINISH;
        zs.next_in = reinterpret_cast<const Bytef *>(in.get());
        zs.avail_in = uInt(got);
        int status;
        do {
            zs.next_out = reinterpret_cast<Bytef *>(out.get());
            zs.avail_out = kDeflateChunk;
            status = deflate(&zs, flush);
            if (status < 0 && status != Z_BUF_ERROR) {
                deflateEnd(&zs);
                return false;
            }
            qint64 produced = kDeflateChunk - qint64(zs.avail_out);
            const char *data = out.get();
            const int dropped = int(qMin<qint64>(skip, produced));
            skip -= dropped;
            if (!writeAll(destination, data + dropped, produced - dropped)) {
                deflateEnd(&zs);
                return false;
            }
        } while (zs.avail_out == 0 && status != Z_STREAM_END);
    } while (flush != Z_FINISH);
    deflateEnd(&zs);
    return true;
}

bool CKVNZlib::uncompress(QIODevice *source, QIODevice *destination, const QByteArray &header,
                          qint64 maxOutput)
{
    return inflateDevice(source, destination, header, maxOutput) == InflateResult::Ok;
}

QIODevice *newZlibOutputDevice(qint64 inputSize, bool allowTempFile)
{
    if (isTempChoice(inputSize, allowTempFile))
        return newTempFileDevice();
    return new KBlockMemoryStream(QIODevice::ReadWrite);
}

QIODevice *newZlibOutputDevice(const QString &dir, const QString &fileName, bool allowTempFile)
{
    if (!allowTempFile)
        return new KBlockMemoryStream(QIODevice::ReadWrite);
    const QFileInfo info(includeTrailingPathDelimiter(dir) + fileName);
    if (!info.isFile() || info.size() == 0)
        return nullptr;
    return newZlibOutputDevice(info.size(), true);
}

QIODevice *compressStream(QIODevice *device, bool allowTempFile)
{
    if (!device)
        kvnError(getKVNi18nStr(kCompressFailed), -1);
    QIODevice *output = newZlibOutputDevice(device->size(), allowTempFile);
    if (!CKVNZlib::compress(device, output, true)) {
        delete output;
        kvnError(getKVNi18nStr(kCompressFailed), -1);
    }
    output->seek(0);
    return output;
}

QIODevice *compressStream(QIODevice *device)
{
    return compressStream(device, true);
}

QIODevice *uncompressStream(QIODevice *device, bool allowTempFile)
{
    if (!device)
        kvnError(getKVNi18nStr(kUncompressFailed), -1);
    const qint64 inputSize = device->size();
    const bool toFile = isTempChoice(inputSize, allowTempFile);
    QIODevice *output = newZlibOutputDevice(inputSize, allowTempFile);

    // Expansion has no natural bound: stop before the disk or the memory is exhausted.
    qint64 limit = -1;
    if (toFile) {
        const qint64 free = QStorageInfo(QDir::tempPath()).bytesAvailable();
        if (free >= 0)
            limit = qMax<qint64>(0, free - kDiskReserve);
    } else {
        const qint64 memory = availablePhysicalMemory();
        if (memory > 0)
            limit = memory;
    }

    const InflateResult result = inflateDevice(device, output, QByteArray(), limit);
    if (result != InflateResult::Ok) {
        delete output;
        if (result == InflateResult::TooLarge)
            kvnErrorFmt(getKVNi18nStr(kUncompressTooLarge), QString::number(limit), -1);
        kvnError(getKVNi18nStr(kUncompressFailed), -1);
    }
    output->seek(0);
    return output;
}

QIODevice *uncompressStream(QIODevice *device)
{
    return uncompressStream(device, true);
}

bool compressWithoutHeader(QIODevice *source, QIODevice *destination)
{
    if (!source)
        return false;
    const bool ok = CKVNZlib::compress(source, destination, false);
    if (destination)
        destination->seek(0);
    return ok;
}
