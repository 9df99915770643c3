// The stand-in's control paths (/_standin/...) change the stand-in itself and read every
// account's data: they answer its control credential, which it makes at random as it starts and
// hands to its starter alone, and an account's own token for that account's sessions, locations
// and projects. Loopback is shared by every user of the machine, so anything else is refused.
#include "kwebservicestandin.h"
#include "ktestsupport.h"
#include "kwstestclient.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace standin_control_test {

kwstest::Headers bearerOf(const QString &token)
{
    return {{"Authorization", "Bearer " + token.toLatin1()}};
}

class StandinControlNeedsItsCredential : public ::testing::Test {
protected:
    void SetUp() override
    {
        kwstest::ensureApplication();
        ASSERT_TRUE(standin.start());
        demoToken = logIn("demo", standin.demoAccount().password);
        for (const KWebServiceStandin::Account &a : standin.accounts())
            if (a.user == QLatin1String("firm"))
                firmToken = logIn(a.user, a.password);
        ASSERT_FALSE(demoToken.isEmpty());
        ASSERT_FALSE(firmToken.isEmpty());
        // The demo account's project, and a login location of its own.
        const QJsonArray tables{QJsonObject{{"tbname", "tb_mcisingleproj"},
                                            {"data", QJsonArray{QJsonObject{{"mcisingleprojid", "p-demo"}, {"name", "一号楼"},
                                                                            {"tenantid", "t-2001"}}}}}};
        ASSERT_EQ(kwstest::post(standin.productUrl() + "api/ndb!insertZlibObjs.do",
                                kwstest::zlibCompress(QJsonDocument(tables).toJson(QJsonDocument::Compact)), bearerOf(demoToken))
                      .status,
                  200);
        ASSERT_EQ(kwstest::post(standin.locationUrl() + "?location=L-demo", QByteArray(), bearerOf(demoToken)).status, 200);
        ASSERT_EQ(standin.ownerOf("p-demo"), QString("t-2001"));
    }

    QString logIn(const QString &user, const QString &password)
    {
        const QByteArray basic = (standin.clientKey() + ':' + standin.clientSecret()).toLatin1().toBase64();
        const kwstest::Reply token = kwstest::post(standin.signOnTokenUrl(),
                                                   "username=" + QUrl::toPercentEncoding(user) + "&password=" + QUrl::toPercentEncoding(password),
                                                   {{"Authorization", "Basic " + basic}});
        return QJsonDocument::fromJson(token.body).object().value("access_token").toString();
    }

    kwstest::Reply control(const QByteArray &method, const QString &path, const QByteArray &body, const kwstest::Headers &headers)
    {
        return kwstest::request(method, QStringLiteral("http://%1/_standin/%2").arg(standin.address(), path), body, headers);
    }

    KWebServiceStandin standin;
    QString demoToken;
    QString firmToken;
};

