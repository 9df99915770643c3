// The first-use guides: the first-use files, the host match and the mask over the host.
#include "kmxdetailtestsupport.h"

#include "comparecentre/detail/kmxcomparebarwidget.h"
#include "comparecentre/detail/kmxcompareindexdetail.h"
#include "comparecentre/detail/kmxcomparemask.h"
// The host header needs the comparison window complete.
#include "kdiffviewtest.h"
#include "kmxhxdbmainwidget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kmxcomparemask_test {

using namespace detailtest;

namespace {

// Points the two globals the guide code reads, application path and config file, at a temporary
// folder, so that each test starts with no setting and an empty KMX folder.
struct Guides : ::testing::Test {
    QTemporaryDir program;
    QString savedAppPath;
    QString savedConfig;

    void SetUp() override
    {
        initApplication();
        savedAppPath = g_strAppPath;
        savedConfig = g_strConfigFileName;
        g_strAppPath = program.path();
        g_strConfigFileName = program.filePath("config.ini");
        // The folder has to exist before write() runs, because opening a QFile for writing does
        // not create missing directories.
        QDir(program.path()).mkdir("KMX");
    }
    void TearDown() override
    {
        // The globals outlive the fixture while the temporary folder goes with it, so later tests
        // must not be left pointing there.
        g_strAppPath = savedAppPath;
        g_strConfigFileName = savedConfig;
    }
    QString path(const QString &name) const { return program.filePath("KMX/" + name); }
    void write(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
    }
    QByteArray read(const QString &name) const
    {
        // A missing file reads as an empty array just as an empty one does, so absence is checked
        // with exists() instead.
        QFile file(path(name));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }
};

QList<KMXCompareMask *> masksOn(QWidget *host)
{
    // Direct children only: a mask parented to some inner widget of the host would not be counted.
    return host->findChildren<KMXCompareMask *>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

TEST_F(Guides, FirstUseFilesAreReadByteForByteAndNeverCreated)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        bool first;
    };
    // The flag holds only when the very first bytes are "first=1"; a byte-order mark or a line
    // break before it shifts them and the answer is false. The mark's literal is split because the
    // "f" of "first" is a hex digit and would otherwise join the \xBF escape.
    const Case cases[] = {
        {"first use", "first=1", true},
        {"first use with more after it", "first=1\r\nsome=thing", true},
        {"used", "first=0", false},
        {"empty", "", false},
        {"byte-order mark", "\xEF\xBB\xBF" "first=1", false},
        {"line break first", "\r\nfirst=1", false},
        {"short", "first=", false},
    };
    for (const Case &c : cases) {
        write("firstUse.ini", c.bytes);
        EXPECT_EQ(KMXCompareMask::isFirstUse("firstUse.ini"), c.first) << c.what;
        // Asking spends nothing.
        EXPECT_EQ(read("firstUse.ini"), c.bytes) << c.what;
    }
    // Three ways of having no readable file follow: the file missing, a directory under its name,
    // and the whole folder gone. Each answers false and creates nothing.
    QFile::remove(path("firstUse.ini"));
    EXPECT_FALSE(KMXCompareMask::isFirstUse("firstUse.ini"));
    EXPECT_FALSE(QFile::exists(path("firstUse.ini")));
    QDir(program.path()).mkdir("KMX/firstUse1.ini");
    EXPECT_FALSE(KMXCompareMask::isFirstUse("firstUse1.ini"));
    EXPECT_TRUE(QFileInfo(path("firstUse1.ini")).isDir());
    QDir(program.filePath("KMX")).removeRecursively();
    EXPECT_FALSE(KMXCompareMask::isFirstUse("firstUse.ini"));
    EXPECT_FALSE(QFileInfo::exists(program.filePath("KMX")));
}

