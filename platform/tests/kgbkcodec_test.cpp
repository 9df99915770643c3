#include "text/kgbkcodec.h"
#include <gtest/gtest.h>

TEST(GbkCodec, EveryByteStringRoundTrips)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        for (int j = 0; j < 256; j += 7)
            all.append(char(i)).append(char(j));
    all.append(char(0x81)); // lead byte at the very end
    EXPECT_EQ(kgbk::encode(kgbk::decode(all)), all);
}

TEST(GbkCodec, ChineseAndRawBytes)
{
    const QString text = QString::fromUtf8("中文abc");
    const QByteArray bytes = kgbk::encode(text);
    EXPECT_EQ(bytes, QByteArray("\xD6\xD0\xCE\xC4" "abc"));
    EXPECT_EQ(kgbk::decode(bytes), text);
    const QString raw = kgbk::decode(QByteArray("\x80\xFF", 2));
    ASSERT_EQ(raw.size(), 2);
    EXPECT_EQ(raw.at(0).unicode(), 0xF780);
    EXPECT_EQ(raw.at(1).unicode(), 0xF7FF);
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
