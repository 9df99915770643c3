#include "ktextfuncs.h"
#include "kmemorystream.h"
#include "ktestsupport.h"
#include <QBuffer>
#include <gtest/gtest.h>
#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktextfuncs_test {

namespace {
QString u(const char *utf8) { return QString::fromUtf8(utf8); }
QString l(const char *latin1) { return QString::fromLatin1(latin1); }

QByteArray drain(QIODevice *d)
{
    d->seek(0);
    return d->readAll();
}
} // namespace

TEST(TextFuncs, EncodingsRoundTripAndNullInputs)
{
    const QString zh = u("中文abc");
    const QByteArray gbk = ktest::hex("D6 D0 CE C4 61 62 63");
    EXPECT_EQ(toGBK(zh), gbk);
    EXPECT_EQ(toLocal8Bit(zh), gbk);
    EXPECT_EQ(fromGBK(gbk.constData()), zh);
    EXPECT_EQ(fromGBK(gbk.constData(), 2), u("中"));
    EXPECT_EQ(toGBK(zh.constData(), 1), ktest::hex("D6 D0"));
    EXPECT_EQ(toGBK(zh.constData()), gbk); // -1 stops at the terminating zero
    EXPECT_EQ(decodeText(gbk.constData(), -1, nullptr), zh);
    EXPECT_EQ(encodeText(zh.constData(), -1, nullptr), gbk);
    EXPECT_EQ(decodeText(zh.toUtf8().constData(), -1, "UTF-8"), zh);
    EXPECT_EQ(encodeText(zh.constData(), zh.size(), "UTF-8"), zh.toUtf8());
    EXPECT_EQ(fromUtf8(zh.toUtf8().constData()), zh);
    EXPECT_EQ(toUtf8(zh.constData(), 2), u("中文").toUtf8());
    EXPECT_EQ(bytesToString(zh.toUtf8()), zh);
    EXPECT_TRUE(fromUtf8(nullptr).isEmpty());
    EXPECT_TRUE(toGBK(static_cast<const QChar *>(nullptr)).isEmpty());
    // Bytes that are no GBK character survive a round trip.
    const QByteArray raw = ktest::hex("80 FF 81");
    EXPECT_EQ(toGBK(fromGBK(raw.constData(), raw.size())), raw);
}

TEST(TextFuncs, DeviceReaders)
{
    EXPECT_TRUE(readUtf8String(nullptr).isEmpty());
    EXPECT_TRUE(readString(nullptr).isEmpty());
    EXPECT_TRUE(readBytes(nullptr).isEmpty());
    QByteArray data = u("ab中").toUtf8();
    QBuffer buf(&data);
    buf.open(QIODevice::ReadOnly);
    EXPECT_EQ(readUtf8String(&buf, 2), l("ab"));
    EXPECT_EQ(readUtf8String(&buf, 1 << 30), u("中")); // a huge count reads what is there
    buf.seek(1);
    EXPECT_EQ(readString(&buf), u("b中"));
    buf.seek(2);
    EXPECT_EQ(readBytes(&buf), u("中").toUtf8());
}

TEST(TextFuncs, BSTR)
{
    EXPECT_EQ(stringToBSTR(QString()), nullptr);
    EXPECT_TRUE(BSTRToKString(nullptr).isEmpty());
    EXPECT_EQ(BSTRLength(nullptr), 0);
    BSTR b = stringToBSTR(u("x中") + QChar(0) + l("y"));
    EXPECT_EQ(BSTRLength(b), 4); // the length prefix, not the first zero, ends it
    EXPECT_EQ(BSTRToKString(b), u("x中") + QChar(0) + l("y"));
    freeBSTR(b);
    freeBSTR(nullptr);
}

