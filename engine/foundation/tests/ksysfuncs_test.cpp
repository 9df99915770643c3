#include "ksysfuncs.h"
#include "ktestsupport.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ksysfuncs_test {

namespace {

QString fresh(const QString &name)
{
    const QString path = ktest::tempDir() + "/" + name;
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

TEST(SysPaths, SplittingAndDelimiters)
{
    using Fn = QString (*)(const QString &);
    const struct { const char *name; Fn fn; const char *in; const char *out; } cases[] = {
        {"dir drive root", extractFileDir, "C:\\a.txt", "C:\\"},
        {"dir plain", extractFileDir, "C:\\x\\a.txt", "C:\\x"},
        {"dir mixed", extractFileDir, "/data/x\\a.txt", "/data/x"},
        {"dir none", extractFileDir, "a.txt", ""},
        {"path", extractFilePath, "/data/x/a.txt", "/data/x/"},
        {"path none", extractFilePath, "a.txt", ""},
        {"name", extractFileName, "C:\\x/a.txt", "a.txt"},
        {"name none", extractFileName, "a.txt", "a.txt"},
        {"name only", extractFileNameOnly, "/x.y/a.b.txt", "a.b"},
        {"name only no point", extractFileNameOnly, "/x.y/abc", "abc"},
        {"ext in folder", extractFileExt, "C:\\data.old\\file", ".old\\file"},
        {"ext", extractFileExt, "a.tar.gz", ".gz"},
        {"ext none", extractFileExt, "abc", ""},
        {"include empty", includeTrailingPathDelimiter, "", "/"},
        {"include one char", includeTrailingPathDelimiter, "a", "a/"},
        {"include slash end", includeTrailingPathDelimiter, "ab/", "ab/"},
        {"include backslash end", includeTrailingBackslash, "ab\\", "ab\\"},
        {"exclude one char", excludeTrailingPathDelimiter, "\\", "\\"},
        {"exclude", excludeTrailingBackslash, "ab\\", "ab"},
        {"exclude none", excludeTrailingPathDelimiter, "ab", "ab"},
        {"valid name", validFileName, "a\\b/c:d\"e>f<g\r\nh|i?j*k\nl", "a_b_c_d_e_f_g_h_i_j_k\nl"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.fn(QString::fromLatin1(c.in)), QString::fromLatin1(c.out));
    }
    EXPECT_FALSE(isPathDelimiter("\\a", 0));
    EXPECT_TRUE(isPathDelimiter("a\\", 1));
    EXPECT_FALSE(isPathDelimiter("a\\", 2));
    EXPECT_EQ(lastDelimiterPos("a/b\\c"), 3);
    EXPECT_EQ(lastDelimiterPos("abc"), -1);
}

TEST(SysPaths, ChangeExtensionTouchesOnlyTheName)
{
    const struct { const char *in; const char *ext; const char *out; } cases[] = {
        {"/txt/a.txt", "csv", "/txt/a.csv"},
        {"C:\\data.old\\file.old", "new", "C:\\data.old\\file.new"},
        {"/x/noext", "csv", "/x/noext"},
        {"/x/trailing.", "csv", "/x/trailing."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(changeFileExt(c.in, c.ext), QString::fromLatin1(c.out)) << c.in;
    EXPECT_EQ(userDataPath("/home/u", "Prod", "Sub"), QStringLiteral("/home/u/Bexmoor/Prod/Sub"));
    EXPECT_EQ(expandFileName("rel/x"), QDir::currentPath() + "/rel/x");
}

TEST(SysFiles, TestsCopyDeleteAndSize)
{
    const QString dir = fresh("files");
    writeFile(dir + "/a.txt", "hello");
    writeFile(dir + "/b.txt", "other");
    EXPECT_TRUE(fileExists(dir + "/a.txt"));
    EXPECT_FALSE(fileExists(dir));
    EXPECT_TRUE(directoryExists(dir));
    EXPECT_FALSE(directoryExists(""));
    EXPECT_EQ(fileSize(dir + "/a.txt"), 5);
    EXPECT_EQ(fileSize(dir + "/missing"), 0);

    EXPECT_FALSE(copyFile(dir + "/a.txt", dir + "/b.txt", true));
    EXPECT_EQ(readFileText(dir + "/b.txt"), QStringLiteral("other"));
    EXPECT_TRUE(copyFile(dir + "/a.txt", dir + "/b.txt", false));
    EXPECT_EQ(readFileText(dir + "/b.txt"), QStringLiteral("hello"));

    EXPECT_TRUE(deleteFile(dir + "/b.txt"));
    EXPECT_FALSE(deleteFile(dir + "/b.txt"));
    EXPECT_FALSE(deleteFile(dir));

    EXPECT_FALSE(forceDirectories(""));
    EXPECT_TRUE(forceDirectories(dir + "/x/y/z/"));
    EXPECT_TRUE(directoryExists(dir + "/x/y/z"));

    writeFile(dir + "/utf8.txt", QString::fromUtf8("中文").toUtf8());
    EXPECT_EQ(readFileText(dir + "/utf8.txt"), QString::fromUtf8("中文"));
    EXPECT_EQ(readFileText(dir + "/missing"), QString());

    ASSERT_TRUE(setReadOnly(dir + "/a.txt", true));
    const QFile::Permissions p = QFile::permissions(dir + "/a.txt");
    EXPECT_TRUE(p & QFile::ReadOwner);
    EXPECT_FALSE(p & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
    ASSERT_TRUE(setReadOnly(dir + "/a.txt", false));
    EXPECT_TRUE(QFile::permissions(dir + "/a.txt") & QFile::WriteOwner);
}

TEST(SysFiles, DeleteDirectoryKeepsWhatLinksPointTo)
{
    const QString outside = fresh("outside");
    writeFile(outside + "/keep.txt", "keep");
    const QString dir = fresh("victim");
    QDir().mkpath(dir + "/sub/.hidden");
    writeFile(dir + "/sub/.hidden/f", "x");
    writeFile(dir + "/ro.txt", "ro");
    QFile::setPermissions(dir + "/ro.txt", QFile::ReadOwner);
    ASSERT_TRUE(QFile::link(outside, dir + "/linkdir"));
    ASSERT_TRUE(QFile::link(outside + "/keep.txt", dir + "/sub/linkfile"));
    ASSERT_TRUE(QFile::link(dir + "/nowhere", dir + "/broken"));

    EXPECT_TRUE(deleteDirectory(dir));
    EXPECT_FALSE(QFileInfo::exists(dir));
    EXPECT_EQ(readFileText(outside + "/keep.txt"), QStringLiteral("keep"));

    // A link given as the folder itself goes, its target stays.
    const QString link = ktest::tempDir() + "/linkToOutside";
    ASSERT_TRUE(QFile::link(outside, link));
    EXPECT_TRUE(deleteDirectory(link + "/"));
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(fileExists(outside + "/keep.txt"));

    EXPECT_TRUE(deleteDirectory(dir + "/never"));
    EXPECT_FALSE(deleteDirectory(""));
}

TEST(SysFiles, SearchesAndListings)
{
    const QString dir = fresh("search");
    QDir().mkpath(dir + "/B/c");
    QDir().mkpath(dir + "/a");
    writeFile(dir + "/Z.txt", "");
    writeFile(dir + "/y.TXT", "");
    writeFile(dir + "/noext", "");
    writeFile(dir + "/a/1.txt", "");
    writeFile(dir + "/B/c/2.txt", "");
    ASSERT_TRUE(QFile::link(dir, dir + "/B/loop")); // a cycle must not hang the search

    QStringList found;
    findFiles(dir, "*.txt", found);
    EXPECT_EQ(found, QStringList({dir + "/y.TXT", dir + "/Z.txt", dir + "/a/1.txt", dir + "/B/c/2.txt"}));
    found.clear();
    findFiles(dir + "/a", "", found);
    EXPECT_EQ(found, QStringList({dir + "/a/1.txt"}));

    QStringList names{"kept"};
    listFiles(dir, names, QString());
    EXPECT_EQ(names, QStringList({"kept", "noext", "y.TXT", "Z.txt"}));
    names.clear();
    listFiles(dir, QStringList{""}, names, true);
    EXPECT_EQ(names, QStringList({"a", "B", "noext", "y.TXT", "Z.txt"}));

    QStringList subs{"old"};
    subDirectories(dir, subs);
    EXPECT_EQ(subs, QStringList({"a", "B"}));
}

TEST(SysFiles, TempFileNamesAndStreamCopy)
{
    const QString dir = fresh("temp");
    const QString a = tempFileName("pre", dir);
    const QString b = tempFileName("pre", dir);
    ASSERT_FALSE(a.isEmpty());
    EXPECT_NE(a, b);
    EXPECT_TRUE(QFileInfo(a).fileName().startsWith("pre") && a.endsWith(".tmp"));
    EXPECT_EQ(fileSize(a), 0);
    EXPECT_TRUE(fileExists(a));
    EXPECT_EQ(tempFileName("pre", dir + "/missing/folder"), QString());

    QByteArray src = QByteArray("0123456789").repeated(100), dst;
    QBuffer in(&src), out(&dst);
    in.open(QIODevice::ReadOnly);
    out.open(QIODevice::WriteOnly);
    in.seek(3);
    EXPECT_TRUE(copyStream(&out, &in, 64, 500));
    EXPECT_EQ(dst, src.mid(3, 500));
    EXPECT_FALSE(copyStream(&out, &in, 64, 1000)); // the source runs out
    EXPECT_FALSE(copyStream(&out, &in, 0, 10));
    QBuffer readOnly(&dst);
    readOnly.open(QIODevice::ReadOnly);
    in.seek(0);
    EXPECT_FALSE(copyStream(&readOnly, &in, 64, 10));
}

TEST(SysProcess, RunsProgramWithArgumentsAndNoShell)
{
    const QString dir = fresh("proc");
    const struct { const char *name; QString program; QStringList args; int code; QString out; } cases[] = {
        {"arguments kept whole", "printf", {"[%s]", "a b; echo x"}, 0, "[a b; echo x]"},
        {"exit code", "sh", {"-c", "exit 3"}, 3, ""},
        {"working folder", "pwd", {}, 0, QDir(dir).canonicalPath() + "\n"},
        {"GBK output", "printf", {"\\xd6\\xd0"}, 0, QString::fromUtf8("中")},
        {"cannot start", "/nonexistent/program", {}, -2, ""},
        {"crash", "sh", {"-c", "kill -SEGV $$"}, -1, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int code = 99;
        EXPECT_EQ(runProcess(c.program, c.args, dir, code), c.out);
        EXPECT_EQ(code, c.code);
    }
}

TEST(SysMachine, FactsAndFolders)
{
    EXPECT_TRUE(exeName().endsWith("/foundation_tests"));
    EXPECT_EQ(exePathWithDelim(), exePath() + "/");
    EXPECT_TRUE(directoryExists(exePath()));
    EXPECT_FALSE(isLibrary());
    EXPECT_EQ(currentPath(), QDir::currentPath());
    EXPECT_GE(processorCount(), 1);
    EXPECT_GT(availablePhysicalMemory(), 0);
    EXPECT_GE(memoryLoad(), 0);
    EXPECT_LE(memoryLoad(), 100);
    EXPECT_FALSE(computerName().isEmpty());

    qputenv("KTB_TEST_VAR", QString::fromUtf8("值").toUtf8());
    EXPECT_EQ(environmentVariable("KTB_TEST_VAR"), QString::fromUtf8("值"));
    EXPECT_EQ(environmentVariable("KTB_TEST_UNSET_VAR"), QString());
    qputenv("USERNAME", "someone");
    EXPECT_EQ(userName(), QStringLiteral("someone"));

    // Framed by a clock of the test's own: what it reports lies within what passed around it,
    // whatever the machine's speed.
    QElapsedTimer around;
    around.start();
    const qint64 start = performanceCounter();
    const double reported = elapsedMilliseconds(start);
    const qint64 framed = around.elapsed();
    EXPECT_GE(reported, 0.0);                  // no time bound: a monotonic clock never runs back
    EXPECT_LE(reported, double(framed) + 1.0); // no time bound: the test's clock frames it (whole ms)

    for (const QString &p : {getAppDataPath(), getCommonDocumentsPath(), getDocumentsPath(), specialFolderPath(0)})
        EXPECT_TRUE(p.endsWith("/") && !p.contains('\\')) << p.toStdString();
    EXPECT_EQ(specialFolderPath(9999), QString());
}

TEST(SysMachine, RegistryValuesFromSettings)
{
    const QString config = fresh("config");
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    {
        QSettings s(config + "/Bexmoor/registry.ini", QSettings::IniFormat);
        s.setValue("HKEY_CURRENT_USER/Software/Prod/InstallDir", "C:\\Prod\\Bin");
        s.setValue("HKEY_CURRENT_USER/Software/Prod/Slashed", "/opt/prod/");
    }
    const QString key = "HKEY_CURRENT_USER\\Software\\Prod";
    EXPECT_EQ(registryPath(key, "InstallDir"), QStringLiteral("C:/Prod/Bin/"));
    EXPECT_EQ(registryPath(key, "Slashed"), QStringLiteral("/opt/prod/"));
    EXPECT_EQ(registryPath(key, "Missing"), QString());
}

} // namespace ksysfuncs_test
