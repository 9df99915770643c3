// The cipher and the text and data helpers.
#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "kglobaltest.h"
#include "text/kgbkcodec.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <QSet>
#include <QUuid>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <zlib.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktexts_test {

namespace {

QString freshCipher(const char *name)
{
    // The folder is changed first and the key in memory dropped after it. Without the second step
    // a key loaded by an earlier test would still be in use, and the new folder would never get a
    // key file of its own.
    const QString folder = kgt::freshConfig(name);
    kglobal::forgetCipherKey();
    return folder;
}

} // namespace

TEST(GlobalCipher, RestoresWhatItEnciphered)
{
    freshCipher("cipher-roundtrip");
    // The empty text is among them because it too must give a cipher text that is not empty; the
    // long one mixes Latin and Chinese characters.
    const QString texts[] = {QString(), QStringLiteral("张三"), QString(300, QLatin1Char('x')) + QStringLiteral("密码")};
    for (const QString &text : texts) {
        const QString cipher = aesEncrypt(text, true);
        EXPECT_FALSE(cipher.isEmpty());
        EXPECT_NE(cipher, text);
        EXPECT_EQ(aesEncrypt(cipher, false), text);
    }
    // A random nonce per call: the same text never gives the same cipher text twice.
    EXPECT_NE(aesEncrypt(QStringLiteral("张三"), true), aesEncrypt(QStringLiteral("张三"), true));

    // The key file exists by now because the first call that enciphered made it. Only its owner
    // may read or write it.
    const QString key = kglobal::cipherKeyFile();
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(key).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(GlobalCipher, BadCipherTextsGiveEmptyText)
{
    freshCipher("cipher-bad");
    const QString cipher = aesEncrypt(QStringLiteral("张三"), true);
    QString changed = cipher;
    const int middle = changed.size() / 2;
    // The replacement always differs from what was there: an 'A' becomes 'B', and any other
    // character becomes 'A'. Length and alphabet stay valid, so only a check of the content can
    // notice the change.
    changed[middle] = changed[middle] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    // The cases fail at different points: altered, cut short, not Base64, too short ("AAAA" is
    // just three bytes), not Latin at all, and well-formed Base64 that was never enciphered.
    const QString bad[] = {changed, cipher.left(cipher.size() - 4), QStringLiteral("!!!"), QStringLiteral("AAAA"),
                           QStringLiteral("张三"), QString::fromLatin1(QByteArray(40, '\0').toBase64())};
    for (const QString &text : bad)
        EXPECT_EQ(aesEncrypt(text, false), QString()) << text.toStdString();

    // Another user's key (another configuration folder) cannot read it.
    freshCipher("cipher-other-key");
    EXPECT_EQ(aesEncrypt(cipher, false), QString());
    // The key survives the process: the same folder reads its own cipher texts again.
    const QString mine = aesEncrypt(QStringLiteral("李四"), true);
    // Only the key in memory is dropped while the folder stays, so the next call has to read the
    // key back from its file.
    kglobal::forgetCipherKey();
    EXPECT_EQ(aesEncrypt(mine, false), QStringLiteral("李四"));
}

TEST(GlobalCipher, ADamagedKeyIsKeptAsideAndReplaced)
{
    const QString folder = freshCipher("cipher-damaged");
    QDir().mkpath(folder + QStringLiteral("/KMXMain"));
    QFile file(kglobal::cipherKeyFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file is written before anything is enciphered in this folder, so the first call finds it
    // in place of a usable key.
    file.write("not a key\n");
    file.close();
    const QString cipher = aesEncrypt(QStringLiteral("王五"), true);
    EXPECT_EQ(aesEncrypt(cipher, false), QStringLiteral("王五"));
    const QStringList aside = QDir(folder + QStringLiteral("/KMXMain")).entryList({QStringLiteral("aes.key.damaged-*")});
    // Exactly one file is set aside: the replacement key is accepted by the second call and not
    // taken for damaged again.
    EXPECT_EQ(aside.size(), 1);
}

TEST(GlobalTexts, EscapedTextsParseBackAsJson)
{
    const QString texts[] = {QStringLiteral("a\"b\\c\n"), QStringLiteral("a&b=c+d%20\t\x01"), QStringLiteral("工程 \"甲\""),
                             QString()};
    for (const QString &text : texts) {
        const QString escaped = changeHttpCode(text);
        // These characters have a meaning in a form body, so none may appear as it is. As the text
        // still parses back unchanged, they have to be written as JSON escapes.
        for (const char c : {'&', '+', '%', '=', '\n'})
            EXPECT_FALSE(escaped.contains(QLatin1Char(c))) << escaped.toStdString();
        // The helper returns just the inside of a JSON string; the quotes around it are the
        // caller's to add.
        const QByteArray json = "[\"" + escaped.toUtf8() + "\"]";
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << json.toStdString();
        EXPECT_EQ(doc.array().at(0).toString(), text);
    }
}

TEST(GlobalTexts, ZipDataIsAPlainZlibStream)
{
    QByteArray data;
    data.reserve(1 << 20);
    quint32 x = 12345;
    while (data.size() < (1 << 20)) {
        // A fixed start and unsigned arithmetic that wraps give the same megabyte on every run.
        // The first step makes x 3554416254; its upper half, 54236, leaves 16 when divided by 20,
        // so the first letter is 'q'.
        x = x * 1103515245u + 12345u;
        // Text-like bytes, so the stream both repeats and varies.
        data += char('a' + (x >> 16) % 20);
    }
    const QByteArray packed = zipData(data);
    ASSERT_FALSE(packed.isEmpty());
    EXPECT_LT(packed.size(), data.size());
    // A zlib header, not Qt's length prefix.
    EXPECT_EQ(quint8(packed.at(0)) & 0x0f, 8);
    // The first two bytes, read as one big-endian number, must be a multiple of 31 in a zlib
    // header: 0x78 0x9C, for example, is 30876, or 31 times 996.
    EXPECT_EQ(((quint8(packed.at(0)) << 8) | quint8(packed.at(1))) % 31, 0);
    QByteArray back(data.size(), '\0');
    // The size goes in as the room in the buffer and comes back as the number of bytes restored,
    // which is why it is compared again afterwards.
    uLongf size = uLongf(back.size());
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef *>(back.data()), &size, reinterpret_cast<const Bytef *>(packed.constData()),
                         uLong(packed.size())),
              Z_OK);
    EXPECT_EQ(int(size), data.size());
    EXPECT_EQ(back, data);
    // Empty input still gives a stream, since the header and the checksum are written in any case.
    EXPECT_FALSE(zipData(QByteArray()).isEmpty());
}

