#include "kwebservicestandin.h"
#include "kwstestclient.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace standin_fixture_test {

namespace {

void write(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

KWebServiceStandin::Options optionsFor(const QTemporaryDir &dir)
{
    KWebServiceStandin::Options options;
    options.fixtureDir = dir.path();
    options.accountsFile = QStringLiteral(KWS_FIXTURE_DIR) + "/accounts.json";
    return options;
}

} // namespace

TEST(StandinFixtures, CasesChooseByQueryAndFormValues)
{
    kwstest::ensureApplication();
    QTemporaryDir dir;
    write(dir.path() + "/product/score.json", R"({
        "path": "/mci//userbq!check.do?mcisingleprojid=",
        "body": {"score": 0},
        "cases": [
            {"query": {"mcisingleprojid": "p1"}, "body": {"score": 87.5}},
            {"query": {"mcisingleprojid": "p2", "tenantid": "t"}, "status": 500, "body": "<html>down</html>"}
        ]})");
    write(dir.path() + "/product/compare.json", R"({
        "path": "api/ndb!fixtureform.do", "method": "POST", "upload": "form",
        "body": {"result": "fail"},
        "cases": [{"form": {"compareid": "c1"}, "body": {"result": "success", "url": "x"}}]})");
    write(dir.path() + "/account/pages.json", R"({"service": "account", "path": "register", "body": "<p>register</p>"})");
    KWebServiceStandin standin(optionsFor(dir));
    QString error;
    ASSERT_TRUE(standin.start(&error)) << error.toStdString();

    const QString check = standin.productUrl() + "mci/userbq!check.do?mcisingleprojid=";
    const struct {
        QString url;
        int status;
        QByteArray body;
    } cases[] = {
        {check + "p1", 200, "{\"score\":87.5}"},
        {check + "p1&tenantid=t", 200, "{\"score\":87.5}"},
        {check + "p2", 200, "{\"score\":0}"},
        {check + "p2&tenantid=t", 500, "<html>down</html>"},
        {check, 200, "{\"score\":0}"},
    };
    for (const auto &c : cases) {
        const kwstest::Reply r = kwstest::get(c.url);
        EXPECT_EQ(r.status, c.status) << c.url.toStdString();
        EXPECT_EQ(r.body, c.body) << c.url.toStdString();
    }
    EXPECT_TRUE(kwstest::get(check + "p2&tenantid=t").contentType.startsWith("text/html"));
    const QString compare = standin.productUrl() + "api/ndb!fixtureform.do?";
    EXPECT_EQ(kwstest::post(compare, "tenantid=t&compareid=c1&projids=a,b").body, QByteArray("{\"result\":\"success\",\"url\":\"x\"}"));
    EXPECT_EQ(kwstest::post(compare, "tenantid=t&compareid=c2").body, QByteArray("{\"result\":\"fail\"}"));
    EXPECT_EQ(kwstest::get(compare).status, 405);
    const kwstest::Reply page = kwstest::get(standin.accountUrl() + "/register");
    EXPECT_EQ(page.body, QByteArray("<p>register</p>"));

    // A reply added by the test wins over the file for its method.
    ASSERT_TRUE(standin.addReply(QJsonObject{{"path", "mci/userbq!check.do"}, {"body", QJsonObject{{"score", 1}}}}));
    EXPECT_EQ(kwstest::get(check + "p1").body, QByteArray("{\"score\":1}"));
    EXPECT_FALSE(standin.addReply(QJsonObject{{"path", "x.do"}, {"stauts", 200}, {"body", "y"}}, &error));
    EXPECT_TRUE(error.contains("stauts")) << error.toStdString();
}

TEST(StandinFixtures, BrokenFixtureFilesStopTheStart)
{
    const struct {
        const char *what;
        QByteArray first;
        QByteArray second;
        const char *message;
    } cases[] = {
        {"not JSON", "{\"path\": ", QByteArray(), "not a JSON object"},
        {"no path", R"({"body": "x"})", QByteArray(), "\"path\" missing"},
        {"no body", R"({"path": "a.do"})", QByteArray(), "\"body\" missing"},
        {"bad service", R"({"path": "a.do", "service": "mail", "body": 1})", QByteArray(), "\"service\""},
        {"bad upload", R"({"path": "a.do", "upload": "gzip", "body": 1})", QByteArray(), "\"upload\""},
        {"twice the same path", R"({"path": "a.do", "body": 1})", R"({"path": "/a.do?x", "body": 2})", "a second fixture"},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        write(dir.path() + "/one.json", c.first);
        if (!c.second.isEmpty())
            write(dir.path() + "/two.json", c.second);
        KWebServiceStandin standin(optionsFor(dir));
        QString error;
        EXPECT_FALSE(standin.start(&error)) << c.what;
        EXPECT_TRUE(error.contains(c.message)) << c.what << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(".json")) << c.what;
        EXPECT_FALSE(standin.isRunning());
    }
}

} // namespace standin_fixture_test
