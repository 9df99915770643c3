#include "text/kgbkcodec.h"
#include <QSet>
#include <QTextCodec>
#include <gtest/gtest.h>
#include <random>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kgbkcodec_test {

TEST(GbkCodec, EveryByteStringRoundTrips)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        for (int j = 0; j < 256; j += 7)
            all.append(char(i)).append(char(j));
    all.append(char(0x81)); // lead byte at the very end
    EXPECT_EQ(kgbk::encode(kgbk::decode(all)), all);
}

// Every double-byte pair decodes as the system's GBK codec decodes that pair alone: one character
// where it gives one (the first pair of a character only, so that encoding is deterministic), the
// lossless single-byte forms where it gives none.
TEST(GbkCodec, EveryPairDecodesAsTheSystemCodecDecodesItAlone)
{
    QTextCodec *codec = QTextCodec::codecForName("GBK");
    ASSERT_NE(codec, nullptr);
    QSet<ushort> seen;
    int characters = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F)
                continue;
            const char pair[2] = {char(lead), char(trail)};
            QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull);
            const QString alone = codec->toUnicode(pair, 2, &state);
            const ushort u = alone.size() == 1 && state.invalidChars == 0 ? alone.at(0).unicode() : 0;
            const bool character = u != 0 && u != 0xFFFD && u != 0x20AC && !(u >= 0xF780 && u <= 0xF7FF) && !seen.contains(u);
            const QString ours = kgbk::decode(pair, 2);
            if (character) {
                seen.insert(u);
                ++characters;
                ASSERT_EQ(ours, QString(QChar(u))) << lead << " " << trail;
            } else {
                ASSERT_EQ(ours.size(), 2) << lead << " " << trail;
            }
        }
    EXPECT_GT(characters, 20000);
}

TEST(GbkCodec, ChineseAndRawBytes)
{
    const QString text = QString::fromUtf8("中文abc");
    const QByteArray bytes = kgbk::encode(text);
    EXPECT_EQ(bytes, QByteArray("\xD6\xD0\xCE\xC4" "abc"));
    EXPECT_EQ(kgbk::decode(bytes), text);
    const QString raw = kgbk::decode(QByteArray("\xFF\x81", 2));
    ASSERT_EQ(raw.size(), 2);
    EXPECT_EQ(raw.at(0).unicode(), 0xF7FF);
    EXPECT_EQ(raw.at(1).unicode(), 0xF781);
}

TEST(GbkCodec, SingleByte0x80IsTheEuroSign)
{
    const QString euro = QString::fromUtf8("€");
    EXPECT_EQ(kgbk::encode(euro), QByteArray("\x80", 1));
    EXPECT_EQ(kgbk::decode(QByteArray("12\x80", 3)), QStringLiteral("12") + euro);
    // Among double-byte characters and raw bytes, in a stream cut anywhere.
    const QByteArray mixed("\xD6\xD0\x80\xFF\x80", 5);
    const QString text = kgbk::decode(mixed);
    EXPECT_EQ(text, QString::fromUtf8("中€") + QChar(ushort(0xF7FF)) + euro);
    EXPECT_EQ(kgbk::encode(text), mixed);
    for (int cut = 0; cut <= mixed.size(); ++cut) {
        kgbk::Decoder d;
        QString s = d.decode(mixed.left(cut));
        s += d.decode(mixed.mid(cut));
        s += d.flush();
        EXPECT_EQ(s, text) << cut;
    }
    // Texts written before keep their byte.
    EXPECT_EQ(kgbk::encode(QString(QChar(ushort(0xF780)))), QByteArray("\x80", 1));
}

TEST(GbkCodec, StreamingDecoderJoinsSplitCharacters)
{
    const QByteArray bytes = kgbk::encode(QString::fromUtf8("中文中文"));
    for (int cut = 0; cut <= bytes.size(); ++cut) {
        kgbk::Decoder d;
        QString s = d.decode(bytes.left(cut));
        s += d.decode(bytes.mid(cut));
        s += d.flush();
        EXPECT_EQ(s, QString::fromUtf8("中文中文")) << cut;
    }
    kgbk::Decoder d;
    QString s = d.decode(QByteArray("\x81", 1));
    s += d.decode(QByteArray("\x81\xD6\xD0", 3));
    s += d.flush();
    EXPECT_EQ(kgbk::encode(s), QByteArray("\x81\x81\xD6\xD0"));
}

// Long texts go through in blocks: the same characters and bytes as one byte, and one character,
// at a time, wherever the plain runs start and end and whatever the length.
TEST(GbkCodec, LongTextsConvertAsByteByByte)
{
    std::mt19937 random(196);
    for (int round = 0; round < 400; ++round) {
        const int size = int(random() % 70);
        QByteArray bytes(size, '\0');
        const int highShare = int(random() % 4); // none, few, half, most of the bytes high
        for (char &c : bytes) {
            const unsigned r = random();
            const bool high = highShare != 0 && int(r % 8) < highShare * 2 + (highShare == 3 ? 1 : 0);
            c = char(high ? 0x80 + (r >> 8) % 128 : (r >> 8) % 128);
        }
        kgbk::Decoder oneByOne;
        QString expected;
        for (char c : bytes)
            expected += oneByOne.decode(&c, 1);
        expected += oneByOne.flush();
        const QString text = kgbk::decode(bytes);
        ASSERT_EQ(text, expected) << round;
        QByteArray encodedOneByOne;
        for (const QChar c : text)
            encodedOneByOne += kgbk::encode(&c, 1);
        ASSERT_EQ(kgbk::encode(text), encodedOneByOne) << round;
        ASSERT_EQ(kgbk::encode(text), bytes) << round;
    }
    // Characters without a GBK form among plain ones, at every place in a block.
    for (int at = 0; at < 20; ++at) {
        QString text(20, QLatin1Char('a'));
        text[at] = QChar(ushort(0x0101 + at)); // Latin letters with marks: some have a GBK pair
        QByteArray expected;
        for (const QChar c : text)
            expected += kgbk::encode(&c, 1);
        EXPECT_EQ(kgbk::encode(text), expected) << at;
    }
}

} // namespace kgbkcodec_test
