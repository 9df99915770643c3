// The custom-function register over logging plug-ins copied into a folder of the test's own,
// with the real expression engine of the report engine.
#include "krtcustomfuncregister.h"
#include "krtengineloader.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace krtfuncregister_test {

// The folder macro is a string literal joined at compile time; variant "a" gives the file
// libkrttestfuncplugin_a.so in it.
QString pluginFile(const char *variant)
{
    return QStringLiteral(KRT_TEST_PLUGIN_DIR "/libkrttestfuncplugin_%1.so").arg(QLatin1String(variant));
}

// Global because a Qt message handler is a plain function without a context argument. runRegister
// clears it before each run and copies it afterwards.
QStringList g_warnings;
void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtWarningMsg)
        g_warnings << text;
}

// The two logs are the shared variable read at two moments. The second is not reset in between, so
// it begins with the first. A count of -1 matches no expected value if it was never filled in.
struct RegisterRun {
    QByteArray afterConstruction, afterDestruction;
    int listed = -1;
    QStringList warnings;
};

// Copies the plug-ins into a fresh folder, writes the list (none when null), and runs a
// register over it from construction to destruction.
RegisterRun runRegister(const char *list, const KXPEngine &engine)
{
    RegisterRun run;
    QTemporaryDir dir;
    EXPECT_TRUE(dir.isValid());
    for (const char *v : {"a", "b", "noregister"})
        EXPECT_TRUE(QFile::copy(pluginFile(v), dir.filePath(QStringLiteral("lib%1.so").arg(QLatin1String(v)))));
    // The link's name lies inside the folder while its target lies outside, so a check of the name
    // alone would accept it.
    EXPECT_TRUE(QFile::link(pluginFile("a"), dir.filePath(QStringLiteral("liblinked.so"))));
    if (list) {
        QFile f(dir.filePath(QStringLiteral("KRTKXPExtension.xml")));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The temporary folder's name is known only at run time, so the relative path leading out
        // of it is put in here.
        f.write(QByteArray(list).replace("@OUTSIDE@", QDir(dir.path()).relativeFilePath(pluginFile("a")).toUtf8()));
    }
    // The plug-ins append to this variable, so it must be emptied before each run or the calls of
    // earlier rows would remain.
    qputenv("KRT_TEST_PLUGIN_CALLS", QByteArray());
    g_warnings.clear();
    // Installed just around the register's life, so that warnings from the set-up are not counted.
    const QtMessageHandler old = qInstallMessageHandler(collectWarnings);
    {
        // The inner scope ends the register's life, and with it the unregistering, before the log
        // is read again and the folder is removed.
        CKRTCustomFuncRegister reg(engine, dir.path());
        run.afterConstruction = qgetenv("KRT_TEST_PLUGIN_CALLS");
        run.listed = reg.libraryPaths().size();
    }
    qInstallMessageHandler(old);
    run.afterDestruction = qgetenv("KRT_TEST_PLUGIN_CALLS");
    run.warnings = g_warnings;
    qunsetenv("KRT_TEST_PLUGIN_CALLS");
    return run;
}

