/*
 * Finds a version text in an ELF64 file by walking its section table. The header gives the place,
 * entry size and count of the section headers and the index of the one for the names, which are
 * then searched for ".kversion". Reads go through one range-checked helper, and a failed step ends
 * in an empty string, so a caller cannot tell a damaged file from one without a version.
 */
#include "kversionsection.h"

#include <QFile>
#include <QRegularExpression>
#include <QtEndian>

#include <cstring>

namespace kversion {

namespace {

constexpr qint64 kHeaderSize = 64;       // ELF64 file header
constexpr qint64 kSectionHeaderSize = 64; // ELF64 section header
constexpr quint16 kMaxSections = 4096;
constexpr quint64 kMaxNames = 64 * 1024;
constexpr quint64 kMaxText = 64;

bool readAt(QIODevice *device, quint64 offset, quint64 size, QByteArray &out)
{
    // Comparing with what is left after offset avoids a sum that could wrap: in a 100-byte device,
    // offset 90 with size 20 fails because 20 > 10.
    if (offset > quint64(device->size()) || size > quint64(device->size()) - offset || !device->seek(qint64(offset)))
        return false;
    out = device->read(qint64(size));
    return quint64(out.size()) == size;
}

template <typename T> T field(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<T>(bytes.constData() + offset);
}

} // namespace

QString readVersionSection(QIODevice *device)
{
    QByteArray header;
    if (!device || !readAt(device, 0, kHeaderSize, header))
        return QString();
    // 64-bit, little-endian, version 1.
    if (std::memcmp(header.constData(), "\x7F" "ELF", 4) != 0 || header.at(4) != 2 || header.at(5) != 1 || header.at(6) != 1)
        return QString();
    const quint64 sectionTable = field<quint64>(header, 0x28);
    const quint16 entrySize = field<quint16>(header, 0x3A);
    const quint16 count = field<quint16>(header, 0x3C);
    const quint16 namesIndex = field<quint16>(header, 0x3E);
    if (entrySize != kSectionHeaderSize || count == 0 || count > kMaxSections || namesIndex >= count)
        return QString();
    // With at most 4096 entries of 64 bytes the table read stays within 256 KiB.
    QByteArray table;
    if (!readAt(device, sectionTable, quint64(count) * kSectionHeaderSize, table))
        return QString();
    const auto offsetOf = [&](int i) { return field<quint64>(table, i * kSectionHeaderSize + 0x18); };
    const auto sizeOf = [&](int i) { return field<quint64>(table, i * kSectionHeaderSize + 0x20); };
    QByteArray names;
    if (sizeOf(namesIndex) > kMaxNames || !readAt(device, offsetOf(namesIndex), sizeOf(namesIndex), names))
        return QString();
    for (int i = 0; i < count; ++i) {
        const quint32 name = field<quint32>(table, i * kSectionHeaderSize);
        if (name >= quint32(names.size()) || qstrcmp(names.constData() + name, ".kversion") != 0)
            continue;
        // The names table need not end in a zero; qstrcmp above stops at the array's own one.
        QByteArray text;
        // The first section of that name decides: an empty, oversized or unreadable one ends the
        // search instead of moving on.
        if (sizeOf(i) == 0 || sizeOf(i) > kMaxText || !readAt(device, offsetOf(i), sizeOf(i), text))
            return QString();
        const QString version = QString::fromLatin1(text.left(text.indexOf('\0') < 0 ? text.size() : text.indexOf('\0')));
        static const QRegularExpression fourParts(QStringLiteral("^\\d{1,5}(\\.\\d{1,5}){3}$"));
        return fourParts.match(version).hasMatch() ? version : QString();
    }
    return QString();
}

QString readVersionSection(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return readVersionSection(&f);
}

} // namespace kversion
