/*
 * Checks the zlib helpers by packing generated bytes, unpacking them again and comparing, with
 * stock zlib as an independent witness in both directions. Inputs sit in in-memory buffers, and
 * the devices that the stream functions return belong to the caller, so they go straight into a
 * unique_ptr or are deleted. Failures show up in two ways: the stream functions throw
 * KVNException, while the low-level calls and the one-pass reader return false. Two settings
 * outlive a single call, the expansion cap and TMPDIR, so the tests that change them put them back
 * before later tests run.
 */
#include "kzlibdevice.h"
#include "kmemorystream.h"
#include "kvnexception.h"
#include "ktestsupport.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryFile>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <zlib.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kzlibdevice_test {

namespace {

// The generator starts from a fixed seed and depends only on the index, so each run gets the same
// bytes and a shorter sample is a prefix of a longer one. Blocks of 1000 alternate: index 999 is
// the text byte 'f' (999 % 7 is 5), and index 1000 starts the noise.
QByteArray sample(int n)
{
    QByteArray out(n, 0);
    quint32 x = 12345;
    for (int i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        // Half compressible text, half noise, so the output spans several work areas.
        out[i] = (i / 1000) % 2 ? char(x >> 24) : char('a' + i % 7);
    }
    return out;
}

// Members initialise in declaration order, so bytes must stay above buffer, which takes its
// address. Whatever is written through the buffer lands in bytes, where a test can compare it
// directly.
struct Device {
    QByteArray bytes;
    QBuffer buffer;
    explicit Device(const QByteArray &b) : bytes(b), buffer(&bytes) { buffer.open(QIODevice::ReadWrite); }
};

QByteArray readAll(QIODevice *d)
{
    d->seek(0);
    return d->readAll();
}

QByteArray zlibCompress(const QByteArray &data)
{
    Device in(data);
    std::unique_ptr<QIODevice> out(compressStream(&in.buffer));
    return readAll(out.get());
}

// An expansion longer than expected does not fit and counts as a failure. The error text comes
// back as data, so the caller's comparison fails and prints it.
QByteArray stockInflate(const QByteArray &z, int expected)
{
    QByteArray out(qMax(expected, 1), 0);
    uLongf len = uLongf(out.size());
    if (uncompress(reinterpret_cast<Bytef *>(out.data()), &len,
                   reinterpret_cast<const Bytef *>(z.constData()), uLong(z.size())) != Z_OK)
        return "stock inflate failed";
    out.resize(int(len));
    return out;
}

// The delete runs only if nothing was thrown, and then frees the unexpected result before the
// failure is recorded. FAIL returns from the function, which is why this helper has to be void.
void expectUncompressFails(const QByteArray &input)
{
    Device in(input);
    try {
        delete uncompressStream(&in.buffer);
        FAIL() << "no exception";
    } catch (const KVNException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Internal Error: uncompress failed!"));
        EXPECT_EQ(e.code(), -1);
    }
}

} // namespace

TEST(Zlib, RoundTripsAndStockZlibAgrees)
{
    for (int n : {0, 1, 5000, 300000}) {
        SCOPED_TRACE(n);
        const QByteArray data = sample(n);
        Device in(data);
        in.buffer.seek(n / 2); // the whole device counts, not what follows the position
        std::unique_ptr<QIODevice> z(compressStream(&in.buffer, false));
        ASSERT_TRUE(qobject_cast<KBlockMemoryStream *>(z.get()));
        EXPECT_EQ(z->pos(), 0);
        const QByteArray packed = z->readAll();
        EXPECT_TRUE(packed.startsWith(ktest::hex("78 9C")));
        EXPECT_EQ(stockInflate(packed, n), data);

        // The readAll above left z at its end, so this passes only if unpacking also starts from
        // the beginning of the device rather than from its position.
        std::unique_ptr<QIODevice> back(uncompressStream(z.get()));
        ASSERT_TRUE(qobject_cast<KBlockMemoryStream *>(back.get()));
        EXPECT_EQ(back->pos(), 0);
        EXPECT_EQ(back->readAll(), data);
    }
}

