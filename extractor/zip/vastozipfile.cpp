/*
 * Reads and writes zip archives held in memory: an archive object keeps a list of entries, and
 * each entry keeps its compressed, possibly enciphered bytes with a local and a central header.
 * Loading walks the local records in stream order, pairs the central records with them by
 * position, takes the end record and lets a size budget accept or refuse the entries. Inflating
 * waits until an entry's data are asked for, while setting data compresses at once. Saving writes
 * the local records first, because each entry learns there the offset that its central record must
 * give.
 */
#include "zip/vastozipfile.h"

#include "archive/karchivelimits.h"
#include "text/kgbkcodec.h"
#include "vasto/vastofileutils.h"
#include "vasto/vastohashutils.h"
#include "zip/vastozipenc.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtEndian>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <functional>

namespace {

const char kLocalSignature[4] = {'P', 'K', 3, 4};
const char kCentralSignature[4] = {'P', 'K', 1, 2};
const char kEndSignature[4] = {'P', 'K', 5, 6};
const char kDescriptorSignature[4] = {'P', 'K', 7, 8};
const char kHeaderTag[4] = {'K', 'V', 'N', ' '};

constexpr int kLocalRecordSize = 30; // with its signature
constexpr int kCentralRecordSize = 46;
constexpr int kEndRecordSize = 22;
// Block size of the large-file methods; it also sizes a buffer on the stack, so raising it costs
// stack space.
constexpr int kLargeBlock = 32768;
constexpr quint16 kFlagEncrypted = 1;
constexpr quint16 kFlagDescriptor = 8;
constexpr quint32 kFolderAttribute = 0x10;
// The most a byte array can hold; a larger entry cannot be read into memory at all.
constexpr qint64 kMaxInMemory = 0x7FFFFFFF - 64;

QString gbkText(const QByteArray &bytes)
{
    return kgbk::decode(bytes);
}

[[noreturn]] void raiseDamaged()
{
    throw EZipFileException(QStringLiteral("压缩文件已损坏：记录不完整"));
}

[[noreturn]] void raiseNoEndRecord()
{
    throw EZipFileException(QStringLiteral("压缩文件已损坏：缺少中央目录或其结束记录"));
}

// Turns a refusal into a message with its reason. It raises whatever the verdict, so callers must
// have ruled out Ok first.
[[noreturn]] void raiseRefused(const QByteArray &name, karchive::KVerdict verdict)
{
    QString why;
    switch (verdict) {
    case karchive::KVerdict::TooLarge: why = QStringLiteral("解压后超过大小上限"); break;
    case karchive::KVerdict::Bomb: why = QStringLiteral("压缩比超出真实数据所能达到的范围"); break;
    default: why = QStringLiteral("记录的大小与数据不符"); break;
    }
    throw EZipFileException(QStringLiteral("压缩文件已损坏：文件 %1 不能解压（%2）").arg(gbkText(name), why));
}

[[noreturn]] void raiseWriteError()
{
    throw EZipFileException(QStringLiteral("Stream write error"));
}

// The message may be null, as zlib does not set one for every error. Nothing is freed here: the
// caller ends its z_stream before the call or in a catch block around it.
[[noreturn]] void raiseZlib(const QByteArray &name, int code, const char *message)
{
    throw EZipFileException(QStringLiteral("文件 %1 解压出错：zlib %2 %3")
                                .arg(gbkText(name))
                                .arg(code)
                                .arg(QString::fromLatin1(message ? message : "")));
}

// Raised only when data are read or set. Loading and saving carry a method 12 entry through with
// its compressed bytes untouched.
[[noreturn]] void raiseBzip2(const QByteArray &name)
{
    throw EZipFileException(QStringLiteral("文件 %1 使用 bzip2 压缩（方法 12），不能读写其数据").arg(gbkText(name)));
}

inline quint16 get16(const char *p)
{
    return qFromLittleEndian<quint16>(p);
}
inline quint32 get32(const char *p)
{
    return qFromLittleEndian<quint32>(p);
}
// The pointer is a reference and moves on with each put, so the order of the calls in the Write
// methods is the layout of the record.
inline void put16(char *&p, quint16 v)
{
    qToLittleEndian<quint16>(v, p);
    p += 2;
}
inline void put32(char *&p, quint32 v)
{
    qToLittleEndian<quint32>(v, p);
    p += 4;
}

// Needs a stream with random access. The result is negative when the position lies past the end,
// and the read helpers then raise.
qint64 remaining(QIODevice *stream)
{
    return stream->size() - stream->pos();
}

// The count is held against what is left before reading, so a wrong length in a record ends as a
// damaged archive and not as a short read.
void readExact(QIODevice *stream, char *data, qint64 count)
{
    if (count < 0 || count > remaining(stream) || stream->read(data, count) != count)
        raiseDamaged();
}

QByteArray readBytes(QIODevice *stream, qint64 count)
{
    // Checked before anything is reserved: a record that claims 4 GB inside a small file raises
    // here instead of allocating.
    if (count < 0 || count > remaining(stream) || count > kMaxInMemory)
        raiseDamaged();
    QByteArray bytes;
    if (count == 0)
        return bytes;
    bytes.resize(int(count));
    readExact(stream, bytes.data(), count);
    return bytes;
}

// A count of zero or less writes nothing; a write that takes fewer bytes than asked is an error.
void writeExact(QIODevice *stream, const char *data, qint64 count)
{
    if (count > 0 && stream->write(data, count) != count)
        raiseWriteError();
}

void writeBytes(QIODevice *stream, const QByteArray &bytes)
{
    writeExact(stream, bytes.constData(), bytes.size());
}

// Tells which of scanFor's two signature arguments was met.
enum class Found { None, First, Second };

// Looks for the first of one or two signatures from the current position, byte by byte; on a
// find the stream stands on the signature.
Found scanFor(QIODevice *stream, const char *first, const char *second)
{
    const qint64 size = stream->size();
    qint64 at = stream->pos();
    auto which = [&](const char *p) {
        if (std::memcmp(p, first, 4) == 0)
            return Found::First;
        if (second && std::memcmp(p, second, 4) == 0)
            return Found::Second;
        return Found::None;
    };
    // None leaves the stream in different places: near the start for a stream this short, at the
    // end after a full scan. A caller that wants to look for something else must seek back itself.
    if (size - at < 4)
        return Found::None;
    // Well-formed archives have the next record right here.
    char quick[4];
    if (stream->read(quick, 4) != 4)
        return Found::None;
    Found found = which(quick);
    if (found != Found::None) {
        stream->seek(at);
        return found;
    }
    ++at;
    constexpr int kChunk = 65536;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    while (size - at >= 4) {
        if (!stream->seek(at))
            return Found::None;
        const qint64 got = stream->read(buffer.data(), qMin<qint64>(kChunk, size - at));
        if (got < 4)
            return Found::None;
        const char *base = buffer.constData();
        const char *p = base;
        // The last place in the chunk where four whole bytes can still be compared.
        const char *last = base + got - 4;
        while (p <= last) {
            // Every signature starts with 'P', so memchr can jump over all other bytes.
            p = static_cast<const char *>(std::memchr(p, 'P', size_t(last - p + 1)));
            if (!p)
                break;
            found = which(p);
            if (found != Found::None) {
                stream->seek(at + (p - base));
                return found;
            }
            ++p;
        }
        // The last three bytes are read again with the next chunk, because a signature may lie
        // across the border: a full chunk of 65536 bytes moves on by 65533. As at least four bytes
        // came in, the scan always advances.
        at += got - 3;
    }
    stream->seek(size);
    return Found::None;
}

// Levels 0 to 12 of the archive: none, fastest, default, maximum, then zlib levels 1 to 9.
int zlibLevel(quint8 level)
{
    // Level 4 becomes zlib level 1 and level 12 becomes 9; anything above 12 falls back to zlib's
    // default.
    switch (level) {
    case 0: return 0;
    case 1: return 1;
    case 2: return Z_DEFAULT_COMPRESSION;
    case 3: return 9;
    default: return level <= 12 ? level - 3 : Z_DEFAULT_COMPRESSION;
    }
}

QByteArray rawDeflate(const QByteArray &bytes, quint8 level)
{
    z_stream z;
    std::memset(&z, 0, sizeof z);
    // Negative window bits ask for raw deflate data without zlib's header and checksum, which is
    // the form zip stores. Inflating has to pass the same sign.
    if (deflateInit2(&z, zlibLevel(level), Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw EZipFileException(QStringLiteral("压缩数据出错"));
    // The bound depends on the parameters just set, so it is asked after deflateInit2. With that
    // much room a single deflate call with Z_FINISH reaches the end of the stream, and any other
    // result is an error.
    const uLong bound = deflateBound(&z, uLong(bytes.size()));
    if (bound > uLong(kMaxInMemory)) {
        deflateEnd(&z);
        throw EZipFileException(QStringLiteral("压缩数据出错"));
    }
    QByteArray out(int(bound), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = deflate(&z, Z_FINISH);
    const uLong produced = z.total_out;
    deflateEnd(&z);
    if (rc != Z_STREAM_END)
        throw EZipFileException(QStringLiteral("压缩数据出错"));
    out.resize(int(produced));
    return out;
}

// Inflates at most `expected` bytes; fewer coming out gives the empty result. The output grows
// as data arrive, so a declared size that the data cannot fill reserves nothing much.
QByteArray rawInflate(const QByteArray &name, const QByteArray &compressed, quint32 expected)
{
    // A declared size of zero never looks at the compressed bytes at all.
    if (expected == 0)
        return QByteArray();
    if (qint64(expected) > kMaxInMemory)
        throw EZipFileException(QStringLiteral("文件 %1 太大，无法在内存中解压").arg(gbkText(name)));
    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        raiseZlib(name, Z_MEM_ERROR, "inflateInit2");
    karchive::countEntryInflating();
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.constData()));
    z.avail_in = uInt(compressed.size());
    // With 1000 compressed bytes and a declared size of 1000000 the buffer starts at 65536,
    // doubles up to 524288 and then stops at 1000000, but only as far as data really fill it.
    const qint64 firstGuess = qMax<qint64>(65536, qint64(compressed.size()) * 4);
    QByteArray out(int(qMin<qint64>(expected, firstGuess)), Qt::Uninitialized);
    qint64 produced = 0;
    int rc = Z_OK;
    for (;;) {
        // A full buffer means either that the declared size is reached, which ends the loop even
        // if the data would go on, or that the buffer must grow. Without this test inflate would
        // be called with no room.
        if (produced == out.size()) {
            if (produced >= qint64(expected))
                break;
            out.resize(int(qMin<qint64>(expected, qint64(out.size()) * 2)));
        }
        z.next_out = reinterpret_cast<Bytef *>(out.data() + produced);
        z.avail_out = uInt(out.size() - produced);
        rc = inflate(&z, Z_NO_FLUSH);
        karchive::countInflated(out.size() - z.avail_out - produced);
        produced = out.size() - z.avail_out;
        // All input was handed over before the loop and there is room for output, so Z_BUF_ERROR
        // says that the input has run out.
        if (rc == Z_STREAM_END || rc == Z_BUF_ERROR)
            break;
        if (rc != Z_OK) {
            // The text is copied while z is still in use; inflateEnd must then come before
            // raiseZlib, which does not return.
            const QByteArray message = z.msg ? QByteArray(z.msg) : QByteArray();
            inflateEnd(&z);
            raiseZlib(name, rc, message.constData());
        }
    }
    inflateEnd(&z);
    // The buffer never grows beyond the declared size, so when this test passes it is exactly full
    // and needs no trimming.
    if (produced < qint64(expected))
        return QByteArray();
    return out;
}

// Day numbers (days after 1899-12-30, the fraction the time of day) and DOS dates.
double dayNumber(const QDateTime &moment)
{
    // Noon on 1980-01-01 gives 29221.5.
    static const QDate epoch(1899, 12, 30);
    const QTime t = moment.time();
    return double(epoch.daysTo(moment.date())) + double(t.msecsSinceStartOfDay()) / 86400000.0;
}

QDateTime fromDayNumber(double day)
{
    static const QDate epoch(1899, 12, 30);
    double whole = std::floor(day);
    qint64 ms = qRound64((day - whole) * 86400000.0); // no figure summed: the time of a day
    // Rounding can reach a whole day: a fraction of 0.999999999 comes to 86400000 ms, which is no
    // valid time, so it becomes midnight of the next day.
    if (ms >= 86400000) {
        whole += 1;
        ms -= 86400000;
    }
    return QDateTime(epoch.addDays(qint64(whole)), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

void toDos(const QDateTime &moment, quint16 &date, quint16 &time)
{
    QDateTime m = moment;
    // The year has seven bits counted from 1980, so 1980 to 2107 is all that fits; moments outside
    // are moved to the nearest end, and an invalid one to the beginning.
    if (!m.isValid() || m.date().year() < 1980)
        m = QDateTime(QDate(1980, 1, 1), QTime(0, 0));
    if (m.date().year() > 2107)
        m = QDateTime(QDate(2107, 12, 31), QTime(23, 59, 58));
    const QDate d = m.date();
    const QTime t = m.time();
    // 2024-03-15 14:30:45 packs to date 586F (44, 3, 15) and time 73D6 (14, 30, 22). Seconds are
    // halved to fit five bits, so odd ones are rounded down.
    date = quint16(((d.year() - 1980) << 9) | (d.month() << 5) | d.day());
    time = quint16((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
}

// Date and time are checked apart, so a bad one does not spoil the other. A date of zero has month
// 0 and day 0 and becomes 1980-01-01; a seconds field of 31 would mean 62 and gives midnight.
QDateTime fromDos(quint16 date, quint16 time)
{
    const QDate d(1980 + (date >> 9), (date >> 5) & 0x0F, date & 0x1F);
    const QTime t((time >> 11) & 0x1F, (time >> 5) & 0x3F, (time & 0x1F) * 2);
    return QDateTime(d.isValid() ? d : QDate(1980, 1, 1), t.isValid() ? t : QTime(0, 0));
}

// Builds DOS attribute bits from what the file system tells: 0x10 for a folder or 0x20 for a file,
// 0x01 when it cannot be written, and 0x02 (hidden) for a name with a leading dot.
quint32 dosAttributes(const QFileInfo &info)
{
    quint32 attributes = info.isDir() ? kFolderAttribute : 0x20;
    if (!info.isWritable())
        attributes |= 0x01;
    if (info.fileName().startsWith(QLatin1Char('.')))
        attributes |= 0x02;
    return attributes;
}

// The caller owns the returned file. An existing file is emptied, so whatever may fail beforehand
// should be done before this call.
QFile *createFile(const QString &path)
{
    auto *file = new QFile(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // Read before the delete, since the text comes from the file object.
        const QString reason = file->errorString();
        delete file;
        throw EZipFileException(QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason));
    }
    return file;
}

// Windows reads "*.*" as every name.
QString findMask(const QString &mask)
{
    return (mask.isEmpty() || mask == QLatin1String("*.*")) ? QStringLiteral("*") : mask;
}

} // namespace

// ---- TZipFileEntry ----

TZipFileEntry::TZipFileEntry(TZipFile *zipFile, const QByteArray &name, quint32 attributes, double moment)
    : m_zipFile(zipFile), m_name(name)
{
    m_central.VersionMadeBy = 20;
    m_local.VersionNeeded = 20;
    m_local.Method = 8;
    // A moment of exactly 0 stands for the current time.
    toDos(moment == 0 ? QDateTime::currentDateTime() : fromDayNumber(moment), m_local.Date, m_local.Time);
    // A longer name is only capped in this field; WriteLocalRecord refuses it when the archive is
    // saved.
    m_local.NameLength = quint16(qMin(name.size(), 0xFFFF));
    m_central.ExternalAttributes = attributes;
    m_level = zipFile ? zipFile->CompressionLevel() : 2;
    CopyLocalToCentral();
}

// For loading: the headers are left to ReadLocalRecord, and the level is then taken from the flags
// read.
TZipFileEntry::TZipFileEntry(TZipFile *zipFile) : m_zipFile(zipFile)
{
}

HRESULT TZipFileEntry::QueryInterface(REFIID iid, void **out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IZipFileEntry) {
        *out = static_cast<IZipFileEntry *>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG TZipFileEntry::AddRef()
{
    return ++m_refs;
}

// The count is kept in a local variable because the object may be gone when it is returned.
ULONG TZipFileEntry::Release()
{
    const ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

TIntf<IZipFile> TZipFileEntry::ZipFile()
{
    return TIntf<IZipFile>::Share(m_zipFile);
}

// Must follow a change to the local header, or the two records written for the entry would
// disagree. Fields known only to the central record, such as the attributes and the header offset,
// are left alone.
void TZipFileEntry::CopyLocalToCentral()
{
    m_central.VersionNeeded = m_local.VersionNeeded;
    m_central.Flags = m_local.Flags;
    m_central.Method = m_local.Method;
    m_central.Time = m_local.Time;
    m_central.Date = m_local.Date;
    m_central.CRC32 = m_local.CRC32;
    m_central.CompressedSize = m_local.CompressedSize;
    m_central.UncompressedSize = m_local.UncompressedSize;
    m_central.NameLength = m_local.NameLength;
    m_central.ExtraLength = m_local.ExtraLength;
}

void TZipFileEntry::TakeLevelFromFlags()
{
    if (m_local.Method != 8) {
        m_level = 4;
        return;
    }
    // Two flag bits tell how hard the data were deflated: 0 is normal (level 2), 2 is maximum
    // (level 3), 4 and 6 are the fast kinds (level 1). A later SetData then compresses a loaded
    // entry with a like effort.
    switch (m_local.Flags & 6) {
    case 0: m_level = 2; break;
    case 2: m_level = 3; break;
    default: m_level = 1; break;
    }
}

// The value whose top byte ends the encryption header. An entry with a data descriptor uses its
// time, because a streaming writer does not know the CRC when it writes the header: time 73D6
// gives 73D60000, so the byte to match is 73.
quint32 TZipFileEntry::CheckValue() const
{
    return (m_local.Flags & kFlagDescriptor) ? quint32(m_local.Time) << 16 : m_local.CRC32;
}

double TZipFileEntry::DateTime()
{
    return dayNumber(fromDos(m_local.Date, m_local.Time));
}

// Goes through the DOS format, so reading the value back gives an even second: 14:30:45 returns as
// 14:30:44.
void TZipFileEntry::SetDateTime(double dateTime)
{
    toDos(fromDayNumber(dateTime), m_local.Date, m_local.Time);
    CopyLocalToCentral();
}

QByteArray TZipFileEntry::Decipher(const QByteArray &raw)
{
    // Asked anew at each call, so a password handler is called each time an encrypted entry is
    // read.
    const QByteArray password = m_zipFile ? m_zipFile->EntryPassword(this) : QByteArray();
    if (password.isEmpty())
        throw EZipFileException(QStringLiteral("解压密码不正确"));
    // The encryption header alone takes 12 bytes, so anything shorter cannot be enciphered data.
    if (raw.size() < 12)
        throw EZipFileException(QStringLiteral("文件密码不正确"));
    TZipDecryptEngine engine;
    if (!engine.VerifyHeader(raw.constData(), password, CheckValue()))
        throw EZipFileException(QStringLiteral("解压密码不正确"));
    // Deciphering goes on with the keys as the header left them, so the same engine must take the
    // bytes right behind those 12. The copy leaves the stored data enciphered.
    QByteArray plain = raw.mid(12);
    engine.Decode(plain.data(), plain.size());
    return plain;
}

// Returns the 12-byte header followed by the enciphered bytes. CheckValue is read here, so the
// local CRC must already belong to the new data; SetData sees to that.
QByteArray TZipFileEntry::Encipher(const QByteArray &plain)
{
    const QByteArray password = m_zipFile ? m_zipFile->Password() : QByteArray();
    QByteArray out;
    try {
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        TZipEncryptStream stream(&buffer, password, CheckValue());
        if (stream.write(plain) != plain.size())
            throw EZipFileException(QStringLiteral("压缩数据出错"));
    } catch (const EZipFileException &) {
        // Errors with a message of their own pass unchanged; the handler below turns other
        // exceptions into a single compression error.
        throw;
    } catch (const std::exception &) {
        throw EZipFileException(QStringLiteral("压缩数据出错"));
    }
    return out;
}

QByteArray TZipFileEntry::Data()
{
    // Methods that cannot be read are refused before a password is asked for.
    const quint16 method = m_local.Method;
    if (method == 12)
        raiseBzip2(m_name);
    if (method != 0 && method != 8)
        throw EZipFileException(QStringLiteral("未知的压缩方法 %1").arg(method));
    const bool encrypted = (m_local.Flags & kFlagEncrypted) != 0;
    // Enciphering was the last step when the data were made, so it is undone first; only then can
    // they be inflated.
    const QByteArray raw = encrypted ? Decipher(m_compressed) : m_compressed;
    const QByteArray result = method == 0 ? raw : rawInflate(m_name, raw, m_local.UncompressedSize);
    if (!encrypted && vastozip::Crc32(result) != m_local.CRC32)
        throw EZipFileException(QStringLiteral("文件 %1 CRC32 检验出错").arg(gbkText(m_name)));
    return result;
}

void TZipFileEntry::SetData(const QByteArray &bytes)
{
    const quint16 method = m_local.Method;
    // The data of a bzip2 entry can only be carried as they are.
    if (method == 12)
        raiseBzip2(m_name);
    if (method != 0 && method != 8)
        throw EZipFileException(QStringLiteral("未知的压缩方法 %1").arg(method));
    // CRC and plain size describe the bytes before compression. The CRC also has to be set before
    // Encipher, whose header is made from it.
    m_local.CRC32 = vastozip::Crc32(bytes);
    m_local.UncompressedSize = quint32(bytes.size());
    // Compression comes before enciphering, as enciphered bytes hardly compress any more.
    QByteArray data = method == 0 ? bytes : rawDeflate(bytes, m_level);
    if (m_zipFile && !m_zipFile->Password().isEmpty())
        data = Encipher(data);
    m_compressed = data;
    // Taken last, so that it counts the 12 header bytes of an encrypted entry.
    m_local.CompressedSize = quint32(m_compressed.size());
    CopyLocalToCentral();
}

void TZipFileEntry::LoadFromFile(const QString &path)
{
    TBufferedFileReader reader(path);
    SetData(readBytes(&reader, reader.size()));
}

void TZipFileEntry::SaveToFile(const QString &path)
{
    // Made before the file is created: when deciphering or inflating fails, an existing file at
    // the path is still whole.
    const QByteArray data = Data();
    std::unique_ptr<QFile> file(createFile(path));
    writeBytes(file.get(), data);
    // QFile buffers its writes, so a full disk may show only here.
    if (!file->flush())
        raiseWriteError();
}

void TZipFileEntry::LoadFromStream(QIODevice *stream)
{
    VastoAssert(stream != nullptr, "TZipFileEntry.LoadFromStream: no stream");
    // Takes the bytes from the current position to the end; a position past the end counts as no
    // data.
    SetData(readBytes(stream, qMax<qint64>(0, remaining(stream))));
}

void TZipFileEntry::SaveToStream(QIODevice *stream)
{
    VastoAssert(stream != nullptr, "TZipFileEntry.SaveToStream: no stream");
    writeBytes(stream, Data());
}

// Deflates a file block by block, so the plain bytes are never in memory together; the compressed
// result is. Enciphering works on a whole array in SetData and is refused here.
void TZipFileEntry::LoadFromLargeFile(const QString &path)
{
    if (m_local.Method != 8 || Encrypted() || (m_zipFile && !m_zipFile->Password().isEmpty()))
        throw EZipFileException(
            QStringLiteral("压缩算法只能是 ZLIB，而且不能加密，主要用于超大文件的压缩，节省内存"));
    TBufferedFileReader reader(path);
    // The size fields of a zip record have 32 bits.
    if (reader.size() > qint64(0xFFFFFFFFu))
        throw EZipFileException(QStringLiteral("文件 %1 太大，无法压缩").arg(path));
    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (deflateInit2(&z, zlibLevel(m_level), Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw EZipFileException(QStringLiteral("压缩数据出错"));
    TZipFileCompressedData result;
    quint32 crc = 0;
    qint64 total = 0;
    QByteArray block(kLargeBlock, Qt::Uninitialized);
    char out[kLargeBlock];
    try {
        for (;;) {
            const qint64 got = reader.read(block.data(), kLargeBlock);
            if (got < 0)
                throw EZipFileException(QStringLiteral("Stream read error"));
            crc = vastozip::Crc32(block.constData(), got, crc);
            total += got;
            // A short block marks the end. A file of exactly 65536 bytes is read as 32768, 32768
            // and 0, and the empty block then finishes the stream.
            const bool last = got < kLargeBlock;
            z.next_in = reinterpret_cast<Bytef *>(block.data());
            z.avail_in = uInt(got);
            int rc;
            // A full output buffer may mean that more is waiting, so the same input is worked on
            // until some room stays free. On the last block the loop goes on until zlib reports
            // the end of the stream.
            do {
                z.next_out = reinterpret_cast<Bytef *>(out);
                z.avail_out = sizeof out;
                rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
                if (rc == Z_STREAM_ERROR)
                    throw EZipFileException(QStringLiteral("压缩数据出错"));
                const int produced = int(sizeof out - z.avail_out);
                // Tested before the append, which could not hold more than this.
                if (qint64(result.Data.size()) + produced > kMaxInMemory)
                    throw EZipFileException(QStringLiteral("文件 %1 太大，无法压缩").arg(path));
                result.Data.append(out, produced);
            } while (z.avail_out == 0 || (last && rc != Z_STREAM_END));
            if (last)
                break;
        }
    } catch (...) {
        // Frees zlib's state for errors raised in the loop, then lets them travel on.
        deflateEnd(&z);
        throw;
    }
    deflateEnd(&z);
    // The entry is touched only from here on, so a failure above leaves its earlier data and sizes
    // as they were.
    result.CRC32 = crc;
    result.CompressedSize = quint32(result.Data.size());
    result.UncompressedSize = quint32(total);
    m_compressed = result.Data;
    m_local.CRC32 = result.CRC32;
    m_local.CompressedSize = result.CompressedSize;
    m_local.UncompressedSize = result.UncompressedSize;
    CopyLocalToCentral();
}

// The counterpart of LoadFromLargeFile: inflates straight into a file, with one small output block
// in memory.
void TZipFileEntry::ExtractToLargeFile(const QString &path)
{
    if (m_local.Method != 8 || Encrypted())
        throw EZipFileException(
            QStringLiteral("解压缩算法只能是 ZLIB，而且不能加密，主要用于超大文件的压缩，节省内存"));
    std::unique_ptr<QFile> file(createFile(path));
    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        raiseZlib(m_name, Z_MEM_ERROR, "inflateInit2");
    karchive::countEntryInflating();
    char out[kLargeBlock];
    qint64 offset = 0;
    qint64 written = 0;
    int rc = Z_OK;
    try {
        // Stops at the end of the deflate stream even if compressed bytes are left over.
        while (rc != Z_STREAM_END && offset < m_compressed.size()) {
            const int piece = int(qMin<qint64>(kLargeBlock, m_compressed.size() - offset));
            z.next_in = reinterpret_cast<Bytef *>(m_compressed.data() + offset);
            z.avail_in = uInt(piece);
            offset += piece;
            do {
                z.next_out = reinterpret_cast<Bytef *>(out);
                z.avail_out = sizeof out;
                rc = inflate(&z, Z_NO_FLUSH);
                // Z_BUF_ERROR is no damage here: when the previous call filled the block exactly
                // and used up the input, the next one finds nothing to do.
                if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                    raiseZlib(m_name, rc, z.msg);
                const qint64 produced = qint64(sizeof out - z.avail_out);
                karchive::countInflated(produced);
                // Data expanding past the declared size are damage, whatever the disk could take.
                written += produced;
                // Counted before writing, so the block that goes past the declared size never
                // reaches the file.
                if (written > qint64(m_local.UncompressedSize))
                    raiseRefused(m_name, karchive::KVerdict::Inconsistent);
                writeExact(file.get(), out, produced);
            } while (z.avail_out == 0 && rc != Z_STREAM_END);
        }
    } catch (...) {
        inflateEnd(&z);
        throw;
    }
    inflateEnd(&z);
    if (!file->flush())
        raiseWriteError();
}

void TZipFileEntry::ReadLocalRecord(QIODevice *stream)
{
    // Kept from before the read, because the central directory knows an entry by where its header
    // starts.
    const qint64 headerPosition = stream->pos();
    char record[kLocalRecordSize];
    readExact(stream, record, kLocalRecordSize);
    // The four signature bytes are passed over, since scanFor has matched them; the offsets below
    // count from behind them.
    const char *p = record + 4;
    m_local.VersionNeeded = get16(p);
    m_local.Flags = get16(p + 2);
    m_local.Method = get16(p + 4);
    m_local.Time = get16(p + 6);
    m_local.Date = get16(p + 8);
    m_local.CRC32 = get32(p + 10);
    m_local.CompressedSize = get32(p + 14);
    m_local.UncompressedSize = get32(p + 18);
    m_local.NameLength = get16(p + 22);
    m_local.ExtraLength = get16(p + 24);
    m_name = readBytes(stream, m_local.NameLength);
    m_extra = readBytes(stream, m_local.ExtraLength);
    // A streaming writer leaves the sizes of the local header at zero and puts them after the data.
    if ((m_local.Flags & kFlagDescriptor) && m_local.CompressedSize == 0)
        TakeSizesOfStreamedEntry(stream, headerPosition);
    // Tested after the sizes of a streamed entry have been found, so it holds for those as well,
    // and it can name the entry.
    if (qint64(m_local.CompressedSize) > remaining(stream))
        throw EZipFileException(QStringLiteral("压缩文件已损坏：文件 %1 的数据不完整").arg(gbkText(m_name)));
    m_compressed = readBytes(stream, m_local.CompressedSize);
    TakeLevelFromFlags();
    CopyLocalToCentral();
}

// Finds CRC and sizes of an entry whose header leaves them at zero. The central directory is asked
// first, and its answer counts only if that many bytes are left; otherwise the data are searched
// for a descriptor.
void TZipFileEntry::TakeSizesOfStreamedEntry(QIODevice *stream, qint64 headerPosition)
{
    const qint64 dataStart = stream->pos();
    TZipFile::TStreamedSizes sizes{};
    bool found = m_zipFile && m_zipFile->CentralSizesAt(stream, headerPosition, sizes)
                 && qint64(sizes.CompressedSize) <= stream->size() - dataStart;
    stream->seek(dataStart);
    // Without a central directory: the first descriptor whose size reaches back to the data.
    while (!found && scanFor(stream, kDescriptorSignature, nullptr) == Found::First) {
        const qint64 at = stream->pos();
        char descriptor[16];
        if (stream->read(descriptor, 16) != 16)
            break;
        // Compressed data may contain the signature by chance, so the size must fit the place:
        // with data starting at 100, a descriptor at 350 has to say 250.
        if (get32(descriptor + 8) == quint64(at - dataStart)) {
            sizes.CRC32 = get32(descriptor + 4);
            sizes.CompressedSize = get32(descriptor + 8);
            sizes.UncompressedSize = get32(descriptor + 12);
            found = true;
        } else {
            // A chance find is passed by one byte only, since the true descriptor may begin
            // anywhere behind it.
            stream->seek(at + 1);
        }
    }
    // Back to the first data byte, where ReadLocalRecord goes on reading.
    stream->seek(dataStart);
    if (!found) {
        // Nothing tells the length: better no archive than an entry silently empty.
        throw EZipFileException(QStringLiteral("压缩文件已损坏：无法确定文件 %1 的数据长度").arg(gbkText(m_name)));
    }
    m_local.CRC32 = sizes.CRC32;
    m_local.CompressedSize = sizes.CompressedSize;
    m_local.UncompressedSize = sizes.UncompressedSize;
}

void TZipFileEntry::SkipDataDescriptor(QIODevice *stream)
{
    if (!(m_local.Flags & kFlagDescriptor))
        return;
    char descriptor[16];
    // Near the end of the stream fewer than 16 bytes may be left; they are read all the same and
    // given back below.
    const qint64 got = stream->read(descriptor, qMin<qint64>(16, remaining(stream)));
    if (got < 0)
        return;
    // Some writers leave out the descriptor's signature. The bytes are then handed back, and the
    // next scanFor steps over them on its way to the following record.
    if (got < 16 || std::memcmp(descriptor, kDescriptorSignature, 4) != 0)
        stream->seek(stream->pos() - got);
}

void TZipFileEntry::ReadCentralRecord(QIODevice *stream)
{
    char record[kCentralRecordSize];
    readExact(stream, record, kCentralRecordSize);
    // Unlike in ReadLocalRecord, the offsets count from the signature itself.
    const char *p = record;
    m_central.Signature = get32(p);
    m_central.VersionMadeBy = get16(p + 4);
    m_central.VersionNeeded = get16(p + 6);
    m_central.Flags = get16(p + 8);
    m_central.Method = get16(p + 10);
    m_central.Time = get16(p + 12);
    m_central.Date = get16(p + 14);
    m_central.CRC32 = get32(p + 16);
    m_central.CompressedSize = get32(p + 20);
    m_central.UncompressedSize = get32(p + 24);
    m_central.NameLength = get16(p + 28);
    m_central.ExtraLength = get16(p + 30);
    m_central.CommentLength = get16(p + 32);
    m_central.DiskNumberStart = get16(p + 34);
    m_central.InternalAttributes = get16(p + 36);
    m_central.ExternalAttributes = get32(p + 38);
    m_central.LocalHeaderOffset = get32(p + 42);
    // Name and extra field of the central record replace those of the local one, so the lengths in
    // the local header may no longer fit them until WriteLocalRecord sets them again.
    m_name = readBytes(stream, m_central.NameLength);
    m_extra = readBytes(stream, m_central.ExtraLength);
    m_comment = readBytes(stream, m_central.CommentLength);
}

void TZipFileEntry::WriteLocalRecord(QIODevice *stream)
{
    if (m_zipFile && !m_zipFile->Password().isEmpty())
        m_local.Flags |= kFlagEncrypted;
    // The comment belongs to the central record but is tested here too, before any byte of this
    // entry is written.
    if (m_name.size() > 0xFFFF || m_extra.size() > 0xFFFF || m_comment.size() > 0xFFFF)
        throw EZipFileException(QStringLiteral("文件 %1 的名称或附加数据过长").arg(gbkText(m_name)));
    // The lengths written are those of the name and extra field that follow, whichever record
    // they were read from.
    m_local.NameLength = quint16(m_name.size());
    m_local.ExtraLength = quint16(m_extra.size());
    CopyLocalToCentral();
    // The central record needs this position, so WriteLocalRecord must have run for an entry
    // before its WriteCentralRecord. It counts from the start of the stream and so includes a
    // header block written in front.
    const qint64 offset = stream->pos();
    if (offset > qint64(0xFFFFFFFFu))
        throw EZipFileException(QStringLiteral("压缩文件超过 4 GB"));
    m_central.LocalHeaderOffset = quint32(offset);
    char record[kLocalRecordSize];
    char *p = record;
    std::memcpy(p, kLocalSignature, 4);
    p += 4;
    put16(p, m_local.VersionNeeded);
    put16(p, m_local.Flags);
    put16(p, m_local.Method);
    put16(p, m_local.Time);
    put16(p, m_local.Date);
    put32(p, m_local.CRC32);
    put32(p, m_local.CompressedSize);
    put32(p, m_local.UncompressedSize);
    put16(p, m_local.NameLength);
    put16(p, m_local.ExtraLength);
    writeExact(stream, record, kLocalRecordSize);
    writeBytes(stream, m_name);
    writeBytes(stream, m_extra);
    writeBytes(stream, m_compressed);
}

void TZipFileEntry::WriteDataDescriptor(QIODevice *stream)
{
    // Every entry that says a descriptor follows gets one, or readers lose their place.
    if (!(m_local.Flags & kFlagDescriptor))
        return;
    char descriptor[16];
    char *p = descriptor;
    std::memcpy(p, kDescriptorSignature, 4);
    p += 4;
    put32(p, m_local.CRC32);
    put32(p, m_local.CompressedSize);
    put32(p, m_local.UncompressedSize);
    writeExact(stream, descriptor, 16);
}

void TZipFileEntry::WriteCentralRecord(QIODevice *stream)
{
    // Written in little-endian order this gives the bytes 50 4B 01 02, the same as
    // kCentralSignature.
    m_central.Signature = 0x02014B50;
    // The cast loses nothing, because WriteLocalRecord has refused comments of more than 65535
    // bytes. It has also set the name and extra lengths used below.
    m_central.CommentLength = quint16(m_comment.size());
    char record[kCentralRecordSize];
    char *p = record;
    put32(p, m_central.Signature);
    put16(p, m_central.VersionMadeBy);
    put16(p, m_central.VersionNeeded);
    put16(p, m_central.Flags);
    put16(p, m_central.Method);
    put16(p, m_central.Time);
    put16(p, m_central.Date);
    put32(p, m_central.CRC32);
    put32(p, m_central.CompressedSize);
    put32(p, m_central.UncompressedSize);
    put16(p, m_central.NameLength);
    put16(p, m_central.ExtraLength);
    put16(p, m_central.CommentLength);
    put16(p, m_central.DiskNumberStart);
    put16(p, m_central.InternalAttributes);
    put32(p, m_central.ExternalAttributes);
    put32(p, m_central.LocalHeaderOffset);
    writeExact(stream, record, kCentralRecordSize);
    writeBytes(stream, m_name);
    writeBytes(stream, m_extra);
    writeBytes(stream, m_comment);
}

// ---- TZipList ----

void TZipList::Append(TZipFileEntry *entry)
{
    // The list holds one reference to each entry, given back by Delete and Clear.
    entry->AddRef();
    m_items.append(entry);
}

void TZipList::Delete(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    TZipFileEntry *entry = m_items.takeAt(index);
    // A caller may still hold the entry after it left the list, so the tie to the archive is cut
    // before the list's reference goes.
    entry->Detach();
    entry->Release();
}

void TZipList::Clear()
{
    // The list is emptied before the entries are released, so code that runs during a release
    // finds no entry that is on its way out.
    const QVector<TZipFileEntry *> items = m_items;
    m_items.clear();
    for (TZipFileEntry *entry : items) {
        entry->Detach();
        entry->Release();
    }
}

// ---- TZipFile ----

TZipFile::TZipFile(const QByteArray &password)
{
    // Goes through the setter, so the length limit holds for this password as well.
    SetPassword(password);
}

TZipFile::~TZipFile() = default;

HRESULT TZipFile::QueryInterface(REFIID iid, void **out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IZipFile) {
        *out = static_cast<IZipFile *>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG TZipFile::AddRef()
{
    return ++m_refs;
}

ULONG TZipFile::Release()
{
    const ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

TIntf<IZipFileEntry> TZipFile::Entries(int index)
{
    if (index < 0 || index >= m_entries.Count())
        throw EZipFileException(QStringLiteral("访问索引越界"));
    return TIntf<IZipFileEntry>::Share(m_entries.At(index));
}

void TZipFile::SetPassword(const QByteArray &password)
{
    if (password.size() > 80)
        throw EZipFileException(QStringLiteral("压缩密码长度超过 80 字符"));
    m_password = password;
}

QByteArray TZipFile::EntryPassword(IZipFileEntry *entry)
{
    QByteArray password = m_password;
    // The handler starts from the archive's own password; the limit is tested again after it, in
    // case the handler put in another one.
    if (m_onPassword)
        m_onPassword(m_onPasswordData, entry, password);
    if (password.size() > 80)
        throw EZipFileException(QStringLiteral("压缩密码长度超过 80 字符"));
    return password;
}

void TZipFile::OnPassword(TZipPasswordEvent *event, quintptr *userData)
{
    // Either pointer may be null when the caller wants only one of the two values.
    if (event)
        *event = m_onPassword;
    if (userData)
        *userData = m_onPasswordData;
}

void TZipFile::SetOnPassword(TZipPasswordEvent event, quintptr userData)
{
    m_onPassword = event;
    m_onPasswordData = userData;
}

// Appends an entry without looking for the name, so one name can be present twice; IndexOf then
// finds the later one.
TIntf<IZipFileEntry> TZipFile::Add(const QByteArray &name, double moment)
{
    auto *entry = new TZipFileEntry(this, NormalizeZipEntryName(name), 0, moment);
    m_entries.Append(entry);
    return TIntf<IZipFileEntry>::Share(entry);
}

TIntf<IZipFileEntry> TZipFile::AddBuffer(const QByteArray &name, const void *data, qint64 length)
{
    TIntf<IZipFileEntry> entry = Add(name);
    // With a length of zero or less no data are set, and the pointer may then be null.
    if (length > 0) {
        if (!data || length > kMaxInMemory)
            throw EZipFileException(QStringLiteral("压缩数据出错"));
        entry->SetData(QByteArray(static_cast<const char *>(data), int(length)));
    }
    return entry;
}

TIntf<IZipFileEntry> TZipFile::AddFile(const QByteArray &name, const QString &path)
{
    const QFileInfo info(path);
    // A missing file or a folder gives an empty pointer and no exception, so callers have to test
    // the result.
    if (!info.exists() || info.isDir())
        return nullptr;
    TIntf<IZipFileEntry> entry = Add(name, dayNumber(info.lastModified()));
    entry->SetAttributes(dosAttributes(info));
    try {
        entry->LoadFromFile(path);
    } catch (...) {
        // Add appends at the end, so the last entry is the one whose file could not be loaded.
        m_entries.Delete(m_entries.Count() - 1);
        throw;
    }
    return entry;
}

TIntf<IZipFileEntry> TZipFile::AddStream(const QByteArray &name, QIODevice *stream)
{
    VastoAssert(stream != nullptr, "TZipFile.AddStream: no stream");
    // The whole stream is taken, wherever it stood. It is read before Add, so a failing read
    // leaves no entry behind.
    stream->seek(0);
    const QByteArray data = readBytes(stream, stream->size());
    TIntf<IZipFileEntry> entry = Add(name);
    entry->SetData(data);
    return entry;
}

int TZipFile::AddFiles(const QString &folder, const QString &baseFolder, quint32 attributeMask,
                       const QString &fileMask, bool recursive)
{
    if (!QFileInfo(folder).isDir())
        throw EZipFileException(QStringLiteral("目录 %1 不存在").arg(folder));
    // Without a base folder, names are relative to the folder itself. The default mask 118 is
    // hexadecimal 76, which has both the folder bit 10 and the hidden bit 02, so both kinds are
    // included.
    return AddFolder(folder, baseFolder.isEmpty() ? folder : baseFolder, attributeMask ? attributeMask : 118,
                     fileMask.isEmpty() ? QStringLiteral("*.*") : fileMask, recursive);
}

int TZipFile::AddFolder(const QString &folder, const QString &baseFolder, quint32 attributeMask,
                        const QString &fileMask, bool recursive)
{
    // A link back to a folder above must not add the same files forever.
    QSet<QString> entered;
    std::function<int(const QString &)> addFrom = [&](const QString &current) {
        // The canonical path has its links resolved, so a folder reached by two ways is entered
        // once. It is empty for a folder that no longer exists.
        const QString canonical = QFileInfo(current).canonicalFilePath();
        if (canonical.isEmpty() || entered.contains(canonical))
            return 0;
        entered.insert(canonical);
        QDir::Filters filters = QDir::Files | QDir::System | QDir::NoDotAndDotDot;
        if (attributeMask & kFolderAttribute)
            filters |= QDir::Dirs;
        if (attributeMask & 0x02)
            filters |= QDir::Hidden;
        const QDir dir(current);
        const QDir base(baseFolder);
        const QString mask = findMask(fileMask);
        int count = 0;
        for (const QFileInfo &info : dir.entryInfoList(filters, QDir::Name | QDir::IgnoreCase)) {
            // The mask applies to folders as well: one whose name does not match is neither added
            // nor entered.
            if (!MatchesFileMask(info.fileName(), mask))
                continue;
            ++count;
            // With base /data, the file /data/sub/x.txt is stored as sub/x.txt, in GBK bytes.
            const QByteArray relative = kgbk::encode(base.relativeFilePath(info.absoluteFilePath()));
            if (info.isDir()) {
                // A folder becomes an entry of its own, marked by the slash at the end, and counts
                // in the result even when its contents are not added.
                TIntf<IZipFileEntry> entry = Add(relative + '/', dayNumber(info.lastModified()));
                entry->SetAttributes(dosAttributes(info));
                if (recursive)
                    count += addFrom(info.absoluteFilePath());
            } else {
                TIntf<IZipFileEntry> entry = Add(relative, dayNumber(info.lastModified()));
                entry->SetAttributes(dosAttributes(info));
                entry->LoadFromFile(info.absoluteFilePath());
            }
        }
        return count;
    };
    return addFrom(folder);
}

int TZipFile::IndexOf(const QByteArray &name)
{
    // Searched from the end, so the entry added last wins among equal names.
    for (int i = m_entries.Count() - 1; i >= 0; --i) {
        if (vastohash::SameText(m_entries.At(i)->Name(), name))
            return i;
    }
    return -1;
}

TIntf<IZipFileEntry> TZipFile::Find(const QByteArray &name)
{
    const int index = IndexOf(name);
    return index < 0 ? TIntf<IZipFileEntry>() : TIntf<IZipFileEntry>::Share(m_entries.At(index));
}

namespace {

// A relative name that stays below its folder: no root, no drive, no "..".
bool staysInside(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char(':'))
        || name.contains(QChar(0)))
        return false;
    // Only a whole part equal to ".." is refused: a/../b fails, a..b passes. The split is at
    // forward slashes, so the caller turns backslashes into slashes first.
    for (const QString &part : name.split(QLatin1Char('/'))) {
        if (part == QLatin1String(".."))
            return false;
    }
    return true;
}

bool isBelow(const QString &canonicalPath, const QString &canonicalRoot)
{
    // The slash added to the root keeps /out2 from counting as below /out.
    return canonicalPath == canonicalRoot || canonicalPath.startsWith(canonicalRoot + QLatin1Char('/'));
}

} // namespace

void TZipFile::ExtractFiles(const QString &folder, const QString &mask)
{
    QString root = QDir::cleanPath(QDir(folder).absolutePath());
    if (!QDir().mkpath(root))
        throw EZipFileException(QStringLiteral("Cannot create folder \"%1\"").arg(root));
    // Taken after mkpath, because a folder that does not exist has no canonical path.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    const QString pattern = mask.isEmpty() ? QStringLiteral("*") : mask;
    for (int i = 0; i < m_entries.Count(); ++i) {
        TZipFileEntry *entry = m_entries.At(i);
        QString name = gbkText(entry->Name());
        QString matchName = name;
        // The mask is matched against a copy with backslashes, so a mask that names folders must
        // use them too.
        matchName.replace(QLatin1Char('/'), QLatin1Char('\\'));
        if (!MatchesFileMask(matchName, pattern))
            continue;
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // An entry that cannot be placed below the folder is passed over without an error, and the
        // others are still extracted.
        if (!staysInside(name))
            continue;
        const QString target = root + QLatin1Char('/') + name;
        // Some archives mark a folder only by the slash at the end of its name, so either sign is
        // enough.
        const bool isFolder = (entry->Attributes() & kFolderAttribute) || name.endsWith(QLatin1Char('/'));
        const QString folderToMake = isFolder ? target : QFileInfo(target).absolutePath();
        if (!QDir().mkpath(folderToMake))
            continue;
        // A link inside the folder must not carry a write outside it.
        if (!isBelow(QFileInfo(folderToMake).canonicalFilePath(), canonicalRoot))
            continue;
        // A folder is finished once it is made. A link standing at the target is not written
        // through, since its far end may lie anywhere.
        if (isFolder || QFileInfo(target).isSymLink())
            continue;
        entry->SaveToFile(target);
    }
}

void TZipFile::ExtractToBuffer(const QByteArray &name, void *data, qint64 length)
{
    const int index = IndexOf(name);
    if (index < 0 || !data || length <= 0)
        return;
    // Fetched before the buffer is cleared, so the caller's bytes stay as they were when the entry
    // cannot be read.
    const QByteArray bytes = m_entries.At(index)->Data();
    std::memset(data, 0, size_t(length));
    // A buffer of 10 bytes and an entry of 4 give those 4 and six zeros; a longer entry is cut to
    // the buffer without an error. An unknown name leaves the buffer alone.
    std::memcpy(data, bytes.constData(), size_t(qMin<qint64>(length, bytes.size())));
}

void TZipFile::ExtractToStream(const QByteArray &name, QIODevice *stream)
{
    VastoAssert(stream != nullptr, "TZipFile.ExtractToStream: no stream");
    const int index = IndexOf(name);
    if (index >= 0)
        writeBytes(stream, m_entries.At(index)->Data());
}

QByteArray TZipFile::ExtractToString(const QByteArray &name)
{
    const int index = IndexOf(name);
    // An unknown name and an empty entry both give an empty array; IndexOf tells them apart.
    return index < 0 ? QByteArray() : m_entries.At(index)->Data();
}

void TZipFile::LoadFromFile(const QString &path)
{
    TBufferedFileReader reader(path);
    LoadFromStream(&reader);
}

void TZipFile::SaveToFile(const QString &path)
{
    // The entries hold their bytes in memory, so the file the archive was loaded from can itself
    // be the target.
    std::unique_ptr<QFile> file(createFile(path));
    SaveToStream(file.get());
    if (!file->flush())
        raiseWriteError();
}

void TZipFile::LoadFromStream(QIODevice *stream)
{
    VastoAssert(stream != nullptr, "TZipFile.LoadFromStream: no stream");
    m_entries.Clear();
    m_header.clear();
    m_comment.clear();
    m_end = TZipEndRecord();
    m_centralIndexRead = false;
    m_centralIndex.clear();

    const qint64 start = stream->pos();
    const qint64 size = stream->size();
    bool haveHeader = false;
    char tag[8];
    // An optional block may stand in front: the tag, a 32-bit length and that many bytes.
    // SaveToStream writes the same form.
    if (size - start >= 8 && stream->read(tag, 8) == 8 && std::memcmp(tag, kHeaderTag, 4) == 0) {
        const qint64 length = get32(tag + 4);
        // Something has to follow the block; if its length reaches the end or beyond, the tag is
        // taken for ordinary leading bytes.
        if (stream->pos() + length < size) {
            m_header = readBytes(stream, length);
            haveHeader = true;
        }
    }
    if (!haveHeader) {
        stream->seek(start);
        if (scanFor(stream, kLocalSignature, nullptr) != Found::First)
            throw EZipFileException(QStringLiteral("压缩文件格式非法，无法读取文件头信息"));
        // Bytes in front of the first local record are kept as the header too, and saving puts
        // them out in the tagged form.
        const qint64 first = stream->pos();
        if (first > start) {
            stream->seek(start);
            m_header = readBytes(stream, first - start);
        }
    }

    for (;;) {
        const qint64 at = stream->pos();
        // Meeting a central signature ends the entries and leaves the stream on it, ready for the
        // next loop.
        const Found next = scanFor(stream, kLocalSignature, kCentralSignature);
        if (next != Found::First) {
            // Without central records the end record may still follow: its scan starts here.
            if (next == Found::None)
                stream->seek(at);
            break;
        }
        TIntf<TZipFileEntry> entry = TIntf<TZipFileEntry>::Share(new TZipFileEntry(this));
        // The record is read completely, with its data, before the entry joins the list. The
        // descriptor must be passed before the next scan looks for a record.
        entry->ReadLocalRecord(stream);
        entry->SkipDataDescriptor(stream);
        m_entries.Append(entry.get());
    }

    // Central records belong to the entries by their order.
    int counter = 0;
    for (;;) {
        const Found found = scanFor(stream, kCentralSignature, kEndSignature);
        if (found == Found::First) {
            // There may be fewer central records than entries, which then keep the values copied
            // from their local headers, but not more.
            if (counter >= m_entries.Count())
                throw EZipFileException(QStringLiteral("访问索引越界"));
            m_entries.At(counter++)->ReadCentralRecord(stream);
        } else {
            if (found == Found::Second) {
                char record[kEndRecordSize];
                readExact(stream, record, kEndRecordSize);
                m_end.Signature = get32(record);
                m_end.DiskNumber = get16(record + 4);
                m_end.CentralDisk = get16(record + 6);
                m_end.EntriesOnDisk = get16(record + 8);
                m_end.TotalEntries = get16(record + 10);
                m_end.CentralSize = get32(record + 12);
                m_end.CentralOffset = get32(record + 16);
                m_end.CommentLength = get16(record + 20);
                // Raises when the stream holds fewer bytes than the end record promises.
                m_comment = readBytes(stream, m_end.CommentLength);
            } else {
                // A stream that ends before the end record is cut short: what was read is not the
                // archive.
                raiseNoEndRecord();
            }
            break;
        }
    }
    // The index belongs to the stream just read and is of no use once the entries have their
    // sizes.
    m_centralIndex.clear();
    AdmitEntries(size - start);
}

void TZipFile::AdmitEntries(qint64 archiveBytes)
{
    // Declared sizes decide before anything is inflated.
    karchive::KArchiveBudget budget(archiveBytes);
    // A single budget runs over all entries. It is given the local sizes, which are also the ones
    // that Data and ExtractToLargeFile go by.
    for (int i = 0; i < m_entries.Count(); ++i) {
        const TZipFileEntry *entry = m_entries.At(i);
        const TZipLocalHeader &local = entry->LocalHeader();
        const karchive::KVerdict verdict =
            budget.admit(local.CompressedSize, local.UncompressedSize, local.Method == 0);
        if (verdict != karchive::KVerdict::Ok)
            raiseRefused(m_entries.At(i)->Name(), verdict);
    }
}

void TZipFile::ReadCentralDirectoryIndex(QIODevice *stream)
{
    // Set at the start, so a directory that cannot be read is not searched for again with every
    // streamed entry.
    m_centralIndexRead = true;
    const qint64 size = stream->size();
    // The end record has 22 bytes and a comment of at most 65535 behind it, so it must begin
    // within the last 65557 bytes.
    const qint64 from = qMax<qint64>(0, size - (0xFFFF + kEndRecordSize));
    if (!stream->seek(from))
        return;
    const QByteArray tail = stream->read(size - from);
    int at = tail.size() - kEndRecordSize;
    // Searched backwards, as the end record is the last one in the archive.
    for (; at >= 0; --at) {
        if (std::memcmp(tail.constData() + at, kEndSignature, 4) == 0)
            break;
    }
    if (at < 0)
        return;
    const char *end = tail.constData() + at;
    const qint64 endPosition = from + at;
    const qint64 centralSize = get32(end + 12);
    const qint64 centralOffset = get32(end + 16);
    // Worked out from the size, as the recorded offset may not count bytes in front. If 100 bytes
    // precede the archive, a recorded offset of 5000 is found at 5100; the shift is then 100, and
    // an entry recorded at 0 is indexed at 100.
    const qint64 centralStart = endPosition - centralSize;
    if (centralStart < 0 || !stream->seek(centralStart))
        return;
    // Bytes in front of the archive shift every offset it records by the same amount.
    const qint64 shift = centralStart - centralOffset;
    const QByteArray directory = stream->read(centralSize);
    const char *p = directory.constData();
    const char *limit = p + directory.size();
    while (limit - p >= kCentralRecordSize && std::memcmp(p, kCentralSignature, 4) == 0) {
        TStreamedSizes sizes;
        sizes.CRC32 = get32(p + 16);
        sizes.CompressedSize = get32(p + 20);
        sizes.UncompressedSize = get32(p + 24);
        m_centralIndex.insert(shift + get32(p + 42), sizes);
        // The fixed part is followed by name, extra field and comment: a name of 8 bytes and
        // nothing else makes a step of 54.
        p += kCentralRecordSize + qint64(get16(p + 28)) + get16(p + 30) + get16(p + 32);
    }
}

// Looks up the sizes for the local header at a stream position. The directory is read at the first
// call and kept for later ones.
bool TZipFile::CentralSizesAt(QIODevice *stream, qint64 headerPosition, TStreamedSizes &sizes)
{
    const qint64 position = stream->pos();
    if (!m_centralIndexRead)
        ReadCentralDirectoryIndex(stream);
    // Reading the directory moved the stream, so it goes back to where the caller had it.
    stream->seek(position);
    const auto it = m_centralIndex.constFind(headerPosition);
    if (it == m_centralIndex.constEnd())
        return false;
    sizes = it.value();
    return true;
}

void TZipFile::SaveToStream(QIODevice *stream)
{
    VastoAssert(stream != nullptr, "TZipFile.SaveToStream: no stream");
    // The end record counts the entries in 16 bits.
    if (m_entries.Count() > 0xFFFF)
        throw EZipFileException(QStringLiteral("压缩文件的条目超过 65535 个"));
    if (!m_header.isEmpty()) {
        char tag[8];
        std::memcpy(tag, kHeaderTag, 4);
        qToLittleEndian<quint32>(quint32(m_header.size()), tag + 4);
        writeExact(stream, tag, 8);
        writeBytes(stream, m_header);
    }
    for (int i = 0; i < m_entries.Count(); ++i) {
        // The two calls belong together: a descriptor has to stand right behind its entry's data.
        m_entries.At(i)->WriteLocalRecord(stream);
        m_entries.At(i)->WriteDataDescriptor(stream);
    }
    const qint64 centralStart = stream->pos();
    for (int i = 0; i < m_entries.Count(); ++i)
        m_entries.At(i)->WriteCentralRecord(stream);
    const qint64 centralEnd = stream->pos();
    // The end of the directory is the largest position recorded, so this one test covers its start
    // and its size as well.
    if (centralEnd > qint64(0xFFFFFFFFu) || m_comment.size() > 0xFFFF)
        throw EZipFileException(QStringLiteral("压缩文件超过 4 GB"));
    // In little-endian order the bytes are 50 4B 05 06, as in kEndSignature.
    m_end.Signature = 0x06054B50;
    m_end.DiskNumber = 0;
    m_end.CentralDisk = 0;
    m_end.EntriesOnDisk = quint16(m_entries.Count());
    m_end.TotalEntries = quint16(m_entries.Count());
    m_end.CentralSize = quint32(centralEnd - centralStart);
    m_end.CentralOffset = quint32(centralStart);
    m_end.CommentLength = quint16(m_comment.size());
    char record[kEndRecordSize];
    char *p = record;
    put32(p, m_end.Signature);
    put16(p, m_end.DiskNumber);
    put16(p, m_end.CentralDisk);
    put16(p, m_end.EntriesOnDisk);
    put16(p, m_end.TotalEntries);
    put32(p, m_end.CentralSize);
    put32(p, m_end.CentralOffset);
    put16(p, m_end.CommentLength);
    writeExact(stream, record, kEndRecordSize);
    writeBytes(stream, m_comment);
}

// ---- buffered readers ----

TBufferedStreamReader::TBufferedStreamReader(QIODevice *stream, int bufferSize)
    : m_stream(stream), m_size(stream ? stream->size() : 0), m_position(stream ? stream->pos() : 0),
      m_buffer(qMax(bufferSize, 1), Qt::Uninitialized)
{
    // The initialisers above run before this assert, which is why they test the pointer
    // themselves.
    VastoAssert(stream != nullptr, "TBufferedStreamReader: no stream");
    // ReadWrite lets a write reach writeData, which raises; Unbuffered keeps QIODevice from
    // holding a second buffer beside this one.
    QIODevice::open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    QIODevice::seek(m_position);
}

TBufferedStreamReader::~TBufferedStreamReader() = default;

bool TBufferedStreamReader::seek(qint64 position)
{
    if (position < 0)
        return false;
    // Only the position is noted; the underlying stream is moved when a read needs it. A position
    // past the end is accepted, and reading there gives 0 bytes.
    QIODevice::seek(position);
    m_position = position;
    return true;
}

qint64 TBufferedStreamReader::readData(char *data, qint64 maxSize)
{
    // A read of nothing comes without a buffer (QIODevice::read(0) asks so): nothing to copy.
    if (m_position < 0 || maxSize <= 0 || !data || m_position >= m_size)
        return 0;
    const qint64 count = qMin(maxSize, m_size - m_position);
    qint64 done = 0;
    // Serves what it can from the buffer, which holds m_bufferLength bytes from m_bufferStart on.
    if (m_position >= m_bufferStart && m_position < m_bufferStart + m_bufferLength) {
        done = qMin(count, m_bufferStart + m_bufferLength - m_position);
        std::memcpy(data, m_buffer.constData() + (m_position - m_bufferStart), size_t(done));
    }
    const qint64 rest = count - done;
    if (rest > 0) {
        const qint64 bufferSize = m_buffer.size();
        // Whole multiples of the buffer size go straight to the caller. With a buffer of 1024,
        // reading 2500 bytes from 0 puts 2048 directly and fills the buffer from 2048 on; the last
        // 452 come from it, and a next read at 2500 finds its bytes there.
        const qint64 whole = rest - rest % bufferSize;
        if (m_stream->pos() != m_position + done && !m_stream->seek(m_position + done))
            throw EZipFileException(QStringLiteral("Stream read error"));
        if (whole > 0) {
            const qint64 got = m_stream->read(data + done, whole);
            if (got < 0)
                throw EZipFileException(QStringLiteral("Stream read error"));
            done += got;
        }
        const qint64 tail = count - done;
        // After a direct read that came up short the tail can be as large as the buffer or larger;
        // it is then left out, and the caller gets fewer bytes.
        if (tail > 0 && tail < bufferSize) {
            m_bufferStart = m_stream->pos();
            const qint64 got = m_stream->read(m_buffer.data(), bufferSize);
            if (got < 0) {
                // The failed read may have overwritten part of the buffer, so it counts as empty.
                m_bufferLength = 0;
                throw EZipFileException(QStringLiteral("Stream read error"));
            }
            m_bufferLength = got;
            const qint64 take = qMin(tail, got);
            std::memcpy(data + done, m_buffer.constData(), size_t(take));
            done += take;
        }
    }
    // Moves by what was delivered, so a short read can be continued from the right place.
    m_position += done;
    return done;
}

qint64 TBufferedStreamReader::writeData(const char *, qint64)
{
    throw EZipFileException(QStringLiteral("Internal Error: class can not write."));
}

// Called while the base class is being constructed, so it cannot rely on members; the file it
// returns has no owner yet.
QFile *TBufferedFileReader::OpenFile(const QString &path)
{
    auto *file = new QFile(path);
    // Nothing on this platform keeps others from writing meanwhile; the archive is read whole.
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        const QString reason = file->errorString();
        delete file;
        throw EVastoError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, reason));
    }
    return file;
}

TBufferedFileReader::TBufferedFileReader(const QString &path)
    : TBufferedStreamReader(OpenFile(path), 1024)
{
    // Takes over the file that the base class only points to, so it is closed and deleted with
    // this reader.
    m_file.reset(static_cast<QFile *>(Stream()));
}

TBufferedFileReader::~TBufferedFileReader() = default;

// ---- unit functions ----

QByteArray NormalizeZipEntryName(const QByteArray &name)
{
    QByteArray result = name;
    result.replace('\\', '/');
    // C:\dir\a.txt has become C:/dir/a.txt here and is cut to dir/a.txt.
    const int drive = result.indexOf(":/");
    if (drive >= 0)
        result.remove(0, drive + 2);
    const int share = result.indexOf("//");
    if (share >= 0) {
        result.remove(0, share + 2);
        // Drops the server and the share: //server/share/dir/a.txt leaves dir/a.txt. With nothing
        // behind the share the result is empty.
        for (int component = 0; component < 2; ++component) {
            const int slash = result.indexOf('/');
            if (slash < 0) {
                result.clear();
                break;
            }
            result.remove(0, slash + 1);
        }
    }
    return result;
}

TIntf<IZipFile> CreateZipFile(const QByteArray &password)
{
    return TIntf<IZipFile>::Share(new TZipFile(password));
}

TIntf<IZipFile> OpenZipStream(QIODevice *stream, const QByteArray &password)
{
    TIntf<IZipFile> zip = CreateZipFile(password);
    zip->LoadFromStream(stream);
    return zip;
}

// Looks only at the beginning and moves the stream, so a caller that wants to load it afterwards
// has to seek back.
bool IsZipStream(QIODevice *stream)
{
    if (!stream)
        return false;
    try {
        char head[64];
        if (stream->read(head, 4) != 4)
            return false;
        if (std::memcmp(head, kLocalSignature, 4) == 0)
            return true;
        if (std::memcmp(head, kHeaderTag, 4) == 0) {
            char length[4];
            if (stream->read(length, 4) != 4)
                return false;
            // Behind the tagged block a local record must follow at once.
            if (!stream->seek(stream->pos() + get32(length)))
                return false;
            return stream->read(head, 4) == 4 && std::memcmp(head, kLocalSignature, 4) == 0;
        }
        // Otherwise the first 64 bytes are searched, so a record may start at offset 60 at the
        // latest. LoadFromStream looks further, so a longer run of leading bytes can still load
        // although this says no.
        const qint64 got = stream->read(head + 4, 60);
        const qint64 total = 4 + qMax<qint64>(0, got);
        for (qint64 i = 0; i + 4 <= total; ++i) {
            if (std::memcmp(head + i, kLocalSignature, 4) == 0)
                return true;
        }
        return false;
    } catch (...) {
        return false;
    }
}

bool IsZipFile(const QString &path)
{
    // Stands outside IsZipStream's try block: a file that cannot be opened raises, and false means
    // it was opened and did not match.
    TBufferedFileReader reader(path);
    return IsZipStream(&reader);
}

QByteArray ZipStringEntryName()
{
    return QByteArray("\xA3\xBD\x5E\x30\x5E\xA3\xBD", 7);
}

bool ZipStringStream(QBuffer *stream, const QByteArray &password)
{
    if (!stream)
        return false;
    try {
        // Shares the bytes with the buffer and keeps them alive when the buffer is cleared below.
        const QByteArray content = stream->data();
        TIntf<IZipFile> zip = CreateZipFile(password);
        TIntf<IZipFileEntry> entry = zip->Add(ZipStringEntryName());
        entry->SetData(content);
        // Cleared only after the data were compressed, so a failure up to there leaves the
        // stream's bytes in place.
        stream->buffer().clear();
        // The records note stream positions, so writing has to begin at 0 for the offsets to fit
        // the new content.
        stream->seek(0);
        zip->SaveToStream(stream);
        return true;
    } catch (...) {
        return false;
    }
}