TEST(GlobalTexts, EveryErrorCodeHasTwoLines)
{
    // The last four codes stand for unknown ones, including zero and a negative number. They too
    // need a first line with text in it, and 42 must appear in its own message.
    for (int code : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 0, -1, 42, 9999}) {
        const QString text = getErrorCode2String(code);
        EXPECT_TRUE(text.contains(QLatin1Char('\n'))) << code;
        EXPECT_FALSE(text.split(QLatin1Char('\n')).first().isEmpty()) << code;
    }
    for (int code : {1, 2, 3, 4, 5, 6, 7, 8, 9, 99, 0, 10, -7}) {
        const QString text = getExtractorErrorCode2String(code);
        EXPECT_TRUE(text.contains(QLatin1Char('\n'))) << code;
    }
    EXPECT_TRUE(getErrorCode2String(42).contains(QStringLiteral("42")));
}

TEST(GlobalTexts, FloorInfosOfACheckReport)
{
    kgt::app();
    // The 5215 report as the extraction library sends it: GBK bytes, decoded by the receiver.
    const QByteArray gbk = kgbk::encode(QStringLiteral(
        "{\"name\":\"综合楼\",\"floorarea\":\"1234.5\",\"underarea\":\"300\",\"floor\":["
        "{\"floorname\":\"基础层\",\"area\":\"300\",\"Order\":0,\"ID\":11,\"pos\":0},"
        "{\"floorname\":\"首层\",\"area\":\"934.5\",\"Order\":1,\"ID\":12,\"pos\":1}],\"projid\":\"p1\"}"));
    const QString text = kgbk::decode(gbk);
    EXPECT_EQ(setFloorInfos(text), QStringLiteral("p1"));
    // The map holds plain pointers and does not free them by itself, so the test takes the entry
    // out and deletes it at the end.
    const KFloorFromExtractor *floors = g_mapFloorFromExtractor.value(QStringLiteral("p1"));
    ASSERT_NE(floors, nullptr);
    EXPECT_EQ(floors->m_strProjName, QStringLiteral("综合楼"));
    EXPECT_EQ(floors->m_strFloorArea, QStringLiteral("1234.5"));
    EXPECT_EQ(floors->m_strUnderArea, QStringLiteral("300"));
    ASSERT_EQ(floors->m_lstFloors.size(), 2);
    EXPECT_EQ(floors->m_lstFloors[0].m_strName, QStringLiteral("基础层"));
    EXPECT_EQ(floors->m_lstFloors[0].m_nPos, 0);
    EXPECT_EQ(floors->m_lstFloors[0].m_nID, 11);
    EXPECT_EQ(floors->m_lstFloors[1].m_strArea, QStringLiteral("934.5"));
    EXPECT_EQ(floors->m_lstFloors[1].m_nOrder, 1);
    EXPECT_EQ(floors->m_lstFloors[1].m_strKey, QStringLiteral("1"));

    // A second check of the project replaces the first; numbers written as numbers still read.
    EXPECT_EQ(setFloorInfos(QStringLiteral("{\"projid\":\"p1\",\"floorarea\":88.25,\"floor\":[{\"area\":5}]}")),
              QStringLiteral("p1"));
    // The pointer is fetched anew because the second report has replaced the entry; the earlier
    // one must not be used any more.
    floors = g_mapFloorFromExtractor.value(QStringLiteral("p1"));
    EXPECT_EQ(floors->m_strFloorArea, QStringLiteral("88.25"));
    ASSERT_EQ(floors->m_lstFloors.size(), 1);
    EXPECT_EQ(floors->m_lstFloors[0].m_strArea, QStringLiteral("5"));
    // The second report gives no order, which reads as 0.
    EXPECT_EQ(floors->m_lstFloors[0].m_nOrder, 0);

    // A report without a project id that is a non-empty string has no key to be stored under. It
    // gives an empty result and leaves the map as it was, with its single entry.
    for (const char *bad : {"", "not json", "[1,2]", "{\"name\":\"x\"}", "{\"projid\":7}", "{\"projid\":\"\"}"})
        EXPECT_EQ(setFloorInfos(QString::fromUtf8(bad)), QString()) << bad;
    EXPECT_EQ(g_mapFloorFromExtractor.count(), 1);
    delete g_mapFloorFromExtractor.take(QStringLiteral("p1"));
}

