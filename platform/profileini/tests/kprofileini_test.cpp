// Profile-form ini files: reading as the other platform's profile functions do, writing in place.
#include "kprofileini.h"
#include "ktestsupport.h"
#include "text/kgbkcodec.h"
#include <QFile>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kprofileini_test {

namespace {
QString write(const char *name, const QByteArray &bytes)
{
    const QString path = ktest::tempDir() + QLatin1Char('/') + QLatin1String(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}
QByteArray read(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}
} // namespace

TEST(ProfileIni, ReadsLikeTheProfileFunctions)
{
    const QString path = write("a.ini", "; comment\r\n[ConfigFile]\r\n BIDRuteFile = rules\\bid.xml \r\nEmpty=\r\nQuoted=\" spaced \"\r\n"
                                        "bidrutefile=second\r\n[Other]\nKey=1\n[" + kgbk::encode(QStringLiteral("汇总")) + "]\r\n" +
                                        kgbk::encode(QStringLiteral("键")) + "=" + kgbk::encode(QStringLiteral("值")) + "\r\n");
    kprofile::ProfileIni ini(path);
    EXPECT_TRUE(ini.fileExists());
    struct Case {
        const char *section, *key, *value;
    } cases[] = {
        {"ConfigFile", "BIDRuteFile", "rules\\bid.xml"}, // the first key of that name, trimmed
        {"configfile", "bidrutefile", "rules\\bid.xml"},
        {"ConfigFile", "Empty", ""},
        {"ConfigFile", "Quoted", " spaced "},
        {"ConfigFile", "Missing", "(default)"},
        {"Absent", "Key", "(default)"},
        {"Other", "Key", "1"},
        {"汇总", "键", "值"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ini.readString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QStringLiteral("(default)")), QString::fromUtf8(c.value))
            << c.section << "/" << c.key;
    EXPECT_EQ(ini.sections(), QStringList({"ConfigFile", "Other", QStringLiteral("汇总")}));
    // Every key of the first section of the name, repeats included, values as readString gives them.
    const QList<QPair<QString, QString>> entries = ini.entries(QStringLiteral("configfile"));
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries.at(0), qMakePair(QStringLiteral("BIDRuteFile"), QStringLiteral("rules\\bid.xml")));
    EXPECT_EQ(entries.at(2), qMakePair(QStringLiteral("Quoted"), QStringLiteral(" spaced ")));
    EXPECT_EQ(entries.at(3), qMakePair(QStringLiteral("bidrutefile"), QStringLiteral("second")));
    EXPECT_EQ(ini.entries(QStringLiteral("汇总")), (QList<QPair<QString, QString>>{{QStringLiteral("键"), QStringLiteral("值")}}));
    EXPECT_TRUE(ini.entries(QStringLiteral("Absent")).isEmpty());
    EXPECT_FALSE(kprofile::ProfileIni(path + ".none").fileExists());
    EXPECT_EQ(kprofile::GetPrivateProfileString("X", "Y", "d", path + ".none"), QStringLiteral("d"));
}

TEST(ProfileIni, WritesInPlace)
{
    const QString path = write("b.ini", "; keep\r\n[S]\r\na=1\r\n\r\n[T]\r\nb=2\r\n");
    ASSERT_TRUE(kprofile::WritePrivateProfileString("s", "A", "9", path));
    ASSERT_TRUE(kprofile::WritePrivateProfileString("S", "c", "3", path));
    ASSERT_TRUE(kprofile::WritePrivateProfileString(QStringLiteral("新"), QStringLiteral("键"), QStringLiteral("值"), path));
    EXPECT_EQ(read(path), "; keep\r\n[S]\r\nA=9\r\nc=3\r\n\r\n[T]\r\nb=2\r\n[" + kgbk::encode(QStringLiteral("新")) + "]\r\n" +
                              kgbk::encode(QStringLiteral("键")) + "=" + kgbk::encode(QStringLiteral("值")) + "\r\n");
    EXPECT_EQ(kprofile::GetPrivateProfileString(QStringLiteral("新"), QStringLiteral("键"), QString(), path), QStringLiteral("值"));
}

// A file that starts with the byte-order mark keeps it, so what follows reads the same after a save.
TEST(ProfileIni, SaveKeepsTheByteOrderMark)
{
    const QString path = write("c.ini", "\xEF\xBB\xBF\xEF\xBB\xBF[S]\r\nk=old\r\n");
    ASSERT_TRUE(kprofile::WritePrivateProfileString("S", "k", "new", path));
    EXPECT_EQ(read(path), "\xEF\xBB\xBF\xEF\xBB\xBF[S]\r\nk=old\r\n[S]\r\nk=new\r\n");
    EXPECT_EQ(kprofile::GetPrivateProfileString("S", "k", QString(), path), QStringLiteral("new"));
}

} // namespace kprofileini_test
