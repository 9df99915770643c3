// A service keeps what it received: the stand-in keeps its accounts' uploads, the projects they
// saved and compared and their settings in its store across a restart, each account seeing only
// its own as before; what it answered as taken survives a kill; a file of the store that cannot
// be read is said and set aside, never dropped; and `make run` starts on what the last run kept.
#include "kwebservicestandin.h"
#include "kwstestclient.h"
#include "ktestsupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace standin_store_test {

const QString kDemoTenant = QStringLiteral("t-2001");
const QString kFirmTenant = QStringLiteral("t-3001");

kwstest::Headers bearer(const QString &token)
{
    return {{"Content-Type", "application/x-www-form-urlencoded"}, {"Authorization", "Bearer " + token.toLatin1()}};
}

QByteArray clientBasic()
{
    QFile accounts(QStringLiteral(KWS_FIXTURE_DIR "/accounts.json"));
    if (!accounts.open(QIODevice::ReadOnly))
        return QByteArray();
    const QJsonObject client = QJsonDocument::fromJson(accounts.readAll()).object().value("client").toObject();
    return (client.value("key").toString() + ':' + client.value("secret").toString()).toLatin1().toBase64();
}

// The account's sign-on token from the stand-in at the address.
QString logIn(const QString &address, const QString &user, const QString &password)
{
    const kwstest::Reply token = kwstest::post("http://" + address + "/sso/oauth/token", "username=" + user.toUtf8() + "&password=" + password.toUtf8(),
                                               {{"Authorization", "Basic " + clientBasic()}});
    EXPECT_EQ(token.status, 200) << user.toStdString();
    return QJsonDocument::fromJson(token.body).object().value("access_token").toString();
}

// A pricing project as the pricing flow uploads it: its head under the tenant, an index and a
// bill item.
QByteArray pricingBody(const QString &project, const QString &tenant, const QString &name)
{
    const QJsonArray tables{
        QJsonObject{{"tbname", "tb_mcisingleproj"},
                    {"data", QJsonArray{QJsonObject{{"mcisingleprojid", project}, {"name", name}, {"tenantid", tenant},
                                                    {"categorycode1", "101"}, {"categorycode2", "101001"},
                                                    {"floorarea", 1200}, {"denominatorunit", "m2"}}}}},
        QJsonObject{{"tbname", "tb_mciprojpbselement"},
                    {"data", QJsonArray{QJsonObject{{"mcisingleprojid", project}, {"pbselementcode", "0101"},
                                                    {"pbselementname", "土石方工程"}, {"unitindex", 35.5}}}}},
        QJsonObject{{"tbname", "user_kcebqitem"},
                    {"data", QJsonArray{QJsonObject{{"kceprojid", project}, {"code", "010101001001"}, {"description", "挖基础土方"},
                                                    {"quantity", 10}, {"rate", 12.5}, {"amount", 125}}}}},
    };
    return kwstest::zlibCompress(QJsonDocument(tables).toJson(QJsonDocument::Compact));
}

int uploadPricing(const QString &address, const QString &project, const QString &tenant, const QString &name, const QString &token)
{
    return kwstest::post("http://" + address + "/kmx/api/ndb!insertZlibObjs.do", pricingBody(project, tenant, name), bearer(token)).status;
}

QByteArray pageOf(const QString &address, const QString &path, const QString &token)
{
    return kwstest::get("http://" + address + "/kmx/" + path, bearer(token)).body;
}

// What an account reads of the stand-in: the pages of its projects and of another's, its
// library, a comparison and its settings.
struct Seen {
    QByteArray ownResult, ownSavePage, otherResult, personal, comparison;
    QJsonObject profile;
    bool operator==(const Seen &o) const
    {
        return ownResult == o.ownResult && ownSavePage == o.ownSavePage && otherResult == o.otherResult && personal == o.personal &&
               comparison == o.comparison && profile == o.profile;
    }
};

Seen seenBy(const QString &address, const QString &token, const QString &own, const QString &other, const QString &globalId)
{
    Seen s;
    s.ownResult = pageOf(address, "mci/mci-examine!examine.do?mcisingleprojid=" + own, token);
    s.ownSavePage = pageOf(address, "mci/mci-review!initSaveDialogInfo.do?mcisingleprojid=" + own, token);
    s.otherResult = pageOf(address, "mci/mci-examine!examine.do?mcisingleprojid=" + other, token);
    s.personal = pageOf(address, "personal/personal!querypages.do", token);
    s.comparison = pageOf(address, "mci/mci-compare!compareResult.do?compareid=c1", token);
    const QByteArray content = QJsonDocument(QJsonObject{{"globalId", globalId}}).toJson(QJsonDocument::Compact);
    s.profile = QJsonDocument::fromJson(kwstest::post("http://" + address + "/kmx/login!clientLogin.do", "content=" + content, bearer(token)).body)
                    .object();
    return s;
}

