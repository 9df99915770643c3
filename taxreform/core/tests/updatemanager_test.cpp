// The regional fee-file updater against the web-service stand-in: the three downloads in order,
// the region kept out of the path, and every failed reply leaving neither a file nor a partial
// one behind, with one end signal.
#include "core/updatemanager.h"
#include "core/ygzproject.h"
#include "global/kglobalvars.h"
#include "kwebservicestandin.h"
#include "ygzprojecttestsupport.h"
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <gtest/gtest.h>

namespace updatemanager_test {

const QString kFolder = QStringLiteral("download/KMXC/4.0.0.100/Heilongjiang/");
// Binary fee files: a zero byte and bytes that are no text.
const QByteArray kZzs = QByteArray("KTB\0\x01\x02zzs", 9) + QByteArray(3000, '\xfe');
const QByteArray kYys = QByteArray("KTB\0\x07yys", 8);

class TaxReformUpdaterStandin : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ygzprojecttest::setUpProcess(); }
    void SetUp() override
    {
        ASSERT_TRUE(standin.start());
        previousUrl = g_strServerUrl;
        g_strServerUrl = standin.productUrl();
        YGZProject::setApplicationFolder(app.path());
        UpdateDownloadFile::setTransferTimeout(500);
        route(QStringLiteral("update.json"), KWsReply::json(QJsonObject{{"version", "4.0.0.101"}}));
        KWsReply zzs = KWsReply::text(kZzs);
        zzs.contentType = "application/octet-stream";
        route(QStringLiteral("zzs.FY"), zzs);
        KWsReply yys = KWsReply::text(kYys);
        yys.contentType = "application/octet-stream";
        route(QStringLiteral("yys.FY"), yys);
    }
    void TearDown() override
    {
        manager.reset();
        g_strServerUrl = previousUrl;
        UpdateDownloadFile::setTransferTimeout(0);
        YGZProject::setApplicationFolder(QString());
        standin.stop();
    }
    void route(const QString &name, const KWsReply &reply)
    {
        standin.addRoute(KWsService::Product, kFolder + name, "GET", [reply](const KWsRecordedRequest &) { return reply; });
    }
    // One pass for the region; waits for its end signal.
    void runPass(const QString &region)
    {
        manager = std::make_unique<UpdateManager>();
        QObject::connect(manager.get(), &UpdateManager::sig_finished, [this] { ++finished; });
        manager->setRegionName(region);
        QEventLoop loop;
        QObject::connect(manager.get(), &UpdateManager::sig_finished, &loop, &QEventLoop::quit);
        manager->start();
        loop.exec();
        // A second signal would be queued by now.
        QCoreApplication::processEvents();
    }
    // The paths asked for, a repeat of the one before (the network layer resends a request once
    // when its connection closes early) counted once.
    QStringList requested() const
    {
        QStringList paths;
        for (const KWsRecordedRequest &r : standin.requests())
            if (paths.isEmpty() || paths.last() != r.path)
                paths << r.path;
        return paths;
    }
    QStringList downloaded() const
    {
        return QDir(manager->region()->tempFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    QByteArray content(const QString &name) const
    {
        QFile file(manager->region()->tempFolder() + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    KWebServiceStandin standin;
    QString previousUrl;
    QTemporaryDir app;
    std::unique_ptr<UpdateManager> manager;
    int finished = 0;
};

TEST_F(TaxReformUpdaterStandin, DownloadsTheThreeFilesInOrderBelowOneFolder)
{
    ygzprojecttest::DebugLog log;
    runPass(QStringLiteral("Harbin"));
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(requested(), (QStringList{kFolder + "update.json", kFolder + "zzs.FY", kFolder + "yys.FY"}));
    EXPECT_EQ(downloaded(), (QStringList{"update.json", "yys.FY", "zzs.FY"}));
    // A readable version file: its version is read.
    EXPECT_TRUE(log.text().contains(QStringLiteral("UpdateRegion: version \"4.0.0.101\""))) << log.text().toStdString();
    EXPECT_EQ(content(QStringLiteral("zzs.FY")), kZzs);
    EXPECT_EQ(content(QStringLiteral("yys.FY")), kYys);
    // The folder goes with the region.
    const QString folder = manager->region()->tempFolder();
    ASSERT_TRUE(folder.startsWith(app.path() + QLatin1Char('/')));
    manager.reset();
    EXPECT_FALSE(QDir(folder).exists());
}

TEST_F(TaxReformUpdaterStandin, EmptyRegionNeverSignals)
{
    manager = std::make_unique<UpdateManager>();
    QObject::connect(manager.get(), &UpdateManager::sig_finished, [this] { ++finished; });
    manager->start();
    // Runs after the queued pass on the region's thread.
    QMetaObject::invokeMethod(manager->region(), [] {}, Qt::BlockingQueuedConnection);
    QCoreApplication::processEvents();
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(requested().isEmpty());
}

// No or an unreadable "update.json": the fee files are still fetched, then one end signal.
TEST_F(TaxReformUpdaterStandin, WithoutReadableVersionFileBothFeeFilesAreFetched)
{
    struct Case {
        const char *name;
        KWsReply reply;
        QStringList files;
    };
    const Case cases[] = {{"missing", KWsReply::error(404, QStringLiteral("not found")), {"yys.FY", "zzs.FY"}},
                          {"array", KWsReply::json(QJsonDocument(QJsonArray{1, 2})), {"update.json", "yys.FY", "zzs.FY"}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        finished = 0;
        standin.clearRequests();
        route(QStringLiteral("update.json"), c.reply);
        ygzprojecttest::DebugLog log;
        runPass(QStringLiteral("Harbin"));
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(requested(), (QStringList{kFolder + "update.json", kFolder + "zzs.FY", kFolder + "yys.FY"}));
        EXPECT_EQ(downloaded(), c.files);
        EXPECT_FALSE(log.text().contains(QStringLiteral("UpdateRegion: version")));
        manager.reset();
    }
}

// A failed reply for "zzs.FY": no file and no partial one, the next file still fetched.
TEST_F(TaxReformUpdaterStandin, FailedDownloadLeavesNoFile)
{
    struct Case {
        const char *name;
        KWsFault fault;
    };
    const Case cases[] = {{"status 500", KWsFault::Http500},
                          {"HTML page with status 200", KWsFault::Html},
                          {"body cut short", KWsFault::CloseAfterHeaders},
                          {"connection closed", KWsFault::CloseBeforeReply},
                          {"no answer: time-out", KWsFault::Never}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        finished = 0;
        standin.clearRequests();
        standin.scriptFault(kFolder + "zzs.FY", c.fault, 2);
        runPass(QStringLiteral("Harbin"));
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(requested(), (QStringList{kFolder + "update.json", kFolder + "zzs.FY", kFolder + "yys.FY"}));
        EXPECT_EQ(downloaded(), (QStringList{"update.json", "yys.FY"}));
        EXPECT_EQ(content(QStringLiteral("yys.FY")), kYys);
        manager.reset();
        standin.clearFaults();
    }
}

// A file fetched before stays whole when fetching it again fails.
TEST_F(TaxReformUpdaterStandin, FailedDownloadKeepsTheEarlierFile)
{
    QTemporaryDir target;
    UpdateDownloadFile download;
    download.setTargetFolder(target.path() + QLatin1Char('/'));
    download.setBaseUrl(standin.productUrl() + kFolder);
    const auto fetch = [&download] {
        QEventLoop loop;
        QObject::connect(&download, &UpdateDownloadFile::sig_finished, &loop, &QEventLoop::quit);
        download.setFiles({QStringLiteral("zzs.FY")});
        download.start();
        loop.exec();
    };
    fetch();
    standin.scriptFault(kFolder + "zzs.FY", KWsFault::CloseAfterHeaders, 2);
    fetch();
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"zzs.FY"});
    QFile file(target.path() + QStringLiteral("/zzs.FY"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), kZzs);
}

TEST(TaxReformUpdaterNames, OnlyPlainFileNamesAreWritten)
{
    for (const char *name : {"zzs.FY", "update.json", "黑龙江.FY"})
        EXPECT_TRUE(UpdateDownloadFile::isPlainFileName(QString::fromUtf8(name))) << name;
    for (const char *name : {"", ".", "..", "../zzs.FY", "a/b.FY", "a\\b.FY", "/etc/passwd", "c:zzs.FY"})
        EXPECT_FALSE(UpdateDownloadFile::isPlainFileName(QString::fromUtf8(name))) << name;
}

} // namespace updatemanager_test