TEST(Zlib, ReadsStockZlibOutputAndIgnoresTrailingBytes)
{
    const QByteArray data = sample(70000);
    // compressBound gives the worst-case packed size, so compress2 cannot run out of room. Level 9
    // also writes a different second header byte than the default level, so the reader is tried on
    // a header our own compressor did not produce.
    QByteArray z(int(compressBound(uLong(data.size()))), 0);
    uLongf len = uLongf(z.size());
    compress2(reinterpret_cast<Bytef *>(z.data()), &len,
              reinterpret_cast<const Bytef *>(data.constData()), uLong(data.size()), 9);
    z.resize(int(len));
    for (const QByteArray &input : {z, z + QByteArray("garbage after the stream")}) {
        Device in(input);
        std::unique_ptr<QIODevice> out(uncompressStream(&in.buffer));
        EXPECT_EQ(out->readAll(), data);
    }
}

TEST(Zlib, BadInputRaises)
{
    const QByteArray good = zlibCompress(sample(20000));
    // Data that asks for a preset dictionary.
    QByteArray dictData(200, 0);
    {
        // Zeroed allocator fields make zlib use its own defaults. The dictionary has to be set
        // before the first deflate call to be announced in the header; 200 bytes leave ample room
        // for 8 input bytes, so one Z_FINISH call completes the stream.
        z_stream zs{};
        deflateInit(&zs, Z_DEFAULT_COMPRESSION);
        deflateSetDictionary(&zs, reinterpret_cast<const Bytef *>("abcdefgh"), 8);
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>("abcdefgh"));
        zs.avail_in = 8;
        zs.next_out = reinterpret_cast<Bytef *>(dictData.data());
        zs.avail_out = uInt(dictData.size());
        deflate(&zs, Z_FINISH);
        dictData.resize(dictData.size() - int(zs.avail_out));
        deflateEnd(&zs);
    }
    // Each case breaks at a different stage. Cutting the last byte leaves the body whole but the
    // checksum short, and the corrupt case overwrites bytes 10 to 29 without changing the length.
    const struct { const char *name; QByteArray input; } cases[] = {
        {"not zlib", QByteArray("this is plain text, not zlib")},
        {"header only", good.left(2)},
        {"cut in the middle", good.left(good.size() / 2)},
        {"trailer cut", good.left(good.size() - 1)},
        {"corrupt body", QByteArray(good).replace(10, 20, QByteArray(20, '\xFF'))},
        {"preset dictionary", dictData},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        expectUncompressFails(c.input);
    }
}

TEST(Zlib, EmptyInputGivesEmptyStream)
{
    // Braces are needed here: with parentheses the line would declare a function. No bytes at all
    // counts as a valid empty stream, whereas the two header bytes alone are an error.
    Device in{QByteArray()};
    std::unique_ptr<QIODevice> out(uncompressStream(&in.buffer));
    ASSERT_TRUE(qobject_cast<KBlockMemoryStream *>(out.get()));
    EXPECT_EQ(out->size(), 0);
}

TEST(Zlib, WithoutHeaderAndHeaderBytes)
{
    const QByteArray data = sample(90000);
    const QByteArray full = zlibCompress(data);
    Device in(data), dest{QByteArray()};
    EXPECT_TRUE(compressWithoutHeader(&in.buffer, &dest.buffer));
    EXPECT_EQ(dest.buffer.pos(), 0);
    // Just the two header bytes are missing, so the checksum trailer is still at the end of dest.
    EXPECT_EQ(dest.bytes, full.mid(2));
    EXPECT_FALSE(compressWithoutHeader(nullptr, &dest.buffer));

    KBlockMemoryStream out;
    // The missing header is handed in separately and stands in front of the device's data. Without
    // it, as in the last check, the same bytes are rejected.
    EXPECT_TRUE(CKVNZlib::uncompress(&dest.buffer, &out, full.left(2)));
    EXPECT_EQ(readAll(&out), data);
    KBlockMemoryStream plain;
    EXPECT_FALSE(CKVNZlib::uncompress(&dest.buffer, &plain));
}

