/*
 * Exercises the archive reader and writer from three sides: archives made by other programs,
 * archives built byte by byte here, and archives the writer makes, which the external unzip
 * program also judges. Bytes go in through openBytes or LoadFromFile, entries are compared by
 * content, and saveBytes or SaveToFile brings the archive out again, often to be reopened. Damaged
 * variants start from a valid archive with a few bytes patched at fixed record offsets, so those
 * offsets hold only while no header block stands in front. Refusals are compared by message text,
 * which makes the wording part of what is tested.
 */
#include "zip/vastozipfile.h"
#include "ktestsupport.h"

#include "zip/vastozipenc.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace vastozipfile_test {

namespace {

// Folder fixed at build time. It holds the archives, a manifest.json telling what they must
// contain, and under src some of the files that were packed.
const QString kFixtures = QStringLiteral(KMX_ZIP_FIXTURES);

// A file that cannot be opened reads as empty, just like an empty file. Tests that would pass on
// nothing therefore assert first that they got something.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// The assertion leaves only this helper, not the calling test. The file is closed on return, so
// its content is complete for whoever opens it next.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The buffer ends with this call, so the archive returned has to hold its entries itself: tests
// call Data long after the source is gone.
TIntf<IZipFile> openBytes(const QByteArray &bytes, const QByteArray &password = QByteArray())
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return OpenZipStream(&buffer, password);
}

// Writing starts at position 0 of an empty buffer, so an index into the result equals an offset in
// the archive.
QByteArray saveBytes(IZipFile *zip)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    zip->SaveToStream(&buffer);
    return out;
}

// Gives a null string when nothing is raised; exceptions of other types pass through and fail the
// test.
QString raisedMessage(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EVastoError &e) {
        return e.Message();
    }
    return QString();
}

// Exit code of "unzip -t" and what it said.
int unzipTest(const QString &path, QString *output = nullptr)
{
    QProcess unzip;
    // With the channels merged, one readAll gets the complaints as well as the listing.
    unzip.setProcessChannelMode(QProcess::MergedChannels);
    unzip.start(QStringLiteral(KMX_UNZIP_PROGRAM), {QStringLiteral("-t"), path});
    unzip.waitForFinished(ktest::kEventWaitMs);
    if (output)
        *output = QString::fromLocal8Bit(unzip.readAll());
    // A crash gives -1, so it cannot pass for the 0 of a good archive.
    return unzip.exitStatus() == QProcess::NormalExit ? unzip.exitCode() : -1;
}

QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Low byte first, as ZIP records want it: le16(20) gives the bytes 14 00 in hexadecimal.
QByteArray le16(quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    return QByteArray(b, 2);
}