// Every control path, asked without the credential, with a made-up one, with the client's own
// credentials and with another account's token, is refused and changes nothing; asked with the
// control credential, it does what it says.
TEST_F(StandinControlNeedsItsCredential, EveryControlPathRefusesAnyoneWithoutItAndChangesNothing)
{
    const QString init = standin.productUrl() + "api/ndb!init.do";
    const QByteArray loginBody = "username=" + QByteArray("demo").toBase64() + "&password=" +
                                 standin.demoAccount().password.toLatin1().toBase64();
    const QString login = standin.productUrl() + "login!oatutoken.do";
    const struct {
        const char *what;
        QByteArray method;
        QString path;
        QByteArray body;
        // What the path would have changed or shown is as it was.
        std::function<bool(const kwstest::Reply &)> unchanged;
    } cases[] = {
        {"a fault on every read of the reference data", "POST", "fault", R"({"path":"api/ndb!init.do","fault":"http500","times":99})",
         [&](const kwstest::Reply &) { return kwstest::get(init).status == 200; }},
        {"the login answered by a page of the caller's choosing", "POST", "reply",
         R"({"path":"login!oatutoken.do","method":"POST","body":"<html>phish</html>"})",
         [&](const kwstest::Reply &) { return !kwstest::post(login, loginBody).body.contains("phish"); }},
        {"the demo account's tokens revoked", "POST", "revoke", R"({"user":"demo"})",
         [&](const kwstest::Reply &) { return standin.isValidAccessToken(demoToken); }},
        {"the demo account's locations dropped", "POST", "elsewhere", R"({"user":"demo"})",
         [&](const kwstest::Reply &) { return standin.locations("demo") == QStringList{"L-demo"}; }},
        {"everything cleared", "POST", "clear", "{}",
         [&](const kwstest::Reply &) { return standin.projectIds().contains("p-demo") && !standin.requests().isEmpty(); }},
        {"every request listed", "GET", "requests", QByteArray(),
         [](const kwstest::Reply &r) { return !r.body.contains("rawPath") && !r.body.contains("sequence"); }},
        {"what is kept counted", "GET", "kept", QByteArray(), [](const kwstest::Reply &r) { return !r.body.contains("bytes"); }},
        {"the demo account's rows", "GET", "uploads?projid=p-demo", QByteArray(),
         [](const kwstest::Reply &r) { return !r.body.contains("p-demo") && !r.body.contains("一号楼"); }},
    };
    const QByteArray basic = (standin.clientKey() + ':' + standin.clientSecret()).toLatin1().toBase64();
    const struct {
        const char *who;
        kwstest::Headers headers;
        int status;
    } strangers[] = {
        {"no credential", {}, 401},
        {"a made-up credential", bearerOf(QStringLiteral("0123456789abcdef0123456789abcdef")), 401},
        {"the control credential cut short", bearerOf(standin.controlCredential().left(16)), 401},
        {"the clients' credentials", {{"Authorization", "Basic " + basic}}, 401},
        {"another account's token", bearerOf(firmToken), 0},
    };
    for (const auto &c : cases) {
        for (const auto &s : strangers) {
            const kwstest::Reply reply = control(c.method, c.path, c.body, s.headers);
            // Another account's token meets the demo account's paths as another's (403), and
            // the stand-in's own paths as no credential at all (401).
            const bool ownerPath = c.path == "revoke" || c.path == "elsewhere" || c.path.startsWith("uploads");
            const int expected = s.status ? s.status : ownerPath ? (c.path.startsWith("uploads") ? 200 : 403) : 401;
            EXPECT_EQ(reply.status, expected) << c.what << ", " << s.who << ": " << reply.body.constData();
            EXPECT_TRUE(c.unchanged(reply)) << c.what << ", " << s.who << ": " << reply.body.constData();
        }
    }

    // With the control credential each does what it says.
    const kwstest::Headers own = bearerOf(standin.controlCredential());
    const kwstest::Reply rows = control("GET", "uploads?projid=p-demo", QByteArray(), own);
    EXPECT_EQ(rows.status, 200);
    EXPECT_TRUE(rows.body.contains("一号楼")) << rows.body.constData();
    const kwstest::Reply listed = control("GET", "requests", QByteArray(), own);
    EXPECT_EQ(listed.status, 200);
    EXPECT_TRUE(QJsonDocument::fromJson(listed.body).array().size() > 0) << listed.body.constData();
    EXPECT_FALSE(listed.body.contains(standin.controlCredential().toLatin1()));
    EXPECT_EQ(control("POST", "fault", R"({"path":"api/ndb!init.do","fault":"http500"})", own).status, 200);
    EXPECT_EQ(kwstest::get(init).status, 500);
    EXPECT_EQ(control("POST", "reply", R"({"path":"login!oatutoken.do","method":"POST","body":"<html>replaced</html>"})", own).status, 200);
    EXPECT_TRUE(kwstest::post(login, loginBody).body.contains("replaced"));
    EXPECT_EQ(control("POST", "elsewhere", R"({"user":"demo"})", own).status, 200);
    EXPECT_TRUE(standin.locations("demo").isEmpty());
    EXPECT_EQ(control("POST", "revoke", R"({"user":"demo"})", own).status, 200);
    EXPECT_FALSE(standin.isValidAccessToken(demoToken));
    EXPECT_TRUE(standin.isValidAccessToken(firmToken));
    EXPECT_EQ(control("POST", "clear", "{}", own).status, 200);
    EXPECT_TRUE(standin.projectIds().isEmpty());
    // The credential reaches no log line, though every request above carried it.
    for (const QString &line : standin.logLines())
        EXPECT_FALSE(line.contains(standin.controlCredential())) << line.toStdString();
}