TEST(TextFuncs, Case)
{
    EXPECT_EQ(upperCase(u("aäz")), u("AÄZ"));
    EXPECT_EQ(ansiLowerCase(u("AÄZ")), u("aäz"));
    EXPECT_EQ(upCase('a'), 'A');
    EXPECT_EQ(upCase(char(0xE4)), char(0xC4));
    EXPECT_EQ(upCase(char(0xFF)), 0); // upper case lies outside Latin-1
    EXPECT_EQ(upCase(char(0xB5)), 0);
    EXPECT_EQ(lowCase('Q'), 'q');
    EXPECT_EQ(upCase(QChar('a')), QChar('A'));
    EXPECT_EQ(upCase(QChar(0xFF)), QChar(0));
    EXPECT_EQ(upCase(QChar(0x03B1)), QChar(0x03B1)); // above 255: unchanged
    EXPECT_EQ(lowCase(QChar(0x0391)), QChar(0x0391));
    EXPECT_EQ(lowCase(QChar('Z')), QChar('z'));
}

TEST(TextFuncs, Comparison)
{
    EXPECT_EQ(compareText(l("abc"), l("ABC")), 0);
    EXPECT_NE(compareStr(l("abc"), l("ABC")), 0);
    EXPECT_TRUE(sameText(l("Abc"), l("aBC")));
    EXPECT_FALSE(sameText(l("abc"), l("abd")));
    const QString s = l("xxABCyy");
    EXPECT_EQ(compareStr(s.midRef(2, 3), l("ABC")), 0);
    EXPECT_LT(compareStr(s.midRef(2, 3), l("abc")), 0);
    EXPECT_EQ(compareText(s.midRef(2, 3), l("abc")), 0);
    EXPECT_EQ(compareText(s.midRef(2, 3), QString(l("abc")).midRef(0)), 0);
    struct { QByteArray a, b; int str, text; } rows[] = {
        {"abc", "abd", -1, -1},
        {"b", "a", 1, 1},
        {"abc", "ABC", 1, 0},
        {QByteArray("ab\0x", 4), QByteArray("ab\0y", 4), 0, 0}, // stops at the first zero
        {"\xC0", "a", 1, 1},                                   // unsigned bytes
        {"_", "A", 1, -1},                                     // case folds to lower like the C runtime
    };
    for (const auto &r : rows) {
        EXPECT_EQ(compareStr(r.a, r.b), r.str) << r.a.toHex().constData();
        EXPECT_EQ(compareText(r.a, r.b), r.text) << r.a.toHex().constData();
    }
    EXPECT_TRUE(containsText(l("Hello World"), l("o w")));
    EXPECT_FALSE(containsText(l("Hello"), QString()));
    EXPECT_FALSE(containsText(QString(), l("a")));
}

TEST(TextFuncs, Search)
{
    const QString banana = l("banana");
    EXPECT_EQ(length(banana), 6);
    EXPECT_EQ(pos(l("na"), banana), 2);
    EXPECT_EQ(pos(QString(), banana), -1);
    EXPECT_EQ(pos(l("a"), QString()), -1);
    EXPECT_EQ(pos(l("x"), banana), -1);
    EXPECT_EQ(pos(QChar('n'), banana), 2);
    EXPECT_EQ(pos(QChar('n'), QString()), -1);
    EXPECT_EQ(posEx(l("a"), banana, 2), 3);
    EXPECT_EQ(posEx(l("a"), banana, 6), -1);
    EXPECT_EQ(posEx(l("a"), banana, 99), -1);
    EXPECT_EQ(posEx(QString(), banana, 0), -1);

    struct { int n, str, chr; } rows[] = {{1, 5, 5}, {2, 3, 3}, {3, 1, 1}, {4, -1, -1}, {0, 0, 0}, {-2, 0, 0}};
    for (const auto &r : rows) {
        EXPECT_EQ(rPos(l("a"), banana, r.n), r.str) << r.n;
        EXPECT_EQ(rPos(QChar('a'), banana, r.n), r.chr) << r.n;
    }
    // A match at index 0 ends the backward search; it does not wrap round to the end.
    EXPECT_EQ(rPos(l("ab"), l("abab"), 2), 0);
    EXPECT_EQ(rPos(l("ab"), l("abab"), 3), -1);
    EXPECT_EQ(rPos(QChar('a'), l("aba"), 3), -1);
    EXPECT_EQ(rPos(l("a"), QString(), 0), -1);

    EXPECT_EQ(rPosEx(QChar('a'), banana, 4), 3);
    EXPECT_EQ(rPosEx(QChar('a'), banana, -1), 5);
    EXPECT_EQ(rPosEx(QChar('a'), banana, -2), 3);
    EXPECT_EQ(rPosEx(QChar('a'), banana, 100), 5);
    EXPECT_EQ(rPosEx(QChar('a'), banana, -7), -1);
    EXPECT_EQ(rPosEx(QChar('b'), QString(), 0), -1);

    EXPECT_EQ(charPos('a', banana, 1), 1);
    EXPECT_EQ(charPos('a', banana, 3), 5);
    EXPECT_EQ(charPos('a', banana, 4), -1);
    EXPECT_EQ(charPos('a', banana, 0), -1);
    EXPECT_EQ(occurs('a', banana), 3);
    EXPECT_EQ(occurs(char(0xE4), u("äxä")), 2);
}