TEST_F(Guides, TheFolderIsASetting)
{
    EXPECT_EQ(KMXCompareMask::firstUseFolder(), program.path() + "/KMX");
    QTemporaryDir elsewhere;
    // The temporary QSettings is destroyed at the end of this statement, which writes the value
    // out before the folder is asked for again.
    QSettings(g_strConfigFileName, QSettings::IniFormat).setValue("Compare/FirstUseFolder", elsewhere.path());
    EXPECT_EQ(KMXCompareMask::firstUseFolder(), elsewhere.path());
    QFile file(elsewhere.filePath("firstUse.ini"));
    file.open(QIODevice::WriteOnly);
    file.write("first=1");
    // Closing flushes the buffered bytes; isFirstUse() opens the file on its own and could
    // otherwise find it empty.
    file.close();
    // The KMX folder holds no such file, so a true answer can come only from the folder in the
    // setting.
    EXPECT_TRUE(KMXCompareMask::isFirstUse("firstUse.ini"));
}

TEST_F(Guides, ThePriceGuideCoversAMatchingHostOnceAndSpendsTheFile)
{
    write("firstUse.ini", "first=1 and the rest");
    auto host = std::make_unique<KMXHXDBMainWidget>(nullptr);
    // A child widget counts as visible only while its ancestors are shown, so the mask check below
    // depends on this.
    host->show();
    // A chart with the host's (empty) comparison id.
    KMXCompareBarWidget chart(nullptr, QString(), true);
    chart.resize(400, 300);
    chart.show();
    // grab() paints the chart synchronously, and that paint brings up the guide without an event
    // loop having to run.
    chart.grab();
    const QList<KMXCompareMask *> masks = masksOn(host.get());
    // An assertion rather than an expectation, since first() on an empty list is undefined.
    ASSERT_EQ(masks.size(), 1);
    KMXCompareMask *mask = masks.first();
    // The mask leaves a margin of 6 pixels on each side, hence 12 less in width and height.
    EXPECT_EQ(mask->geometry(), QRect(6, 6, host->width() - 12, host->height() - 12));
    EXPECT_TRUE(mask->isVisible());
    EXPECT_EQ(mask->imagePath(), ":/images/Resources/hxdb-fbfx-zbdb.png");
    // Spending the file turns the flag's digit to 0 and keeps the bytes behind it.
    EXPECT_EQ(read("firstUse.ini"), QByteArray("first=0 and the rest"));
    // The picture fills the mask.
    const QImage shown = mask->grab().toImage();
    EXPECT_NE(shown.pixelColor(mask->width() / 2, mask->height() / 2), QColor(Qt::white));

    QTest::mouseClick(mask, Qt::LeftButton);
    EXPECT_FALSE(mask->isVisible());
    // Later paints show nothing, even with the file set again.
    write("firstUse.ini", "first=1");
    chart.grab();
    // The clicked mask is hidden but still a child of the host, so one means that no second mask
    // was added.
    EXPECT_EQ(masksOn(host.get()).size(), 1);
    EXPECT_EQ(read("firstUse.ini"), QByteArray("first=1"));
}

TEST_F(Guides, WithoutAMatchingHostNothingShowsAndTheFileStays)
{
    // Both files say first use, so the host mismatch alone can hold the guides back.
    write("firstUse.ini", "first=1");
    write("firstUse1.ini", "first=1");
    auto host = std::make_unique<KMXHXDBMainWidget>(nullptr);
    host->show();
    // The charts of a comparison tab carry its id, which no host reports.
    KMXCompareIndexDetail detail(nullptr, "compare-window-1");
    detail.resize(990, 461);
    detail.grab();
    detail.fbfxWindow()->grab();
    EXPECT_TRUE(masksOn(host.get()).isEmpty());
    EXPECT_EQ(read("firstUse.ini"), QByteArray("first=1"));
    EXPECT_EQ(read("firstUse1.ini"), QByteArray("first=1"));

    // The quantity guide comes with the detail of the host's own comparison.
    KMXCompareIndexDetail own(nullptr, QString());
    own.resize(990, 461);
    own.grab();
    QStringList pictures;
    // Other guides may cover the same host, so the pictures are gathered and searched instead of
    // expecting a single mask.
    for (KMXCompareMask *mask : masksOn(host.get()))
        pictures << mask->imagePath();
    EXPECT_TRUE(pictures.contains(":/images/Resources/hxdb-fbfx-lzb.png")) << qPrintable(pictures.join(' '));
    EXPECT_EQ(read("firstUse1.ini"), QByteArray("first=0"));
}

} // namespace kmxcomparemask_test
