// The tool kit's commands as a client sends them, and the limits on what they may touch.
#include "katclassgroup.h"
#include "ktestsupport.h"
#include "katprobe_test.h"
#include "kattoolkit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <QWidget>

#include <gtest/gtest.h>

namespace kattoolkit_test {

namespace {

kat::TestReply toolkit(const QString &command)
{
    return katprobe_test::request(QStringLiteral("?toolkit$") + command);
}

void writeReadOnly(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner));
}

// Sets the roots for one test and takes the setting away again.
struct Roots {
    explicit Roots(const QByteArray &roots) { qputenv("KAT_FOLDER_ROOTS", roots); }
    ~Roots() { qunsetenv("KAT_FOLDER_ROOTS"); }
};

TEST(KatToolKitCommands, WindowNamesAndVersionAndFixedReplies)
{
    katprobe_test::ensureRegistered();
    QWidget a;
    a.setWindowTitle(QStringLiteral("A"));
    QWidget b;
    b.setWindowTitle(QStringLiteral("B"));
    QWidget untitled;
    QWidget hidden;
    hidden.setWindowTitle(QStringLiteral("Hidden"));
    hidden.winId();
    a.show();
    b.show();
    untitled.show();
    EXPECT_EQ(toolkit(QStringLiteral("getWindowName()")).body, QStringLiteral("A;B;"));

    {
        // The program was started by its bare name from its own folder: a link to it stands
        // in for that folder, so that nothing is written beside the program.
        katprobe_test::WorkFolder folder;
        ASSERT_TRUE(QFile::link(QCoreApplication::applicationFilePath(), folder.path() + QStringLiteral("/kat_tests")));
        const kat::TestReply plain = toolkit(QStringLiteral("getVersion()"));
        EXPECT_EQ(plain.returnCode, 211);
        EXPECT_EQ(plain.body, QStringLiteral("3.77"));
        EXPECT_EQ(toolkit(QStringLiteral("getVersion(other.exe)")).body, plain.body);
    }
    EXPECT_EQ(toolkit(QStringLiteral("getExePath()")).body, QCoreApplication::applicationDirPath());

    const kat::TestReply chDir = toolkit(QStringLiteral("chDir(/tmp)"));
    EXPECT_EQ(chDir.returnCode, 517);
    EXPECT_EQ(chDir.body, QStringLiteral("方法没有实现"));
    EXPECT_EQ(toolkit(QStringLiteral("shortCutKey(ctrl,s)")).body, QStringLiteral("methodctrls"));
    katprobe_test::WorkFolder folder;
    EXPECT_EQ(toolkit(QStringLiteral("executeCmd(touch made)")).returnCode, 212);
    EXPECT_FALSE(QFile::exists(folder.path() + QStringLiteral("/made")));

    EXPECT_EQ(toolkit(QStringLiteral("closeWindow(Nope)")).returnCode, 212);
    EXPECT_TRUE(a.isVisible());
    EXPECT_EQ(toolkit(QStringLiteral("closeWindow(A)")).returnCode, 212);
    EXPECT_FALSE(a.isVisible());
    EXPECT_TRUE(b.isVisible());
}

TEST(KatToolKitCommands, ControlListingShowsEveryCommandWithItsTypes)
{
    katprobe_test::ensureRegistered();
    kat::registerInterface(&IPaper::staticMetaObject);
    kat::registerInterface(katprobe_test::probeInterface());
    const QString listing =
        kat::controlInfoListing({QStringLiteral("Paper"), QStringLiteral("ToolKit"), QStringLiteral("Nope"),
                                 QStringLiteral("KatProbe")});
    const QString paper = QStringLiteral(
        "---\r\npaper:\r\n  find:\r\n  - Boolean\r\n  rightclick:\r\n  - \r\n  dbclick:\r\n  - \r\n  active:\r\n  - "
        "\r\n  sendkey:\r\n  - - strACAKey\r\n    - string\r\n  - \r\n  sendwheel:\r\n  - - delta\r\n    - Integer\r\n"
        "  - \r\n  enabled:\r\n  - Boolean\r\n\r\ntoolkit:");
    EXPECT_TRUE(listing.startsWith(paper)) << qPrintable(listing.left(600));
    EXPECT_TRUE(listing.contains(QStringLiteral("\r\n  getversion:\r\n  - - strAFileName\r\n    - string\r\n  - string"
                                                "\r\n  getversion:\r\n  - string\r\n")));
    EXPECT_TRUE(listing.contains(QStringLiteral("\r\n  setmousepos:\r\n  - - nX\r\n    - Integer\r\n  - - nY\r\n")));
    // A kind without an interface lists nothing; type names inside parameter names stay.
    EXPECT_TRUE(listing.contains(QStringLiteral("\r\nnope:\r\nkatprobe:")));
    EXPECT_TRUE(listing.contains(QStringLiteral("\r\n  takepoint:\r\n  - - pointIndex\r\n    - Integer\r\n  - string")));
    EXPECT_TRUE(listing.contains(QStringLiteral("\r\n    - double\r\n")));

    const kat::TestReply reply = toolkit(QStringLiteral("canUseControlInfos()"));
    EXPECT_EQ(reply.returnCode, 211);
    EXPECT_TRUE(reply.body.startsWith(QStringLiteral("---\r\n")));
    EXPECT_TRUE(reply.body.contains(QStringLiteral("\r\ntoolkit:\r\n  setmousepos:")));
}