TEST(TextFuncs, Extraction)
{
    const QString s = l("abcdef");
    struct { int index, count; const char *copy, *copyStr; } rows[] = {
        {-3, 2, "ab", "ab"},   {1, 2147483647, "bcdef", "bcdef"}, {1, -1, "bcdef", ""},
        {2, 0, "", ""},        {6, 1, "", ""},                    {99, 1, "", ""},
        {4, 10, "ef", "ef"},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(copy(s, r.index, r.count), l(r.copy)) << r.index << "," << r.count;
        EXPECT_EQ(copyStr(s, r.index, r.count), l(r.copyStr)) << r.index << "," << r.count;
    }
    EXPECT_EQ(copy(l("abc"), 1, 2147483647), l("bc"));
    EXPECT_EQ(leftStr(s, 2), l("ab"));
    EXPECT_EQ(leftStr(s, -1), s);
    EXPECT_EQ(leftStr(s, 99), s);
    EXPECT_EQ(rightStr(s, 2), l("ef"));
    EXPECT_EQ(rightStr(s, -1), s);

    struct { int start, count; const char *result; } stuff[] = {
        {2, 3, "aXYef"}, {1, 0, "XYabcdef"}, {7, 0, "abcdefXY"}, {5, 99, "abcdXY"},
        {0, 1, "XYbcdef"}, {3, -2, "abXYcdef"}, // clamped, nothing duplicated
    };
    for (const auto &r : stuff)
        EXPECT_EQ(stuffString(s, r.start, r.count, l("XY")), l(r.result)) << r.start << "," << r.count;

    EXPECT_EQ(trim(u("\u3000 a b\t\n")), l("a b"));
    EXPECT_EQ(trimLeft(QString(QChar(1)) + l(" a ")), l("a "));
    EXPECT_EQ(trimRight(l(" a ") + QChar(31)), l(" a"));
    EXPECT_EQ(trimLeft(u("\u3000a")), u("\u3000a")); // only codes 0-32
    EXPECT_EQ(stringReplace(l("aaaa"), l("aa"), l("b")), l("bb"));
    EXPECT_EQ(stringReplace(l("abc"), QString(), l("x")), l("abc"));
    EXPECT_EQ(stringReplace(l("aAa"), l("a"), l("x")), l("xAx"));
    EXPECT_EQ(regExpReplace(l("<b>x</b><b>y</b>"), l("<b>.*</b>"), l("_")), l("__")); // non-greedy
    EXPECT_EQ(regExpReplace(l("a1b22"), l("(\\d+)"), l("[\\1]")), l("a[1]b[2][2]"));
    EXPECT_EQ(regExpReplace(l("aA"), l("a"), l("x")), l("xA"));
    EXPECT_EQ(reverseString(l("abc")), l("cba"));
    EXPECT_EQ(stringOfChar('*', 3), l("***"));
    EXPECT_TRUE(stringOfChar('*', 0).isEmpty());
    EXPECT_TRUE(stringOfChar('*', -5).isEmpty());
}

