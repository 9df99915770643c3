// The action base and the request conventions every web request of the library shares.
#include "kservicetest.h"

#include "service/kactionbase.h"
#include "service/kreferencedata.h"
#include "service/kservicesettings.h"
#include "service/kwebrequest.h"

#include "global/kglobalvars.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSignalSpy>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace actionbase_test {

namespace {

class CountingObserver : public IActonObserver {
public:
    void onNotify(KActionBase *) override { ++calls; }
    int calls = 0;
};

class BareAction : public KActionBase {
public:
    BareAction()
        : KActionBase(nullptr, nullptr)
    {
    }
    int onStart() override { return 0; }
    void onReplyFinished() override { ++evaluated; }
    int evaluated = 0;
};

} // namespace

TEST(ServiceActionBase, ObserversAreToldInOrderAndRemovedOnceAtATime)
{
    kst::app();
    BareAction action;
    CountingObserver a, b;
    action.addObserver(&a);
    action.addObserver(&b);
    action.addObserver(&a);
    action.notifyObservers();
    EXPECT_EQ(a.calls, 2);
    EXPECT_EQ(b.calls, 1);

    action.removeObserver(&a);
    EXPECT_EQ(action.observers(), (QList<IActonObserver *>{&b, &a}));
    CountingObserver absent;
    action.removeObserver(&absent);
    EXPECT_EQ(action.observers().size(), 2);
}

TEST(ServiceActionBase, CompletionEvaluatesThenSignalsTheStatus)
{
    kst::app();
    BareAction action;
    QSignalSpy finished(&action, &KActionBase::finished);
    action.handleReplyFinished();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), 0);
    EXPECT_EQ(action.evaluated, 1);
}

TEST(ServiceRequest, AddressesAreTextWithEncodedValues)
{
    EXPECT_EQ(kwebreq::url("http://h/kmx/", "/login!korvanToken.do?"), "http://h/kmx//login!korvanToken.do?");
    EXPECT_EQ(kwebreq::url("http://h/", "mci/check.do?id=", {}), "http://h/mci/check.do?id=");
    EXPECT_EQ(kwebreq::url("http://h/", "a.do?", {{"x", "1 2"}, {"y", "&=+%"}}), "http://h/a.do?x=1%202&y=%26%3D%2B%25");
    EXPECT_EQ(kwebreq::url("http://h/", "a.do", {{"x", "\xe5\xb1\xb1"}}), "http://h/a.do?x=%E5%B1%B1");
    EXPECT_EQ(kwebreq::url("http://h/", "a.do?k=v", {{"x", "1"}}), "http://h/a.do?k=v&x=1");
    EXPECT_EQ(kwebreq::encodeList({"10", "a,b", ""}), "10,a%2Cb,");
    EXPECT_EQ(kwebreq::form({{"password", "ab+c/="}, {"n", "x y"}}), QByteArray("password=ab%2Bc%2F%3D&n=x%20y"));
    // The address keeps its encoding on the way out.
    EXPECT_EQ(kwebreq::request("http://h/a.do?x=%26").url().toString(QUrl::FullyEncoded), "http://h/a.do?x=%26");
}

