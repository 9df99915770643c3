// Opening a package of about 50 MB and reading the data of all its entries through the zip
// container, beside zlib reading the same file, finding its deflate streams by their local
// headers and inflating them straight into buffers of the right size, checking each entry's CRC
// as the container does. The container adds the record scan and the growing output. Each side's
// last timed run looks at what it read (the timing paused): the package's head, every entry's
// name, size, CRC and bytes, in order, against the data the package was written with.
#include "benchratio.h"
#include "zip/vastozipfile.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kEntries = 50;
constexpr int kEntryBytes = 3500 * 1024;
const char *const kHead = "KVN bench package";

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// Lines of numbers with some repetition: deflate gets them to about 40 per cent.
QByteArray entryData(int index)
{
    QByteArray data;
    data.reserve(kEntryBytes + 64);
    quint32 x = 2166136261u + quint32(index);
    while (data.size() < kEntryBytes) {
        x = x * 1103515245u + 12345u;
        data += QByteArray::number(x >> 8) + ';' + QByteArray::number((x >> 4) % 1000) + ";ProjData\r\n";
    }
    data.resize(kEntryBytes);
    return data;
}

QString packagePath()
{
    static const QString path = [] {
        const QString file = folder().filePath(QStringLiteral("package.KVQ9"));
        TIntf<IZipFile> zip = CreateZipFile();
        zip->SetHeaderData(kHead);
        for (int i = 0; i < kEntries; ++i)
            zip->Add("ProjData_" + QByteArray::number(i) + ".Qty")->SetData(entryData(i));
        zip->SaveToFile(file);
        return file;
    }();
    return path;
}

// Where an entry's deflate stream lies in the package file, and what it inflates to.
struct Stream {
    qint64 offset;
    qint64 compressedSize;
    quint32 size;
    quint32 crc;
    QByteArray name;
    bool operator==(const Stream &o) const
    {
        return offset == o.offset && compressedSize == o.compressedSize && size == o.size && crc == o.crc && name == o.name;
    }
};

quint32 le32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}

quint16 le16(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint16(u[0] | u[1] << 8);
}

// The peer's own search: the first local header after the package's head, then header to header.
std::vector<Stream> localStreams(const QByteArray &bytes)
{
    std::vector<Stream> result;
    qint64 at = bytes.indexOf(QByteArray("PK\x03\x04", 4));
    const char *data = bytes.constData();
    while (at >= 0 && at + 30 <= bytes.size() && le32(data + at) == 0x04034b50) {
        const char *h = data + at;
        const qint64 offset = at + 30 + le16(h + 26) + le16(h + 28);
        const Stream s{offset, qint64(le32(h + 18)), le32(h + 22), le32(h + 14), QByteArray(h + 30, le16(h + 26))};
        if ((le16(h + 6) & 8) != 0 || offset + s.compressedSize > bytes.size())
            break; // sizes behind the data are not this package's form
        result.push_back(s);
        at = offset + s.compressedSize;
    }
    return result;
}

// The same streams as the container lists its entries.
const std::vector<Stream> &streams()
{
    static const std::vector<Stream> all = [] {
        std::vector<Stream> result;
        QFile file(packagePath());
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        TIntf<IZipFile> zip = CreateZipFile();
        zip->LoadFromFile(packagePath());
        qint64 from = 0;
        for (int i = 0; i < zip->Count(); ++i) {
            auto *entry = static_cast<TZipFileEntry *>(zip->Entries(i).get());
            const QByteArray compressed = entry->CompressedData();
            const qint64 offset = bytes.indexOf(compressed, int(from));
            if (offset < 0)
                std::abort();
            from = offset + compressed.size();
            result.push_back({offset, compressed.size(), entry->UncompressedSize(), entry->CRC32(), entry->Name()});
        }
        return result;
    }();
    return all;
}