TEST(TextFuncs, Quoting)
{
    const QString q = quotedStr(l("it's"), '\'');
    EXPECT_EQ(q, l("'it''s'"));
    EXPECT_EQ(dequotedStr(q, '\''), l("it's"));
    EXPECT_EQ(quotedStr(QByteArray("a\"b"), '"'), QByteArray("\"a\"\"b\""));
    EXPECT_EQ(dequotedStr(QByteArray("\"a\"\"b\""), '"'), QByteArray("a\"b"));
    struct { const char *in, *out; } rows[] = {
        {"'abc", "abc"}, {"abc'", "abc"}, {"'", ""}, {"''", ""}, {"'''", "'"},
        {"a''''b", "a''b"}, {"", ""}, {"abc", "abc"},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(dequotedStr(l(r.in), '\''), l(r.out)) << r.in;
        EXPECT_EQ(dequotedStr(QByteArray(r.in), '\''), QByteArray(r.out)) << r.in;
    }
    QString t = l("'x''y'");
    EXPECT_EQ(dequoteStr(t, '\''), l("x'y"));
    EXPECT_EQ(t, l("x'y"));
}

TEST(TextFuncs, SplittingAndFields)
{
    EXPECT_TRUE(splitString(QString(), QChar(',')).isEmpty());
    EXPECT_EQ(splitString(l(","), QChar(',')), QStringList({QString(), QString()}));
    EXPECT_EQ(splitString(l("a,,b"), QChar(',')), QStringList({l("a"), QString(), l("b")}));
    EXPECT_EQ(splitString(l("a::b::"), l("::")), QStringList({l("a"), l("b"), QString()}));
    EXPECT_TRUE(splitString(QString(), l("::")).isEmpty());

    const QString text = l("a, b,,c");
    const char *fields[] = {"", "a", "b", "", "c", ""};
    for (int f = 0; f <= 5; ++f) {
        EXPECT_EQ(getSubString(text, ',', f), l(fields[f])) << f;
        EXPECT_EQ(getSubString(text, l(","), f), l(fields[f])) << f;
    }
    EXPECT_EQ(getSubString(l("a;b"), ';', 3), QString());
    EXPECT_EQ(getSubString(l("  whole  "), ';', 1), l("whole"));
    EXPECT_EQ(getSubString(QString(), ';', 1), QString());
    const QString multi = l(" a <> b<>c<><>d ");
    const char *mfields[] = {"", "a", "b", "c", "", "d", ""};
    for (int f = 0; f <= 6; ++f)
        EXPECT_EQ(getSubString(multi, l("<>"), f), l(mfields[f])) << f;
    EXPECT_EQ(getSubString(multi, QString(), 1), QString());
    // A one-character separator above 255 is not cut to 8 bits.
    EXPECT_EQ(getSubString(u("甲，乙\x0c丙"), u("，"), 2), u("乙\x0c丙"));

    EXPECT_EQ(subStringPos(l("aXXbXXc"), l("XX"), 2), 4);
    EXPECT_EQ(subStringPos(l("XXX"), l("XX"), 2), -1); // non-overlapping
    EXPECT_EQ(subStringPos(l("abc"), l("XX"), 1), -1);
    EXPECT_EQ(subStringPos(l("abc"), QString(), 1), -1);
}