TEST(GlobalTexts, LinksCaptionsAndIds)
{
    kgt::app();
    // Exactly one slash must join the two parts, whether both bring one, as here, or neither does,
    // as further down.
    g_strZbUrl = QStringLiteral("http://127.0.0.1:9/");
    EXPECT_EQ(getPopNewLink(QStringLiteral("/helpcenter.html")), QStringLiteral("http://127.0.0.1:9/helpcenter.html"));
    EXPECT_EQ(getPopNewLink(QStringLiteral("/")), QStringLiteral("http://127.0.0.1:9/"));
    g_strZbUrl = QStringLiteral("http://127.0.0.1:9");
    EXPECT_EQ(getPopNewLink(QStringLiteral("member/index.html")), QStringLiteral("http://127.0.0.1:9/member/index.html"));

    // The list holds the caption and then the unit. The second entry has no unit on purpose.
    g_mapProjTypeUint.insert(QStringLiteral("001"), {QStringLiteral("道路面积"), QStringLiteral("m2")});
    g_mapProjTypeUint.insert(QStringLiteral("002"), {QStringLiteral("长度")});
    QString unit = QStringLiteral("old");
    EXPECT_EQ(categoryInfo(QStringLiteral("001"), unit), QStringLiteral("道路面积"));
    EXPECT_EQ(unit, QStringLiteral("m2"));
    EXPECT_EQ(categoryInfo(QStringLiteral("002"), unit), QStringLiteral("长度"));
    // The unit is emptied, so the "m2" of the call before does not linger in the caller's
    // variable.
    EXPECT_EQ(unit, QString());
    EXPECT_EQ(categoryInfo(QStringLiteral("nope"), unit), QStringLiteral("建筑面积"));
    EXPECT_EQ(unit, QStringLiteral("m2"));
    g_mapProjTypeUint.clear();

    const QString a = setUuid();
    const QString b = setCommonUuid();
    // 32 hex digits and four hyphens, without braces.
    EXPECT_EQ(a.size(), 36);
    EXPECT_NE(a, b);
    EXPECT_NE(setUuid(), a);
    EXPECT_FALSE(a.contains(QLatin1Char('{')));
    // The job ids read back as the uuid they spell, in QUuid's own text.
    // Unique within a thread and across threads, whose generators are seeded apart.
    QSet<QString> ids;
    for (int i = 0; i < 50; ++i) {
        const QString id = setCommonUuid();
        EXPECT_EQ(QUuid(id).toString(QUuid::WithoutBraces), id);
        EXPECT_EQ(QUuid(id).version(), QUuid::Random);
        EXPECT_EQ(QUuid(id).variant(), QUuid::DCE);
        ids.insert(id);
    }
    QStringList others;
    // The thread is joined in the same statement, so the list it fills by reference is complete
    // before it is read.
    std::thread([&others] {
        for (int i = 0; i < 50; ++i)
            others.append(setCommonUuid());
    }).join();
    for (const QString &id : qAsConst(others))
        ids.insert(id);
    // 50 ids from each thread make 100; a single repeated id would make the set smaller.
    EXPECT_EQ(ids.size(), 100);

    const QFont font(QStringLiteral("Sans"), 10);
    const QString longText(200, QLatin1Char('W'));
    const QString elided = geteElidedText(font, longText, 80);
    EXPECT_LT(elided.size(), longText.size());
    // The ellipsis at the end shows that the text is cut on the right; a text that fits comes back
    // unchanged.
    EXPECT_TRUE(elided.endsWith(QChar(0x2026)));
    EXPECT_EQ(geteElidedText(font, QStringLiteral("ab"), 1000), QStringLiteral("ab"));
}

} // namespace ktexts_test