TEST(ServiceRequest, RepliesAreJudgedByErrorThenStatus)
{
    kst::Service service;
    ASSERT_TRUE(service.ok()) << service.error().toStdString();
    kce5settings::setRequestTimeoutMs(30000);
    QNetworkAccessManager manager;
    QObject owner;
    auto fetch = [&](const QString &path) {
        QNetworkReply *reply = kwebreq::get(&manager, kwebreq::request(kwebreq::url(g_strServerUrl, path)), &owner);
        kst::waitFor([reply] { return reply->isFinished(); }, ktest::kEventWaitMs);
        kwebreq::Reply read = kwebreq::read(reply);
        reply->deleteLater();
        return read;
    };

    const kwebreq::Reply good = fetch("api/ndb!kmxarealist.do");
    EXPECT_FALSE(good.transportFailure());
    EXPECT_FALSE(good.isEmpty());

    // Headers with status 200, then the connection closes: the network error decides.
    service->scriptFault("api/ndb!kmxarealist.do", KWsFault::CloseAfterHeaders);
    const kwebreq::Reply cut = fetch("api/ndb!kmxarealist.do");
    EXPECT_EQ(cut.status, 200);
    EXPECT_NE(cut.error, QNetworkReply::NoError);
    EXPECT_TRUE(cut.transportFailure());

    service->scriptFault("api/ndb!kmxarealist.do", KWsFault::Http500);
    const kwebreq::Reply failed = fetch("api/ndb!kmxarealist.do");
    EXPECT_EQ(failed.status, 500);
    EXPECT_TRUE(failed.transportFailure());

    EXPECT_TRUE(kwebreq::read(&owner).transportFailure());
}

TEST(ServiceRequest, EveryRequestEndsByTimeOutSizeCapOrItsOwner)
{
    kst::Service service;
    ASSERT_TRUE(service.ok()) << service.error().toStdString();
    QNetworkAccessManager manager;
    const QString address = kwebreq::url(g_strServerUrl, "api/ndb!kmxarealist.do");

    // A reply that never comes is aborted when the time-out runs out.
    kce5settings::setRequestTimeoutMs(300);
    service->scriptFault("api/ndb!kmxarealist.do", KWsFault::Never);
    {
        QObject owner;
        QNetworkReply *reply = kwebreq::get(&manager, kwebreq::request(address), &owner);
        ASSERT_TRUE(kst::waitFor([reply] { return reply->isFinished(); }, ktest::kEventWaitMs));
        EXPECT_EQ(reply->error(), QNetworkReply::OperationCanceledError);
        EXPECT_TRUE(kwebreq::read(reply).transportFailure());
        delete reply;
    }
    kce5settings::setRequestTimeoutMs(30000);

    // A body past the cap is a transport failure, and nothing of it is kept.
    QJsonArray big;
    for (int i = 0; i < 2000; ++i)
        big.append(QJsonObject{{"areakey", QString::number(i)}, {"areaname", QString(40, QLatin1Char('x'))}});
    ASSERT_TRUE(service->addReply(QJsonObject{{"path", "api/ndb!kmxarealist.do"}, {"body", big}}));
    kce5settings::setMaxReplyBytes(4096);
    {
        QObject owner;
        QNetworkReply *reply = kwebreq::get(&manager, kwebreq::request(address), &owner);
        ASSERT_TRUE(kst::waitFor([reply] { return reply->isFinished(); }, ktest::kEventWaitMs));
        EXPECT_TRUE(kwebreq::wasTooLarge(reply));
        const kwebreq::Reply read = kwebreq::read(reply);
        EXPECT_TRUE(read.transportFailure());
        EXPECT_TRUE(read.body.isEmpty());
        delete reply;
    }
    kce5settings::setMaxReplyBytes(0);

    // The owner goes first: its reply is aborted rather than left waiting.
    service->scriptFault("api/ndb!kmxarealist.do", KWsFault::Delay, 1, 3000);
    // Nothing connected to the half-destroyed owner hears the abort.
    auto *owner = new QObject;
    QNetworkReply *reply = kwebreq::get(&manager, kwebreq::request(address), owner);
    int heard = 0;
    QObject::connect(reply, &QNetworkReply::finished, owner, [&heard] { ++heard; });
    kst::spin(50); // no time bound: the reply is held 3 s, and whether it went out or not nothing hears the abort
    delete owner;
    EXPECT_EQ(heard, 0);
    EXPECT_TRUE(reply->isFinished());
    EXPECT_EQ(reply->error(), QNetworkReply::OperationCanceledError);
    delete reply;
}

} // namespace actionbase_test