// An account's work before a restart: two projects, one saved, a comparison of both, a setting.
void work(const QString &address, const QString &token, const QString &tenant, const QString &prefix)
{
    ASSERT_EQ(uploadPricing(address, prefix + "-1", tenant, prefix + "甲工程", token), 200);
    ASSERT_EQ(uploadPricing(address, prefix + "-2", tenant, prefix + "乙工程", token), 200);
    const QString product = "http://" + address + "/kmx/";
    const kwstest::Reply saved = kwstest::post(product + "api/ndb!saveIndexLibrary.do", "projid=" + prefix.toUtf8() + "-1&tenantid=" + tenant.toUtf8(),
                                               bearer(token));
    ASSERT_EQ(QJsonDocument::fromJson(saved.body).object().value("result").toString(), QStringLiteral("success")) << saved.body.constData();
    const kwstest::Reply compared = kwstest::post(product + "api/ndb!insertCompareProjids.do?",
                                                  "tenantid=" + tenant.toUtf8() + "&compareid=c1&projids=" + prefix.toUtf8() + "-1_" + prefix.toUtf8() + "-2",
                                                  bearer(token));
    ASSERT_EQ(QJsonDocument::fromJson(compared.body).object().value("result").toString(), QStringLiteral("success"));
    ASSERT_EQ(kwstest::post(product + "api/ndb!KMXUserSetting.do", "tenantid=" + tenant.toUtf8() + "&popupwindowstyle=3", bearer(token)).status, 200);
}

// Started again on its store, the stand-in serves every account what it served it before, and
// nothing of another's; the tokens of before are no longer taken, as a service started again
// asks for a login again.
TEST(StandinKeepsWhatItReceived, AStandinStartedAgainOnItsStoreServesEachAccountWhatItKeptAndNothingOfAnothers)
{
    kwstest::ensureApplication();
    QTemporaryDir store;
    ASSERT_TRUE(store.isValid());
    KWebServiceStandin::Options options;
    options.storeDir = store.path();
    Seen demoBefore, firmBefore;
    QString oldDemo;
    QStringList demoUploads;
    {
        KWebServiceStandin first(options);
        ASSERT_TRUE(first.start());
        const QString demo = logIn(first.address(), "demo", "demo-pass-1");
        const QString firm = logIn(first.address(), "firm", "firm-pass-2");
        ASSERT_NO_FATAL_FAILURE(work(first.address(), demo, kDemoTenant, "d"));
        ASSERT_NO_FATAL_FAILURE(work(first.address(), firm, kFirmTenant, "f"));
        demoBefore = seenBy(first.address(), demo, "d-1", "f-1", "g-demo-0001");
        firmBefore = seenBy(first.address(), firm, "f-1", "d-1", "g-firm-0002");
        EXPECT_TRUE(demoBefore.ownResult.contains("d甲工程"));
        EXPECT_FALSE(demoBefore.otherResult.contains("f甲工程"));
        EXPECT_EQ(demoBefore.profile.value("popupwindowstyle").toInt(), 3);
        oldDemo = demo;
        for (const KWebServiceStandin::Upload &u : first.uploads("d-1"))
            demoUploads << QString::fromUtf8(u.document.toJson(QJsonDocument::Compact));
        // Back at its address, as a service started again is.
        options.port = first.port();
    }

    KWebServiceStandin again(options);
    ASSERT_TRUE(again.start());
    EXPECT_TRUE(again.storeProblems().isEmpty()) << again.storeProblems().join('\n').toStdString();
    EXPECT_EQ(again.projectIds(), (QStringList{"d-1", "d-2", "f-1", "f-2"}));
    EXPECT_EQ(again.ownerOf("d-1"), kDemoTenant);
    EXPECT_EQ(again.ownerOf("f-2"), kFirmTenant);
    EXPECT_EQ(again.indexLibrary(kDemoTenant), QStringList{"d-1"});
    EXPECT_EQ(again.indexLibrary(kFirmTenant), QStringList{"f-1"});
    QStringList demoUploadsAgain;
    for (const KWebServiceStandin::Upload &u : again.uploads("d-1"))
        demoUploadsAgain << QString::fromUtf8(u.document.toJson(QJsonDocument::Compact));
    EXPECT_EQ(demoUploadsAgain, demoUploads);
    EXPECT_EQ(kwstest::get(again.productUrl() + "personal/personal!querypages.do", bearer(oldDemo)).status, 401);

    const QString demo = logIn(again.address(), "demo", "demo-pass-1");
    const QString firm = logIn(again.address(), "firm", "firm-pass-2");
    EXPECT_TRUE(seenBy(again.address(), demo, "d-1", "f-1", "g-demo-0001") == demoBefore);
    EXPECT_TRUE(seenBy(again.address(), firm, "f-1", "d-1", "g-firm-0002") == firmBefore);
    // And it goes on from there: a save of the other project is kept beside the first.
    EXPECT_EQ(QJsonDocument::fromJson(kwstest::post(again.productUrl() + "api/ndb!saveIndexLibrary.do", "projid=d-2&tenantid=t-2001", bearer(demo)).body)
                  .object()
                  .value("result")
                  .toString(),
              QStringLiteral("success"));
    EXPECT_EQ(again.indexLibrary(kDemoTenant), (QStringList{"d-1", "d-2"}));
}