// An account's own token reaches that account's sessions, locations and projects, and nothing of
// another's; never the stand-in's own paths.
TEST_F(StandinControlNeedsItsCredential, AnAccountsOwnTokenReachesItsOwnSessionsLocationsAndProjectsAlone)
{
    const kwstest::Reply own = control("GET", "uploads?projid=p-demo", QByteArray(), bearerOf(demoToken));
    EXPECT_EQ(own.status, 200);
    EXPECT_TRUE(own.body.contains("一号楼")) << own.body.constData();
    // To the firm the demo account's project reads as one that never arrived, and is not listed.
    const kwstest::Reply foreign = control("GET", "uploads?projid=p-demo", QByteArray(), bearerOf(firmToken));
    EXPECT_EQ(foreign.status, 200);
    EXPECT_EQ(QJsonDocument::fromJson(foreign.body).object(),
              (QJsonObject{{"projectIds", QJsonArray()}, {"rows", QJsonArray()}}))
        << foreign.body.constData();

    const struct {
        const char *what;
        QString path;
        QByteArray body;
        int status;
    } refused[] = {
        {"another account's sessions", "revoke", R"({"user":"firm"})", 403},
        {"another account's locations", "elsewhere", R"({"user":"firm"})", 403},
        {"an account no one has", "revoke", R"({"user":"nobody"})", 403},
        {"a fault", "fault", R"({"path":"api/ndb!init.do","fault":"http500"})", 401},
        {"a reply", "reply", R"({"path":"api/ndb!init.do","body":"x"})", 401},
        {"the clearing", "clear", "{}", 401},
    };
    for (const auto &r : refused)
        EXPECT_EQ(control("POST", r.path, r.body, bearerOf(demoToken)).status, r.status) << r.what;
    EXPECT_TRUE(standin.isValidAccessToken(firmToken));
    EXPECT_EQ(kwstest::get(standin.productUrl() + "api/ndb!init.do").status, 200);
    EXPECT_TRUE(standin.projectIds().contains("p-demo"));

    // Its own: the account named or, naming none, the token's.
    EXPECT_EQ(control("POST", "elsewhere", QByteArray(), bearerOf(demoToken)).status, 200);
    EXPECT_TRUE(standin.locations("demo").isEmpty());
    EXPECT_EQ(control("POST", "revoke", R"({"user":"demo"})", bearerOf(demoToken)).status, 200);
    EXPECT_FALSE(standin.isValidAccessToken(demoToken));
    // A revoked token is no credential any more.
    EXPECT_EQ(control("GET", "uploads?projid=p-demo", QByteArray(), bearerOf(demoToken)).status, 401);
    EXPECT_TRUE(standin.isValidAccessToken(firmToken));
}

// The program hands the credential to whoever started it, on its standard output or in a file
// only its owner may read; each start makes another; no reply carries it.
TEST(StandinControlNeedsItsCredentialProgram, TheProgramHandsItToItsStarterAloneAndServesItNowhere)
{
    kwstest::ensureApplication();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList seen;
    for (const bool inFile : {true, false}) {
        const QString file = dir.filePath(inFile ? "control" : "unused");
        QProcess program;
        QStringList arguments{"--quiet", "--write-config", dir.filePath("config.ini")};
        if (inFile)
            arguments << "--control-file" << file;
        program.start(QStringLiteral(KWS_PROGRAM), arguments);
        ASSERT_TRUE(program.waitForStarted(ktest::kEventWaitMs));
        QByteArray said;
        while (!said.contains("control credential") && program.waitForReadyRead(ktest::kEventWaitMs))
            said += program.readAllStandardOutput();
        while (!said.endsWith('\n') && program.waitForReadyRead(ktest::kEventWaitMs))
            said += program.readAllStandardOutput();
        const int at = said.indexOf("listening on 127.0.0.1:");
        ASSERT_GE(at, 0) << said.constData();
        const QString address = QString::fromLatin1(said.mid(at + 13).split('\n').value(0));
        QByteArray credential;
        if (inFile) {
            // Written before the address was printed, readable and writable by its owner alone.
            struct stat info {};
            ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0600u);
            EXPECT_EQ(info.st_uid, ::geteuid());
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            credential = f.readAll().trimmed();
            EXPECT_TRUE(said.contains("control credential in " + QFile::encodeName(file))) << said.constData();
            EXPECT_FALSE(said.contains(credential)) << said.constData();
        } else {
            const int c = said.indexOf("control credential: ");
            ASSERT_GE(c, 0) << said.constData();
            credential = said.mid(c + 20).split('\n').value(0).trimmed();
            EXPECT_FALSE(QFileInfo::exists(file));
        }
        ASSERT_GE(credential.size(), 32) << said.constData();
        seen << QString::fromLatin1(credential);
        QFile config(dir.filePath("config.ini"));
        ASSERT_TRUE(config.open(QIODevice::ReadOnly));
        EXPECT_FALSE(config.readAll().contains(credential));

        const QString requests = "http://" + address + "/_standin/requests";
        EXPECT_EQ(kwstest::get(requests).status, 401);
        kwstest::get("http://" + address + "/kmx/api/ndb!init.do", {{"Authorization", "Bearer " + credential}});
        const kwstest::Reply listed = kwstest::get(requests, {{"Authorization", "Bearer " + credential}});
        EXPECT_EQ(listed.status, 200);
        EXPECT_TRUE(listed.body.contains("api/ndb!init.do")) << listed.body.constData();
        EXPECT_FALSE(listed.body.contains(credential));
        program.terminate();
        ASSERT_TRUE(program.waitForFinished(ktest::kEventWaitMs));
    }
    ASSERT_EQ(seen.size(), 2);
    EXPECT_NE(seen[0], seen[1]);
}

} // namespace standin_control_test
