#include "kzlibdevice.h"

#include "ki18n.h"
#include "kmemorystream.h"
#include "ksysfuncs.h"
#include "kvnexception.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <atomic>
#include <memory>
#include <zlib.h>

namespace {

constexpr int kDeflateChunk = 65536;
constexpr int kInflateChunk = 61440;
// Free space left on the temporary folder's disk when an expansion is stopped.
constexpr qint64 kDiskReserve = 64 * 1024 * 1024;

const char *const kCompressFailed = "Internal Error: compress failed!";
const char *const kUncompressFailed = "Internal Error: uncompress failed!";
const char *const kUncompressTooLarge = "Internal Error: uncompress failed! The data expand beyond %s bytes";

std::atomic<qint64> g_expansionCap{kZlibDefaultExpansionCap};
std::atomic<qint64> g_expansionRatio{kZlibDefaultExpansionRatio};

// What the expansions of the load on this thread may still produce; negative without a load.
thread_local qint64 t_budgetLeft = -1;

qint64 budgeted(qint64 limit)
{
    return t_budgetLeft < 0 || (limit >= 0 && limit < t_budgetLeft) ? limit : t_budgetLeft;
}

void charge(qint64 bytes)
{
    if (t_budgetLeft >= 0)
        t_budgetLeft = qMax<qint64>(0, t_budgetLeft - qMax<qint64>(bytes, 0));
}

[[noreturn]] void raiseTooLarge(qint64 limit)
{
    kvnErrorFmt(getKVNi18nStr(kUncompressTooLarge), QString::number(limit), -1);
}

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
    karchive::countEntryInflating();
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
            karchive::countInflated(produced);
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
    if (maxOutput < 0 && source)
        maxOutput = zlibExpansionLimit(source->size() + header.size());
    maxOutput = budgeted(maxOutput);
    const qint64 start = destination ? destination->pos() : 0;
    const bool ok = inflateDevice(source, destination, header, maxOutput) == InflateResult::Ok;
    if (destination)
        charge(destination->pos() - start);
    return ok;
}

KExpansionBudgetScope::KExpansionBudgetScope(qint64 sourceBytes)
{
    if (t_budgetLeft >= 0)
        return;
    m_active = true;
    t_budgetLeft = karchive::archiveExpansionLimit(sourceBytes);
}

KExpansionBudgetScope::~KExpansionBudgetScope()
{
    if (m_active)
        t_budgetLeft = -1;
}

qint64 zlibExpansionCap() { return g_expansionCap.load(); }
void setZlibExpansionCap(qint64 bytes) { g_expansionCap.store(bytes > 0 ? bytes : kZlibDefaultExpansionCap); }
qint64 zlibExpansionRatio() { return g_expansionRatio.load(); }
void setZlibExpansionRatio(qint64 ratio) { g_expansionRatio.store(ratio > 0 ? ratio : kZlibDefaultExpansionRatio); }