// The program on a store: its printed address and control credential.
struct Program {
    QProcess process;
    QString address;
    QByteArray said;

    bool start(const QString &store)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(KWS_PROGRAM), {"--quiet", "--store", store});
        if (!process.waitForStarted(ktest::kEventWaitMs))
            return false;
        while (!(said.contains("control credential: ") && said.endsWith('\n')) && process.waitForReadyRead(ktest::kEventWaitMs))
            said += process.readAllStandardOutput();
        const QRegularExpressionMatch at = QRegularExpression("listening on (127\\.0\\.0\\.1:\\d+)").match(QString::fromUtf8(said));
        address = at.captured(1);
        return at.hasMatch();
    }
    // What it printed after its control credential: what it found wrong in its store, then the
    // store's line.
    QString storeLines()
    {
        while (!(said.contains("(projects kept: ") && said.endsWith(")\n")) && process.waitForReadyRead(ktest::kEventWaitMs))
            said += process.readAllStandardOutput();
        return QString::fromUtf8(said.mid(said.indexOf("control credential: ")));
    }
    ~Program()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(ktest::kEventWaitMs))
            process.kill();
        process.waitForFinished(ktest::kEventWaitMs);
    }
};

// What the program answered as taken is in its store before the answer: killed at once after
// it, it serves it again when started again. A write a kill broke off leaves no trace, and a file
// of the store that cannot be read is said at every start and kept aside as it was.
TEST(StandinKeepsWhatItReceived, WhatItAnsweredAsTakenSurvivesAKillAndADamagedFileIsSaidAndKept)
{
    kwstest::ensureApplication();
    QTemporaryDir store;
    ASSERT_TRUE(store.isValid());
    {
        Program first;
        ASSERT_TRUE(first.start(store.path()));
        const QString demo = logIn(first.address, "demo", "demo-pass-1");
        ASSERT_EQ(uploadPricing(first.address, "p-kept", kDemoTenant, "留下的工程", demo), 200);
        ASSERT_EQ(::kill(pid_t(first.process.processId()), SIGKILL), 0);
        ASSERT_TRUE(first.process.waitForFinished(ktest::kEventWaitMs));
    }
    // What a kill in the middle of a write leaves, and a file damaged on the disk.
    const QString uploads = store.filePath("uploads");
    const QByteArray damaged = "{\"sequence\":7}\n[{\"tbname\":\"tb_mcisingleproj\",\"data\":[{\"mcisingleprojid\":\"p-dam";
    for (const auto &file : {std::make_pair(QStringLiteral("00000000000000000900.json.tmp"), QByteArray("{\"sequence\"")),
                             std::make_pair(QStringLiteral("00000000000000000901.json"), damaged)}) {
        QFile f(uploads + '/' + file.first);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file.second);
    }

    for (int start = 0; start < 2; ++start) {
        Program again;
        ASSERT_TRUE(again.start(store.path()));
        const QString said = again.storeLines();
        EXPECT_TRUE(said.contains("(projects kept: 1)")) << said.toStdString();
        EXPECT_TRUE(said.contains("00000000000000000901.json")) << said.toStdString();
        EXPECT_TRUE(said.contains(start == 0 ? "cannot be read" : "was set aside at an earlier start")) << said.toStdString();
        const QString demo = logIn(again.address, "demo", "demo-pass-1");
        EXPECT_TRUE(pageOf(again.address, "mci/mci-examine!examine.do?mcisingleprojid=p-kept", demo).contains("留下的工程"));
        EXPECT_FALSE(QFile::exists(uploads + "/00000000000000000900.json.tmp"));
        QFile kept(uploads + "/00000000000000000901.json.damaged");
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), damaged);
    }
}