QByteArray le32(quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

// One local record written by hand, for layouts this writer never makes.
QByteArray localRecord(const QByteArray &name, const QByteArray &data, quint16 flags, quint16 method, quint32 crc,
                       quint32 compressedSize, quint32 size)
{
    // The fixed part is 30 bytes: flags at 6, method at 8, CRC at 14, compressed size at 18, size
    // at 22, name length at 26. Other tests patch by these offsets. Sizes and CRC are taken as
    // given and not worked out from the data, so that a test can make them disagree. The date 0x21
    // is 1 January 1980, month 1 in bits 5 to 8 and day 1 below.
    return QByteArray("PK\x03\x04", 4) + le16(20) + le16(flags) + le16(method) + le16(0) + le16(0x21) + le32(crc)
           + le32(compressedSize) + le32(size) + le16(quint16(name.size())) + le16(0) + name + data;
}

// An archive of one stored entry "x" holding "hello", written by hand: this writer makes
// deflated entries only.
QByteArray storedHello()
{
    // The parts measure 30 + 1 + 5 = 36, 46 + 1 = 47 and 22 bytes, 105 in all. The central record
    // gives 0 as the place of the local one, and the end record gives 36 as the place of the
    // central one.
    const quint32 crc = vastozip::Crc32("hello");
    const QByteArray local = localRecord("x", "hello", 0, 0, crc, 5, 5);
    const QByteArray central = QByteArray("PK\x01\x02", 4) + le16(20) + le16(20) + le16(0) + le16(0) + le16(0)
                               + le16(0x21) + le32(crc) + le32(5) + le32(5) + le16(1) + le16(0) + le16(0) + le16(0)
                               + le16(0) + le32(0) + le32(0) + "x";
    const QByteArray end = QByteArray("PK\x05\x06", 4) + le16(0) + le16(0) + le16(1) + le16(1)
                           + le32(quint32(central.size())) + le32(quint32(local.size())) + le16(0);
    return local + central + end;
}

// The call to data() detaches a shared array, so patching a copy leaves the archive it was copied
// from intact. The caller keeps at + 4 within the size.
void patch32(QByteArray &bytes, int at, quint32 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

} // namespace

TEST(ExtractorZipFixtures, ArchivesOfOtherWritersReadEntryForEntry)
{
    const QJsonObject manifest = QJsonDocument::fromJson(fileBytes(kFixtures + "/manifest.json")).object();
    // Without this check an unreadable manifest would give an empty object, the loop would not run
    // and the test would pass.
    ASSERT_FALSE(manifest.isEmpty()) << "no manifest in " << kFixtures.toStdString();
    for (auto it = manifest.begin(); it != manifest.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const QJsonObject expected = it.value().toObject();
        const QByteArray password = it.key().contains("encrypted") ? "secret" : "";
        // An archive cut before its central directory is damaged, however well its entries read.
        if (it.key().contains("no_central")) {
            const QString damaged = QStringLiteral("压缩文件已损坏：缺少中央目录或其结束记录");
            EXPECT_EQ(raisedMessage([&] { CreateZipFile(password)->LoadFromFile(kFixtures + "/" + it.key()); }), damaged);
            EXPECT_EQ(raisedMessage([&] { openBytes(fileBytes(kFixtures + "/" + it.key()), password); }), damaged);
            continue;
        }
        // From the file through the buffered reader, and from memory as the package managers do.
        TIntf<IZipFile> fromFile = CreateZipFile(password);
        fromFile->LoadFromFile(kFixtures + "/" + it.key());
        TIntf<IZipFile> fromMemory = openBytes(fileBytes(kFixtures + "/" + it.key()), password);
        for (IZipFile *zip : {fromFile.get(), fromMemory.get()}) {
            // The header block may be arbitrary bytes, which JSON text cannot hold, so the
            // manifest keeps it as base64.
            EXPECT_EQ(zip->HeaderData().toBase64(), expected["header"].toString().toLatin1());
            const QJsonArray names = expected["names"].toArray();
            const QJsonArray hashes = expected["sha256"].toArray();
            // Stops here on a wrong count, because the loop below uses the archive's count to
            // index the manifest's names.
            ASSERT_EQ(zip->Count(), names.size());
            for (int i = 0; i < zip->Count(); ++i) {
                TIntf<IZipFileEntry> entry = zip->Entries(i);
                EXPECT_EQ(QString::fromUtf8(entry->Name()), names[i].toString());
                EXPECT_EQ(sha256(entry->Data()), hashes[i].toString()) << names[i].toString().toStdString();
            }
        }
    }
}

TEST(ExtractorZipFixtures, EncryptedEntryNeedsItsPassword)
{
    TIntf<IZipFile> zip = CreateZipFile();
    zip->LoadFromFile(kFixtures + "/zip_encrypted.zip");
    ASSERT_GT(zip->Count(), 0);
    TIntf<IZipFileEntry> entry = zip->Entries(0);
    EXPECT_TRUE(entry->Encrypted());
    EXPECT_EQ(raisedMessage([&] { entry->Data(); }), QStringLiteral("解压密码不正确"));
    // Only the fact of an error is checked, not its text: the cipher header checks a single byte,
    // so a wrong password can get past it and be caught later with another message.
    for (const char *wrong : {"Secret", "secret2", "x"}) {
        zip->SetPassword(wrong);
        EXPECT_FALSE(raisedMessage([&] { entry->Data(); }).isEmpty()) << wrong;
    }
    // The password callback may supply it per entry.
    zip->SetPassword(QByteArray());
    // The entry was fetched before the callback was set and still uses it, so the password is
    // looked up when Data is called, not when the entry is handed out.
    zip->SetOnPassword([](quintptr, IZipFileEntry *, QByteArray &password) { password = "secret"; }, 0);
    EXPECT_EQ(entry->Data(), fileBytes(kFixtures + "/src/readme.txt"));
    // fill with a size also resizes, giving 81 characters, one over the limit. The limit thus
    // holds for passwords from the callback too.
    zip->SetOnPassword([](quintptr, IZipFileEntry *, QByteArray &password) { password.fill('p', 81); }, 0);
    EXPECT_EQ(raisedMessage([&] { entry->Data(); }), QStringLiteral("压缩密码长度超过 80 字符"));
}

TEST(ExtractorZipArchive, HeaderBlockCases)
{
    const QByteArray archive = storedHello();
    const QByteArray block = "header\x00\x01 block";
    const QByteArray kvn = "KVN " + le32(quint32(block.size())) + block;
    const QByteArray junk = "#!/bin/sh stub, no tag\n";
    // A length that reaches exactly to the end of the stream cannot be a header block.
    const QByteArray reaching = "KVN " + le32(quint32(archive.size()));
    // Both streams are 8 + 105 = 113 bytes long. A length of 105 after the tag ends exactly at
    // 113, and one of 205 would end at 213, so in both cases the 8 bytes of tag and length come
    // back as ordinary leading junk.
    const QByteArray passing = "KVN " + le32(quint32(archive.size() + 100));
    // The archive behind each prefix keeps its own offsets, 0 and 36, which no longer count from
    // the start of the stream. Reading has to cope with that.
    const struct {
        const char *label;
        QByteArray bytes;
        QByteArray header;
    } cases[] = {
        {"tagged", kvn + archive, block},
        {"junk", junk + archive, junk},
        {"length reaching the end", reaching + archive, reaching},
        {"length passing the end", passing + archive, passing},
        {"none", archive, QByteArray()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        TIntf<IZipFile> zip = openBytes(c.bytes);
        EXPECT_EQ(zip->HeaderData(), c.header);
        ASSERT_EQ(zip->Count(), 1);
        EXPECT_EQ(zip->ExtractToString("x"), QByteArray("hello"));
        // Written back, any header block goes under the tag, and every offset counts it.
        const QByteArray written = saveBytes(zip.get());
        // Junk gains a tag when written. The 8 bytes of the case "length reaching the end" become
        // a block of their own under a new tag, a prefix of 16 bytes.
        const QByteArray prefix = c.header.isEmpty() ? QByteArray() : "KVN " + le32(quint32(c.header.size())) + c.header;
        EXPECT_TRUE(written.startsWith(prefix));
        EXPECT_EQ(written.mid(prefix.size(), 4), QByteArray("PK\x03\x04", 4));
        const int end = written.lastIndexOf(QByteArray("PK\x05\x06", 4));
        // The end record keeps the offset of the central directory at byte 16, and a central
        // record keeps that of its local record at byte 42. The first local record follows the
        // prefix directly, so the latter must equal the prefix size.
        const quint32 centralOffset = qFromLittleEndian<quint32>(written.constData() + end + 16);
        EXPECT_EQ(written.mid(int(centralOffset), 4), QByteArray("PK\x01\x02", 4));
        EXPECT_EQ(qFromLittleEndian<quint32>(written.constData() + centralOffset + 42), quint32(prefix.size()));
        EXPECT_EQ(openBytes(written)->HeaderData(), c.header);
    }
}

TEST(ExtractorZipArchive, WrittenArchivesPassUnzipAndReadBackEqual)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray big = fileBytes(kFixtures + "/src/data/values.bin");
    // An unreadable fixture would turn the comparisons with big into comparisons of empty arrays.
    ASSERT_FALSE(big.isEmpty());
    TIntf<IZipFile> zip = CreateZipFile();
    zip->SetHeaderData("KVN header data of the package");
    zip->SetComment("archive comment");
    zip->Add("ProjData.KTB")->SetData("model bytes");
    // Names are normalised on Add: the backslash becomes a slash here, and the next entry loses
    // its drive "C:\" as well. The bytes of that name are not converted, as the checks after
    // reading show.
    zip->Add("dir\\ProjData_ 0.Qty")->SetData(big);
    zip->Add("C:\\work\\\xCF\xEE\xC4\xBF.txt")->SetData("GBK name");
    zip->Add("empty")->SetData(QByteArray());
    zip->SetCompressionLevel(0);
    zip->Add("level0")->SetData(big.left(1000));
    const double moment = 45000.5; // 2023-03-15 12:00
    zip->Add("dated", moment)->SetData("d");
    const QString path = dir.path() + "/written.zip";
    zip->SaveToFile(path);

    QString said;
    EXPECT_EQ(unzipTest(path, &said), 0) << said.toStdString();
    TIntf<IZipFile> back = CreateZipFile();
    back->LoadFromFile(path);
    EXPECT_EQ(back->HeaderData(), QByteArray("KVN header data of the package"));
    EXPECT_EQ(back->Comment(), QByteArray("archive comment"));
    ASSERT_EQ(back->Count(), 6);
    EXPECT_EQ(back->Entries(1)->Name(), QByteArray("dir/ProjData_ 0.Qty"));
    EXPECT_EQ(back->Entries(2)->Name(), QByteArray("work/\xCF\xEE\xC4\xBF.txt"));
    EXPECT_EQ(back->ExtractToString("DIR/projdata_ 0.qty"), big);
    EXPECT_EQ(back->ExtractToString("work/\xCF\xEE\xC4\xBF.txt"), QByteArray("GBK name"));
    EXPECT_EQ(back->ExtractToString("empty"), QByteArray());
    EXPECT_EQ(back->ExtractToString("level0"), big.left(1000));
    // ZIP times count in steps of two seconds, so the moment may come back up to 2/86400 of a day
    // away.
    EXPECT_NEAR(back->Entries(5)->DateTime(), moment, 2.0 / 86400);

    // Archives read from other writers and written again stay valid: the extra fields of
    // Info-ZIP differ in length between local and central records, and streamed entries keep
    // their descriptors.
    for (const char *name : {"zip_deflated.zip", "zip_streamed.zip", "py_streamed.zip", "junk_prefixed.zip"}) {
        // The copy is compared with the archive it was read from by decoded content, entry by
        // entry, and unzip checks the record structure that such a comparison would not notice.
        TIntf<IZipFile> read = CreateZipFile();
        read->LoadFromFile(kFixtures + "/" + name);
        const QString again = dir.path() + "/again_" + name;
        read->SaveToFile(again);
        EXPECT_EQ(unzipTest(again, &said), 0) << name << ": " << said.toStdString();
        TIntf<IZipFile> reread = CreateZipFile();
        reread->LoadFromFile(again);
        ASSERT_EQ(reread->Count(), read->Count()) << name;
        for (int i = 0; i < read->Count(); ++i)
            EXPECT_EQ(reread->Entries(i)->Data(), read->Entries(i)->Data()) << name << " " << i;
    }
}

TEST(ExtractorZipArchive, LookupIgnoresAsciiCaseAndTheLastNameWins)
{
    TIntf<IZipFile> zip = CreateZipFile();
    zip->LoadFromFile(kFixtures + "/py_duplicates.zip");
    ASSERT_EQ(zip->Count(), 3);
    // One name occurs twice in this archive, and the lookup gives the later index, 2, not the
    // first match.
    EXPECT_EQ(zip->IndexOf("projdata.KTB"), 2);
    EXPECT_EQ(zip->ExtractToString("PROJDATA.KTB"), QByteArray("second"));
    EXPECT_EQ(zip->IndexOf("absent"), -1);
    // A missing name reads as empty without an error, so only IndexOf tells an absent entry from
    // an empty one.
    EXPECT_EQ(zip->ExtractToString("absent"), QByteArray());
    char buffer[8];
    // The buffer is not initialised, so all 8 expected bytes, the closing zero included, have to
    // come from this call.
    zip->ExtractToBuffer("other.QTY", buffer, sizeof buffer);
    EXPECT_EQ(QByteArray(buffer, sizeof buffer), QByteArray("between\0", 8));
    // An index past the end is ignored by Delete, whereas Entries raises for one. After the second
    // call two entries are left, the earlier duplicate is found again, and index 2 is just out of
    // range.
    zip->Delete(7);
    zip->Delete(2);
    EXPECT_EQ(zip->ExtractToString("projdata.ktb"), QByteArray("first"));
    EXPECT_EQ(raisedMessage([&] { zip->Entries(2); }), QStringLiteral("访问索引越界"));
}

TEST(ExtractorZipArchive, Passwords)
{
    TIntf<IZipFile> zip = CreateZipFile();
    QByteArray eighty(80, 'p');
    zip->SetPassword(eighty);
    // 80 characters are accepted and 81 refused, and the refusal leaves the earlier password in
    // place. The factory below applies the same limit.
    EXPECT_EQ(raisedMessage([&] { zip->SetPassword(eighty + "p"); }), QStringLiteral("压缩密码长度超过 80 字符"));
    EXPECT_EQ(zip->Password(), eighty);
    EXPECT_EQ(raisedMessage([&] { CreateZipFile(eighty + "p"); }), QStringLiteral("压缩密码长度超过 80 字符"));

    // An archive with a password enciphers what it is given, and unzip reads it with it.
    zip->Add("a.txt")->SetData("enciphered text");
    QTemporaryDir dir;
    const QString path = dir.path() + "/secret.zip";
    zip->SaveToFile(path);
    QProcess unzip;
    // The option -p sends only the entry's content to standard output, so it can be compared
    // directly; -P hands over the password without a prompt.
    unzip.start(QStringLiteral(KMX_UNZIP_PROGRAM), {"-p", "-P", QString::fromLatin1(eighty), path});
    unzip.waitForFinished(ktest::kEventWaitMs);
    EXPECT_EQ(unzip.readAllStandardOutput(), QByteArray("enciphered text"));
    TIntf<IZipFile> back = CreateZipFile(eighty);
    back->LoadFromFile(path);
    EXPECT_TRUE(back->Entries(0)->Encrypted());
    EXPECT_EQ(back->ExtractToString("a.txt"), QByteArray("enciphered text"));
}

TEST(ExtractorZipEntry, DamagedDataIsRefused)
{
    // Offsets in storedHello(): the local header's CRC at 14, sizes at 18 and 22; the central
    // record follows the 35 bytes of the local record and its data.
    const QByteArray archive = storedHello();
    const int central = archive.indexOf(QByteArray("PK\x01\x02", 4));
    // The numeric offsets below are valid only while this holds, so a changed layout stops the
    // test here.
    ASSERT_EQ(central, 30 + 1 + 5);

    QByteArray badCrc = archive;
    // Only the local record is changed and the central one keeps the right CRC, so the check must
    // rest on the local value.
    patch32(badCrc, 14, 0x12345678);
    EXPECT_EQ(raisedMessage([&] { openBytes(badCrc)->Entries(0)->Data(); }), QStringLiteral("文件 x CRC32 检验出错"));

    // A deflated entry whose data inflate to less than declared reads as empty, so the CRC
    // check catches it; a size no data can fill is never reserved up front.
    TIntf<IZipFile> deflated = CreateZipFile();
    deflated->Add("x")->SetData(QByteArray(5000, 'z'));
    // 5001 is one byte more than the data give, 0x10000 far more but still believable. Offset 22
    // is the size field because the saved archive has no header block in front.
    for (quint32 declared : {5001u, 0x10000u}) {
        QByteArray lying = saveBytes(deflated.get());
        patch32(lying, 22, declared);
        EXPECT_EQ(raisedMessage([&] { openBytes(lying)->Entries(0)->Data(); }), QStringLiteral("文件 x CRC32 检验出错"))
            << declared;
    }
    // Sizes beyond what the data can honestly expand to are refused as the archive opens.
    for (quint32 declared : {0x7FFF0000u, 0xFFFFFFF0u}) {
        QByteArray huge = saveBytes(deflated.get());
        patch32(huge, 22, declared);
        EXPECT_EQ(raisedMessage([&] { openBytes(huge); }), QStringLiteral("压缩文件已损坏：文件 x 不能解压（解压后超过大小上限）"))
            << declared;
    }

    QByteArray unknown = archive;
    // Byte 8 is the low byte of the method in the local record; the central record still says 0.
    unknown[8] = 99;
    EXPECT_EQ(raisedMessage([&] { openBytes(unknown)->Entries(0)->Data(); }), QStringLiteral("未知的压缩方法 99"));
}

TEST(ExtractorZipEntry, StreamedEntriesTakeTheirSizesFromWhatFollows)
{
    const QByteArray data = "streamed data";
    // Flag 8 in the records below announces a descriptor after the data. With zero sizes the 13
    // data bytes start at 30 + 1 = 31 and the descriptor's signature stands at 44; its compressed
    // size of 13 leads back to exactly 31, which confirms the match.
    const quint32 crc = vastozip::Crc32(data);
    const QByteArray second = localRecord("next", "n", 0, 0, vastozip::Crc32("n"), 1, 1);
    // Sizes in the local header, then a descriptor without signature: nothing after the data is
    // consumed, and the scan finds the next record.
    const QByteArray unsigned12 = localRecord("a", data, 8, 0, crc, data.size(), data.size()) + le32(crc)
                                  + le32(data.size()) + le32(data.size()) + second;
    // Zero sizes, no central directory: the descriptor that reaches back to the data tells them.
    const QByteArray zeroSizes = localRecord("a", data, 8, 0, 0, 0, 0) + QByteArray("PK\x07\x08", 4) + le32(crc)
                                 + le32(data.size()) + le32(data.size()) + second;
    // Zero sizes and nothing after: no way to know the length, and no silent empty entry.
    const QByteArray unknowable = localRecord("a", data, 8, 0, 0, 0, 0);
    // An end record without central records: the descriptors alone tell the sizes.
    const QByteArray end = QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');
    for (const QByteArray &bytes : {unsigned12 + end, zeroSizes + end}) {
        // Straight from memory, and through the buffered reader as files are read (1024 bytes, the
        // whole archive in its buffer), where the empty central directory is a read of nothing that
        // Qt hands readData without a buffer: the sanitizers' tree sees a copy to null there.
        for (const bool buffered : {false, true}) {
            // Declared before the reader, so the reader is destroyed first and does not outlive
            // the device it points to.
            QBuffer input;
            input.setData(bytes);
            ASSERT_TRUE(input.open(QIODevice::ReadOnly));
            std::unique_ptr<TBufferedStreamReader> reader;
            if (buffered)
                reader = std::make_unique<TBufferedStreamReader>(&input, 1024);
            TIntf<IZipFile> zip = OpenZipStream(buffered ? static_cast<QIODevice *>(reader.get()) : &input);
            // Two entries show that the descriptor was neither taken for data nor allowed to hide
            // the record after it.
            ASSERT_EQ(zip->Count(), 2) << buffered;
            EXPECT_EQ(zip->Entries(0)->Data(), data) << buffered;
            EXPECT_EQ(zip->Entries(0)->UncompressedSize(), quint32(data.size())) << buffered;
            EXPECT_EQ(zip->Entries(1)->Data(), QByteArray("n")) << buffered;
        }
    }
    // Refused on opening, before an entry is asked for its data.
    EXPECT_EQ(raisedMessage([&] { openBytes(unknowable); }), QStringLiteral("压缩文件已损坏：无法确定文件 a 的数据长度"));
    // Without the end record the same entries are a cut archive.
    for (const QByteArray &bytes : {unsigned12, zeroSizes})
        EXPECT_EQ(raisedMessage([&] { openBytes(bytes); }), QStringLiteral("压缩文件已损坏：缺少中央目录或其结束记录"));
}

TEST(ExtractorZipArchive, BadInputGetsAClearError)
{
    const QByteArray archive = storedHello();
    const int central = archive.indexOf(QByteArray("PK\x01\x02", 4));
    // A central record is 46 fixed bytes plus the one-byte name. One case below inserts it twice
    // while there is one local entry, so the second has no entry to belong to.
    const QByteArray centralRecord = archive.mid(central, 46 + 1);
    QByteArray tooLong = archive;
    // The compressed size now claims 1000 bytes where 105 - 31 = 74 are left in the stream.
    patch32(tooLong, 18, 1000);
    QByteArray longName = archive;
    // Makes the name length 255, while only 75 bytes follow the fixed part of the record.
    longName[26] = char(0xFF);
    // An end record alone, which is how an empty archive looks, is refused like foreign data. The
    // cuts leave 20 of the 30 bytes of a local header and 12 of the 22 bytes of an end record.
    const struct {
        const char *label;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"empty", QByteArray(), QStringLiteral("压缩文件格式非法，无法读取文件头信息")},
        {"foreign", QByteArray(300, 'x'), QStringLiteral("压缩文件格式非法，无法读取文件头信息")},
        {"only the end record", archive.mid(archive.indexOf(QByteArray("PK\x05\x06", 4))),
         QStringLiteral("压缩文件格式非法，无法读取文件头信息")},
        {"cut local header", archive.left(20), QStringLiteral("压缩文件已损坏：记录不完整")},
        {"data size past the end", tooLong, QStringLiteral("压缩文件已损坏：文件 x 的数据不完整")},
        {"name length past the end", longName, QStringLiteral("压缩文件已损坏：记录不完整")},
        {"more central records than entries",
         archive.left(central) + centralRecord + centralRecord + archive.mid(central + 47),
         QStringLiteral("访问索引越界")},
        {"cut end record", archive.left(archive.size() - 10), QStringLiteral("压缩文件已损坏：记录不完整")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(raisedMessage([&] { openBytes(c.bytes); }), c.message) << c.label;
}

TEST(ExtractorZipArchive, Bzip2EntriesAreCarriedUnchanged)
{
    QByteArray archive = storedHello();
    const int central = archive.indexOf(QByteArray("PK\x01\x02", 4));
    // The method stands at byte 8 of a local record and at byte 10 of a central one. Both are
    // changed so that the two records agree.
    archive[8] = 12;
    archive[central + 10] = 12;
    TIntf<IZipFile> zip = openBytes(archive);
    TIntf<IZipFileEntry> entry = zip->Entries(0);
    const QString refused = QStringLiteral("文件 x 使用 bzip2 压缩（方法 12），不能读写其数据");
    EXPECT_EQ(raisedMessage([&] { entry->Data(); }), refused);
    EXPECT_EQ(raisedMessage([&] { entry->SetData("other"); }), refused);
    EXPECT_EQ(entry->CRC32(), vastozip::Crc32("hello"));
    // The data are not real bzip2, yet they are written back byte for byte, so saving copies the
    // packed data without decoding them. The refused SetData must have changed nothing either.
    EXPECT_EQ(saveBytes(zip.get()), archive);
}

TEST(ExtractorZipArchive, FilesInAndOut)
{
    QTemporaryDir dir;
    const QString source = dir.path() + "/source";
    ASSERT_TRUE(QDir().mkpath(source + "/sub/deeper"));
    writeFile(source + "/top.txt", "top");
    writeFile(source + "/sub/inner.bin", QByteArray(3000, '\x07'));
    writeFile(source + "/sub/deeper/leaf.txt", "leaf");

    TIntf<IZipFile> zip = CreateZipFile();
    // AddFile answers false for a folder or a missing file and adds no entry, while AddFiles
    // further down raises for a missing folder.
    EXPECT_FALSE(zip->AddFile("folder", source));
    EXPECT_FALSE(zip->AddFile("missing", source + "/nothing"));
    EXPECT_EQ(zip->Count(), 0);
    EXPECT_TRUE(zip->AddFile("single.txt", source + "/top.txt"));
    EXPECT_EQ(zip->ExtractToString("single.txt"), QByteArray("top"));
    zip->Clear();

    // Three files and two folders. Folders become entries of their own whose names end in a slash,
    // names are relative to the source folder, and the order is sorted, so the list can be
    // compared as a whole.
    EXPECT_EQ(zip->AddFiles(source), 5);
    QByteArrayList names;
    for (int i = 0; i < zip->Count(); ++i)
        names << zip->Entries(i)->Name();
    EXPECT_EQ(names, (QByteArrayList{"sub/", "sub/deeper/", "sub/deeper/leaf.txt", "sub/inner.bin", "top.txt"}));
    EXPECT_EQ(raisedMessage([&] { zip->AddFiles(source + "/none"); }),
              QStringLiteral("目录 %1 不存在").arg(source + "/none"));

    // Entries that would land outside the target folder are skipped, also through a link.
    const QString target = dir.path() + "/target";
    ASSERT_TRUE(QDir().mkpath(target));
    // The link leads from the target to its parent, so "up/linked.txt" would land outside although
    // its name has no "..".
    ASSERT_TRUE(QFile::link(dir.path(), target + "/up"));
    for (const char *name : {"../escaped.txt", "/tmp/absolute.txt", "sub/../../escaped2.txt", "up/linked.txt"}) {
        // Add would normalise such names; they come as read from a hostile archive.
        openBytes(localRecord(name, "evil", 0, 0, vastozip::Crc32("evil"), 4, 4) + QByteArray("PK\x05\x06", 4)
                  + QByteArray(18, '\0'))
            ->ExtractFiles(target);
    }
    // Runs on the same target, link included, to show that ordinary entries are still written
    // there.
    zip->ExtractFiles(target);
    EXPECT_EQ(fileBytes(target + "/top.txt"), QByteArray("top"));
    EXPECT_EQ(fileBytes(target + "/sub/inner.bin"), QByteArray(3000, '\x07'));
    EXPECT_EQ(fileBytes(target + "/sub/deeper/leaf.txt"), QByteArray("leaf"));
    EXPECT_FALSE(QFile::exists(dir.path() + "/escaped.txt"));
    EXPECT_FALSE(QFile::exists(dir.path() + "/escaped2.txt"));
    EXPECT_FALSE(QFile::exists(dir.path() + "/linked.txt"));
    // The folder /tmp is shared with other programs, so a file of that name counts as a failure
    // only if it has the content written here.
    EXPECT_FALSE(QFile::exists("/tmp/absolute.txt") && fileBytes("/tmp/absolute.txt") == "evil");

    // Only the matching names, "/" read as "\" for the mask.
    const QString some = dir.path() + "/some";
    // The folder has not been created beforehand, so extraction makes it along with the
    // subfolders. The mask matches "sub\deeper\leaf.txt", the entry's name with its slashes
    // turned.
    zip->ExtractFiles(some, QStringLiteral("sub\\deeper\\*"));
    EXPECT_TRUE(QFile::exists(some + "/sub/deeper/leaf.txt"));
    EXPECT_FALSE(QFile::exists(some + "/top.txt"));
}

TEST(ExtractorZipEntry, LargeFilesGoInBlocks)
{
    QTemporaryDir dir;
    QByteArray content;
    // Gives "0,7919,5831," and so on, just under 100 KB of text with little repetition. The
    // largest product, 19999 * 7919, still fits an int.
    for (int i = 0; i < 20000; ++i)
        content += QByteArray::number(i * 7919 % 10007) + ',';
    writeFile(dir.path() + "/large.txt", content);

    TIntf<IZipFile> zip = CreateZipFile();
    TIntf<IZipFileEntry> entry = zip->Add("large.txt");
    entry->LoadFromLargeFile(dir.path() + "/large.txt");
    EXPECT_EQ(entry->UncompressedSize(), quint32(content.size()));
    EXPECT_EQ(entry->CRC32(), vastozip::Crc32(content));
    EXPECT_EQ(entry->Data(), content);
    entry->ExtractToLargeFile(dir.path() + "/out.txt");
    EXPECT_EQ(fileBytes(dir.path() + "/out.txt"), content);

    TIntf<IZipFile> stored = openBytes(storedHello());
    // The stored entry is refused for its method alone, as it is not encrypted. The last check is
    // the reverse: a new entry is refused because the archive has a password.
    EXPECT_EQ(raisedMessage([&] { stored->Entries(0)->ExtractToLargeFile(dir.path() + "/no.txt"); }),
              QStringLiteral("解压缩算法只能是 ZLIB，而且不能加密，主要用于超大文件的压缩，节省内存"));
    EXPECT_EQ(raisedMessage([&] { stored->Entries(0)->LoadFromLargeFile(dir.path() + "/large.txt"); }),
              QStringLiteral("压缩算法只能是 ZLIB，而且不能加密，主要用于超大文件的压缩，节省内存"));
    zip->SetPassword("p");
    EXPECT_EQ(raisedMessage([&] { zip->Add("again")->LoadFromLargeFile(dir.path() + "/large.txt"); }),
              QStringLiteral("压缩算法只能是 ZLIB，而且不能加密，主要用于超大文件的压缩，节省内存"));
}

TEST(ExtractorZipString, ZipStringStreamMakesOneEntryArchive)
{
    QTemporaryDir dir;
    for (const QByteArray &content : {QByteArray(), QByteArray("[{\"tbname\":\"t\",\"data\":[]}]")}) {
        QBuffer buffer;
        buffer.setData(content);
        // Open for both directions, because the call reads the text from the buffer and puts the
        // archive in its place.
        buffer.open(QIODevice::ReadWrite);
        ASSERT_TRUE(ZipStringStream(&buffer));
        const QByteArray archive = buffer.data();
        TIntf<IZipFile> zip = openBytes(archive);
        ASSERT_EQ(zip->Count(), 1);
        // The name is compared as raw bytes, so it must be written without any conversion of
        // character sets.
        EXPECT_EQ(zip->Entries(0)->Name(), QByteArray("\xA3\xBD\x5E\x30\x5E\xA3\xBD"));
        EXPECT_EQ(zip->Entries(0)->Data(), content);
        writeFile(dir.path() + "/body.zip", archive);
        EXPECT_EQ(unzipTest(dir.path() + "/body.zip"), 0);
    }
    // A buffer that was never opened is answered with false, not with an error.
    QBuffer closed;
    EXPECT_FALSE(ZipStringStream(&closed));
}

TEST(ExtractorZipArchive, SignatureProbe)
{
    QTemporaryDir dir;
    const QByteArray archive = storedHello();
    // The signature has to end within the first 64 bytes: 60 bytes of junk and 4 of signature just
    // fit, 61 do not. After a tag the probe looks behind the block, so the 3 bytes "abc" are
    // passed over, and the tag alone is not enough.
    const struct {
        const char *label;
        QByteArray bytes;
        bool zip;
    } cases[] = {
        {"plain", archive, true},
        {"tagged", "KVN " + le32(3) + "abc" + archive, true},
        {"tag without archive", "KVN " + le32(3) + "abcdefgh", false},
        {"junk within 64 bytes", QByteArray(60, 'j') + archive, true},
        {"junk beyond 64 bytes", QByteArray(61, 'j') + archive, false},
        {"empty", QByteArray(), false},
        {"foreign", "not an archive at all", false},
    };
    for (const auto &c : cases) {
        const QString path = dir.path() + "/probe";
        writeFile(path, c.bytes);
        EXPECT_EQ(IsZipFile(path), c.zip) << c.label;
    }
    // A missing file raises an error, so false keeps the meaning of a file that was read and is
    // not an archive.
    EXPECT_FALSE(raisedMessage([&] { IsZipFile(dir.path() + "/missing"); }).isEmpty());
}

} // namespace vastozipfile_test