TEST(Zlib, OutputLimitStopsExpansion)
{
    Device in(zlibCompress(QByteArray(1 << 20, 'x')));
    KBlockMemoryStream out;
    EXPECT_FALSE(CKVNZlib::uncompress(&in.buffer, &out, QByteArray(), 100000));
    EXPECT_LE(out.size(), 100000);
    KBlockMemoryStream enough;
    // The buffer is not rewound after the failed attempt, so the call must start from the
    // beginning itself. A limit equal to the expanded size is enough.
    EXPECT_TRUE(CKVNZlib::uncompress(&in.buffer, &enough, QByteArray(), 1 << 20));
    EXPECT_EQ(enough.size(), 1 << 20);
}

TEST(Zlib, OutputRuleBySize)
{
    // The threshold itself still goes to memory and one byte more goes to a file. With allow false
    // the size no longer matters.
    const struct { qint64 size; bool allow; bool tempFile; } cases[] = {
        {0, true, false},
        {kZlibTempFileThreshold, true, false},
        {kZlibTempFileThreshold + 1, true, true},
        {kZlibTempFileThreshold + 1, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        std::unique_ptr<QIODevice> d(newZlibOutputDevice(c.size, c.allow));
        EXPECT_EQ(qobject_cast<QTemporaryFile *>(d.get()) != nullptr, c.tempFile);
        EXPECT_EQ(qobject_cast<KBlockMemoryStream *>(d.get()) != nullptr, !c.tempFile);
        EXPECT_TRUE(d->isReadable() && d->isWritable());
    }
}

TEST(Zlib, LargeInputGoesToRemovedTempFile)
{
    Device in(QByteArray(int(kZlibTempFileThreshold + 1), 'z'));
    // Declared outside the block, because the name is needed after the unique_ptr has destroyed
    // the file object. A run of one byte packs to very little, so it is the input's size that
    // selects the temporary file.
    QString name;
    {
        std::unique_ptr<QIODevice> out(compressStream(&in.buffer));
        auto *file = qobject_cast<QTemporaryFile *>(out.get());
        ASSERT_TRUE(file);
        name = file->fileName();
        EXPECT_TRUE(name.contains(QLatin1String("compress")) && name.endsWith(QLatin1String(".tmp")));
        EXPECT_EQ(out->pos(), 0);
        std::unique_ptr<QIODevice> back(uncompressStream(out.get(), false));
        EXPECT_EQ(back->size(), kZlibTempFileThreshold + 1);
    }
    EXPECT_FALSE(QFile::exists(name));
}

TEST(Zlib, OutputRuleByFile)
{
    const QString dir = ktest::tempDir();
    QFile empty(dir + "/empty.bin"), small(dir + "/small.bin");
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    ASSERT_TRUE(small.open(QIODevice::WriteOnly));
    small.write("abc");
    small.close();
    // With true as the last argument, a missing or empty file yields no device at all; with false,
    // even a missing file gets a memory stream.
    EXPECT_EQ(newZlibOutputDevice(dir, "missing.bin", true), nullptr);
    EXPECT_EQ(newZlibOutputDevice(dir, "empty.bin", true), nullptr);
    std::unique_ptr<QIODevice> a(newZlibOutputDevice(dir, "small.bin", true));
    std::unique_ptr<QIODevice> b(newZlibOutputDevice(dir, "missing.bin", false));
    EXPECT_TRUE(qobject_cast<KBlockMemoryStream *>(a.get()));
    EXPECT_TRUE(qobject_cast<KBlockMemoryStream *>(b.get()));
}

TEST(Zlib, UnopenableTempFileRaisesFileError)
{
    // A temporary folder that is a plain file fails even for root.
    const QString notADir = ktest::tempDir() + "/plainfile";
    QFile f(notADir);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QByteArray old = qgetenv("TMPDIR");
    qputenv("TMPDIR", notADir.toUtf8());
    try {
        delete newZlibOutputDevice(kZlibTempFileThreshold + 1, true);
        // ADD_FAILURE carries on where FAIL would return, so TMPDIR is still restored below.
        ADD_FAILURE() << "no exception";
    } catch (const KVNException &e) {
        EXPECT_TRUE(e.message().contains("\r\n" + notADir + "/compress")) << e.message().toStdString();
        EXPECT_NE(e.code(), -1);
    }
    qputenv("TMPDIR", old);
}

namespace {
// Sets the expansion cap for one test and puts the default back.
struct CapScope {
    // The destructor restores the default even when a test throws or returns early. It does not
    // remember an earlier cap, so scopes should not be nested.
    explicit CapScope(qint64 cap) { setZlibExpansionCap(cap); }
    ~CapScope() { setZlibExpansionCap(0); }
};

QString failureOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const KVNException &e) {
        return e.message();
    }
    return QStringLiteral("no exception");
}
} // namespace

