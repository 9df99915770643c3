// The regional fee-file updater against the web-service stand-in: the three downloads in order,
// the region kept out of the path, and every failed reply leaving neither a file nor a partial
// one behind, with one end signal. The fee files are real models with their fee lines.
#include "core/updatemanager.h"
#include "core/ygzproject.h"
#include "global/kglobalvars.h"
#include "ktaxreformfixtures.h"
#include "kwebservicestandin.h"
#include "ygzprojecttestsupport.h"
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <memory>
#include <gtest/gtest.h>

namespace updatemanager_test {

const QString kFolder = QStringLiteral("download/KMXC/4.0.0.100/Heilongjiang/");

// Two fee files of the server, "zzs" with many lines so that its half is well inside it.
const char *const kFeeFiles = R"({"models": {
 "zzs": {"databases": [{"name": "BusinessDB", "tables": [{"name": "Summary", "fields": [
   {"name": "SummaryID", "kind": "key"}, {"name": "CostCode", "type": "string", "unicode": true},
   {"name": "CostRatio", "type": "double"}], "columns": ["CostCode", "CostRatio"], "rows": [%1]}]}]},
 "yys": {"databases": [{"name": "BusinessDB", "tables": [{"name": "Summary", "fields": [
   {"name": "SummaryID", "kind": "key"}, {"name": "CostCode", "type": "string", "unicode": true}],
   "columns": ["CostCode"], "rows": [["A"]]}]}]},
 "other": {"databases": [{"name": "DB", "tables": [{"name": "T", "fields": [{"name": "ID", "kind": "key"}]}]}]}},
 "outputs": [{"path": "server/zzs.FY", "model": "zzs"}, {"path": "server/yys.FY", "model": "yys"},
             {"path": "server/other.FY", "model": "other"}]})";

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The fee files' bytes, written once through the engine.
struct FeeFiles {
    FeeFiles()
    {
        QStringList rows;
        for (int i = 0; i < 2000; ++i)
            rows << QStringLiteral("[\"Z%1\", %2]").arg(i).arg(i % 17);
        EXPECT_TRUE(folder.write(QString::fromUtf8(kFeeFiles).arg(rows.join(QLatin1Char(','))))) << folder.error().toStdString();
        zzs = fileBytes(folder.path() + QStringLiteral("/server/zzs.FY"));
        yys = fileBytes(folder.path() + QStringLiteral("/server/yys.FY"));
        other = fileBytes(folder.path() + QStringLiteral("/server/other.FY"));
    }
    ktaxreform::ApplicationFolder folder{false};
    QByteArray zzs, yys, other;
};

const FeeFiles &feeFiles()
{
    static const FeeFiles files;
    return files;
}

class TaxReformUpdaterStandin : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ygzprojecttest::setUpProcess(); }
    void SetUp() override
    {
        ASSERT_TRUE(standin.start());
        previousUrl = g_strServerUrl;
        g_strServerUrl = standin.productUrl();
        ASSERT_TRUE(app.isValid()) << app.error().toStdString();
        kZzs = feeFiles().zzs;
        kYys = feeFiles().yys;
        ASSERT_GT(kZzs.size(), 4000);
        YGZProject::setApplicationFolder(app.path());
        UpdateDownloadFile::setTransferTimeout(500);
        route(QStringLiteral("update.json"), KWsReply::json(QJsonObject{{"version", "4.0.0.101"}}));
        route(QStringLiteral("zzs.FY"), binary(kZzs));
        route(QStringLiteral("yys.FY"), binary(kYys));
    }
    static KWsReply binary(const QByteArray &bytes, bool chunked = false)
    {
        KWsReply reply = KWsReply::text(bytes);
        reply.contentType = "application/octet-stream";
        reply.chunked = chunked;
        return reply;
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
    // The engine the fee files are checked with lies here.
    ktaxreform::ApplicationFolder app{false};
    QByteArray kZzs, kYys;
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
    // The download's network manager and replies are made on the region's thread and belong to it;
    // Qt warns of a parent on another thread, and such an object is never deleted.
    EXPECT_FALSE(log.text().contains(QStringLiteral("different thread"))) << log.text().toStdString();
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
                          {"array", KWsReply::json(QJsonDocument(QJsonArray{1, 2})), {"yys.FY", "zzs.FY"}}};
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

