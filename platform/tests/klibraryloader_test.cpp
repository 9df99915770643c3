#include "lib/klibraryloader.h"
#include "lib/klibraryname.h"
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace klibraryloader_test {

TEST(LibraryName, MapsSpecNames)
{
    const char *cases[][2] = {
        {"KTBEngine.dll", "libKTBEngine.so"},
        {"Calculator\\Numa.dll", "Calculator/libNuma.so"},
        {"/XMLParser/XML2KTBTool.dll", "/XMLParser/libXML2KTBTool.so"},
        {"lib\\libConfig.dll", "lib/libConfig.so"},
        {"LibTaxReform.dll", "libLibTaxReform.so"},
    };
    for (auto &c : cases)
        EXPECT_EQ(klib::platformLibraryName(QString::fromLatin1(c[0])), QString::fromLatin1(c[1])) << c[0];
}

TEST(LibraryLoader, LoadsByAbsolutePathBelowTheFolder)
{
    const QString folder = klib::programFolder();
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/platform_tests"))) << qPrintable(folder);
    EXPECT_EQ(klib::libraryPath(folder, QStringLiteral("/XMLParser/XML2KTBTool.dll")),
              folder + QStringLiteral("/XMLParser/libXML2KTBTool.so"));

    QString error;
    std::unique_ptr<QLibrary> numa = klib::loadLibrary(folder, QStringLiteral("Calculator\\Numa.dll"), &error);
    ASSERT_TRUE(numa) << qPrintable(error);
    EXPECT_TRUE(numa->isLoaded());
    EXPECT_EQ(numa->fileName(), folder + QStringLiteral("/Calculator/libNuma.so"));
    EXPECT_TRUE(error.isEmpty());
    numa->unload();
}

TEST(LibraryLoader, MissingFileNamesThePathAndNeverSearches)
{
    // A library of that name in the current folder must not be picked up.
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(klib::programFolder() + QStringLiteral("/Calculator"));
    QString error;
    std::unique_ptr<QLibrary> lib = klib::loadLibrary(QStringLiteral("/nonexistent/folder"), QStringLiteral("Numa.dll"), &error);
    QDir::setCurrent(cwd);
    EXPECT_FALSE(lib);
    EXPECT_TRUE(error.contains(QStringLiteral("/nonexistent/folder/libNuma.so"))) << qPrintable(error);
    EXPECT_TRUE(error.contains(QStringLiteral("no such file"))) << qPrintable(error);

    // A file that is no library gives the loader's reason.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Calculator")));
    const QString bogus = dir.path() + QStringLiteral("/Calculator/libBogus.so");
    QFile f(bogus);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a library");
    f.close();
    lib = klib::loadLibrary(dir.path(), QStringLiteral("Calculator\\Bogus.dll"), &error);
    EXPECT_FALSE(lib);
    EXPECT_TRUE(error.contains(bogus)) << qPrintable(error);
}

} // namespace klibraryloader_test