TEST(TextFuncs, XmlEscape)
{
    const QString in = l("a&b<c>\"d'\n\r&amp;");
    EXPECT_EQ(xmlEscape(in, false), l("a&amp;b&lt;c&gt;&quot;d&apos;\n\r&amp;amp;"));
    EXPECT_EQ(xmlEscape(in, true), l("a&amp;b&lt;c&gt;&quot;d&apos;&#xA;&#xD;&amp;amp;"));
    EXPECT_EQ(xmlEscape(u("中é"), true), u("中é"));
    EXPECT_TRUE(xmlEscape(QString(), true).isEmpty());
}

TEST(TextFuncs, Pinyin)
{
    struct { int code; const char *letter; } rows[] = {
        {1600, ""}, {1601, "A"}, {1636, "A"}, {1637, "B"}, {2787, "J"}, {3722, "O"}, {3729, "O"},
        {3730, "P"}, {4558, "W"}, {5589, "Z"}, {5590, ""}, {0, ""}, {-5, ""},
    };
    for (const auto &r : rows)
        EXPECT_EQ(pinyinInitial(r.code), l(r.letter)) << r.code;
    // 啊 B0A1 is 1601, 中 D6D0 5448, 国 B9FA 2590; 、 A1A2 is a symbol and 丂 8140 lies outside GB2312.
    EXPECT_EQ(pinyinInitials(u("x中国1啊")), l("xZG1A"));
    EXPECT_EQ(pinyinInitials(u("a、b丂c")), l("abc"));
    EXPECT_EQ(pinyinInitials(u("丂@") + QChar(0xF781)), l("@")); // a lone lead byte at the end adds nothing
    EXPECT_TRUE(pinyinInitials(QString()).isEmpty());
}

TEST(TextFuncs, MemoryStreamsFromText)
{
    std::unique_ptr<KMemoryStream> s(createMemoryStream(u("中a")));
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->isReadable() && s->isWritable());
    EXPECT_EQ(drain(s.get()), ktest::hex("D6 D0 61"));
    EXPECT_EQ(createMemoryStream(QByteArray()), nullptr);
    QByteArray bytes("xyz");
    std::unique_ptr<KMemoryStream> b(createMemoryStream(bytes));
    ASSERT_TRUE(b);
    b->write("Q");
    EXPECT_EQ(bytes, QByteArray("xyz")); // a copy, not the caller's array
    EXPECT_EQ(drain(b.get()), QByteArray("Qyz"));
}

TEST(TextFuncs, StreamReencoding)
{
    EXPECT_EQ(utf16StreamToUtf8(nullptr), nullptr);
    EXPECT_EQ(gbkStreamToUtf8(nullptr), nullptr);

    // Long enough to cross several 4000-byte pieces, with a two-byte GBK character and a
    // surrogate pair placed across the first piece boundary.
    const QString text = QString(1999, QChar('a')) + u("😀") + u("中文").repeated(3000) + l("end");
    QByteArray utf16(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    QBuffer b16(&utf16);
    b16.open(QIODevice::ReadOnly);
    std::unique_ptr<KBlockMemoryStream> o16(utf16StreamToUtf8(&b16));
    ASSERT_TRUE(o16);
    EXPECT_EQ(o16->pos(), 0);
    EXPECT_EQ(drain(o16.get()), text.toUtf8());

    const QString zh = QString(3999, QChar('a')) + u("中文").repeated(3000) + l("end");
    QByteArray gbk = toGBK(zh);
    QBuffer bg(&gbk);
    bg.open(QIODevice::ReadOnly);
    std::unique_ptr<KBlockMemoryStream> og(gbkStreamToUtf8(&bg));
    EXPECT_EQ(drain(og.get()), zh.toUtf8());

    // A count limits what is consumed, starting at the source's position.
    bg.seek(3998);
    std::unique_ptr<KBlockMemoryStream> part(gbkStreamToUtf8(&bg, 4));
    // The trailing lead byte has no partner within the count and stays a raw byte.
    EXPECT_EQ(drain(part.get()), (u("a中") + QChar(0xF7CE)).toUtf8());
    EXPECT_EQ(bg.pos(), 4002);
}

} // namespace ktextfuncs_test
