#include "kstandin.h"
#include "kversionsection.h"

#include <QBuffer>
#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kversionsection_test {

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString readBytes(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return kversion::readVersionSection(&buffer);
}

// The stand-in with its ".kversion" text replaced (same length or shorter).
QByteArray withText(QByteArray elf, const QByteArray &text)
{
    // The search includes the closing zero, hence the explicit length 8. As many bytes are
    // replaced as text has, so the offsets of what follows stay true; if nothing is found, elf
    // returns unchanged.
    const int at = elf.indexOf(QByteArray("1.0.0.1\0", 8));
    if (at >= 0)
        elf.replace(at, text.size(), text);
    return elf;
}

template <typename T> QByteArray patched(QByteArray bytes, int offset, T value)
{
    char raw[sizeof(T)];
    qToLittleEndian<T>(value, raw);
    return bytes.replace(offset, int(sizeof(T)), QByteArray(raw, int(sizeof(T))));
}

} // namespace

TEST(VersionSection, ReadFromProgramsAndRefusedInAnyOtherShape)
{
    const QString main = ktest::standInPath("KMXMain");
    EXPECT_EQ(kversion::readVersionSection(main), "1.0.0.1");
    EXPECT_EQ(kversion::readVersionSection(ktest::standInPath("LocatorLoader")), "");
    EXPECT_EQ(kversion::readVersionSection(main + ".missing"), "");

    const QByteArray elf = fileBytes(main);
    ASSERT_FALSE(elf.isEmpty());
    // The table offset becomes 2^64 - 9: adding the table's size would wrap to a small number, so
    // this case needs the reader's check by subtraction.
    const QByteArray hugeTable = patched<quint64>(elf, 0x28, ~0ull - 8);
    // 0xFFF0 is 65520 sections, above the reader's limit of 4096.
    const QByteArray manySections = patched<quint16>(elf, 0x3C, 0xFFF0);
    const QByteArray bigEndian = patched<quint8>(elf, 5, 2);
    struct Case {
        const char *what;
        QByteArray bytes;
        const char *version;
    };
    const Case cases[] = {
        {"the program as built", elf, "1.0.0.1"},
        {"other numbers", withText(elf, QByteArray("9.8.7.6\0", 8)), "9.8.7.6"},
        {"three parts", withText(elf, QByteArray("1.0.0\0\0", 7)), ""},
        {"not numbers", withText(elf, "1.x.0.1"), ""},
        {"cut after the header", elf.left(200), ""},
        {"section table past the end", hugeTable, ""},
        {"too many sections", manySections, ""},
        {"big-endian", bigEndian, ""},
        {"empty", QByteArray(), ""},
        {"text", QByteArray(4096, 'v'), ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(readBytes(c.bytes), QString::fromLatin1(c.version)) << c.what;
}

} // namespace kversionsection_test