void setLabel(benchmark::State &state)
{
    state.SetLabel(QStringLiteral("%1 MB package").arg(QFile(packagePath()).size() / 1e6, 0, 'f', 1).toStdString());
}

void BM_Container(benchmark::State &state)
{
    const QString path = packagePath();
    std::string read;
    benchratio::LastRun last(state);
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        QBuffer buffer;
        buffer.setData(file.readAll());
        buffer.open(QIODevice::ReadOnly);
        TIntf<IZipFile> zip = OpenZipStream(&buffer);
        const bool look = last();
        benchratio::Digest digest;
        if (look)
            benchratio::paused(state, [&] { digest.text(zip->HeaderData().toStdString()).integer(zip->Count()); });
        qint64 total = 0;
        for (int i = 0; i < zip->Count(); ++i) {
            const TIntf<IZipFileEntry> entry = zip->Entries(i);
            const QByteArray data = entry->Data();
            total += data.size();
            if (look)
                benchratio::paused(state, [&] {
                    digest.text(entry->Name().toStdString()).integer(entry->UncompressedSize()).integer(entry->CRC32());
                    digest.text(data.toStdString());
                });
        }
        benchmark::DoNotOptimize(total);
        if (look)
            read = digest.hex();
    }
    benchratio::agree("engine", "package", read);
    setLabel(state);
}

void BM_Zlib(benchmark::State &state)
{
    const QString path = packagePath();
    std::string read;
    benchratio::LastRun last(state);
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        const bool look = last();
        benchratio::Digest digest;
        const std::vector<Stream> found = localStreams(bytes);
        if (look)
            benchratio::paused(state, [&] {
                // The package's head before its first local header: a tag of four bytes and the
                // head's length in four, then the head.
                const int first = bytes.indexOf(QByteArray("PK\x03\x04", 4));
                const qint64 length = first >= 8 ? qint64(le32(bytes.constData() + 4)) : -1;
                digest.text(length == first - 8 ? bytes.mid(8, int(length)).toStdString() : std::string("<no head>"));
                digest.integer(qint64(found.size()));
            });
        qint64 total = 0;
        for (const Stream &s : found) {
            std::vector<char> out(s.size);
            z_stream z;
            std::memset(&z, 0, sizeof z);
            inflateInit2(&z, -MAX_WBITS);
            z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData() + s.offset));
            z.avail_in = uInt(s.compressedSize);
            z.next_out = reinterpret_cast<Bytef *>(out.data());
            z.avail_out = uInt(out.size());
            const bool whole = inflate(&z, Z_FINISH) == Z_STREAM_END && z.total_out == s.size;
            inflateEnd(&z);
            if (whole && crc32(0, reinterpret_cast<const Bytef *>(out.data()), uInt(out.size())) == s.crc)
                total += qint64(z.total_out);
            else
                out.clear();
            if (look)
                benchratio::paused(state, [&] {
                    digest.text(s.name.toStdString()).integer(s.size).integer(s.crc);
                    digest.text(std::string(out.data(), out.size()));
                });
        }
        benchmark::DoNotOptimize(total);
        if (look)
            read = digest.hex();
    }
    benchratio::agree("zlib", "package", read);
    setLabel(state);
}

} // namespace

BENCHMARK(BM_Container)->Name("engine:package")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_Zlib)->Name("zlib:package")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

int main(int argc, char **argv)
{
    QFile file(packagePath());
    file.open(QIODevice::ReadOnly);
    benchratio::require(localStreams(file.readAll()) == streams(),
                        "package: the local headers do not point at the container's entries");
    benchratio::Digest written;
    written.text(kHead).integer(kEntries);
    for (int i = 0; i < kEntries; ++i) {
        const QByteArray data = entryData(i);
        written.text("ProjData_" + std::to_string(i) + ".Qty").integer(quint32(data.size()));
        written.integer(quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size()))));
        written.text(data.toStdString());
    }
    benchratio::expect("package", written.hex());
    return benchratio::main(argc, argv);
}