// A state file that cannot be read is said and kept aside; the uploads are served all the same.
TEST(StandinKeepsWhatItReceived, ADamagedStateFileIsSaidAndKeptAndTheUploadsServedAllTheSame)
{
    kwstest::ensureApplication();
    QTemporaryDir store;
    ASSERT_TRUE(store.isValid());
    KWebServiceStandin::Options options;
    options.storeDir = store.path();
    {
        KWebServiceStandin first(options);
        ASSERT_TRUE(first.start());
        const QString demo = logIn(first.address(), "demo", "demo-pass-1");
        ASSERT_NO_FATAL_FAILURE(work(first.address(), demo, kDemoTenant, "d"));
    }
    QFile state(store.filePath("state.json"));
    ASSERT_TRUE(state.open(QIODevice::ReadWrite));
    const QByteArray whole = state.readAll();
    state.resize(whole.size() / 2);
    state.close();

    KWebServiceStandin again(options);
    ASSERT_TRUE(again.start());
    ASSERT_EQ(again.storeProblems().size(), 1);
    EXPECT_TRUE(again.storeProblems()[0].contains("state.json cannot be read")) << again.storeProblems()[0].toStdString();
    EXPECT_TRUE(again.logLines().join('\n').contains("state.json cannot be read"));
    QFile aside(store.filePath("state.json.damaged"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), whole.left(whole.size() / 2));
    EXPECT_EQ(again.projectIds(), (QStringList{"d-1", "d-2"}));
    EXPECT_EQ(again.ownerOf("d-1"), kDemoTenant);
    // The auto-save of an upload comes from the upload itself; the saves of the lost state do not.
    EXPECT_TRUE(again.indexLibrary(kDemoTenant).isEmpty());
}

// make run keeps the stand-in's store in its run folder: started again, it serves what the last
// run kept.
TEST(StandinKeepsWhatItReceived, MakeRunStartsOnWhatTheLastRunKept)
{
    kwstest::ensureApplication();
    const QString build = QFileInfo(QStringLiteral(KWS_PROGRAM)).dir().absoluteFilePath("..");
    QTemporaryDir run;
    ASSERT_TRUE(run.isValid());
    for (int round = 0; round < 2; ++round) {
        QProcess script;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // No program: the stand-in serves until interrupted.
        env.insert("KMX_RUN_PROGRAM", run.filePath("no-program"));
        env.insert("KMX_RUN_DIR", run.path());
        script.setProcessEnvironment(env);
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.start("/bin/bash", {QStringLiteral(KWS_RUN_SCRIPT), build});
        QString output;
        while (!output.contains("serves until interrupted") && script.waitForReadyRead(ktest::kEventWaitMs))
            output += QString::fromUtf8(script.readAll());
        ASSERT_TRUE(output.contains("serves until interrupted")) << output.toStdString();
        const QString address = QRegularExpression("listening on (127\\.0\\.0\\.1:\\d+)").match(output).captured(1);
        EXPECT_TRUE(output.contains(QStringLiteral("store:            %1/standin-store (projects kept: %2)").arg(run.path()).arg(round)))
            << output.toStdString();
        const QString demo = logIn(address, "demo", "demo-pass-1");
        if (round == 0)
            EXPECT_EQ(uploadPricing(address, "p-run", kDemoTenant, "上次的工程", demo), 200);
        else
            EXPECT_TRUE(pageOf(address, "mci/mci-examine!examine.do?mcisingleprojid=p-run", demo).contains("上次的工程"));
        ::kill(pid_t(script.processId()), SIGTERM);
        ASSERT_TRUE(script.waitForFinished(ktest::kEventWaitMs));
        output += QString::fromUtf8(script.readAll());
        EXPECT_TRUE(output.contains("stand-in stopped")) << output.toStdString();
    }
}

} // namespace standin_store_test