TEST(Zlib, ExpansionIsBoundedByTheCapAndByWhatTheDataCanExpandTo)
{
    EXPECT_EQ(zlibExpansionCap(), qint64(256) * 1024 * 1024);
    // Up to the grace size any ratio expands; beyond it, no more than 200 bytes per byte.
    EXPECT_EQ(zlibExpansionLimit(0), 64 << 20);
    EXPECT_EQ(zlibExpansionLimit(1000), 64 << 20);
    // 200 times 1 MiB is 209715200, still under the 256 MiB cap; the 1 TiB input on the next line
    // would go far beyond it and gets the cap.
    EXPECT_EQ(zlibExpansionLimit(1 << 20), 200 << 20);
    EXPECT_EQ(zlibExpansionLimit(qint64(1) << 40), zlibExpansionCap());

    // Within the grace size even a long run of one byte still expands.
    const QByteArray zeros(8 << 20, '\0');
    const QByteArray packed = zlibCompress(zeros);
    {
        Device in(packed);
        std::unique_ptr<QIODevice> out(uncompressStream(&in.buffer));
        EXPECT_EQ(out->size(), zeros.size());
    }
    // From here to the end of the test the cap is 1048576 bytes, the number in the message below.
    // It also overrides the 64 MiB grace size that this small input would otherwise get.
    CapScope cap(1 << 20);
    EXPECT_EQ(zlibExpansionLimit(qint64(1) << 30), 1 << 20);
    Device in(packed);
    EXPECT_EQ(failureOf([&] { delete uncompressStream(&in.buffer); }),
              QStringLiteral("Internal Error: uncompress failed! The data expand beyond 1048576 bytes"));
    // The low-level form takes the same limit unless it is given one.
    KBlockMemoryStream out;
    EXPECT_FALSE(CKVNZlib::uncompress(&in.buffer, &out));
    EXPECT_LE(out.size(), 1 << 20);
    KBlockMemoryStream explicitLimit;
    // A limit given by the caller is not lowered to the cap: 8 MiB expand here although the cap is
    // 1 MiB.
    EXPECT_TRUE(CKVNZlib::uncompress(&in.buffer, &explicitLimit, QByteArray(), zeros.size()));
}

