// The class-group and method-group files: made from the built-in tables and the registered
// pairs, kept when edited, reread after an edit, refused whole when unreadable, and removed by
// the last engine of their folder.
#include "katclassgroup.h"
#include "ktestsupport.h"
#include "katregistry.h"
#include "kattestapp.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class KGroupTestEdit : public QLineEdit {
    Q_OBJECT
};

namespace katclassgroup_test {

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

TEST(KatClassGroupFiles, MadeKeptEditedAndAsked)
{
    kattest::initApplication();
    // The adapter table registers its class groups when it is first filled; fill it here, so the
    // counts below are the running engine's whichever test of the program came first.
    ASSERT_FALSE(kat::findAdapterRegistrations().isEmpty());
    kat::registerClassGroups(QStringLiteral("PageControl:Qtitan::RibbonBar;no colon here;;Grid:KGroupGrid"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("KATEngine.classgroup.ini"));
    {
        KATIniClassGroup fresh(path);
        fresh.reload();
        ASSERT_TRUE(QFileInfo::exists(path));
        EXPECT_EQ(fresh.sections().first(), QStringLiteral("Button"));
        EXPECT_TRUE(fresh.contains(QStringLiteral("grid"), QStringLiteral("qgridlayout")));
        EXPECT_TRUE(fresh.contains(QStringLiteral("PageControl"), QStringLiteral("Qtitan::RibbonBar")));
        EXPECT_TRUE(fresh.contains(QStringLiteral("Grid"), QStringLiteral("KGroupGrid")));
        EXPECT_EQ(fresh.keys(QStringLiteral("Edit")).size(), 16);
        EXPECT_EQ(fresh.keys(QStringLiteral("Form")).size(), 9);
    }
    EXPECT_FALSE(QFileInfo::exists(path)) << "no other engine of the folder runs";

    writeAll(path, "[Button]\nKMyButton=\n\n[Custom]\nKThing=\n");
    KATIniClassGroup edited(path);
    edited.reload();
    EXPECT_TRUE(edited.contains(QStringLiteral("custom"), QStringLiteral("KThing")));
    EXPECT_FALSE(edited.contains(QStringLiteral("Button"), QStringLiteral("QPushButton"))) << "an edited file is kept";
    EXPECT_TRUE(edited.contains(QStringLiteral("Grid"), QStringLiteral("KGroupGrid"))) << "and gains the pairs";

    QPushButton button;
    KGroupTestEdit edit;
    QDialog dialog;
    QWidget child(&dialog);
    KATIniClassGroup table(dir.filePath(QStringLiteral("other.ini")));
    table.reload();
    struct Case {
        const char *kind;
        QObject *object;
        bool belongs;
    };
    const Case cases[] = {
        {"Button", &button, true}, {"button", &button, true}, {"Edit", &edit, true}, {"Edit", &button, false},
        {"form", &button, true}, {"Form", &child, false}, {"Form", &dialog, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(table.belongsTo(QLatin1String(c.kind), QLatin1String(c.object->metaObject()->className()), c.object), c.belongs)
            << c.kind << " " << c.object->metaObject()->className();

    // An edit made while running counts at the next lookup.
    EXPECT_FALSE(table.belongsTo(QStringLiteral("Label"), QStringLiteral("QPushButton"), &button));
    QByteArray text = readAll(table.path());
    text.replace("[Label]\n", "[Label]\nqpushbutton=\n");
    writeAll(table.path(), text);
    EXPECT_TRUE(table.belongsTo(QStringLiteral("Label"), QStringLiteral("QPushButton"), &button));
}

TEST(KatClassGroupFiles, UnreadableFilesLeaveTheBuiltInTable)
{
    kattest::initApplication();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("g.ini"));
    const QByteArray bad[] = {
        QByteArray("[Button]\nKOnly=\n[cut"),
        QByteArray("[Button]\nno equals sign\n"),
        QByteArray("key=\n[Button]\n"),
        QByteArray(KATGroupClassFile::kMaxFileSize + 1, 'x'),
    };
    for (const QByteArray &data : bad) {
        writeAll(path, data);
        KATIniClassGroup group(path);
        group.reload();
        EXPECT_TRUE(group.contains(QStringLiteral("Button"), QStringLiteral("QPushButton"))) << data.left(30).constData();
        EXPECT_FALSE(group.contains(QStringLiteral("Button"), QStringLiteral("KOnly")));
        EXPECT_EQ(readAll(path), data) << "a file that was not read is not overwritten";
    }

    // A folder that cannot be written keeps the tables in memory.
    KATCheckEnabledMethodGroup memory(QStringLiteral("/proc/no-such-folder/KATEngine.methodgroup.ini"));
    memory.reload();
    EXPECT_TRUE(memory.contains(QStringLiteral("treeview"), QStringLiteral("dblclick")));
    EXPECT_FALSE(memory.contains(QStringLiteral("Button"), QStringLiteral("checked")));
}

TEST(KatClassGroupFiles, TheLastEngineOfAFolderRemovesTheFiles)
{
    kattest::initApplication();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("KATEngine.methodgroup.ini"));
    QProcess other;
    QByteArray name = kat::folderLockName(dir.path(), 0);
    name.chop(1);
    other.start(KAT_LOCKHOLDER, {QString::fromLatin1(name + "%p")});
    ASSERT_TRUE(other.waitForStarted(ktest::kEventWaitMs));
    while (!other.canReadLine() && other.waitForReadyRead(ktest::kEventWaitMs)) {
    }
    ASSERT_EQ(other.readLine().trimmed(), "held");

    std::unique_ptr<KATCheckEnabledMethodGroup> group(new KATCheckEnabledMethodGroup(path));
    group->reload();
    group.reset();
    EXPECT_TRUE(QFileInfo::exists(path)) << "another engine of the folder still uses it";

    other.closeWriteChannel();
    ASSERT_TRUE(other.waitForFinished(ktest::kEventWaitMs));
    group.reset(new KATCheckEnabledMethodGroup(path));
    group->reload();
    group.reset();
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(KatClassGroupFiles, InterfacesByName)
{
    kat::registerBuiltInInterfaces();
    EXPECT_EQ(kat::interfaceMetaObjectByName(QStringLiteral("IGrid"))->className(), QByteArray("IGrid"));
    EXPECT_EQ(kat::interfaceMetaObjectByName(QStringLiteral("igrid")), nullptr);
    EXPECT_FALSE(kat::registerInterface(kat::interfaceMetaObjectByName(QStringLiteral("IEdit"))));
}

} // namespace

} // namespace katclassgroup_test

#include "katclassgroup_test.moc"
