#include "kwebservicestandin.h"
#include "kwstestclient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace standin_faults_test {

namespace {

class StandinFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        kwstest::ensureApplication();
        QString error;
        ASSERT_TRUE(standin.start(&error)) << error.toStdString();
        ASSERT_TRUE(standin.addReply(QJsonObject{{"path", "api/ndb!ping.do"}, {"body", QJsonObject{{"pong", true}}}}, &error))
            << error.toStdString();
        url = standin.productUrl() + "api/ndb!ping.do?x=1";
    }

    bool answersNormally()
    {
        const kwstest::Reply r = kwstest::get(url);
        return r.status == 200 && r.body == "{\"pong\":true}";
    }

    KWebServiceStandin standin;
    QString url;
};

} // namespace

TEST_F(StandinFaults, EachFaultAppearsOnTheWireAsScripted)
{
    using F = KWebServiceStandin::Fault;
    const struct {
        F fault;
        int curlExit;           // curl's exit code: 0 a whole reply, 18 a partial one, 52 none
        const char *statusLine; // what curl -i shows first, when anything
        const char *bodyStart;
    } cases[] = {
        {F::Http500, 0, "HTTP/1.1 500", "<html>"},
        {F::Http404, 0, "HTTP/1.1 404", "{\"error\""},
        {F::Html, 0, "HTTP/1.1 200", "<html>"},
        {F::Empty, 0, "HTTP/1.1 200", ""},
        {F::CloseAfterHeaders, 18, "HTTP/1.1 200", ""},
        {F::CloseBeforeReply, 52, "", ""},
        // Half the body and no length: to a client the connection's end looks like the body's.
        {F::CutWithoutLength, 0, "HTTP/1.1 200", ""},
    };
    for (const auto &c : cases) {
        standin.scriptFault("api/ndb!ping.do", c.fault);
        const kwstest::CurlResult r = kwstest::curl({"-i", url});
        const QString name = KWebServiceStandin::faultName(c.fault);
        EXPECT_EQ(r.exitCode, c.curlExit) << name.toStdString();
        EXPECT_TRUE(r.output.startsWith(c.statusLine)) << name.toStdString() << ": " << r.output.constData();
        const int split = r.output.indexOf("\r\n\r\n");
        const QByteArray body = split < 0 ? QByteArray() : r.output.mid(split + 4);
        EXPECT_TRUE(body.startsWith(c.bodyStart)) << name.toStdString();
        if (c.fault == F::Empty || c.fault == F::CloseAfterHeaders) {
            EXPECT_TRUE(body.isEmpty()) << name.toStdString();
        }
        EXPECT_EQ(standin.requests().last().fault, name);
        EXPECT_TRUE(answersNormally()) << "after " << name.toStdString();
    }

    // The same faults through the network manager the suite's code uses.
    standin.scriptFault("api/ndb!ping.do", F::CloseAfterHeaders);
    EXPECT_NE(kwstest::get(url).error, QNetworkReply::NoError);
    // The network manager sends a request again once when the connection closes before any
    // reply, so it takes two to make it fail.
    standin.clearRequests();
    standin.scriptFault("api/ndb!ping.do", F::CloseBeforeReply, 2);
    EXPECT_EQ(kwstest::get(url).error, QNetworkReply::RemoteHostClosedError);
    EXPECT_EQ(standin.requests().size(), 2);
    standin.scriptFault("api/ndb!ping.do", F::Html);
    const kwstest::Reply html = kwstest::get(url);
    EXPECT_EQ(html.status, 200);
    EXPECT_TRUE(html.contentType.startsWith("text/html"));
}

TEST_F(StandinFaults, FaultsLastTheirCountAndKeepToTheirPath)
{
    standin.scriptFault("/api//ndb!ping.do", KWebServiceStandin::Fault::Http500, 2);
    EXPECT_EQ(kwstest::get(standin.productUrl() + "api/ndb!other.do").status, 404);
    EXPECT_EQ(kwstest::get(url).status, 500);
    EXPECT_EQ(kwstest::get(url).status, 500);
    EXPECT_TRUE(answersNormally());
    // A path without a fixture answers a JSON 404 at once.
    const kwstest::Reply missing = kwstest::get(standin.productUrl() + "api/ndb!nothing.do");
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(QJsonDocument::fromJson(missing.body).object().value("path").toString(), QString("api/ndb!nothing.do"));
}

TEST_F(StandinFaults, DelayAndNeverEndOnTheClientSide)
{
    // A delay holds the reply back: a client that waits less gives up (the delay here outlasts
    // any test), the stand-in serves the next request, and a client that waits gets its reply.
    standin.scriptFault("api/ndb!ping.do", KWebServiceStandin::Fault::Delay, 1, 3600 * 1000);
    const kwstest::Reply gaveUp = kwstest::get(url, {}, 200);
    EXPECT_EQ(gaveUp.error, QNetworkReply::OperationCanceledError);
    EXPECT_TRUE(answersNormally());
    standin.scriptFault("api/ndb!ping.do", KWebServiceStandin::Fault::Delay, 1, 400);
    const kwstest::Reply slow = kwstest::get(url);
    EXPECT_EQ(slow.status, 200);

    // A client with a 200 ms transfer time-out gives up; the stand-in goes on serving.
    standin.scriptFault("api/ndb!ping.do", KWebServiceStandin::Fault::Never);
    const kwstest::Reply never = kwstest::get(url, {}, 200);
    EXPECT_EQ(never.error, QNetworkReply::OperationCanceledError);
    EXPECT_EQ(standin.requests().last().status, 0);
    EXPECT_TRUE(answersNormally());
    const kwstest::CurlResult hung = [&] {
        standin.scriptFault("api/ndb!ping.do", KWebServiceStandin::Fault::Never);
        return kwstest::curl({"--max-time", "0.3", url});
    }();
    EXPECT_EQ(hung.exitCode, 28);
    EXPECT_TRUE(answersNormally());
}

} // namespace standin_faults_test