qint64 zlibExpansionLimit(qint64 compressedSize)
{
    karchive::KArchiveLimits limits = karchive::archiveLimits();
    limits.maxEntry = zlibExpansionCap();
    limits.maxRatio = zlibExpansionRatio();
    return karchive::entryExpansionLimit(compressedSize, limits);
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

qint64 uncompressStreamLimit(qint64 inputSize, bool allowTempFile)
{
    // Beyond the expansion limit, the output also stops before the disk or the memory is used up.
    qint64 limit = zlibExpansionLimit(inputSize);
    if (isTempChoice(inputSize, allowTempFile)) {
        const qint64 free = QStorageInfo(QDir::tempPath()).bytesAvailable();
        if (free >= 0)
            limit = qMin(limit, qMax<qint64>(0, free - kDiskReserve));
    } else {
        const qint64 memory = availablePhysicalMemory();
        if (memory > 0)
            limit = qMin(limit, memory);
    }
    return limit;
}

QIODevice *uncompressStream(QIODevice *device, bool allowTempFile)
{
    if (!device)
        kvnError(getKVNi18nStr(kUncompressFailed), -1);
    const qint64 inputSize = device->size();
    const qint64 limit = budgeted(uncompressStreamLimit(inputSize, allowTempFile));
    QIODevice *output = newZlibOutputDevice(inputSize, allowTempFile);

    const InflateResult result = inflateDevice(device, output, QByteArray(), limit);
    charge(output->pos());
    if (result != InflateResult::Ok) {
        delete output;
        if (result == InflateResult::TooLarge)
            raiseTooLarge(limit);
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

// ---- one pass into the caller's buffers ----

struct KInflateReader::Private {
    QIODevice *source = nullptr;
    qint64 left = 0; // compressed bytes not yet read from the source
    qint64 limit = 0;
    qint64 produced = 0;
    z_stream zs{};
    bool initialised = false;
    bool sawInput = false;
    bool ended = false;
    bool failed = false;
    std::unique_ptr<char[]> in{new char[kInflateChunk]};
};

KInflateReader::KInflateReader(QIODevice *source, qint64 length, qint64 limit) : d(new Private)
{
    d->source = source;
    d->left = qMax<qint64>(length, 0);
    d->limit = budgeted(limit);
    d->initialised = inflateInit_(&d->zs, ZLIB_VERSION, int(sizeof(z_stream))) == Z_OK;
    d->failed = !source || !d->initialised;
    if (!d->failed)
        karchive::countEntryInflating();
}

KInflateReader::~KInflateReader()
{
    charge(d->produced);
    if (d->initialised)
        inflateEnd(&d->zs);
}

qint64 KInflateReader::read(char *data, qint64 maxSize)
{
    if (d->failed || d->ended || maxSize <= 0)
        return 0;
    z_stream &zs = d->zs;
    zs.next_out = reinterpret_cast<Bytef *>(data);
    zs.avail_out = uInt(qMin<qint64>(maxSize, 1 << 30));
    const uInt room = zs.avail_out;
    while (zs.avail_out > 0) {
        if (zs.avail_in == 0) {
            const qint64 want = qMin<qint64>(d->left, kInflateChunk);
            const qint64 got = want > 0 ? d->source->read(d->in.get(), want) : 0;
            if (got < 0 || (got == 0 && want > 0)) {
                d->failed = true;
                return 0;
            }
            if (got == 0) {
                // Input used up: an empty input is an empty expansion, anything else is cut short.
                if (d->sawInput)
                    d->failed = true;
                else
                    d->ended = true;
                break;
            }
            d->left -= got;
            d->sawInput = true;
            zs.next_in = reinterpret_cast<const Bytef *>(d->in.get());
            zs.avail_in = uInt(got);
        }
        const int status = inflate(&zs, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
            d->failed = true;
            return 0;
        }
        if (status == Z_STREAM_END) {
            d->ended = true; // whatever follows the zlib data is ignored
            break;
        }
        if (status == Z_BUF_ERROR && zs.avail_in > 0) {
            d->failed = true;
            return 0;
        }
    }
    const qint64 made = qint64(room - zs.avail_out);
    karchive::countInflated(made);
    d->produced += made;
    if (d->produced > d->limit) {
        d->failed = true;
        return 0;
    }
    return made;
}

bool KInflateReader::finish()
{
    std::unique_ptr<char[]> scratch(new char[kInflateChunk]);
    while (read(scratch.get(), kInflateChunk) > 0) {
    }
    return d->ended && !d->failed;
}

bool KInflateReader::failed() const { return d->failed; }

// ---- expansion as it is read ----

struct KInflateDevice::Private {
    QIODevice *source = nullptr;
    bool ownsSource = false;
    qint64 limit = 0;
    qint64 sourceSize = 0;
    z_stream zs{};
    bool initialised = false;
    std::unique_ptr<char[]> in{new char[kInflateChunk]};
    std::unique_ptr<char[]> out{new char[kInflateChunk]};
    int outBegin = 0; // unread output in out[outBegin, outEnd)
    int outEnd = 0;
    qint64 produced = 0; // expansion bytes inflate has delivered since the start
    bool sourceDone = false;
    bool ended = false;
    bool sawInput = false;
    InflateResult failure = InflateResult::Ok;
    qint64 failedAt = -1; // the compressed bytes taken in when the failure came
    mutable qint64 size = -1;

    qint64 cursor() const { return produced - (outEnd - outBegin); }
    bool finished() const { return ended || failure != InflateResult::Ok; }

    void fail(InflateResult why, qint64 at)
    {
        failure = why;
        failedAt = at;
        outBegin = outEnd = 0;
    }

    bool restart()
    {
        if (initialised)
            inflateEnd(&zs);
        zs = z_stream{};
        initialised = inflateInit_(&zs, ZLIB_VERSION, int(sizeof(z_stream))) == Z_OK;
        if (initialised)
            karchive::countEntryInflating();
        outBegin = outEnd = 0;
        produced = 0;
        sourceDone = ended = sawInput = false;
        // A failure stays: the same data fail the same way again.
        if (!initialised || !source || (!source->seek(0) && source->pos() != 0)) {
            fail(InflateResult::Failed, 0);
            return false;
        }
        return true;
    }

    // One inflate call into the (drained) output area; false when no more output can come.
    bool inflateMore()
    {
        if (finished())
            return false;
        outBegin = outEnd = 0;
        for (;;) {
            if (zs.avail_in == 0 && !sourceDone) {
                const qint64 got = source->read(in.get(), kInflateChunk);
                if (got < 0) {
                    fail(InflateResult::Failed, qint64(zs.total_in));
                    return false;
                }
                if (got == 0)
                    sourceDone = true;
                else
                    sawInput = true;
                zs.next_in = reinterpret_cast<const Bytef *>(in.get());
                zs.avail_in = uInt(got);
            }
            if (zs.avail_in == 0 && sourceDone) {
                // Data that stops before the end of the zlib stream is incomplete.
                if (sawInput)
                    fail(InflateResult::Failed, qint64(zs.total_in));
                else
                    ended = true;
                return false;
            }
            zs.next_out = reinterpret_cast<Bytef *>(out.get());
            zs.avail_out = kInflateChunk;
            const int status = inflate(&zs, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
                fail(InflateResult::Failed, qint64(zs.total_in));
                return false;
            }
            const int made = kInflateChunk - int(zs.avail_out);
            karchive::countInflated(made);
            if (produced + made > limit) {
                fail(InflateResult::TooLarge, qint64(zs.total_in));
                return false;
            }
            produced += made;
            outEnd = made;
            if (status == Z_STREAM_END)
                ended = true; // whatever follows the zlib data is ignored
            if (made > 0 || ended)
                return made > 0;
        }
    }

    // Moves the cursor to the position, restarting when it lies behind; false beyond the end.
    bool moveTo(qint64 position)
    {
        if (position < cursor() && !restart())
            return false;
        while (cursor() < position) {
            if (outBegin == outEnd && !inflateMore())
                return false;
            const qint64 skip = qMin<qint64>(position - cursor(), outEnd - outBegin);
            outBegin += int(skip);
        }
        return true;
    }

    // The total expansion, found by a pass of its own that leaves the reading state alone.
    qint64 countAll()
    {
        z_stream counter{};
        if (inflateInit_(&counter, ZLIB_VERSION, int(sizeof(z_stream))) != Z_OK)
            return -1;
        karchive::countEntryInflating();
        const qint64 resume = source->pos();
        std::unique_ptr<char[]> input(new char[kInflateChunk]);
        std::unique_ptr<char[]> scratch(new char[kInflateChunk]);
        qint64 total = 0;
        bool inputSeen = false;
        InflateResult result = InflateResult::Ok;
        bool done = false;
        if (!source->seek(0) && source->pos() != 0)
            result = InflateResult::Failed;
        while (!done && result == InflateResult::Ok) {
            const qint64 got = source->read(input.get(), kInflateChunk);
            if (got < 0) {
                result = InflateResult::Failed;
                break;
            }
            if (got == 0) {
                if (inputSeen)
                    result = InflateResult::Failed;
                break;
            }
            inputSeen = true;
            counter.next_in = reinterpret_cast<const Bytef *>(input.get());
            counter.avail_in = uInt(got);
            do {
                counter.next_out = reinterpret_cast<Bytef *>(scratch.get());
                counter.avail_out = kInflateChunk;
                const int status = inflate(&counter, Z_NO_FLUSH);
                if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
                    result = InflateResult::Failed;
                    break;
                }
                const qint64 made = kInflateChunk - qint64(counter.avail_out);
                karchive::countInflated(made);
                total += made;
                if (total > limit) {
                    result = InflateResult::TooLarge;
                    break;
                }
                if (status == Z_STREAM_END) {
                    done = true;
                    break;
                }
            } while (counter.avail_out == 0 || counter.avail_in > 0);
        }
        const qint64 takenIn = qint64(counter.total_in);
        inflateEnd(&counter);
        source->seek(resume);
        if (result != InflateResult::Ok) {
            fail(result, takenIn);
            return qMin(total, limit);
        }
        return total;
    }
};

KInflateDevice::KInflateDevice(QIODevice *source, bool ownsSource, qint64 limit) : d(new Private)
{
    d->source = source;
    d->ownsSource = ownsSource;
    d->sourceSize = source ? source->size() : 0;
    d->limit = limit >= 0 ? limit : zlibExpansionLimit(d->sourceSize);
    d->restart();
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

KInflateDevice::~KInflateDevice()
{
    if (d->initialised)
        inflateEnd(&d->zs);
    if (d->ownsSource)
        delete d->source;
}

qint64 KInflateDevice::size() const
{
    if (d->size < 0) {
        if (d->ended)
            d->size = d->produced;
        else if (d->failure != InflateResult::Ok)
            return d->produced;
        else
            d->size = const_cast<Private *>(d.get())->countAll();
    }
    return qMax<qint64>(d->size, 0);
}

bool KInflateDevice::seek(qint64 position)
{
    if (position < 0)
        return false;
    QIODevice::seek(position);
    d->moveTo(position);
    return true;
}

bool KInflateDevice::atEnd() const
{
    // Inflating ahead answers without a counting pass; the bytes wait in the work area.
    Private *p = d.get();
    if (p->cursor() != pos() && !p->moveTo(pos()))
        return true;
    return p->outBegin == p->outEnd && !p->inflateMore();
}

qint64 KInflateDevice::bytesAvailable() const
{
    return d->cursor() == pos() ? d->outEnd - d->outBegin : 0;
}

bool KInflateDevice::failed() const { return d->failure != InflateResult::Ok; }

qint64 KInflateDevice::failedAt() const { return failed() ? d->failedAt : -1; }

qint64 KInflateDevice::limit() const { return d->limit; }

qint64 KInflateDevice::sourceSize() const { return d->sourceSize; }

void KInflateDevice::raiseIfFailed() const
{
    if (d->failure == InflateResult::TooLarge)
        raiseTooLarge(d->limit);
    if (d->failure == InflateResult::Failed)
        kvnError(getKVNi18nStr(kUncompressFailed), -1);
}

qint64 KInflateDevice::readData(char *data, qint64 maxSize)
{
    if (maxSize <= 0)
        return 0;
    if (d->cursor() != pos() && !d->moveTo(pos()))
        return 0;
    qint64 done = 0;
    while (done < maxSize) {
        if (d->outBegin == d->outEnd && !d->inflateMore())
            break;
        const int n = int(qMin<qint64>(maxSize - done, d->outEnd - d->outBegin));
        memcpy(data + done, d->out.get() + d->outBegin, size_t(n));
        d->outBegin += n;
        done += n;
    }
    return done;
}

qint64 KInflateDevice::readLineData(char *data, qint64 maxSize)
{
    // Up to and with the next line feed, found in the work area rather than byte by byte.
    if (maxSize <= 0 || (d->cursor() != pos() && !d->moveTo(pos())))
        return 0;
    qint64 done = 0;
    while (done < maxSize) {
        if (d->outBegin == d->outEnd && !d->inflateMore())
            break;
        const char *from = d->out.get() + d->outBegin;
        const qint64 room = qMin<qint64>(maxSize - done, d->outEnd - d->outBegin);
        const void *feed = memchr(from, '\n', size_t(room));
        const qint64 n = feed ? static_cast<const char *>(feed) - from + 1 : room;
        memcpy(data + done, from, size_t(n));
        d->outBegin += int(n);
        done += n;
        if (feed)
            break;
    }
    return done;
}

qint64 KInflateDevice::writeData(const char *, qint64) { return -1; }
