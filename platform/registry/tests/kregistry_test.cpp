#include "kautostart.h"
#include "kregistry.h"
#include "ktestsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kregistry_test {

namespace {

// A configuration folder of the test's own.
QString freshConfig(const char *name)
{
    const QString folder = ktest::tempDir() + QLatin1Char('/') + QLatin1String(name);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    qputenv("XDG_CONFIG_HOME", folder.toUtf8());
    return folder;
}

bool haveGlib()
{
    QProcess python;
    python.start("/usr/bin/python3", {"-c", "from gi.repository import Gio, GLib"});
    return python.waitForFinished(ktest::kEventWaitMs) && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0;
}

// The command a desktop session runs for an entry, as GLib reads it.
QStringList glibCommand(const QString &file)
{
    const char *script =
        "import sys\n"
        "from gi.repository import Gio, GLib\n"
        "info = Gio.DesktopAppInfo.new_from_filename(sys.argv[1])\n"
        "ok, argv = GLib.shell_parse_argv(info.get_commandline().replace('%%', '%'))\n"
        "sys.stdout.buffer.write('\\0'.join(argv).encode('utf-8'))\n";
    QProcess python;
    python.start("/usr/bin/python3", {"-c", script, file});
    if (!python.waitForFinished(ktest::kEventWaitMs) || python.exitCode() != 0)
        return {QStringLiteral("<GLib refused the entry>")};
    QStringList argv;
    for (const QByteArray &word : python.readAllStandardOutput().split('\0'))
        argv << QString::fromUtf8(word);
    return argv;
}

// An executable file (GLib takes only entries whose program exists).
QString program(const QString &root, const QString &relative)
{
    const QString path = root + relative;
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

TEST(Registry, KeyPathsWithEitherSeparatorAndTheEngineReadTheSameFile)
{
    const QString config = freshConfig("reg");
    EXPECT_EQ(kreg::registryFile(), config + "/Bexmoor/registry.ini");
    EXPECT_EQ(kreg::settingsKey("HKEY_CURRENT_USER\\Software\\X", "v"), "HKEY_CURRENT_USER/Software/X/v");
    EXPECT_EQ(kreg::settingsKey("HKEY_CURRENT_USER\\Software\\X\\", ""), "HKEY_CURRENT_USER/Software/X/Default");

    ASSERT_TRUE(kreg::setValue("HKEY_CURRENT_USER\\Software\\X", "Path", "C:\\Prod"));
    EXPECT_EQ(kreg::value("HKEY_CURRENT_USER\\Software\\X", "Path").toString(), "C:\\Prod");
    EXPECT_EQ(kreg::value("HKEY_CURRENT_USER/Software/X", "Path").toString(), "C:\\Prod");
    EXPECT_TRUE(kreg::contains("HKEY_CURRENT_USER//Software\\X", "Path"));
    // The roots are the top groups of the ini file.
    QSettings raw(kreg::registryFile(), QSettings::IniFormat);
    EXPECT_EQ(raw.childGroups(), QStringList{"HKEY_CURRENT_USER"});

    // A value and a sub-key of the same name are different things.
    ASSERT_TRUE(kreg::setValue("HKEY_CURRENT_USER\\Software\\X\\Path", "Inner", 7));
    ASSERT_TRUE(kreg::removeValue("HKEY_CURRENT_USER\\Software\\X", "Path"));
    EXPECT_FALSE(kreg::contains("HKEY_CURRENT_USER\\Software\\X", "Path"));
    EXPECT_EQ(kreg::value("HKEY_CURRENT_USER\\Software\\X\\Path", "Inner").toInt(), 7);

    ASSERT_TRUE(kreg::setValue("HKEY_CURRENT_USER\\Software\\Y", "Kept", 1));
    ASSERT_TRUE(kreg::removeKey("HKEY_CURRENT_USER\\Software\\X"));
    EXPECT_FALSE(kreg::contains("HKEY_CURRENT_USER\\Software\\X\\Path", "Inner"));
    EXPECT_TRUE(kreg::contains("HKEY_CURRENT_USER\\Software\\Y", "Kept"));
}

TEST(Registry, AFileWithASerialisedObjectIsNotReadNorWritten)
{
    freshConfig("reg-serialised");
    // A text that starts like a serialised object is the program's own and reads back.
    ASSERT_TRUE(kreg::setValue("HKEY_CURRENT_USER\\Software\\X", "Odd", QStringLiteral("@Variant(\\0)")));
    EXPECT_EQ(kreg::value("HKEY_CURRENT_USER\\Software\\X", "Odd").toString(), QStringLiteral("@Variant(\\0)"));
    // A serialised list whose count is all of memory, as another writer could leave it.
    QFile file(kreg::registryFile());
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("[HKEY_LOCAL_MACHINE]\nSoftware\\Version=@Variant(\\0\\0\\0\\812\\0\\0\\5)\n");
    file.close();
    const QByteArray before = [] {
        QFile f(kreg::registryFile());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    EXPECT_EQ(kreg::value("HKEY_CURRENT_USER\\Software\\X", "Odd", 5).toInt(), 5);
    EXPECT_FALSE(kreg::contains("HKEY_LOCAL_MACHINE\\Software", "Version"));
    EXPECT_FALSE(kreg::setValue("HKEY_CURRENT_USER\\Software\\X", "Path", "C:\\Prod"));
    EXPECT_FALSE(kreg::removeValue("HKEY_CURRENT_USER\\Software\\X", "Odd"));
    EXPECT_FALSE(kreg::removeKey("HKEY_CURRENT_USER\\Software\\X"));
    QFile after(kreg::registryFile());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}

TEST(AutoStart, EntriesRoundTripThroughExecAsADesktopSessionReadsThem)
{
    const QString config = freshConfig("autostart");
    const bool glib = haveGlib();
    struct Case {
        const char *name;
        QString program;
        QStringList arguments;
        const char *exec; // the Exec line as written, when it matters
    };
    const Case cases[] = {
        {"searcher", program(config, "/my apps/LocatorLoader"), {"-autorun"}, "\"%1/my apps/LocatorLoader\" -autorun"},
        {"KMXMaind", program(config, "/kmx/KMXMain"), {}, "%1/kmx/KMXMain"},
        {"odd", program(config, "/a\"b/p$x"), {"", "a b", "50%", "back\\slash", "`tick`", "new\nline"}, nullptr},
        {"chinese", program(config, QString::fromUtf8("/造价 罗盘/KMXMain")), {QString::fromUtf8("中文")}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(kreg::setAutoStart(c.name, c.program, c.arguments));
        EXPECT_TRUE(kreg::isAutoStart(c.name));
        const QString file = config + "/autostart/" + c.name + ".desktop";
        ASSERT_TRUE(QFile::exists(file));
        if (c.exec) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QString line = "\nExec=" + QString::fromLatin1(c.exec).arg(config) + '\n';
            EXPECT_TRUE(f.readAll().contains(line.toUtf8())) << line.toStdString();
        }
        const QStringList expected = QStringList{c.program} + c.arguments;
        EXPECT_EQ(kreg::autoStartCommand(c.name), expected);
        if (glib) {
            EXPECT_EQ(glibCommand(file), expected);
        }
    }

    // Removal takes only that entry.
    ASSERT_TRUE(kreg::removeAutoStart("searcher"));
    EXPECT_FALSE(kreg::isAutoStart("searcher"));
    EXPECT_FALSE(QFile::exists(config + "/autostart/searcher.desktop"));
    EXPECT_TRUE(kreg::isAutoStart("KMXMaind"));
    EXPECT_TRUE(kreg::removeAutoStart("searcher"));
    EXPECT_TRUE(kreg::autoStartCommand("searcher").isEmpty());
}

TEST(AutoStart, RefusesNamesOutsideTheFolderAndRelativePrograms)
{
    const QString config = freshConfig("autostart-bad");
    EXPECT_FALSE(kreg::setAutoStart("../evil", "/bin/true"));
    EXPECT_FALSE(kreg::setAutoStart("", "/bin/true"));
    EXPECT_FALSE(kreg::setAutoStart("rel", "bin/true"));
    EXPECT_FALSE(kreg::isAutoStart("../evil"));
    EXPECT_TRUE(QDir(config + "/autostart").entryList(QDir::Files).isEmpty());

    // An entry the desktop hides counts as off.
    QDir().mkpath(config + "/autostart");
    QFile f(config + "/autostart/hidden.desktop");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Desktop Entry]\nType=Application\nExec=/bin/true\nHidden=true\n");
    f.close();
    EXPECT_FALSE(kreg::isAutoStart("hidden"));
}

} // namespace kregistry_test