TEST(KatToolKitCommands, FoldersAreMadeAndRemovedBelowTheRootsOnly)
{
    katprobe_test::ensureRegistered();
    QTemporaryDir root;
    QTemporaryDir outside;
    const Roots roots(QFile::encodeName(root.path()));
    const QString tree = root.path() + QStringLiteral("/tree");
    ASSERT_TRUE(QDir().mkpath(tree + QStringLiteral("/sub")));
    writeReadOnly(tree + QStringLiteral("/a.txt"));
    writeReadOnly(tree + QStringLiteral("/sub/b.txt"));
    writeReadOnly(outside.path() + QStringLiteral("/keep.txt"));
    ASSERT_TRUE(QFile::link(outside.path(), tree + QStringLiteral("/link")));

    EXPECT_EQ(toolkit(QStringLiteral("deleteFolder(%1)").arg(tree)).returnCode, 212);
    EXPECT_FALSE(QFileInfo::exists(tree));
    // The link went, not what it pointed at.
    EXPECT_TRUE(QFile::exists(outside.path() + QStringLiteral("/keep.txt")));
    EXPECT_EQ(QFile::permissions(outside.path() + QStringLiteral("/keep.txt")) & QFile::WriteOwner, 0);

    const QString nested = root.path() + QStringLiteral("/x/y/z");
    EXPECT_EQ(toolkit(QStringLiteral("createFolder(%1)").arg(nested)).returnCode, 212);
    EXPECT_TRUE(QFileInfo(nested).isDir());
    EXPECT_EQ(toolkit(QStringLiteral("createFolder(%1)").arg(nested)).returnCode, 212);

    const QString refusedTexts[][2] = {
        {QStringLiteral("deleteFolder"), outside.path()},
        {QStringLiteral("deleteFolder"), root.path()},
        {QStringLiteral("deleteFolder"), root.path() + QStringLiteral("/../") + QFileInfo(outside.path()).fileName()},
        {QStringLiteral("createFolder"), outside.path() + QStringLiteral("/new")},
        {QStringLiteral("deleteFolder"), QString()},
    };
    for (const auto &refused : refusedTexts) {
        SCOPED_TRACE(qPrintable(refused[0] + QLatin1Char(' ') + refused[1]));
        const kat::TestReply reply = toolkit(refused[0] + QLatin1Char('(') + refused[1] + QLatin1Char(')'));
        EXPECT_EQ(reply.returnCode, 517);
        EXPECT_EQ(reply.body, QStringLiteral("%1: the folder is not below an allowed folder").arg(refused[0]));
    }
    EXPECT_TRUE(QFile::exists(outside.path() + QStringLiteral("/keep.txt")));
    EXPECT_FALSE(QFileInfo::exists(outside.path() + QStringLiteral("/new")));
    // A link below a root that leads outside is no way out for a new folder.
    ASSERT_TRUE(QFile::link(outside.path(), root.path() + QStringLiteral("/out")));
    EXPECT_EQ(toolkit(QStringLiteral("createFolder(%1/out/made)").arg(root.path())).returnCode, 517);
    EXPECT_FALSE(QFileInfo::exists(outside.path() + QStringLiteral("/made")));
}

// The log is readable by anyone who can read the program's folder: a refused folder's path, which
// may name the user's own files, stays out of it.
TEST(KatLogRotation, RefusedFolderCommandsLeaveTheirPathsOutOfTheLog)
{
    katprobe_test::ensureRegistered();
    katprobe_test::WorkFolder folder;
    QTemporaryDir root;
    const Roots roots(QFile::encodeName(root.path()));
    const QString secret = QStringLiteral("/tmp/private-%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    for (const QString &command : {QStringLiteral("deleteFolder"), QStringLiteral("createFolder")}) {
        const kat::TestReply reply = toolkit(command + QLatin1Char('(') + secret + QLatin1Char(')'));
        EXPECT_EQ(reply.returnCode, 517) << qPrintable(command);
        EXPECT_FALSE(reply.body.contains(secret)) << qPrintable(reply.body);
    }
    const QString log = folder.logText();
    EXPECT_TRUE(log.contains(QStringLiteral("createFolder: the folder is not below an allowed folder"))) << qPrintable(log);
    EXPECT_FALSE(log.contains(QStringLiteral("private-"))) << qPrintable(log);
}

TEST(KatToolKitCommands, KillProcessEndsEveryInstanceOfTheName)
{
    katprobe_test::ensureRegistered();
    QTemporaryDir dir;
    // A name of its own, so that nothing else on the machine answers to it.
    const QString name = QStringLiteral("katsleep") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    const QString program = dir.filePath(name);
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), program));
    QProcess first;
    QProcess second;
    first.start(program, {QStringLiteral("600")});
    second.start(program, {QStringLiteral("600")});
    ASSERT_TRUE(first.waitForStarted(ktest::kEventWaitMs));
    ASSERT_TRUE(second.waitForStarted(ktest::kEventWaitMs));
    EXPECT_EQ(toolkit(QStringLiteral("killProcess(%1)").arg(name)).returnCode, 212);
    // The request's own event loop may have seen them end already.
    for (QProcess *process : {&first, &second})
        EXPECT_TRUE(process->state() == QProcess::NotRunning || process->waitForFinished(ktest::kEventWaitMs));
    EXPECT_EQ(first.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(second.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(toolkit(QStringLiteral("killProcess(%1)").arg(name)).returnCode, 212);
}

} // namespace

} // namespace kattoolkit_test