// Each call logs the plug-in's name, a sign and a space, and an empty engine handle would log
// "(null) " instead of the space. Comparing the whole text therefore checks order, number of calls
// and the handle at once.
TEST(KrtFuncRegister, ListedLibrariesRegisterAndUnregisterInListOrder)
{
    const KXPEngine engine = krtEngine(QString()).getKXPEngine();
    ASSERT_FALSE(engine.isNull());
    // In the row with other files' names, "b.dll" is found as libb.so, while the entry without a
    // name and the missing libnone.so drop out silently: three entries, one listed, no warning. A
    // library without Register is still listed and still gets its UnRegister call.
    struct Case {
        const char *name;
        const char *list;
        // The second text is the whole log after destruction, registrations included: "a+ b+ "
        // grows to "a+ b+ a- b- ".
        const char *registered, *unregistered;
        int listed;
        const char *warning; // a text the one warning holds; none expected when null
    } cases[] = {
        {"both spellings, and a longer tag skipped",
         "<L><Extension FileName='liba.so'/><EXTENSION FileName='libb.so'/><Extensions FileName='libnoregister.so'/></L>",
         "a+ b+ ", "a+ b+ a- b- ", 2, nullptr},
        {"no Register, still listed", "<L><Extension FileName='libnoregister.so'/></L>", "", "noregister- ", 1,
         nullptr},
        {"the same file twice", "<L><Extension FileName='liba.so'/><extension FileName='liba.so'/></L>", "a+ a+ ",
         "a+ a+ a- a- ", 2, nullptr},
        {"list order, not reversed", "<L><Extension FileName='libb.so'/><Extension FileName='liba.so'/></L>",
         "b+ a+ ", "b+ a+ b- a- ", 2, nullptr},
        {"no list", nullptr, "", "", 0, nullptr},
        {"other files' names", "<L><Extension FileName='b.dll'/><Extension/><Extension FileName='libnone.so'/></L>",
         "b+ ", "b+ b- ", 1, nullptr},
        {"a name leading out of the folder", "<L><Extension FileName='@OUTSIDE@'/></L>", "", "", 0, "outside"},
        {"a link leading out of the folder", "<L><Extension FileName='liblinked.so'/></L>", "", "", 0, "outside"},
        {"an absolute name", "<L><Extension FileName='" KRT_TEST_PLUGIN_DIR "/libkrttestfuncplugin_a.so'/></L>", "", "",
         0, "outside"},
        {"a cut list", "<L><Extension FileName='liba.so'/>", "", "", 0, "KRTKXPExtension.xml"},
    };
    for (const Case &c : cases) {
        const RegisterRun run = runRegister(c.list, engine);
        EXPECT_EQ(run.afterConstruction, QByteArray(c.registered)) << c.name;
        EXPECT_EQ(run.afterDestruction, QByteArray(c.unregistered)) << c.name;
        EXPECT_EQ(run.listed, c.listed) << c.name;
        if (c.warning) {
            // Must stop the test on failure, as the next line reads the first warning.
            ASSERT_EQ(run.warnings.size(), 1) << c.name;
            EXPECT_TRUE(run.warnings[0].contains(QLatin1String(c.warning))) << c.name << " " << qPrintable(run.warnings[0]);
        } else {
            EXPECT_EQ(run.warnings, QStringList()) << c.name;
        }
    }
}

// Calls the list reader directly, so no register is built.
TEST(KrtFuncRegister, BadListsGiveNoLibraries)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::copy(pluginFile("a"), dir.filePath(QStringLiteral("liba.so"))));
    const QByteArray entry("<Extension FileName='liba.so'/>");
    // An error discards entries already read: the cut list has a complete entry, yet gives 0. An
    // overlong name is no error; it names no library, and the valid entry after it still counts,
    // giving 1. Entries count only as direct children of the root, so one inside G gives 0 without
    // an error.
    struct Case {
        const char *name;
        QByteArray document;
        int listed;
        bool error;
    } cases[] = {
        {"empty", QByteArray(), 0, true},
        {"not XML", QByteArray("Extension FileName=liba.so"), 0, true},
        {"cut", "<L>" + entry, 0, true},
        {"huge attribute", "<L><Extension FileName='" + QByteArray(300000, 'x') + "'/>" + entry + "</L>", 1, false},
        {"nested deep", QByteArray("<a>").repeated(100000) + entry + QByteArray("</a>").repeated(100000), 0, true},
        {"entry below the children", "<L><G>" + entry + "</G></L>", 0, false},
        {"well formed", "<L>" + entry + "</L>", 1, false},
    };
    for (const Case &c : cases) {
        // Fresh for each row, so that a message from one document cannot pass for that of the
        // next.
        QString error;
        EXPECT_EQ(CKRTCustomFuncRegister::readFuncNameFromXml(c.document, dir.path(), &error).size(), c.listed)
            << c.name;
        EXPECT_EQ(!error.isEmpty(), c.error) << c.name << " " << qPrintable(error);
    }
}

} // namespace krtfuncregister_test
