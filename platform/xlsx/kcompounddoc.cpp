#include "kcompounddoc.h"

#include <QtEndian>
#include <vector>

namespace {

constexpr quint32 kFree = 0xFFFFFFFFu;
constexpr quint32 kEnd = 0xFFFFFFFEu;
constexpr quint32 kFatSector = 0xFFFFFFFDu;
constexpr quint32 kDifatSector = 0xFFFFFFFCu;
constexpr quint32 kNoStream = 0xFFFFFFFFu;
constexpr int kSector = 512;
constexpr int kMiniSector = 64;
constexpr int kMiniCutoff = 4096;
constexpr int kIdsPerSector = kSector / 4;
constexpr int kHeaderDifat = 109;

int sectorsFor(qint64 bytes, int size) { return int((bytes + size - 1) / size); }

void put32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void put16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void padTo(QByteArray &out, int size)
{
    const int rest = out.size() % size;
    if (rest)
        out.append(size - rest, '\0');
}

QByteArray entry(const QString &name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    QByteArray e;
    const QString cut = name.left(31);
    for (const QChar c : cut)
        put16(e, c.unicode());
    e.append(64 - e.size(), '\0');
    put16(e, quint16(name.isEmpty() ? 0 : (cut.size() + 1) * 2));
    e.append(char(type));
    e.append(char(type ? 1 : 0)); // black: one node per level is a balanced tree; free entries are all zero
    put32(e, kNoStream);
    put32(e, kNoStream);
    put32(e, child);
    e.append(16 + 4 + 8 + 8, '\0'); // class id, state bits, creation and modification times
    put32(e, start);
    put32(e, size);
    put32(e, 0);
    return e;
}

void chain(std::vector<quint32> &table, quint32 start, int count)
{
    for (int i = 0; i < count; ++i)
        table[start + i] = i + 1 < count ? start + i + 1 : kEnd;
}

} // namespace

QByteArray kcompound::document(const QString &streamName, const QByteArray &stream)
{
    const int size = stream.size();
    const bool mini = size < kMiniCutoff;
    const int miniSectors = mini ? sectorsFor(size, kMiniSector) : 0;
    const int containerBytes = miniSectors * kMiniSector;
    const int containerSectors = sectorsFor(containerBytes, kSector);
    const int miniFatSectors = sectorsFor(miniSectors, kIdsPerSector);
    const int streamSectors = mini ? 0 : sectorsFor(size, kSector);
    const int dataSectors = streamSectors + containerSectors + miniFatSectors + 1;

    // The sector table covers itself and the DIFAT sectors too.
    int fat = 1, difat = 0;
    for (;;) {
        const int needFat = sectorsFor(dataSectors + fat + difat, kIdsPerSector);
        const int needDifat = needFat > kHeaderDifat ? sectorsFor(needFat - kHeaderDifat, kIdsPerSector - 1) : 0;
        if (needFat <= fat && needDifat <= difat)
            break;
        fat = qMax(fat, needFat);
        difat = qMax(difat, needDifat);
    }
    quint32 next = quint32(fat + difat);
    const quint32 streamStart = next;
    next += streamSectors;
    const quint32 containerStart = next;
    next += containerSectors;
    const quint32 miniFatStart = next;
    next += miniFatSectors;
    const quint32 dirStart = next;

    std::vector<quint32> table(size_t(fat) * kIdsPerSector, kFree);
    for (int i = 0; i < fat; ++i)
        table[size_t(i)] = kFatSector;
    for (int i = 0; i < difat; ++i)
        table[size_t(fat + i)] = kDifatSector;
    chain(table, streamStart, streamSectors);
    chain(table, containerStart, containerSectors);
    chain(table, miniFatStart, miniFatSectors);
    chain(table, dirStart, 1);

    QByteArray out;
    out.reserve((int(dirStart) + 2) * kSector);
    out.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    out.append(16, '\0');
    put16(out, 0x003E);
    put16(out, 0x0003);
    put16(out, 0xFFFE);
    put16(out, 9); // 512-byte sectors
    put16(out, 6); // 64-byte mini sectors
    out.append(6, '\0');
    put32(out, 0); // directory sectors: always 0 in version 3
    put32(out, quint32(fat));
    put32(out, dirStart);
    put32(out, 0);
    put32(out, kMiniCutoff);
    put32(out, miniFatSectors ? miniFatStart : kEnd);
    put32(out, quint32(miniFatSectors));
    put32(out, difat ? quint32(fat) : kEnd);
    put32(out, quint32(difat));
    for (int i = 0; i < kHeaderDifat; ++i)
        put32(out, i < fat ? quint32(i) : kFree);

    for (quint32 id : table)
        put32(out, id);
    for (int d = 0; d < difat; ++d) {
        for (int i = 0; i < kIdsPerSector - 1; ++i) {
            const int fatIndex = kHeaderDifat + d * (kIdsPerSector - 1) + i;
            put32(out, fatIndex < fat ? quint32(fatIndex) : kFree);
        }
        put32(out, d + 1 < difat ? quint32(fat + d + 1) : kEnd);
    }
    if (mini) {
        out.append(stream);
        padTo(out, kMiniSector);
        padTo(out, kSector);
        std::vector<quint32> miniTable(size_t(miniFatSectors) * kIdsPerSector, kFree);
        chain(miniTable, 0, miniSectors);
        for (quint32 id : miniTable)
            put32(out, id);
    } else {
        out.append(stream);
        padTo(out, kSector);
    }
    out.append(entry(QStringLiteral("Root Entry"), 5, 1, containerSectors ? containerStart : kEnd, quint32(containerBytes)));
    out.append(entry(streamName, 2, kNoStream, mini ? (miniSectors ? 0 : kEnd) : streamStart, quint32(size)));
    for (int i = 0; i < 2; ++i)
        out.append(entry(QString(), 0, kNoStream, 0, 0));
    return out;
}