// Within one load every expansion draws on what its whole source may expand to, so many blocks
// that each stay within their own limit cannot add up to a bomb.
TEST(Zlib, TheExpansionsOfOneLoadShareTheSourcesLimit)
{
    const QByteArray packed = zlibCompress(QByteArray(40 << 20, '\0'));
    auto expand = [&] {
        Device in(packed);
        std::unique_ptr<QIODevice> out(uncompressStream(&in.buffer));
        return out->size();
    };
    // Without a load scope nothing is added up, so the same 40 MiB expansion succeeds repeatedly.
    EXPECT_EQ(expand(), 40 << 20);
    EXPECT_EQ(expand(), 40 << 20);
    {
        KExpansionBudgetScope load(1000); // 64 MiB for the load
        KExpansionBudgetScope inner(qint64(1) << 30); // leaves the load's in force
        // This takes 40 of the load's 64 MiB, so the next expansion fails at the remaining 24 MiB,
        // or 25165824 bytes. The reader's own limit of 1 GiB does not widen that budget either.
        EXPECT_EQ(expand(), 40 << 20);
        EXPECT_EQ(failureOf([&] { expand(); }),
                  QStringLiteral("Internal Error: uncompress failed! The data expand beyond %1 bytes").arg(24 << 20));
        Device in(packed);
        KInflateReader reader(&in.buffer, packed.size(), qint64(1) << 30);
        EXPECT_FALSE(reader.finish());
        KBlockMemoryStream out;
        Device again(packed);
        EXPECT_FALSE(CKVNZlib::uncompress(&again.buffer, &out));
    }
    EXPECT_EQ(expand(), 40 << 20);
}

TEST(Zlib, InflateDeviceReadsSeeksAndSizesWithoutHoldingTheExpansion)
{
    const QByteArray data = sample(400000);
    Device in(zlibCompress(data));
    // False leaves the buffer with its Device; the test further down passes true for a QBuffer
    // made with new, which the inflate device then deletes.
    KInflateDevice device(&in.buffer, false);
    EXPECT_FALSE(device.isSequential());
    EXPECT_EQ(device.size(), data.size()); // counted before anything is read
    EXPECT_EQ(device.read(1000), data.left(1000));
    // Odd pieces across the work areas.
    QByteArray collected = data.left(1000);
    // The piece sizes run 7, 22, 67, 202 and so on. The added 1 keeps them from reaching 0, which
    // would leave the loop without progress.
    for (int n = 7; !device.atEnd(); n = n * 3 % 70001 + 1)
        collected += device.read(n);
    EXPECT_EQ(collected, data);
    EXPECT_TRUE(device.read(10).isEmpty());
    // Back, forward and beyond the end.
    ASSERT_TRUE(device.seek(123456));
    EXPECT_EQ(device.read(5000), data.mid(123456, 5000));
    ASSERT_TRUE(device.seek(10));
    EXPECT_EQ(device.read(20), data.mid(10, 20));
    ASSERT_TRUE(device.seek(390000));
    EXPECT_EQ(device.readAll(), data.mid(390000));
    device.seek(data.size() + 5);
    EXPECT_TRUE(device.read(1).isEmpty());
    device.seek(0);
    EXPECT_EQ(device.readAll(), data);
    EXPECT_FALSE(device.failed());
    EXPECT_NO_THROW(device.raiseIfFailed());

    Device empty{QByteArray()};
    KInflateDevice nothing(&empty.buffer, false);
    EXPECT_EQ(nothing.size(), 0);
    EXPECT_TRUE(nothing.atEnd());
    EXPECT_FALSE(nothing.failed());
}

