#include "vasto/vastofileutils.h"
#include "utils/vastojsontext.h"
#include "vasto/vastostrutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QByteArrayList>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace vastostrutils_test {

TEST(ExtractorText, DelimitedField)
{
    const struct {
        QByteArray text;
        char delimiter;
        int n;
        QByteArray expected;
    } cases[] = {
        {"a/b/c", '/', 1, "a"},
        {"a/b/c", '/', 2, "b"},
        {"a/b/c", '/', 3, "c"},
        {"a/b/c", '/', 4, ""},
        {"  whole \t", '/', 1, "whole"},
        {"whole", '/', 2, ""},
        {"a/ b /c", '/', 2, "b"},
        {"a//c", '/', 2, ""},
        {"a/b", '/', 0, ""},
        {"", '/', 1, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DelimitedField(c.text, c.delimiter, c.n), c.expected) << c.text.constData() << " " << c.n;
}

TEST(ExtractorText, PositionsCountsAndBlanks)
{
    EXPECT_EQ(PosFrom("b", "abcabc", 1), 2);
    EXPECT_EQ(PosFrom("b", "abcabc", 3), 5);
    EXPECT_EQ(PosFrom("bc", "abcabc", 5), 5);
    EXPECT_EQ(PosFrom("bc", "abcabc", 6), 0);
    EXPECT_EQ(PosFrom("b", "abcabc", 0), 0);
    EXPECT_EQ(PosFrom("", "abc", 1), 0);
    EXPECT_EQ(PosFrom("x", "abc", 1), 0);
    EXPECT_EQ(CountChar(';', "a;b;;c"), 3);
    EXPECT_EQ(NthCharPos(';', "a;b;;c", 3), 5);
    EXPECT_EQ(NthCharPos(';', "a;b;;c", 4), 0);
    EXPECT_EQ(LeftStr("abc", 2), QByteArray("ab"));
    EXPECT_EQ(LeftStr("abc", 9), QByteArray("abc"));
    EXPECT_EQ(LeftStr("abc", -1), QByteArray());
    EXPECT_TRUE(IsBlank(" \t\r\n"));
    EXPECT_TRUE(IsBlank(""));
    EXPECT_FALSE(IsBlank(" x "));
    EXPECT_TRUE(IsDotEntry(".."));
    EXPECT_FALSE(IsDotEntry("..."));
}

TEST(ExtractorText, HexAndGuidTexts)
{
    const unsigned char bytes[] = {0x00, 0x0F, 0xA5, 0xFF};
    EXPECT_EQ(BinToHexText(bytes, 4), QByteArray("000FA5FF"));
    const QRegularExpression form(QStringLiteral("^[0-9A-F]{32}$"));
    QSet<QByteArray> seen;
    for (int i = 0; i < 100; ++i) {
        const QByteArray guid = NewGuidText();
        ASSERT_TRUE(form.match(QString::fromLatin1(guid)).hasMatch()) << guid.constData();
        seen.insert(guid);
    }
    EXPECT_EQ(seen.size(), 100);
}

TEST(ExtractorText, SplitDelimited)
{
    const struct {
        QByteArray text;
        char delimiter;
        QByteArrayList expected;
    } cases[] = {
        {"x, \"a,b\" ,", ',', {"x", "a,b", ""}},
        {"", ',', {}},
        {"   ", ',', {}},
        {"a,,b", ',', {"a", "", "b"}},
        {"a b\tc", ',', {"a", "b", "c"}},
        {"\"say \"\"hi\"\"\",z", ',', {"say \"hi\"", "z"}},
        {"a,", ',', {"a", ""}},
        {" a , ", ',', {"a"}},
        {"\"open ended", ',', {"open ended"}},
        {"a;b c;", ';', {"a", "b", "c", ""}},
        {"a,b;c", ';', {"a,b", "c"}},
        {"\xD6\xD0,\xCE\xC4", ',', {"\xD6\xD0", "\xCE\xC4"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SplitDelimited(c.text, c.delimiter), c.expected) << c.text.constData();
}

TEST(ExtractorText, FindFilesRecursiveListsFilesBeforeSubfolders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    auto touch = [](const QString &path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    ASSERT_TRUE(QDir(root).mkpath("sub/deeper"));
    touch(root + "/sub/b.dll");
    touch(root + "/sub/deeper/c.DLL");
    touch(root + "/sub/note.txt");
    touch(root + "/a.dll");
    touch(root + "/README");
    // A link back up must not make the search run forever.
    ASSERT_TRUE(QFile::link(root, root + "/sub/loop"));

    QStringList found;
    FindFilesRecursive(QStringLiteral("*.dll"), root, found);
    QStringList relative;
    for (const QString &path : found)
        relative << QDir(root).relativeFilePath(path);
    EXPECT_EQ(relative, (QStringList{"a.dll", "sub/b.dll", "sub/deeper/c.DLL"}));

    QStringList all;
    FindFilesRecursive(QString(), root + "/", all);
    EXPECT_TRUE(all.contains(root + "/README")) << all.join(',').toStdString();
    EXPECT_EQ(all.size(), 5);
}

TEST(ExtractorText, ModuleFileNameIsTheRunningFile)
{
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    EXPECT_EQ(QFileInfo(ModuleFileName()).canonicalFilePath(), self);
    EXPECT_TRUE(ModuleFolder().endsWith('/'));
    EXPECT_TRUE(self.startsWith(QFileInfo(ModuleFolder()).canonicalFilePath()));
}

TEST(ExtractorText, AsciiJsonEscapesEverythingOutsideAscii)
{
    const QJsonObject object{{"名", QJsonArray{1, 2.5, true, QJsonValue(), "a\"b\\c\n"}}, {"e", "😀"}};
    EXPECT_EQ(AsciiJsonText(object),
              QByteArray("{\"e\":\"\\ud83d\\ude00\",\"\\u540d\":[1,2.5,true,null,\"a\\\"b\\\\c\\n\"]}"));
    EXPECT_EQ(AsciiJsonText(QJsonValue(-0.125)), QByteArray("-0.125"));
    EXPECT_EQ(AsciiJsonText(QJsonValue(1e21)), QByteArray("1e+21"));
}

} // namespace vastostrutils_test