// A reply replaces the file fetched before only when it is known to be whole (its length reached,
// or its last chunk read) and holds what its name says.
class UpdaterCutReply : public TaxReformUpdaterStandin {};

// Qt's network layer sends a request again when it sees the connection close before it has read
// any of the reply, which a busy machine can make it do after a cut reply too: every attempt
// meets the same cut, and the faults left over are cleared after each fetch.
constexpr int kNetworkResends = 4;

TEST_F(UpdaterCutReply, OnlyAWholeCheckedReplyReplacesTheEarlierFile)
{
    QTemporaryDir target;
    UpdateDownloadFile download;
    download.setTargetFolder(target.path() + QLatin1Char('/'));
    download.setBaseUrl(standin.productUrl() + kFolder);
    const auto fetch = [&download](const QString &name) {
        QEventLoop loop;
        QObject::connect(&download, &UpdateDownloadFile::sig_finished, &loop, &QEventLoop::quit);
        download.setFiles({name});
        download.start();
        loop.exec();
    };
    const QByteArray json = QJsonDocument(QJsonObject{{"version", "4.0.0.101"}, {"files", QJsonArray{"zzs.FY", "yys.FY"}}}).toJson();
    KWsReply jsonReply = KWsReply::text(json);
    jsonReply.contentType = "application/json";
    const struct Case {
        const char *what;
        QString name;
        KWsReply reply;
        bool fault; // cut half-way without a length
        bool replaces;
    } cases[] = {
        {"fee file cut without a length", "zzs.FY", binary(kZzs), true, false},
        {"fee file chunked, cut before its last chunk", "zzs.FY", binary(kZzs, true), true, false},
        {"fee file chunked, whole", "zzs.FY", binary(kZzs, true), false, true},
        {"fee file whole but no fee lines", "zzs.FY", binary(feeFiles().other), false, false},
        {"fee file that is no model", "zzs.FY", binary(QByteArray(5000, 'x')), false, false},
        {"version file cut without a length", "update.json", jsonReply, true, false},
        {"version file that is an array", "update.json", KWsReply::json(QJsonDocument(QJsonArray{1})), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The earlier file: something else of the same kind.
        const QByteArray earlier = c.name == QLatin1String("zzs.FY") ? kYys : QByteArray("{\"version\": \"old\"}");
        {
            QFile file(target.path() + QLatin1Char('/') + c.name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(earlier);
        }
        route(c.name, c.reply);
        if (c.fault)
            standin.scriptFault(kFolder + c.name, KWsFault::CutWithoutLength, kNetworkResends);
        fetch(c.name);
        standin.clearFaults();
        // No partial file is left beside it.
        EXPECT_TRUE(QDir(target.path()).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden).isEmpty());
        EXPECT_EQ(fileBytes(target.path() + QLatin1Char('/') + c.name), c.replaces ? c.reply.body : earlier);
    }
}

TEST(TaxReformUpdaterNames, OnlyPlainFileNamesAreWritten)
{
    for (const char *name : {"zzs.FY", "update.json", "黑龙江.FY"})
        EXPECT_TRUE(UpdateDownloadFile::isPlainFileName(QString::fromUtf8(name))) << name;
    for (const char *name : {"", ".", "..", "../zzs.FY", "a/b.FY", "a\\b.FY", "/etc/passwd", "c:zzs.FY"})
        EXPECT_FALSE(UpdateDownloadFile::isPlainFileName(QString::fromUtf8(name))) << name;
}

} // namespace updatemanager_test