TEST(Zlib, InflateDeviceEndsEarlyAndTellsWhyOnBadOrOversizedData)
{
    const QByteArray data = sample(300000);
    const QByteArray good = zlibCompress(data);
    {
        // Beyond its limit: the reads stop, the size is no more than the limit.
        Device in(good);
        KInflateDevice device(&in.buffer, false, 100000);
        const QByteArray got = device.readAll();
        EXPECT_LE(got.size(), 100000);
        EXPECT_EQ(got, data.left(got.size()));
        EXPECT_TRUE(device.failed());
        EXPECT_EQ(failureOf([&] { device.raiseIfFailed(); }),
                  QStringLiteral("Internal Error: uncompress failed! The data expand beyond 100000 bytes"));
    }
    {
        Device in(good);
        KInflateDevice device(&in.buffer, false, 100000);
        // Asking for the size is enough to discover the overrun, without any read beforehand.
        EXPECT_LE(device.size(), 100000);
        EXPECT_TRUE(device.failed());
    }
    for (const QByteArray &bad : {good.left(good.size() / 2), QByteArray("not zlib data at all")}) {
        auto *owned = new QBuffer;
        owned->setData(bad);
        owned->open(QIODevice::ReadOnly);
        KInflateDevice device(owned, true);
        // Reading does not throw on bad data; it just ends, so a caller has to ask failed() or
        // raiseIfFailed() afterwards.
        device.readAll();
        EXPECT_TRUE(device.failed());
        EXPECT_EQ(failureOf([&] { device.raiseIfFailed(); }), QStringLiteral("Internal Error: uncompress failed!"));
    }
}

// The one-pass reader succeeds exactly where uncompressStream does, with the same bytes, and
// reads no further than its length.
TEST(Zlib, InflateReaderAgreesWithTheWholeExpansion)
{
    const QByteArray data = sample(300000);
    const QByteArray good = zlibCompress(data);
    QByteArray flipped = good;
    flipped[good.size() / 3] = char(flipped[good.size() / 3] ^ 0x5A);
    QByteArray badSum = good;
    // Flipping one bit of the stored checksum leaves the data intact, so all of it may be
    // delivered before finish() reports the failure.
    badSum[good.size() - 1] = char(badSum[good.size() - 1] ^ 1);
    const struct {
        const char *name;
        QByteArray input;
        qint64 limit;
        bool prefix; // what a failed read delivered is the start of the data
    } cases[] = {
        {"good", good, 1 << 20, true},
        {"trailing bytes", good + "tail", 1 << 20, true},
        {"empty", QByteArray(), 1 << 20, true},
        {"cut", good.left(good.size() - 5), 1 << 20, true},
        {"flipped", flipped, 1 << 20, false},
        {"checksum", badSum, 1 << 20, true},
        {"not zlib", QByteArray("not zlib data at all"), 1 << 20, false},
        {"limit", good, data.size() - 1, true},
        {"exact limit", good, data.size(), true},
    };
    for (const auto &c : cases) {
        Device whole(c.input);
        bool wholeOk = true;
        QByteArray expected;
        try {
            QBuffer limited;
            limited.open(QIODevice::ReadWrite);
            wholeOk = CKVNZlib::uncompress(&whole.buffer, &limited, QByteArray(), c.limit);
            expected = limited.data();
        } catch (...) {
            wholeOk = false;
        }
        // The reader's input sits behind other bytes and is followed by more.
        Device in(QByteArray("head") + c.input + QByteArray("next"));
        // Unlike the whole-device functions, the reader starts at the current position and is told
        // its length, so it must neither see "head" nor run into "next".
        in.buffer.seek(4);
        KInflateReader reader(&in.buffer, c.input.size(), c.limit);
        QByteArray got;
        char piece[777];
        qint64 n;
        while ((n = reader.read(piece, sizeof piece)) > 0)
            got.append(piece, int(n));
        // Bytes from read() are provisional until finish() returns true, since a bad checksum
        // shows only at the end of the stream.
        const bool ok = reader.finish();
        EXPECT_EQ(ok, wholeOk) << c.name;
        EXPECT_EQ(reader.failed(), !ok) << c.name;
        EXPECT_LE(in.buffer.pos(), 4 + c.input.size()) << c.name;
        if (ok && wholeOk)
            EXPECT_EQ(got, expected) << c.name;
        else if (c.prefix)
            EXPECT_EQ(got, data.left(got.size())) << c.name;
    }
}

} // namespace kzlibdevice_test
